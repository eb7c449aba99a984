#include "FluidSynthLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>

namespace {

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
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        library.fluid_set_log_function(level, nullptr, nullptr);
    return &library;
}

}  // namespace

const FluidSynthLibrary* fluidSynth()
{
    static const FluidSynthLibrary* const library = open();
    return library;
}
