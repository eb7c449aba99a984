/*
 * Passes libFuzzer's inputs to fuzzPlayModes, with the application made before the first one.
 */
#include "FuzzEntries.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ensureFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzPlayModes(data, size);
}
