#pragma once

#include "Volumes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

// A tree of folders under root, laid out like a machine with a few volumes,
// holding playable and broken MIDI files and things the file list must leave
// out. Parts of it can be taken away and given back between the window's
// events, as happens to media and folders while the program runs: a volume's
// root removed, a medium taken out and put back, a folder deleted, replaced
// by a plain file or locked, a file deleted. The playable files are built from bytes, so the tree needs
// nothing from outside; files of the shared corpus join them where it is
// present.
class BrowsingTree {
public:
    explicit BrowsingTree(const QString& root);
    // Gives every part back, so that the tree can be removed.
    ~BrowsingTree();
    BrowsingTree(const BrowsingTree&) = delete;
    BrowsingTree& operator=(const BrowsingTree&) = delete;

    // The tree's root, itself a volume, with native separators.
    QString root() const { return m_root; }
    // Every volume of the tree, one of them never present on the disk.
    std::vector<Volume> volumes() const;

    int partCount() const { return static_cast<int>(m_parts.size()); }
    // Takes part index away if it is there, else gives it back.
    void toggle(int index);

private:
    struct File {
        QString name;
        QByteArray bytes;
    };
    struct Part {
        std::function<void()> takeAway;
        std::function<void()> giveBack;
        bool away = false;
    };

    QString path(const QString& relative) const;
    void makeFolder(const QString& relative, const QList<File>& files) const;
    static void write(const QString& path, const QByteArray& bytes);

    QString m_root;
    std::vector<Part> m_parts;
};
