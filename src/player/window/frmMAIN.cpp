#include "frmMAIN.h"

#include "AutoSizeLabel.h"
#include "DriveList.h"
#include "FileList.h"
#include "FileNames.h"
#include "FolderList.h"
#include "FormPlacement.h"
#include "GothicFont.h"
#include "IntegerRules.h"
#include "MessageDialog.h"
#include "PictureBox.h"
#include "PlayerFace.h"
#include "ProgramFolder.h"
#include "RandomSource.h"
#include "SettingsLocation.h"
#include "SequencerDevice.h"
#include "Shuffle.h"
#include "Twips.h"
#include "Volumes.h"
#include "WindowFrame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

const QColor FormBackground(64, 0, 64);
const QColor BarBackground(0, 0, 128);
const QColor BarColour(255, 0, 0);

constexpr double WindowFontPoints = 9.75;
constexpr double TitleFontPoints = 24.0;

void paint(QWidget& control, const QColor& background, const QColor& text)
{
    QPalette colours = control.palette();
    // Buttons, check boxes among them, fill with the button colour.
    colours.setColor(control.backgroundRole(), background);
    colours.setColor(control.foregroundRole(), text);
    control.setPalette(colours);
    control.setAutoFillBackground(true);
}

// Draws once for a cue and the shuffle it foresees: a cue keeps the number drawn, and the
// shuffle at the end uses it up.
class DrawnAhead final : public RandomSource {
public:
    DrawnAhead(RandomSource& source, std::optional<float>& drawn, bool usedUp)
        : m_source(source), m_drawn(drawn), m_usedUp(usedUp)
    { }
    float next() override
    {
        const float r = m_drawn ? *m_drawn : m_source.next();
        m_drawn = r;
        if (m_usedUp)
            m_drawn.reset();
        return r;
    }

private:
    RandomSource& m_source;
    std::optional<float>& m_drawn;
    bool m_usedUp;
};

// The control under the name the handlers know it by.
template <typename Control>
Control* named(Control* control, const QString& name)
{
    control->setObjectName(name);
    return control;
}

// Where a control lies at design, in twips.
struct ControlPlace {
    QWidget* control;
    double left;
    double top;
    double width;
    double height;
};

// Why a file could not be played, in a few words after its title.
QString openFailureReason(std::int32_t error)
{
    switch (error) {
    case SequencerDevice::ErrorNotMidi: return QStringLiteral("not a MIDI file");
    case SequencerDevice::ErrorDamaged: return QStringLiteral("damaged");
    case SequencerDevice::ErrorTooLarge: return QStringLiteral("too large");
    default: return QStringLiteral("cannot be read");
    }
}

}  // namespace

frmMAIN::frmMAIN(PlayerEnvironment environment, QWidget* parent)
    : QWidget(parent), m_env(std::move(environment))
{
    if (m_env.twipsPerPixel > 0.0)
        chooseTwipsPerPixel(TwipsPerPixel{m_env.twipsPerPixel, m_env.twipsPerPixel});
    if (!m_env.volumes)
        m_env.volumes = std::make_shared<MountedVolumes>();
    if (!m_env.messages)
        m_env.messages = std::make_shared<ModalMessageDialog>();
    if (!m_env.frame)
        m_env.frame = std::make_shared<WindowManagerFrame>();
    if (m_env.programFolder.isEmpty()) {
        const ProgramPlace place = programPlace(programFolder());
        m_env.programFolder = place.folder;
        m_env.settingsFile = place.settingsFile;
    }
    if (m_env.screenTwips.isEmpty())
        m_env.screenTwips = screenSizeTwips(*this);

    m_face = new PlayerFace(*this);
    setAcceptDrops(true);
    buildControls();
    describeControls();
    connectEvents();
    Form_Load();
    // Once the settings file's place is known, beside which the choices are kept.
    buildSoundMenu();
}

frmMAIN::~frmMAIN() = default;

