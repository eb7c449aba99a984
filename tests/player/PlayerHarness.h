#pragma once

// A player window on a test clock: the device renders into a manual output,
// the random numbers are scripted, messages are counted, the volumes are
// fixed and the timer is left to the test.

#include "ManualAudioOutput.h"
#include "MessageDialog.h"
#include "ScriptedRandom.h"
#include "SequencerDevice.h"
#include "Volumes.h"
#include "FileList.h"
#include "MidiBytes.h"
#include "frmMAIN.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

inline QString corpusFile(const QString& relative)
{
    return QDir(QStringLiteral(ORVALLE_MIDI_CORPUS)).filePath(relative);
}

inline bool corpusPresent()
{
    return QFile::exists(corpusFile(QStringLiteral("good/format0_c_major_scale.mid")));
}

// The files the player's tests play are written by the tests themselves, so
// that they need nothing from outside the tree.
struct Fixture {
    QByteArray bytes;
};

// Half a second with no notes: a GM System On, then the end.
inline const Fixture ShortFile{midibytes::file(0, 96, {midibytes::track("00F0057E7F0901F7" "60FF0103656E64")})};

// Four seconds at 120 beats a minute: a C major scale of eight quarter notes.
inline const Fixture ScaleFile{midibytes::file(0, 96, {midibytes::track(
    "00903C40" "60803C00" "00903E40" "60803E00" "00904040" "60804000" "00904140" "60804100"
    "00904340" "60804300" "00904540" "60804500" "00904740" "60804700" "00904840" "60804800")})};

// No playing time at all: a track that holds only its end.
inline const Fixture EmptySongFile{midibytes::file(0, 96, {midibytes::track("")})};

// Refused by the device: text, and a header whose magic is wrong.
inline const Fixture NotMidiFile{QByteArrayLiteral("This is not a MIDI file.\n")};
inline const Fixture BadMagicFile{QByteArray("MT0d") + ShortFile.bytes.mid(4)};

inline void writeFixture(const Fixture& fixture, const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(fixture.bytes), fixture.bytes.size());
}

class CountingMessages : public MessageDialog {
public:
    struct Shown {
        QString title;
        QString text;
    };
    std::vector<Shown> shown;
    std::function<void()> onShow;
    void show(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({title, text});
        if (onShow)
            onShow();
    }
};

class FixedVolumes : public VolumeSource {
public:
    std::vector<Volume> list{{QStringLiteral("/"), QString()}};
    std::vector<Volume> volumes() const override { return list; }
};

struct PlayerHarness {
    QTemporaryDir programDir;
    std::shared_ptr<ManualAudioOutput> output = std::make_shared<ManualAudioOutput>();
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    std::shared_ptr<CountingMessages> messages = std::make_shared<CountingMessages>();
    std::shared_ptr<FixedVolumes> volumes = std::make_shared<FixedVolumes>();
    std::unique_ptr<frmMAIN> window;
    SequencerDevice* device = nullptr;

    // Puts a file into the program's folder under a name of its own.
    void addFile(const Fixture& fixture, const QString& asName) const
    {
        writeFixture(fixture, programDir.filePath(asName));
    }

    // Copies a file of the shared corpus; callers skip when it is absent.
    void addCorpusFile(const QString& corpusName, const QString& asName) const
    {
        QVERIFY(QFile::copy(corpusFile(corpusName), programDir.filePath(asName)));
    }

    // What start() gives the window: a device of its own on the harness's output.
    PlayerEnvironment environment() const
    {
        SequencerDevice::Options options;
        options.output = output;
        options.loadSoundfont = false;

        PlayerEnvironment env;
        env.device = std::make_unique<SequencerDevice>(options);
        env.random = random;
        env.volumes = volumes;
        env.messages = messages;
        env.programFolder = QDir::toNativeSeparators(programDir.path());
        env.screenTwips = QSizeF(1024 * 15.0, 768 * 15.0);
        env.twipsPerPixel = 15.0;
        env.tickTimer = false;
        return env;
    }

    void start()
    {
        PlayerEnvironment env = environment();
        device = env.device.get();
        window = std::make_unique<frmMAIN>(std::move(env));
    }

    // Plays the open file to its end and delivers the device's notification.
    void endCurrentFile() const
    {
        output->renderMilliseconds(device->length() + 50);
        QCoreApplication::processEvents();
    }

    std::int16_t selected() const { return window->listFILE->listIndex(); }
    QString folder() const { return QDir::toNativeSeparators(programDir.path()); }
};
