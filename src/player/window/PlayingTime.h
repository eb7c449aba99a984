#pragma once

#include <QString>

#include <cstdint>

// How far a file has come, as "0:42 / 1:12": whole seconds elapsed and the
// file's playing time, minutes and seconds, hours in front from an hour on.
QString elapsedAndTotal(std::int32_t positionMs, std::int32_t lengthMs);
