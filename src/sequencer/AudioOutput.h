#pragma once

// What an audio output asks of the one who fills it.
class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;

    // On the output's rendering thread, in real time: fill both channels with `frames` samples.
    // Never blocks and never allocates. Returns true when something happened that service()
    // should pass on.
    virtual bool render(float* left, float* right, int frames) noexcept = 0;

    // Soon after a render() that returned true, on a thread that may block; never on a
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
    // soon after. A resting output calls nothing and may release the sound device.
    virtual void setActive(bool active) = 0;
};
