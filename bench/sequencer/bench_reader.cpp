// The reader's speed and memory. Each benchmark reports the bytes it read per second and the
// process's peak resident memory; the peak is the benchmark's own only when it runs alone
// (--benchmark_filter=NAME), as it is a high-water mark of the whole process.
#include "Corpus.h"
#include "DeviceOpening.h"
#include "GeneratedSongs.h"
#include "MidiFileReader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>

namespace {

constexpr int Mebibyte = 1024 * 1024;

double peakResidentMebibytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void readFiles(benchmark::State& state, const QStringList& paths)
{
    qint64 bytes = 0;
    std::size_t events = 0;
    for (const QString& path : paths)
        bytes += QFileInfo(path).size();
    for (auto _ : state) {
        events = 0;
        for (const QString& path : paths)
            events += MidiFileReader::readFile(path).events.size();
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["events"] = static_cast<double>(events);
    state.counters["peak_MiB"] = peakResidentMebibytes();
}

// Every good file of the shared corpus, one after another.
void BM_ReadCorpus(benchmark::State& state)
{
    const QDir good(corpusFile(QStringLiteral("good")));
    QStringList paths;
    for (const QString& name : good.entryList(QDir::Files, QDir::Name))
        paths.append(good.filePath(name));
    if (paths.isEmpty()) {
        state.SkipWithError("the shared MIDI corpus is not here");
        return;
    }
    readFiles(state, paths);
}
BENCHMARK(BM_ReadCorpus)->Unit(benchmark::kMicrosecond);

// A song's shape at 1, 5 and 32 MiB.
void BM_ReadSixteenTracks(benchmark::State& state)
{
    const qsizetype size = state.range(0) * Mebibyte - 1024;
    const QString name = QStringLiteral("sixteen-%1.mid").arg(state.range(0));
    readFiles(state, {generatedsongs::sixteenTracks(name, size / 16 - 16, 480)});
}
BENCHMARK(BM_ReadSixteenTracks)->Arg(1)->Arg(5)->Arg(32)->Unit(benchmark::kMillisecond);

QString programChanges()
{
    return generatedsongs::runningStatus(QStringLiteral("programs.mid"), 0xC0, QByteArray(1, 5), 31'800'000);
}

// 31.8 MB of program changes in running status: two bytes an event, the most events per byte.
void BM_ReadProgramChanges(benchmark::State& state)
{
    readFiles(state, {programChanges()});
}
BENCHMARK(BM_ReadProgramChanges)->Unit(benchmark::kMillisecond);

// Ten million notes in 30 MB: three bytes an event.
void BM_ReadTenMillionEvents(benchmark::State& state)
{
    const QByteArray note = QByteArray::fromHex("3C40");
    readFiles(state, {generatedsongs::runningStatus(QStringLiteral("ten-million.mid"), 0x90, note, 30'000'000 + 30)});
}
BENCHMARK(BM_ReadTenMillionEvents)->Unit(benchmark::kMillisecond);

// "Open" of the program changes through the device: the reader and what the device does
// with the song before it can play (the presets it may select).
void BM_OpenProgramChanges(benchmark::State& state)
{
    const QString path = programChanges();
    openThroughTheDevice(state, path);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    state.counters["peak_MiB"] = peakResidentMebibytes();
}
BENCHMARK(BM_OpenProgramChanges)->Unit(benchmark::kMillisecond);

}  // namespace
