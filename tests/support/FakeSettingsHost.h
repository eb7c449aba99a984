/*
 * Keeps a window's position, drive, folder and play mode in plain fields, which a test can set
 * beforehand and read back afterwards. Each setter writes an entry to calls before it can refuse,
 * so refused attempts show up there too. Assigning a field directly leaves no entry. The drive and
 * the folder are kept apart: setting one does not move the other.
 */
#pragma once

#include "SettingsHost.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <stdexcept>

// A window on a screen of known size, with lists that offer a fixed set of
// drives and folders and refuse every other one by throwing, as the real
// lists do. It notes every change in calls, in order.
class FakeSettingsHost : public SettingsHost {
public:
    QString programPath = QStringLiteral("/opt/orvalle/");
    // All six sizes are in twips. At 15 twips a pixel the screen is 1024 by 768.
    double left = 1920;
    double top = 1560;
    double width = 6840;
    double height = 4980;
    double screenW = 15360;
    double screenH = 11520;
    QStringList drives{QStringLiteral("/"), QStringLiteral("/media/usb")};
    QSet<QString> folders{QStringLiteral("/opt/orvalle/"), QStringLiteral("/music"), QStringLiteral("/media/usb/songs")};
    QString drive;
    QString path;
    bool boxes[2] = {false, false};
    std::int16_t flags[2] = {0, 0};
    QStringList calls;

    QString programFolder() const override { return programPath; }
    double windowLeft() const override { return left; }
    double windowTop() const override { return top; }
    void setWindowLeft(double twips) override
    {
        left = twips;
        calls << QStringLiteral("left %1").arg(twips);
    }
    void setWindowTop(double twips) override
    {
        top = twips;
        calls << QStringLiteral("top %1").arg(twips);
    }
    double windowWidth() const override { return width; }
    double windowHeight() const override { return height; }
    double screenWidth() const override { return screenW; }
    double screenHeight() const override { return screenH; }

    QString driveOf(const QString& p) const override
    {
        // The longest matching drive wins, because "/" begins every absolute path:
        // "/media/usb/songs" matches both drives and gives "/media/usb". A path that no drive
        // begins gives an empty string.
        QString best;
        for (const QString& d : drives)
            if (p.startsWith(d) && d.size() > best.size())
                best = d;
        return best;
    }
    void setDrive(const QString& d) override
    {
        calls << QStringLiteral("drive %1").arg(d);
        // A refusal leaves the earlier drive in place, so a caller that catches the exception can
        // go on from it.
        if (!drives.contains(d))
            throw std::runtime_error("drive refused");
        drive = d;
    }
    void setFolder(const QString& p) override
    {
        calls << QStringLiteral("folder %1").arg(p);
        if (!folders.contains(p))
            throw std::runtime_error("folder refused");
        path = p;
    }
    QString folder() const override { return path; }

    void setPlayMode(int index, bool checked) override
    {
        // The index goes straight into two arrays of two, so any other value ends the test run
        // here.
        if (index != 0 && index != 1)
            qFatal("a play mode is Repeat (0) or Random (1), not %d", index);
        calls << QStringLiteral("box %1 %2").arg(index).arg(checked ? 1 : 0);
        boxes[index] = checked;
        // Checked is stored as -1, not 1, so callers must compare with 0 or -1.
        flags[index] = checked ? -1 : 0;
    }
    std::int16_t repeatFlag() const override { return flags[0]; }
    std::int16_t randomFlag() const override { return flags[1]; }
};
