// Random phrases through the processor, checked by properties that need no
// recorded answer: after a program change a phrase is the same phrase on the
// new sound, a phrase of notes at least a shortest gate long renders as with
// the shortest gate off, a note released before the pedal goes down ends as
// with no pedal, and once every key and the pedal are up nothing is held,
// whatever mode changes, prepares and program changes came meanwhile.
#include "midi_phrase.h"
#include "processor_fixture.h"

#include "engine/midi_interpreter.h"
#include "engine/voice_modules.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>

namespace
{
using norva::test::makePhrase;
using norva::test::Phrase;
using norva::test::PhraseEvent;
using norva::test::PhraseOptions;
using norva::test::PhraseRandom;

constexpr double kRate = 48000.0;
constexpr int kBlock = SYNTH_BLOCK_SIZE; // one engine block per device block
constexpr int kGate = (int) SYNTH_SHORTEST_GATE_BLOCKS;

// What the engine holds after one engine block.
struct BlockState
{
    std::bitset<128> held[SYNTH_VOICE_COUNT];
    int32_t noteOn[SYNTH_VOICE_COUNT]; // the time of the voice's latest note-on
    uint8_t key[SYNTH_VOICE_COUNT];    // and its key
};

struct Take
{
    std::vector<float> out;   // per sample, the louder channel's magnitude
    std::vector<BlockState> blocks;
    int swapBlock = -1;       // the block whose end swapped in a new patch
};

BlockState stateOf(const synth_engine_t& e)
{
    BlockState s;
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        const synth_voice_input_t& in = e.voice_inputs[v];
        for (int i = 0; i < in.held_count; ++i)
            s.held[v].set(in.held_notes[i]);
        s.noteOn[v] = in.note_on_time;
        s.key[v] = in.key;
    }
    return s;
}

// The shared random table from a known state: both takes of a comparison
// draw the same values from their voices' fresh start.
void reseed(uint64_t seed)
{
    synth_random_generator_set_state(seed);
    synth_random_table_init();
}

// The swap builds its voices' modules from the random table as it stands,
// which the takes reach by different paths: built again from the reseeded
// table, so that both draw the same values. The swap's reset itself is left as
// it is.
void rebuildFromTheSeed(NorvaProcessor& p)
{
    for (synth_voice_t& v : p.engine.voices)
        synth_voice_rebuild_modules(&v, p.engine.live_patch);
}

// `p` playing `slot`, prepared, past its start-up mute, 100 engine blocks
// on (whatever the sound, so the clock reads the same), its voices rebuilt
// (as a patch change leaves them) and idle since, and the random table
// reseeded. Returns the blocks its idle voices took to fade before the rebuild.
int freshStart(NorvaProcessor& p, int slot, bool poly, uint64_t seed)
{
    p.loadPatch((uint64_t) slot);
    p.documentLock.lock();
    p.document.polyMode = poly ? 1 : 0;
    p.document.polyphony = SYNTH_VOICE_COUNT;
    p.documentLock.unlock();
    p.setRateAndBufferSizeDetails(kRate, kBlock);
    p.prepareToPlay(kRate, kBlock);
    synth_engine_init_midi(&p.engine); // no channel value left from the last phrase
    p.startClock(NorvaProcessor::startupMs);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b)
        p.processBlock(buffer, midi);
    p.requestPatchChange();
    int fade = 0;
    for (const uint64_t swaps = p.patchSwapsDone; p.patchSwapsDone == swaps && fade < 79; ++fade)
        p.processBlock(buffer, midi);
    // From here on the same whatever ran before.
    reseed(seed);
    rebuildFromTheSeed(p);
    for (int b = 21 + fade; b < 100; ++b)
        p.processBlock(buffer, midi);
    reseed(seed);
    return fade - 1;
}

// Renders `events` (ms from now) for `totalMs`, one engine block per device
// block; after a patch swap the random table starts again from `seed`. With
// `changeBlock` the voices fade and are rebuilt from that block on, as for a
// patch change from the editor (no MIDI asks for it).
Take render(NorvaProcessor& p, const std::vector<PhraseEvent>& events, double totalMs, uint64_t seed,
            int changeBlock = -1)
{
    Take t;
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    const int total = (int) (totalMs * kRate / 1000.0);
    size_t next = 0;
    for (int start = 0; start < total; start += kBlock)
    {
        buffer.clear();
        midi.clear();
        for (; next < events.size(); ++next)
        {
            const int at = (int) std::lround(events[next].ms * kRate / 1000.0);
            if (at >= start + kBlock)
                break;
            midi.addEvent(events[next].bytes.data(), (int) events[next].bytes.size(), std::max(0, at - start));
        }
        const uint64_t swaps = p.patchSwapsDone;
        if (start == changeBlock * kBlock)
            p.requestPatchChange();
        p.processBlock(buffer, midi);
        t.blocks.push_back(stateOf(p.engine));
        for (int i = 0; i < kBlock; ++i)
            t.out.push_back(std::max(std::abs(buffer.getSample(0, i)), std::abs(buffer.getSample(1, i))));
        if (p.patchSwapsDone != swaps && t.swapBlock < 0)
        {
            t.swapBlock = (int) t.blocks.size() - 1;
            reseed(seed);
            rebuildFromTheSeed(p);
        }
    }
    return t;
}

