#pragma once

#include <QString>

#include <cstdint>

// What the settings file reads from and restores into: the window, its drive
// and folder lists and its two play-mode boxes. Lengths are in twips; the
// window's position is that of its outer frame from the screen's top left
// corner, and its size is the outer size, frame included.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // strPATH: the program's folder, ending in a separator.
    virtual QString programFolder() const = 0;

    virtual double windowLeft() const = 0;
    virtual double windowTop() const = 0;
    virtual void setWindowLeft(double twips) = 0;
    virtual void setWindowTop(double twips) = 0;
    virtual double windowWidth() const = 0;
    virtual double windowHeight() const = 0;
    virtual double screenWidth() const = 0;
    virtual double screenHeight() const = 0;

    // The drive a path lies on, as the drive list names it; empty when none.
    virtual QString driveOf(const QString& path) const = 0;
    // Both run the lists' change handling before they return, and throw when
    // the list refuses the drive or the folder.
    virtual void setDrive(const QString& drive) = 0;
    virtual void setFolder(const QString& path) = 0;
    // The folder list's path.
    virtual QString folder() const = 0;

    // Ticks (index 0 "Repeat", 1 "Random") or clears the box, then runs the
    // boxes' click handling for that index.
    virtual void setPlayMode(int index, bool checked) = 0;
    // flgREPEAT and flgRANDOM: -1 while the mode is on, else 0.
    virtual std::int16_t repeatFlag() const = 0;
    virtual std::int16_t randomFlag() const = 0;
};
