/*
 * Formats two millisecond counts as clock times side by side, each cut to whole seconds.
 */
#include "PlayingTime.h"

#include <algorithm>

namespace {

QString clockText(std::int32_t ms)
{
    // Negative input counts as 0. For 3725000 ms, 3725 seconds give 1 hour, 62 % 60 = 2 minutes
    // and 5 seconds: "1:02:05".
    const std::int32_t seconds = std::max<std::int32_t>(ms, 0) / 1000;
    const std::int32_t hours = seconds / 3600;
    const std::int32_t minutes = seconds / 60 % 60;
    const QString rest = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest);
    return QStringLiteral("%1:%2").arg(minutes).arg(rest);
}

}  // namespace

QString elapsedAndTotal(std::int32_t positionMs, std::int32_t lengthMs)
{
    return clockText(positionMs) + QStringLiteral(" / ") + clockText(lengthMs);
}
