#pragma once

#include "RandomSource.h"

#include <deque>

// Random numbers written in advance by a test, and 0 once they have run out;
// counts how many were drawn.
class ScriptedRandom : public RandomSource {
public:
    std::deque<float> values;
    int drawn = 0;
    float next() override
    {
        ++drawn;
        if (values.empty())
            return 0.0f;
        const float r = values.front();
        values.pop_front();
        return r;
    }
};
