#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <cstddef>

class MprisService;

// org.mpris.MediaPlayer2.Player over the player window. The player has no
// pause of its own: Pause stops, as the button does, and a later Play starts
// the selected file from its beginning. It is offered all the same, so that
// the one play/pause key of a keyboard or an applet can stop the music.
// Seeking is not offered, nor a rate or volume of its own.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ hasEntries)
    Q_PROPERTY(bool CanGoPrevious READ hasEntries)
    Q_PROPERTY(bool CanPlay READ hasEntries)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisService& service);

    // "Playing" while the button reads "Stop", else "Stopped".
    QString playbackStatus() const;
    // "Track" while Repeat is ticked, else "None". Writing "Track" ticks the
    // box, "None" or "Playlist" clears it, each followed by the box's click.
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    // Random, written the same way.
    bool shuffle() const;
    void setShuffle(bool on);
    // The playing file; empty while stopped.
    QVariantMap metadata() const;
    // Microseconds into the playing file.
    qlonglong position() const;
    bool hasEntries() const;
    double rate() const { return 1.0; }
    double volume() const { return 1.0; }
    bool canPause() const { return true; }
    bool canSeek() const { return false; }
    bool canControl() const { return true; }

public slots:
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    // The entry after or before the selected one, wrapping round, started as
    // a user's selection is: also while stopped.
    void Next();
    void Previous();
    // Seeking and opening addresses are not offered and do nothing.
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

signals:
    // Part of the interface; never raised, as nothing here seeks.
    void Seeked(qlonglong position);

private:
    void announceChanges();
    QVariantMap announcedProperties() const;
    void setPlayMode(std::size_t index, bool checked);
    void step(int direction);

    MprisService& m_service;
    QVariantMap m_announced;
};
