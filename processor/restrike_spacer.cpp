#include "processor/restrike_spacer.h"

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
    const synth_voice_input_t& in = engine.voice_inputs[0];
    const synth_note_state_t& ns = engine.note_states[0];
    return engine.midi_mode == SYNTH_POLY_MODE_MONO && !in.hold && ns.releases_waiting != 0
           && ns.releases_waiting >= in.held_count;
}

bool RestrikeSpacer::restrikeMayFollow(const synth_engine_t& engine) const
{
    return engine.midi_mode == SYNTH_POLY_MODE_MONO && gateWasOpen && engine.voice_inputs[0].held_count == 0;
}

void RestrikeSpacer::deliver(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time)
{
    sink(&engine, data, size, time);
}

void RestrikeSpacer::keep(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time)
{
    if (!holding)
        return deliver(engine, data, size, time);
    if (pools[current].add(data, size, time))
        return;
    // No room: everything goes now, in order (a note may then be lost, as it
    // would be without the spacer).
    pools[current].drain([&](const uint8_t* d, size_t n, uint32_t t) { deliver(engine, d, n, t); });
    holding = false;
    deliver(engine, data, size, time);
}

void RestrikeSpacer::startKeeping(synth_engine_t& engine)
{
    // What came between the release and the strike goes with the strike.
    holding = true;
    waiting.drain([&](const uint8_t* d, size_t n, uint32_t t) { keep(engine, d, n, t); });
}

void RestrikeSpacer::releaseWaiting(synth_engine_t& engine)
{
    waiting.drain([&](const uint8_t* d, size_t n, uint32_t t) { deliver(engine, d, n, t); });
}

void RestrikeSpacer::route(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time, bool late)
{
    if (data == nullptr || size == 0)
        return;
    // A later instant: the held-back note-offs found no note-on of their own.
    if (!late && !strayOffs.empty() && time != strayOffs.stamp(0))
        releaseStrays(engine);
    if (holding)
        return keep(engine, data, size, time);
    const Note n = noteOf(engine, data, size);
    if (!late && n.off && size == 3 && !synth_midi_note_sounding(&engine, data[0], (uint8_t) n.key)
        && strayOffs.add(data, size, time))
        return;
    if (isLostRestrike(engine, n))
    {
        if (takesOverLetGoNotes(engine, n))
            synth_engine_cut_due_releases(&engine, 0);
        startKeeping(engine);
        return keep(engine, data, size, time);
    }
    if (!n.on && restrikeMayFollow(engine) && waiting.add(data, size, time))
        return;
    releaseWaiting(engine);
    deliver(engine, data, size, time);
}

void RestrikeSpacer::offer(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time)
{
    route(engine, data, size, time, false);
}

void RestrikeSpacer::releaseStrays(synth_engine_t& engine)
{
    // Routed late, an off is not held back again.
    strayOffs.drain([&](const uint8_t* d, size_t n, uint32_t t) { route(engine, d, n, t, true); });
}

void RestrikeSpacer::endMessages(synth_engine_t& engine)
{
    releaseStrays(engine);
    releaseWaiting(engine);
}

void RestrikeSpacer::beginBlock(synth_engine_t& engine, uint32_t time)
{
    if (blockOpen)
        return;
    blockOpen = true;
    if (pools[current].empty())
        return;
    // The other pool takes what this delivery keeps again: the note-off of a
    // note this delivery strikes, or a second repeat within the same block.
    Pool& p = pools[current];
    current ^= 1;
    p.drain([&](const uint8_t* d, size_t n, uint32_t) { route(engine, d, n, time, false); });
}

void RestrikeSpacer::endBlock(const synth_engine_t& engine)
{
    blockOpen = false;
    holding = false;
    const synth_voice_input_t& in = engine.voice_inputs[0];
    gateWasOpen = in.held_count > 0;
    onlyLetGoKeys = holdsOnlyLetGoKeys(engine);
    lastKey = in.key;
}

void RestrikeSpacer::clear()
{
    pools[0].clear();
    pools[1].clear();
    waiting.clear();
    strayOffs.clear();
    current = 0;
    holding = blockOpen = gateWasOpen = onlyLetGoKeys = false;
    lastKey = -1;
}
