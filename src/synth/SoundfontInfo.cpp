#include "SoundfontInfo.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>

namespace {

// An INFO chunk holds a few short texts; one larger than this is no soundfont's.
constexpr std::uint32_t LargestInfo = 1 << 20;

std::uint32_t littleEndian(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
}

// The texts are zero-terminated, in no encoding the format names; soundfonts in the wild use
// UTF-8 or Latin-1, and UTF-8 that does not decode is taken as Latin-1.
QString textOf(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    const QByteArray text = end < 0 ? bytes : bytes.left(end);
    QString decoded = QString::fromUtf8(text);
    if (decoded.contains(QChar::ReplacementCharacter))
        decoded = QString::fromLatin1(text);
    return decoded.trimmed();
}

}  // namespace

SoundfontInfo SoundfontInfo::read(const QString& path)
{
    SoundfontInfo info;
    QFile file(path);
    // A FIFO or a device in a soundfont's place would block the open, or never end.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return info;
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("RIFF") || head.mid(8, 4) != "sfbk" || head.mid(12, 4) != "LIST"
        || head.mid(20, 4) != "INFO")
        return info;
    const std::uint32_t size = littleEndian(head.constData() + 16);
    if (size < 4 || size > LargestInfo)
        return info;
    const QByteArray chunk = file.read(size - 4);
    for (qsizetype at = 0; at + 8 <= chunk.size();) {
        const QByteArray id = chunk.mid(at, 4);
        const std::uint32_t length = littleEndian(chunk.constData() + at + 4);
        if (length > static_cast<std::uint32_t>(chunk.size() - at - 8))
            break;
        const QByteArray body = chunk.mid(at + 8, length);
        if (id == "INAM")
            info.name = textOf(body);
        else if (id == "ICOP")
            info.copyright = textOf(body);
        else if (id == "IENG")
            info.engineers = textOf(body);
        else if (id == "ICMT")
            info.comment = textOf(body);
        // Sub-chunks are padded to an even length.
        at += 8 + length + (length & 1);
    }
    return info;
}
