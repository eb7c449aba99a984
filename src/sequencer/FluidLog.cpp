/*
 * Drops FluidSynth's error, warning, info and debug messages, once per process whichever thread
 * calls first.
 */
#include "FluidLog.h"

#include <fluidsynth.h>

#include <mutex>

void quietFluidSynthLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}