// A note reaching the engine: its key newly held by a voice, or struck again
// where it was held (the voice's latest note-on is new and of that key).
struct Strike
{
    int block, voice, key;
};

std::vector<Strike> strikesOf(const Take& t)
{
    std::vector<Strike> s;
    BlockState before{};
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        before.noteOn[v] = INT32_MIN;
    for (int b = 0; b < (int) t.blocks.size(); ++b)
    {
        const BlockState& now = t.blocks[b];
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
            for (int k = 0; k < 128; ++k)
                if (now.held[v][k] && (!before.held[v][k] || (now.noteOn[v] != before.noteOn[v] && now.key[v] == k)))
                    s.push_back({ b, v, k });
        before = now;
    }
    return s;
}

// The keys held at a block, whichever voice holds them.
std::bitset<128> keysAt(const Take& t, int b)
{
    std::bitset<128> keys;
    if (b >= 0 && b < (int) t.blocks.size())
        for (const auto& h : t.blocks[b].held)
            keys |= h;
    return keys;
}

double peakDb(const Take& t, int block, int blocks)
{
    float peak = 0.0f;
    for (int i = block * kBlock; i < (block + blocks) * kBlock && i < (int) t.out.size(); ++i)
        peak = std::max(peak, t.out[i]);
    return peak > 0.0f ? 20.0 * std::log10(peak) : -999.0;
}

std::unique_ptr<NorvaProcessor> rawProcessor()
{
    auto p = std::make_unique<NorvaProcessor>();
    p->outputStage = NorvaProcessor::OutputStage::never;
    return p;
}
} // namespace

