/*
 * Turns the main window's state into MPRIS player properties, and bus requests into the same calls
 * and clicks the window handles itself. Values are read afresh from the window's flags, file list
 * and MIDI device for each request; only m_announced is kept, the values last compared for the
 * bus. When the window signals a state change, a new reading is set against that map and the
 * differing values go to the service.
 */
#include "MprisPlayerAdaptor.h"

#include "AutoSizeLabel.h"
#include "FileList.h"
#include "MprisNames.h"
#include "MprisService.h"
#include "SequencerDevice.h"
#include "frmMAIN.h"

#include <QCheckBox>
#include <QUrl>

namespace {

// These are positions in the window's chkTrick array and are also passed to chkTrick_Click, so
// they have to follow the order of the boxes there.
constexpr std::size_t RepeatBox = 0;
constexpr std::size_t RandomBox = 1;

const QString TrackPathPrefix = QStringLiteral("/org/orvalle/Orvalle/Track/");

// The flag alone is not enough: it can say playing while the device has no file open, and then
// there is no length or position to read.
bool devicePlays(const frmMAIN& window)
{
    return window.state().flgSTOP == 0 && window.mmcMIDI->mode() != SequencerDevice::ModeNotOpen;
}

}  // namespace

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), m_service(service)
{
    // Read before the connection is made, so the first change is compared with the state at the
    // start. Against an empty map every property would look changed.
    m_announced = announcedProperties();
    connect(&service.window(), &frmMAIN::playerStateChanged, this,
            &MprisPlayerAdaptor::announceChanges);
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service.window().state().flgSTOP == 0 ? QStringLiteral("Playing")
                                                   : QStringLiteral("Stopped");
}

QString MprisPlayerAdaptor::loopStatus() const
{
    // The mode flags hold -1 when on; a plain 1 would read as off.
    return m_service.window().state().flgREPEAT == -1 ? QStringLiteral("Track")
                                                      : QStringLiteral("None");
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    // Other text matches neither branch and is dropped without an error. A client that writes
    // "Playlist" reads back "None".
    if (status == QLatin1String("Track"))
        setPlayMode(RepeatBox, true);
    else if (status == QLatin1String("None") || status == QLatin1String("Playlist"))
        setPlayMode(RepeatBox, false);
}

bool MprisPlayerAdaptor::shuffle() const
{
    return m_service.window().state().flgRANDOM == -1;
}

void MprisPlayerAdaptor::setShuffle(bool on)
{
    setPlayMode(RandomBox, on);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    const frmMAIN& window = m_service.window();
    // The empty map also differs from the one last announced for a track, so a stop tells the bus
    // that the track is gone.
    if (window.state().flgSTOP != 0)
        return {};
    QVariantMap data;
    data.insert(QStringLiteral("mpris:trackid"),
                QVariant::fromValue(QDBusObjectPath(
                    TrackPathPrefix + QString::number(window.listFILE->listIndex()))));
    data.insert(QStringLiteral("xesam:title"), window.lblFILENAME->caption());
    data.insert(QStringLiteral("xesam:url"),
                QUrl::fromLocalFile(window.mmcMIDI->fileName()).toString(QUrl::FullyEncoded));
    // A file that could not be opened has no length to tell.
    if (devicePlays(window))
        data.insert(QStringLiteral("mpris:length"),
                    static_cast<qlonglong>(window.mmcMIDI->length()) * 1000);
    return data;
}

qlonglong MprisPlayerAdaptor::position() const
{
    const frmMAIN& window = m_service.window();
    // Milliseconds become microseconds: 2500 gives 2500000. The cast comes before the product,
    // since 32 bits would overflow after some 35 minutes.
    return devicePlays(window) ? static_cast<qlonglong>(window.mmcMIDI->position()) * 1000 : 0;
}

bool MprisPlayerAdaptor::hasEntries() const
{
    return m_service.window().listFILE->listCount() > 0;
}

void MprisPlayerAdaptor::PlayPause()
{
    m_service.window().comMAIN_Click();
}

void MprisPlayerAdaptor::Play()
{
    // While something plays the request is dropped, so StartPlay is not called on top of a running
    // file.
    if (m_service.window().state().flgSTOP != 0)
        m_service.window().StartPlay();
}

void MprisPlayerAdaptor::Pause()
{
    m_service.window().StopPlay();
}

void MprisPlayerAdaptor::Stop()
{
    m_service.window().StopPlay();
}

void MprisPlayerAdaptor::Next()
{
    step(1);
}

void MprisPlayerAdaptor::Previous()
{
    step(-1);
}

void MprisPlayerAdaptor::Seek(qlonglong)
{
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath&, qlonglong)
{
}

void MprisPlayerAdaptor::OpenUri(const QString&)
{
}

void MprisPlayerAdaptor::step(int direction)
{
    frmMAIN& window = m_service.window();
    const int count = window.listFILE->listCount();
    // The remainder below would otherwise divide by zero.
    if (count == 0)
        return;
    const int selected = window.listFILE->listIndex();
    int target = 0;
    // With nothing selected, Next takes the first entry and Previous the last. Otherwise count is
    // added before the remainder, because C++ keeps a negative sign: in a list of 5, back from 0
    // is (0 - 1 + 5) % 5 = 4, and on from 4 is (4 + 1 + 5) % 5 = 0.
    if (selected < 0)
        target = direction > 0 ? 0 : count - 1;
    else
        target = (selected + direction + count) % count;
    // The click handler is given no row, so the selection has to be set before it runs.
    window.listFILE->setListIndex(static_cast<std::int16_t>(target));
    window.listFILE_Click();
}

// Only a change is a click: writing the value a box already has leaves the
// play modes, and the shuffle marks with them, as they are.
void MprisPlayerAdaptor::setPlayMode(std::size_t index, bool checked)
{
    frmMAIN& window = m_service.window();
    QCheckBox* box = window.chkTrick[index];
    if ((box->checkState() == Qt::Checked) == checked)
        return;
    // The handler receives only the index, so the box must already show its new state.
    box->setChecked(checked);
    window.chkTrick_Click(static_cast<std::int16_t>(index));
}

QVariantMap MprisPlayerAdaptor::announcedProperties() const
{
    const bool entries = hasEntries();
    // Position is left out: it moves while a file plays, so each comparison would find a change.
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("LoopStatus"), loopStatus()},
        {QStringLiteral("Shuffle"), shuffle()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanGoNext"), entries},
        {QStringLiteral("CanGoPrevious"), entries},
        {QStringLiteral("CanPlay"), entries},
    };
}

// The window says only that something may have changed; the bus hears of
// the properties whose values differ from what it was last told.
void MprisPlayerAdaptor::announceChanges()
{
    const QVariantMap now = announcedProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // Replaced before the service is called, and also when nothing differs, so a change is told
    // once.
    m_announced = now;
    if (!changed.isEmpty())
        m_service.announce(MprisNames::PlayerInterface, changed);
}
