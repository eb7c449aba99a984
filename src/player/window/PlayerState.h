#pragma once

#include <QString>

#include <cstdint>

// The player's variables, owned by the window for its whole life. Truth
// values in 16 bits are -1 for true and 0 for false.
struct PlayerState {
    // The program's folder, always ending in a separator.
    QString strPATH;
    // 1 while stopped (the button reads "Play"), 0 while playing ("Stop").
    std::uint8_t flgSTOP = 0;
    // -1 while "Repeat" is ticked.
    std::int16_t flgREPEAT = 0;
    // -1 while "Random" is ticked.
    std::int16_t flgRANDOM = 0;
    // The shuffle marks: empty, or one character per file-list entry in list
    // order, "o" not yet played in the current cycle and "x" played.
    QString strPLAYED;
};
