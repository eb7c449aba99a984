/*
 * Writes large MIDI files piece by piece into a temporary folder shared by the whole process. Each
 * generator first looks for its name there and returns the existing path if it finds one, so the
 * other arguments count only the first time a name is used. Otherwise it writes the header, then
 * the tracks, and closes the file before handing out its path.
 */
#include "GeneratedSongs.h"

#include "MidiBytes.h"

#include <QFile>
#include <QFileInfo>

namespace generatedsongs {

namespace {

// Seven bits a byte, most significant first, with the top bit set on all but the last. For 480 the
// low bits give 60 hex, the remaining 3 is put in front as 83, and the result is 83 60.
QByteArray variableLength(std::uint32_t value)
{
    QByteArray out(1, static_cast<char>(value & 0x7F));
    while (value >>= 7)
        out.prepend(static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

class SongFile {
public:
    explicit SongFile(const QString& name) : m_file(scratch().filePath(name))
    {
        if (!m_file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(m_file.fileName()));
    }

    void write(const QByteArray& bytes) { m_file.write(bytes); }
    QString close()
    {
        m_file.close();
        return m_file.fileName();
    }

private:
    QFile m_file;
};

}  // namespace

QTemporaryDir& scratch()
{
    // Made on first use and removed with its contents when the program exits, so returned paths
    // are good until then.
    static QTemporaryDir dir;
    return dir;
}

QString sixteenTracks(const QString& name, qsizetype trackBytes, std::uint32_t ticksApart)
{
    if (QFileInfo::exists(scratch().filePath(name)))
        return scratch().filePath(name);
    constexpr int Tracks = 16;
    const QByteArray delta = variableLength(ticksApart);
    SongFile file(name);
    file.write(midibytes::header(1, Tracks, 480));
    for (int t = 0; t < Tracks; ++t) {
        QByteArray body;
        // Only this first event carries a status byte; the channel is the track's number, 0 to 15.
        body.append('\0').append(static_cast<char>(0x90 | t)).append(60).append(80);
        for (int i = 0; body.size() < trackBytes; ++i) {
            // Keys run from 36 to 95. As 7 and 60 share no factor, all sixty come up before one
            // repeats.
            const char key = static_cast<char>(36 + (i * 7 + t) % 60);
            // Velocity 0 means a release, so the note-on status holds for both events and need not
            // be written again.
            body.append(delta).append(key).append('\0');
            body.append('\0').append(key).append(90);
        }
        body.append(QByteArray::fromHex("00FF2F00"));
        file.write(midibytes::chunk("MTrk", body));
    }
    return file.close();
}

QString runningStatus(const QString& name, std::uint8_t status, const QByteArray& repeated, qsizetype size)
{
    if (QFileInfo::exists(scratch().filePath(name)))
        return scratch().filePath(name);
    const QByteArray event = '\0' + repeated;
    // Taken off are the header (14), the track's head (8), the one status byte and the end event
    // (4). For 1000000 bytes and two data bytes, 999973 / 3 gives 333324 events and a file of
    // 999999 bytes. The size must leave room for at least one event, since the first is written
    // regardless.
    const qsizetype events = (size - 14 - 8 - 1 - 4) / event.size();
    SongFile file(name);
    file.write(midibytes::header(0, 1, 480));
    file.write("MTrk" + midibytes::bigEndian(static_cast<std::uint32_t>(1 + events * event.size() + 4), 4));
    file.write('\0' + QByteArray(1, static_cast<char>(status)) + repeated);
    constexpr qsizetype Block = 4096;
    const QByteArray block = event.repeated(Block);
    // The first event is already written with its status. Whole blocks follow, then the remainder
    // of fewer than 4096.
    qsizetype left = events - 1;
    for (; left >= Block; left -= Block)
        file.write(block);
    file.write(event.repeated(left));
    file.write(QByteArray::fromHex("00FF2F00"));
    return file.close();
}

}  // namespace generatedsongs
