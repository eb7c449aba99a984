#pragma once

#include <QString>

// The soundfonts installed beside the synthesizer's default one (Debian puts
// its General MIDI soundfonts in one folder).

// The path of name in that folder, whether or not it is there.
QString soundfontBeside(const QString& name);

// The small soundfont (TimGM6mb), which keeps the tests fast; else the default one.
QString smallSoundfont();

// The large soundfont, with the bank variations and drum kits that fallbacks
// need; empty when it is not installed.
QString largeSoundfont();
