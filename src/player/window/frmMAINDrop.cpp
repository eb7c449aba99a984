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

}  // namespace

void frmMAIN::dragEnterEvent(QDragEnterEvent* event)
{
    if (!filesOf(event->mimeData(), listFILE->pattern()).isEmpty())
        event->acceptProposedAction();
}

void frmMAIN::dropEvent(QDropEvent* event)
{
    if (face().openFirstPlayable(filesOf(event->mimeData(), listFILE->pattern())))
        event->acceptProposedAction();
}
