#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "FakeSettingsHost.h"
#include "SettingsFile.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A window of the given size on a screen of the given size.
FakeSettingsHost windowOnScreen(double width, double height, double screenWidth, double screenHeight)
{
    FakeSettingsHost host;
    host.width = width;
    host.height = height;
    host.screenW = screenWidth;
    host.screenH = screenHeight;
    return host;
}

// A position read from the file: whole twips in 16 bits, moved back onto the screen where
// the window would stand past its far edge, but never before its start.
bool fitted(double position, double size, double screenSize)
{
    return position == std::floor(position) && position >= 0 && position <= 32767
        && (position + size <= screenSize || position == 0);
}

void restoreInto(FakeSettingsHost& window, const QString& path)
{
    restoreSettings(window, path);
    const bool centred = window.left == (window.screenWidth() - window.windowWidth()) / 2
        && window.top == (window.screenHeight() - window.windowHeight()) / 2;
    fuzzCheck(centred
                  || (fitted(window.left, window.windowWidth(), window.screenWidth())
                      && fitted(window.top, window.windowHeight(), window.screenHeight())),
              "the window is centred or placed from the file within the screen");
    fuzzCheck(window.folders.contains(window.path),
              "a folder the lists accept is shown, the program's own at the least");
    fuzzCheck(window.calls.size() <= 10, "the restore sets each thing a bounded number of times");
}

}  // namespace

int fuzzSettingsFile(const std::uint8_t* data, std::size_t size)
{
    ensureFuzzApplication();
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Inital.dat"));
    {
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                      && file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size))
                          == static_cast<qint64>(size),
                  "the input can be written to a file");
    }
    // A usual screen; one smaller than the window; and one so much smaller that moving the
    // window back onto it leaves 16 bits.
    FakeSettingsHost usual = windowOnScreen(6840, 4980, 15360, 11520);
    FakeSettingsHost small = windowOnScreen(6840, 4980, 4800, 3600);
    FakeSettingsHost tiny = windowOnScreen(40000, 40000, 1000, 1000);
    for (FakeSettingsHost* window : {&usual, &small, &tiny})
        restoreInto(*window, path);
    return 0;
}
