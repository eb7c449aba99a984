#pragma once

#include <QString>

#include <atomic>
#include <functional>

// A song rendered into an audio file through the same sequencer device, translations, cut and
// soundfont as it plays, faster than real time: the file holds what is heard, from the first
// sample to the end of the last note's release (at most a few seconds past the song's end).
namespace songexport {

// Frames rendered at a time, as the system's output renders them.
constexpr int BlockFrames = 1024;
constexpr int SampleRate = 44100;
// The release after the song's end is written until a block is silent in 16 bits, or this long.
constexpr int LongestTailMs = 10000;

struct Request {
    QString song;
    QString target;     // WAV, FLAC or Ogg Vorbis by its extension
    QString soundfont;  // empty: the system's default General MIDI soundfont
};

enum class Outcome { Written, Cancelled, Failed };

struct Result {
    Outcome outcome = Outcome::Failed;
    QString reason;  // why it failed, in one line naming the file at fault
};

// Blocks until the file is written, the export is cancelled or it fails; a file is in place
// of the target only when it was written whole. `cancelled` may be set from any thread.
// `progress` is called on the calling thread with the part done, 0 to 1, after each second
// of the song rendered.
Result run(const Request& request, const std::atomic<bool>& cancelled, const std::function<void(double)>& progress = {});

}  // namespace songexport
