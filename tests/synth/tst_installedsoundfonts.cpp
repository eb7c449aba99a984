#include "FluidSynthHandles.h"
#include "MidiBytes.h"
#include "MidiFileReader.h"
#include "PresetPins.h"
#include "ProgramChoices.h"
#include "SoundfontDiscovery.h"
#include "SynthesizerTarget.h"

#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int Rate = 44100;

// Every General MIDI program, fifteen at a time on the melodic channels, a chord of three keys
// each, with bank variations asked for on the way; then every drum of the standard kit and of
// two kits the soundfonts may lack, the notes a little apart so that each is heard.
QByteArray everyProgramAndDrum()
{
    QByteArray events;
    for (int group = 0; group < 9; ++group) {
        for (int channel = 0, program = group * 15; channel < 16 && program < 128; ++channel) {
            if (channel == 9)
                continue;
            events += QByteArray("00B") + QByteArray::number(channel, 16) + "00"
                + QByteArray::number(program % 3 == 0 ? 8 : 0, 16).rightJustified(2, '0');
            events += QByteArray(" 00C") + QByteArray::number(channel, 16)
                + QByteArray::number(program, 16).rightJustified(2, '0') + " ";
            for (const int key : {48 + program % 12, 64, 79})
                events += QByteArray("009") + QByteArray::number(channel, 16)
                    + QByteArray::number(key, 16).rightJustified(2, '0') + "50 ";
            ++program;
        }
        events += "30";  // half a beat later all go off
        for (int channel = 0; channel < 16; ++channel)
            if (channel != 9)
                events += QByteArray(" B") + QByteArray::number(channel, 16) + "7B00 00";
        events.chop(3);
        events += " ";
    }
    for (const int kit : {0, 8, 25}) {
        events += QByteArray("00C9") + QByteArray::number(kit, 16).rightJustified(2, '0') + " ";
        for (int key = 35; key <= 81; key += kit == 0 ? 1 : 5)
            events += QByteArray("0899") + QByteArray::number(key, 16).rightJustified(2, '0') + "64 ";
    }
    events += "60B97B00";
    return midibytes::file(0, 96, {midibytes::track(events.constData())});
}

// The song played into the synthesizer, each event on its sample, and a second of its release.
std::vector<float> render(FluidSynthHandles& fluid, const MidiSong& song)
{
    SynthesizerTarget target;
    target.attach(&fluid);
    std::vector<float> left;
    std::vector<float> right;
    const auto renderTo = [&](std::size_t frame) {
        if (frame <= left.size())
            return;
        const std::size_t from = left.size();
        left.resize(frame);
        right.resize(frame);
        target.write(left.data() + from, right.data() + from, static_cast<int>(frame - from));
    };
    for (const MidiEvent& event : song.events) {
        renderTo(static_cast<std::size_t>(event.microseconds * Rate / 1000000));
        target.send(event, song);
    }
    renderTo(left.size() + Rate);
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

}  // namespace

// The soundfonts the system has installed where Debian installs them (FluidR3 GM, TimGM6mb,
// MuseScore General, FluidR3 Mono, the OPL-3 and csound sets, whichever are there): each
// plays a song of every program and drum through the song's cut exactly as through the
// whole soundfont.
class InstalledSoundfontsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!fluidSynth())
            QSKIP("FluidSynth is not installed");
    }

    void theCutPlaysAsTheWholeSoundfont_data()
    {
        QTest::addColumn<QString>("soundfont");
        // The system's folders only, not the user's.
        const QStringList folders = soundfontFolders(QString(), QStringLiteral("/usr/share"), QString()).mid(1);
        const std::vector<FoundSoundfont> installed = findSoundfonts(folders);
        if (installed.empty())
            QSKIP("no soundfont is installed");
        for (const FoundSoundfont& found : installed)
            QTest::newRow(qPrintable(QFileInfo(found.path).fileName())) << found.path;
    }

    void theCutPlaysAsTheWholeSoundfont()
    {
        QFETCH(QString, soundfont);
        const MidiSong song = MidiFileReader::readBytes(everyProgramAndDrum());
        const SongPrograms programs = songPrograms(song);

        auto whole = openFluidSynth(Rate, soundfont);
        QVERIFY(whole);
        whole->soundfontId = whole->api.fluid_synth_sfload(whole->synth, QFile::encodeName(soundfont).constData(), 0);
        QVERIFY(whole->soundfontId != FLUID_FAILED);
        const std::vector<float> expected = render(*whole, song);
        whole.reset();
        QVERIFY(*std::max_element(expected.begin(), expected.end()) > 0.01f);

        auto cut = openFluidSynth(Rate, soundfont);
        QVERIFY(cut);
        PresetPins pins;
        QVERIFY(pins.hold(*cut, programs, [] { return false; }));
        const std::vector<float> rendered = render(*cut, song);
        QCOMPARE(rendered.size(), expected.size());
        const auto differs = std::mismatch(rendered.begin(), rendered.end(), expected.begin());
        QVERIFY2(differs.first == rendered.end(),
                 qPrintable(QStringLiteral("from frame %1 of %2 on")
                                .arg((differs.first - rendered.begin()) % (rendered.size() / 2))
                                .arg(rendered.size() / 2)));
    }
};

QTEST_GUILESS_MAIN(InstalledSoundfontsTest)
#include "tst_installedsoundfonts.moc"
