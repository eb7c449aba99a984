#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace midibytes;

namespace {

qsizetype threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A note of `program` held for a second, then let go: its release tail goes on after the end.
QByteArray heldNote(int program)
{
    return file(0, 96, {chunk("MTrk", QByteArray::fromHex("00C0") + char(program) +
                                          QByteArray::fromHex("00903C64 8140803C00 00FF2F00"))});
}

}  // namespace

class SoundfontLifeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void songChangesWhileNotesSoundLeaveNoThreadBehind();

private:
    QString written(const QString& name, const QByteArray& bytes);
    void openAndPlay(SequencerDevice& device, const QString& path);

    QTemporaryDir m_dir;
};

void SoundfontLifeTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString SoundfontLifeTest::written(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return QString();
    return path;
}

void SoundfontLifeTest::openAndPlay(SequencerDevice& device, const QString& path)
{
    device.setCommand(QStringLiteral("Stop"));
    device.setCommand(QStringLiteral("Close"));
    device.setFileName(path);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));
    QVERIFY(device.waitUntilReady(60000));
}

// Each change of song lets the previous song's soundfont go while its notes still sound; no
// thread may stay behind to free it later.
void SoundfontLifeTest::songChangesWhileNotesSoundLeaveNoThreadBehind()
{
    const QString piano = written(QStringLiteral("piano.mid"), heldNote(0));
    const QString strings = written(QStringLiteral("strings.mid"), heldNote(48));
    QVERIFY(!piano.isEmpty() && !strings.isEmpty());
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, smallSoundfont(), true});
    openAndPlay(device, piano);
    output->renderMilliseconds(100);
    const qsizetype threads = threadsOfThisProcess();
    for (int change = 0; change < 10; ++change) {
        openAndPlay(device, change % 2 ? piano : strings);
        output->renderMilliseconds(100);
        QCoreApplication::processEvents();
    }
    QCOMPARE(threadsOfThisProcess(), threads);
}

QTEST_GUILESS_MAIN(SoundfontLifeTest)
#include "tst_soundfontlife.moc"
