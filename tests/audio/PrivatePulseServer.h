#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <vector>

// A PulseAudio server of the test's own, with one null sink "test" (or the modules a test
// gives it), in a runtime folder of its own, so that tests running beside it on the machine
// meet neither it nor each other's.
class PrivatePulseServer {
public:
    static constexpr int Rate = 44100;

    ~PrivatePulseServer() { stop(); }

    // Empty when it runs; else why it does not.
    QString start(const QStringList& modules = {QStringLiteral("module-null-sink sink_name=test rate=%1").arg(Rate)})
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return QStringLiteral("pulseaudio is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
            return QStringLiteral("parec is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no runtime folder");
        m_server.setProcessEnvironment(environment());
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A test that is killed takes its server with it.
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QStringList arguments{QStringLiteral("--daemonize=no"),      QStringLiteral("-n"),
                              QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                              QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error")};
        for (const QString& module : modules)
            arguments << QStringLiteral("-L") << module;
        arguments << QStringLiteral("-L")
                  << QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket());
        m_server.start(program, arguments);
        if (!m_server.waitForStarted(5000))
            return QStringLiteral("pulseaudio does not start");
        // The socket appears once the server takes clients.
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(socket())) {
            if (m_server.state() != QProcess::Running || waited.elapsed() > 10000)
                return QStringLiteral("pulseaudio ends or takes no clients");
            QThread::msleep(10);
        }
        return QString();
    }

    // Killed, as a crash or `pulseaudio -k` ends it; start() runs it again on the same socket.
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(5000);
        // A killed server leaves its socket behind, which the next one would seem to be.
        QFile::remove(socket());
    }

    QString socket() const { return m_dir.filePath(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:") + socket(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "HOME"})
            env.insert(QString::fromLatin1(name), m_dir.path());
        env.insert(QStringLiteral("PULSE_SERVER"), address());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

    // What `pactl` says, for the server's own view of its clients.
    QString pactl(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral("pactl"), arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};

// The null sink's monitor, recorded with short periods from start() on, each sample with the
// time it was played at on the steady clock (as closely as the arrivals tell).
class MonitorRecording {
public:
    using Clock = std::chrono::steady_clock;

    explicit MonitorRecording(const PrivatePulseServer& server, const QString& source = QStringLiteral("test.monitor"))
        : m_source(source)
    {
        m_process.setProcessEnvironment(server.environment());
    }
    ~MonitorRecording()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Returns once the recording runs: until then an idle null sink works in blocks of
    // seconds, and nothing played into it would be heard on time.
    bool start()
    {
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral("parec"),
                        {QStringLiteral("-d"), m_source, QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                         QStringLiteral("--rate=%1").arg(PrivatePulseServer::Rate), QStringLiteral("--channels=1"),
                         QStringLiteral("--latency-msec=10")});
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(10000))
            return false;
        read();
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        return true;
    }

    // Reads what has arrived so far.
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        const qsizetype whole = m_pending.size() / qsizetype(sizeof(float));
        const auto* samples = reinterpret_cast<const float*>(m_pending.constData());
        m_samples.insert(m_samples.end(), samples, samples + whole);
        m_pending.remove(0, whole * qsizetype(sizeof(float)));
        // The earliest a sample can have been played is its arrival less what came with it;
        // the arrival that gives the earliest start is the one least delayed.
        const Clock::time_point start =
            Clock::now() - std::chrono::microseconds(std::int64_t(m_samples.size()) * 1000000 / PrivatePulseServer::Rate);
        if (!m_started || start < m_start)
            m_start = start;
        m_started = true;
    }

    const std::vector<float>& samples() const { return m_samples; }
    std::int64_t indexAt(Clock::time_point time) const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(time - m_start).count() * PrivatePulseServer::Rate / 1000000;
    }
    double msAt(std::int64_t index) const { return double(index) * 1000.0 / PrivatePulseServer::Rate; }
    double msOf(Clock::time_point time) const
    {
        return std::chrono::duration<double, std::milli>(time - m_start).count();
    }

private:
    QString m_source;
    QProcess m_process;
    QByteArray m_pending;
    std::vector<float> m_samples;
    Clock::time_point m_start{};
    bool m_started = false;
};
