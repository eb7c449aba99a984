/*
 * Defines the counters that the sprite routines share, starting at 0.
 */
#include "modSprite.h"

std::int16_t intSPRITES = 0;
std::int16_t intBGX = 0;
std::int16_t intBGY = 0;
