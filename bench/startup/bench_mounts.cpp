// What the machine's mounts cost the window: its start and a change of folder, with the
// volumes as this machine has them. Run it where many file systems are mounted (containers,
// snaps, a build machine) to see the cost grow with them.
#include "CountingMessages.h"
#include "FolderList.h"
#include "ManualAudioOutput.h"
#include "SequencerDevice.h"
#include "Volumes.h"
#include "frmMAIN.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

PlayerEnvironment environment(const QString& folder, std::shared_ptr<const VolumeSource> volumes)
{
    SequencerDevice::Options options;
    options.output = std::make_shared<ManualAudioOutput>();
    options.loadSoundfont = false;
    PlayerEnvironment env;
    env.device = std::make_unique<SequencerDevice>(options);
    env.messages = std::make_shared<CountingMessages>();
    env.volumes = std::move(volumes);
    env.programFolder = QDir::toNativeSeparators(folder);
    env.tickTimer = false;
    return env;
}

// The mounted volumes as a fresh start reads them.
void BM_MountedVolumesFirstRead(benchmark::State& state)
{
    for (auto _ : state) {
        const MountedVolumes volumes;
        benchmark::DoNotOptimize(volumes.volumes());
    }
}
BENCHMARK(BM_MountedVolumesFirstRead)->Unit(benchmark::kMillisecond);

// Asked again while the mounts stay as they are, as the lists ask at every change of folder.
void BM_MountedVolumesAskedAgain(benchmark::State& state)
{
    const MountedVolumes volumes;
    benchmark::DoNotOptimize(volumes.volumes());
    for (auto _ : state)
        benchmark::DoNotOptimize(volumes.volumes());
}
BENCHMARK(BM_MountedVolumesAskedAgain)->Unit(benchmark::kMicrosecond);

// The window built and shown, its lists filled from the machine's volumes.
void BM_WindowStart(benchmark::State& state)
{
    QTemporaryDir folder;
    for (auto _ : state) {
        frmMAIN window(environment(folder.path(), std::make_shared<MountedVolumes>()));
        window.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_WindowStart)->Unit(benchmark::kMillisecond);

// The folder list moved between two folders, back and forth, on the machine's volumes.
void BM_FolderChange(benchmark::State& state)
{
    QTemporaryDir root;
    const QString a = QDir(root.path()).filePath(QStringLiteral("a"));
    const QString b = QDir(root.path()).filePath(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    frmMAIN window(environment(a, std::make_shared<MountedVolumes>()));
    FolderList* folders = window.findChild<FolderList*>(QStringLiteral("listDIR"));
    bool toB = true;
    for (auto _ : state) {
        folders->setPath(toB ? b : a);
        toB = !toB;
    }
}
BENCHMARK(BM_FolderChange)->Unit(benchmark::kMillisecond);

}  // namespace
