#pragma once

#include <QDBusConnection>
#include <QStringList>

// How a second start's hand-over ended.
enum class HandOver {
    Done,  // the running player took the files it could and came to the front
    NoPlayer,  // no bus, or no player on it
    NoAnswer,  // a player holds the name but does not answer (frozen, stopped)
};

// A second start's message to the player that already runs: play the first
// of files that it can, and come to the front. The running player may still
// be on its way to the bus; all of it, that wait and every call, takes at
// most waitMs, and a call that is not answered ends it.
HandOver handOverToRunningPlayer(const QDBusConnection& bus, const QStringList& files, int waitMs);
