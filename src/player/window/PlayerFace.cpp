/*
 * Turns requests from outside the window into calls of the window's own handlers, and reads the
 * answers from the device, the file list and the window's state. No play state is kept here:
 * status() works it out afresh from flgSTOP and the device's mode, and most requests and readings
 * test it first. A change of file goes by selecting an entry and then running listFILE_Click().
 * News travels the other way, the window's signals being passed on as changed() and seeked().
 */
#include "PlayerFace.h"

#include "AutoSizeLabel.h"
#include "DriveList.h"
#include "FileList.h"
#include "FolderEntries.h"
#include "FolderList.h"
#include "SequencerDevice.h"
#include "frmMAIN.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The enumerators' values double as indices into chkTrick, so Repeat must stay 0 and Random 1.
std::size_t boxOf(PlayerFace::PlayMode mode)
{
    return static_cast<std::size_t>(mode);
}

// The entry of list named name, -1 when it has none.
std::int16_t entryNamed(const FileList& list, const QString& name)
{
    for (std::int16_t i = 0; i < list.listCount(); ++i)
        if (list.entry(i) == name)
            return i;
    return -1;
}

}  // namespace

PlayerFace::PlayerFace(frmMAIN& window)
    : QObject(&window), m_window(window)
{
    // StopPlay() closes the device before it emits, so a stop empties m_started and the same file
    // started later counts as new. OpenPlay() closes and reopens without emitting in between, so
    // on Repeat the name survives for noteFileStarted() to compare.
    connect(&window, &frmMAIN::playerStateChanged, this, [this] {
        if (m_window.mmcMIDI->mode() == SequencerDevice::ModeNotOpen)
            m_started.clear();
        emit changed();
    });
    connect(&window, &frmMAIN::fileStarted, this, &PlayerFace::noteFileStarted);
}

PlayerFace::Status PlayerFace::status() const
{
    // flgSTOP is 1 for a paused file as for a stopped one; only the device's mode tells them
    // apart.
    if (m_window.state().flgSTOP == 0)
        return Status::Playing;
    return m_window.mmcMIDI->mode() == SequencerDevice::ModePaused ? Status::Paused : Status::Stopped;
}

void PlayerFace::play()
{
    if (status() == Status::Paused)
        m_window.ResumePlay();
    else if (status() == Status::Stopped)
        m_window.comMAIN_Click();
}

void PlayerFace::pause()
{
    if (status() == Status::Playing)
        m_window.PausePlay();
}

void PlayerFace::playPause()
{
    if (status() == Status::Playing)
        pause();
    else
        play();
}

void PlayerFace::stop()
{
    if (status() != Status::Stopped)
        m_window.StopPlay();
}

bool PlayerFace::seekTo(std::int32_t ms)
{
    // Both ends count as inside: with a length of 72000 ms, 0 and 72000 are taken and 72001 is
    // refused.
    if (!fileOpen() || ms < 0 || ms > m_window.mmcMIDI->length())
        return false;
    m_window.mmcMIDI->setTo(ms);
    m_window.mmcMIDI->setCommand(QStringLiteral("Seek"));
    emit seeked(m_window.mmcMIDI->position());
    return true;
}

double PlayerFace::volume() const
{
    return m_window.mmcMIDI->volume();
}

void PlayerFace::setVolume(double volume)
{
    const double before = m_window.mmcMIDI->volume();
    m_window.mmcMIDI->setVolume(volume);
    // Compared as the device reports it, so a request that leaves the volume where it was sends no
    // changed().
    if (m_window.mmcMIDI->volume() != before)
        emit changed();
}

// Starting the file that already plays again is no change of the file, so
// those who follow the place hear of it as a seek to the beginning.
void PlayerFace::noteFileStarted()
{
    const QString path = m_window.mmcMIDI->fileName();
    if (path == m_started)
        emit seeked(0);
    m_started = path;
}

void PlayerFace::next()
{
    step(1);
}

void PlayerFace::previous()
{
    step(-1);
}