void frmMAIN::buildControls()
{
    setWindowTitle(QStringLiteral("Orvalle"));
    makeFixedSingleWindow(*this, 6720, 4290);
    paint(*this, FormBackground, palette().color(QPalette::WindowText));
    setFont(gothicFont(WindowFontPoints));

    listDRIVE = named(new DriveList(m_env.volumes, this), QStringLiteral("listDRIVE"));
    listDIR = named(new FolderList(m_env.volumes, this), QStringLiteral("listDIR"));
    listFILE = named(new FileList(this), QStringLiteral("listFILE"));
    // Every name the desktop gives a MIDI file, since it offers this program for all of them.
    listFILE->setPattern(QStringLiteral("*.mid;*.midi;*.kar;*.rmi"));
    comMAIN = named(new QPushButton(QStringLiteral("Play"), this), QStringLiteral("comMAIN"));

    picLABEL = named(new PictureBox(this), QStringLiteral("picLABEL"));
    picLABEL->setBorderStyle(true);
    picLABEL->setScaleMode(PictureBox::Pixels);
    picLABEL->setBackColor(Qt::black);

    picFILENAME = named(new PictureBox(picLABEL), QStringLiteral("picFILENAME"));
    picFILENAME->setScaleMode(PictureBox::Pixels);
    picFILENAME->setBackColor(Qt::black);
    picFILENAME->setForeColor(Qt::white);
    picFILENAME->setFont(gothicFont(TitleFontPoints));

    picTIME = named(new PictureBox(this), QStringLiteral("picTIME"));
    picTIME->setBorderStyle(true);
    picTIME->setScaleMode(PictureBox::Pixels);
    picTIME->setBackColor(BarBackground);

    const std::array<const char*, 2> boxCaptions = {"Repeat", "Random"};
    for (std::size_t i = 0; i < chkTrick.size(); ++i) {
        chkTrick[i] = named(new QCheckBox(QString::fromLatin1(boxCaptions[i]), this),
                            QStringLiteral("chkTrick%1").arg(i));
        paint(*chkTrick[i], FormBackground, Qt::white);
    }

    timLABEL = named(new QTimer(this), QStringLiteral("timLABEL"));
    timLABEL->setInterval(100);
    m_wake = new QTimer(this);
    m_wake->setSingleShot(true);
    m_wake->setTimerType(Qt::PreciseTimer);

    // The device has no face of its own: the program uses none of its buttons.
    mmcMIDI = named(m_env.device ? m_env.device.release() : new SequencerDevice(), QStringLiteral("mmcMIDI"));
    mmcMIDI->setParent(this);

    lblFILENAME = named(new AutoSizeLabel(this), QStringLiteral("lblFILENAME"));
    lblFILENAME->setFont(gothicFont(TitleFontPoints));
    QPalette labelColours = lblFILENAME->palette();
    labelColours.setColor(QPalette::WindowText, Qt::white);
    lblFILENAME->setPalette(labelColours);

    // In twips of the client area, picFILENAME's of the frame's inner area; picture
    // boxes with their border. The device has no face and no place.
    const ControlPlace layout[] = {
        // control     left   top  width height
        {listDRIVE,     120, 1560, 2895,  315},
        {listDIR,       120, 2100, 2895, 2055},
        {listFILE,     3120, 1560, 3495, 2595},
        {comMAIN,       120,  720, 6495,  375},
        {picLABEL,      120,  120, 6495,  540},
        {picFILENAME,     0,    0,  100,  480},
        {picTIME,       120, 1320, 6480,  150},
        {chkTrick[0],   120, 1080,  975,  195},
        {chkTrick[1],  1080, 1080,  975,  195},
        {lblFILENAME,   120, 5280,  240,  495},
    };
    for (const ControlPlace& place : layout)
        placeInTwips(*place.control, place.left, place.top, place.width, place.height);

    // Only the controls that take the focus on this platform are in the order.
    setTabOrder(listDRIVE, listDIR);
    setTabOrder(listDIR, listFILE);
    setTabOrder(listFILE, comMAIN);
    setTabOrder(comMAIN, chkTrick[0]);
    setTabOrder(chkTrick[0], chkTrick[1]);
}

void frmMAIN::connectEvents()
{
    connect(comMAIN, &QPushButton::clicked, this, &frmMAIN::comMAIN_Click);
    connect(listFILE, &FileList::userSelected, this, &frmMAIN::listFILE_Click,
            Qt::DirectConnection);
    connect(listDRIVE, &DriveList::driveChanged, this, &frmMAIN::listDRIVE_Change,
            Qt::DirectConnection);
    connect(listDIR, &FolderList::pathChanged, this, &frmMAIN::listDIR_Change,
            Qt::DirectConnection);
    for (std::size_t i = 0; i < chkTrick.size(); ++i) {
        const auto index = static_cast<std::int16_t>(i);
        connect(chkTrick[i], &QCheckBox::clicked, this, [this, index] { chkTrick_Click(index); });
    }
    connect(timLABEL, &QTimer::timeout, this, &frmMAIN::timLABEL_Timer);
    connect(picTIME, &PictureBox::mouseDown, this,
            [this](Qt::MouseButton button, double x, double) { picTIME_MouseDown(button, x); });
    connect(picTIME, &PictureBox::mouseMove, this,
            [this](Qt::MouseButtons buttons, double x, double) { picTIME_MouseMove(buttons, x); });
    connect(m_wake, &QTimer::timeout, this, [this] {
        timLABEL->start();
        timLABEL_Timer();
    });
    connect(mmcMIDI, &SequencerDevice::SequencerNotify, this, &frmMAIN::mmcMIDI_SequencerNotify);
    connect(mmcMIDI, &SequencerDevice::nextWanted, this, [this] {
        m_nextWanted = true;
        CueNext();
    });
    connect(this, &frmMAIN::playerStateChanged, this, &frmMAIN::describePlaying);
}

