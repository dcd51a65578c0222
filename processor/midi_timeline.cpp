#include "processor/midi_timeline.h"

#include <algorithm>
#include <cstring>

MidiTimeline::Note MidiTimeline::noteOf(const synth_engine_t& engine, const uint8_t* data, size_t size) const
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

bool MidiTimeline::PlayerNotes::strike(int channel, int key, uint32_t at)
{
    uint32_t& waiting = strays[channel][key];
    if (waiting != 0 && strayAt[channel][key] == at)
    {
        --waiting;
        return true;
    }
    if (down[channel][key] < UINT32_MAX)
        ++down[channel][key];
    return false;
}

bool MidiTimeline::PlayerNotes::release(int channel, int key, uint32_t at)
{
    // A note the player holds (all of one key are alike to the engine, so a
    // count keeps their order); with none, a key held through a panic of
    // this very instant; else a stray off.
    if (down[channel][key] == 0 && panicked && panicAt == at && ended[channel][key] != 0)
    {
        --ended[channel][key];
        return true;
    }
    if (down[channel][key] != 0)
    {
        --down[channel][key];
        return true;
    }
    if (strayAt[channel][key] != at)
    {
        strayAt[channel][key] = at;
        strays[channel][key] = 0;
    }
    if (strays[channel][key] < UINT32_MAX)
        ++strays[channel][key];
    return false;
}

void MidiTimeline::PlayerNotes::panic(uint32_t at)
{
    // Keys held through an earlier panic of this instant stay ended too.
    const bool sameInstant = panicked && panicAt == at;
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < SYNTH_KEY_COUNT; ++k)
        {
            const uint64_t held = (uint64_t) (sameInstant ? ended[c][k] : 0) + down[c][k];
            ended[c][k] = (uint32_t) std::min<uint64_t>(held, UINT32_MAX);
            down[c][k] = 0;
        }
    panicAt = at;
    panicked = true;
}

void MidiTimeline::PlayerNotes::unclaim(int channel, int key, uint32_t at)
{
    if (strays[channel][key] != 0 && strayAt[channel][key] == at)
        --strays[channel][key];
}

void MidiTimeline::record(const synth_engine_t& engine, int i, bool change)
{
    // The message at `i`, just sent: the player's notes as they stand after it.
    Queue::Entry& e = queue.at(i);
    const uint8_t* m = queue.data(i);
    const uint8_t kind = m[0] & 0xF0, channel = m[0] & 0x0F;
    if (e.size < 3 || m[0] >= 0xF0 || m[1] > 127)
        return;
    if (kind == 0x90 && m[2] != 0)
        e.claimed = player.strike(channel, m[1], e.sent);
    else if (kind == 0x80 || kind == 0x90)
        e.stray = !player.release(channel, m[1], e.sent);
    else if (kind == 0xB0)
    {
        // The controllers that end every note in the engine, as it takes them.
        const bool global = synth_midi_channel_accepted(&engine, m[0])
                            && (engine.midi_mode != SYNTH_POLY_MODE_MPE || channel == 0);
        const synth_midi_control_role_t role = synth_midi_control_role(&engine, m[1]);
        if (change || (global && (role == SYNTH_CONTROL_ALL_SOUND_OFF || role == SYNTH_CONTROL_ALL_NOTES_OFF)))
            player.panic(e.sent);
    }
}

bool MidiTimeline::isLostRestrike(const synth_engine_t& engine, const Note& note) const
{
    // The gate closes only if the held list stays empty until the block ends;
    // a strike of the key the voice was playing would then raise no event.
    // A strike of a key whose release still waits for its shortest gate, with
    // every held key let go, would join that gate instead of striking anew.
    // With another key held it is legato either way and goes at once.
    if (!note.on || engine.midi_mode != SYNTH_POLY_MODE_MONO)
        return false;
    return (restrikeMayFollow(engine) && note.key == lastKey) || takesOverLetGoNotes(engine, note)
           || (engine.note_states[0].release_due[note.key] != 0 && holdsOnlyLetGoKeys(engine));
}

bool MidiTimeline::takesOverLetGoNotes(const synth_engine_t& engine, const Note& note) const
{
    // Mono: every key the voice holds was let go and only waits for its
    // shortest gate (a flam's grace notes). A strike then is a new note, not
    // legato: it ends those gates now and is struck a block later, as after
    // a longer note, instead of waiting for them or joining them.
    // A key let go in this very block still joins legato, as a tied step does.
    return note.on && onlyLetGoKeys && holdsOnlyLetGoKeys(engine);
}

