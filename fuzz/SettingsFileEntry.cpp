#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "SettingsFile.h"
#include "SettingsHost.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <stdexcept>

namespace {

// A window and a screen of fixed sizes, with lists that accept a few drives and folders and
// refuse every other one by throwing, as the real lists do.
class FakeWindow final : public SettingsHost {
public:
    FakeWindow(double width, double height, double screenWidth, double screenHeight)
        : m_width(width), m_height(height), m_screenWidth(screenWidth), m_screenHeight(screenHeight)
    {
    }

    QString programFolder() const override { return QStringLiteral("/opt/orvalle/"); }
    double windowLeft() const override { return left; }
    double windowTop() const override { return top; }
    void setWindowLeft(double twips) override
    {
        ++calls;
        left = twips;
    }
    void setWindowTop(double twips) override
    {
        ++calls;
        top = twips;
    }
    double windowWidth() const override { return m_width; }
    double windowHeight() const override { return m_height; }
    double screenWidth() const override { return m_screenWidth; }
    double screenHeight() const override { return m_screenHeight; }

    QString driveOf(const QString& path) const override
    {
        return path.startsWith(QLatin1String("/media/usb")) ? QStringLiteral("/media/usb") : QStringLiteral("/");
    }
    void setDrive(const QString& drive) override
    {
        ++calls;
        if (drive != QLatin1String("/") && drive != QLatin1String("/media/usb"))
            throw std::runtime_error("drive refused");
    }
    void setFolder(const QString& path) override
    {
        ++calls;
        if (!acceptedFolders().contains(path))
            throw std::runtime_error("folder refused");
        folderShown = path;
    }
    QString folder() const override { return folderShown; }

    void setPlayMode(int index, bool checked) override
    {
        ++calls;
        fuzzCheck(index == 0 || index == 1, "a play mode is Repeat or Random");
        flags[static_cast<std::size_t>(index)] = checked ? -1 : 0;
    }
    std::int16_t repeatFlag() const override { return flags[0]; }
    std::int16_t randomFlag() const override { return flags[1]; }

    static QSet<QString> acceptedFolders()
    {
        return {QStringLiteral("/opt/orvalle/"), QStringLiteral("/music"), QStringLiteral("/media/usb/songs")};
    }

    double left = 1920;
    double top = 1560;
    QString folderShown;
    std::array<std::int16_t, 2> flags{};
    int calls = 0;

private:
    double m_width;
    double m_height;
    double m_screenWidth;
    double m_screenHeight;
};

// A position read from the file: whole twips in 16 bits, moved back onto the screen where
// the window would stand past its far edge, but never before its start.
bool fitted(double position, double size, double screenSize)
{
    return position == std::floor(position) && position >= 0 && position <= 32767
        && (position + size <= screenSize || position == 0);
}

void restoreInto(FakeWindow& window, const QString& path)
{
    restoreSettings(window, path);
    const bool centred = window.left == (window.screenWidth() - window.windowWidth()) / 2
        && window.top == (window.screenHeight() - window.windowHeight()) / 2;
    fuzzCheck(centred
                  || (fitted(window.left, window.windowWidth(), window.screenWidth())
                      && fitted(window.top, window.windowHeight(), window.screenHeight())),
              "the window is centred or placed from the file within the screen");
    fuzzCheck(FakeWindow::acceptedFolders().contains(window.folderShown),
              "a folder the lists accept is shown, the program's own at the least");
    fuzzCheck(window.calls <= 10, "the restore sets each thing a bounded number of times");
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
    FakeWindow usual(6840, 4980, 15360, 11520);
    FakeWindow small(6840, 4980, 4800, 3600);
    FakeWindow tiny(40000, 40000, 1000, 1000);
    for (FakeWindow* window : {&usual, &small, &tiny})
        restoreInto(*window, path);
    return 0;
}
