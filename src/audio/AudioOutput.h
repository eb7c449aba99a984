#pragma once

#include <cstdint>

// What a render call tells the output besides its samples.
struct Rendered {
    // service() should be called soon.
    bool serviceWanted = false;
    // Nothing rendered before these samples is to be heard any more (a stop, a play, another
    // song): what the output still holds of it is dropped, so that these follow at once.
    bool dropQueued = false;
    // Frames at the end of the block that were left unfilled, as a call that may wait allows:
    // the renderer waits for what is to follow them. They are not rendered, not written and
    // not counted; the next call asks for them again.
    int unfilled = 0;
};

// What an audio output asks of the one who fills it.
class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;

    // On the output's rendering thread, in real time: fill both channels with the next `frames`
    // samples. The renderer's frames are counted from its attach, as heardFrames() counts them.
    // `mayWait`: the output holds enough still to be heard that it can take fewer frames now.
    // Never blocks and never allocates.
    virtual Rendered render(float* left, float* right, int frames, bool mayWait) noexcept = 0;

    // Soon after a render() that asked for it, on a thread that may block; never on a
    // real-time thread of the sound system.
    virtual void service() = 0;
};

// Where rendered sound goes, and the clock that paces the rendering.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual int sampleRate() const = 0;

    // Replaces the renderer (null: none). When attach returns, no call to the previous
    // renderer is running and none will follow.
    virtual void attach(AudioRenderer* renderer) = 0;

    // Asks the output to render (true) or to rest (false). Returns at once; the output follows
    // soon after. A resting output calls nothing, drops what it still holds, and may release
    // the sound device.
    virtual void setActive(bool active) = 0;

    // Asks for a render at once, however much the output holds: the renderer has news (a play,
    // a stop) that must not wait behind what is queued. Returns at once.
    virtual void refresh() = 0;

    // How many of the renderer's frames have been heard by now (rendered ones that were dropped
    // count as heard). Never goes back while one renderer is attached; any thread.
    virtual std::int64_t heardFrames() const = 0;
};
