#pragma once

#include "MprisProperty.h"

class PlayerFace;

// org.mpris.MediaPlayer2: who the player is, raising its window, quitting,
// and the addresses it opens (local MIDI files).
class MprisRootInterface final : public MprisTableInterface<MprisRootInterface> {
public:
    explicit MprisRootInterface(PlayerFace& face);

    QString name() const override;
    QDBusMessage call(const QDBusMessage& message) override;

private:
    friend class MprisTableInterface<MprisRootInterface>;
    static QString methodsIntrospection();
    static MprisProperties<MprisRootInterface> propertyTable();

    PlayerFace& m_face;
};
