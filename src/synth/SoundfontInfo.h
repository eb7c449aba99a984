#pragma once

#include <QString>

// What a soundfont says of itself in its INFO chunk, as a menu and an About box show it.
struct SoundfontInfo {
    QString name;  // INAM
    QString copyright;  // ICOP
    QString engineers;  // IENG
    QString comment;  // ICMT

    // The INFO chunk of the soundfont at path; empty fields where it has none, or where the
    // file is no soundfont. Reads only the chunk, a few kilobytes at its start.
    static SoundfontInfo read(const QString& path);
};
