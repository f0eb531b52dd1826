#pragma once

#include <cstdio>
#include <cstdlib>

// A property of the code under test that some input broke: the run stops
// there, and libFuzzer keeps the input.
#define KORVANE_PROPERTY(condition)                                                               \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
