#pragma once

#include <cstddef>
#include <cstdint>

/** One fuzz input, for the fuzz target that an executable links: the saved state (the bytes go to
    setStateInformation of a long-lived processor as a host's project would hand them over, and
    the processor must still render and save a usable state) or a word file (WordFuzzInput.h).
    A fault aborts with its description. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
