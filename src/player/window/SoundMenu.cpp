/*
 * Builds the context menu afresh each time it opens and carries out what its entries choose. A
 * soundfont goes to the device and an output to m_outputs; both are kept in the settings, except a
 * soundfont picked during a run that was given its own, and the constructor applies them at the
 * next start. An export runs in the background: exportSelected() fills m_export, progress comes by
 * signal to m_exportView, and finishExport() takes both down. While m_export is set, no second
 * export begins.
 */
#include "SoundMenu.h"

#include "AudioFileWriter.h"
#include "BackgroundExport.h"
#include "FileDialogs.h"
#include "MessageDialog.h"
#include "OutputDevices.h"
#include "PlayerEnvironment.h"
#include "PopupMenu.h"
#include "SequencerDevice.h"
#include "SoundSettings.h"
#include "SoundfontCheck.h"
#include "SoundfontDiscovery.h"
#include "SoundfontInfo.h"
#include "Synthesizer.h"
#include "WorkProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

const QString ProgramName = QStringLiteral("Orvalle");

QString canonical(const QString& path)
{
    // canonicalFilePath() is empty for a path that does not exist. Keeping the path as given then
    // stops two different missing files from comparing equal.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

QString nameOf(const QString& soundfont)
{
    const QString name = SoundfontInfo::read(soundfont).name;
    // A soundfont without a name inside is shown by its file name up to the last dot:
    // "Grand.v2.sf2" becomes "Grand.v2".
    return name.isEmpty() ? QFileInfo(soundfont).completeBaseName() : name;
}

void warn(const QString& message)
{
    std::fprintf(stderr, "orvalle: %s\n", qPrintable(message));
}

}  // namespace

SoundMenu::SoundMenu(QWidget& window, SequencerDevice& device, const PlayerEnvironment& environment,
                     const QString& settingsFile, std::function<QString()> selectedSong)
    : QObject(&window), m_window(window), m_device(device), m_selectedSong(std::move(selectedSong)),
      m_menus(environment.menus), m_dialogs(environment.dialogs), m_progress(environment.progress),
      m_messages(environment.messages), m_outputs(environment.outputs),
      m_soundfontFolders(environment.soundfontFolders), m_settings(std::make_unique<SoundSettings>(settingsFile))
{
    // Collaborators left empty get their real versions here, except m_messages: the caller must
    // supply that one, and frmMAIN fills its own before it calls buildSoundMenu().
    if (!m_menus)
        m_menus = std::make_shared<QtPopupMenu>();
    if (!m_dialogs)
        m_dialogs = std::make_shared<ModalFileDialogs>();
    if (!m_progress)
        m_progress = std::make_shared<DialogWorkProgress>();
    if (!m_outputs)
        m_outputs = std::make_shared<PulseOutputDevices>();
    if (m_soundfontFolders.isEmpty())
        m_soundfontFolders = ::soundfontFolders();

    // The flag holds for the whole run, even when the soundfont given fails the check below and
    // the default plays.
    m_runSoundfont = !environment.soundfont.isEmpty();
    const QString wanted = m_runSoundfont ? environment.soundfont : m_settings->soundfont();
    if (!wanted.isEmpty()) {
        // Where the soundfont wanted cannot play, the default does, and the user is told why.
        if (const QString problem = soundfontProblem(wanted); problem.isEmpty())
            m_device.setSoundfont(wanted);
        else
            warn(QStringLiteral("cannot use the soundfont %1: %2; the default one plays").arg(wanted, problem));
    }
    // An empty id is what chooseOutput() keeps for the system default, so it needs no call here.
    if (const QString output = m_settings->output(); !output.isEmpty())
        m_outputs->choose(output.toStdString());
}

SoundMenu::~SoundMenu() = default;

QString SoundMenu::soundfont() const
{
    // The device's path is empty while no soundfont has been set; the default's path takes its
    // place, so that callers can show, compare and export with it.
    return m_device.soundfont().isEmpty() ? Synthesizer::defaultSoundfont() : m_device.soundfont();
}

bool SoundMenu::exporting() const
{
    return m_export != nullptr;
}

