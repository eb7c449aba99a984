#pragma once

#include <QString>

// Why the file at path cannot be the synthesizer's soundfont, in a few plain words ("no such
// file", "not a soundfont, or damaged"); empty when it can. Reads its preset data, so it takes
// a few milliseconds for a large soundfont.
QString soundfontProblem(const QString& path);
