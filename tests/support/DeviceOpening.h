#pragma once

#include <benchmark/benchmark.h>

#include <QString>

// Opens `path` through a sequencer device that loads no soundfont and whose output nobody
// plays, once each iteration of `state`, closing it after each: what is measured is the
// reader's work and the device's own. The benchmark fails if the file does not open.
void openThroughTheDevice(benchmark::State& state, const QString& path);