void SoundMenu::popup(QPoint globalPosition)
{
    // Links are resolved so that a soundfont reached through one can still match its entry in the
    // list.
    const QString inUse = canonical(soundfont());
    std::vector<MenuEntry> soundfonts;
    bool listed = false;
    for (const FoundSoundfont& found : findSoundfonts(m_soundfontFolders)) {
        const bool ticked = found.path == inUse;
        listed = listed || ticked;
        // The path is copied into the action, because found is gone by the time the entry is run.
        soundfonts.push_back(
            {found.name, [this, path = found.path] { chooseSoundfont(path); }, ticked, true, {}, false});
    }
    // One chosen from elsewhere is shown too, so that the tick tells what plays.
    if (!listed)
        soundfonts.insert(soundfonts.begin(), MenuEntry{nameOf(inUse), [] {}, true, true, {}, false});
    soundfonts.push_back(MenuEntry::line());
    soundfonts.push_back(
        {QStringLiteral("Other soundfont file…"), [this] { chooseOtherSoundfont(); }, false, false, {}, false});

    std::vector<MenuEntry> outputs;
    const std::string chosen = m_outputs->chosen();
    const std::vector<OutputDevice> devices = m_outputs->list();
    // A chosen device that is no longer listed, such as one unplugged, leaves the tick on "System
    // default". The choice itself is not altered.
    const bool chosenThere =
        std::any_of(devices.begin(), devices.end(), [&](const OutputDevice& d) { return d.id == chosen; });
    outputs.push_back(
        {QStringLiteral("System default"), [this] { chooseOutput(QString()); }, !chosenThere, true, {}, false});
    for (const OutputDevice& device : devices)
        outputs.push_back({QString::fromStdString(device.description),
                           [this, id = QString::fromStdString(device.id)] { chooseOutput(id); },
                           device.id == chosen,
                           true,
                           {},
                           false});

    std::vector<MenuEntry> entries;
    entries.push_back({QStringLiteral("Soundfont"), {}, false, false, std::move(soundfonts), false});
    entries.push_back({QStringLiteral("Output"), {}, false, false, std::move(outputs), false});
    entries.push_back(MenuEntry::line());
    // Stays empty, giving the entry nothing to run, while an export is under way or no song is
    // selected.
    std::function<void()> exportEntry;
    if (!exporting() && !m_selectedSong().isEmpty())
        exportEntry = [this] { exportSelected(); };
    entries.push_back({QStringLiteral("Export to audio file…"), exportEntry, false, false, {}, false});
    entries.push_back({QStringLiteral("About Orvalle"), [this] { showAbout(); }, false, false, {}, false});
    m_menus->popup(&m_window, std::move(entries), globalPosition);
}

void SoundMenu::chooseSoundfont(const QString& path)
{
    // Returns before the settings are touched, so picking the default soundfont while it already
    // plays does not store it as a choice.
    if (canonical(path) == canonical(soundfont()))
        return;
    // Checked before the device is touched, so a refused soundfont does not interrupt the one in
    // use.
    if (const QString problem = soundfontProblem(path); !problem.isEmpty()) {
        m_messages->show(&m_window, ProgramName,
                         QStringLiteral("The soundfont %1 cannot be used: %2.\n\nThe one in use stays.")
                             .arg(QDir::toNativeSeparators(path), problem));
        return;
    }
    m_device.setSoundfont(path);
    if (!m_runSoundfont)
        m_settings->setSoundfont(path);
}

void SoundMenu::chooseOtherSoundfont()
{
    const QString path =
        m_dialogs->openFile(&m_window, QStringLiteral("Choose a soundfont"), QFileInfo(soundfont()).absolutePath(),
                            QStringLiteral("Soundfonts (*.sf2 *.sf3 *.SF2 *.SF3);;All files (*)"));
    if (!path.isEmpty())
        chooseSoundfont(path);
}

void SoundMenu::chooseOutput(const QString& id)
{
    m_outputs->choose(id.toStdString());
    m_settings->setOutput(id);
}

