#include "modSprite.h"

#include "BinaryFile.h"

#include <array>

namespace {

constexpr std::size_t PieceSize = 1024;
constexpr char Space = ' ';

QByteArray withoutSpacesAtEnds(const QByteArray& text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first] == Space)
        ++first;
    while (end > first && text[end - 1] == Space)
        --end;
    return text.mid(first, end - first);
}

} // namespace

std::int16_t ReadWholeFile(QString fileName, QByteArray& text)
{
    try {
        std::array<char, PieceSize> piece{};
        text.clear();
        BinaryFile file(fileName);
        while (!file.atEnd()) {
            // Only what this read gave: a short last piece must not carry the
            // bytes an earlier piece left in the buffer.
            const std::size_t count = file.read(piece.data(), piece.size());
            text.append(piece.data(), static_cast<qsizetype>(count));
        }
        file.close();
        text = withoutSpacesAtEnds(text);
        return -1;
    } catch (...) {
        text.clear();
        return 0;
    }
}
