#pragma once

#include <QLabel>

// A label that takes the size of its caption in its font whenever the
// caption is set, as a measuring rule for text.
class AutoSizeLabel : public QLabel {
    Q_OBJECT
public:
    explicit AutoSizeLabel(QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& caption);
    // The width in twips, the unit of the window it lies on.
    double widthTwips() const;
};
