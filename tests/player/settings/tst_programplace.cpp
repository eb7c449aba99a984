#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Where a copy of the program starts and keeps its settings, by where it stands.
class TestProgramPlace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void copyFindsItsFolderAndSettings_data();
    void copyFindsItsFolderAndSettings();

private:
    QTemporaryDir m_root;
};

void TestProgramPlace::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The configuration folder is the program's under the user's, here the test's own.
    QCoreApplication::setApplicationName(QStringLiteral("orvalle"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("config"))));
}

void TestProgramPlace::copyFindsItsFolderAndSettings_data()
{
    QTest::addColumn<QString>("program");   // the program's folder, under the scratch folder
    QTest::addColumn<QStringList>("made");  // folders that stand beside it
    QTest::addColumn<QString>("folder");    // the program's folder of the player
    QTest::addColumn<QString>("settings");  // Inital.dat; "config" is the configuration folder

    QTest::newRow("installed under ~/.local")
        << "home/.local/bin" << QStringList{"home/.local/share/orvalle/samples"}
        << "home/.local/share/orvalle/samples" << "config/orvalle/Inital.dat";
    QTest::newRow("installed in another prefix")
        << "opt/bin" << QStringList{"opt/share/orvalle/samples"}
        << "opt/share/orvalle/samples" << "config/orvalle/Inital.dat";
    QTest::newRow("a build tree") << "build" << QStringList{} << "build" << "build/Inital.dat";
    QTest::newRow("a bin folder without the installed data")
        << "tools/bin" << QStringList{"tools/share/other"} << "tools/bin" << "tools/bin/Inital.dat";
}

void TestProgramPlace::copyFindsItsFolderAndSettings()
{
    QFETCH(QString, program);
    QFETCH(QStringList, made);
    QFETCH(QString, folder);
    QFETCH(QString, settings);
    QTemporaryDir scratch(m_root.filePath(QStringLiteral("copy-XXXXXX")));
    const QDir root(scratch.path());
    QVERIFY(root.mkpath(program));
    for (const QString& path : made)
        QVERIFY(root.mkpath(path));
    const QString config = m_root.filePath(QStringLiteral("config"));
    const auto expected = [&](const QString& path) {
        return QDir::toNativeSeparators(path.startsWith(QLatin1String("config/"))
                                            ? QDir(config).filePath(path.mid(7))
                                            : root.filePath(path));
    };

    const ProgramPlace place = programPlace(QDir::toNativeSeparators(root.filePath(program)));

    QCOMPARE(place.folder, expected(folder));
    QCOMPARE(place.settingsFile, expected(settings));
}

QTEST_MAIN(TestProgramPlace)
#include "tst_programplace.moc"
