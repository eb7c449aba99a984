// The reader's speed and memory. Each benchmark reports the bytes it read per second and the
// process's peak resident memory; the peak is the benchmark's own only when it runs alone
// (--benchmark_filter=NAME), as it is a high-water mark of the whole process.
#include "Corpus.h"
#include "DeviceOpening.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdint>

namespace {

using midibytes::chunk;
using midibytes::header;

constexpr int Mebibyte = 1024 * 1024;

double peakResidentMebibytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The generated files are written piece by piece, so that making them does not raise the
// process's peak memory above what reading them takes.
class GeneratedFile {
public:
    explicit GeneratedFile(const QString& name) : m_file(scratch().filePath(name))
    {
        if (!m_file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(m_file.fileName()));
    }

    void write(const QByteArray& bytes) { m_file.write(bytes); }
    QString close()
    {
        m_file.close();
        return m_file.fileName();
    }

private:
    QFile m_file;
};

// One format 0 track of about `size` bytes: a first event with its status, then events in
// running status, each a zero delta time and the data bytes of `repeated`, then End of Track.
QString runningStatusFile(const QString& name, std::uint8_t status, const QByteArray& repeated, qsizetype size)
{
    const QByteArray event = '\0' + repeated;
    const qsizetype events = (size - 14 - 8 - 1 - 4) / event.size();
    GeneratedFile file(name);
    file.write(header(0, 1, 480));
    file.write("MTrk" + midibytes::bigEndian(static_cast<std::uint32_t>(1 + events * event.size() + 4), 4));
    file.write('\0' + QByteArray(1, static_cast<char>(status)) + repeated);
    const QByteArray block = event.repeated(4096);
    qsizetype left = events - 1;
    for (; left >= 4096; left -= 4096)
        file.write(block);
    file.write(event.repeated(left));
    file.write(QByteArray::fromHex("00FF2F00"));
    return file.close();
}

// Sixteen tracks of short notes in running status, one note every quarter, as a song would be.
QString sixteenTrackFile(const QString& name, qsizetype size)
{
    const int tracks = 16;
    GeneratedFile file(name);
    file.write(header(1, tracks, 480));
    for (int t = 0; t < tracks; ++t) {
        QByteArray body;
        body.append('\0').append(static_cast<char>(0x90 | t)).append(60).append(80);
        for (int i = 0; body.size() < size / tracks - 16; ++i) {
            const char key = static_cast<char>(36 + (i * 7 + t) % 60);
            body.append(QByteArray::fromHex("8360")).append(key).append('\0');
            body.append('\0').append(key).append(90);
        }
        body.append(QByteArray::fromHex("00FF2F00"));
        file.write(chunk("MTrk", body));
    }
    return file.close();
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
    const qsizetype size = state.range(0) * Mebibyte;
    readFiles(state, {sixteenTrackFile(QStringLiteral("sixteen-%1.mid").arg(state.range(0)), size - 1024)});
}
BENCHMARK(BM_ReadSixteenTracks)->Arg(1)->Arg(5)->Arg(32)->Unit(benchmark::kMillisecond);

QString programChanges()
{
    return runningStatusFile(QStringLiteral("programs.mid"), 0xC0, QByteArray(1, 5), 31'800'000);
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
    readFiles(state, {runningStatusFile(QStringLiteral("ten-million.mid"), 0x90, QByteArray::fromHex("3C40"),
                                        30'000'000 + 30)});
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
