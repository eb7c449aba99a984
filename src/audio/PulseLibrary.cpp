#include "PulseLibrary.h"

#include <dlfcn.h>

namespace {

const PulseLibrary* open()
{
    // Kept open for the rest of the run, as the library's own threads may outlive a stream.
    void* handle = dlopen(ORVALLE_PULSE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    static PulseLibrary library;
    bool complete = true;
#define ORVALLE_PULSE_RESOLVE(name)                                                 \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    ORVALLE_PULSE_FUNCTIONS(ORVALLE_PULSE_RESOLVE)
#undef ORVALLE_PULSE_RESOLVE
    return complete ? &library : nullptr;
}

}  // namespace

const PulseLibrary* pulseLibrary()
{
    static const PulseLibrary* const library = open();
    return library;
}
