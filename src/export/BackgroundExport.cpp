/*
 * Runs one export on a worker thread and posts its progress and result back through this object's
 * event queue.
 */
#include "BackgroundExport.h"

#include <QMetaObject>
#include <QPointer>

BackgroundExport::BackgroundExport(songexport::Request request, QObject* parent)
    : QObject(parent), m_request(std::move(request))
{
    m_thread = std::thread([this] {
        const songexport::Result result = songexport::run(m_request, m_cancelled, [this](double part) {
            QMetaObject::invokeMethod(
                this, [this, part] { emit progressed(part); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
    });
}

BackgroundExport::~BackgroundExport()
{
    // Without this the join would last until the whole song is rendered; queued calls still
    // pending are dropped with the object.
    cancel();
    m_thread.join();
}

void BackgroundExport::cancel()
{
    m_cancelled.store(true);
}
