#include "FolderList.h"

#include "FileNames.h"
#include "FolderEntries.h"
#include "NaturalOrder.h"
#include "icons/folder-closed.xpm"
#include "icons/folder-open.xpm"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPixmap>

#include <algorithm>

namespace {

constexpr int PathRole = Qt::UserRole;

// Asked of the system by the folder's bytes: Qt would ask about another name
// where it is not valid UTF-8.
bool canList(const QString& folder)
{
    return isListableFolder(folder);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(path)));
}

QString absoluteNative(const QString& path)
{
    // An empty path stays empty, so that canList() fails and setPath() refuses it.
    if (path.isEmpty())
        return path;
    return native(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

// The folder and all above it, the root first; worked out from the path
// alone, which the system has already accepted.
QStringList chainOf(const QString& folder)
{
    QStringList chain;
    QString current = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    for (;;) {
        chain.prepend(native(current));
        const QString parent = QFileInfo(current).path();
        if (parent == current || parent.isEmpty() || parent == QLatin1String("."))
            return chain;
        current = parent;
    }
}

QString nameOf(const QString& folder)
{
    const QString name = QFileInfo(QDir::fromNativeSeparators(folder)).fileName();
    // A root such as "/" has no file name and is shown as its whole path.
    return name.isEmpty() ? folder : name;
}

}  // namespace

FolderList::FolderList(std::shared_ptr<const VolumeSource> volumes, QWidget* parent)
    : QListWidget(parent)
    , m_volumes(std::move(volumes))
    // Built in as XPM data, which Qt reads itself: read from files, the icons made Qt load
    // its image plug-ins to ask which of them reads them.
    , m_openIcon(QPixmap(folder_open))
    , m_closedIcon(QPixmap(folder_closed))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::openByUser);
}

QString FolderList::path() const
{
    return m_path;
}

void FolderList::setPath(const QString& path)
{
    QString wanted = native(path);
    const std::vector<Volume> volumes = m_volumes->volumes();
    const bool driveAlone = std::any_of(volumes.begin(), volumes.end(),
                                        [&](const Volume& v) { return v.root == wanted; });
    if (driveAlone) {
        // With "/srv/midi" remembered for "/", setPath("/") returns there. The user opening the
        // row "/" does not pass through here and reaches the root itself.
        const QString last = m_lastOnDrive.value(wanted);
        if (!last.isEmpty() && canList(last))
            wanted = last;
    }
    wanted = absoluteNative(wanted);
    if (!canList(wanted))
        throw PathRefused("cannot list folder: " + path.toStdString());
    goTo(wanted);
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openByUser(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderList::openByUser(QListWidgetItem* item)
{
    // The path is copied out first, since goTo() refills the list and clear() deletes item.
    const QString folder = item->data(PathRole).toString();
    // A folder that went away since it was listed is simply not opened.
    if (canList(folder))
        goTo(folder);
}

void FolderList::goTo(const QString& folder)
{
    // Opening the folder already shown neither reads it again nor raises the signal.
    if (folder == m_path)
        return;
    m_path = folder;
    m_lastOnDrive.insert(driveOf(m_path, m_volumes->volumes()), m_path);
    fill();
    emit pathChanged();
}

void FolderList::fill()
{
    clear();
    const QString indentStep = QStringLiteral("  ");

    const QStringList chain = chainOf(m_path);
    for (qsizetype depth = 0; depth < chain.size(); ++depth) {
        auto* item =
            new QListWidgetItem(m_openIcon, indentStep.repeated(depth) + shownName(nameOf(chain[depth])), this);
        item->setData(PathRole, chain[depth]);
    }
    setCurrentRow(static_cast<int>(chain.size()) - 1);

    QStringList subfolders;
    for (const FolderEntry& entry : folderEntries(m_path))
        if (entry.isFolder && !entry.name.startsWith(QLatin1Char('.')))
            subfolders << entry.name;
    std::sort(subfolders.begin(), subfolders.end(), naturalLess);
    const QDir dir(QDir::fromNativeSeparators(m_path));
    const QString indent = indentStep.repeated(chain.size());
    for (const QString& name : subfolders) {
        const QString folder = native(dir.filePath(name));
        if (!canList(folder))
            continue;
        auto* item = new QListWidgetItem(m_closedIcon, indent + shownName(name), this);
        item->setData(PathRole, folder);
    }
}
