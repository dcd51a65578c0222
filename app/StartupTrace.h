#pragma once
// A start-up trace for the standalone: with NORVA_STARTUP_TRACE set in the
// environment, each step of the way to the first paint prints its time
// since the program's static initialisation on stderr. Silent otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace NorvaStartupTrace
{
inline const auto origin = std::chrono::steady_clock::now();
inline const bool enabled = std::getenv("NORVA_STARTUP_TRACE") != nullptr;

inline double sinceOriginMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin).count();
}

inline void mark(const char* step)
{
    if (!enabled)
        return;
    std::fprintf(stderr, "startup %8.1f ms  %s\n", sinceOriginMs(), step);
}
} // namespace NorvaStartupTrace
