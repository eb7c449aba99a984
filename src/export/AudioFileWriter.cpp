#include "AudioFileWriter.h"

#include <QFileInfo>
#include <QSaveFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Kind {
    const char* extension;
    int format;
};

// FLAC holds no floating point samples and WAV players expect 16 bits, so both get the
// 16 bits that are then the same, sample for sample; Vorbis encodes from the samples as they are.
constexpr Kind Kinds[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
};

const Kind* kindOf(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const Kind& kind : Kinds)
        if (extension == QLatin1String(kind.extension))
            return &kind;
    return nullptr;
}

QSaveFile& fileOf(void* user) { return *static_cast<QSaveFile*>(user); }

sf_count_t fileLength(void* user) { return fileOf(user).size(); }

sf_count_t seekFile(sf_count_t offset, int whence, void* user)
{
    QSaveFile& file = fileOf(user);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = file.pos();
    else if (whence == SEEK_END)
        base = file.size();
    return file.seek(base + offset) ? file.pos() : -1;
}

// The file is only written; nothing that writes these kinds reads back.
sf_count_t readFile(void*, sf_count_t, void*) { return 0; }

sf_count_t writeFile(const void* data, sf_count_t count, void* user)
{
    return fileOf(user).write(static_cast<const char*>(data), count);
}

sf_count_t tellFile(void* user) { return fileOf(user).pos(); }

}  // namespace

QStringList AudioFileWriter::extensions()
{
    QStringList names;
    for (const Kind& kind : Kinds)
        names.append(QLatin1String(kind.extension));
    return names;
}

bool AudioFileWriter::knows(const QString& path) { return kindOf(path) != nullptr; }

AudioFileWriter::AudioFileWriter(const QString& path, int sampleRate) : m_file(std::make_unique<QSaveFile>(path))
{
    const Kind* kind = kindOf(path);
    if (!kind) {
        fail(QStringLiteral("%1 is not a kind of audio file that can be written (use .%2)")
                 .arg(QFileInfo(path).fileName(), extensions().join(QStringLiteral(", ."))));
        return;
    }
    m_pcm = (kind->format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    // Only a file made for the purpose ever takes the target's place: were the folder not
    // writable, writing straight into the target would leave it half written on a failure.
    m_file->setDirectWriteFallback(false);
    if (!m_file->open(QIODevice::WriteOnly)) {
        fail(m_file->errorString());
        return;
    }
    SF_VIRTUAL_IO io{fileLength, seekFile, readFile, writeFile, tellFile};
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = kind->format;
    m_sound = sf_open_virtual(&io, SFM_WRITE, &info, m_file.get());
    if (!m_sound) {
        fail(QString::fromLocal8Bit(sf_strerror(nullptr)));
        return;
    }
}

AudioFileWriter::~AudioFileWriter()
{
    if (m_sound)
        sf_close(m_sound);
    // An uncommitted file is thrown away with its QSaveFile.
}

bool AudioFileWriter::ok() const { return m_error.isEmpty(); }

QString AudioFileWriter::error() const { return m_error; }

void AudioFileWriter::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = reason.isEmpty() ? QStringLiteral("the file could not be written") : reason;
    if (m_sound) {
        sf_close(m_sound);
        m_sound = nullptr;
    }
    if (m_file->isOpen())
        m_file->cancelWriting();
}

short AudioFileWriter::pcm16(float sample) noexcept
{
    const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
    return static_cast<short>(std::lrint(scaled));
}

bool AudioFileWriter::write(const float* left, const float* right, int frames)
{
    if (!ok() || frames <= 0)
        return ok();
    const auto count = static_cast<std::size_t>(frames);
    sf_count_t written = 0;
    if (m_pcm) {
        std::vector<short> interleaved(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            interleaved[2 * i] = pcm16(left[i]);
            interleaved[2 * i + 1] = pcm16(right[i]);
        }
        written = sf_writef_short(m_sound, interleaved.data(), frames);
    } else {
        std::vector<float> interleaved(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            interleaved[2 * i] = std::clamp(left[i], -1.0f, 1.0f);
            interleaved[2 * i + 1] = std::clamp(right[i], -1.0f, 1.0f);
        }
        written = sf_writef_float(m_sound, interleaved.data(), frames);
    }
    if (written != frames)
        fail(m_file->error() != QFileDevice::NoError ? m_file->errorString() : QString::fromLocal8Bit(sf_strerror(m_sound)));
    return ok();
}

bool AudioFileWriter::commit()
{
    if (!ok())
        return false;
    // Closing writes what the encoder still holds and the header's sizes.
    const int closed = sf_close(m_sound);
    m_sound = nullptr;
    if (closed != 0 || m_file->error() != QFileDevice::NoError) {
        fail(m_file->errorString());
        return false;
    }
    if (!m_file->commit()) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}
