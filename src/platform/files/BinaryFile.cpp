/*
 * Wraps a QFile for raw sequential reading, turning its failures into FileError and noting the end
 * from a short read.
 */
#include "BinaryFile.h"

#include <QFileInfo>

BinaryFile::BinaryFile(const QString& path)
    : m_file(path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw FileError("a folder is not a file");
    // Reading never needs write access; only a missing file needs it, to be created.
    const QIODevice::OpenMode mode = info.exists() ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    if (!m_file.open(mode))
        throw FileError(m_file.errorString().toStdString());
}

std::size_t BinaryFile::read(char* buffer, std::size_t size)
{
    const qint64 count = m_file.read(buffer, static_cast<qint64>(size));
    if (count < 0)
        throw FileError(m_file.errorString().toStdString());
    // An 8-byte file read 4 bytes at a time reports its end only at the third read, which returns
    // 0.
    if (static_cast<std::size_t>(count) < size)
        m_atEnd = true;
    return static_cast<std::size_t>(count);
}

void BinaryFile::close()
{
    m_file.close();
}
