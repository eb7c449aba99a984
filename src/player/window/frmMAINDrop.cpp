#include "frmMAIN.h"

#include "FilesToOpen.h"
#include "FileList.h"
#include "PlayerFace.h"

#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// The local files of a drag whose names the file list would show.
QStringList filesOf(const QMimeData* data, const QString& pattern)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        const QString file = localFileOf(url);
        if (!file.isEmpty() && matchesPattern(pattern, QFileInfo(file).fileName()))
            files << file;
    }
    return files;
}

// A drop is taken as a copy, or as a link where the source offers no copy, never
// as the move a file manager may propose: a source told that its file was moved
// deletes it.
Qt::DropAction actionTaken(const QDropEvent* event)
{
    const Qt::DropActions offered = event->possibleActions();
    if (offered.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    if (offered.testFlag(Qt::LinkAction))
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

}  // namespace

void frmMAIN::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

// Every move over the window answers again; the source may change what it offers.
void frmMAIN::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action = actionTaken(event);
    if (action == Qt::IgnoreAction || filesOf(event->mimeData(), listFILE->pattern()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void frmMAIN::dropEvent(QDropEvent* event)
{
    const Qt::DropAction action = actionTaken(event);
    if (action != Qt::IgnoreAction && face().openFirstPlayable(filesOf(event->mimeData(), listFILE->pattern()))) {
        event->setDropAction(action);
        event->accept();
        return;
    }
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}
