#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a session that logs out, kill, Ctrl+C in a
// terminal, the terminal closed) turned into a signal on the thread that made
// this object, so that the program ends as it does when its window is closed,
// settings saved, rather than dying where it stands. A signal that comes
// before the event loop runs is kept until it does.
//
// The ending the first signal starts is what a signal must never lose: the
// signals that follow (a session that sends two, kill run twice) do not end
// the process while it saves. They only hurry what follows the save: once
// endQuicklyFromHere() is called, such a signal ends the process at once.
// Only a signal that comes when the ending has gone on for longer than its
// patience (it hangs) ends the process where it stands, as the signal would.
//
// A signal the process was started with ignored (nohup, a shell's background
// job) stays ignored. One object per process, made on the main thread; the
// handlers stay ours while it lives.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultPatience{3000};

    explicit TerminationSignals(std::chrono::milliseconds patience = DefaultPatience, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether one of the signals has come; stays true. A request that came
    // while nothing was connected yet (a message box of the start-up
    // running its own event loop) is not lost.
    bool isRequested() const { return m_requested; }

    // Whether more than one has come, asking the program to be quick.
    bool isHurried() const;

    // From here on nothing is lost by ending at once (the settings are
    // saved): where a second signal has come, the process ends here with
    // status 0, and so does it at any signal that comes from now on.
    void endQuicklyFromHere();

signals:
    // Raised once, for the first of the signals.
    void terminationRequested();

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
    bool m_requested = false;
};
