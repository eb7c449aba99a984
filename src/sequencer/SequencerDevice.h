#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class AudioOutput;
class PlaybackEngine;
class Synthesizer;
struct MidiSong;
struct PlayProgress;

// The MIDI sequencer the player drives: a file name, its commands and three numbers, and for
// the desktop's media controls a place to seek to and a volume.
// All members are called on the device's (the window's) thread; none of them throws, and
// none blocks for more than a few milliseconds except "Open" and "Cue", which read the whole file.
// The music is rendered on the audio output's thread, which never waits for this one.
class SequencerDevice : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t ModeNotOpen = 524;
    static constexpr std::int32_t ModeStopped = 525;   // open, at its end (or stopped)
    static constexpr std::int32_t ModePlaying = 526;
    static constexpr std::int32_t ModePaused = 529;    // open, silent, keeping its place

    // Why the last "Open" failed, as error() reports it; ErrorNone once a file has opened.
    static constexpr std::int32_t ErrorNone = 0;
    static constexpr std::int32_t ErrorCannotRead = 1;  // missing, not a regular file, or unreadable
    static constexpr std::int32_t ErrorTooLarge = 2;
    static constexpr std::int32_t ErrorNotMidi = 3;
    static constexpr std::int32_t ErrorDamaged = 4;  // a MIDI file that cannot be played as it stands

    struct Options {
        std::shared_ptr<AudioOutput> output;  // null: the system's sound output, silent real time where none opens
        QString soundfont;                    // empty: the system's default General MIDI soundfont
        bool loadSoundfont = true;            // false: no soundfont (timing only, for tests that need no sound)
    };

    explicit SequencerDevice(QObject* parent = nullptr);
    explicit SequencerDevice(Options options, QObject* parent = nullptr);
    ~SequencerDevice() override;

    void setDeviceType(const QString& type);
    QString deviceType() const;
    void setFileName(const QString& path);
    QString fileName() const;
    // The file expected to play next, for "Cue".
    void setNextFileName(const QString& path);
    QString nextFileName() const;

    // "Stop", "Close", "Open", "Play", "Pause", "Seek", "Cue": carried out when set; anything
    // else is ignored. "Cue", between nextWanted() and the end heard, reads the next file and
    // has it follow the end without a gap; the advance's "Stop", "Close", "Open" of that file
    // and "Play", issued from the SequencerNotify that follows, then take it on as it plays.
    // Any other command takes the cue back, and so does a notification that does not open it. "Pause" while playing
    // silences at once and keeps the place; "Play" goes on from the place, after "Pause" as after "Stop". "Seek" moves
    // the place to to(), within the file: playing goes on from there at once, with the programs, controllers and system
    // exclusive state in force there; paused or stopped, the device stays so.
    void setCommand(const QString& command);

    // Milliseconds, for "Seek".
    void setTo(std::int32_t ms);
    std::int32_t to() const;

    // The synthesizer's loudness, 0 to 1 (clamped; 1 at start), at once and for every file
    // after; not a number leaves it as it is.
    void setVolume(double volume);
    double volume() const;

    std::int32_t mode() const;
    std::int32_t length() const;    // milliseconds of playing time: the time of the file's last event
    // Milliseconds: the time of the music being heard, which never goes back while a file is open.
    std::int32_t position() const;
    std::int32_t error() const;
    QString errorMessage() const;   // the reason in plain words; empty with ErrorNone

    // Blocks until the soundfont has loaded (or turned out to be missing) and the open file's
    // presets are in, so that it sounds from the next block; for tests and benchmarks.
    bool waitUntilReady(int timeoutMs);
    // Plays with the soundfont at path from now on (empty: the system's default one): an open
    // file goes on from the place heard, playing, paused or stopped as it was, once the new
    // soundfont's samples for it are in. The soundfont is not checked here.
    void setSoundfont(const QString& soundfont);
    QString soundfont() const;  // as given; empty for the default

    // Whether the synthesizer has a soundfont to play from: false until it has loaded, and for
    // good where FluidSynth or the soundfont could not be loaded.
    bool audible() const;

signals:
    // Raised on the device's thread, queued, at least once after a file has played to its end,
    // once its end has been heard.
    void SequencerNotify();
    // Raised on the device's thread once the end of the file playing has been rendered but is
    // not yet heard: the time to "Cue" what follows.
    void nextWanted();

private:
    struct Cue {
        QString path;
        std::shared_ptr<const MidiSong> song;
        std::uint32_t generation = 0;
        std::uint32_t playGeneration = 0;
    };

    void makeSynthesizer();
    void open();
    bool takeOnCue();
    void becomeOpen(const std::shared_ptr<const MidiSong>& song, std::uint32_t generation);
    void cue();
    // Takes the cue back; where the cued song follows already, the open one comes back at its
    // end. True where it came back. The cue's presets may have replaced the open song's, which
    // are prepared again before it plays.
    bool dropCue();
    void prepareOpenSong();
    // The advance's stop and close, put off while the cued song may be taken on, carried out.
    void carryOutPutOff();
    void advance();
    // The output frame at which the open file's last play ended, where it has.
    std::optional<std::int64_t> endFrame(const PlayProgress& progress) const;
    void close();
    void stop();
    void play();
    void pause();
    void seek();
    void deliverEnd(std::uint32_t playGeneration);
    bool endHeard() const;
    // The song's sample being heard; where nothing of the song's place has been heard yet,
    // the place it waits at.
    std::int64_t heardSamples() const;
    std::int32_t heardPosition() const;

    std::shared_ptr<AudioOutput> m_output;
    QString m_soundfont;
    bool m_loadSoundfont = true;
    std::unique_ptr<Synthesizer> m_synthesizer;
    std::unique_ptr<PlaybackEngine> m_engine;
    QString m_deviceType;
    QString m_fileName;
    QString m_nextFileName;
    std::shared_ptr<const MidiSong> m_song;  // the open one
    std::optional<Cue> m_cue;
    bool m_openPrepared = false;  // the synthesizer holds the open song's presets, or is asked to
    bool m_advancing = false;  // within the SequencerNotify of an end heard
    bool m_stopPutOff = false;
    bool m_closePutOff = false;
    std::uint32_t m_takenOnPlay = 0;  // the play generation under which a cue taken on plays
    std::uint32_t m_nextWantedFor = 0;  // the play generation whose end nextWanted() was raised for
    std::uint32_t m_generations = 0;
    std::uint32_t m_playGenerations = 0;
    bool m_open = false;
    bool m_playing = false;
    bool m_paused = false;
    std::int32_t m_to = 0;
    double m_volume = 1.0;
    std::uint32_t m_openGeneration = 0;
    std::uint32_t m_playGeneration = 0;
    std::int32_t m_lengthMs = 0;
    std::int32_t m_error = ErrorNone;
    QString m_errorMessage;
    std::int64_t m_endSamples = 0;
    std::int32_t m_stoppedAt = 0;
    mutable std::int32_t m_lastPosition = 0;
    // Waits for the end, rendered already, to be heard.
    mutable QTimer m_endTimer;
};
