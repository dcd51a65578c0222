#include "processor/document.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
struct Fixture
{
    std::unique_ptr<synth_document_t> doc = std::make_unique<synth_document_t>();
    std::unique_ptr<synth_undo_ring_t> ring = std::make_unique<synth_undo_ring_t>();

    Fixture()
    {
        static metapatch_patch_t bank[SYNTH_BANK_SIZE];
        for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
        {
            std::memset(bank[i].bytes, 0, sizeof(bank[i].bytes));
            bank[i].bytes[0] = (uint8_t) (i & 0x7F);
            bank[i].bytes[1] = (uint8_t) (i >> 7);
        }
        synth_document_init_default(*doc, bank);
        synth_undo_clear(*ring);
    }

    // Marks the document so each state is recognisable.
    void mark(uint16_t v) { doc->internalClockTempo = v; }
    int slotId(int i) const { return doc->bank[i].bytes[0] | doc->bank[i].bytes[1] << 7; }
};
} // namespace

TEST(Document, DefaultContent)
{
    Fixture f;
    EXPECT_EQ(f.doc->internalClockTempo, 120);
    EXPECT_EQ(f.doc->polyMode, 0);
    EXPECT_EQ(f.doc->polyphony, 16);
    EXPECT_EQ(f.doc->masterVolume, 160);
    EXPECT_EQ(f.doc->bankIndex, 0u);
    EXPECT_EQ(std::memcmp(&f.doc->currentPatch, &f.doc->bank[0], sizeof(metapatch_patch_t)), 0);
    for (const auto& t : f.doc->tunings)
    {
        EXPECT_EQ(t.name[0], 0);
        for (int k = 0; k < 128; ++k)
            ASSERT_TRUE(t.note[k] == k && t.fraction[k] == 0);
    }
    EXPECT_EQ(f.doc->midiMapping.exprCC[0], 2);
    EXPECT_EQ(f.doc->midiMapping.ctrlCC[2][1], 128);
    EXPECT_EQ(f.doc->midiMapping.channel, 16);
    EXPECT_EQ(f.doc->midiMapping.mpeSlide, 3);
}

TEST(UndoRing, EmptyRingAndRedoLimitDoNothing)
{
    Fixture f;
    f.mark(77);
    EXPECT_EQ(synth_undo_undo(*f.ring, *f.doc), SYNTH_CHANGED_NOTHING);
    EXPECT_EQ(synth_undo_redo(*f.ring, *f.doc), SYNTH_CHANGED_NOTHING);
    EXPECT_EQ(f.doc->internalClockTempo, 77);
    synth_undo_push(*f.ring, *f.doc);
    EXPECT_EQ(synth_undo_redo(*f.ring, *f.doc), SYNTH_CHANGED_NOTHING);
}

TEST(UndoRing, PushUndoRedoRoundTripAndPushDropsRedoTail)
{
    Fixture f;
    f.mark(10);
    synth_undo_push(*f.ring, *f.doc);
    f.mark(11);
    synth_undo_push(*f.ring, *f.doc);
    f.mark(12);

    EXPECT_NE(synth_undo_undo(*f.ring, *f.doc), 0u);
    EXPECT_EQ(f.doc->internalClockTempo, 11);
    EXPECT_NE(synth_undo_undo(*f.ring, *f.doc), 0u);
    EXPECT_EQ(f.doc->internalClockTempo, 10);
    EXPECT_TRUE(synth_undo_can_redo(*f.ring));
    EXPECT_NE(synth_undo_redo(*f.ring, *f.doc), 0u);
    EXPECT_EQ(f.doc->internalClockTempo, 11);
    EXPECT_NE(synth_undo_redo(*f.ring, *f.doc), 0u);
    EXPECT_EQ(f.doc->internalClockTempo, 12);
    EXPECT_FALSE(synth_undo_can_redo(*f.ring));

    synth_undo_undo(*f.ring, *f.doc);
    f.mark(50);
    synth_undo_push(*f.ring, *f.doc);
    EXPECT_FALSE(synth_undo_can_redo(*f.ring));
    EXPECT_EQ(f.ring->count, 2u);
}