// After a program change from another sound, idle or still releasing its
// notes, a phrase is heard as the same phrase on the new sound from the
// start (its voices rebuilt at the same moment, with nothing to wait for):
// each note reaches the engine within one engine block of its time after the
// swap (or, once a rest put the timeline back on time, of its own time), at
// its level within 1 dB, none missing, none held longer.
TEST(MidiTimelineProperties, APhraseAfterAProgramChangeIsThePhraseOnThatSound)
{
    constexpr int kPhrases = 60;
    constexpr double kChangeMs = 250.0; // after notes of the old sound let go 20 ms before, or after nothing
    constexpr int kChangeBlock = (int) kChangeMs;
    const std::unique_ptr<NorvaProcessor> alone = rawProcessor(), changed = rawProcessor();
    int judged = 0, notesCompared = 0, delays = 0, catchUps = 0;
    for (int seed = 1; seed <= kPhrases; ++seed)
    {
        PhraseRandom r((uint64_t) seed * 7919u);
        const Phrase phrase = makePhrase((uint64_t) seed);
        const bool poly = seed % 2 == 0;
        const int to = r.below(71);
        const int from = (to + 1 + r.below(70)) % 71;
        const uint64_t randomSeed = 0x5EED0086ull + (uint64_t) seed;
        for (const bool releasing : { false, true })
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (poly ? " poly" : " mono") << ", slot " << from
                                            << " -> " << to << (releasing ? ", its voices releasing" : ", idle")
                                            << ", phrase" << phrase.text);
            std::vector<PhraseEvent> events;
            if (releasing)
                events = { { 0.0, { 0x90, 60, 100 } }, { 0.0, { 0x90, 67, 100 } }, { 230.0, { 0x80, 60, 0 } },
                           { 230.0, { 0x80, 67, 0 } } };
            events.push_back({ kChangeMs, { 0xC0, (uint8_t) to } });
            for (const PhraseEvent& e : phrase.events)
                events.push_back({ kChangeMs + e.ms, e.bytes });
            const double totalMs = kChangeMs + phrase.endMs + 400.0;
            freshStart(*changed, from, poly, randomSeed);
            const Take b = render(*changed, events, totalMs, randomSeed);
            ASSERT_GE(b.swapBlock, kChangeBlock) << "no patch change";
            delays += b.swapBlock + 1 - kChangeBlock;

            // The same phrase on that sound, its voices rebuilt in the same block.
            std::vector<PhraseEvent> from0;
            for (const PhraseEvent& e : phrase.events)
                from0.push_back({ b.swapBlock + 1 + e.ms, e.bytes });
            // Asked for as many blocks before the swap as its idle voices take
            // to fade (once more if they took longer this time).
            int ask = b.swapBlock - freshStart(*alone, to, poly, randomSeed);
            Take a = render(*alone, from0, totalMs, randomSeed, ask);
            if (a.swapBlock != b.swapBlock)
            {
                ask -= a.swapBlock - b.swapBlock;
                freshStart(*alone, to, poly, randomSeed);
                a = render(*alone, from0, totalMs, randomSeed, ask);
            }
            ASSERT_EQ(a.swapBlock, b.swapBlock);
            const std::vector<Strike> aStrikes = strikesOf(a), bStrikes = strikesOf(b);
            std::vector<Strike> bPhrase;
            for (const Strike& x : bStrikes)
                if (x.block > b.swapBlock)
                    bPhrase.push_back(x);
            ++judged;

            // The same notes, each within a block of its time after the swap,
            // until a rest with no key held puts the timeline back on time:
            // from there on each is the change's wait earlier (and stays so).
            const int wait = b.swapBlock + 1 - kChangeBlock;
            ASSERT_EQ(aStrikes.size(), bPhrase.size()) << "a note missing or added";
            size_t caughtUp = aStrikes.size(); // the first strike back on time
            for (size_t i = 0; i < aStrikes.size(); ++i)
            {
                const Strike& x = aStrikes[i];
                const Strike& y = bPhrase[i];
                EXPECT_EQ(x.key, y.key) << "strike " << i;
                if (caughtUp == aStrikes.size() && wait > 2 && std::abs(y.block + wait - x.block) <= 1
                    && std::abs(y.block - x.block) > 1)
                    caughtUp = i;
                const int expected = i < caughtUp ? x.block : x.block - wait;
                EXPECT_LE(std::abs(y.block - expected), 1)
                    << "strike " << i << " of key " << x.key << ": block " << x.block << " from the start, " << y.block
                    << " after the change" << (i < caughtUp ? "" : ", back on time");
            }
            // Held as long: the keys held at each block, give or take a block
            // (once back on time, the change's wait earlier).
            const int split = caughtUp < bPhrase.size() ? bPhrase[caughtUp].block : INT32_MAX;
            if (caughtUp < bPhrase.size())
            {
                // Only at a rest: a block with no key held before that strike.
                bool rest = false;
                for (int blk = caughtUp == 0 ? b.swapBlock + 1 : bPhrase[caughtUp - 1].block; blk < split && !rest; ++blk)
                    rest = keysAt(b, blk).none();
                EXPECT_TRUE(rest) << "back on time at strike " << caughtUp << " with no rest before it";
                ++catchUps;
            }
            for (int blk = b.swapBlock + 1; blk < (int) a.blocks.size() - wait; ++blk)
            {
                const int ablk = blk < split ? blk : blk + wait;
                const std::bitset<128> x = keysAt(a, ablk), y = keysAt(b, blk);
                const std::bitset<128> nearB = keysAt(b, blk - 1) | y | keysAt(b, blk + 1);
                const std::bitset<128> nearA = keysAt(a, ablk - 1) | x | keysAt(a, ablk + 1);
                EXPECT_TRUE((x & ~nearB).none()) << "block " << blk << ": a key not held after the change";
                EXPECT_TRUE((y & ~nearA).none()) << "block " << blk << ": a key held longer after the change";
            }
            // Each strike's first 10 ms at the same level within 1 dB, up to
            // the first rest (the timeline is back on time there, and the
            // notes after it meet the tails of the ones before it sooner, by
            // the change's wait).
            int firstRest = INT32_MAX; // the first block after the phrase began with no key held
            for (int blk = bPhrase.empty() ? INT32_MAX : bPhrase[0].block; blk < (int) b.blocks.size(); ++blk)
                if (keysAt(b, blk).none())
                {
                    firstRest = blk;
                    break;
                }
            for (size_t i = 0; i < aStrikes.size() && i < bPhrase.size() && i < caughtUp && bPhrase[i].block < firstRest;
                 ++i)
            {
                const double x = peakDb(a, aStrikes[i].block, 10), y = peakDb(b, bPhrase[i].block, 10);
                if (x < -50.0 && y < -50.0)
                    continue; // a slow attack on a short note: quiet either way
                ++notesCompared;
                if (std::abs(x - y) <= 1.0)
                    continue;
                ADD_FAILURE() << "strike " << i << " of key " << aStrikes[i].key << " at block " << aStrikes[i].block
                              << ": " << y << " dBFS after the change, " << x << " from the start";
            }
        }
    }
    std::printf("%d phrases after a program change (waiting %.1f blocks on average, %d back on time after a rest), "
                "%d notes' levels compared\n",
                judged, (double) delays / std::max(judged, 1), catchUps, notesCompared);
}

