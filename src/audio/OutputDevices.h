#pragma once

#include <string>
#include <vector>

// A sound device the music can be played on, as the sound service names it.
struct OutputDevice {
    std::string id;  // the service's name for it
    std::string description;  // what a person reads
};

// The sound devices to choose between, beside the system's default, and the choice.
class OutputDevices {
public:
    virtual ~OutputDevices() = default;
    // Empty where there is nothing to choose (no sound service that offers a choice runs).
    virtual std::vector<OutputDevice> list() = 0;
    // The music goes to the device `id` at once, and every stream after it too; empty: the
    // system's default. A device that is not there, or that goes away, leaves the music on the
    // system's default.
    virtual void choose(const std::string& id) = 0;
    virtual std::string chosen() const = 0;
};

// The sinks of the PulseAudio server (or PipeWire's service of its protocol) that runs; the
// choice moves this program's stream.
class PulseOutputDevices final : public OutputDevices {
public:
    std::vector<OutputDevice> list() override;
    void choose(const std::string& id) override;
    std::string chosen() const override;
};
