#pragma once
// Writes the document a short while after it changes, so that a crash, a
// power cut or a kill -9 costs at most the last seconds of work. A few times
// a second the message thread compares the document with the one it saw
// last (under the document lock, the time of one memory comparison); once the
// document has been still for `quietMs`, or has kept changing for
// `longestMs`, `write` stores it. A burst of knob moves makes one write.
// Message thread only; the audio thread is never asked for anything.
#include "processor/NorvaProcessor.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

class DocumentAutosave final : private juce::Timer
{
public:
    // `write` returns whether the document reached the disk; after a failure
    // the next try waits `retryMs` (the quit's save reports the failure).
    DocumentAutosave(NorvaProcessor& processor, std::function<bool()> write, int quietMs = 2000,
                     int longestMs = 10000, int retryMs = 15000, int pollMs = 250);
    ~DocumentAutosave() override;

    // Whether a change waits to be written.
    bool pending() const { return isPending; }
    int writesDone() const { return writes; }

    // One poll at time `now` (ms), as the timer runs it; for tests.
    void poll(juce::uint32 now);

private:
    void timerCallback() override;

    NorvaProcessor& processor;
    std::function<bool()> write;
    const int quietMs, longestMs, retryMs;
    std::unique_ptr<synth_document_t> seen;
    juce::uint32 lastChange = 0, pendingSince = 0, retryAt = 0;
    bool isPending = false, retrying = false;
    int writes = 0;
};
