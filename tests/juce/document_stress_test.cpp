// Two writers on one document: editor-style pushes, edits, undo and redo on one
// thread against program changes and tuning dumps from an audio-style thread
// that only try-locks. Run in the thread-sanitizer build to check the design.
#include "processor/document.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
// Every patch the test writes has all 960 module bytes equal, so a torn copy shows.
void fillPatch(metapatch_patch_t& p, uint8_t v)
{
    std::memset(p.bytes, v, METAPATCH_MODULE_BYTES);
}

bool uniform(const metapatch_patch_t& p)
{
    for (size_t i = 1; i < METAPATCH_MODULE_BYTES; ++i)
        if (p.bytes[i] != p.bytes[0])
            return false;
    return true;
}
} // namespace

TEST(DocumentStress, EditorAndAudioThreadsNeverTearThePatch)
{
    auto doc = std::make_unique<synth_document_t>();
    auto ring = std::make_unique<synth_undo_ring_t>();
    static metapatch_patch_t bank[SYNTH_BANK_SIZE];
    for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
        fillPatch(bank[i], (uint8_t) (i % 100));
    synth_document_init_default(*doc, bank);
    synth_undo_clear(*ring);
    synth_document_lock_t lock;

    std::atomic<bool> stop{ false };
    std::atomic<int> torn{ 0 };
    std::atomic<int> audioApplied{ 0 }, audioParked{ 0 };

    std::thread audio([&] {
        metapatch_patch_t live{};
        int parkedProgram = -1;
        for (int block = 0; !stop.load(std::memory_order_relaxed); ++block)
        {
            const int request = parkedProgram >= 0 ? parkedProgram : (block % 7 == 0 ? block % SYNTH_BANK_SIZE : -1);
            if (lock.try_lock())
            {
                if (request >= 0)
                {
                    synth_document_load_patch(*doc, *ring, (uint64_t) request);
                    audioApplied.fetch_add(1, std::memory_order_relaxed);
                    parkedProgram = -1;
                }
                if (block % 11 == 0)
                {
                    // A tuning dump: one push, then the slot.
                    synth_undo_push(*ring, *doc);
                    doc->tunings[block % 8].note[60] = (uint8_t) (block & 0x7F);
                }
                live = doc->currentPatch;
                lock.unlock();
                if (!uniform(live))
                    torn.fetch_add(1);
            }
            else if (request >= 0)
            {
                parkedProgram = request; // retried at the next block
                audioParked.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });

    for (int i = 0; i < 3000; ++i)
    {
        {
            lock.lock();
            synth_undo_push(*ring, *doc);
            fillPatch(doc->currentPatch, (uint8_t) (100 + i % 27));
            lock.unlock();
        }
        if (i % 3 == 0)
        {
            lock.lock();
            synth_undo_undo(*ring, *doc);
            lock.unlock();
        }
        if (i % 5 == 0)
        {
            lock.lock();
            synth_undo_redo(*ring, *doc);
            lock.unlock();
        }
        lock.lock();
        const metapatch_patch_t seen = doc->currentPatch;
        lock.unlock();
        if (!uniform(seen))
            torn.fetch_add(1);
    }
    stop = true;
    audio.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(audioApplied.load(), 0);
    EXPECT_LE(ring->count, SYNTH_UNDO_MAX_ENTRIES);
}
