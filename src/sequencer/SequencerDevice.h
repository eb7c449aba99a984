#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class AudioOutput;
class PlaybackEngine;
class Synthesizer;

// The MIDI sequencer the player drives: a file name, its commands and three numbers, and for
// the desktop's media controls a place to seek to and a volume.
// All members are called on the device's (the window's) thread; none of them throws, and
// none blocks for more than a few milliseconds except "Open", which reads the whole file.
// The music is rendered on the audio output's thread, which never waits for this one.
class SequencerDevice : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t ModeNotOpen = 524;
    static constexpr std::int32_t ModeStopped = 525;   // open, at its end (or stopped)
    static constexpr std::int32_t ModePlaying = 526;
    static constexpr std::int32_t ModePaused = 529;    // open, silent, keeping its place

    // Why the last "Open" failed, as error() reports it; ErrorNone once a file has opened.
    static constexpr std::int32_t ErrorNone = 0;
    static constexpr std::int32_t ErrorCannotRead = 1;  // missing, not a regular file, or unreadable
    static constexpr std::int32_t ErrorTooLarge = 2;
    static constexpr std::int32_t ErrorNotMidi = 3;
    static constexpr std::int32_t ErrorDamaged = 4;  // a MIDI file that cannot be played as it stands

    struct Options {
        std::shared_ptr<AudioOutput> output;  // null: the system's sound output, silent real time where none opens
        QString soundfont;                    // empty: the system's default General MIDI soundfont
        bool loadSoundfont = true;            // false: no soundfont (timing only, for tests that need no sound)
    };

    explicit SequencerDevice(QObject* parent = nullptr);
    explicit SequencerDevice(Options options, QObject* parent = nullptr);
    ~SequencerDevice() override;

    void setDeviceType(const QString& type);
    QString deviceType() const;
    void setFileName(const QString& path);
    QString fileName() const;

    // "Stop", "Close", "Open", "Play", "Pause", "Seek": carried out when set; anything else
    // is ignored. "Pause" while playing silences at once and keeps the place; "Play" goes on
    // from the place, after "Pause" as after "Stop". "Seek" moves the place to to(), within the
    // file: playing goes on from there at once, with the programs, controllers and system
    // exclusive state in force there; paused or stopped, the device stays so.
    void setCommand(const QString& command);

    // Milliseconds, for "Seek".
    void setTo(std::int32_t ms);
    std::int32_t to() const;

    // The synthesizer's loudness, 0 to 1 (clamped; 1 at start), at once and for every file
    // after; not a number leaves it as it is.
    void setVolume(double volume);
    double volume() const;

    std::int32_t mode() const;
    std::int32_t length() const;    // milliseconds of playing time: the time of the file's last event
    // Milliseconds: the time of the music being heard, which never goes back while a file is open.
    std::int32_t position() const;
    std::int32_t error() const;
    QString errorMessage() const;   // the reason in plain words; empty with ErrorNone

    // Blocks until the soundfont has loaded (or turned out to be missing) and the open file's
    // presets are in, so that it sounds from the next block; for tests and benchmarks.
    bool waitUntilReady(int timeoutMs);
    // Plays with the soundfont at path from now on (empty: the system's default one): an open
    // file goes on from the place heard, playing, paused or stopped as it was, once the new
    // soundfont's samples for it are in. The soundfont is not checked here.
    void setSoundfont(const QString& soundfont);
    QString soundfont() const;  // as given; empty for the default

    // Whether the synthesizer has a soundfont to play from: false until it has loaded, and for
    // good where FluidSynth or the soundfont could not be loaded.
    bool audible() const;

signals:
    // Raised on the device's thread, queued, at least once after a file has played to its end,
    // once its end has been heard.
    void SequencerNotify();

private:
    void makeSynthesizer();
    void open();
    void close();
    void stop();
    void play();
    void pause();
    void seek();
    void deliverEnd(std::uint32_t playGeneration);
    bool endHeard() const;
    // The song's sample being heard; where nothing of the song's place has been heard yet,
    // the place it waits at.
    std::int64_t heardSamples() const;
    std::int32_t heardPosition() const;

    std::shared_ptr<AudioOutput> m_output;
    QString m_soundfont;
    bool m_loadSoundfont = true;
    std::unique_ptr<Synthesizer> m_synthesizer;
    std::unique_ptr<PlaybackEngine> m_engine;
    QString m_deviceType;
    QString m_fileName;
    bool m_open = false;
    bool m_playing = false;
    bool m_paused = false;
    std::int32_t m_to = 0;
    double m_volume = 1.0;
    std::uint32_t m_openGeneration = 0;
    std::uint32_t m_playGeneration = 0;
    std::int32_t m_lengthMs = 0;
    std::int32_t m_error = ErrorNone;
    QString m_errorMessage;
    std::int64_t m_endSamples = 0;
    std::int32_t m_stoppedAt = 0;
    mutable std::int32_t m_lastPosition = 0;
    // Waits for the end, rendered already, to be heard.
    mutable QTimer m_endTimer;
};
