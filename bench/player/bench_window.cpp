#include "CountingMessages.h"
#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "frmMAIN.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Four seconds of one held note, so that a tick finds the file playing.
const QByteArray HeldNote = midibytes::file(0, 96, {midibytes::track("00903C40 8600803C00")});

// The window as the program shows it, on a device that renders only when asked, with one
// file in its folder; the timer is left to the benchmark.
class ShownWindow {
public:
    ShownWindow()
    {
        QFile tune(QDir(m_folder.path()).filePath(QStringLiteral("tune.mid")));
        if (!tune.open(QIODevice::WriteOnly) || tune.write(HeldNote) != HeldNote.size())
            std::abort();
        tune.close();
        SequencerDevice::Options options;
        options.output = output;
        options.loadSoundfont = false;
        PlayerEnvironment environment;
        environment.device = std::make_unique<SequencerDevice>(options);
        device = environment.device.get();
        environment.messages = std::make_shared<CountingMessages>();
        environment.programFolder = QDir::toNativeSeparators(m_folder.path());
        environment.tickTimer = false;
        window = std::make_unique<frmMAIN>(std::move(environment));
        window->show();
        QApplication::processEvents();
    }

    std::shared_ptr<ManualAudioOutput> output = std::make_shared<ManualAudioOutput>();
    SequencerDevice* device = nullptr;
    std::unique_ptr<frmMAIN> window;

private:
    QTemporaryDir m_folder;
};

// One tick of the 100 ms timer and the painting it causes.
void tick(benchmark::State& state, ShownWindow& shown)
{
    for (auto _ : state) {
        shown.window->timLABEL_Timer();
        QApplication::processEvents();
    }
}

void BM_TimerTickStopped(benchmark::State& state)
{
    ShownWindow shown;
    tick(state, shown);
}
BENCHMARK(BM_TimerTickStopped)->Unit(benchmark::kMicrosecond);

void BM_TimerTickPlaying(benchmark::State& state)
{
    ShownWindow shown;
    shown.window->comMAIN_Click();
    shown.output->renderMilliseconds(1000);
    if (shown.device->mode() != SequencerDevice::ModePlaying)
        state.SkipWithError("the file does not play");
    tick(state, shown);
}
BENCHMARK(BM_TimerTickPlaying)->Unit(benchmark::kMicrosecond);

}  // namespace