void SoundMenu::exportSelected()
{
    const QString song = m_selectedSong();
    // popup() tests the same, but this method is public and can be called without the menu.
    if (song.isEmpty() || exporting())
        return;
    const QFileInfo songFile(song);
    const QString suggested =
        QDir(songFile.absolutePath()).filePath(songFile.completeBaseName() + QStringLiteral(".wav"));
    QString chosenFilter;
    QString target =
        m_dialogs->saveFile(&m_window, QStringLiteral("Export to audio file"), suggested,
                            QStringLiteral("WAV (*.wav);;FLAC (*.flac);;Ogg Vorbis (*.ogg)"), &chosenFilter);
    if (target.isEmpty())
        return;
    // A name typed without an extension takes that of the kind of file chosen.
    if (QFileInfo(target).suffix().isEmpty()) {
        // For "FLAC (*.flac)" the "*." is found at 6; the text from 7 on is ".flac)", and dropping
        // the bracket leaves ".flac". Without a pattern in the filter, WAV is taken.
        const qsizetype dot = chosenFilter.indexOf(QLatin1String("*."));
        target += dot < 0 ? QStringLiteral(".wav") : chosenFilter.mid(dot + 1).chopped(1);
    }
    // Comes before the question below, so nobody is asked to give up a file for an export that
    // cannot be written.
    if (!AudioFileWriter::knows(target)) {
        m_messages->show(
            &m_window, ProgramName,
            QStringLiteral("%1 cannot be written: Orvalle writes WAV (.wav), FLAC (.flac) and Ogg Vorbis (.ogg) files.")
                .arg(QDir::toNativeSeparators(target)));
        return;
    }
    // Tested on the final name: adding the extension may have turned it into that of an existing
    // file.
    if (QFileInfo::exists(target)
        && !m_dialogs->confirm(
            &m_window, ProgramName,
            QStringLiteral("%1 already exists.\n\nReplace it?").arg(QDir::toNativeSeparators(target))))
        return;
    // The soundfont is settled here; choosing another from the menu later does not change the
    // running export.
    m_export = std::make_unique<BackgroundExport>(songexport::Request{song, target, soundfont()});
    // The view is opened only after these connections and is dropped in finishExport(), so a
    // report that finds none is ignored.
    connect(m_export.get(), &BackgroundExport::progressed, this, [this](double part) {
        if (m_exportView)
            m_exportView->setDone(part);
    });
    // A cancelled export ends here as well, but only a failed one brings a message.
    connect(m_export.get(), &BackgroundExport::finished, this, [this](const songexport::Result& result) {
        finishExport(result.outcome == songexport::Outcome::Failed, result.reason);
    });
    // Cancelling only asks the export to end. m_export stays set until finished() has been
    // handled, so exporting() remains true until then.
    m_exportView = m_progress->open(
        &m_window, ProgramName,
        QStringLiteral("Exporting %1 to %2…").arg(songFile.fileName(), QFileInfo(target).fileName()), [this] {
            if (m_export)
                m_export->cancel();
        });
}

void SoundMenu::finishExport(bool failed, const QString& reason)
{
    // The progress view goes before the message box, so that it does not linger while the user
    // reads the reason.
    m_exportView.reset();
    // The export's thread has ended by now; it is let go once its signal has been handled.
    m_export.release()->deleteLater();
    if (failed)
        m_messages->show(&m_window, ProgramName, QStringLiteral("The export failed: %1.").arg(reason));
    // m_export is already null here, so a listener sees exporting() as false and may start another
    // export.
    emit exportEnded();
}

void SoundMenu::showAbout()
{
    const QString path = soundfont();
    const SoundfontInfo info = SoundfontInfo::read(path);
    // qVersion() tells the version of the Qt library loaded at run time, which can differ from the
    // one built against.
    QString text = QStringLiteral("Orvalle %1\nA small player for Standard MIDI files.\n\n"
                                  "Orvalle is free software under the MIT licence.\n"
                                  "It uses Qt %2, under the GNU LGPL version 3, and FluidSynth, under the GNU LGPL "
                                  "version 2.1 or later.\n\n"
                                  "Soundfont: %3\n%4")
                       .arg(QStringLiteral(ORVALLE_VERSION), QString::fromLatin1(qVersion()), nameOf(path),
                            QDir::toNativeSeparators(path));
    if (!info.copyright.isEmpty())
        text += QStringLiteral("\n%1").arg(info.copyright);
    m_messages->show(&m_window, QStringLiteral("About Orvalle"), text);
}
