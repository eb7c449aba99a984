#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <stdexcept>

#include <sys/types.h>
#include <time.h>

class FileError : public std::runtime_error {
public:
    enum class Kind { Missing, NotRegular, Unreadable };

    FileError(Kind kind, const std::string& what);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A regular file open for raw reading. The files the program reads from a
// name that the user or the file system gives it go through here (MIDI
// files, "Inital.dat", the toolkit's whole files), because such a name can
// stand for anything by the time it is opened: a FIFO would block the open
// (and the window) until a writer came, a link to /dev/zero would never end.
// The open never blocks, and only a regular file, after following links, is
// kept open. Closed at the latest when the object goes.
class RegularFile {
public:
    enum class IfMissing { Fails, IsCreated };

    // Throws FileError: Missing when nothing has the name (unless it is to be
    // created, empty, in a folder that exists), NotRegular for a folder, a
    // device, a FIFO or a socket, Unreadable for anything else. An existing
    // file needs only to be readable, so a read-only file opens too.
    explicit RegularFile(const QString& path, IfMissing ifMissing = IfMissing::Fails);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Its size in bytes when it was opened; it may grow or shrink since.
    qint64 sizeWhenOpened() const { return m_size; }

    // Reads up to size bytes at the current position into buffer and returns
    // how many it read: fewer only at the end of the file. Throws FileError.
    std::size_t read(char* buffer, std::size_t size);
    // Reads up to size bytes at offset, leaving the current position, as read()
    // does; any number of threads at once.
    std::size_t readAt(qint64 offset, char* buffer, std::size_t size) const;
    void close();

    // Whether the file has changed since it was opened, as far as its size and
    // modification time show, or path no longer names it (another file took its
    // name, or none has it). A file kept open for a long time is read as it was
    // only as long as this is false.
    bool changedSince(const QString& path) const;

private:
    int m_descriptor = -1;
    qint64 m_size = 0;
    // What the file was when opened.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    timespec m_modified{};
};

// The first bytes of a file, at most as many as asked for.
struct FileStart {
    QByteArray bytes;
    bool longer = false;  // the file held more than that
};

// Reads at most maxBytes of the file from where it stands, however long the
// file is or grows to be while it is read.
FileStart readAtMost(RegularFile& file, qint64 maxBytes);
