#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class frmMAIN;

// What the player's outside callers may ask of it and read from it: the
// desktop's media controls, the files another start hands over, the settings
// restore. Each request does what the same click in the window would do, by
// running the window's own handlers on the window's thread; none of them
// reaches into the window's controls itself. The face lives as long as its
// window, which owns it.
class PlayerFace : public QObject {
    Q_OBJECT
public:
    enum class PlayMode { Repeat = 0, Random = 1 };
    enum class Status { Stopped, Playing };

    explicit PlayerFace(frmMAIN& window);

    // Playing while the button reads "Stop".
    Status status() const;
    // As the button while stopped; nothing while playing.
    void play();
    // As the button: stops while playing, plays while stopped.
    void playPause();
    // As the button while playing; nothing while stopped.
    void stop();
    // The entry after or before the selected one, wrapping round, started as
    // a user's selection is: also while stopped, where nothing selected
    // starts the first or the last entry. Nothing on an empty list.
    void next();
    void previous();

    bool playMode(PlayMode mode) const;
    // Sets the mode's box, then runs its click, as the settings restore does.
    void setPlayMode(PlayMode mode, bool on);

    // Plays the file at path as a click on it would: the lists move to its
    // folder, its entry is selected and plays. False, with nothing changed,
    // when the file is no entry the file list can show.
    bool openFile(const QString& path);

    // Shows the window, brought back from minimized, in front.
    void raise();
    // Closes the window as the user would, so the settings are saved; the
    // close runs once the caller's event has been handled.
    void quit();

    bool hasEntries() const;
    // The selected entry of the file list, -1 for none.
    std::int16_t entry() const;
    // The playing file's title and full path; empty while stopped.
    QString title() const;
    QString filePath() const;
    // False while stopped, and while a file that could not be opened "plays".
    bool fileOpen() const;
    // Milliseconds of the open file's playing time, and how far it has come.
    std::int32_t lengthMs() const;
    std::int32_t positionMs() const;

signals:
    // Something that an outside caller reads may have changed.
    void changed();

private:
    void step(int direction);

    frmMAIN& m_window;
};
