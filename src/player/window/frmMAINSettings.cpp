#include "frmMAIN.h"

#include "DriveList.h"
#include "FolderList.h"
#include "FrameGeometry.h"
#include "PlayerFace.h"
#include "SettingsFile.h"
#include "SettingsHost.h"
#include "SettingsLocation.h"
#include "WindowFrame.h"

#include <cstdio>

// The window's position and size are those of its frame, in twips of the
// screen; the restore runs before the window is first shown, so the frame is
// the one the window manager is expected to give it. The lists refuse a drive
// or a folder by throwing, which the restore expects.
class frmMAIN::SettingsView final : public SettingsHost {
public:
    explicit SettingsView(frmMAIN& window, const QMargins& expectedFrame = {})
        : m_window(window)
        , m_expectedFrame(expectedFrame)
    {
    }

    QString programFolder() const override { return m_window.m_state.strPATH; }

    double windowLeft() const override { return framePositionTwips(m_window).x(); }
    double windowTop() const override { return framePositionTwips(m_window).y(); }
    void setWindowLeft(double twips) override { moveFrameToTwips(m_window, twips, windowTop()); }
    void setWindowTop(double twips) override { moveFrameToTwips(m_window, windowLeft(), twips); }
    double windowWidth() const override { return frameSizeTwips(m_window, m_expectedFrame).width(); }
    double windowHeight() const override { return frameSizeTwips(m_window, m_expectedFrame).height(); }
    double screenWidth() const override { return m_window.m_env.screenTwips.width(); }
    double screenHeight() const override { return m_window.m_env.screenTwips.height(); }

    QString driveOf(const QString& path) const override { return m_window.listDRIVE->driveOf(path); }
    void setDrive(const QString& drive) override { m_window.listDRIVE->setDrive(drive); }
    void setFolder(const QString& path) override { m_window.listDIR->setPath(path); }
    QString folder() const override { return m_window.listDIR->path(); }

    void setPlayMode(int index, bool checked) override
    {
        m_window.face().setPlayMode(static_cast<PlayerFace::PlayMode>(index), checked);
    }
    std::int16_t repeatFlag() const override { return m_window.m_state.flgREPEAT; }
    std::int16_t randomFlag() const override { return m_window.m_state.flgRANDOM; }

private:
    frmMAIN& m_window;
    QMargins m_expectedFrame;
};

void frmMAIN::RestoreSettings()
{
    SettingsView view(*this, m_env.frame->expectedFrame(*this));
    const QString path = settingsFile();
    removeUnfinishedSaves(path);
    restoreSettings(view, path);
}

// A save that fails loses this run's settings and nothing more: the old file
// stays whole and the program ends as it would have. The user is told why,
// once, where a program started from a terminal or a session tells it.
void frmMAIN::SaveSettings()
{
    SettingsView view(*this);
    const FileSave saved = saveSettings(view, settingsFile());
    if (!saved.written())
        std::fprintf(stderr, "orvalle: the settings of this run are not kept: %s\n", qPrintable(saved.reason));
}

QString frmMAIN::settingsFile() const
{
    return m_env.settingsFile.isEmpty() ? settingsFilePath(m_state.strPATH) : m_env.settingsFile;
}
