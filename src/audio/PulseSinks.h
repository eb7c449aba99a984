#pragma once

#include "OutputDevices.h"

#include <cstdint>
#include <string>
#include <vector>

// The sinks of the server, asked on a connection of the caller's own; empty where no server
// answers within a second.
std::vector<OutputDevice> pulseSinks();

// The sink the program's streams are to play on, for every stream, on any thread; empty: the
// server's default. Each change is counted, so that a stream moves once for each.
void preferPulseSink(const std::string& sink);
struct PulseSinkPreference {
    std::string sink;
    std::uint64_t changes = 0;
};
PulseSinkPreference preferredPulseSink();