// A phrase whose notes are all at least their key's shortest gate long
// renders bit for bit as with the shortest gate off: the gate only ever holds
// shorter notes. Its figures start from key 24, where a gate is a period of
// the key's pitch (31 blocks), up to key 48, where it is the engine's 8.
TEST(MidiTimelineProperties, NotesOfAShortestGateOrMoreRenderAsWithTheGateOff)
{
    constexpr int kPhrases = 60;
    // Two processors that play the same phrases, the one with its shortest
    // gate off, so that whatever the phrases leave in them is alike too.
    const std::unique_ptr<NorvaProcessor> gatedProcessor = rawProcessor(), openProcessor = rawProcessor();
    openProcessor->engine.shortest_gate = 0;
    PhraseOptions o;
    const synth_engine_t& engine = gatedProcessor->engine;
    o.shortestOfKey = [&engine](int key) { return (double) synth_key_shortest_gate(&engine, (uint8_t) key); };
    o.lowestKey = 24;
    o.clearing = false; // All Sound Off and All Notes Off would make notes shorter
    for (int seed = 1; seed <= kPhrases; ++seed)
    {
        PhraseRandom r((uint64_t) seed * 104729u);
        const Phrase phrase = makePhrase(1000u + (uint64_t) seed, o);
        const bool poly = seed % 2 == 1;
        const int slot = r.below(71);
        SCOPED_TRACE(testing::Message() << "seed " << seed << (poly ? " poly" : " mono") << ", slot " << slot
                                        << ", phrase" << phrase.text);
        const uint64_t randomSeed = 0x5EED1086ull + (uint64_t) seed;
        const double totalMs = phrase.endMs + 200.0;
        freshStart(*gatedProcessor, slot, poly, randomSeed);
        const Take gated = render(*gatedProcessor, phrase.events, totalMs, randomSeed);
        freshStart(*openProcessor, slot, poly, randomSeed);
        const Take open = render(*openProcessor, phrase.events, totalMs, randomSeed);
        ASSERT_EQ(gated.out.size(), open.out.size());
        size_t differ = 0;
        while (differ < gated.out.size() && gated.out[differ] == open.out[differ])
            ++differ;
        EXPECT_EQ(differ, gated.out.size()) << "the outputs part at sample " << differ;
        for (size_t b = 0; b < gated.blocks.size(); ++b)
            for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
                ASSERT_EQ(gated.blocks[b].held[v], open.blocks[b].held[v]) << "block " << b << ", voice " << v;
    }
    std::printf("%d phrases of notes of their key's shortest gate or more, each with and without it\n", kPhrases);
}

