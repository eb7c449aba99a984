#pragma once

#include "ScaleContainer.h"
#include "Twips.h"

#include <QWidget>

#include <cstdint>

// A window that measures like a classic form: the ...Twips members are its
// outer frame in twips of the screen, whatever its scale mode, beside
// QWidget's own pixels of its inner area; ScaleWidth and ScaleHeight are its
// inner area in its own scale units, which are also the units its picture
// boxes are placed in. A new form measures in twips, at its screen's twips per
// pixel unless it chooses another.
class Form : public QWidget, public ScaleContainer, public TwipsWindow {
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    double leftTwips() const;
    void setLeftTwips(double left);
    double topTwips() const;
    void setTopTwips(double top);
    double widthTwips() const;
    void setWidthTwips(double width);
    double heightTwips() const;
    void setHeightTwips(double height);

    std::int16_t scaleMode() const override { return m_scaleMode; }
    // Twips (1) or pixels (3); anything else throws std::invalid_argument.
    void setScaleMode(std::int16_t scaleMode);
    double scaleWidth() const;
    double scaleHeight() const;

private:
    std::int16_t m_scaleMode = Twips;
};
