#pragma once

#include <QDBusConnection>
#include <QStringList>

// A second start's message to the player that already runs: play the first
// of files that it can, and come to the front. The running player may still
// be on its way to the bus; it is waited for at most waitMs. False when no
// running player answered (no bus, or none on it): the second start then
// simply ends.
bool handOverToRunningPlayer(const QDBusConnection& bus, const QStringList& files, int waitMs);