// A note whose off comes before the pedal goes down (while its shortest gate
// still holds it) ends as it would with no pedal: at the block its key is let
// go in the same phrase played without the pedal.
TEST(MidiTimelineProperties, ANoteReleasedBeforeThePedalEndsAsWithNoPedal)
{
    constexpr int kPhrases = 80;
    const std::unique_ptr<NorvaProcessor> pedalProcessor = rawProcessor(), plainProcessor = rawProcessor();
    int judged = 0;
    for (int seed = 1; seed <= kPhrases; ++seed)
    {
        PhraseRandom r((uint64_t) seed * 15485863u);
        PhraseOptions o;
        o.pedal = false;
        o.clearing = false;
        Phrase phrase = makePhrase(2000u + (uint64_t) seed, o);
        // The pedal goes down 0-7 ms after some short notes' offs, up 40 ms later.
        struct Span
        {
            double down, up;
        };
        std::vector<Span> spans;
        for (const norva::test::PhraseNote& note : phrase.notes)
        {
            const double at = note.offMs + r.below(8);
            bool free = true;
            for (const Span& s : spans)
                free = free && (at + 40.0 < s.down || at > s.up);
            if (note.offMs - note.onMs >= kGate || !free || !r.chance(60))
                continue;
            spans.push_back({ at, at + 40.0 });
            phrase.events.push_back({ at, { 0xB0, 64, 127 } });
            phrase.events.push_back({ at + 40.0, { 0xB0, 64, 0 } });
        }
        // The notes whose off came with the pedal up and a press within their shortest gate.
        std::vector<size_t> pressed;
        for (size_t n = 0; n < phrase.notes.size(); ++n)
        {
            const norva::test::PhraseNote& note = phrase.notes[n];
            bool upAtOff = true, pressedSoon = false;
            for (const Span& s : spans)
            {
                upAtOff = upAtOff && !(s.down < note.offMs && note.offMs <= s.up);
                pressedSoon = pressedSoon || (s.down >= note.offMs && s.down < note.onMs + kGate);
            }
            if (upAtOff && pressedSoon)
                pressed.push_back(n);
        }
        norva::test::sortPhrase(phrase);
        const bool poly = seed % 2 == 0;
        const int slot = r.below(71);
        const uint64_t randomSeed = 0x5EED2086ull + (uint64_t) seed;
        SCOPED_TRACE(testing::Message() << "seed " << seed << (poly ? " poly" : " mono") << ", slot " << slot
                                        << ", phrase" << phrase.text);
        const double totalMs = phrase.endMs + 100.0;
        freshStart(*pedalProcessor, slot, poly, randomSeed);
        const Take withPedal = render(*pedalProcessor, phrase.events, totalMs, randomSeed);
        freshStart(*plainProcessor, slot, poly, randomSeed);
        const Take without = render(*plainProcessor, norva::test::withoutPedal(phrase).events, totalMs, randomSeed);
        // Each such note's end: the first block after its strike whose voice no longer holds it.
        auto endOf = [&](const Take& t, size_t n) {
            const norva::test::PhraseNote& note = phrase.notes[n];
            int nth = 0;
            for (size_t m = 0; m < n; ++m)
                nth += phrase.notes[m].key == note.key;
            const std::vector<Strike> strikes = strikesOf(t);
            for (size_t i = 0; i < strikes.size(); ++i)
                if (strikes[i].key == note.key && nth-- == 0)
                {
                    // Up to its key's next strike in that voice, or the end.
                    int last = (int) t.blocks.size();
                    for (size_t j = i + 1; j < strikes.size(); ++j)
                        if (strikes[j].key == note.key && strikes[j].voice == strikes[i].voice)
                        {
                            last = strikes[j].block;
                            break;
                        }
                    int b = strikes[i].block;
                    while (b < last && t.blocks[b].held[strikes[i].voice][note.key])
                        ++b;
                    return b;
                }
            return -1;
        };
        for (size_t n : pressed)
        {
            const int a = endOf(withPedal, n), b = endOf(without, n);
            ASSERT_GE(b, 0) << "note " << n << " not played";
            EXPECT_EQ(a, b) << "note " << n << " of key " << phrase.notes[n].key << " (" << phrase.notes[n].onMs << " to "
                            << phrase.notes[n].offMs << " ms) ends at block " << a << " under the pedal, " << b
                            << " without it";
            ++judged;
        }
    }
    std::printf("%d phrases, %d notes released just before the pedal went down\n", kPhrases, judged);
    EXPECT_GT(judged, 50);
}

