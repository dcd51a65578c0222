#pragma once
// Runs the message loop until a condition holds, with a limit (never a wait).
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace juce
{
// JUCE's own loop step (Linux), not in its public headers.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

// False once `seconds` have passed without `done` holding.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 60.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
