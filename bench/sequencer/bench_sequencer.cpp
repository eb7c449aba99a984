#include "Corpus.h"
#include "DeviceOpening.h"
#include "GeneratedSongs.h"
#include "ManualAudioOutput.h"
#include "MidiBytes.h"
#include "SequencerDevice.h"
#include "Soundfonts.h"
#include "Synthesizer.h"
#include "SystemAudioOutput.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

// Shared by the "Open" benchmarks that need no device of their own; the timed loop is in
// openThroughTheDevice.
void openFile(benchmark::State& state, const QString& path)
{
    if (!QFileInfo::exists(path)) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed to keep the missing path from the device.
        state.SkipWithError("file not found");
        return;
    }
    openThroughTheDevice(state, path);
    // Read after the timed loop, so looking up the size costs the measurement nothing.
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}

void BM_OpenLargestGoodCorpusFile(benchmark::State& state)
{
    openFile(state, corpusFile("good/format1_long_380_tracks_crimson_default.mid"));
}
BENCHMARK(BM_OpenLargestGoodCorpusFile)->Unit(benchmark::kMillisecond);

void BM_OpenSmallestGoodCorpusFile(benchmark::State& state)
{
    openFile(state, corpusFile("good/empty_song_end_of_track_only.mid"));
}
BENCHMARK(BM_OpenSmallestGoodCorpusFile)->Unit(benchmark::kMicrosecond);

// "Open" of a generated file of 1 and 5 MB: the growth with the file's size.
void BM_OpenGeneratedFile(benchmark::State& state)
{
    const int megabytes = static_cast<int>(state.range(0));
    // The size is shared among sixteen tracks: argument 1 gives 1,048,576 / 16 = 65,536 and
    // argument 5 gives 327,680. The argument is also part of the name, so the two sizes do not
    // share a file name.
    openFile(state, generatedsongs::sixteenTracks(QStringLiteral("generated-%1MB.mid").arg(megabytes),
                                                  megabytes * 1024 * 1024 / 16, 60));
}
BENCHMARK(BM_OpenGeneratedFile)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// "Open" of the long 380-track song on the large soundfont, its presets' samples loaded from
// the disk cache each time: before each, a song with no program change lets the others go.
void BM_OpenLoadingThePresetsSamples(benchmark::State& state)
{
    const QString path = corpusFile("good/format1_long_380_tracks_crimson_default.mid");
    const QString plain = corpusFile("good/format0_c_major_scale.mid");
    const QString soundfont = soundfontBeside("FluidR3_GM.sf2");
    if (!QFileInfo::exists(path) || !QFileInfo::exists(plain) || !QFileInfo::exists(soundfont)) {
        state.SkipWithError("file or soundfont not found");
        return;
    }
    SequencerDevice::Options options;
    // No reference to the output is kept, because this benchmark never renders.
    options.output = std::make_shared<ManualAudioOutput>();
    options.soundfont = soundfont;
    SequencerDevice device(options);
    // Waiting here keeps the soundfont's own loading out of the first iteration.
    device.waitUntilReady(120000);
    for (auto _ : state) {
        state.PauseTiming();
        // Opening the plain song and naming the long one both happen with the clock stopped, so
        // the second "Open" is the only command timed.
        device.setFileName(plain);
        device.setCommand(QStringLiteral("Open"));
        device.setFileName(path);
        state.ResumeTiming();
        device.setCommand(QStringLiteral("Open"));
    }
}
// Wall-clock time is used because the default, the CPU time of the benchmark's thread, would miss
// time spent waiting for the disk or for another thread.
BENCHMARK(BM_OpenLoadingThePresetsSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

void loadSoundfont(benchmark::State& state, const QString& path)
{
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("soundfont not found");
        return;
    }
    for (auto _ : state) {
        // Built anew in each iteration and destroyed at its end, so construction, loading and
        // teardown are all in the measured time.
        Synthesizer synthesizer(44100, path, true);
        synthesizer.waitUntilReady(120000);
        // Without this check a load that failed early would be reported as a very fast one.
        if (!synthesizer.audible())
            state.SkipWithError("the soundfont did not load");
    }
}

