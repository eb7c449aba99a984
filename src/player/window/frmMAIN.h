#pragma once

#include "PlayerEnvironment.h"
#include "PlayerState.h"
#include "Twips.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class AutoSizeLabel;
class DriveList;
class FileList;
class FolderList;
class PictureBox;
class PlayerFace;
class QCheckBox;
class QPushButton;
class QTimer;
class SoundMenu;

// The player's one window: every control of the program, the player's state
// and all its event handlers. Everything runs on the window's thread; a
// handler that changes a list or a box from code runs that control's own
// handler nested, before the change returns (connections are direct).
// The start-up sequence runs in the constructor, before the window is shown;
// the shut-down sequence runs when the window is closed.
class frmMAIN : public QWidget, public TwipsWindow {
    Q_OBJECT
public:
    explicit frmMAIN(PlayerEnvironment environment = {}, QWidget* parent = nullptr);
    ~frmMAIN() override;

    const PlayerState& state() const { return m_state; }
    // What callers outside the window use: the media controls, files handed
    // over from another start.
    PlayerFace& face() const { return *m_face; }
    // The context menu: the soundfont, the output, the export, the About box.
    SoundMenu& soundMenu() const { return *m_sound; }

    // The event handlers, each run by its control's event; a test that keeps
    // the clock runs the timer's and the device's itself.
    void comMAIN_Click();
    void listFILE_Click();
    void listDRIVE_Change();
    void listDIR_Change();
    void chkTrick_Click(std::int16_t index);
    void timLABEL_Timer();
    void mmcMIDI_SequencerNotify();
    // A click or a drag on the bar moves the music to that place
    // (frmMAINBar.cpp).
    void picTIME_MouseDown(Qt::MouseButton button, double x);
    void picTIME_MouseMove(Qt::MouseButtons buttons, double x);

signals:
    // Raised after anything that may have changed what the player shows:
    // playing or stopped, the file that plays, the play modes, the file list.
    void playerStateChanged();
    // Raised when a file has opened and starts to play from its beginning.
    void fileStarted();

protected:
    void closeEvent(QCloseEvent* event) override;
    // A MIDI file dropped on the window plays as a click on it would. The drop
    // is taken as a copy, so the source keeps its file (frmMAINDrop.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The face runs the handlers and the commands as a user's click would.
    friend class PlayerFace;

    // The playback commands. An entry that cannot be opened stops the player,
    // with the reason after its title in the strip; OpenPlay then gives false.
    void StopPlay();
    void StartPlay();
    bool OpenPlay();
    // The media controls' pause: the device keeps its place while the window
    // shows the stopped state; the resume goes on from the place
    // (frmMAINPause.cpp).
    void PausePlay();
    void ResumePlay();

    // The settings file's restore and save.
    void RestoreSettings();
    void SaveSettings();

    void buildControls();
    void connectEvents();
    void Form_Load();
    void Form_Unload();
    // The selected entry's title, and the reason it cannot play where it cannot.
    void SetUpTitle(const QString& reason);
    // Text that scrolls through the title strip as a title does.
    void ShowInStrip(const QString& text);
    // The red bar for the open file's place, empty while nothing plays.
    void drawBar();
    void seekByBar(double x);
    // The timer's rest while nothing it draws can change, and its return
    // (frmMAINRest.cpp).
    void restTimerWhenIdle();
    void wakeTimer();
    // Whether the end of the open file goes on to an entry, and which: the choice of the
    // device's notification, given the marks it updates and the random numbers it draws.
    bool AdvancesAtEnd() const;
    std::int16_t NextEntry(QString& marks, RandomSource& random) const;
    // While the end of the file is still to be heard, the entry the notification will choose
    // is cued, so that it follows without a gap; again whenever the choice may have changed.
    void CueNext();

    QString settingsFile() const;
    // The tooltips and the names a screen reader reads (frmMAINDescription.cpp).
    void describeControls();
    void describePlaying();
    // The context menu, which a right click, the Menu key or Shift+F10 opens anywhere on the
    // window (frmMAINSound.cpp).
    void buildSoundMenu();
    // The window as the settings file sees it (frmMAINSettings.cpp).
    class SettingsView;

    // The controls, by the names the handlers use; each is also its object
    // name, by which those outside the window find what it shows.
    DriveList* listDRIVE = nullptr;
    FolderList* listDIR = nullptr;
    FileList* listFILE = nullptr;
    QPushButton* comMAIN = nullptr;
    PictureBox* picLABEL = nullptr;
    PictureBox* picFILENAME = nullptr;
    PictureBox* picTIME = nullptr;
    std::array<QCheckBox*, 2> chkTrick{};
    QTimer* timLABEL = nullptr;
    // The first tick after a rest, on the beat the timer kept before it.
    QTimer* m_wake = nullptr;
    QElapsedTimer m_sinceRest;
    SequencerDevice* mmcMIDI = nullptr;
    AutoSizeLabel* lblFILENAME = nullptr;

    PlayerEnvironment m_env;
    PlayerState m_state;
    // The number the next shuffle draws, where a cue has drawn it already.
    std::optional<float> m_drawnAhead;
    // The device has asked for what follows the file that plays.
    bool m_nextWanted = false;
    PlayerFace* m_face = nullptr;
    // The title and reason of the entry that last could not be played, until
    // the player stops or plays something else.
    QString m_notPlayable;
    SoundMenu* m_sound = nullptr;
    // The end of a file opened since the last tick waits for the next one: a folder of
    // files too short to hear goes round at most ten files a second, and costs next to
    // nothing. A file that plays for a tick or longer goes on at once.
    bool m_tickedSinceOpen = false;
    bool m_advanceWaiting = false;
};
