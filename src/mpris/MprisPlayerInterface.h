#pragma once

#include "MprisProperty.h"

class PlayerFace;

// org.mpris.MediaPlayer2.Player over the player's face: play, pause (which
// keeps the place while the window shows the stopped state), stop, next and
// previous, seeking within the playing file, the synthesizer's volume for
// the run, and the two play modes. The rate is always 1.
class MprisPlayerInterface final : public MprisTableInterface<MprisPlayerInterface> {
public:
    explicit MprisPlayerInterface(PlayerFace& face);

    QString name() const override;
    QDBusMessage call(const QDBusMessage& message) override;

private:
    friend class MprisTableInterface<MprisPlayerInterface>;
    static QString methodsIntrospection();
    static MprisProperties<MprisPlayerInterface> propertyTable();
    QString playbackStatus() const;
    QString loopStatus() const;
    QVariantMap metadata() const;
    QDBusMessage openUri(const QDBusMessage& message);
    QDBusMessage seek(const QDBusMessage& message);
    QDBusMessage setPosition(const QDBusMessage& message);
    QDBusMessage writeVolume(const QDBusMessage& message, const QVariant& value);
    QDBusMessage writeRate(const QDBusMessage& message, const QVariant& value);
    QString trackId() const;
    QDBusMessage writeLoopStatus(const QDBusMessage& message, const QVariant& value);
    QDBusMessage writeShuffle(const QDBusMessage& message, const QVariant& value);

    PlayerFace& m_face;
};