// Once every key and the pedal are up, no voice holds a key and every voice
// falls silent, whatever came meanwhile: mode messages (mono on, poly on, the
// MPE configuration), prepares, program changes, polyphony changes, All
// Sound Off and All Notes Off, zero-length notes of one key on several
// channels at one instant, at any device rate and block size. Played
// with a stand-in render that sounds while its voice holds a key and fades
// over a few blocks for a patch change.
TEST(MidiTimelineProperties, OnceEveryKeyAndThePedalAreUpNothingIsHeld)
{
    constexpr int kPhrases = 300;
    norva::test::Harness h;
    h.render->output = norva::test::TestRender::whileHeld;
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const int polyphonies[] = { 4, 8, 12, 16 };
    int events = 0;
    for (int seed = 1; seed <= kPhrases; ++seed)
    {
        PhraseRandom r(0xC0FFEEu + (uint64_t) seed);
        const double rate = rates[r.below(3)];
        const int block = 16 + r.below(600);
        h.render->fadeBlocks = r.below(24);
        h.p().midiSelectedMode.store(SYNTH_POLY_MODE_NONE);
        h.withDocument([&](synth_document_t& d) {
            d.polyMode = (uint8_t) r.below(3);
            d.polyphony = (uint8_t) polyphonies[r.below(4)];
        });
        h.prepare(rate, block);
        h.runMs(600);
        std::string trace;
        bool down[16][128] = {};
        for (int step = 0; step < 60; ++step)
        {
            const int at = r.below(block);
            const int channel = r.below(4);
            const int key = 48 + r.below(25);
            auto send = [&](std::initializer_list<int> bytes) {
                std::vector<uint8_t> b;
                for (int x : bytes)
                    b.push_back((uint8_t) x);
                h.midi.addEvent(b.data(), (int) b.size(), at);
                ++events;
            };
            switch (r.below(16))
            {
            case 0: case 1: case 2: case 3: case 4:
                send({ 0x90 | channel, key, 1 + r.below(127) });
                down[channel][key] = true;
                break;
            case 5: case 6: case 7: case 8:
                for (int c = 0; c < 16; ++c)
                    for (int k = 0; k < 128; ++k)
                        if (down[c][k] && r.chance(40))
                        {
                            send({ 0x80 | c, k, 0 });
                            down[c][k] = false;
                        }
                break;
            case 9:
                send({ 0xB0, 64, r.chance(50) ? 127 : 0 });
                break;
            case 10:
                send({ 0xE0 | channel, 0, r.below(128) });
                break;
            case 11:
            {
                const int message = r.below(5);
                trace += " mode" + std::to_string(message);
                if (message < 2)
                    send({ 0xB0, message == 0 ? 126 : 127, 0 });
                else if (message < 4)
                {
                    send({ 0xB0, 101, 0 });
                    send({ 0xB0, 100, 6 });
                    send({ 0xB0, 6, message == 2 ? 15 : 0 });
                }
                else
                    send({ 0xB0, r.chance(50) ? 120 : 123, 0 });
                break;
            }
            case 12:
                trace += " program";
                send({ 0xC0, r.below(5) });
                break;
            case 13:
                if (r.chance(30))
                {
                    trace += " prepare";
                    h.prepare(rate, block);
                    h.runMs(600);
                }
                else if (r.chance(50))
                {
                    trace += " polyphony";
                    h.withDocument([&](synth_document_t& d) { d.polyphony = (uint8_t) polyphonies[r.below(4)]; });
                }
                break;
            case 14:
            {
                // Zero-length notes of one key on two or three channels at
                // one instant (a drum part beside another part), in any order
                // of their ons and offs.
                trace += " zero-length x" + std::to_string(key);
                const int channels[] = { channel, (channel + 1) & 15, 9 };
                std::vector<std::vector<int>> messages;
                for (int c = 0, n = 2 + r.below(2); c < n; ++c)
                {
                    messages.push_back({ 0x90 | channels[c], key, 1 + r.below(127) });
                    messages.push_back({ 0x80 | channels[c], key, 0 });
                }
                for (size_t m = messages.size() - 1; m > 0; --m)
                    std::swap(messages[m], messages[(size_t) r.below((int) m + 1)]);
                for (const auto& m : messages)
                    send({ m[0], m[1], m[2] });
                break;
            }
            default:
                break; // a rest
            }
            h.run(block);
            h.midi.clear();
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << rate << " Hz, blocks of " << block << trace);
        // Every key up, on its channel, then the pedal.
        for (int c = 0; c < 16; ++c)
            for (int k = 0; k < 128; ++k)
                if (down[c][k])
                {
                    const uint8_t off[] = { (uint8_t) (0x80 | c), (uint8_t) k, 0 };
                    h.midi.addEvent(off, 3, 0);
                }
        const uint8_t pedalUp[] = { 0xB0, 64, 0 };
        h.midi.addEvent(pedalUp, 3, 0);
        h.run(block);
        h.midi.clear();
        h.runMs(300);
        const synth_engine_t& e = h.p().engine;
        EXPECT_EQ(h.p().midiTimeline.keptMessages(), 0);
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        {
            int keys = 0;
            for (int k = 0; k < SYNTH_KEY_COUNT; ++k)
                keys += e.note_states[v].key_times[k] != 0 || e.note_states[v].sustained[k] != 0;
            EXPECT_EQ(e.voice_inputs[v].held_count, 0) << "voice " << v;
            EXPECT_EQ(keys, 0) << "voice " << v;
        }
        // Silent: nothing left in the output once the converters have settled.
        h.runMs(100);
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            peak = std::max(peak, h.buffer.getMagnitude(c, 0, h.buffer.getNumSamples()));
        EXPECT_LT(peak, 1e-6f);
    }
    std::printf("%d phrases (%d events) with mode changes, prepares and program changes\n", kPhrases, events);
}

