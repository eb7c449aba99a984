/*
 * Runs the kept fuzz inputs through the fuzz entry points as an ordinary Qt test. The data
 * function makes one row per file found for a target, and the test body reads that file and hands
 * its bytes to the row's entry.
 */
#include "FuzzEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cstdint>

namespace {

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* folder;
    Entry entry;
};

constexpr Target Targets[] = {
    {"midi", fuzzMidiFile},
    {"settings", fuzzSettingsFile},
    {"playmodes", fuzzPlayModes},
};

}  // namespace

// Lets the function pointer travel inside a QVariant, which the "entry" column needs.
Q_DECLARE_METATYPE(Entry)

class FuzzReplayTest : public QObject {
    Q_OBJECT
private slots:
    void keptInputsHoldTheRules_data();
    void keptInputsHoldTheRules();
};

void FuzzReplayTest::keptInputsHoldTheRules_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("path");
    const QDir inputs(QStringLiteral(ORVALLE_FUZZ_INPUTS));
    for (const Target& target : Targets) {
        int kept = 0;
        for (const char* kind : {"corpus", "regressions"}) {
            QDirIterator files(inputs.filePath(QStringLiteral("%1/%2").arg(QLatin1String(kind), QLatin1String(target.folder))),
                               QDir::Files);
            while (files.hasNext()) {
                const QString path = files.next();
                QTest::addRow("%s", qPrintable(inputs.relativeFilePath(path))) << target.entry << path;
                ++kept;
            }
        }
        // A target without inputs gets a row with a null entry, which the test body turns into a
        // failure; otherwise a missing or misspelt folder would pass unnoticed.
        if (kept == 0)
            QTest::addRow("%s has no seed corpus", target.folder) << Entry{} << QString();
    }
}

void FuzzReplayTest::keptInputsHoldTheRules()
{
    QFETCH(Entry, entry);
    QFETCH(QString, path);
    QVERIFY2(entry != nullptr, "every fuzz target keeps a seed corpus");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Returning 0 is the pass.
    QCOMPARE(entry(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())), 0);
}

QTEST_MAIN(FuzzReplayTest)
#include "tst_fuzzreplay.moc"
