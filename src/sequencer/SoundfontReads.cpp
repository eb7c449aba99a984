/*
 * Gives FluidSynth's default soundfont loader a set of stdio callbacks, so that openings of the
 * file pass through code that can count them. A RenderingMark sets a flag of its own thread,
 * openSoundfont() looks at that flag, and the process-wide counter sums what every thread adds.
 */
#include "SoundfontReads.h"

#include <atomic>
#include <cstdio>

namespace {

thread_local bool t_rendering = false;
std::atomic<std::uint64_t> s_readsWhileRendering{0};

// FluidSynth opens the soundfont through this at the first load and whenever it loads samples.
void* openSoundfont(const char* path)
{
    if (t_rendering)
        s_readsWhileRendering.fetch_add(1, std::memory_order_relaxed);
    return std::fopen(path, "rb");
}

int readSoundfont(void* buffer, fluid_long_long_t count, void* handle)
{
    // The whole count is read as one item, so a short read at the end of the file gives 0 and is
    // reported as failed.
    return std::fread(buffer, static_cast<std::size_t>(count), 1, static_cast<std::FILE*>(handle)) == 1 ? FLUID_OK
                                                                                                     : FLUID_FAILED;
}

int seekSoundfont(void* handle, fluid_long_long_t offset, int origin)
{
    return fseeko(static_cast<std::FILE*>(handle), static_cast<off_t>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t tellSoundfont(void* handle) { return ftello(static_cast<std::FILE*>(handle)); }

int closeSoundfont(void* handle) { return std::fclose(static_cast<std::FILE*>(handle)) == 0 ? FLUID_OK : FLUID_FAILED; }

}  // namespace

fluid_sfloader_t* newCountingSoundfontLoader(const FluidSynthLibrary& api, fluid_settings_t* settings)
{
    fluid_sfloader_t* loader = api.new_fluid_defsfloader(settings);
    if (loader)
        api.fluid_sfloader_set_callbacks(loader, openSoundfont, readSoundfont, seekSoundfont, tellSoundfont,
                                         closeSoundfont);
    return loader;
}

RenderingMark::RenderingMark(bool rendering) noexcept { t_rendering = rendering; }

// Clears the flag whatever it was before, so an inner mark on the same thread also ends the outer
// one.
RenderingMark::~RenderingMark() { t_rendering = false; }

std::uint64_t soundfontReadsWhileRendering() noexcept
{
    return s_readsWhileRendering.load(std::memory_order_relaxed);
}
