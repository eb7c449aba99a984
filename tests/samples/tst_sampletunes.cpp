/*
 * Checks the sample tunes in three ways: the generator script writes the same bytes as the
 * committed files, each tune has an equal copy in the program's folder, and each one plays with
 * sound from start to end. The tests that go tune by tune take their rows from the committed
 * folder, so a new tune is covered without a change here. One sequencer device and one manual
 * output are made at the start and shared by the rows, so each row has to close what the previous
 * one left open. Time passes on the device as audio is rendered by hand.
 */
#include "ManualAudioOutput.h"
#include "SequencerDevice.h"
#include "Synthesizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Half the usual rate hears every note and renders the minutes of music twice as fast.
constexpr int SampleRate = 22050;
constexpr int WindowMs = 1000;
// About -60 dB below full scale: far above the exact zeros of silence, far below the
// quietest second of any tune.
constexpr double AudibleRms = 0.001;

QDir committedFolder() { return QDir(QStringLiteral(ORVALLE_SAMPLES_SOURCE)); }

QStringList tunesIn(const QDir& folder)
{
    return folder.entryList({QStringLiteral("*.mid")}, QDir::Files, QDir::Name);
}

// A file that cannot be opened gives an empty array, so a missing copy compares unequal to any
// tune that has content.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes both channels as one signal, which is why it divides by twice the sample count; they must
// be equally long. With 0.002 throughout on the left and silence on the right it gives 0.0014,
// still above AudibleRms. No samples give 0, which avoids a division by zero.
double rms(const std::vector<float>& left, const std::vector<float>& right)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i)
        sum += double(left[i]) * left[i] + double(right[i]) * right[i];
    return left.empty() ? 0.0 : std::sqrt(sum / double(2 * left.size()));
}

}  // namespace

class SampleTunesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theGeneratorWritesExactlyTheCommittedTunes();
    void eachTuneLiesBesideTheProgram_data();
    void eachTuneLiesBesideTheProgram();
    void eachTuneOpensSoundsAndEnds_data();
    void eachTuneOpensSoundsAndEnds();

private:
    void tuneTable();

    std::shared_ptr<ManualAudioOutput> m_output;
    std::unique_ptr<SequencerDevice> m_device;
};

void SampleTunesTest::initTestCase()
{
    // An empty folder would leave the tune tables without rows and nothing would be tested, so it
    // counts as a failure.
    QVERIFY2(!tunesIn(committedFolder()).isEmpty(), "no sample tunes in the repository");
    m_output = std::make_shared<ManualAudioOutput>(SampleRate);
    m_device = std::make_unique<SequencerDevice>(SequencerDevice::Options{m_output, QString(), true});
    m_device->setDeviceType(QStringLiteral("Sequencer"));
    QVERIFY(m_device->waitUntilReady(120000));
}

void SampleTunesTest::theGeneratorWritesExactlyTheCommittedTunes()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not on PATH");
    QTemporaryDir written;
    QVERIFY(written.isValid());

    QProcess generator;
    generator.start(python, {committedFolder().filePath(QStringLiteral("make_samples.py")), written.path()});
    QVERIFY(generator.waitForFinished(60000));
    // The exit code means something only after a normal exit, so the status is tested first.
    QVERIFY2(generator.exitStatus() == QProcess::NormalExit && generator.exitCode() == 0,
             generator.readAllStandardError().constData());

    const QStringList tunes = tunesIn(committedFolder());
    // Lists all files the script wrote, not just *.mid, so a surplus file fails as well as a
    // missing one. Both lists are sorted by name and can be compared directly.
    QCOMPARE(QDir(written.path()).entryList(QDir::Files, QDir::Name), tunes);
    for (const QString& tune : tunes)
        QVERIFY2(contents(QDir(written.path()).filePath(tune)) == contents(committedFolder().filePath(tune)),
                 qPrintable(tune + QStringLiteral(" differs from what make_samples.py writes")));
}

// Both data functions call this, so the two tests run over the same rows.
void SampleTunesTest::tuneTable()
{
    QTest::addColumn<QString>("tune");
    for (const QString& tune : tunesIn(committedFolder()))
        QTest::newRow(tune.toUtf8().constData()) << tune;
}

void SampleTunesTest::eachTuneLiesBesideTheProgram_data() { tuneTable(); }

void SampleTunesTest::eachTuneLiesBesideTheProgram()
{
    QFETCH(QString, tune);
    const QString copy = QDir(QStringLiteral(ORVALLE_PROGRAM_FOLDER)).filePath(tune);
    QVERIFY2(QFileInfo(copy).isFile(), qPrintable(copy));
    QVERIFY(contents(copy) == contents(committedFolder().filePath(tune)));
}

void SampleTunesTest::eachTuneOpensSoundsAndEnds_data() { tuneTable(); }

void SampleTunesTest::eachTuneOpensSoundsAndEnds()
{
    // The loop below listens for sound, which needs a soundfont; without one the row is skipped,
    // not failed.
    if (!QFileInfo(Synthesizer::defaultSoundfont()).isFile())
        QSKIP("no General MIDI soundfont is installed to hear the tunes with");
    QFETCH(QString, tune);
    SequencerDevice& device = *m_device;
    QSignalSpy notified(&device, &SequencerDevice::SequencerNotify);

    // The device still holds the tune of the previous row, so it is stopped and closed before it
    // gets a new file name.
    device.setCommand(QStringLiteral("Stop"));
    device.setCommand(QStringLiteral("Close"));
    device.setFileName(committedFolder().filePath(tune));
    device.setCommand(QStringLiteral("Open"));
    QCOMPARE(device.mode(), SequencerDevice::ModeStopped);
    QVERIFY(device.waitUntilReady(120000));
    const std::int32_t length = device.length();
    // Length is in milliseconds, so a tune has to last between 20 and 90 seconds.
    QVERIFY2(length >= 20000 && length <= 90000, qPrintable(QString::number(length)));

    device.setCommand(QStringLiteral("Play"));
    QCOMPARE(device.mode(), SequencerDevice::ModePlaying);
    // Every whole second before the end must carry sound: a lost track or a long gap
    // would leave one at the silence of an idle synthesizer.
    int rendered = 0;
    // The strict comparison stops short of the end. A length of 30500 gives 30 windows and leaves
    // 500 ms; 30000 gives 29 and leaves 1000, so the tune must still be playing after the loop.
    for (; rendered + WindowMs < length; rendered += WindowMs) {
        m_output->renderMilliseconds(WindowMs);
        const double level = rms(m_output->left(), m_output->right());
        QVERIFY2(level > AudibleRms,
                 qPrintable(QStringLiteral("second %1 has RMS %2").arg(rendered / WindowMs).arg(level)));
    }
    QCOMPARE(device.mode(), SequencerDevice::ModePlaying);

    // Renders what is left and 50 ms more, to be clearly past the end.
    m_output->renderMilliseconds(length - rendered + 50);
    // Lets queued events run before the mode and the count of signals are checked.
    QCoreApplication::processEvents();
    QCOMPARE(device.mode(), SequencerDevice::ModeStopped);
    QVERIFY(notified.count() >= 1);
}

// A core application without a GUI is enough, since no window is involved.
QTEST_GUILESS_MAIN(SampleTunesTest)
#include "tst_sampletunes.moc"
