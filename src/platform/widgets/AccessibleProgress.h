#pragma once

#include <QString>

class QWidget;

// Tells assistive technology, such as a screen reader, that widget shows how
// far something has come: a progress bar whose value runs from 0 to maximum,
// read out as text. The first call makes the widget one; call it before the
// widget is first asked for, and again whenever the value changes.
void setAccessibleProgress(QWidget& widget, double value, double maximum, const QString& text);
