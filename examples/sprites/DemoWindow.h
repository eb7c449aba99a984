#pragma once

#include "modSprite.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <vector>

// The toolkit used the way a game would: a background larger than the view
// scrolls without end under the arrow keys, sprites fly over it on a timer,
// and a click on one of the pictures at the side plays a chime.
class DemoWindow : public SpriteForm {
    Q_OBJECT

public:
    explicit DemoWindow(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // A sprite that keeps its place in the view while the background moves
    // under it; its record position is that place plus the scroll offset.
    struct Flyer {
        SpriteInfo sprite;
        int viewX = 0;
        int viewY = 0;
        int speedX = 0;
        int speedY = 0;
    };

    PictureBox& addBox(int x, int y, int w, int h);
    void layOut();
    void loadChime();
    void addFlyer(PictureBox& source, int x, int y, int speedX, int speedY);
    void saveUnder(const Flyer& flyer);
    void restore(const Flyer& flyer);
    void tick();

    PictureBox* m_view = nullptr;
    std::array<PictureBox*, 2> m_sources{};
    std::array<PictureBox*, 2> m_icons{};
    std::vector<Flyer> m_flyers;
    int m_pendingX = 0;
    int m_pendingY = 0;
    QByteArray m_chime;
    QTemporaryDir m_folder;
    QTimer m_timer;
};
