// The baseline of the start-up measurement: an empty Qt window of the player's size and
// nothing else, shown as soon as the application exists.
#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    // The player's window is 6720 by 4290 twips.
    const double twipsPerPixel = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInch();
    window.setFixedSize(static_cast<int>(6720 / twipsPerPixel + 0.5), static_cast<int>(4290 / twipsPerPixel + 0.5));
    window.show();
    return app.exec();
}
