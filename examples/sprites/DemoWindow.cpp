/*
 * Runs three bouncing sprites over a background that the arrow keys scroll, and plays a chime when
 * a picture is clicked. The constructor builds the picture boxes, loads the sound and places the
 * flyers before it starts the timer that drives tick. Each tick takes the sprites off the view,
 * scrolls it, then saves what lies under each sprite's new place and draws it there. A flyer's own
 * position is in view coordinates, while its sprite record uses background coordinates, which are
 * the view's plus intBGX and intBGY.
 */
#include "DemoWindow.h"

#include "BlockTransfer.h"
#include "DemoArt.h"

#include <QFile>
#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr int ViewWidth = 480;
constexpr int ViewHeight = 360;
constexpr int BackgroundWidth = 960;
constexpr int BackgroundHeight = 640;
constexpr int SpriteSize = 32;
constexpr int ScrollStep = 8;
// A step within the source keeps the offset inside it (the wrap corrects once).
constexpr int LargestStep = 64;
constexpr int FrameMilliseconds = 30;
// Templates, work buffer and sources lie right of the window's inner area;
// the sprites' elements go 1500 pixels below their templates, out of sight too.
constexpr int StoreLeft = 700;

} // namespace

DemoWindow::DemoWindow(QWidget* parent)
    : SpriteForm(parent)
{
    setWindowTitle(QStringLiteral("Orvalle sprite demo"));
    setScaleMode(Pixels);
    setFixedSize(660, 380);
    setFocusPolicy(Qt::StrongFocus);
    layOut();
    loadChime();

    // Must come before the flyers, because each of them saves a piece of the view as it is added.
    ScrollBackground(*m_view, picBGOriginal, 0, 0);
    addFlyer(*m_sources[0], 40, 60, 3, 2);
    addFlyer(*m_sources[1], 300, 200, -2, 3);
    addFlyer(*m_sources[0], 200, 40, 4, -3);

    connect(&m_timer, &QTimer::timeout, this, &DemoWindow::tick);
    m_timer.start(FrameMilliseconds);
}

PictureBox& DemoWindow::addBox(int x, int y, int w, int h)
{
    // The window is the box's parent and deletes it, so callers keep plain references and
    // pointers.
    auto* box = new PictureBox(this);
    box->setScaleMode(Pixels);
    box->setGeometryUnits(x, y, w, h);
    return *box;
}

void DemoWindow::layOut()
{
    for (auto* array : {&picSpriteImage, &picSpriteMask, &picSpriteSave}) {
        PictureBox& model = (*array)[0];
        model.setScaleMode(Pixels);
        // The comparisons count as 0 or 1, which puts the three templates at x = 700, 740 and 780;
        // the work buffer follows at 820 and the sources at 860 and 900.
        model.setGeometryUnits(StoreLeft + 40 * (array == &picSpriteMask) + 80 * (array == &picSpriteSave), 0,
                               SpriteSize, SpriteSize);
        model.hide();
    }
    picSpriteWork.setScaleMode(Pixels);
    picSpriteWork.setGeometryUnits(StoreLeft + 120, 0, SpriteSize, SpriteSize);
    picSpriteWork.hide();
    picBGOriginal.setScaleMode(Pixels);
    picBGOriginal.setGeometryUnits(StoreLeft, 100, BackgroundWidth, BackgroundHeight);
    picBGOriginal.setPicture(backgroundPicture(BackgroundWidth, BackgroundHeight));
    picBGOriginal.hide();

    m_view = &addBox(10, 10, ViewWidth, ViewHeight);

    const QImage pictures[] = {ballPicture(), starPicture()};
    // There must be a picture for each element of m_sources, and m_icons is filled by the same
    // index.
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        PictureBox& source = addBox(StoreLeft + 160 + 40 * int(i), 0, SpriteSize, SpriteSize);
        source.setPicture(pictures[i]);
        source.hide();
        m_sources[i] = &source;

        // Four pixels larger than the sprite each way, which leaves room for the border.
        PictureBox& icon = addBox(510, 20 + 60 * int(i), SpriteSize + 4, SpriteSize + 4);
        icon.setBorderStyle(true);
        icon.setPicture(pictures[i]);
        icon.setCursor(Qt::PointingHandCursor);
        m_icons[i] = &icon;
    }

    PictureBox& help = addBox(500, 150, 150, 220);
    help.setBackColor(Qt::black);
    help.setForeColor(Qt::white);
    for (const char* line : {"Arrow keys:", "  scroll the", "  background", "", "Click a picture", "  above: chime"})
        help.print(QString::fromLatin1(line));
}