void BM_LoadSmallSoundfont(benchmark::State& state)
{
    loadSoundfont(state, soundfontBeside("TimGM6mb.sf2"));
}
BENCHMARK(BM_LoadSmallSoundfont)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadLargeSoundfont(benchmark::State& state)
{
    loadSoundfont(state, soundfontBeside("FluidR3_GM.sf2"));
}
// The fixed count replaces the library's own search for a number of iterations, which keeps a slow
// benchmark short.
BENCHMARK(BM_LoadLargeSoundfont)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Time spent from "Play" until a rendered block holds sound, with 1024-frame blocks like the
// system output's; the counter says how much music had been rendered by then.
void BM_PlayToFirstSoundingBlock(benchmark::State& state)
{
    const QString path = corpusFile("good/format0_c_major_scale.mid");
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("file not found");
        return;
    }
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice::Options options;
    options.output = output;
    options.soundfont = soundfontBeside("FluidR3_GM.sf2");
    SequencerDevice device(options);
    device.waitUntilReady(120000);
    device.setFileName(path);
    int blocks = 0;
    for (auto _ : state) {
        // Stopping, closing and opening again, untimed, makes each "Play" start from a freshly
        // opened song and not from where the last iteration left off.
        state.PauseTiming();
        device.setCommand(QStringLiteral("Stop"));
        device.setCommand(QStringLiteral("Close"));
        device.setCommand(QStringLiteral("Open"));
        state.ResumeTiming();
        device.setCommand(QStringLiteral("Play"));
        blocks = 0;
        bool sounding = false;
        // The limit ends the loop if the music stays silent: 1000 blocks of 1024 frames are about
        // 23 seconds at 44100 frames a second.
        while (!sounding && blocks < 1000) {
            output->render(1024);
            ++blocks;
            // A block counts as sounding once one sample of the left channel exceeds 0.0001 in
            // size, about 80 dB below full scale. The right channel is not looked at.
            for (float sample : output->left())
                sounding = sounding || std::abs(sample) > 1e-4f;
        }
    }
    // Holds the last iteration's count, with the sounding block included: 3 blocks would give 3 *
    // 1024 * 1000 / 44100, about 69.7 ms.
    state.counters["music_ms_until_sound"] = blocks * 1024 * 1000.0 / 44100;
}
BENCHMARK(BM_PlayToFirstSoundingBlock)->Unit(benchmark::kMicrosecond);

// Used both by the device's render and by the command-line player's, so that their times are for
// the same music.
const char* const RenderedFile = "good/format1_tempo_changes_running_status_liquidwar_colossus.mid";

// Rendering cost of a whole file on the large soundfont, per second of music.
void BM_RenderWholeFile(benchmark::State& state)
{
    const QString path = corpusFile(RenderedFile);
    const QString soundfont = soundfontBeside("FluidR3_GM.sf2");
    if (!QFileInfo::exists(path) || !QFileInfo::exists(soundfont)) {
        state.SkipWithError("file or soundfont not found");
        return;
    }
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice::Options options;
    options.output = output;
    options.soundfont = soundfont;
    SequencerDevice device(options);
    device.waitUntilReady(120000);
    device.setFileName(path);
    double seconds = 0;
    for (auto _ : state) {
        device.setCommand(QStringLiteral("Open"));
        device.setCommand(QStringLiteral("Play"));
        // Rendering is what moves the song on, so the loop ends when the device leaves its playing
        // mode at the end of the music.
        while (device.mode() == SequencerDevice::ModePlaying)
            output->render(1024);
        // Taken while the song is still open; length() is divided by 1000 to give seconds.
        seconds = device.length() / 1000.0;
    }
    state.counters["music_s"] = seconds;
    // This kind of counter is multiplied by the iterations and divided by the elapsed CPU time. A
    // song of 120 s rendered three times in 6 s of CPU time gives 120 * 3 / 6 = 60 seconds of
    // music per second.
    state.counters["music_s_per_cpu_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderWholeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every block of the long 380-track song on the large soundfont, rendered in the system
// output's pieces: the slowest block against the time a piece lasts.
void BM_RenderBlocksOfOnePeriod(benchmark::State& state)
{
    const QString path = corpusFile("good/format1_long_380_tracks_crimson_default.mid");
    const QString soundfont = soundfontBeside("FluidR3_GM.sf2");
    if (!QFileInfo::exists(path) || !QFileInfo::exists(soundfont)) {
        state.SkipWithError("file or soundfont not found");
        return;
    }
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, soundfont, true});
    device.waitUntilReady(120000);
    device.setFileName(path);
    using Clock = std::chrono::steady_clock;
    // These totals run across all iterations and are not reset between them; the fixed single
    // iteration makes them describe one pass through the song.
    Clock::duration slowest{};
    Clock::duration total{};
    long blocks = 0;
    for (auto _ : state) {
        device.setCommand(QStringLiteral("Open"));
        device.setCommand(QStringLiteral("Play"));
        while (device.mode() == SequencerDevice::ModePlaying) {
            // The clock is read right around render, so the mode check and the bookkeeping do not
            // count towards a block.
            const auto started = Clock::now();
            output->render(SystemAudioOutput::PieceFrames);
            const auto took = Clock::now() - started;
            slowest = std::max(slowest, took);
            total += took;
            ++blocks;
        }
    }
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // The time a piece takes to be heard, and so the limit for rendering it: 441 frames at 44100 a
    // second, for instance, would last 10 ms. A slowest block above this value took longer to make
    // than to play.
    state.counters["piece_ms"] = SystemAudioOutput::PieceFrames * 1000.0 / SystemAudioOutput::SampleRate;
    state.counters["slowest_block_ms"] = ms(slowest);
    // If the song never entered the playing mode there are no blocks, and the test avoids a
    // division by zero.
    state.counters["mean_block_ms"] = blocks ? ms(total) / double(blocks) : 0.0;
}
BENCHMARK(BM_RenderBlocksOfOnePeriod)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A million General MIDI System On messages at time 0, each a full reset of the synthesizer,
// then a note: the file that once held one block for half a minute.
QString systemOnFlood(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("system-on-flood.mid"));
    // The file is large and its content is fixed, so a later call with the same folder takes the
    // one already written.
    if (QFileInfo::exists(path))
        return path;
    // Each message with its time is eight bytes, so the repeated part alone is 8,000,000 bytes.
    const QByteArray events = QByteArray::fromHex("00F0057E7F0901F7").repeated(1000000) +
                              QByteArray::fromHex("00903C64 60803C00 00FF2F00");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(midibytes::file(0, 96, {midibytes::chunk("MTrk", events)}));
    return path;
}

