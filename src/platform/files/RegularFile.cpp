#include "RegularFile.h"

#include "FileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reason(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Reads until `size` bytes are in or the file ends, whatever a signal interrupts; `readSome`
// reads what it can at `total` bytes in, as read(2) or pread(2) does.
template <typename ReadSome>
std::size_t readFully(std::size_t size, ReadSome readSome)
{
    std::size_t total = 0;
    while (total < size) {
        const ssize_t count = readSome(total);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw FileError(FileError::Kind::Unreadable, reason("the file cannot be read", errno));
        if (count == 0)
            break;
        total += static_cast<std::size_t>(count);
    }
    return total;
}

[[noreturn]] void notRegular()
{
    throw FileError(FileError::Kind::NotRegular, "the name is not that of a regular file");
}

int openWithoutBlocking(const QByteArray& name, RegularFile::IfMissing ifMissing)
{
    // O_NOCTTY: a name that leads to a terminal must not make it ours.
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int descriptor = -1;
    do {
        descriptor = ::open(name.constData(), O_RDONLY | flags);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0 && errno == ENOENT && ifMissing == RegularFile::IfMissing::IsCreated) {
        do {
            descriptor = ::open(name.constData(), O_RDWR | O_CREAT | flags, 0666);
        } while (descriptor < 0 && errno == EINTR);
    }
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw FileError(FileError::Kind::Missing, "the file does not exist");
        throw FileError(FileError::Kind::Unreadable, reason("the file cannot be opened", error));
    }
    return descriptor;
}

} // namespace

FileError::FileError(Kind kind, const std::string& what)
    : std::runtime_error(what)
    , m_kind(kind)
{
}

RegularFile::RegularFile(const QString& path, IfMissing ifMissing)
{
    const QByteArray name = bytesOfName(path);
    if (name.isEmpty())
        throw FileError(FileError::Kind::Missing, "no file name was given");
    // Asked first, so that a device is never opened at all: opening some has
    // effects of its own. What the name stands for at the open is what counts.
    struct stat before {};
    if (::stat(name.constData(), &before) == 0 && !S_ISREG(before.st_mode))
        notRegular();
    m_descriptor = openWithoutBlocking(name, ifMissing);
    struct stat opened {};
    if (::fstat(m_descriptor, &opened) != 0) {
        const int error = errno;
        close();
        throw FileError(FileError::Kind::Unreadable, reason("the file cannot be examined", error));
    }
    if (!S_ISREG(opened.st_mode)) {
        close();
        notRegular();
    }
    m_size = static_cast<qint64>(opened.st_size);
    m_device = opened.st_dev;
    m_inode = opened.st_ino;
    m_modified = opened.st_mtim;
}

RegularFile::~RegularFile()
{
    close();
}

std::size_t RegularFile::read(char* buffer, std::size_t size)
{
    return readFully(size, [&](std::size_t total) { return ::read(m_descriptor, buffer + total, size - total); });
}

std::size_t RegularFile::readAt(qint64 offset, char* buffer, std::size_t size) const
{
    if (offset < 0)
        throw FileError(FileError::Kind::Unreadable, "the file cannot be read before its start");
    return readFully(size, [&](std::size_t total) {
        return ::pread(m_descriptor, buffer + total, size - total,
                       static_cast<off_t>(offset) + static_cast<off_t>(total));
    });
}

bool RegularFile::changedSince(const QString& path) const
{
    struct stat now { };
    struct stat named { };
    if (m_descriptor < 0 || ::fstat(m_descriptor, &now) != 0 || ::stat(bytesOfName(path).constData(), &named) != 0)
        return true;
    return named.st_dev != m_device || named.st_ino != m_inode || now.st_size != m_size
        || now.st_mtim.tv_sec != m_modified.tv_sec || now.st_mtim.tv_nsec != m_modified.tv_nsec;
}

void RegularFile::close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

FileStart readAtMost(RegularFile& file, qint64 maxBytes)
{
    // Room for what the file held when it was opened, not for the cap: a cap
    // of megabytes must not cost megabytes for a file of a few bytes. One
    // byte more than the cap shows a file that goes on past it.
    const qint64 cap = std::max<qint64>(maxBytes, 0);
    const qint64 wanted = cap + 1;
    FileStart start;
    start.bytes.resize(std::min(std::max<qint64>(file.sizeWhenOpened(), 0), cap) + 1);
    qint64 filled = 0;
    for (;;) {
        const std::size_t room = static_cast<std::size_t>(start.bytes.size() - filled);
        const std::size_t count = file.read(start.bytes.data() + filled, room);
        filled += static_cast<qint64>(count);
        if (count < room || filled == wanted)
            break;
        // The file has grown since it was opened.
        start.bytes.resize(std::min(start.bytes.size() * 2, wanted));
    }
    start.longer = filled > cap;
    start.bytes.resize(std::min(filled, cap));
    return start;
}
