#include "processor/document.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
synth_document_t& slotOf(synth_undo_ring_t& ring, uint64_t entry)
{
    return ring.snapshots[(ring.startSlot + entry) & (SYNTH_UNDO_SLOTS - 1)];
}

constexpr uint32_t kWholeDocumentChanged = SYNTH_CHANGED_PATCH_REPLACED | SYNTH_CHANGED_BANK | SYNTH_CHANGED_TUNING
                                           | SYNTH_CHANGED_TEMPO | SYNTH_CHANGED_DOCUMENT;
} // namespace

void synth_document_init_default(synth_document_t& doc, const metapatch_patch_t (&bank)[SYNTH_BANK_SIZE])
{
    std::memset(&doc, 0, sizeof(doc));
    for (auto& t : doc.tunings)
    {
        std::memcpy(t.note, synth_tuning_default_table.note, sizeof(t.note));
        std::memcpy(t.fraction, synth_tuning_default_table.fraction, sizeof(t.fraction));
    }
    std::memcpy(doc.bank, bank, sizeof(doc.bank));
    doc.currentPatch = doc.bank[0];
    doc.midiMapping = synth_midi_mapping_default;
    doc.bankIndex = 0;
    doc.globalTuningIndex = 0;
    doc.internalClockTempo = 120;
    doc.polyMode = 0;
    doc.polyphony = 16;
    doc.forceInternalClock = 0;
    doc.masterVolume = 160;
    doc.inAdvancedView = 0;
    doc.simpleMatrixIsAlternate = 0;
}

void synth_undo_clear(synth_undo_ring_t& ring)
{
    // No snapshot is read before a push or an undo has written it, so the
    // counters alone clear the history; the slots (megabytes) stay untouched.
    ring.count = 0;
    ring.redoLimit = 0;
    ring.startSlot = 0;
}

void synth_undo_push(synth_undo_ring_t& ring, const synth_document_t& doc)
{
    // Counters are kept in range even if something wrote them from outside.
    ring.startSlot &= SYNTH_UNDO_SLOTS - 1;
    if (ring.count > SYNTH_UNDO_MAX_ENTRIES)
        ring.count = SYNTH_UNDO_MAX_ENTRIES;
    if (ring.count >= SYNTH_UNDO_MAX_ENTRIES)
    {
        ring.startSlot = (ring.startSlot + 1) & (SYNTH_UNDO_SLOTS - 1);
        ring.count -= 1;
    }
    std::memcpy(&slotOf(ring, ring.count), &doc, sizeof(doc));
    ring.count += 1;
    ring.redoLimit = ring.count;
}

bool synth_undo_can_undo(const synth_undo_ring_t& ring)
{
    return ring.count > 0;
}

bool synth_undo_can_redo(const synth_undo_ring_t& ring)
{
    return ring.count < ring.redoLimit;
}

uint32_t synth_undo_undo(synth_undo_ring_t& ring, synth_document_t& doc)
{
    if (ring.count == 0)
        return SYNTH_CHANGED_NOTHING;
    if (ring.count == ring.redoLimit)
        std::memcpy(&slotOf(ring, ring.count), &doc, sizeof(doc));
    ring.count -= 1;
    std::memcpy(&doc, &slotOf(ring, ring.count), sizeof(doc));
    return kWholeDocumentChanged;
}

uint32_t synth_undo_redo(synth_undo_ring_t& ring, synth_document_t& doc)
{
    if (ring.count >= ring.redoLimit)
        return SYNTH_CHANGED_NOTHING;
    ring.count += 1;
    std::memcpy(&doc, &slotOf(ring, ring.count), sizeof(doc));
    return kWholeDocumentChanged;
}

uint32_t synth_document_load_patch(synth_document_t& doc, synth_undo_ring_t& ring, uint64_t index)
{
    if (index >= SYNTH_BANK_SIZE)
        return SYNTH_CHANGED_NOTHING;
    // The slot already loaded and not edited (a song's program change on its
    // first beat) changes no sound: no fade, held notes and tails go on.
    const bool sameSound = std::memcmp(doc.currentPatch.bytes, doc.bank[index].bytes, sizeof doc.currentPatch.bytes) == 0;
    synth_undo_push(ring, doc);
    doc.currentPatch = doc.bank[index];
    doc.bankIndex = index;
    return SYNTH_CHANGED_PATCH_REPLACED | (sameSound ? 0u : (uint32_t) SYNTH_CHANGED_PATCH_CHANGE_PENDING);
}

uint32_t synth_document_replace_patch(synth_document_t& doc, synth_undo_ring_t& ring, const metapatch_patch_t& patch)
{
    // The patch may be a reference into the document itself (e.g. a bank slot).
    const metapatch_patch_t copy = patch;
    synth_undo_push(ring, doc);
    doc.currentPatch = copy;
    // A bank index out of range (only from a foreign writer) must not write outside the bank.
    if (doc.bankIndex < SYNTH_BANK_SIZE)
        doc.bank[doc.bankIndex] = copy;
    return SYNTH_CHANGED_PATCH_REPLACED | SYNTH_CHANGED_BANK;
}

uint32_t synth_document_move_patch(synth_document_t& doc, synth_undo_ring_t& ring, uint64_t from, uint64_t to)
{
    if (from == to || from >= SYNTH_BANK_SIZE || to >= SYNTH_BANK_SIZE)
        return SYNTH_CHANGED_NOTHING;
    synth_undo_push(ring, doc);

    const metapatch_patch_t kept = doc.bank[from];
    const int64_t step = to < from ? -1 : 1;
    for (int64_t i = (int64_t) from; i != (int64_t) to; i += step)
        doc.bank[i] = doc.bank[i + step];
    doc.bank[to] = kept;

    const uint64_t m = doc.bankIndex;
    uint64_t moved = m;
    if (m == from)
        moved = to;
    else if (from < m && m <= to)
        moved = m - 1;
    else if (to <= m && m < from)
        moved = m + 1;

    uint32_t changes = SYNTH_CHANGED_BANK;
    if (moved != m)
    {
        doc.bankIndex = moved;
        changes |= SYNTH_CHANGED_PATCH_REPLACED | SYNTH_CHANGED_PATCH_CHANGE_PENDING;
    }
    return changes;
}

void synth_document_lock_t::lock() noexcept
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (audio_waiting())
    {
        if (std::chrono::steady_clock::now() >= giveUp)
        {
            // The audio thread is not running (device stopped): stop deferring
            // to it until it parks a request again.
            set_audio_waiting(false);
            break;
        }
        std::this_thread::yield();
    }
    for (int spins = 0; !try_lock(); ++spins)
        if (spins > 64)
            std::this_thread::yield();
}

uint32_t synth_document_apply_tuning(synth_document_t& doc, synth_undo_ring_t& ring, uint64_t slot,
                                     const synth_tuning_definition_t& definition, const char* name)
{
    // The definition and name may point into the document; the slot writer
    // builds the table in a temporary before it stores anything.
    const synth_tuning_definition_t copy = definition;
    synth_undo_push(ring, doc);
    synth_tuning_write_slot(doc.tunings[synth_tuning_slot_index(slot)], copy, name);
    return SYNTH_CHANGED_TUNING;
}

uint32_t synth_document_set_global_tuning(synth_document_t& doc, synth_undo_ring_t& ring, uint64_t slot)
{
    if (slot >= SYNTH_TUNING_SLOTS)
        return SYNTH_CHANGED_NOTHING;
    synth_undo_push(ring, doc);
    doc.globalTuningIndex = slot;
    return SYNTH_CHANGED_TUNING;
}
