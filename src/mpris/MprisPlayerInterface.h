#pragma once

#include "MprisInterface.h"

#include <QStringList>

class PlayerFace;

// org.mpris.MediaPlayer2.Player over the player's face. The player has no
// pause of its own: Pause stops, as the button does, and a later Play starts
// the selected file from its beginning. It is offered all the same, so that
// the one play/pause key of a keyboard or an applet can stop the music.
// Seeking is not offered, nor a rate or volume of its own.
class MprisPlayerInterface final : public MprisInterface {
public:
    explicit MprisPlayerInterface(PlayerFace& face);

    QString name() const override;
    QString introspection() const override;
    QVariantMap properties() const override;
    QDBusMessage call(const QDBusMessage& message) override;
    QDBusMessage write(const QDBusMessage& message, const QString& property,
                       const QVariant& value) override;

    // What the bus is not told of when it changes: the position moves all
    // the time, and clients ask for it.
    static QStringList unannounced() { return {QStringLiteral("Position")}; }

private:
    QString playbackStatus() const;
    QString loopStatus() const;
    QVariantMap metadata() const;
    QDBusMessage openUri(const QDBusMessage& message);
    QDBusMessage writeLoopStatus(const QDBusMessage& message, const QVariant& value);
    QDBusMessage writeShuffle(const QDBusMessage& message, const QVariant& value);

    PlayerFace& m_face;
};
