#include "FluidSynthLibrary.h"

#include "Diagnostics.h"

#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

void toSynthLog(int, const char* message, void*)
{
    logFailureOnce(Subsystem::Synth, std::string("FluidSynth: ") + message);
}

const FluidSynthLibrary* open()
{
    // Kept open for the rest of the run: threads of its own may still be ending at exit.
    void* handle = dlopen(ORVALLE_FLUIDSYNTH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "orvalle: %s, so the music plays silently; the package libfluidsynth3 provides it\n",
                     dlerror());
        return nullptr;
    }
    static FluidSynthLibrary library;
    bool complete = true;
#define ORVALLE_FLUIDSYNTH_RESOLVE(name)                                            \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    ORVALLE_FLUIDSYNTH_FUNCTIONS(ORVALLE_FLUIDSYNTH_RESOLVE)
#undef ORVALLE_FLUIDSYNTH_RESOLVE
    if (!complete) {
        std::fprintf(stderr, "orvalle: %s lacks functions this program uses, so the music plays silently\n",
                     ORVALLE_FLUIDSYNTH_LIBRARY);
        return nullptr;
    }
    // Its errors tell why a soundfont does not load; its warnings come as the audio thread
    // plays (a voice that cannot be had), and the rest is chatter.
    library.fluid_set_log_function(FLUID_PANIC, toSynthLog, nullptr);
    library.fluid_set_log_function(FLUID_ERR, toSynthLog, nullptr);
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
        library.fluid_set_log_function(level, nullptr, nullptr);
    return &library;
}

}  // namespace

const FluidSynthLibrary* fluidSynth()
{
    static const FluidSynthLibrary* const library = open();
    return library;
}
