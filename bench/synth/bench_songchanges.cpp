#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

using namespace midibytes;

namespace {

// What the process holds of the system's: resident memory, memory mappings, threads and open
// files, read from /proc.
struct Holdings {
    double residentMiB = 0;
    long mappings = 0;
    long threads = 0;
    long openFiles = 0;
};

long entriesIn(const QString& folder)
{
    return static_cast<long>(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

Holdings holdings()
{
    Holdings now;
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    now.residentMiB = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        ++now.mappings;
    now.threads = entriesIn(QStringLiteral("/proc/self/task"));
    now.openFiles = entriesIn(QStringLiteral("/proc/self/fd"));
    return now;
}

// The growth from `before` to the end, as counters; the first songs are left out of it, as
// they fill caches that stay.
void reportGrowth(benchmark::State& state, const Holdings& before)
{
    const Holdings after = holdings();
    state.counters["rss_MiB"] = after.residentMiB;
    state.counters["rss_growth_MiB"] = after.residentMiB - before.residentMiB;
    state.counters["mappings_growth"] = static_cast<double>(after.mappings - before.mappings);
    state.counters["threads_growth"] = static_cast<double>(after.threads - before.threads);
    state.counters["open_files_growth"] = static_cast<double>(after.openFiles - before.openFiles);
}

// A song of one note of `program` on `key` lasting `ticks` at 1 µs each.
QByteArray oneNote(int program, int key, std::uint32_t ticks)
{
    QByteArray events = QByteArray::fromHex("00FF5103000060");  // a quarter note of 96 µs
    events += QByteArray::fromHex("00C0") + char(program) + QByteArray::fromHex("0090") + char(key) + char(80);
    QByteArray delta;
    for (std::uint32_t rest = ticks;; rest >>= 7) {
        delta.prepend(char((rest & 0x7f) | (delta.isEmpty() ? 0 : 0x80)));
        if (rest < 0x80)
            break;
    }
    events += delta + QByteArray::fromHex("80") + char(key) + char(0);
    return file(0, 96, {chunk("MTrk", events + QByteArray::fromHex("00FF2F00"))});
}

QString written(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Opens and plays `path` to its end as the player's advance does, rendering faster than real
// time.
bool playToTheEnd(SequencerDevice& device, ManualAudioOutput& output, const QString& path)
{
    device.setCommand(QStringLiteral("Stop"));
    device.setCommand(QStringLiteral("Close"));
    device.setFileName(path);
    device.setCommand(QStringLiteral("Open"));
    device.setCommand(QStringLiteral("Play"));
    if (!device.waitUntilReady(60000))
        return false;
    for (int block = 0; device.mode() == SequencerDevice::ModePlaying; ++block) {
        if (block > 100000)
            return false;
        output.render(1024);
    }
    // What the device has posted to the window's thread (the end of the song) is handled, as
    // the window's event loop would.
    QCoreApplication::processEvents();
    return true;
}

// Changes of song between two songs of 1 ms that play different presets, so that each change
// lets the previous song's presets go and loads others.
void BM_SongChanges(benchmark::State& state)
{
    const QString soundfont = smallSoundfont();
    QTemporaryDir folder;
    const QString first = written(folder, QStringLiteral("piano.mid"), oneNote(0, 60, 1000));
    const QString second = written(folder, QStringLiteral("strings.mid"), oneNote(48, 72, 1000));
    if (!QFileInfo::exists(soundfont) || first.isEmpty() || second.isEmpty()) {
        state.SkipWithError("soundfont not found or songs not written");
        return;
    }
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, soundfont, true});
    const long changes = state.range(0);
    constexpr long Settling = 100;
    Holdings settled;
    for (auto _ : state) {
        for (long change = 0; change < changes; ++change) {
            if (change == Settling)
                settled = holdings();
            if (!playToTheEnd(device, *output, change % 2 ? second : first)) {
                state.SkipWithError("a song did not play to its end");
                return;
            }
        }
    }
    reportGrowth(state, settled);
}
BENCHMARK(BM_SongChanges)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

// An hour of a 1 s song on Repeat: the same song opened and played again, 3,600 times,
// rendered faster than real time.
void BM_OneSecondSongOnRepeatForAnHour(benchmark::State& state)
{
    const QString soundfont = smallSoundfont();
    QTemporaryDir folder;
    const QString song = written(folder, QStringLiteral("second.mid"), oneNote(0, 60, 1000000));
    if (!QFileInfo::exists(soundfont) || song.isEmpty()) {
        state.SkipWithError("soundfont not found or song not written");
        return;
    }
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, soundfont, true});
    constexpr long Repeats = 3600;
    constexpr long Settling = 100;
    Holdings settled;
    for (auto _ : state) {
        for (long repeat = 0; repeat < Repeats; ++repeat) {
            if (repeat == Settling)
                settled = holdings();
            if (!playToTheEnd(device, *output, song)) {
                state.SkipWithError("the song did not play to its end");
                return;
            }
        }
    }
    reportGrowth(state, settled);
}
BENCHMARK(BM_OneSecondSongOnRepeatForAnHour)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
