#include "SoundfontReads.h"

#include "FileNames.h"
#include "RegularFile.h"
#include "SoundfontPresets.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

thread_local bool t_rendering = false;
thread_local const RegularFile* t_file = nullptr;
thread_local const std::string* t_path = nullptr;
thread_local const SoundfontCut* t_cut = nullptr;
thread_local bool t_servedReadFailed = false;
std::atomic<std::uint64_t> s_readsWhileRendering{0};

// An open soundfont: the file itself, or a cut of it, which reads the file's bytes up to its
// own preset data, with the RIFF size of the cut.
struct OpenSoundfont {
    std::unique_ptr<const RegularFile> owned;  // where no file was served
    const RegularFile* file = nullptr;
    const SoundfontCut* cut = nullptr;
    std::uint64_t position = 0;  // in the file, or in the cut
};

constexpr std::uint64_t RiffSizeAt = 4;

// False where the file no longer holds the bytes (it has shrunk since) or cannot be read.
bool readFile(const RegularFile& file, std::uint64_t offset, std::uint8_t* out, std::uint64_t count)
{
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) - count)
        return false;
    try {
        return file.readAt(static_cast<qint64>(offset), reinterpret_cast<char*>(out), static_cast<std::size_t>(count))
            == count;
    } catch (const FileError&) {
        return false;
    }
}

bool readCut(OpenSoundfont& open, std::uint8_t* out, std::uint64_t count)
{
    const SoundfontCut& cut = *open.cut;
    if (count > cut.size() || open.position > cut.size() - count)
        return false;
    const std::uint64_t start = open.position;
    if (start < cut.keptBytes) {
        const std::uint64_t fromFile = std::min(count, cut.keptBytes - start);
        if (!readFile(*open.file, start, out, fromFile))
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
    if (t_file && *t_path == path)
        return new OpenSoundfont{nullptr, t_file, t_cut && t_cut->path == path ? t_cut : nullptr, 0};
    // A soundfont loaded outside the synthesizer's songs is opened by its name, but never a FIFO
    // or a device.
    try {
        auto file = std::make_unique<const RegularFile>(nameFromBytes(path));
        const RegularFile* opened = file.get();
        return new OpenSoundfont{std::move(file), opened, nullptr, 0};
    } catch (const FileError&) {
        return nullptr;
    }
}

// FLUID_FAILED, which a served soundfont remembers.
int failed(const OpenSoundfont& open)
{
    if (!open.owned)
        t_servedReadFailed = true;
    return FLUID_FAILED;
}

int readSoundfont(void* buffer, fluid_long_long_t count, void* handle)
{
    auto& open = *static_cast<OpenSoundfont*>(handle);
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (count < 0)
        return failed(open);
    const auto bytes = static_cast<std::uint64_t>(count);
    if (open.cut)
        return readCut(open, out, bytes) ? FLUID_OK : failed(open);
    if (!readFile(*open.file, open.position, out, bytes))
        return failed(open);
    open.position += bytes;
    return FLUID_OK;
}

int seekSoundfont(void* handle, fluid_long_long_t offset, int origin)
{
    auto& open = *static_cast<OpenSoundfont*>(handle);
    // The file's end is where it was when opened: its preset data were read to it.
    const auto size = static_cast<fluid_long_long_t>(open.cut ? open.cut->size() : open.file->sizeWhenOpened());
    const fluid_long_long_t base =
        origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<fluid_long_long_t>(open.position) : size;
    if (offset < -base || offset > size - base)
        return failed(open);
    open.position = static_cast<std::uint64_t>(base + offset);
    return FLUID_OK;
}

fluid_long_long_t tellSoundfont(void* handle)
{
    return static_cast<fluid_long_long_t>(static_cast<const OpenSoundfont*>(handle)->position);
}

int closeSoundfont(void* handle)
{
    delete static_cast<OpenSoundfont*>(handle);
    return FLUID_OK;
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

ServingSoundfont::ServingSoundfont(const RegularFile& file, const std::string& path) noexcept
{
    t_file = &file;
    t_path = &path;
    t_servedReadFailed = false;
}

bool ServingSoundfont::readFailed() const noexcept
{
    return t_servedReadFailed;
}

ServingSoundfont::~ServingSoundfont()
{
    t_file = nullptr;
    t_path = nullptr;
}

ServingCut::ServingCut(const SoundfontCut& cut) noexcept
{
    t_cut = &cut;
}

ServingCut::~ServingCut()
{
    t_cut = nullptr;
}

RenderingMark::RenderingMark(bool rendering) noexcept { t_rendering = rendering; }

RenderingMark::~RenderingMark() { t_rendering = false; }

std::uint64_t soundfontReadsWhileRendering() noexcept
{
    return s_readsWhileRendering.load(std::memory_order_relaxed);
}
