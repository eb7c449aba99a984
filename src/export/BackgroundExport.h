#pragma once

#include "SongExport.h"

#include <QObject>

#include <atomic>
#include <thread>

// An export on a thread of its own, so that the window and the music go on meanwhile. Its
// signals come on the thread that started it. Ended before it is done, it is cancelled, and
// the destructor waits for its thread.
class BackgroundExport : public QObject {
    Q_OBJECT
public:
    explicit BackgroundExport(songexport::Request request, QObject* parent = nullptr);
    ~BackgroundExport() override;

    const songexport::Request& request() const { return m_request; }
    // Any thread; the export ends soon after, as Cancelled, with nothing left.
    void cancel();

signals:
    void progressed(double part);
    void finished(songexport::Result result);

private:
    const songexport::Request m_request;
    std::atomic<bool> m_cancelled{false};
    std::thread m_thread;
};
