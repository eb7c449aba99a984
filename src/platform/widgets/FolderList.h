#pragma once

#include "Volumes.h"

#include <QHash>
#include <QIcon>
#include <QListWidget>

#include <memory>
#include <stdexcept>

// The folder asked for does not exist or cannot be listed.
class PathRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The current folder's ancestors and its subfolders (hidden ones left out),
// each shown as well as its name can be read while its path keeps the name's
// bytes (FileNames.h); the user opens one by double-click or Enter. It starts with an empty path,
// so that the first path set always counts as a change. pathChanged() is
// raised on every change of the path, by the user or by setPath(), and a
// handler connected directly runs before setPath() returns.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(std::shared_ptr<const VolumeSource> volumes, QWidget* parent = nullptr);

    // The folder shown, with native separators; only a root ends in one.
    QString path() const;
    // Shows path. A volume root alone shows the folder last shown on that
    // volume while it can still be listed, else the root. Throws PathRefused,
    // keeping the old path, when the folder cannot be listed.
    void setPath(const QString& path);

signals:
    void pathChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openByUser(QListWidgetItem* item);
    void goTo(const QString& folder);
    void fill();

    std::shared_ptr<const VolumeSource> m_volumes;
    QString m_path;
    QHash<QString, QString> m_lastOnDrive;
    // The program's own pictures: looking up the desktop's icon theme would
    // take longer than the rest of building the window.
    QIcon m_openIcon;
    QIcon m_closedIcon;
};
