#pragma once

#include <cstdio>
#include <cstdlib>

// A property the input broke: libFuzzer keeps the input as a crash.
inline void fuzzCheck(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}
