#include "processor/restrike_spacer.h"

#include <algorithm>
#include <cstring>

RestrikeSpacer::Note RestrikeSpacer::noteOf(const synth_engine_t& engine, const uint8_t* data, size_t size) const
{
    Note n;
    const uint8_t kind = data[0] & 0xF0;
    if (size < 3 || (kind != 0x80 && kind != 0x90) || data[1] > 127 || !synth_midi_channel_accepted(&engine, data[0]))
        return n;
    n.on = kind == 0x90 && data[2] != 0;
    n.off = !n.on;
    n.channel = data[0] & 0x0F;
    n.key = data[1];
    return n;
}

bool RestrikeSpacer::isLostRestrike(const synth_engine_t& engine, const Note& note) const
{
    // The gate closes only if the held list stays empty until the block ends;
    // a strike of the key the voice was playing would then raise no event.
    // A strike of a key whose release still waits for its shortest gate would
    // join that gate instead of striking anew.
    if (!note.on || engine.midi_mode != SYNTH_POLY_MODE_MONO)
        return false;
    return (restrikeMayFollow(engine) && note.key == lastKey) || engine.note_states[0].release_due[note.key] != 0
           || takesOverLetGoNotes(engine, note);
}

bool RestrikeSpacer::takesOverLetGoNotes(const synth_engine_t& engine, const Note& note) const
{
    // Mono: every key the voice holds was let go and only waits for its
    // shortest gate (a flam's grace notes). A strike then is a new note, not
    // legato: it ends those gates now and is struck a block later, as after
    // a longer note, instead of waiting for them or joining them.
    // A key let go in this very block still joins legato, as a tied step does.
    return note.on && onlyLetGoKeys && holdsOnlyLetGoKeys(engine);
}

bool RestrikeSpacer::holdsOnlyLetGoKeys(const synth_engine_t& engine)
{
    // Let go: a key whose note-off came with the pedal up (the pedal does not
    // hold it, even if it went down since).
    const synth_voice_input_t& in = engine.voice_inputs[0];
    const synth_note_state_t& ns = engine.note_states[0];
    if (engine.midi_mode != SYNTH_POLY_MODE_MONO || in.held_count == 0 || ns.releases_waiting < in.held_count)
        return false;
    for (int i = 0; i < in.held_count && i < SYNTH_KEY_LIST_SIZE; ++i)
        if (ns.release_due[in.held_notes[i]] != SYNTH_RELEASE_DUE)
            return false;
    return true;
}

bool RestrikeSpacer::restrikeMayFollow(const synth_engine_t& engine) const
{
    return engine.midi_mode == SYNTH_POLY_MODE_MONO && gateWasOpen && engine.voice_inputs[0].held_count == 0;
}

bool RestrikeSpacer::due(int i) const
{
    return (int32_t) (block - (queue.at(i).block + delay)) >= 0;
}

void RestrikeSpacer::deliverFront(synth_engine_t& engine, int n)
{
    // Without a delay a message of this block keeps its own time; a later
    // one takes the block's.
    undecided = 0;
    for (int k = 0; k < n && !queue.empty(); ++k)
    {
        const Queue::Entry& e = queue.at(0);
        uint32_t time = delay == 0 ? e.time : blockTime;
        // A note struck blocks after it came (a restrike and what waited with
        // it) is judged by its length as sent: its note-off's time is moved
        // on as far, so its shortest gate counts from its strike while a note
        // sent as long ends when it was sent to.
        const Note note = noteOf(engine, queue.data(0), e.size);
        if (note.on)
            heldBack[note.key] = (uint8_t) std::min<uint32_t>(block - (e.block + delay), 255);
        else if (note.off)
        {
            time += heldBack[note.key];
            heldBack[note.key] = 0;
        }
        sink(&engine, queue.data(0), e.size, time);
        queue.pop();
        // A program change or a mode message: what follows waits for the swap.
        if (changeIsAhead())
            return;
    }
}

void RestrikeSpacer::deliverAll(synth_engine_t& engine)
{
    undecided = 0;
    holding = false;
    while (!queue.empty())
    {
        sink(&engine, queue.data(0), queue.at(0).size, blockTime);
        queue.pop();
    }
}

bool RestrikeSpacer::keptTooMuch() const
{
    int n = 0, bytes = 0;
    for (; n < queue.count() && due(n); ++n)
        bytes += (int) queue.at(n).size;
    return n > kMaxMessages || bytes > kMaxBytes;
}