// Every note whose off comes later than its key's shortest gate holds its key
// down in the engine until its off within one block, measured in the engine
// (whether a voice holds the key), not by delivery times: phrases of a few
// keys on a few channels with overlapping notes of one key, full-gate
// repeats, bursts that take voices (polyphony 1 to 16), and All Notes Off,
// All Sound Off and mode messages that switch nothing, the held keys' offs
// sent at the panic's instant, later, or never. Offs are sorted first at one
// instant, as files and hosts send them. Pairing is the player's: an off
// ends a note struck at its own instant first, then a key held through a
// panic of its instant, then the oldest note held; an off of no note before a
// note-on of its channel and key at its instant is that note's (a zero-length
// note). A note's check ends early where the engine ends it for a reason of
// its own: another off of its key (the engine keeps one note per key), a
// panic, or strikes that take its voice (more keys than voices).
TEST(MidiTimelineProperties, EveryNoteHoldsItsKeyInTheEngineUntilItsOff)
{
    constexpr int kPhrases = 150;
    norva::test::Harness h;
    h.render->output = norva::test::TestRender::whileHeld;
    int judged = 0, excused = 0;
    for (int seed = 1; seed <= kPhrases; ++seed)
    {
        PhraseRandom r(0xB0D1E5ull + (uint64_t) seed);
        const int mode = r.below(3); // mono, poly, MPE
        const int polyphony = 1 + r.below(16);
        h.p().midiSelectedMode.store(SYNTH_POLY_MODE_NONE);
        h.p().loadPatch(0);
        h.withDocument([&](synth_document_t& d) {
            d.polyMode = (uint8_t) mode;
            d.polyphony = (uint8_t) polyphony;
        });
        h.prepare(kRate, kBlock);
        h.runMs(600);

        // The phrase: events at whole ms.
        struct Event
        {
            int ms;
            std::vector<uint8_t> bytes;
        };
        std::vector<Event> ev;
        std::string text;
        const int firstChannel = mode == 2 ? 1 : 0;
        auto note = [&](int channel, int key, int on, int length) {
            ev.push_back({ on, { (uint8_t) (0x90 | channel), (uint8_t) key, (uint8_t) (20 + r.below(100)) } });
            if (length >= 0)
                ev.push_back({ on + length, { (uint8_t) (0x80 | channel), (uint8_t) key, 0 } });
            text += " " + std::to_string(channel) + ":" + std::to_string(key) + "@" + std::to_string(on) + "+"
                    + std::to_string(length);
        };
        const int lengths[] = { 0, 3, 12, 40, 150, 400, 900 };
        for (int t = 0; t < 2500; t += r.below(120))
        {
            const int channel = firstChannel + r.below(2);
            const int key = 60 + r.below(3);
            switch (r.below(8))
            {
            case 0: case 1: case 2:
                note(channel, key, t, lengths[r.below(7)]);
                break;
            case 3: // full-gate repeats
            {
                const int l = 20 + r.below(200);
                for (int i = 0, n = 2 + r.below(3); i < n; ++i)
                    note(channel, key, t + i * l, l);
                break;
            }
            case 4: // a burst that takes voices
                for (int i = 0, n = 1 + r.below(8); i < n; ++i)
                    note(firstChannel + 2 + r.below(3), 70 + r.below(12), t, 50 + r.below(500));
                break;
            case 5: // a panic: the held keys' offs at its instant, later or never
            {
                const int which = r.below(3);
                const uint8_t cc = which == 0 ? 123 : which == 1 ? 120 : mode == 0 ? 126 : mode == 1 ? 127 : 123;
                ev.push_back({ t, { 0xB0, cc, 0 } });
                text += " cc" + std::to_string(cc) + "@" + std::to_string(t);
                break;
            }
            case 6: // a note without an off (ended by a later panic, or never)
                note(channel, key, t, -1);
                break;
            default:
                break;
            }
        }
        std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) {
            if (a.ms != b.ms)
                return a.ms < b.ms;
            const bool offA = (a.bytes[0] & 0xF0) == 0x80, offB = (b.bytes[0] & 0xF0) == 0x80;
            return offA && !offB;
        });
        const int totalMs = (ev.empty() ? 0 : ev.back().ms) + 200;

        // Play it, one engine block per ms: per block the keys each voice holds.
        std::vector<std::array<std::bitset<128>, SYNTH_VOICE_COUNT>> held((size_t) totalMs);
        std::vector<int> struck((size_t) totalMs); // note-ons sent per block
        size_t next = 0;
        for (int b = 0; b < totalMs; ++b)
        {
            h.midi.clear();
            for (; next < ev.size() && ev[next].ms == b; ++next)
            {
                h.midi.addEvent(ev[next].bytes.data(), (int) ev[next].bytes.size(), 0);
                struck[(size_t) b] += (ev[next].bytes[0] & 0xF0) == 0x90;
            }
            h.run(kBlock);
            for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
            {
                const synth_voice_input_t& in = h.p().engine.voice_inputs[v];
                for (int i = 0; i < in.held_count && i < SYNTH_KEY_LIST_SIZE; ++i)
                    held[(size_t) b][(size_t) v].set(in.held_notes[i] & 127);
            }
        }
        h.midi.clear();

        // The notes as the player sent them, paired by the player's order.
        struct Note
        {
            int channel, key, on, off = -1, end = -1; // end: where the engine may end it for its own reasons
        };
        std::vector<Note> notes;
        std::vector<size_t> open[16][128];
        std::vector<size_t> endedAtPanic[16][128];
        int panicAt = -1;
        int strayAt[16][128];
        int strays[16][128] = {};
        for (auto& row : strayAt)
            for (int& x : row)
                x = -1;
        for (const Event& e : ev)
        {
            const int kind = e.bytes[0] & 0xF0, c = e.bytes[0] & 0x0F;
            if (kind == 0xB0)
            {
                for (int ch = 0; ch < 16; ++ch)
                    for (int k = 0; k < 128; ++k)
                    {
                        if (panicAt != e.ms)
                            endedAtPanic[ch][k].clear();
                        for (size_t n : open[ch][k])
                            endedAtPanic[ch][k].push_back(n);
                        open[ch][k].clear();
                    }
                for (Note& n : notes)
                    if (n.end < 0 && n.on <= e.ms)
                        n.end = e.ms;
                panicAt = e.ms;
                continue;
            }
            const int k = e.bytes[1];
            if (kind == 0x90)
            {
                notes.push_back({ c, k, e.ms });
                if (strays[c][k] > 0 && strayAt[c][k] == e.ms)
                {
                    --strays[c][k];
                    notes.back().off = e.ms; // a zero-length note, its off sorted first
                }
                else
                    open[c][k].push_back(notes.size() - 1);
                continue;
            }
            // An off: the engine lets key k go (in MPE too, where a strike of
            // the key on another channel took the key's voice).
            for (Note& n : notes)
                if (n.key == k && n.end < 0 && n.on < e.ms)
                    n.end = e.ms;
            if (!open[c][k].empty())
            {
                notes[open[c][k].front()].off = e.ms;
                open[c][k].erase(open[c][k].begin());
            }
            else if (panicAt == e.ms && !endedAtPanic[c][k].empty())
                endedAtPanic[c][k].erase(endedAtPanic[c][k].begin());
            else
            {
                if (strayAt[c][k] != e.ms)
                    strays[c][k] = 0;
                strayAt[c][k] = e.ms;
                ++strays[c][k];
            }
        }

        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << (mode == 0 ? "mono" : mode == 1 ? "poly" : "MPE")
                                        << ", polyphony " << polyphony << ", phrase" << text);
        const int voices = mode == 0 ? 1 : polyphony;
        for (const Note& n : notes)
        {
            const int gate = (int) synth_key_shortest_gate(&h.p().engine, (uint8_t) n.key);
            if (n.off < 0 || n.off - n.on <= gate + 1)
                continue;
            const int until = n.end >= 0 && n.end < n.off ? n.end : n.off;
            for (int b = n.on + 1; b < until - 1 && b < totalMs; ++b)
            {
                bool down = false;
                for (int v = 0; v < voices; ++v)
                    down = down || held[(size_t) b][(size_t) v][(size_t) n.key];
                if (down)
                    continue;
                // A strike that took its voice: more keys than voices.
                int busy = 0;
                for (int v = 0; v < voices; ++v)
                    busy += held[(size_t) b - 2][(size_t) v].any();
                if (struck[(size_t) b] + struck[(size_t) b - 1] > 0 && busy + struck[(size_t) b] + struck[(size_t) b - 1] > voices)
                {
                    ++excused;
                    break;
                }
                ADD_FAILURE() << "key " << n.key << " on channel " << n.channel + 1 << " (" << n.on << " to " << n.off
                              << " ms) let go at " << b << " ms";
                break;
            }
            ++judged;
        }
    }
    std::printf("%d phrases, %d notes judged in the engine, %d of them lost their voice to a later strike\n", kPhrases,
                judged, excused);
    EXPECT_GT(judged, 1000);
}
