#pragma once

// A player window on a test clock: the device renders into a manual output,
// the random numbers are scripted, messages are counted, the volumes are
// fixed and the timer is left to the test.

#include "CountingMessages.h"
#include "FileList.h"
#include "FixedVolumes.h"
#include "ManualAudioOutput.h"
#include "MidiFixtures.h"
#include "ScriptedRandom.h"
#include "SequencerDevice.h"
#include "WindowControls.h"
#include "frmMAIN.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

inline void writeFixture(const Fixture& fixture, const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(fixture.bytes), fixture.bytes.size());
}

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

    // Plays the open file to its end, past one of the window's ticks as a file that is
    // heard at all plays, and delivers the device's notification.
    void endCurrentFile() const
    {
        window->timLABEL_Timer();
        output->renderMilliseconds(device->length() + 50);
        QCoreApplication::processEvents();
    }

    WindowControls controls() const { return WindowControls(*window); }
    std::int16_t selected() const { return controls().listFILE->listIndex(); }
    QString folder() const { return QDir::toNativeSeparators(programDir.path()); }
};
