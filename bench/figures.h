#pragma once

#include <cstdio>

// One "name value" line, flushed at once, as the benchmarks' readers expect.
inline void printFigure(const char *name, double value, int decimals = 1)
{
    std::printf("%s %.*f\n", name, decimals, value);
    std::fflush(stdout);
}
