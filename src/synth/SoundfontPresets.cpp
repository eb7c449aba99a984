/*
 * Reads the preset data of a soundfont and builds from it a smaller list holding just the zones
 * that given presets and keys can reach. read() finds the 'pdta' list, splits it into raw records
 * and checks the zones of all headers, which the later steps rely on when they index without
 * checks. presetsFor() turns a song's program choices into existing presets with their keys, and
 * cut() takes that result. It follows the keys from preset zones to instruments to instrument
 * zones, then writes the surviving records with new indices. Sample headers are copied whole, so
 * sample numbers stay valid.
 */
#include "SoundfontPresets.h"

#include "FileNames.h"
#include "RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Sizes and offsets are in bytes. Records stay raw bytes and fields are fetched by offset, so
// neither struct padding nor the host's byte order matters.
constexpr std::size_t PresetHeaderSize = 38;
constexpr std::size_t InstrumentHeaderSize = 22;
constexpr std::size_t SampleHeaderSize = 46;
constexpr std::size_t BagSize = 4;
constexpr std::size_t ModulatorSize = 10;
constexpr std::size_t GeneratorSize = 4;
constexpr std::size_t PresetNumberField = 20;
constexpr std::size_t PresetBankField = 22;
constexpr std::size_t PresetBagField = 24;
constexpr std::size_t InstrumentBagField = 20;

// The generators this code interprets; others are copied unread.
constexpr std::uint16_t KeyRange = 43;
constexpr std::uint16_t Instrument = 41;
constexpr std::uint16_t SampleId = 53;

const char* const PresetIds[4] = {"phdr", "pbag", "pmod", "pgen"};
const char* const InstrumentIds[4] = {"inst", "ibag", "imod", "igen"};

