/*
 * Builds a whole SoundFont in memory, from the innermost records outwards, and can write it to
 * disk. Presets, instruments and samples refer to each other by position in the lists passed to
 * soundfont, and those numbers are not checked. The headers hold running indices into the bag,
 * generator and modulator lists, so each header must be written before its zones are added. Each
 * list ends in a terminal record, which marks where the last real entry stops.
 */
#include "SoundfontBytes.h"

#include <QFile>

namespace soundfontbytes {

namespace {

// The 46 zero frames the format asks for after each sample.
constexpr int SamplePadding = 46;

// Little-endian, unlike MIDI. Only the low 16 bits are kept, so a negative value goes out in two's
// complement.
void word(QByteArray& out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void dword(QByteArray& out, std::uint32_t value)
{
    word(out, static_cast<int>(value & 0xFFFF));
    word(out, static_cast<int>(value >> 16));
}

// Name fields are exactly 20 bytes: shorter text is filled with zeros and longer text is cut.
QByteArray name(const char* text)
{
    QByteArray bytes(text);
    bytes.resize(20, '\0');
    return bytes;
}

// The length leaves out the eight bytes of id and length. No pad byte is added, so bodies must
// have an even size, as all the records built here do.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray out(id, 4);
    dword(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

QByteArray list(const char* type, const QByteArray& body) { return chunk("LIST", QByteArray(type, 4) + body); }

// The bag, modulator and generator lists of headers' zones, each closed by its terminal record.
struct Lists {
    QByteArray bags;
    QByteArray modulators;
    QByteArray generators;
    int bagCount = 0;
    int modulatorCount = 0;
    int generatorCount = 0;

    void add(const std::vector<Zone>& zones)
    {
        for (const Zone& zone : zones) {
            // A bag holds only where its zone begins; the zone ends where the next bag begins.
            // Zones of two and one generators give 0 and 2, and close() adds the final 3.
            word(bags, generatorCount);
            word(bags, modulatorCount);
            ++bagCount;
            for (const Modulator& modulator : zone.modulators) {
                word(modulators, modulator.source);
                word(modulators, modulator.destination);
                word(modulators, static_cast<std::uint16_t>(modulator.amount));
                // Amount source and transform are both left at zero.
                word(modulators, 0);
                word(modulators, 0);
                ++modulatorCount;
            }
            // Order is kept as given. The format wants a key range first, a velocity range next,
            // and the instrument or sample last, so callers must list them that way.
            for (const Generator& generator : zone.generators) {
                word(generators, generator.id);
                word(generators, generator.amount);
                ++generatorCount;
            }
        }
    }

    // Call once, after the last add(). The counts stay unchanged, so bagCount is then the index of
    // the terminal bag.
    void close()
    {
        word(bags, generatorCount);
        word(bags, modulatorCount);
        modulators.append(QByteArray(10, '\0'));
        generators.append(QByteArray(4, '\0'));
    }
};

}  // namespace

// The low bound sits in the low byte and the high bound in the high byte: 36 to 60 gives 3C24 hex.
Generator keyRange(int low, int high) { return {43, static_cast<std::uint16_t>(low | (high << 8))}; }
Generator velocityRange(int low, int high) { return {44, static_cast<std::uint16_t>(low | (high << 8))}; }
Generator instrument(int index) { return {41, static_cast<std::uint16_t>(index)}; }
Generator sample(int index) { return {53, static_cast<std::uint16_t>(index)}; }
Generator attenuation(int centibels) { return {48, static_cast<std::uint16_t>(centibels)}; }
// Negative values mean left and pass through a signed 16-bit type: -500 becomes FE0C hex.
Generator pan(int tenthsOfAPercent) { return {17, static_cast<std::uint16_t>(static_cast<std::int16_t>(tenthsOfAPercent))}; }

QByteArray soundfont(const std::vector<Preset>& presets, const std::vector<std::vector<Zone>>& instruments,
                     const std::vector<std::vector<std::int16_t>>& samples)
{
    QByteArray info;
    QByteArray version;
    word(version, 2);
    word(version, 1);
    info += chunk("ifil", version);
    info += chunk("isng", QByteArray("EMU8000\0", 8));
    info += chunk("INAM", QByteArray("Test\0\0", 6));

    QByteArray frames;
    QByteArray sampleHeaders;
    // Counted in frames, not bytes, across all samples in the one shared block.
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        for (std::int16_t frame : samples[i])
            word(frames, static_cast<std::uint16_t>(frame));
        frames.append(QByteArray(2 * SamplePadding, '\0'));
        // One past the last frame. Samples of 100 and 50 frames span 0 to 100 and, after 46 frames
        // of padding, 146 to 196.
        const auto end = start + static_cast<std::uint32_t>(samples[i].size());
        sampleHeaders += name(qPrintable(QStringLiteral("sample %1").arg(i)));
        dword(sampleHeaders, start);
        dword(sampleHeaders, end);
        // The loop points lie eight frames inside each end, 8 and 92 for the first 100 frames, so
        // a sample needs more than 16 frames to have a loop.
        dword(sampleHeaders, start + 8);
        dword(sampleHeaders, end - 8);
        dword(sampleHeaders, 44100);
        sampleHeaders.append(static_cast<char>(60));
        sampleHeaders.append('\0');
        // No linked sample, and type 1, which is mono.
        word(sampleHeaders, 0);
        word(sampleHeaders, 1);
        start = end + SamplePadding;
    }
    sampleHeaders += name("EOS");
    // With the 20-byte name this fills the 46 bytes of a sample header.
    sampleHeaders.append(QByteArray(26, '\0'));

    Lists presetLists;
    QByteArray presetHeaders;
    for (const Preset& preset : presets) {
        presetHeaders += name(qPrintable(QStringLiteral("preset %1 %2").arg(preset.bank).arg(preset.program)));
        word(presetHeaders, preset.program);
        word(presetHeaders, preset.bank);
        // Read before add() raises it, so it is the preset's first bag. Presets of two zones and
        // one zone store 0 and 2, and the terminal header stores 3.
        word(presetHeaders, presetLists.bagCount);
        presetHeaders.append(QByteArray(12, '\0'));
        presetLists.add(preset.zones);
    }
    presetHeaders += name("EOP");
    word(presetHeaders, 0);
    word(presetHeaders, 0);
    word(presetHeaders, presetLists.bagCount);
    presetHeaders.append(QByteArray(12, '\0'));
    presetLists.close();

    Lists instrumentLists;
    QByteArray instrumentHeaders;
    // An instrument's position here is the number that instrument() takes.
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        instrumentHeaders += name(qPrintable(QStringLiteral("instrument %1").arg(i)));
        word(instrumentHeaders, instrumentLists.bagCount);
        instrumentLists.add(instruments[i]);
    }
    instrumentHeaders += name("EOI");
    word(instrumentHeaders, instrumentLists.bagCount);
    instrumentLists.close();

    // The format fixes the order of these nine chunks.
    const QByteArray presetData = chunk("phdr", presetHeaders) + chunk("pbag", presetLists.bags) +
                                  chunk("pmod", presetLists.modulators) + chunk("pgen", presetLists.generators) +
                                  chunk("inst", instrumentHeaders) + chunk("ibag", instrumentLists.bags) +
                                  chunk("imod", instrumentLists.modulators) +
                                  chunk("igen", instrumentLists.generators) + chunk("shdr", sampleHeaders);
    const QByteArray body = QByteArray("sfbk") + list("INFO", info) + list("sdta", chunk("smpl", frames)) +
                            list("pdta", presetData);
    return chunk("RIFF", body);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // An existing file is replaced, and a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace soundfontbytes