// The flood's blocks on the large soundfont, in the system output's pieces: the slowest of
// the first minute's blocks against the time a piece lasts.
void BM_RenderBlocksOfASysexFlood(benchmark::State& state)
{
    const QString soundfont = soundfontBeside("FluidR3_GM.sf2");
    if (!QFileInfo::exists(soundfont)) {
        state.SkipWithError("soundfont not found");
        return;
    }
    auto output = std::make_shared<ManualAudioOutput>();
    SequencerDevice device(SequencerDevice::Options{output, soundfont, true});
    device.setFileName(systemOnFlood(generatedsongs::scratch()));
    using Clock = std::chrono::steady_clock;
    Clock::duration slowest{};
    // Whole pieces in a minute, rounded down: with 44100 frames a second and pieces of 1024 it
    // would be 2,646,000 / 1024 = 2583. The fixed count bounds the run however long the flood
    // takes to get through.
    constexpr int Blocks = 60 * SystemAudioOutput::SampleRate / SystemAudioOutput::PieceFrames;
    for (auto _ : state) {
        device.setCommand(QStringLiteral("Open"));
        device.setCommand(QStringLiteral("Play"));
        // The wait stands before the first timed block, so that loading is not mistaken for a slow
        // block.
        device.waitUntilReady(120000);
        for (int block = 0; block < Blocks; ++block) {
            const auto started = Clock::now();
            output->render(SystemAudioOutput::PieceFrames);
            slowest = std::max(slowest, Clock::now() - started);
        }
    }
    state.counters["piece_ms"] = SystemAudioOutput::PieceFrames * 1000.0 / SystemAudioOutput::SampleRate;
    state.counters["slowest_block_ms"] = std::chrono::duration<double, std::milli>(slowest).count();
}
BENCHMARK(BM_RenderBlocksOfASysexFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// "Open" of a short file while the system output's thread works through the flood.
void BM_OpenWhileTheAudioThreadWorksThroughASysexFlood(benchmark::State& state)
{
    const QString soundfont = soundfontBeside("FluidR3_GM.sf2");
    const QString next = corpusFile("good/format0_c_major_scale.mid");
    if (!QFileInfo::exists(soundfont) || !QFileInfo::exists(next)) {
        state.SkipWithError("file or soundfont not found");
        return;
    }
    const QString flood = systemOnFlood(generatedsongs::scratch());
    // This output renders on its own thread, which is why the loop below has no render call.
    SequencerDevice device(SequencerDevice::Options{std::make_shared<SystemAudioOutput>(), soundfont, true});
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed: the flood is started and the device made ready, then the next file is named
        // while the flood still plays.
        device.setFileName(flood);
        device.setCommand(QStringLiteral("Open"));
        device.setCommand(QStringLiteral("Play"));
        device.waitUntilReady(120000);
        device.setFileName(next);
        state.ResumeTiming();
        // The timed part is the whole change of song, so any wait for the audio thread inside one
        // of these four commands is counted.
        device.setCommand(QStringLiteral("Stop"));
        device.setCommand(QStringLiteral("Close"));
        device.setCommand(QStringLiteral("Open"));
        device.setCommand(QStringLiteral("Play"));
    }
}
BENCHMARK(BM_OpenWhileTheAudioThreadWorksThroughASysexFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The resident memory of this process in MiB: now, or at its peak so far.
double residentMiB(const char* field)
{
    // This is Linux's text account of the process. Where it cannot be opened the result is 0, the
    // same as for a field that is not found.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    // A line such as "VmRSS:   204800 kB" loses the field's name and the blanks, then is cut at
    // the space: 204800 / 1024 gives 200 MiB.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0.0;
}

// Where the sequencer's memory goes playing the long 380-track song on the large soundfont:
// the process before, with the soundfont loaded, with the song's presets' samples in, and its
// peak after a minute of playing. The peak is the whole process's, so this one is meaningful
// run alone (--benchmark_filter=Memory).
void BM_MemoryPlayingTheLongSong(benchmark::State& state)
{
    const QString path = corpusFile("good/format1_long_380_tracks_crimson_default.mid");
    const QString soundfont = soundfontBeside("FluidR3_GM.sf2");
    if (!QFileInfo::exists(path) || !QFileInfo::exists(soundfont)) {
        state.SkipWithError("file or soundfont not found");
        return;
    }
    for (auto _ : state) {
        // Read before the output and the device exist, so the later figures can be compared with a
        // process that holds neither.
        state.counters["before_MiB"] = residentMiB("VmRSS:");
        auto output = std::make_shared<ManualAudioOutput>();
        SequencerDevice device(SequencerDevice::Options{output, soundfont, true});
        device.waitUntilReady(120000);
        state.counters["soundfont_MiB"] = residentMiB("VmRSS:");
        device.setFileName(path);
        device.setCommand(QStringLiteral("Open"));
        // A second wait, after "Open", so that the reading is taken once the device is ready with
        // the song.
        device.waitUntilReady(120000);
        state.counters["song_MiB"] = residentMiB("VmRSS:");
        device.setCommand(QStringLiteral("Play"));
        for (int block = 0; block < 60 * SystemAudioOutput::SampleRate / SystemAudioOutput::PieceFrames; ++block)
            output->render(SystemAudioOutput::PieceFrames);
        // The high-water mark never falls, so it is read last, after the minute of rendering and
        // while the device is still alive.
        state.counters["peak_MiB"] = residentMiB("VmHWM:");
    }
}
BENCHMARK(BM_MemoryPlayingTheLongSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same file and soundfont through FluidSynth's own command-line player, to a wave file.
void BM_FluidSynthCommandLineRender(benchmark::State& state)
{
    const QString path = corpusFile(RenderedFile);
    const QString soundfont = soundfontBeside("FluidR3_GM.sf2");
    if (!QFileInfo::exists(path) || !QFileInfo::exists(soundfont)) {
        state.SkipWithError("file or soundfont not found");
        return;
    }
    const QString wave = generatedsongs::scratch().filePath(QStringLiteral("out.wav"));
    for (auto _ : state) {
        QProcess process;
        // The program is found through the PATH. The option -i keeps it from opening its command
        // shell, -r sets the sample rate and -F renders to the named file instead of playing.
        process.start(QStringLiteral("fluidsynth"),
                      {QStringLiteral("-ni"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("44100"),
                       QStringLiteral("-F"), wave, soundfont, path});
        // The limit is in milliseconds, ten minutes. A program that could not be started also
        // makes waitForFinished return false, so both failures end up here.
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            state.SkipWithError("fluidsynth did not run");
    }
}
// The work is done in a child process, whose CPU time is not in this process's figures; only
// wall-clock time shows it. It includes starting the program and loading the soundfont.
BENCHMARK(BM_FluidSynthCommandLineRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
