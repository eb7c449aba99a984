/*
 * Lists a folder and tests single paths through the system's own calls, with names crossing over
 * as bytes by way of bytesOfName() and nameFromBytes().
 */
#include "FolderEntries.h"

#include "FileNames.h"

#include <QDir>

#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

QByteArray systemPath(const QString& path)
{
    return bytesOfName(QDir::fromNativeSeparators(path));
}

}  // namespace

std::vector<FolderEntry> folderEntries(const QString& folder)
{
    std::vector<FolderEntry> entries;
    const QByteArray base = systemPath(folder);
    if (base.isEmpty())
        return entries;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(base.constData()));
    if (!dir)
        return entries;
    // The root folder already ends in a slash, while "/home" becomes "/home/".
    const QByteArray prefix = base.endsWith('/') ? base : base + '/';
    while (const dirent* found = ::readdir(dir.get())) {
        if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0)
            continue;
        struct stat target { };
        // stat() follows links, so a link to a folder counts as a folder. Where it fails, the
        // entry is still listed, with both flags false.
        const bool known = ::stat((prefix + found->d_name).constData(), &target) == 0;
        entries.push_back(
            {nameFromBytes(found->d_name), known && S_ISDIR(target.st_mode), known && S_ISREG(target.st_mode)});
    }
    return entries;
}

bool isRegularFile(const QString& path)
{
    struct stat target { };
    const QByteArray name = systemPath(path);
    return !name.isEmpty() && ::stat(name.constData(), &target) == 0 && S_ISREG(target.st_mode);
}

bool isListableFolder(const QString& path)
{
    struct stat target { };
    const QByteArray name = systemPath(path);
    // Reading the folder gives its names, but reaching the entries behind them takes the execute
    // permission too.
    return !name.isEmpty() && ::stat(name.constData(), &target) == 0 && S_ISDIR(target.st_mode)
        && ::access(name.constData(), R_OK | X_OK) == 0;
}
