#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT (a session that logs out, kill, Ctrl+C in a terminal)
// turned into a signal on the thread that made this object, so that the
// program ends as it does when its window is closed rather than dying where
// it stands. A signal that comes before the event loop runs is kept until it
// does. Only the first of them is caught: should the ending hang, a second
// one ends the process at once. A signal the process was started with
// ignored (nohup, a shell's background job) stays ignored. One object per
// process, made on the main thread; the handlers stay ours while it lives.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether one of the signals has come; stays true. A request that came
    // while nothing was connected yet (a message box of the start-up
    // running its own event loop) is not lost.
    bool isRequested() const { return m_requested; }

signals:
    void terminationRequested();

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
    bool m_requested = false;
};
