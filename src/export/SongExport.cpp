/*
 * Renders a song offline: it checks the soundfont and the target's name, opens the song on a
 * sequencer device that plays into an OfflineOutput, then pulls fixed blocks from that output into
 * the file writer. Each render replaces the output's two buffers, so a block must be written
 * before the next one is rendered. Failure and cancellation return without a successful commit(),
 * which leaves the target as it was.
 */
#include "SongExport.h"

#include "AudioFileWriter.h"
#include "OfflineOutput.h"
#include "SequencerDevice.h"
#include "SoundfontCheck.h"
#include "Synthesizer.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace songexport {

namespace {

// Loading a large soundfont and the samples of a long song's presets takes seconds on a slow
// disk; longer than this, something is wrong.
constexpr int LoadTimeoutMs = 120000;
// Below half of a 16-bit step: a block this quiet is silence in the file.
constexpr float SilentPeak = 0.5f / 32768.0f;

Result failed(const QString& reason) { return Result{Outcome::Failed, reason}; }

bool silent(const std::vector<float>& left, const std::vector<float>& right)
{
    const auto loud = [](float sample) { return std::fabs(sample) >= SilentPeak; };
    return std::none_of(left.begin(), left.end(), loud) && std::none_of(right.begin(), right.end(), loud);
}

}  // namespace

Result run(const Request& request, const std::atomic<bool>& cancelled, const std::function<void(double)>& progress)
{
    const QString soundfont = request.soundfont.isEmpty() ? Synthesizer::defaultSoundfont() : request.soundfont;
    if (const QString problem = soundfontProblem(soundfont); !problem.isEmpty())
        return failed(QStringLiteral("cannot use the soundfont %1: %2").arg(soundfont, problem));
    // Tested before the slow load; this writer is made only for its error text.
    if (!AudioFileWriter::knows(request.target))
        return failed(AudioFileWriter(request.target, SampleRate).error());

    auto output = std::make_shared<OfflineOutput>(SampleRate);
    SequencerDevice::Options options;
    options.output = output;
    options.soundfont = soundfont;
    SequencerDevice device(options);
    device.setDeviceType(QStringLiteral("Sequencer"));
    device.setFileName(request.song);
    device.setCommand(QStringLiteral("Open"));
    if (device.error() != SequencerDevice::ErrorNone)
        return failed(QStringLiteral("cannot play %1: %2").arg(request.song, device.errorMessage()));
    if (!device.waitUntilReady(LoadTimeoutMs))
        return failed(QStringLiteral("the soundfont %1 took too long to load").arg(soundfont));
    if (!device.audible())
        return failed(QStringLiteral("cannot load the soundfont %1 with FluidSynth").arg(soundfont));

    AudioFileWriter writer(request.target, SampleRate);
    if (!writer.ok())
        return failed(QStringLiteral("cannot write %1: %2").arg(request.target, writer.error()));
    device.setCommand(QStringLiteral("Play"));

    // At least 1, as the progress below divides by it.
    const double lengthMs = std::max(device.length(), 1);
    // 441000 frames / 1024 gives 430 whole blocks, about 9.98 seconds.
    const std::int64_t tailBlocks = std::int64_t{LongestTailMs} * SampleRate / 1000 / BlockFrames;
    const std::int64_t blocksPerReport = SampleRate / BlockFrames;
    std::int64_t tail = 0;
    for (std::int64_t block = 1;; ++block) {
        // Relaxed order is enough, as the flag guards no other data.
        if (cancelled.load(std::memory_order_relaxed))
            return Result{Outcome::Cancelled, {}};
        const bool ended = device.mode() != SequencerDevice::ModePlaying;
        // The buffers still hold the previous block. On the first pass after the end (tail 1) that
        // block was rendered while the song played, so its silence says nothing about the release
        // and one more block is always rendered. From tail 2 on a silent block, already written,
        // ends the loop; at tail 431 the limit does.
        if (ended && (++tail > tailBlocks || (tail > 1 && silent(output->left(), output->right()))))
            break;
        output->render(BlockFrames);
        if (!writer.write(output->left().data(), output->right().data(), BlockFrames))
            return failed(QStringLiteral("cannot write %1: %2").arg(request.target, writer.error()));
        // Every 43 blocks, or 44032 frames; the position is capped in case it passes the length
        // during the tail.
        if (progress && block % blocksPerReport == 0)
            progress(std::min(device.position() / lengthMs, 1.0));
    }
    if (!writer.commit())
        return failed(QStringLiteral("cannot write %1: %2").arg(request.target, writer.error()));
    if (progress)
        progress(1.0);
    return Result{Outcome::Written, {}};
}

}  // namespace songexport
