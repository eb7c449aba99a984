#pragma once

#include "Volumes.h"

#include <vector>

// The volumes a test sets; the root alone unless it sets others.
class FixedVolumes : public VolumeSource {
public:
    std::vector<Volume> list{{QStringLiteral("/"), QString()}};
    std::vector<Volume> volumes() const override { return list; }
};
