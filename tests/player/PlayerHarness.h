#pragma once

// A player window on a test clock: the device renders into a manual output,
// the random numbers are scripted, messages are counted, the volumes are
// fixed and the timer is left to the test.

#include "ManualAudioOutput.h"
#include "MessageDialog.h"
#include "RandomSource.h"
#include "SequencerDevice.h"
#include "Volumes.h"
#include "FileList.h"
#include "frmMAIN.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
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

// Short files with no notes: each plays for half a second.
inline const QString ShortFile = QStringLiteral("good/sysex_gm_system_on_very_short.mid");
inline const QString ScaleFile = QStringLiteral("good/format0_c_major_scale.mid");

class ScriptedRandom : public RandomSource {
public:
    std::deque<float> values;
    int drawn = 0;
    float next() override
    {
        ++drawn;
        if (values.empty())
            return 0.0f;
        const float r = values.front();
        values.pop_front();
        return r;
    }
};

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

    // Copies a corpus file into the program's folder under a name of its own.
    void addFile(const QString& corpusName, const QString& asName) const
    {
        QVERIFY(QFile::copy(corpusFile(corpusName), programDir.filePath(asName)));
    }

    void start()
    {
        SequencerDevice::Options options;
        options.output = output;
        options.loadSoundfont = false;
        auto dev = std::make_unique<SequencerDevice>(options);
        device = dev.get();

        PlayerEnvironment env;
        env.device = std::move(dev);
        env.random = random;
        env.volumes = volumes;
        env.messages = messages;
        env.programFolder = QDir::toNativeSeparators(programDir.path());
        env.screenTwips = QSizeF(1024 * 15.0, 768 * 15.0);
        env.twipsPerPixel = 15.0;
        env.tickTimer = false;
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
