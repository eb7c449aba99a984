#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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
    enum class Status { Stopped, Playing, Paused };

    explicit PlayerFace(frmMAIN& window);

    // Playing while the button reads "Stop"; paused while the button reads
    // "Play" over a file that keeps its place.
    Status status() const;
    // Paused: goes on from the place. Stopped: as the button. Playing: nothing.
    void play();
    // Silences the playing file at once and keeps its place; the window shows
    // the stopped state, its button goes on from the place and a click on an
    // entry plays that entry from its beginning. Nothing unless playing.
    void pause();
    // Pauses while playing, plays otherwise.
    void playPause();
    // As the button while playing; a paused file is stopped as well.
    void stop();
    // Moves the open file's place to ms, within the file; a playing file
    // plays on from there, a paused one stays paused. False, with nothing
    // done, while stopped or for a place outside the file.
    bool seekTo(std::int32_t ms);
    // The synthesizer's loudness, 0 to 1, for this run.
    double volume() const;
    void setVolume(double volume);
    // The entry after or before the selected one, wrapping round, started as
    // a user's selection is: also while stopped, where nothing selected
    // starts the first or the last entry. Nothing on an empty list.
    void next();
    void previous();

    bool playMode(PlayMode mode) const;
    // Sets the mode's box, then runs its click, as the settings restore does.
    void setPlayMode(PlayMode mode, bool on);

    // Plays the file at path as a click on it would: the lists move to its
    // folder, its entry is selected and plays. False when it does not play:
    // with nothing changed when the file is no entry the file list can show,
    // with its entry selected and the reason in the strip when it cannot be
    // played.
    bool openFile(const QString& path);
    // The first of files that plays, each tried as openFile() tries it;
    // false when none does.
    bool openFirstPlayable(const QStringList& files);

    // Shows the window, brought back from minimized, in front.
    void raise();
    // Closes the window as the user would, so the settings are saved; the
    // close runs once the caller's event has been handled.
    void quit();

    bool hasEntries() const;
    // The selected entry of the file list, -1 for none.
    std::int16_t entry() const;
    // The playing or paused file's title and full path; empty while stopped.
    QString title() const;
    QString filePath() const;
    // True while a file plays or is paused.
    bool fileOpen() const;
    // Milliseconds of the open file's playing time, and how far it has come.
    std::int32_t lengthMs() const;
    std::int32_t positionMs() const;

signals:
    // Something that an outside caller reads may have changed.
    void changed();
    // The place moved other than by playing on: a seek, or the file that
    // plays started again from its beginning (Repeat).
    void seeked(std::int32_t ms);

private:
    void step(int direction);
    void noteFileStarted();

    frmMAIN& m_window;
    // The file that last started, while it goes on playing or paused.
    QString m_started;
};
