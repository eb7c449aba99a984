/*
 * Checks that sound choices are stored in orvalle.conf next to the given settings file, and that a
 * failed write is reported once, and only while its logging category is enabled.
 */
#include "SoundSettings.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestSoundSettings : public QObject {
    Q_OBJECT

private slots:
    void choicesAreKeptBesideTheSettingsFile();
    void aFileThatCannotBeWrittenIsLoggedOnceWhenAsked();
};

void TestSoundSettings::choicesAreKeptBesideTheSettingsFile()
{
    QTemporaryDir dir;
    // The writing object is gone at the end of this statement, so the value below comes through a
    // second object. The output was not set and reads as empty.
    SoundSettings(dir.filePath("Inital.dat")).setSoundfont(QStringLiteral("/sf/big.sf2"));
    const SoundSettings read(dir.filePath("Inital.dat"));
    QCOMPARE(read.path(), dir.filePath("orvalle.conf"));
    QCOMPARE(read.soundfont(), QString("/sf/big.sf2"));
    QCOMPARE(read.output(), QString());
}

// A folder that is a file cannot hold orvalle.conf, whoever runs the test.
void TestSoundSettings::aFileThatCannotBeWrittenIsLoggedOnceWhenAsked()
{
    QTemporaryDir dir;
    QFile notAFolder(dir.filePath("folder"));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    SoundSettings settings(dir.filePath("folder/Inital.dat"));

    // From here on a warning fails the test unless it is expected. That covers setOutput(), which
    // has to stay silent before the category is enabled, and the second setSoundfont(), since
    // ignoreMessage() uses up just one message.
    QTest::failOnWarning(QRegularExpression("."));
    settings.setOutput(QStringLiteral("sink"));
    QLoggingCategory::setFilterRules(QStringLiteral("orvalle.settings=true"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("orvalle.conf could not be written, so sound/soundfont"));
    settings.setSoundfont(QStringLiteral("/sf/big.sf2"));
    settings.setSoundfont(QStringLiteral("/sf/other.sf2"));
    QLoggingCategory::setFilterRules(QString());
}

QTEST_GUILESS_MAIN(TestSoundSettings)
#include "tst_soundsettings.moc"
