// The standalone's autosave: the document is written a while after it
// changes, once for a burst of changes, and at the latest some seconds into
// a run of changes that never pauses; a failed write is retried later.
#include "app/DocumentAutosave.h"

#include "processor/NorvaProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct Step
{
    juce::uint32 at;  // ms
    bool edit;        // the document changes just before this poll
    bool writeWorks;  // what the write returns from now on
    int attempts;     // write calls expected after this poll
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
};

// Quiet 2000 ms, longest 10000 ms, retry 15000 ms. Times start high so that
// the millisecond counter wraps in the last case.
const Case cases[] = {
    { "no edit, no write", { { 1000, false, true, 0 }, { 30000, false, true, 0 } } },
    { "one edit: written once it has been still for the quiet time",
      { { 1000, true, true, 0 }, { 2999, false, true, 0 }, { 3000, false, true, 1 }, { 9000, false, true, 1 } } },
    { "a burst: one write after the last edit",
      { { 1000, true, true, 0 },
        { 1250, true, true, 0 },
        { 1500, true, true, 0 },
        { 2750, true, true, 0 },
        { 4749, false, true, 0 },
        { 4750, false, true, 1 },
        { 20000, false, true, 1 } } },
    { "edits that never pause: written at the longest delay",
      { { 1000, true, true, 0 },
        { 3000, true, true, 0 },
        { 5000, true, true, 0 },
        { 7000, true, true, 0 },
        { 9000, true, true, 0 },
        { 10999, true, true, 0 },
        { 11000, true, true, 1 },
        { 12500, true, true, 1 } } },
    { "a failed write is retried after the retry time, not at every poll",
      { { 1000, true, false, 0 },
        { 3000, false, false, 1 },
        { 3250, false, false, 1 },
        { 17999, false, true, 1 },
        { 18000, false, true, 2 },
        { 40000, false, true, 2 } } },
    { "the millisecond counter wraps",
      { { 0xFFFFFC00u, true, true, 0 }, { 0xFFFFFFFFu, false, true, 0 }, { 0x000003D0u, false, true, 1 } } },
};

TEST(DocumentAutosave, WritesOnceAfterEditsSettleAndRetriesLater)
{
    auto processor = std::make_unique<NorvaProcessor>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int attempts = 0;
        bool works = true;
        DocumentAutosave autosave(*processor, [&] { ++attempts; return works; }, 2000, 10000, 15000, 0);
        for (const auto& step : c.steps)
        {
            SCOPED_TRACE(std::to_string(step.at));
            works = step.writeWorks;
            if (step.edit)
            {
                processor->documentLock.lock();
                processor->document.masterVolume = (uint8_t) (processor->document.masterVolume + 1);
                processor->documentLock.unlock();
            }
            autosave.poll(step.at);
            EXPECT_EQ(step.attempts, attempts);
        }
    }
}

TEST(DocumentAutosave, AnyChangedByteOfTheDocumentCounts)
{
    auto processor = std::make_unique<NorvaProcessor>();
    int writes = 0;
    DocumentAutosave autosave(*processor, [&] { ++writes; return true; }, 2000, 10000, 15000, 0);
    // A slot's name in the middle of the bank, then the tempo at the end.
    processor->documentLock.lock();
    processor->document.bank[117].name()[3] ^= 1;
    processor->documentLock.unlock();
    autosave.poll(1000);
    autosave.poll(3000);
    EXPECT_EQ(1, writes);
    processor->documentLock.lock();
    processor->document.internalClockTempo = (uint16_t) (processor->document.internalClockTempo + 1);
    processor->documentLock.unlock();
    autosave.poll(4000);
    autosave.poll(6000);
    EXPECT_EQ(2, writes);
    EXPECT_FALSE(autosave.pending());
}
} // namespace
