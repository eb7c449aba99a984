#include "modSprite.h"

#include "RegularFile.h"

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
        RegularFile file(fileName, RegularFile::IfMissing::IsCreated);
        const auto tooLarge = [] { return FileError(FileError::Kind::Unreadable, "the file is too large"); };
        if (file.sizeWhenOpened() > ReadWholeFileMaximumBytes)
            throw tooLarge();
        bool atEnd = false;
        while (!atEnd) {
            // Only what this read gave: a short last piece must not carry the
            // bytes an earlier piece left in the buffer.
            const std::size_t count = file.read(piece.data(), piece.size());
            text.append(piece.data(), static_cast<qsizetype>(count));
            // A file that grows while it is read must not take all memory.
            if (text.size() > ReadWholeFileMaximumBytes)
                throw tooLarge();
            atEnd = count < piece.size();
        }
        file.close();
        text = withoutSpacesAtEnds(text);
        return -1;
    } catch (...) {
        text.clear();
        return 0;
    }
}
