#include "app/DocumentAutosave.h"

#include <cstring>

namespace
{
// Wrap-safe "a is at or after b" for the millisecond counter.
bool atOrAfter(juce::uint32 a, juce::uint32 b)
{
    return (juce::int32) (a - b) >= 0;
}
} // namespace

DocumentAutosave::DocumentAutosave(NorvaProcessor& p, std::function<bool()> w, int quiet, int longest, int retry,
                                   int pollMs)
    : processor(p), write(std::move(w)), quietMs(quiet), longestMs(longest), retryMs(retry),
      seen(std::make_unique<synth_document_t>())
{
    // What is there now (restored or new) counts as written.
    processor.documentLock.lock();
    std::memcpy(seen.get(), &processor.document, sizeof(synth_document_t));
    processor.documentLock.unlock();
    if (pollMs > 0)
        startTimer(pollMs);
}

DocumentAutosave::~DocumentAutosave()
{
    stopTimer();
}

void DocumentAutosave::timerCallback()
{
    poll(juce::Time::getMillisecondCounter());
}

void DocumentAutosave::poll(juce::uint32 now)
{
    // Every byte of the document is saved, so any difference is a change.
    processor.documentLock.lock();
    const bool changed = std::memcmp(seen.get(), &processor.document, sizeof(synth_document_t)) != 0;
    if (changed)
        std::memcpy(seen.get(), &processor.document, sizeof(synth_document_t));
    processor.documentLock.unlock();
    if (changed)
    {
        lastChange = now;
        if (!isPending)
            pendingSince = now;
        isPending = true;
    }
    if (!isPending || (retrying && !atOrAfter(now, retryAt)))
        return;
    const bool still = atOrAfter(now, lastChange + (juce::uint32) quietMs);
    const bool longEnough = atOrAfter(now, pendingSince + (juce::uint32) longestMs);
    if (!still && !longEnough)
        return;
    if (write())
    {
        ++writes;
        isPending = false;
        retrying = false;
    }
    else
    {
        retrying = true;
        retryAt = now + (juce::uint32) retryMs;
    }
}
