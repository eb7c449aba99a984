/*
 * Converts file names between the system's bytes and QString without losing any byte. Reading
 * decodes one UTF-8 sequence at a time and turns each byte that starts none into a lone low
 * surrogate; writing reverses this, and the display form puts a replacement character there
 * instead. All three depend on the same escape range and on a low surrogate after a high one being
 * ordinary text.
 */
#include "FileNames.h"

#include <cstdint>

namespace {

constexpr char16_t EscapeBase = 0xDC00;
constexpr char16_t Replacement = 0xFFFD;

// Only U+DC80 to U+DCFF count, as a byte below 0x80 is always a valid sequence by itself and never
// needs escaping.
bool isEscapedByte(char16_t unit)
{
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

// The length of the valid UTF-8 sequence at bytes[i], with its code point; 0
// when none starts there (a stray continuation, an overlong form, a surrogate,
// beyond U+10FFFF, or cut short).
qsizetype sequenceAt(QByteArrayView bytes, qsizetype i, char32_t& codePoint)
{
    const auto byte = [&bytes](qsizetype k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::uint8_t lead = byte(i);
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    for (qsizetype k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, below the minimum of 0x800, so it is overlong. Surrogates must
    // fail too: ED B2 80 would decode to U+DC80 and return as the single byte 0x80.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

QString nameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t codePoint = 0;
        const qsizetype length = sequenceAt(bytes, i, codePoint);
        if (length == 0) {
            // Only one byte is consumed, and decoding resumes at the next: C3 28 becomes U+DCC3
            // followed by "(".
            name.append(QChar(static_cast<char16_t>(EscapeBase + static_cast<std::uint8_t>(bytes[i]))));
            ++i;
            continue;
        }
        if (codePoint > 0xFFFF) {
            const char32_t both[] = {codePoint};
            name.append(QString::fromUcs4(both, 1));
        } else {
            name.append(QChar(static_cast<char16_t>(codePoint)));
        }
        i += length;
    }
    return name;
}

QByteArray bytesOfName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype from = 0;
    // Ordinary text is converted in whole runs, which keeps surrogate pairs together for toUtf8().
    const auto flush = [&](qsizetype to) {
        if (to > from)
            bytes.append(name.mid(from, to - from).toUtf8());
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (!isEscapedByte(unit))
            continue;
        // A pair's low half never stands alone here: a high half before it
        // would have made it part of a character.
        if (i > 0 && QChar::isHighSurrogate(name[i - 1].unicode()))
            continue;
        // The text before the escaped byte has to go out first to keep the order; then U+DCE9
        // minus 0xDC00 gives back the byte E9.
        flush(i);
        bytes.append(static_cast<char>(unit - EscapeBase));
        from = i + 1;
    }
    flush(name.size());
    return bytes;
}

// For display only: different bytes all become U+FFFD, so the result cannot be turned back into
// the file's name.
QString shownName(QStringView name)
{
    QString shown = name.toString();
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (isEscapedByte(shown[i].unicode()) && !(i > 0 && QChar::isHighSurrogate(shown[i - 1].unicode())))
            shown[i] = QChar(Replacement);
    return shown;
}
