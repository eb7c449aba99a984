#pragma once

#include "MprisInterface.h"
#include "MprisProperty.h"

class PlayerFace;

// org.mpris.MediaPlayer2: who the player is, raising its window, quitting,
// and the addresses it opens (local MIDI files).
class MprisRootInterface final : public MprisInterface {
public:
    explicit MprisRootInterface(PlayerFace& face);

    QString name() const override;
    QString introspection() const override;
    QVariantMap properties() const override;
    QVariantMap announcedProperties() const override;
    QDBusMessage call(const QDBusMessage& message) override;
    QDBusMessage write(const QDBusMessage& message, const QString& property,
                       const QVariant& value) override;

private:
    static MprisProperties<MprisRootInterface> propertyTable();

    PlayerFace& m_face;
};
