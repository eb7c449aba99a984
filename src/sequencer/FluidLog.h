#pragma once

// FluidSynth reports every failed driver and missing preset on standard error; the device says
// itself what the user needs to know, so only FluidSynth's panics are let through.
void quietFluidSynthLog();