void frmMAIN::Form_Load()
{
    // The caller has already made sure that no other instance runs.
    if (!m_env.random)
        m_env.random = std::make_shared<ClockSeededRandom>();
    m_state.strPATH = withTrailingSeparator(m_env.programFolder);
    mmcMIDI->setDeviceType(QStringLiteral("Sequencer"));
    StopPlay();
    RestoreSettings();
    if (m_env.tickTimer)
        timLABEL->start();
}

void frmMAIN::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void frmMAIN::Form_Unload()
{
    mmcMIDI->setCommand(QStringLiteral("Stop"));
    mmcMIDI->setCommand(QStringLiteral("Close"));
    // The position is read afterwards, and must be that of the normal window.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) {
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        repaint();
    }
    SaveSettings();
    // No file of the program stays open beyond the call that uses it, so
    // there is none left to close here.
}

void frmMAIN::StopPlay()
{
    m_nextWanted = false;
    mmcMIDI->setCommand(QStringLiteral("Stop"));
    mmcMIDI->setCommand(QStringLiteral("Close"));
    picFILENAME->cls();
    comMAIN->setText(QStringLiteral("Play"));
    m_state.flgSTOP = 1;
    m_notPlayable.clear();
    emit playerStateChanged();
}

void frmMAIN::StartPlay()
{
    if (listFILE->listCount() == 0)
        return;
    if (listFILE->listIndex() == -1)
        listFILE->setListIndex(0);
    if (!OpenPlay())
        return;
    comMAIN->setText(QStringLiteral("Stop"));
    m_state.flgSTOP = 0;
    emit playerStateChanged();
}

bool frmMAIN::OpenPlay()
{
    m_nextWanted = false;
    mmcMIDI->setCommand(QStringLiteral("Stop"));
    mmcMIDI->setCommand(QStringLiteral("Close"));
    mmcMIDI->setFileName(joinPath(listDIR->path(), listFILE->fileName()));
    mmcMIDI->setCommand(QStringLiteral("Open"));
    if (mmcMIDI->error() != SequencerDevice::ErrorNone) {
        // Silence under a "Stop" button would look like a file that plays: the player stops
        // and the strip says why, also for an advance that nobody watches.
        comMAIN->setText(QStringLiteral("Play"));
        m_state.flgSTOP = 1;
        SetUpTitle(QStringLiteral(" — ") + openFailureReason(mmcMIDI->error()));
        m_notPlayable = lblFILENAME->caption();
        emit playerStateChanged();
        return false;
    }
    mmcMIDI->setCommand(QStringLiteral("Play"));
    m_tickedSinceOpen = false;
    m_advanceWaiting = false;
    emit fileStarted();
    SetUpTitle(QString());
    m_notPlayable.clear();
    emit playerStateChanged();
    return true;
}

void frmMAIN::SetUpTitle(const QString& reason)
{
    lblFILENAME->setCaption(shownName(listFILE->fileName()));
    const QString caption = lblFILENAME->caption();
    // Every entry ends in one of the pattern's extensions, so its last full stop begins it.
    ShowInStrip(caption.left(caption.lastIndexOf(QLatin1Char('.'))) + reason);
}

void frmMAIN::ShowInStrip(const QString& text)
{
    lblFILENAME->setCaption(text);
    picFILENAME->cls();
    picFILENAME->setLeftUnits(picLABEL->scaleWidth());
    // The label's width in twips, taken as pixels: the strip is that much
    // wider than the title, so the frame stays dark a while between passes.
    picFILENAME->setWidthUnits(lblFILENAME->widthTwips());
    picFILENAME->print(lblFILENAME->caption());
    wakeTimer();
}

void frmMAIN::comMAIN_Click()
{
    if (m_state.flgSTOP == 0)
        StopPlay();
    else if (mmcMIDI->mode() == SequencerDevice::ModePaused)
        ResumePlay();
    else
        StartPlay();
}

void frmMAIN::listFILE_Click()
{
    StartPlay();
}

void frmMAIN::listDRIVE_Change()
{
    try {
        listDIR->setPath(listDRIVE->drive());
    } catch (const PathRefused&) {
        m_env.messages->show(this, QStringLiteral("Orvalle"),
                             QStringLiteral("指定したドライブが見つかりません"));
        // Back to the drive of the folder still shown. If that drive cannot be
        // read either, the nested change shows the message once more and
        // then finds the drive list already there, so it ends.
        try {
            listDRIVE->setDrive(listDRIVE->driveOf(listDIR->path()));
        } catch (const DriveRefused&) {
        }
    }
}

