#pragma once

#include "SequencerDevice.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class FileDialogs;
class MessageDialog;
class OutputDevices;
class PopupMenu;
class RandomSource;
class VolumeSource;
class WindowFrame;
class WorkProgress;

// What the window takes from the machine. Every member left empty is taken
// from the real machine; tests fill them to drive the window exactly.
struct PlayerEnvironment {
    std::unique_ptr<SequencerDevice> device;      // the system's sequencer
    std::shared_ptr<RandomSource> random;         // seeded from the clock at start-up
    std::shared_ptr<const VolumeSource> volumes;  // the mounted file systems
    std::shared_ptr<MessageDialog> messages;      // modal message boxes
    std::shared_ptr<WindowFrame> frame;           // the window manager's frame around the window
    std::shared_ptr<PopupMenu> menus;  // the context menu
    std::shared_ptr<FileDialogs> dialogs;  // file dialogs and yes-or-no questions
    std::shared_ptr<WorkProgress> progress;  // the progress of an export
    std::shared_ptr<OutputDevices> outputs;  // the sound devices to choose between
    QStringList soundfontFolders;  // where soundfonts are found: the system's folders
    QString soundfont;  // played this run in place of the one chosen (--soundfont)
    QString programFolder;                        // the program's folder: the copy's own, or its installed samples
    QString settingsFile;                         // "Inital.dat": where the copy keeps it, else beside programFolder
    QSizeF screenTwips;                           // the size of the window's screen
    double twipsPerPixel = 0.0;                   // > 0 replaces the screen's for this window (Twips.h)
    bool tickTimer = true;                        // false: the caller runs the ticks
};
