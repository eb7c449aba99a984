#include "CountingMessages.h"
#include "FixedVolumes.h"
#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "SystemAudioOutput.h"
#include "frmMAIN.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <memory>

namespace {

// A track that holds only its end, and one of a single note 1 ms long (at 480 ticks a beat
// and 120 beats a minute).
const QByteArray EmptySong = midibytes::file(0, 96, {midibytes::track("")});
const QByteArray OneMillisecond = midibytes::file(0, 480, {midibytes::track("00903C40 01803C00")});

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The window as it runs for a user, its timer and its device's real-time clock included (the
// silent one, so that no sound server's share is counted), cycling through a folder of
// files too short to hear. Reports the process's share of a core and the files opened a
// second.
void cycle(benchmark::State& state, const QByteArray& song, int files, bool repeat)
{
    QTemporaryDir folder;
    for (int i = 0; i < files; ++i) {
        QFile file(QDir(folder.path()).filePath(QStringLiteral("%1.mid").arg(i, 3, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(song) != song.size())
            std::abort();
    }
    SequencerDevice::Options options;
    options.output = std::make_shared<SystemAudioOutput>(SystemAudioOutput::Options{{}, nullptr, true});
    PlayerEnvironment environment;
    environment.device = std::make_unique<SequencerDevice>(options);
    SequencerDevice* device = environment.device.get();
    environment.messages = std::make_shared<CountingMessages>();
    environment.volumes = std::make_shared<FixedVolumes>();
    environment.programFolder = QDir::toNativeSeparators(folder.path());
    auto window = std::make_unique<frmMAIN>(std::move(environment));
    if (!device->waitUntilReady(60000)) {
        state.SkipWithError("no soundfont");
        return;
    }
    if (repeat)
        window->findChildren<QCheckBox*>().front()->click();
    int opened = 0;
    QObject::connect(window.get(), &frmMAIN::fileStarted, [&opened] { ++opened; });
    window->comMAIN_Click();
    for (auto _ : state) {
        opened = 0;
        const double cpuBefore = cpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["core_percent"] = (cpuSeconds() - cpuBefore) / 5.0 * 100.0;
        state.counters["opens_per_s"] = opened / 5.0;
    }
}

void BM_TwoEmptyFilesAlternate(benchmark::State& state)
{
    cycle(state, EmptySong, 2, false);
}
BENCHMARK(BM_TwoEmptyFilesAlternate)->Iterations(1)->Unit(benchmark::kSecond);

void BM_FolderOfEmptyFiles(benchmark::State& state)
{
    cycle(state, EmptySong, 200, false);
}
BENCHMARK(BM_FolderOfEmptyFiles)->Iterations(1)->Unit(benchmark::kSecond);

void BM_FolderOfOneMillisecondFiles(benchmark::State& state)
{
    cycle(state, OneMillisecond, 200, false);
}
BENCHMARK(BM_FolderOfOneMillisecondFiles)->Iterations(1)->Unit(benchmark::kSecond);

void BM_OneMillisecondFileOnRepeat(benchmark::State& state)
{
    cycle(state, OneMillisecond, 1, true);
}
BENCHMARK(BM_OneMillisecondFileOnRepeat)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
