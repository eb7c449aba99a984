#pragma once

// Files and folders made by the bytes of their names, as an archive unpacked
// from Shift-JIS or Latin-1 leaves them: Qt's own calls would write other
// names where the bytes are not valid UTF-8.

#include <QByteArray>
#include <QTest>

#include <cstdio>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// "Caf\xE9" in Latin-1, "\x83\x7E\x83\x66\x83\x42" (ミディ) in Shift-JIS.
inline const QByteArray Latin1Name = QByteArrayLiteral("Caf\xE9");
inline const QByteArray ShiftJisName = QByteArrayLiteral("\x83\x7E\x83\x66\x83\x42");

inline void makeFolderByBytes(const QByteArray& path)
{
    QVERIFY(::mkdir(path.constData(), 0700) == 0);
}

inline void writeFileByBytes(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), static_cast<std::size_t>(content.size())), content.size());
    QCOMPARE(::close(fd), 0);
}

// Removes the folder and all in it when it goes, by the bytes of the names:
// QTemporaryDir cannot, as Qt's listing leaves such names out. Made after the
// temporary folder, it goes before it.
class RemovedByBytes {
public:
    explicit RemovedByBytes(QByteArray folder) : m_folder(std::move(folder)) { }
    ~RemovedByBytes()
    {
        ::nftw(
            m_folder.constData(), [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    RemovedByBytes(const RemovedByBytes&) = delete;
    RemovedByBytes& operator=(const RemovedByBytes&) = delete;

private:
    QByteArray m_folder;
};
