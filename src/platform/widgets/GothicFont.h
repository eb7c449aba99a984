#pragma once

#include <QFont>

#include <thread>

// The program's Japanese gothic face at the given size. Where the face the
// window was designed with is missing, an installed Japanese gothic face
// takes its place, so that Japanese names render as text.
QFont gothicFont(double points);

// Reading the installed fonts and finding the gothic face among them takes
// the longest part of a first showing of the window. Qt's font database may
// be used from any thread, so this reads them on a thread of its own while the
// window is being built; the first text laid out then finds them read.
// Needs the application object; waits for the thread when destroyed.
class GothicFontPreparation {
public:
    GothicFontPreparation();
    ~GothicFontPreparation();
    GothicFontPreparation(const GothicFontPreparation&) = delete;
    GothicFontPreparation& operator=(const GothicFontPreparation&) = delete;

private:
    std::thread m_thread;
};