// Least significant byte first: 2C 01 is 300.
std::uint16_t word(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

std::uint32_t dword(const std::uint8_t* at)
{
    // Widened before the shift, because a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void putWord(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void appendDword(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendId(std::vector<std::uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

bool isId(const std::uint8_t* at, const char* id) { return std::memcmp(at, id, 4) == 0; }

// Reads `count` bytes at `offset` of the file; false past its end.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t count)>;

// Where the LIST 'pdta' chunk of a soundfont starts, and its body; FluidSynth takes the lists
// in the order INFO, sdta, pdta, which is where it finds them too.
bool findPresetData(const ReadAt& readAt, std::uint64_t& offset, std::vector<std::uint8_t>& body)
{
    std::uint8_t head[12];
    // The twelve bytes are the RIFF id, a size that is not used here, and the form type.
    if (!readAt(0, head, sizeof head) || !isId(head, "RIFF") || !isId(head + 8, "sfbk"))
        return false;
    std::uint64_t at = 12;
    for (const char* list : {"INFO", "sdta", "pdta"}) {
        std::uint8_t chunk[12];
        if (!readAt(at, chunk, sizeof chunk) || !isId(chunk, "LIST") || !isId(chunk + 8, list))
            return false;
        const std::uint32_t size = dword(chunk + 4);
        // The size counts the four-byte list type, so a smaller one would wrap around in size - 4
        // below.
        if (size < 4)
            return false;
        if (std::strcmp(list, "pdta") == 0) {
            offset = at;
            // The list must end within the file before room is made for it.
            std::uint8_t last = 0;
            if (!readAt(at + 8 + size - 1, &last, 1))
                return false;
            body.resize(size - 4);
            // The body starts after the id, the size and the list type, twelve bytes in, and is
            // four bytes shorter than the stated size.
            return readAt(at + 12, body.data(), body.size());
        }
        // Added in 64 bits, so that a sample list close to 4 GiB does not wrap the position.
        at += 8 + static_cast<std::uint64_t>(size);
    }
    return false;
}

// A zone's generators as FluidSynth reads them: the key range counts only as the first one,
// and the zone plays an instrument (or sample) only with the generator naming it.
struct Zone {
    // Both ranges are half-open indices into the level's lists; an empty range has equal ends.
    std::size_t firstGenerator = 0;
    std::size_t endGenerator = 0;
    std::size_t firstModulator = 0;
    std::size_t endModulator = 0;
    // Empty where no generator names an instrument or sample, as in a global zone.
    std::optional<std::uint16_t> target;
    std::bitset<128> keys;
};

std::bitset<128> keysBetween(int low, int high)
{
    std::bitset<128> keys;
    // Both ends are included and the upper one is capped: 60 to 200 gives keys 60 to 127. A low
    // end above the high one gives no keys, so such a zone is not matched by any note.
    for (int key = low; key <= std::min(high, 127); ++key)
        keys.set(static_cast<std::size_t>(key));
    return keys;
}

// Which zones of each header stay, as indices of their bags.
struct KeptHeader {
    // Both the header and the bags are indices into the level that was read, not into the one
    // being written.
    std::size_t header = 0;
    std::vector<std::size_t> bags;
};

}  // namespace

// Takes four chunks off the front of `data` and leaves it at the next one, so the calls must
// follow the order of the file: presets, instruments, then the sample headers. On false the level
// may be partly filled and is not to be used.
bool SoundfontPresets::readLevel(std::span<const std::uint8_t>& data, Level& level, const char* const ids[4],
                                 std::size_t headerSize)
{
    Records* const records[4] = {&level.headers, &level.bags, &level.modulators, &level.generators};
    const std::size_t sizes[4] = {headerSize, BagSize, ModulatorSize, GeneratorSize};
    for (std::size_t i = 0; i < 4; ++i) {
        if (data.size() < 8 || !isId(data.data(), ids[i]))
            return false;
        const std::uint32_t size = dword(data.data() + 4);
        // The subtraction cannot wrap, as eight bytes are known to be there. The size must also be
        // a whole number of records, or indexing by record would run past the end.
        if (size > data.size() - 8 || size % sizes[i] != 0)
            return false;
        records[i]->bytes.assign(data.begin() + 8, data.begin() + 8 + size);
        records[i]->size = sizes[i];
        data = data.subspan(8 + size);
    }
    return true;
}

namespace {

// The zones of a level's header, checked to lie within the lists as FluidSynth checks them.
template <typename Level>
bool zonesOf(const Level& level, std::size_t bagField, std::uint16_t targetGenerator, std::size_t header,
             std::vector<Zone>& zones)
{
    zones.clear();
    // A header stores only where its bags start; they end where the next header's start. Fields of
    // 5 and 8 mean bags 5, 6 and 7. The terminal header therefore serves as an end and must not be
    // passed in as `header`.
    const std::size_t firstBag = word(level.headers.at(header) + bagField);
    const std::size_t endBag = word(level.headers.at(header + 1) + bagField);
    // Bag endBag must exist too, because it gives the end of the last zone's generators and
    // modulators.
    if (firstBag > endBag || endBag + 1 > level.bags.count())
        return false;
    for (std::size_t bag = firstBag; bag < endBag; ++bag) {
        Zone zone;
        zone.firstGenerator = word(level.bags.at(bag));
        zone.endGenerator = word(level.bags.at(bag + 1));
        zone.firstModulator = word(level.bags.at(bag) + 2);
        zone.endModulator = word(level.bags.at(bag + 1) + 2);
        // With starts in order and ends within the lists, the copying loops in writeLevel() can
        // index generators and modulators directly.
        if (zone.firstGenerator > zone.endGenerator || zone.endGenerator > level.generators.count() ||
            zone.firstModulator > zone.endModulator || zone.endModulator > level.modulators.count())
            return false;
        // A zone that states no key range answers to all keys.
        zone.keys.set();
        for (std::size_t g = zone.firstGenerator; g < zone.endGenerator; ++g) {
            const std::uint8_t* generator = level.generators.at(g);
            if (g == zone.firstGenerator && word(generator) == KeyRange)
                zone.keys = keysBetween(generator[2], generator[3]);
            if (word(generator) == targetGenerator) {
                zone.target = word(generator + 2);
                // Generators after this one have no say in the zone, so a second target or a later
                // key range is not looked at.
                break;
            }
        }
        // One zone is added for each bag, in order, so zone z of a header belongs to bag firstBag
        // + z; cut() depends on that.
        zones.push_back(zone);
    }
    return true;
}

// The kept headers with their kept zones, renumbered: their bags, generators and modulators in
// order, each list closed by its terminal record. `renumber` gives the new index of the
// instrument (or sample) a zone names.
template <typename Level>
void writeLevel(const Level& in, std::size_t bagField, std::uint16_t targetGenerator,
                const std::vector<KeptHeader>& kept, const std::function<std::uint16_t(std::uint16_t)>& renumber,
                Level& out)
{
    // The record sizes are set first because the helpers below copy and step back by them.
    out.headers.size = in.headers.size;
    out.bags.size = in.bags.size;
    out.modulators.size = in.modulators.size;
    out.generators.size = in.generators.size;
    const auto append = [](auto& records, const std::uint8_t* record) {
        records.bytes.insert(records.bytes.end(), record, record + records.size);
    };
    // The copied header still has its old bag index, which is overwritten with the number of bags
    // written so far. It must therefore be appended before its own bags.
    const auto appendHeader = [&](const std::uint8_t* record) {
        append(out.headers, record);
        putWord(out.headers.bytes.data() + out.headers.bytes.size() - out.headers.size + bagField,
                static_cast<std::uint16_t>(out.bags.count()));
    };
    // A bag likewise records how many generators and modulators precede its zone, so it goes in
    // before they do.
    const auto appendBag = [&] {
        std::uint8_t bag[BagSize];
        putWord(bag, static_cast<std::uint16_t>(out.generators.count()));
        putWord(bag + 2, static_cast<std::uint16_t>(out.modulators.count()));
        append(out.bags, bag);
    };
    for (const KeptHeader& header : kept) {
        appendHeader(in.headers.at(header.header));
        for (std::size_t bag : header.bags) {
            appendBag();
            const std::size_t firstGenerator = word(in.bags.at(bag));
            const std::size_t endGenerator = word(in.bags.at(bag + 1));
            bool targetSeen = false;
            for (std::size_t g = firstGenerator; g < endGenerator; ++g) {
                append(out.generators, in.generators.at(g));
                // Fetched anew after each append, since the insertion may have moved the bytes.
                std::uint8_t* generator = out.generators.bytes.data() + out.generators.bytes.size() - GeneratorSize;
                // Only the first target generator is renumbered, the same one that zonesOf()
                // reports. A later one may name an instrument that was left out, for which there
                // is no new index.
                if (!targetSeen && word(generator) == targetGenerator) {
                    putWord(generator + 2, renumber(word(generator + 2)));
                    targetSeen = true;
                }
            }
            for (std::size_t m = word(in.bags.at(bag) + 2); m < word(in.bags.at(bag + 1) + 2); ++m)
                append(out.modulators, in.modulators.at(m));
        }
    }
    // The terminal header and bag carry the final counts and so close the last real ones. Two
    // zones of 3 and 4 generators start at 0 and 3, and the terminal bag says 7.
    appendHeader(in.headers.at(in.headers.count() - 1));
    appendBag();
    // Sized for a modulator, the longer of the two records, so it serves for the generator's
    // terminal too.
    const std::uint8_t zeros[ModulatorSize] = {};
    append(out.modulators, zeros);
    append(out.generators, zeros);
}

}  // namespace

std::optional<SoundfontPresets> SoundfontPresets::read(const std::string& path)
{
    try {
        // A file that cannot be opened and one that is no soundfont give the same empty result.
        const RegularFile file(nameFromBytes(path));
        return read(file);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::optional<SoundfontPresets> SoundfontPresets::read(const RegularFile& file)
{
    const auto size = static_cast<std::uint64_t>(std::max<qint64>(file.sizeWhenOpened(), 0));
    const ReadAt readAt = [&file, size](std::uint64_t offset, std::uint8_t* out, std::size_t count) {
        // Compared by subtraction, because offset + count could wrap. Refusing here also keeps a
        // false chunk size from leading to a large allocation.
        if (offset > size || count > size - offset)
            return false;
        try {
            // A short read counts as a failure, for instance when the file has shrunk since it was
            // opened.
            return file.readAt(static_cast<qint64>(offset), reinterpret_cast<char*>(out), count) == count;
        } catch (const FileError&) {
            return false;
        }
    };
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> body;
    if (!findPresetData(readAt, offset, body))
        return std::nullopt;
    SoundfontPresets presets;
    presets.m_presetDataOffset = offset;
    // This view moves forward with each readLevel(), so after both calls it stands at the sample
    // headers.
    std::span<const std::uint8_t> data(body);
    if (!readLevel(data, presets.m_presets, PresetIds, PresetHeaderSize) ||
        !readLevel(data, presets.m_instruments, InstrumentIds, InstrumentHeaderSize))
        return std::nullopt;
    if (data.size() < 8 || !isId(data.data(), "shdr") || dword(data.data() + 4) > data.size() - 8 ||
        dword(data.data() + 4) % SampleHeaderSize != 0)
        return std::nullopt;
    presets.m_samples.bytes.assign(data.begin() + 8, data.begin() + 8 + dword(data.data() + 4));
    presets.m_samples.size = SampleHeaderSize;
    // Every header list ends with its terminal record, and each zone must lie in its lists.
    if (presets.m_presets.headers.count() < 1 || presets.m_presets.bags.count() < 1 ||
        presets.m_instruments.headers.count() < 1 || presets.m_instruments.bags.count() < 1)
        return std::nullopt;
    // The zones themselves are thrown away; the pass is there to reject a file with any zone out
    // of bounds, so that cut() need not check again.
    std::vector<Zone> zones;
    for (std::size_t i = 0; i + 1 < presets.m_presets.headers.count(); ++i)
        if (!zonesOf(presets.m_presets, PresetBagField, Instrument, i, zones))
            return std::nullopt;
    for (std::size_t i = 0; i + 1 < presets.m_instruments.headers.count(); ++i)
        if (!zonesOf(presets.m_instruments, InstrumentBagField, SampleId, i, zones))
            return std::nullopt;
    return presets;
}

std::vector<ProgramChoice> SoundfontPresets::presets() const
{
    std::vector<ProgramChoice> all;
    // Stops before the last header, which is the terminal record and not a preset. The order and
    // any duplicates are those of the file.
    for (std::size_t i = 0; i + 1 < m_presets.headers.count(); ++i)
        all.push_back({word(m_presets.headers.at(i) + PresetBankField), word(m_presets.headers.at(i) + PresetNumberField)});
    return all;
}

bool SoundfontPresets::has(ProgramChoice preset) const
{
    for (std::size_t i = 0; i + 1 < m_presets.headers.count(); ++i)
        if (word(m_presets.headers.at(i) + PresetBankField) == preset.bank && word(m_presets.headers.at(i) + PresetNumberField) == preset.program)
            return true;
    return false;
}

// Bank 8, program 30 falls back to bank 0, program 30, then to bank 0, program 0. A percussion
// choice falls back to percussion program 0 alone, so drums do not end up on a melodic preset.
std::optional<ProgramChoice> SoundfontPresets::presetFor(ProgramChoice choice) const
{
    if (has(choice))
        return choice;
    if (choice.bank == ProgramChoice::PercussionBank) {
        if (has({ProgramChoice::PercussionBank, 0}))
            return ProgramChoice{ProgramChoice::PercussionBank, 0};
        return std::nullopt;
    }
    if (has({0, choice.program}))
        return ProgramChoice{0, choice.program};
    if (has({0, 0}))
        return ProgramChoice{0, 0};
    return std::nullopt;
}

std::vector<PresetKeys> SoundfontPresets::presetsFor(const SongPrograms& programs) const
{
    std::vector<PresetKeys> presets;
    // `choices` and `keys` are parallel: keys[i] holds the notes played with choices[i].
    for (std::size_t i = 0; i < programs.choices.size(); ++i) {
        const std::optional<ProgramChoice> preset = presetFor(programs.choices[i]);
        if (!preset)
            continue;
        // Different choices can fall back to one preset, and then their keys are joined. If 8:30
        // plays key 60, 0:30 plays key 64 and only 0:30 exists, the result is one entry with both
        // keys.
        const auto same = std::find_if(presets.begin(), presets.end(),
                                       [&preset](const PresetKeys& p) { return p.preset == *preset; });
        if (same == presets.end())
            presets.push_back({*preset, programs.keys[i]});
        else
            same->keys |= programs.keys[i];
    }
    std::sort(presets.begin(), presets.end(),
              [](const PresetKeys& a, const PresetKeys& b) { return a.preset < b.preset; });
    return presets;
}

// Presets are gone through first, gathering the keys that reach each instrument, and instruments
// second, as their zones can be judged only once all the presets have been seen.
SoundfontCut SoundfontPresets::cut(const std::string& path, const std::vector<PresetKeys>& wanted) const
{
    // The keys each instrument may be asked for, through the preset zones that stay.
    const std::size_t instrumentCount = m_instruments.headers.count() - 1;
    std::vector<std::bitset<128>> instrumentKeys(instrumentCount);
    std::vector<bool> instrumentUsed(instrumentCount, false);
    std::vector<KeptHeader> presets;
    std::vector<Zone> zones;
    for (std::size_t i = 0; i + 1 < m_presets.headers.count(); ++i) {
        const ProgramChoice preset{word(m_presets.headers.at(i) + PresetBankField), word(m_presets.headers.at(i) + PresetNumberField)};
        const auto keys = std::find_if(wanted.begin(), wanted.end(),
                                       [&preset](const PresetKeys& p) { return p.preset == preset; });
        if (keys == wanted.end())
            continue;
        // The result can be ignored: read() returned this object only after the same call had
        // succeeded for every header.
        zonesOf(m_presets, PresetBagField, Instrument, i, zones);
        KeptHeader kept{i, {}};
        const std::size_t firstBag = word(m_presets.headers.at(i) + PresetBagField);
        for (std::size_t z = 0; z < zones.size(); ++z) {
            const Zone& zone = zones[z];
            if (zone.target) {
                // Only keys that are both played and within the zone reach the instrument. For a
                // zone of 0 to 59 and notes 48 and 72, that is key 48, so an instrument zone of 60
                // to 127 is dropped unless another preset zone asks for it.
                const std::bitset<128> met = zone.keys & keys->keys;
                // The index comes from the file and is checked before it is used on the two
                // vectors.
                if (met.none() || *zone.target >= instrumentCount)
                    continue;
                instrumentKeys[*zone.target] |= met;
                instrumentUsed[*zone.target] = true;
            } else if (z != 0) {
                // FluidSynth passes over a zone of no instrument after the first; kept, it
                // would become the global zone once the zones before it are left out.
                continue;
            }
            kept.bags.push_back(firstBag + z);
        }
        // Kept even when none of its zones were, so that the preset itself still exists in the
        // cut.
        presets.push_back(std::move(kept));
    }
    // From old instrument index to new: if only 1 and 4 are used, they become 0 and 1. Unused ones
    // stay at 0, which is not looked up, since the preset zones kept name used instruments only.
    std::vector<std::uint16_t> newIndex(instrumentCount, 0);
    std::vector<KeptHeader> instruments;
    for (std::size_t i = 0; i < instrumentCount; ++i) {
        if (!instrumentUsed[i])
            continue;
        newIndex[i] = static_cast<std::uint16_t>(instruments.size());
        zonesOf(m_instruments, InstrumentBagField, SampleId, i, zones);
        KeptHeader kept{i, {}};
        const std::size_t firstBag = word(m_instruments.headers.at(i) + InstrumentBagField);
        for (std::size_t z = 0; z < zones.size(); ++z)
            if (zones[z].target ? (zones[z].keys & instrumentKeys[i]).any() : z == 0)
                kept.bags.push_back(firstBag + z);
        instruments.push_back(std::move(kept));
    }

    Level presetLevel;
    Level instrumentLevel;
    writeLevel(m_presets, PresetBagField, Instrument, presets,
               [&newIndex](std::uint16_t old) { return newIndex[old]; }, presetLevel);
    writeLevel(m_instruments, InstrumentBagField, SampleId, instruments,
               [](std::uint16_t sample) { return sample; }, instrumentLevel);

    SoundfontCut cut;
    cut.path = path;
    // What comes before the preset list is recorded as a length only; the sample data are not
    // copied here.
    cut.keptBytes = m_presetDataOffset;
    std::vector<std::uint8_t>& out = cut.presetData;
    appendId(out, "LIST");
    // A placeholder, filled in once the length of the list is known.
    appendDword(out, 0);
    appendId(out, "pdta");
    const auto appendChunk = [&out](const char* id, const Records& records) {
        appendId(out, id);
        // No padding byte is needed after a chunk, as all the record sizes are even.
        appendDword(out, static_cast<std::uint32_t>(records.bytes.size()));
        out.insert(out.end(), records.bytes.begin(), records.bytes.end());
    };
    // The same order of levels and lists that readLevel() expects.
    for (const auto& [level, ids] : {std::pair{&presetLevel, PresetIds}, std::pair{&instrumentLevel, InstrumentIds}}) {
        appendChunk(ids[0], level->headers);
        appendChunk(ids[1], level->bags);
        appendChunk(ids[2], level->modulators);
        appendChunk(ids[3], level->generators);
    }
    appendChunk("shdr", m_samples);
    // The size leaves out the list's own id and size field, eight bytes, but counts the "pdta"
    // type.
    const auto listSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(listSize >> (8 * i));
    return cut;
}