TEST(UndoRing, ClearForgetsAFullHistoryLeftInTheSlots)
{
    // Clearing leaves the slots as they were: the stale snapshots (here a
    // wrapped-round history over garbage) must never come back.
    Fixture f;
    std::memset(f.ring->snapshots, 0xA5, sizeof f.ring->snapshots);
    for (int i = 0; i < 140; ++i)
    {
        f.mark((uint16_t) (2000 + i));
        synth_undo_push(*f.ring, *f.doc);
    }
    synth_undo_undo(*f.ring, *f.doc);
    synth_undo_clear(*f.ring);
    f.mark(7);
    EXPECT_FALSE(synth_undo_can_undo(*f.ring));
    EXPECT_FALSE(synth_undo_can_redo(*f.ring));
    EXPECT_EQ(synth_undo_undo(*f.ring, *f.doc), SYNTH_CHANGED_NOTHING);
    EXPECT_EQ(synth_undo_redo(*f.ring, *f.doc), SYNTH_CHANGED_NOTHING);
    EXPECT_EQ(f.doc->internalClockTempo, 7);
    // A new history holds only what was pushed after the clear.
    synth_undo_push(*f.ring, *f.doc);
    f.mark(8);
    EXPECT_NE(synth_undo_undo(*f.ring, *f.doc), 0u);
    EXPECT_EQ(f.doc->internalClockTempo, 7);
    EXPECT_EQ(synth_undo_undo(*f.ring, *f.doc), SYNTH_CHANGED_NOTHING);
    EXPECT_NE(synth_undo_redo(*f.ring, *f.doc), 0u);
    EXPECT_EQ(f.doc->internalClockTempo, 8);
    EXPECT_EQ(synth_undo_redo(*f.ring, *f.doc), SYNTH_CHANGED_NOTHING);
}

TEST(UndoRing, KeepsAtMost127Entries)
{
    Fixture f;
    for (int i = 0; i < 130; ++i)
    {
        f.mark((uint16_t) (1000 + i));
        synth_undo_push(*f.ring, *f.doc);
    }
    f.mark(5000);
    EXPECT_EQ(f.ring->count, 127u);
    for (int i = 0; i < 127; ++i)
        ASSERT_NE(synth_undo_undo(*f.ring, *f.doc), 0u);
    // The state before the fourth push is the one the fourth push stored.
    EXPECT_EQ(f.doc->internalClockTempo, 1003);
    EXPECT_EQ(synth_undo_undo(*f.ring, *f.doc), SYNTH_CHANGED_NOTHING);
    EXPECT_EQ(f.doc->internalClockTempo, 1003);
    // Redo all the way back to the document as it was before the first undo.
    for (int i = 0; i < 127; ++i)
        ASSERT_NE(synth_undo_redo(*f.ring, *f.doc), 0u);
    EXPECT_EQ(f.doc->internalClockTempo, 5000);
    EXPECT_EQ(synth_undo_redo(*f.ring, *f.doc), SYNTH_CHANGED_NOTHING);
}

TEST(BankOperations, LoadPatch)
{
    Fixture f;
    f.doc->currentPatch.bytes[5] = 99; // an unsaved edit
    EXPECT_EQ(synth_document_load_patch(*f.doc, *f.ring, 200), SYNTH_CHANGED_NOTHING);
    EXPECT_EQ(f.ring->count, 0u);

    const uint32_t c = synth_document_load_patch(*f.doc, *f.ring, 0);
    EXPECT_TRUE(c & SYNTH_CHANGED_PATCH_CHANGE_PENDING);
    EXPECT_TRUE(c & SYNTH_CHANGED_PATCH_REPLACED);
    EXPECT_EQ(f.ring->count, 1u);
    EXPECT_EQ(f.doc->currentPatch.bytes[5], 0); // reloaded from the bank

    synth_document_load_patch(*f.doc, *f.ring, 150);
    EXPECT_EQ(f.doc->bankIndex, 150u);
    EXPECT_EQ(f.doc->currentPatch.bytes[0], 150 & 0x7F);

    // The slot already loaded, unedited: replaced (one undo step) but no fade.
    const uint32_t again = synth_document_load_patch(*f.doc, *f.ring, 150);
    EXPECT_TRUE(again & SYNTH_CHANGED_PATCH_REPLACED);
    EXPECT_FALSE(again & SYNTH_CHANGED_PATCH_CHANGE_PENDING);
    EXPECT_EQ(f.ring->count, 3u);
    // Edited, the same slot reloads the stored sound with a fade.
    f.doc->currentPatch.bytes[7] ^= 1;
    EXPECT_TRUE(synth_document_load_patch(*f.doc, *f.ring, 150) & SYNTH_CHANGED_PATCH_CHANGE_PENDING);
}

