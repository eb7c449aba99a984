#pragma once

#include <QWidget>

// The sunken single border of a picture box, drawn as a ring just outside the
// box on the box's container. The box itself is only its inner area, so its
// children are placed from, and clipped by, the inner edge.
class BorderFrame : public QWidget {
public:
    static constexpr int Thickness = 2;

    explicit BorderFrame(QWidget* container);

    // Surrounds inner (container coordinates) with the ring.
    void surround(const QRect& inner);

protected:
    void paintEvent(QPaintEvent* event) override;
};
