/*
 * Keeps a label fitted to its single-line plain text; setCaption() resizes at once, so
 * widthTwips() can be read straight afterwards, without a layout pass.
 */
#include "AutoSizeLabel.h"

#include "Twips.h"

AutoSizeLabel::AutoSizeLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
}

QString AutoSizeLabel::caption() const
{
    return text();
}

void AutoSizeLabel::setCaption(const QString& caption)
{
    setText(caption);
    adjustSize();
}

double AutoSizeLabel::widthTwips() const
{
    return QLabel::width() * twipsPerPixelOf(*this).x;
}