TEST(BankOperations, ReplacePatchStoresIntoCurrentSlot)
{
    Fixture f;
    f.doc->bankIndex = 9;
    metapatch_patch_t p{};
    p.bytes[3] = 42;
    const uint32_t c = synth_document_replace_patch(*f.doc, *f.ring, p);
    EXPECT_EQ(c & SYNTH_CHANGED_PATCH_CHANGE_PENDING, 0u);
    EXPECT_TRUE(c & SYNTH_CHANGED_BANK);
    EXPECT_EQ(f.doc->currentPatch.bytes[3], 42);
    EXPECT_EQ(f.doc->bank[9].bytes[3], 42);
    EXPECT_EQ(f.ring->count, 1u);
}

TEST(BankOperations, MovePatchTable)
{
    struct Case { uint64_t from, to, current, expectedCurrent; bool pending; };
    const Case cases[] = {
        { 3, 7, 5, 4, true }, { 3, 7, 3, 7, true }, { 3, 7, 9, 9, false },
        { 7, 3, 5, 6, true }, { 7, 3, 7, 3, true }, { 7, 3, 2, 2, false },
    };
    for (const auto& k : cases)
    {
        Fixture f;
        f.doc->bankIndex = k.current;
        const uint32_t c = synth_document_move_patch(*f.doc, *f.ring, k.from, k.to);
        EXPECT_TRUE(c & SYNTH_CHANGED_BANK);
        EXPECT_EQ(f.doc->bankIndex, k.expectedCurrent) << k.from << "->" << k.to;
        EXPECT_EQ((c & SYNTH_CHANGED_PATCH_CHANGE_PENDING) != 0, k.pending);
        EXPECT_EQ(f.slotId((int) k.to), (int) k.from);
        EXPECT_EQ(f.ring->count, 1u);
    }
    Fixture f;
    synth_document_move_patch(*f.doc, *f.ring, 3, 7);
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(f.slotId(i), i + 1);
    Fixture g;
    synth_document_move_patch(*g.doc, *g.ring, 7, 3);
    for (int i = 4; i <= 7; ++i)
        EXPECT_EQ(g.slotId(i), i - 1);

    Fixture h;
    EXPECT_EQ(synth_document_move_patch(*h.doc, *h.ring, 4, 4), SYNTH_CHANGED_NOTHING);
    EXPECT_EQ(synth_document_move_patch(*h.doc, *h.ring, 0, 200), SYNTH_CHANGED_NOTHING);
    EXPECT_EQ(h.ring->count, 0u);
}

TEST(DocumentLock, TryLockFailsWhileHeld)
{
    synth_document_lock_t lock;
    lock.lock();
    bool acquired = true;
    std::thread t([&] { acquired = lock.try_lock(); });
    t.join();
    EXPECT_FALSE(acquired);
    lock.unlock();
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(DocumentLock, MessageThreadLetsAWaitingAudioThreadInFirst)
{
    synth_document_lock_t lock;
    std::atomic<bool> audioGotIt{ false };
    lock.lock();
    std::thread audio([&] {
        // A request arrives while the lock is busy: it is parked and flagged.
        while (!lock.try_lock())
            lock.set_audio_waiting(true);
        audioGotIt = true;
        lock.set_audio_waiting(false);
        lock.unlock();
    });
    while (!lock.audio_waiting())
        std::this_thread::yield();
    lock.unlock();
    // Must let the audio thread through first. Unbounded patience: the outcome
    // follows from the flag handshake, not from when the thread gets scheduled.
    lock.set_patience(std::chrono::hours(24));
    lock.lock();
    EXPECT_TRUE(audioGotIt.load());
    lock.unlock();
    audio.join();
    lock.set_patience(synth_document_lock_t::defaultPatience);

    // With no audio thread running, a stale flag costs one bounded wait only
    // (the default patience), and then no more waits.
    lock.set_audio_waiting(true);
    lock.lock();
    EXPECT_FALSE(lock.audio_waiting());
    lock.unlock();
}