void DemoWindow::loadChime()
{
    const QString path = m_folder.filePath(QStringLiteral("chime.wav"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(chimeWave());
    // Closing writes out what QFile still buffers, so that the read below finds the whole file.
    file.close();
    ReadWholeFile(path, m_chime);
}

void DemoWindow::addFlyer(PictureBox& source, int x, int y, int speedX, int speedY)
{
    Flyer flyer;
    // The order matters: the sprite is created, its mask made from the key colour, the view under
    // it saved, and only then is it drawn. Saving after drawing would store the sprite itself as
    // background.
    SpriteCreate(flyer.sprite, *this, source, source, *m_view, 0);
    SpriteMakeMask(*this, flyer.sprite.intIndex, colourRef(KeyColour));
    flyer.viewX = x;
    flyer.viewY = y;
    flyer.speedX = speedX;
    flyer.speedY = speedY;
    saveUnder(flyer);
    // View position 40 with the background scrolled by 100 is background position 140.
    SpritePut(*this, flyer.sprite, std::int16_t(x + intBGX), std::int16_t(y + intBGY));
    m_flyers.push_back(flyer);
}

void DemoWindow::saveUnder(const Flyer& flyer)
{
    const SpriteInfo& s = flyer.sprite;
    // Copies from the view at view coordinates; the record's own position would be off by the
    // scroll offset.
    bitBlt(s.hdcSave, 0, 0, s.intSaveWidth, s.intSaveHeight, s.hdcDest, flyer.viewX, flyer.viewY, SRCCOPY);
}

// SpriteRestore copies to the record's position, which is in background
// coordinates; the sprite was drawn at its place in the view.
void DemoWindow::restore(const Flyer& flyer)
{
    // A copy, so the record keeps its background position for the next SpriteMove.
    SpriteInfo drawn = flyer.sprite;
    drawn.intX = std::int16_t(flyer.viewX);
    drawn.intY = std::int16_t(flyer.viewY);
    SpriteRestore(drawn);
}

void DemoWindow::tick()
{
    // Last drawn, first restored: where two sprites overlap, the later one's saved piece holds
    // pixels of the earlier, which the earlier one's restore then replaces.
    for (auto flyer = m_flyers.rbegin(); flyer != m_flyers.rend(); ++flyer)
        restore(*flyer);

    // Kept from before the scroll, so that the sprites can be moved by the change in offset, wrap
    // included.
    const std::int16_t oldX = intBGX;
    const std::int16_t oldY = intBGY;
    if (m_pendingX != 0 || m_pendingY != 0) {
        // Key presses since the last tick are applied as one step of at most 64: ten presses make
        // 80, of which 64 are scrolled and the rest dropped by the reset.
        ScrollBackground(*m_view, picBGOriginal, std::int16_t(std::clamp(m_pendingX, -LargestStep, LargestStep)),
                         std::int16_t(std::clamp(m_pendingY, -LargestStep, LargestStep)));
        m_pendingX = 0;
        m_pendingY = 0;
    }

    for (Flyer& flyer : m_flyers) {
        const int x = flyer.viewX;
        const int y = flyer.viewY;
        // Speed turns round before a step would leave the view, whose limit in x is 480 - 32 =
        // 448: from 447 at speed 3 the sprite goes to 444.
        if (x + flyer.speedX < 0 || x + flyer.speedX > ViewWidth - SpriteSize)
            flyer.speedX = -flyer.speedX;
        if (y + flyer.speedY < 0 || y + flyer.speedY > ViewHeight - SpriteSize)
            flyer.speedY = -flyer.speedY;
        flyer.viewX += flyer.speedX;
        flyer.viewY += flyer.speedY;
        // Done after the earlier flyers are drawn and before this one is, which is the order the
        // reversed restore depends on.
        saveUnder(flyer);
        // The step is in background coordinates: 3 pixels across the view during a scroll of 8 is
        // a move of 11.
        SpriteMove(*this, flyer.sprite, std::int16_t(flyer.viewX - x + intBGX - oldX),
                   std::int16_t(flyer.viewY - y + intBGY - oldY));
    }
}

void DemoWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys only add to the pending scroll; drawing is left to tick, so the view never scrolls with
    // the sprites still on it.
    switch (event->key()) {
    case Qt::Key_Left:
        m_pendingX -= ScrollStep;
        break;
    case Qt::Key_Right:
        m_pendingX += ScrollStep;
        break;
    case Qt::Key_Up:
        m_pendingY -= ScrollStep;
        break;
    case Qt::Key_Down:
        m_pendingY += ScrollStep;
        break;
    default:
        SpriteForm::keyPressEvent(event);
    }
}

void DemoWindow::mousePressEvent(QMouseEvent* event)
{
    // Each icon is tested against the cursor, and -1 is the answer that counts as a hit. The
    // form's own handling follows in either case.
    for (const PictureBox* icon : m_icons)
        if (CursorOverImage(*this, *icon) == -1)
            PlayWaveImage(m_chime);
    SpriteForm::mousePressEvent(event);
}
