#pragma once
// The undoable document, its undo ring and the bank operations, as plain data
// and free functions so that they can be tested without the processor.
//
// Threads. The message thread (editor, undo, redo, restore, import) and the
// audio thread (MIDI program change, tuning dumps and single-note changes)
// both write the document. They are serialised by synth_document_lock_t:
//  - every writer holds it only around memcpy-sized steps (slow work such as
//    XML parsing is done beforehand on a temporary);
//  - the message thread may block on it (briefly); the audio thread only ever
//    try-locks, and when the lock is busy it keeps its previous live patch for
//    that block and retries its own request at the next engine block;
//  - message-thread code that reads document fields the audio thread writes
//    (current patch, bank, tuning slots, bank index) holds the lock while it
//    copies them out.
#include "engine/midi_mapping.h"
#include "patch/patch.h"
#include "tuning/tuning_definition.h"
#include "tuning/tuning_slot.h"

#include <atomic>
#include <chrono>
#include <cstdint>

constexpr int SYNTH_BANK_SIZE = 200;
constexpr int SYNTH_TUNING_SLOTS = 8;
constexpr int SYNTH_UNDO_SLOTS = 128;
constexpr uint64_t SYNTH_UNDO_MAX_ENTRIES = 127;

struct synth_document_t
{
    synth_tuning_t tunings[SYNTH_TUNING_SLOTS];
    metapatch_patch_t bank[SYNTH_BANK_SIZE];
    metapatch_patch_t currentPatch;
    synth_midi_mapping_t midiMapping;
    uint64_t bankIndex;
    uint64_t globalTuningIndex;
    uint16_t internalClockTempo; // BPM, 5..500
    uint8_t polyMode;            // 0 mono, 1 poly, 2 MPE
    uint8_t polyphony;           // 1..16
    uint8_t forceInternalClock;
    uint8_t masterVolume;        // 0..255, gain = value / 255
    uint8_t inAdvancedView;
    uint8_t simpleMatrixIsAlternate;
};

struct synth_undo_ring_t
{
    synth_document_t snapshots[SYNTH_UNDO_SLOTS];
    uint64_t count;     // entries undo can step back through, 0..127
    uint64_t redoLimit; // count at the last push
    uint64_t startSlot; // slot of entry 0, 0..127
};

// What an operation changed, so that the caller sends the matching broadcasts.
enum synth_document_change_t : uint32_t
{
    SYNTH_CHANGED_NOTHING = 0,
    SYNTH_CHANGED_PATCH_REPLACED = 1u << 0,
    SYNTH_CHANGED_BANK = 1u << 1,
    SYNTH_CHANGED_POLY_MODE = 1u << 2,
    SYNTH_CHANGED_TUNING = 1u << 3,
    SYNTH_CHANGED_TEMPO = 1u << 4,
    SYNTH_CHANGED_DOCUMENT = 1u << 5,
    SYNTH_CHANGED_PATCH_CHANGE_PENDING = 1u << 8 // the voices must fade and rebuild
};

// The default document with the given bank (the factory bank as loaded).
void synth_document_init_default(synth_document_t& doc, const metapatch_patch_t (&bank)[SYNTH_BANK_SIZE]);

void synth_undo_clear(synth_undo_ring_t& ring);
void synth_undo_push(synth_undo_ring_t& ring, const synth_document_t& doc);
bool synth_undo_can_undo(const synth_undo_ring_t& ring);
bool synth_undo_can_redo(const synth_undo_ring_t& ring);
// Each returns the changes to broadcast (nothing when there was nothing to do).
uint32_t synth_undo_undo(synth_undo_ring_t& ring, synth_document_t& doc);
uint32_t synth_undo_redo(synth_undo_ring_t& ring, synth_document_t& doc);

// Bank operations; each takes its one undo snapshot itself. A load fades and
// rebuilds the voices (the change-pending bit) unless the patch stays byte for byte.
uint32_t synth_document_load_patch(synth_document_t& doc, synth_undo_ring_t& ring, uint64_t index);
uint32_t synth_document_replace_patch(synth_document_t& doc, synth_undo_ring_t& ring, const metapatch_patch_t& patch);
uint32_t synth_document_move_patch(synth_document_t& doc, synth_undo_ring_t& ring, uint64_t from, uint64_t to);

// Tuning slot operations; each takes its one undo snapshot itself.
// Writes the table of the definition and the filtered name into a slot (an
// index of 8 or more writes slot 0).
uint32_t synth_document_apply_tuning(synth_document_t& doc, synth_undo_ring_t& ring, uint64_t slot,
                                     const synth_tuning_definition_t& definition, const char* name);
// Makes a slot the global tuning; an index above 7 does nothing.
uint32_t synth_document_set_global_tuning(synth_document_t& doc, synth_undo_ring_t& ring, uint64_t slot);

// The document lock: a try-lockable spin lock whose critical sections are a
// few memory copies. lock() is for the message thread only.
class synth_document_lock_t
{
public:
    bool try_lock() noexcept { return !flag.test_and_set(std::memory_order_acquire); }
    // Message thread only. While the audio thread has requests waiting for the
    // lock, lock() first gives it the chance to take it (for at most the
    // patience: a few engine blocks), so a busy message thread cannot starve
    // the audio thread's requests. When the audio thread does not come in time
    // (device stopped), the waiting flag is cleared and the message thread goes ahead.
    void lock() noexcept;
    void unlock() noexcept { flag.clear(std::memory_order_release); }

    // Audio thread: whether it holds requests that wait for the lock.
    void set_audio_waiting(bool waiting) noexcept { audioWaiting.store(waiting, std::memory_order_release); }
    bool audio_waiting() const noexcept { return audioWaiting.load(std::memory_order_acquire); }

    // Message thread, while it does not hold the lock. Tests that drive the
    // audio side themselves make it unbounded, so that the order of events
    // does not depend on how fast the other thread gets scheduled.
    static constexpr std::chrono::nanoseconds defaultPatience = std::chrono::milliseconds(20);
    void set_patience(std::chrono::nanoseconds p) noexcept { patience = p; }

private:
    std::atomic_flag flag = ATOMIC_FLAG_INIT;
    std::atomic<bool> audioWaiting{ false };
    std::chrono::nanoseconds patience = defaultPatience;
};
