#pragma once

#include <QMargins>

class QWidget;

// The frame, in pixels, that the window manager puts around a top-level
// window: a title bar and borders that are not part of the window's own
// area. Before a window is first shown Qt cannot tell it, yet placing the
// window on the screen by its outer size needs it then.
class WindowFrame {
public:
    virtual ~WindowFrame() = default;

    // The frame the window manager will give window (which is not yet
    // shown); none where there is no window manager or it does not say.
    virtual QMargins expectedFrame(QWidget& window) = 0;
};

// Asks the window manager. On X11 it is asked the way the desktop standards
// provide (_NET_REQUEST_FRAME_EXTENTS, answered in _NET_FRAME_EXTENTS), for a
// never shown stand-in of the window's size and resizability, which every
// common window manager answers before mapping it; no manager, or one that
// has not answered within a fraction of a second, counts as giving no frame. Elsewhere (the offscreen platform, Wayland, where clients do not
// place their windows) there is no frame to allow for.
class WindowManagerFrame final : public WindowFrame {
public:
    QMargins expectedFrame(QWidget& window) override;
};