bool MidiTimeline::holdsOnlyLetGoKeys(const synth_engine_t& engine)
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

bool MidiTimeline::restrikeMayFollow(const synth_engine_t& engine) const
{
    return engine.midi_mode == SYNTH_POLY_MODE_MONO && gateWasOpen && engine.voice_inputs[0].held_count == 0;
}

[[gnu::always_inline]] inline bool MidiTimeline::due(int i) const
{
    return (int32_t) (block - (queue.at(i).block + delay)) >= 0;
}

[[gnu::always_inline]] inline int32_t MidiTimeline::lateness(int i) const
{
    return (int32_t) (block - (queue.at(i).block + delay));
}

[[gnu::always_inline]] inline uint32_t MidiTimeline::goesAt(int i, uint32_t time) const
{
    // Never before it was sent: an engine block takes messages up to the end
    // of the device frames its output covers, so one offered in it may be
    // stamped a millisecond or two after the block's own time.
    const uint32_t sent = queue.at(i).sent;
    return (int32_t) (time - sent) < 0 ? sent : time;
}

void MidiTimeline::deliverFront(synth_engine_t& engine, int n)
{
    // On time and without a delay a message keeps its own time; a later one
    // takes the block's.
    undecided = 0;
    for (int k = 0; k < n && !queue.empty(); ++k)
    {
        // A stray off made to go early still ends the note-on of its instant.
        if (isUnplacedStray(engine, 0) && placeStray(0, true) == Placed::behind)
            continue;
        const Queue::Entry& e = queue.at(0);
        // Blocks behind its due block; one a full queue lets go before it is
        // due was held back by nothing.
        const uint32_t behind = (uint32_t) std::max<int32_t>(lateness(0), 0);
        uint32_t time = goesAt(0, delay == 0 && behind == 0 ? e.time : blockTime);
        // A note struck blocks after it came (a restrike and what waited with
        // it) is judged by its length as sent: its note-off's time is moved
        // on as far, so its shortest gate counts from its strike while a note
        // sent as long ends when it was sent to.
        const Note note = noteOf(engine, queue.data(0), e.size);
        if (note.on)
            heldBack[note.key] = (uint8_t) std::min<uint32_t>(behind, 255);
        else if (note.off)
        {
            time += heldBack[note.key];
            heldBack[note.key] = 0;
        }
        sink(&engine, queue.data(0), e.size, time);
        queue.pop();
        // A program change or a mode message: what follows waits for the swap
        // (a later change waiting already joins this one). While a change is
        // already waited for, each later one joined it as it came.
        if (changeIsAhead())
        {
            if (!waitedForChange)
            {
                waitedForChange = true;
                joinPendingChange(engine);
            }
            return;
        }
    }
}

void MidiTimeline::joinPendingChange(synth_engine_t& engine)
{
    // While the voices fade for a change, a later change goes at once with
    // what came before it, and both are served by one swap: its wait is never
    // added to the first's. What came between them belongs to the sound
    // being faded and is cut with it.
    int last = -1;
    uint8_t rpn[2] = { engine.rpn_number[0], engine.rpn_number[1] };
    for (int i = 0; i < queue.count(); ++i)
    {
        if (synth_midi_starts_change(&engine, queue.data(i), queue.at(i).size, rpn))
            last = i;
        synth_midi_follow_rpn(&engine, queue.data(i), queue.at(i).size, rpn);
    }
    if (last >= 0)
        flush(engine, last + 1);
}

void MidiTimeline::deliverAll(synth_engine_t& engine)
{
    holding = false;
    flush(engine, queue.count());
    waitedForChange = waitedForChange || changeIsAhead();
}

void MidiTimeline::flush(synth_engine_t& engine, int count)
{
    // The first `count` messages go now, in order, at the block's time (or
    // their instant, if later); a zero-length note among them still gets its
    // own off (moved behind its note-on, there or later in the queue).
    undecided = 0;
    count = keepWaitingStrays(engine, count, true);
    while (count > 0 && !queue.empty())
    {
        if (isUnplacedStray(engine, 0))
        {
            int to = 0;
            if (placeStray(0, true, &to) == Placed::behind)
            {
                if (to >= count)
                    --count; // behind a note-on that does not go now: the rest still does
                continue;
            }
        }
        sink(&engine, queue.data(0), queue.at(0).size, goesAt(0, blockTime));
        queue.pop();
        --count;
    }
}

