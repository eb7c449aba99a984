/*
 * Times opening and closing one file on a single device, which is built and given its path before
 * the loop so that neither cost is measured.
 */
#include "DeviceOpening.h"

#include "ManualAudioOutput.h"
#include "SequencerDevice.h"

#include <memory>

void openThroughTheDevice(benchmark::State& state, const QString& path)
{
    SequencerDevice::Options options;
    options.output = std::make_shared<ManualAudioOutput>();
    options.loadSoundfont = false;
    SequencerDevice device(options);
    device.setFileName(path);
    for (auto _ : state) {
        device.setCommand(QStringLiteral("Open"));
        // The pass still runs to its Close after this; the loop ends at its next step.
        if (device.mode() != SequencerDevice::ModeStopped)
            state.SkipWithError("the file did not open");
        device.setCommand(QStringLiteral("Close"));
    }
}