void PlayerFace::step(int direction)
{
    FileList& list = *m_window.listFILE;
    const int count = list.listCount();
    if (count == 0)
        return;
    const int selected = list.listIndex();
    // With 5 entries, a step on from 4 gives (4 + 1 + 5) % 5 = 0 and a step back from 0 gives (0 -
    // 1 + 5) % 5 = 4. Without the added count the latter would be -1, which names no entry.
    const int target = selected < 0 ? (direction > 0 ? 0 : count - 1)
                                    : (selected + direction + count) % count;
    // The selection comes first, as StartPlay() opens whatever entry is selected.
    list.setListIndex(static_cast<std::int16_t>(target));
    m_window.listFILE_Click();
}

bool PlayerFace::playMode(PlayMode mode) const
{
    const PlayerState& state = m_window.state();
    return (mode == PlayMode::Repeat ? state.flgREPEAT : state.flgRANDOM) == -1;
}

// A box checked from code reports no click, so the handler runs once.
void PlayerFace::setPlayMode(PlayMode mode, bool on)
{
    // The handler reads the box's check state, so the box must be set before it runs. Setting
    // Random on also clears the shuffle marks, even if it was on already.
    m_window.chkTrick[boxOf(mode)]->setChecked(on);
    m_window.chkTrick_Click(static_cast<std::int16_t>(boxOf(mode)));
}

bool PlayerFace::openFile(const QString& path)
{
    // The path and its parts are taken apart as text: the system is asked
    // only by the name's bytes, which the path keeps (FileNames.h).
    if (!isRegularFile(path))
        return false;
    const QFileInfo file(path);
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(file.absolutePath()));
    const QString name = file.fileName();
    if (!matchesPattern(m_window.listFILE->pattern(), name))
        return false;
    if (!isListableFolder(folder))
        return false;

    if (m_window.listDIR->path() != folder) {
        try {
            // The drive goes first: its change runs listDRIVE_Change(), which points listDIR at
            // the drive itself and, in the other order, would replace the folder just set.
            m_window.listDRIVE->setDrive(m_window.listDRIVE->driveOf(folder));
            m_window.listDIR->setPath(folder);
        } catch (const DriveRefused&) {
            return false;
        } catch (const PathRefused&) {
            return false;
        }
    } else if (entryNamed(*m_window.listFILE, name) < 0) {
        // A file that came after the folder was read: read it again, as a
        // change of folder would; unless the list is full before its place,
        // where no reading would show it.
        if (m_window.listFILE->pastTheLimit(name))
            return false;
        m_window.listDIR_Change();
    }

    // Looked up only now, because refilling the list can shift its entries or still leave the name
    // out.
    const std::int16_t index = entryNamed(*m_window.listFILE, name);
    if (index < 0)
        return false;
    m_window.listFILE->setListIndex(index);
    m_window.listFILE_Click();
    // The click handler returns nothing, but OpenPlay() sets flgSTOP to 1 when the file cannot be
    // opened.
    return m_window.state().flgSTOP == 0;
}

bool PlayerFace::openFirstPlayable(const QStringList& files)
{
    return std::any_of(files.begin(), files.end(), [this](const QString& file) { return openFile(file); });
}

void PlayerFace::raise()
{
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
}

void PlayerFace::quit()
{
    QMetaObject::invokeMethod(&m_window, &QWidget::close, Qt::QueuedConnection);
}

bool PlayerFace::hasEntries() const
{
    return m_window.listFILE->listCount() > 0;
}

std::int16_t PlayerFace::entry() const
{
    return m_window.listFILE->listIndex();
}

QString PlayerFace::title() const
{
    // While stopped, the caption may hold a failure reason or the notice of a shortened list, so
    // it is not given out as a title.
    return status() != Status::Stopped ? m_window.lblFILENAME->caption() : QString();
}

QString PlayerFace::filePath() const
{
    return status() != Status::Stopped ? m_window.mmcMIDI->fileName() : QString();
}

bool PlayerFace::fileOpen() const
{
    // A file resting at its end, with flgSTOP still 0 and the device in ModeStopped, counts as
    // open.
    return status() != Status::Stopped && m_window.mmcMIDI->mode() != SequencerDevice::ModeNotOpen;
}

std::int32_t PlayerFace::lengthMs() const
{
    return fileOpen() ? m_window.mmcMIDI->length() : 0;
}

std::int32_t PlayerFace::positionMs() const
{
    return fileOpen() ? m_window.mmcMIDI->position() : 0;
}