bool RestrikeSpacer::movedBehindItsNoteOn(const synth_engine_t& engine, int i, const Note& off)
{
    // A note-on of its key at its instant that it would end.
    int j = i + 1;
    for (; j < queue.count() && due(j) && queue.at(j).time == queue.at(i).time; ++j)
    {
        const Note n = noteOf(engine, queue.data(j), queue.at(j).size);
        if (n.on && n.key == off.key && (engine.midi_mode != SYNTH_POLY_MODE_MPE || n.channel == off.channel))
        {
            queue.moveLater(i, j);
            queue.at(j).moved = true;
            return true;
        }
    }
    if (j == queue.count() && !complete)
        return false; // the instant may go on
    queue.at(i).moved = true; // none: it stays where it was sent
    return true;
}

void RestrikeSpacer::run(synth_engine_t& engine)
{
    while (!holding && !queue.empty())
    {
        if (changeIsAhead())
        {
            waitedForChange = true;
            return;
        }
        if (waitedForChange)
        {
            // The new patch is live: the first message that waited goes now,
            // the others as many blocks after it as they came.
            waitedForChange = false;
            const uint32_t behind = block - queue.at(0).block;
            if ((int32_t) (behind - delay) > 0)
                delay = behind;
        }
        const int i = undecided;
        if (i >= queue.count() || !due(i))
            break;
        const uint8_t* data = queue.data(i);
        const size_t size = queue.at(i).size;
        const Note n = noteOf(engine, data, size);
        if (n.off && size == 3 && !queue.at(i).moved && !synth_midi_note_sounding(&engine, data[0], (uint8_t) n.key))
        {
            if (!movedBehindItsNoteOn(engine, i, n))
                return;
            continue;
        }
        if (isLostRestrike(engine, n))
        {
            if (takesOverLetGoNotes(engine, n))
                synth_engine_cut_due_releases(&engine, 0);
            // It waits for the next block, with what came between the
            // release and the strike and everything after it.
            holding = true;
            return;
        }
        if (!n.on && restrikeMayFollow(engine))
        {
            ++undecided; // may go with a restrike of this block
            continue;
        }
        deliverFront(engine, i + 1);
    }
    // No restrike came in their block: what waited for one goes.
    if (complete && !holding && undecided > 0 && !changeIsAhead())
        deliverFront(engine, undecided);
}

void RestrikeSpacer::offer(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time)
{
    if (data == nullptr || size == 0)
        return;
    if (!queue.push(data, size, block, time))
    {
        // No room (a flood while a patch change waits): everything goes now,
        // in order (a note may then be lost, as it would be on a fading voice).
        deliverAll(engine);
        sink(&engine, data, size, time);
        return;
    }
    if (holding && keptTooMuch())
    {
        // More than a restrike may keep: what is due goes now, in order.
        holding = false;
        int n = 0;
        while (n < queue.count() && due(n))
            ++n;
        deliverFront(engine, n);
    }
    run(engine);
}

void RestrikeSpacer::endMessages(synth_engine_t& engine)
{
    complete = true;
    run(engine);
}

void RestrikeSpacer::beginBlock(synth_engine_t& engine, uint32_t time)
{
    if (blockOpen)
        return;
    blockOpen = true;
    complete = false;
    undecided = 0;
    ++block;
    blockTime = time;
    // What the last block kept goes at this block's time, judged anew.
    for (int i = 0; i < queue.count(); ++i)
        if ((int32_t) (block - 1 - (queue.at(i).block + delay)) >= 0)
        {
            queue.at(i).time = time;
            queue.at(i).moved = false;
        }
    run(engine);
}

void RestrikeSpacer::endBlock(const synth_engine_t& engine)
{
    blockOpen = false;
    holding = false;
    const synth_voice_input_t& in = engine.voice_inputs[0];
    gateWasOpen = in.held_count > 0;
    onlyLetGoKeys = holdsOnlyLetGoKeys(engine);
    lastKey = in.key;
    // The delay since a patch change lasts for the phrase: it ends after a
    // second with nothing waiting, no key held and every voice quiet, a rest
    // long enough that it may end that much sooner.
    bool quiet = delay != 0 && queue.empty() && !waitedForChange;
    for (int v = 0; v < SYNTH_VOICE_COUNT && quiet; ++v)
        quiet = engine.voice_inputs[v].held_count == 0 && engine.voice_sounding[v] == 0;
    quietBlocks = quiet ? quietBlocks + 1 : 0;
    if (quietBlocks >= kQuietBlocksToCatchUp)
    {
        delay = 0;
        quietBlocks = 0;
    }
}

void RestrikeSpacer::clear()
{
    queue.clear();
    std::memset(heldBack, 0, sizeof heldBack);
    delay = 0;
    quietBlocks = 0;
    undecided = 0;
    holding = complete = blockOpen = waitedForChange = gateWasOpen = onlyLetGoKeys = false;
    lastKey = -1;
}
