#pragma once

#include <QFont>

// The program's Japanese gothic face at the given size. Where the face the
// window was designed with is missing, an installed Japanese gothic face
// takes its place, so that Japanese names render as text.
QFont gothicFont(double points);