int MidiTimeline::valueControl(const synth_engine_t& engine, const uint8_t* m, size_t size)
{
    // A pressure, bend or controller value that a later value of the same
    // control replaces: controllers, then key pressure, then bend and
    // channel pressure; -1: none (a note, a switch, data entry, a mode
    // controller, a system message).
    const uint8_t kind = m[0] & 0xF0;
    if (m[0] >= 0xF0)
        return -1;
    if (kind == 0xB0 && size == 3)
        return synth_midi_value_replaceable(&engine, m[1]) ? m[1] : -1;
    if (kind == 0xA0 && size == 3)
        return 128 + (m[1] & 0x7F);
    if (kind == 0xE0 && size == 3)
        return 256;
    if (kind == 0xD0 && size == 2)
        return 257;
    return -1;
}

bool MidiTimeline::endsValues(const uint8_t* m)
{
    return m[0] < 0xF0 && ((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90);
}

MidiTimeline::ControlSetting MidiTimeline::controlSettingOf(const synth_engine_t& engine)
{
    return { (int) engine.midi_mode, engine.midi_mapping != nullptr ? *engine.midi_mapping : synth_midi_mapping_default };
}

bool MidiTimeline::keysSettingIs(const synth_engine_t& engine) const
{
    const synth_midi_mapping_t& mapping = engine.midi_mapping != nullptr ? *engine.midi_mapping : synth_midi_mapping_default;
    return keysSetting.mode == (int) engine.midi_mode && std::memcmp(&keysSetting.mapping, &mapping, sizeof mapping) == 0;
}

void MidiTimeline::noteQueued(const synth_engine_t& engine)
{
    // The message last queued (notes are barriers already): a value marks the
    // value of its channel and control that it replaces, if that still waits
    // with no note after it. Its control is judged as the engine takes it now.
    if (queue.count() == 1)
    {
        keysSetting = controlSettingOf(engine);
        keysMixed = false;
    }
    else if (!keysMixed && !keysSettingIs(engine))
        keysMixed = true;
    const int last = queue.count() - 1;
    const uint8_t* m = queue.data(last);
    const int control = valueControl(engine, m, queue.at(last).size);
    if (control >= 0 && queue.keyLast((m[0] & 0x0F) * kControls + control))
        replacedWaiting = true;
}

bool MidiTimeline::thin(const synth_engine_t& engine)
{
    // A pressure, bend or controller value that a later value of the same
    // control on the same channel replaces before any note comes between
    // them (a note takes the values standing at its strike), as the engine
    // takes controls now: keys worked out in another mode or mapping are
    // worked out again.
    if (keysMixed || !keysSettingIs(engine))
    {
        queue.rekey([&engine](const uint8_t* m, size_t size) {
            const int control = valueControl(engine, m, size);
            return control < 0 ? Queue::kNoKey : (m[0] & 0x0F) * kControls + control;
        });
        keysSetting = controlSettingOf(engine);
        keysMixed = false;
    }
    const int dropped = queue.dropReplaced(undecided);
    thinned += (uint64_t) dropped;
    replacedWaiting = false;
    return dropped > 0;
}

void MidiTimeline::makeRoom(synth_engine_t& engine, size_t size)
{
    // Thin the values a later one replaces (only when one may: a scan of the
    // whole queue per message would cost a flood the square of its length);
    // failing that, the oldest message goes now (nothing is lost, and no
    // more goes early than makes room; a stray off whose instant goes on
    // stays, while another message can go).
    while (!queue.fits(size) && !queue.empty())
        if (!replacedWaiting || !thin(engine))
        {
            holding = false;
            deliverFront(engine, isUnplacedStray(engine, 0) ? std::max(keepWaitingStrays(engine, 1, false), 1) : 1);
        }
}

[[gnu::always_inline]] inline bool MidiTimeline::isUnplacedStray(const synth_engine_t& engine, int i) const
{
    const Queue::Entry& e = queue.at(i);
    return e.stray && !e.moved && noteOf(engine, queue.data(i), e.size).off;
}

MidiTimeline::Placed MidiTimeline::placeStray(int i, bool mustGo, int* to)
{
    // The note-on its off ends: of its channel and key, sent after it at its
    // instant, and not ended by another stray off already (zero-length notes
    // of one key on several channels each get their own off).
    // A stray that waited saw every message then queued behind it (none of
    // those is claimed since, and none moved behind its note-on since): it
    // looks at what came since.
    const uint8_t* off = queue.data(i);
    const uint32_t at = queue.at(i).sent;
    const uint32_t looked = queue.at(i).looked, unseen = queued - looked;
    int j = i + 1;
    if (looked != 0 && (int32_t) (looked - lookedSince) >= 0 && unseen < (uint32_t) queue.count())
        j = std::max(j, queue.count() - (int) unseen);
    for (; j < queue.count() && queue.at(j).sent == at; ++j)
    {
        const uint8_t* m = queue.data(j);
        if (queue.at(j).claimed && (m[0] & 0x0F) == (off[0] & 0x0F) && m[1] == off[1])
        {
            queue.at(j).claimed = false;
            queue.moveLater(i, j);
            lookedSince = queued + 1; // what each waiting stray saw moved
            queue.at(j).moved = true;
            if (to != nullptr)
                *to = j;
            return Placed::behind;
        }
    }
    // Its instant is over once a message of a later one came, or every
    // message of it did (which may be in a later device block than the one
    // that ended here).
    if (j == queue.count() && !mustGo && !instantOver(at))
    {
        queue.at(i).looked = queued;
        return Placed::waiting;
    }
    // None: it stays where it was sent, and a note-on still to come at its
    // instant is a note of its own.
    queue.at(i).moved = true;
    player.unclaim(off[0] & 0x0F, off[1], at);
    return Placed::inPlace;
}

int MidiTimeline::keepWaitingStrays(synth_engine_t& engine, int count, bool positions)
{
    // The first `count` messages (or positions) must go now (room, a change):
    // a stray off among them whose instant goes on stays, behind them, so that
    // it still ends a note-on of its instant that comes later (they keep their
    // order; only messages of its instant are queued behind it then). Returns
    // how many go; none if only such offs are left.
    int going = 0, last = -1;
    for (int i = 0; i < queue.count() && (positions ? i < count : going < count);)
    {
        if (isUnplacedStray(engine, i))
        {
            int to = 0;
            const Placed placed = placeStray(i, false, &to);
            if (placed == Placed::behind)
            {
                if (positions && to >= count)
                    --count; // behind a note-on that does not go now: the rest still does
                continue;    // the message now at i is the next
            }
            if (placed == Placed::waiting)
            {
                ++i;
                continue;
            }
        }
        last = i++;
        ++going;
    }
    // A zero-length note's off goes right behind its note-on, with it.
    const auto offBehindItsOn = [&](int k) {
        if (k <= 0 || k >= queue.count() || !queue.at(k).stray || !queue.at(k).moved)
            return false;
        const Note on = noteOf(engine, queue.data(k - 1), queue.at(k - 1).size);
        const Note off = noteOf(engine, queue.data(k), queue.at(k).size);
        return on.on && off.off && on.channel == off.channel && on.key == off.key;
    };
    while (last >= 0 && offBehindItsOn(last + 1))
    {
        ++last;
        ++going;
    }
    for (int i = last - 1; i >= 0; --i)
        if (isUnplacedStray(engine, i))
            queue.moveLater(i, last--);
    return going;
}

void MidiTimeline::noticeChange(synth_engine_t& engine)
{
    if (waitedForChange)
    {
        if (changeIsAhead())
            return;
        // The new patch is live: the first message that waited goes now, the
        // others as many blocks after it as they came.
        waitedForChange = false;
        delay = queue.empty() ? 0 : block - queue.at(0).block;
        return;
    }
    if (!changeIsAhead())
        return;
    // A patch change that no message of this timeline asked for (the editor,
    // a polyphony change): what came before it goes first, to the sound it
    // was played to, and only what comes later waits for the swap.
    waitedForChange = true;
    deliverAll(engine);
    delay = 0;
}

void MidiTimeline::run(synth_engine_t& engine)
{
    noticeChange(engine);
    while (!holding && !queue.empty() && !waitedForChange)
    {
        const int i = undecided;
        if (i >= queue.count() || !due(i))
            break;
        const uint8_t* data = queue.data(i);
        const size_t size = queue.at(i).size;
        const Note n = noteOf(engine, data, size);
        if (isUnplacedStray(engine, i))
        {
            if (placeStray(i, false) == Placed::waiting)
                return;
            continue;
        }
        // A message waits for restrikes three blocks at most (two repeats in
        // one block are each struck); one later than that goes, so that
        // strikes of one key at one instant cannot hold the rest a block each.
        const bool mayWait = lateness(i) <= 2;
        if (mayWait && isLostRestrike(engine, n))
        {
            // It waits for the next block, with what came between the
            // release and the strike and everything after it; the gates of
            // notes let go in an earlier block end now, so the gate closes
            // for that block (a note let go in this one keeps its block).
            if (takesOverLetGoNotes(engine, n))
                synth_engine_cut_due_releases(&engine, 0);
            holding = true;
            return;
        }
        if (mayWait && !n.on && restrikeMayFollow(engine))
        {
            ++undecided; // may go with a restrike of this block
            continue;
        }
        deliverFront(engine, i + 1);
    }
    // No restrike came in their block: what waited for one goes.
    if (complete && !holding && undecided > 0 && !waitedForChange)
        deliverFront(engine, undecided);
}

void MidiTimeline::offer(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time)
{
    if (data == nullptr || size == 0)
        return;
    // A change made before this message came is judged before it joins.
    noticeChange(engine);
    if (size > (size_t) Queue::kMaxBytes)
    {
        // Larger than the whole storage (a SysEx): everything goes at once, in order.
        deliverAll(engine);
        sink(&engine, data, size, time);
        return;
    }
    makeRoom(engine, size);
    if (queue.empty())
        std::memcpy(queuedRpn, engine.rpn_number, sizeof queuedRpn);
    queue.push(data, size, block, time, endsValues(data));
    ++queued;
    // A message the engine takes as a change of sound or mode, judged before
    // the messages ahead of it reach the engine: a change that does not come
    // (a program already playing, a mode already on) only lets what waited
    // go a little early. Data entry meets the RPN selection the messages
    // ahead of it leave.
    const bool change = synth_midi_starts_change(&engine, data, size, queuedRpn);
    synth_midi_follow_rpn(&engine, data, size, queuedRpn);
    record(engine, queue.count() - 1, change);
    if (change)
    {
        if (waitedForChange)
            joinPendingChange(engine);
        else
            delay = 0; // at its own instant: what waits behind an earlier change's delay goes now, before it
    }
    run(engine);
    if (!queue.empty())
        noteQueued(engine);
}

void MidiTimeline::endMessages(synth_engine_t& engine, uint32_t instant)
{
    complete = true;
    openInstant = instant;
    run(engine);
}

void MidiTimeline::beginBlock(synth_engine_t& engine, uint32_t time)
{
    if (blockOpen)
        return;
    blockOpen = true;
    complete = false;
    undecided = 0;
    ++block;
    blockTime = time;
    // What the last block kept goes at this block's time; its instant as
    // sent still pairs its note-offs.
    for (int i = 0; i < queue.count(); ++i)
        if ((int32_t) (block - 1 - (queue.at(i).block + delay)) >= 0)
            queue.at(i).time = time;
    run(engine);
}

void MidiTimeline::endBlock(const synth_engine_t& engine)
{
    blockOpen = false;
    holding = false;
    const synth_voice_input_t& in = engine.voice_inputs[0];
    gateWasOpen = in.held_count > 0;
    onlyLetGoKeys = holdsOnlyLetGoKeys(engine);
    lastKey = in.key;
    // Back on time at the first rest: no key held (down, in its shortest gate
    // or sustained) and no note waiting, whatever still rings in its release.
    // Every note sent has then ended, so none is made shorter; only the rest
    // is. Controller values that wait (a wheel moved in the rest) go at once.
    bool rest = delay != 0 && !waitedForChange && !changeIsAhead();
    for (int v = 0; v < SYNTH_VOICE_COUNT && rest; ++v)
        rest = engine.voice_inputs[v].held_count == 0;
    for (int i = 0; i < queue.count() && rest; ++i)
        rest = !noteOf(engine, queue.data(i), queue.at(i).size).on;
    if (rest)
        delay = 0;
}

void MidiTimeline::clear()
{
    queue.clear();
    player = PlayerNotes{};
    std::memset(heldBack, 0, sizeof heldBack);
    delay = 0;
    undecided = 0;
    holding = complete = blockOpen = waitedForChange = gateWasOpen = onlyLetGoKeys = replacedWaiting = keysMixed = false;
    lastKey = -1;
}
