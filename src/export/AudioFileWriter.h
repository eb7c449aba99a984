#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSaveFile;
struct sf_private_tag;

// A stereo audio file written whole or not at all: its samples go into a file of their own
// beside the target, which takes the target's place only at commit(), so that a failed or
// abandoned export leaves no partial file and an existing file as it was. The kind of file
// follows the name's extension: WAV and FLAC of 16 bits, or Ogg Vorbis.
class AudioFileWriter {
public:
    // The extensions known, without the dot, in lower case.
    static QStringList extensions();
    // Whether the name's extension is one of them, case ignored.
    static bool knows(const QString& path);

    AudioFileWriter(const QString& path, int sampleRate);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // False, with error() saying why, when the file could not be started or a write failed;
    // nothing is written after a failure.
    bool ok() const;
    QString error() const;

    // Samples between -1 and 1; beyond that they are clipped.
    bool write(const float* left, const float* right, int frames);
    // Puts the file in place of the target. False, with the target untouched, when it fails.
    bool commit();

    // The 16-bit value a sample is written as.
    static short pcm16(float sample) noexcept;

private:
    void fail(const QString& reason);

    std::unique_ptr<QSaveFile> m_file;
    sf_private_tag* m_sound = nullptr;
    bool m_pcm = false;
    QString m_error;
};
