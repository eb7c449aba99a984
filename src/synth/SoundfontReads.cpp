#include "SoundfontReads.h"

#include "SoundfontPresets.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

thread_local bool t_rendering = false;
thread_local const SoundfontCut* t_serving = nullptr;
std::atomic<std::uint64_t> s_readsWhileRendering{0};

// An open soundfont: the file itself, or a cut of it, which reads the file's bytes up to its
// own preset data, with the RIFF size of the cut.
struct OpenSoundfont {
    std::FILE* file = nullptr;
    const SoundfontCut* cut = nullptr;
    std::uint64_t position = 0;  // in the cut
};

constexpr std::uint64_t RiffSizeAt = 4;

bool readCut(OpenSoundfont& open, std::uint8_t* out, std::uint64_t count)
{
    const SoundfontCut& cut = *open.cut;
    if (count > cut.size() || open.position > cut.size() - count)
        return false;
    const std::uint64_t start = open.position;
    if (start < cut.keptBytes) {
        const std::uint64_t fromFile = std::min(count, cut.keptBytes - start);
        if (fseeko(open.file, static_cast<off_t>(start), SEEK_SET) != 0 ||
            std::fread(out, static_cast<std::size_t>(fromFile), 1, open.file) != 1)
            return false;
        // The RIFF size is the cut's.
        const auto riffSize = static_cast<std::uint32_t>(cut.size() - 8);
        for (std::uint64_t i = RiffSizeAt; i < RiffSizeAt + 4; ++i)
            if (i >= start && i < start + fromFile)
                out[i - start] = static_cast<std::uint8_t>(riffSize >> (8 * (i - RiffSizeAt)));
    }
    if (start + count > cut.keptBytes) {
        const std::uint64_t from = std::max(start, cut.keptBytes);
        std::memcpy(out + (from - start), cut.presetData.data() + (from - cut.keptBytes),
                    static_cast<std::size_t>(start + count - from));
    }
    open.position += count;
    return true;
}

// FluidSynth opens the soundfont through this at each load and whenever it loads samples.
void* openSoundfont(const char* path)
{
    if (t_rendering)
        s_readsWhileRendering.fetch_add(1, std::memory_order_relaxed);
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    const SoundfontCut* cut = t_serving && t_serving->path == path ? t_serving : nullptr;
    return new OpenSoundfont{file, cut, 0};
}

int readSoundfont(void* buffer, fluid_long_long_t count, void* handle)
{
    auto& open = *static_cast<OpenSoundfont*>(handle);
    if (open.cut)
        return readCut(open, static_cast<std::uint8_t*>(buffer), static_cast<std::uint64_t>(count)) ? FLUID_OK
                                                                                                      : FLUID_FAILED;
    return std::fread(buffer, static_cast<std::size_t>(count), 1, open.file) == 1 ? FLUID_OK : FLUID_FAILED;
}

int seekSoundfont(void* handle, fluid_long_long_t offset, int origin)
{
    auto& open = *static_cast<OpenSoundfont*>(handle);
    if (!open.cut)
        return fseeko(open.file, static_cast<off_t>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
    const auto size = static_cast<fluid_long_long_t>(open.cut->size());
    const fluid_long_long_t base =
        origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<fluid_long_long_t>(open.position) : size;
    if (base + offset < 0 || base + offset > size)
        return FLUID_FAILED;
    open.position = static_cast<std::uint64_t>(base + offset);
    return FLUID_OK;
}

fluid_long_long_t tellSoundfont(void* handle)
{
    const auto& open = *static_cast<OpenSoundfont*>(handle);
    return open.cut ? static_cast<fluid_long_long_t>(open.position) : ftello(open.file);
}

int closeSoundfont(void* handle)
{
    auto* open = static_cast<OpenSoundfont*>(handle);
    const bool closed = std::fclose(open->file) == 0;
    delete open;
    return closed ? FLUID_OK : FLUID_FAILED;
}

}  // namespace

fluid_sfloader_t* newCountingSoundfontLoader(const FluidSynthLibrary& api, fluid_settings_t* settings)
{
    fluid_sfloader_t* loader = api.new_fluid_defsfloader(settings);
    if (loader)
        api.fluid_sfloader_set_callbacks(loader, openSoundfont, readSoundfont, seekSoundfont, tellSoundfont,
                                         closeSoundfont);
    return loader;
}

ServingCut::ServingCut(const SoundfontCut& cut) noexcept { t_serving = &cut; }

ServingCut::~ServingCut() { t_serving = nullptr; }

RenderingMark::RenderingMark(bool rendering) noexcept { t_rendering = rendering; }

RenderingMark::~RenderingMark() { t_rendering = false; }

std::uint64_t soundfontReadsWhileRendering() noexcept
{
    return s_readsWhileRendering.load(std::memory_order_relaxed);
}
