#pragma once

#include <QFile>
#include <QString>

#include <cstddef>
#include <stdexcept>

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file opened for raw reading. A name that does not exist, in a folder that
// does, is created empty; an existing file needs only to be readable, so a
// read-only file opens too. The end is reached once a read comes short of
// what it asked for. Closed at the latest when the object goes.
class BinaryFile {
public:
    // Throws FileError when the file can be neither opened nor created.
    explicit BinaryFile(const QString& path);

    // Reads up to size bytes at the current position into buffer and returns
    // how many it read. Throws FileError when the read fails.
    std::size_t read(char* buffer, std::size_t size);
    bool atEnd() const { return m_atEnd; }
    void close();

private:
    QFile m_file;
    bool m_atEnd = false;
};