void frmMAIN::listDIR_Change()
{
    listFILE->setPath(listDIR->path());
    StopPlay();
    m_state.strPLAYED.clear();
    // Told once, where the title would scroll, rather than left to be guessed from a list
    // that ends early.
    if (listFILE->cutShort())
        ShowInStrip(QStringLiteral("Only the first %1 files of this folder are listed").arg(FileList::MaxEntries));
    emit playerStateChanged();
}

void frmMAIN::chkTrick_Click(std::int16_t index)
{
    if (index < 0 || index >= static_cast<std::int16_t>(chkTrick.size()))
        return;
    const bool checked = chkTrick[static_cast<std::size_t>(index)]->checkState() == Qt::Checked;
    if (index == 0) {
        m_state.flgREPEAT = checked ? -1 : 0;
    } else if (checked) {
        m_state.flgRANDOM = -1;
        m_state.strPLAYED.clear();
    } else {
        m_state.flgRANDOM = 0;
    }
    emit playerStateChanged();
    // A file that rests at its end goes on as the modes now say; one whose end is still to
    // be heard has what follows cued afresh.
    if (m_state.flgSTOP == 0) {
        mmcMIDI_SequencerNotify();
        CueNext();
    }
}

void frmMAIN::timLABEL_Timer()
{
    m_tickedSinceOpen = true;
    if (std::exchange(m_advanceWaiting, false))
        mmcMIDI_SequencerNotify();
    describePlaying();
    if (picFILENAME->leftUnits() + picFILENAME->widthUnits() > -1)
        picFILENAME->setLeftUnits(picFILENAME->leftUnits() - 1);
    else
        picFILENAME->setLeftUnits(picLABEL->scaleWidth());
    drawBar();
    restTimerWhenIdle();
}

void frmMAIN::drawBar()
{
    picTIME->cls();
    // Both readings are always made, as the device expects.
    const bool nothingOpen = mmcMIDI->mode() == SequencerDevice::ModeNotOpen;
    const bool ended = mmcMIDI->mode() == SequencerDevice::ModeStopped;
    if (nothingOpen || ended)
        return;
    const double w = picTIME->scaleWidth();
    const std::int32_t length = mmcMIDI->length();
    const std::int32_t position = mmcMIDI->position();
    const double h = picTIME->scaleHeight();
    // A file with no playing time has no proportion to show.
    if (length == 0)
        return;
    const double x = w / length * position;
    picTIME->fillBox(0, 0, x, h, BarColour);
}

bool frmMAIN::AdvancesAtEnd() const
{
    // A file of no playing time that follows itself would end again at once, unheard, and be
    // read again as often as the sound output can report an end: it rests at its end instead,
    // which sounds the same. A change of the play modes lets it go on.
    return !(mmcMIDI->length() == 0 && (m_state.flgREPEAT == -1 || listFILE->listCount() == 1));
}

std::int16_t frmMAIN::NextEntry(QString& marks, RandomSource& random) const
{
    // Repeat: the selection stays, and the entry that has ended plays again.
    if (m_state.flgREPEAT == -1)
        return listFILE->listIndex();
    if (m_state.flgRANDOM == -1) {
        const std::int16_t next = shuffleNext(marks, listFILE->listIndex(), listFILE->listCount(), random);
        return next >= 0 ? next : listFILE->listIndex();
    }
    if (add16(listFILE->listIndex(), 1) < listFILE->listCount())
        return add16(listFILE->listIndex(), 1);
    return 0;
}

void frmMAIN::CueNext()
{
    if (!m_nextWanted || m_state.flgSTOP != 0 || mmcMIDI->mode() != SequencerDevice::ModePlaying || !AdvancesAtEnd())
        return;
    // A file shorter than a tick may end before one, and then its advance waits for it.
    if (mmcMIDI->length() < timLABEL->interval())
        return;
    // Foreseen on a copy of the marks: the notification marks them itself.
    QString marks = m_state.strPLAYED;
    DrawnAhead random(*m_env.random, m_drawnAhead, false);
    const std::int16_t next = NextEntry(marks, random);
    if (next < 0 || next >= listFILE->listCount())
        return;
    mmcMIDI->setNextFileName(joinPath(listDIR->path(), listFILE->entry(next)));
    mmcMIDI->setCommand(QStringLiteral("Cue"));
}

void frmMAIN::mmcMIDI_SequencerNotify()
{
    if (mmcMIDI->mode() != SequencerDevice::ModeStopped || !AdvancesAtEnd())
        return;
    if (!m_tickedSinceOpen) {
        m_advanceWaiting = true;
        return;
    }
    DrawnAhead random(*m_env.random, m_drawnAhead, true);
    const std::int16_t next = NextEntry(m_state.strPLAYED, random);
    if (next != listFILE->listIndex())
        listFILE->setListIndex(next);
    OpenPlay();
}
