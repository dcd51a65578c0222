// fuzz-link: norva_processor
// Random performances through the processor's own block loop (its MIDI
// timeline, the wait for a patch change and its swap, the answer to a mode
// or polyphony change, prepares) with the engine's own shortest gate, at
// random device rates and block sizes, on every channel, key and program,
// up to a full queue. A stand-in voice render sounds while its voice holds a
// key and takes a few blocks to fade for a patch change. Checked against the
// notes as the player sent them, with bounds a player expects (a change's
// wait, a restrike's blocks, a device block), not the timeline's figures:
// - every message reaches the engine once and in order; only a note-off of
//   no note the player holds may move: right behind a note-on of its channel
//   and key sent after it at its instant (a zero-length note), or behind
//   messages of its instant that went first (room, a change) when no such
//   note-on comes; and only a
//   pressure, bend or controller value that a later value of that control
//   replaces may be dropped, as the timeline counts when its queue is full;
//   (stray offs alike in channel, key and instant are one to the engine);
// - nothing reaches the engine before it was sent (a full queue lets the
//   oldest go before it is due, never before its instant);
// - a note-on reaches the engine no later than a change's wait after it was
//   sent, and a note keeps its length
//   within a block, or within a change's wait if the voices faded for a
//   change between its strike and its off;
// - at the end, once every note the player still holds and the pedal are up
//   (offs for those notes only): nothing waits, no voice holds a key, the
//   output is silent, and a zero-length note then ends;
// - the same performance, each message at its frame, played again at a device
//   block on the other side of an engine block's frames leaves the same keys
//   down (none) at those two points, and silence: one instant reads the same
//   wherever a device block ends.
// A prepare forgets what waited. A message's instant is the millisecond its
// frame falls in, counted from the prepare, whichever device block brings it.
//
// Input: byte 0 settings (bits 0-1 the mode, 2-3 the rate, 4-7 the fade in
// blocks), byte 1 the device block (16 + 2 x b samples), then steps of three
// bytes [what][a][b], each a message in the current device block at sample
// a % block (or the block's last message's, if later), or an action. The last
// byte chooses the key of the closing zero-length note.
#include "processor/NorvaProcessor.h"
#include "fuzz/fuzz_engine_keys_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

// Names the broken check (its line) before the abort libFuzzer reports.
[[noreturn]] static void failAt(int line)
{
    std::fprintf(stderr, "oracle failed at line %d\n", line);
    std::abort();
}
namespace
{
using Message = std::vector<uint8_t>;

// Voice blocks the stand-in rendered fading for a change.
uint64_t fadingRenders = 0;

// Held in a global so that leak checkers see it as still in use.
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;

bool isNoteOn(const Message& m) { return m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] != 0; }
bool isNoteOff(const Message& m)
{
    return m.size() == 3 && ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0));
}
bool isNote(const Message& m) { return m.size() == 3 && ((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90); }

// The control a value sets (channel x 258 + control), or -1: one the timeline
// may drop when a later value replaces it (never a switch, data entry or a
// channel mode controller, by the engine's own rule for the mapping it has).
int replaceableControl(const synth_engine_t* e, const Message& m)
{
    const int kind = m[0] & 0xF0, channel = m[0] & 0x0F;
    int control = -1;
    if (kind == 0xB0 && m.size() == 3)
    {
        if (m[1] < 128 && synth_midi_value_replaceable(e, m[1]))
            control = m[1];
    }
    else if (kind == 0xA0 && m.size() == 3)
        control = 128 + (m[1] & 0x7F);
    else if (kind == 0xE0 && m.size() == 3)
        control = 256;
    else if (kind == 0xD0 && m.size() == 2)
        control = 257;
    return control < 0 ? -1 : channel * 258 + control;
}

// All Sound Off, All Notes Off, Mono On or Poly On on channel 1: ends every
// note in every mode.
bool isCertainPanic(const Message& m)
{
    return m.size() == 3 && m[0] == 0xB0 && (m[1] == 120 || m[1] == 123 || m[1] == 126 || m[1] == 127);
}

// A message as the player sent it.
struct Sent
{
    Message bytes;
    uint32_t instant = 0; // ms, as the processor stamps it
    bool stray = false;   // a note-off of no note the player holds
    bool either = false;  // a note-off the player's record cannot judge (a mode message whose reach it cannot know)
    int on = -1;          // a note-off: the note-on it ends
    bool judged = false;  // a note: its length and time are checked
    bool passed = false;  // a note-off something went ahead of
    int64_t reached = -1; // the time the engine got it (-1: not yet)
    bool forRoom = false; // went while the queue was full (the oldest may go early)
    uint64_t swaps = 0;   // patch swaps done when it went
    uint64_t fadesSent = 0, fades = 0; // voice blocks rendered fading for a change when sent, when it went
    bool dropped = false;
    bool keyHeld = true;  // a note-off: the engine held its key when it came (a key it let go sounds no length)
};

// The notes as the player sent them: an off ends a note struck at its instant
// first, then a key held through a panic of its instant, then the oldest
// note held; an off of no note before a note-on of its channel and key at its
// instant is that note's.
struct Player
{
    std::vector<Sent> sent;
    std::deque<int> open[16][128]; // notes held, oldest first
    int uncertain[16][128] = {};   // held when a message came that may have ended them
    int ended[16][128] = {};       // held when the last panic came
    uint32_t panicAt = 0;
    int firstPanic = -1; // the first panic of its instant
    bool panicked = false;
    int strays[16][128] = {}, eitherOffs[16][128] = {};
    // Per channel, key and instant, the stray offs (or perhaps stray ones) no
    // note-on of that instant ended.
    std::map<uint64_t, int> unmatched;
    static uint64_t keyOf(int c, int k, uint32_t at) { return ((uint64_t) at << 11) | (uint64_t) (c << 7 | k); }
    uint32_t strayAt[16][128] = {}, eitherAt[16][128] = {};
    std::deque<int> waiting; // offered, not yet given to the engine
    uint64_t dropped = 0;    // values dropped for room

    void clear() { *this = Player{}; }

    void endEveryNote(uint32_t at, bool certain)
    {
        for (int c = 0; c < 16; ++c)
            for (int k = 0; k < 128; ++k)
            {
                if (certain)
                {
                    ended[c][k] = (panicked && panicAt == at ? ended[c][k] : 0) + (int) open[c][k].size();
                    for (int n : open[c][k])
                        sent[(size_t) n].judged = false;
                    open[c][k].clear();
                }
                else
                {
                    uncertain[c][k] += (int) open[c][k].size();
                    for (int n : open[c][k])
                        sent[(size_t) n].judged = false;
                    open[c][k].clear();
                }
            }
        if (certain)
        {
            panicAt = at;
            panicked = true;
        }
    }

    void offer(const Message& m, uint32_t at)
    {
        sent.push_back({ m, at });
        const int i = (int) sent.size() - 1;
        Sent& s = sent.back();
        s.fadesSent = fadingRenders;
        waiting.push_back(i);
        const int kind = m[0] & 0xF0, c = m[0] & 0x0F;
        if (isNoteOn(m))
        {
            const int k = m[1];
            if (strays[c][k] > 0 && strayAt[c][k] == at)
            {
                --strays[c][k]; // a zero-length note
                --unmatched[keyOf(c, k, at)];
            }
            else if (eitherOffs[c][k] > 0 && eitherAt[c][k] == at)
            {
                --eitherOffs[c][k];
                --unmatched[keyOf(c, k, at)];
                ++uncertain[c][k];
            }
            else
            {
                open[c][k].push_back(i);
                s.judged = true;
            }
        }
        else if (isNoteOff(m))
        {
            const int k = m[1];
            if (!open[c][k].empty())
            {
                s.on = open[c][k].front();
                open[c][k].pop_front();
            }
            else if (uncertain[c][k] > 0)
            {
                --uncertain[c][k];
                s.either = true;
                if (eitherAt[c][k] != at)
                    eitherOffs[c][k] = 0;
                eitherAt[c][k] = at;
                ++eitherOffs[c][k];
                ++unmatched[keyOf(c, k, at)]; // perhaps a stray one
            }
            else if (panicked && panicAt == at && ended[c][k] > 0)
                --ended[c][k];
            else
            {
                s.stray = true;
                if (strayAt[c][k] != at)
                    strays[c][k] = 0;
                strayAt[c][k] = at;
                ++strays[c][k];
                ++unmatched[keyOf(c, k, at)];
            }
        }
        else if (kind == 0xB0 && m.size() == 3)
        {
            // All Sound Off, All Notes Off, Mono On, Poly On end every note
            // (on channel 1 in every mode; on another channel unless in MPE);
            // data entry may be the MPE configuration message.
            const int cc = m[1];
            if (isCertainPanic(m) && !(panicked && panicAt == at))
                firstPanic = i;
            if (cc == 120 || cc == 123 || cc == 126 || cc == 127)
                endEveryNote(at, c == 0);
            else if (cc == 6 && c == 0)
                endEveryNote(at, false);
        }
    }
};
Player player;
int lastDelivered = -1;
const MidiTimeline* timeline = nullptr; // whose queue a delivery leaves
const uint64_t* swapsDone = nullptr;    // the processor's patch swaps
// A delivery: the first message still waiting with these bytes. What it
// passes must be a stray note-off of its instant (moved behind its note-on)
// or a value a later one replaces (dropped for room).
void checkAndPlay(synth_engine_t* e, const uint8_t* data, size_t size, uint32_t time)
{
    const Message m(data, data + size);
    auto& w = player.waiting;
    size_t at = 0;
    while (at < w.size() && player.sent[(size_t) w[at]].bytes != m)
        ++at;
    if (at == w.size())
        failAt(__LINE__); // delivered twice, or never offered
    Sent& s = player.sent[(size_t) w[at]];
    if (s.passed && !s.either && isNoteOff(m))
    {
        // Stray offs of one channel, key and instant are alike to the engine:
        // one the timeline left in place goes while another that something
        // passed waits behind the note-on it ends.
        const Sent* before = lastDelivered >= 0 ? &player.sent[(size_t) lastDelivered] : nullptr;
        const bool behindItsOn = before != nullptr && isNoteOn(before->bytes) && before->instant == s.instant
                                 && (before->bytes[0] & 0x0F) == (m[0] & 0x0F) && before->bytes[1] == m[1];
        for (size_t k = at + 1; k < w.size() && !behindItsOn; ++k)
        {
            Sent& alike = player.sent[(size_t) w[k]];
            if (alike.bytes == m && alike.instant == s.instant && alike.stray == s.stray && !alike.passed)
            {
                alike.passed = true;
                s.passed = false;
                break;
            }
        }
    }
    size_t kept = 0;
    for (size_t j = 0; j < at; ++j)
    {
        Sent& passed = player.sent[(size_t) w[j]];
        if ((passed.stray || passed.either) && passed.instant == s.instant)
        {
            passed.passed = true;
            w[kept++] = w[j];
            continue;
        }
        const int control = replaceableControl(e, passed.bytes);
        bool replaced = false;
        for (size_t k = j + 1; k < w.size() && control >= 0 && !replaced; ++k)
        {
            const Message& later = player.sent[(size_t) w[k]].bytes;
            if (isNote(later))
                break;
            replaced = replaceableControl(e, later) == control;
        }
        // Copies of one value are one to the engine: the timeline may have
        // sent this copy, dropping earlier ones (other values among them)
        // while the oracle matched the delivery to the first copy waiting.
        // The value the engine holds for the control is this one either way.
        for (int k = w[j] - 1; k >= 0 && control >= 0 && !replaced; --k)
        {
            const Sent& before = player.sent[(size_t) k];
            if (isNote(before.bytes))
                break;
            if (replaceableControl(e, before.bytes) != control || before.reached < 0)
                continue; // another control, or a value dropped too
            replaced = before.bytes == passed.bytes;
            break;
        }
        if (!replaced)
            failAt(__LINE__); // reordered, or dropped though nothing replaced it
        passed.dropped = true;
        ++player.dropped;
    }
    if (s.passed && !s.either)
    {
        // Moved: right behind a note-on of its channel and key sent after it
        // at its instant; or, where no such note-on came for it (the record
        // has an off of that instant no note-on ended), only behind messages
        // of its instant that had to go first.
        const Sent* before = lastDelivered >= 0 ? &player.sent[(size_t) lastDelivered] : nullptr;
        const int c = m[0] & 0x0F, k = m[1];
        if (before == nullptr || !isNoteOn(before->bytes) || before->instant != s.instant
            || (before->bytes[0] & 0x0F) != c || before->bytes[1] != k)
        {
            int& left = player.unmatched[Player::keyOf(c, k, s.instant)];
            if (left <= 0)
                failAt(__LINE__);
            --left; // this one ended no note-on
        }
    }
    if (isNoteOff(m))
    {
        s.keyHeld = false;
        for (const synth_note_state_t& ns : e->note_states)
            s.keyHeld = s.keyHeld || ns.key_times[m[1] & 0x7F] != 0;
    }
    s.forRoom = timeline != nullptr && timeline->keptMessages() >= MidiTimeline::Queue::kMaxMessages;
    s.swaps = *swapsDone;
    s.fades = fadingRenders;
    s.reached = (int64_t) time;
    lastDelivered = w[at];
    w.erase(w.begin() + (long) at);
    w.erase(w.begin() + (long) kept, w.begin() + (long) at);
    synth_midi_process(e, data, size, time);
}

// Sounds while its voice holds a key; fading, it reports faded after `fade` blocks.
struct StandIn
{
    NorvaProcessor* processor = nullptr;
    int fade = 0;
    int fadingBlocks[SYNTH_VOICE_COUNT] = {};

    static bool render(void* user, synth_voice_t* voice, const synth_voice_input_t* input, const float*, const float*,
                       float* outLeft, float* outRight, float, uint8_t*, bool fading, uint32_t, const synth_tuning_t*,
                       float*, uint8_t)
    {
        auto& self = *static_cast<StandIn*>(user);
        const int v = (int) (voice - self.processor->engine.voices);
        const float x = input->held_count > 0 ? 0.25f : 0.0f;
        for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
            outLeft[i] = outRight[i] = x;
        fadingRenders += fading ? 1 : 0;
        if (!fading)
        {
            self.fadingBlocks[v] = 0;
            return false;
        }
        return ++self.fadingBlocks[v] > self.fade;
    }
};

// What the performance did, frame by frame, so that another rig can play it
// again at another device block size: a message at its frame, or an action
// between device blocks.
struct Step
{
    enum What
    {
        message,
        prepare,
        polyphony,
        editorChange,
        settled, // the keys down then are compared
    } what;
    uint64_t frame; // from the start of the performance
    Message bytes;
    int polyphonyValue = 0;
};

struct Rig
{
    std::unique_ptr<NorvaProcessor> processor;
    StandIn standIn;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double rate = 48000.0;
    int block = 16;
    bool judged;            // the oracle's rig: its deliveries are checked against the player's record
    uint64_t frames = 0;    // device frames since the last prepare
    uint64_t played = 0;    // device frames since the performance began
    std::vector<Step>* steps = nullptr; // where the judged rig writes what it did

    explicit Rig(bool judgedRig) : judged(judgedRig)
    {
        processor = std::make_unique<NorvaProcessor>();
        processor->outputStage = NorvaProcessor::OutputStage::never;
        standIn.processor = processor.get();
        processor->voiceRender = &StandIn::render;
        processor->voiceRenderUser = &standIn;
        if (judged)
        {
            processor->midiTimeline.setSink(&checkAndPlay);
            timeline = &processor->midiTimeline;
            swapsDone = &processor->patchSwapsDone;
        }
        midi.ensureSize(65536);
    }

    void prepare(double r, int b)
    {
        rate = r;
        block = b;
        processor->setRateAndBufferSizeDetails(rate, block);
        processor->prepareToPlay(rate, block);
        frames = 0;
        buffer.setSize(2, block);
        if (!judged)
            return;
        player.clear(); // a prepare forgets what waited
        lastDelivered = -1;
        thinnedBefore = processor->midiTimeline.thinnedMessages();
    }
    uint64_t thinnedBefore = 0;

    // A message at sample `at` of the device block, or later: the block's
    // messages go in the order of their samples, each at its instant, the
    // millisecond its frame falls in (counted from the prepare).
    void add(const Message& m, int at)
    {
        lastAt = std::max(lastAt, at);
        put(m, lastAt);
        player.offer(m, (uint32_t) ((frames + (uint64_t) lastAt) * 1000u / (uint64_t) rate));
        if (steps != nullptr)
            steps->push_back({ Step::message, played + (uint64_t) lastAt, m });
    }
    // Appended as MidiBuffer stores an event (sample, size, bytes): the
    // block's events come in order, and addEvent's search from the start
    // would make a flood cost its square.
    void put(const Message& m, int at)
    {
        const int32_t sample = at;
        const uint16_t bytes = (uint16_t) m.size();
        midi.data.addArray(reinterpret_cast<const uint8_t*>(&sample), (int) sizeof sample);
        midi.data.addArray(reinterpret_cast<const uint8_t*>(&bytes), (int) sizeof bytes);
        midi.data.addArray(m.data(), (int) m.size());
    }

    void run(int n = 0)
    {
        n = n > 0 ? n : block;
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        processor->processBlock(buffer, midi);
        midi.clear();
        lastAt = 0;
        frames += (uint64_t) n;
        played += (uint64_t) n;
        fuzzCheckEngineKeys(&processor->engine);
    }
    int lastAt = 0;

    void act(const Step& step)
    {
        if (steps != nullptr)
            steps->push_back(step);
        NorvaProcessor& p = *processor;
        if (step.what == Step::prepare)
            prepare(rate, block);
        else if (step.what == Step::polyphony)
        {
            p.documentLock.lock();
            p.document.polyphony = (uint8_t) step.polyphonyValue;
            p.documentLock.unlock();
        }
        else if (step.what == Step::editorChange)
            p.requestPatchChange();
    }

    bool keyDown(uint8_t key) const
    {
        for (const synth_note_state_t& ns : processor->engine.note_states)
            if (ns.key_times[key] != 0)
                return true;
        return false;
    }

    // The keys down in the engine (any voice), and the ones the pedal holds.
    std::vector<int> keysDown() const
    {
        const synth_engine_t& e = processor->engine;
        std::vector<int> keys;
        for (int k = 0; k < SYNTH_KEY_COUNT; ++k)
            for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
                if (e.note_states[v].key_times[k] != 0 || e.note_states[v].sustained[k] != 0)
                {
                    keys.push_back(k);
                    break;
                }
        return keys;
    }

    bool anyKeyHeld() const
    {
        const synth_engine_t& e = processor->engine;
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
            if (e.voice_inputs[v].held_count != 0)
                return true;
        return !keysDown().empty();
    }

    // Whether the last `tail` frames of the last device block were silent (all of it by default).
    bool silent(int tail = -1) const
    {
        const int n = buffer.getNumSamples(), from = tail < 0 ? 0 : n - std::min(tail, n);
        for (int c = 0; c < 2; ++c)
            if (buffer.getMagnitude(c, from, n - from) > 1e-6f)
                return false;
        return true;
    }
};

// The judged rig at a settled step: its keys down, and for each frame of its
// last device block whether that frame and the ones after it were silent.
struct Settled
{
    std::vector<int> keys;
    int lastBlock;
    std::vector<bool> silentFrom;
    bool silentIn(int tail) const { return tail <= 0 || silentFrom[(size_t) (lastBlock - tail)]; }
};

// The performance again at another device block size (`other`): every
// message at its frame, every action at its frame (a shorter block ends
// there), and at each settled step the same keys down as the judged rig had,
// silent where it was.
void playAgain(Rig& other, const std::vector<Step>& steps, const std::vector<Settled>& settledStates, uint64_t end)
{
    uint64_t at = 0; // the frame the device block being filled starts at
    size_t settled = 0;
    auto runTo = [&](uint64_t frame) {
        // Whole blocks while the frame lies past the block being filled.
        while (frame >= at + (uint64_t) other.block)
        {
            other.run();
            at += (uint64_t) other.block;
        }
    };
    for (const Step& step : steps)
    {
        runTo(step.frame);
        if (step.what == Step::message)
        {
            other.put(step.bytes, (int) (step.frame - at));
            continue;
        }
        if (step.frame > at)
        {
            other.run((int) (step.frame - at)); // a shorter block ends at the action
            at = step.frame;
        }
        if (step.what == Step::settled)
        {
            const Settled& judged = settledStates[settled++];
            const int tail = std::min(other.buffer.getNumSamples(), judged.lastBlock);
            if (other.keysDown() != judged.keys || other.silent(tail) != judged.silentIn(tail))
                failAt(__LINE__); // another block size leaves other keys down, or sound
            continue;
        }
        other.act(step);
    }
    runTo(end);
    if (end > at)
        other.run((int) (end - at));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never shut down: JUCE's shutdown at exit races other static destructors.
    if (juceInitialiser == nullptr)
        juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    static Rig* rigStore = new Rig(true);
    static Rig* otherStore = new Rig(false);
    if (size < 3)
        return 0;
    Rig& rig = *rigStore;
    Rig& other = *otherStore;
    NorvaProcessor& p = *rig.processor;

    static constexpr double kRates[] = { 48000.0, 44100.0, 96000.0, 32000.0 };
    const double rate = kRates[(data[0] >> 2) & 3];
    const int block = 16 + 2 * data[1];
    // The other rig's device block, on the other side of an engine block's
    // frames at this rate: smaller if this one is larger, else larger.
    const int engineFrames = (int) (SYNTH_BLOCK_SIZE * rate / 48000.0);
    const int otherBlock = block >= engineFrames ? 8 + data[1] % (engineFrames - 8) : 100 + (data[1] * 37) % 900;
    for (Rig* r : { &rig, &other })
    {
        NorvaProcessor& q = *r->processor;
        r->standIn.fade = data[0] >> 4;
        q.midiSelectedMode.store(SYNTH_POLY_MODE_NONE);
        q.documentLock.lock();
        q.document.polyMode = (uint8_t) ((data[0] & 3) % 3);
        q.document.polyphony = SYNTH_VOICE_COUNT;
        q.document.midiMapping.channel = 16;
        q.documentLock.unlock();
        r->prepare(rate, r == &rig ? block : otherBlock);
    }
    const int startBlocks = (int) (NorvaProcessor::startupMs * rate / 1000.0 / block) + 1;
    for (int b = 0; b < startBlocks; ++b)
        rig.run();
    while (other.played + (uint64_t) otherBlock <= rig.played)
        other.run();
    if (other.played < rig.played)
        other.run((int) (rig.played - other.played));
    std::vector<Step> steps;
    std::vector<Settled> settledStates;
    rig.steps = &steps;
    rig.played = other.played = 0;
    // An action between device blocks, before the messages of the block being
    // filled (the processor takes it at that block's start).
    const auto act = [&](Step step) {
        step.frame = rig.played;
        size_t at = steps.size();
        while (at > 0 && steps[at - 1].what == Step::message && steps[at - 1].frame >= rig.played)
            --at;
        rig.steps = nullptr;
        rig.act(step);
        rig.steps = &steps;
        steps.insert(steps.begin() + (long) at, step);
    };
    const auto settle = [&] {
        Settled state{ rig.keysDown(), rig.buffer.getNumSamples(), {} };
        for (int from = 0; from < state.lastBlock; ++from)
            state.silentFrom.push_back(rig.silent(state.lastBlock - from));
        settledStates.push_back(state);
        act({ Step::settled, 0, {} });
    };

    // What a player expects: a change's wait (the stand-in's fade and the
    // swap; a change that came while another faded joins it), a mono
    // restrike's blocks, and the device block a message may wait for the
    // engine block that reaches it.
    const double deviceBlockMs = (double) block * 1000.0 / rate;
    const double waitMs = (double) rig.standIn.fade + 4.0 + 3.0 + deviceBlockMs + 2.0;
    // A note keeps its length within an engine block (each end rounded to
    // the millisecond): a delay moves its on and off alike. One a patch
    // change comes within keeps it within that change's wait.
    const double lengthMs = 3.0;
    // A mono restrike waits three engine blocks at most, and the next off of
    // its key moves as far: the engine holds one key for every note of it,
    // so a note restruck while it sounds (on any channel) may end that much
    // later, inside the restrike's own shortest gate.
    const double restrikeWaitMs = 3.0;
    const auto restruckLate = [](const Sent& s) {
        for (size_t q = (size_t) s.on + 1; &player.sent[q] != &s; ++q)
        {
            const Sent& x = player.sent[q];
            if (isNoteOn(x.bytes) && x.bytes[1] == s.bytes[1] && x.reached > (int64_t) x.instant)
                return true;
        }
        return false;
    };

    static constexpr uint8_t kPolyphonies[] = { 1, 4, 8, 16 };
    size_t i = 2;
    for (; i + 3 <= size; i += 3)
    {
        const uint8_t what = data[i], a = data[i + 1], b = data[i + 2];
        const int at = a % block;
        const uint8_t channel = (uint8_t) ((what & 3) | ((a >> 4) & 0x0C));
        const uint8_t key = b & 0x7F;
        switch ((what >> 2) % 20)
        {
        case 0: case 1: case 2: case 3:
        {
            if (a >= 0xF0)
            {
                // Zero-length notes of one key on two or three channels at one
                // instant (a drum part beside another), in the orders files and
                // hosts send them.
                const uint8_t channels[] = { channel, (uint8_t) ((channel + 1) & 15), 9 };
                const int n = 2 + (b >> 7);
                Message ons[3], offs[3];
                for (int c = 0; c < n; ++c)
                {
                    ons[c] = { (uint8_t) (0x90 | channels[c]), key, (uint8_t) (1 + (a + 37 * c) % 127) };
                    offs[c] = { (uint8_t) (0x80 | channels[c]), key, 0 };
                }
                const int order = a & 3;
                for (int c = 0; c < n; ++c)
                    rig.add(order == 1 || order == 3 ? offs[c] : ons[c], at);
                for (int c = 0; c < n; ++c)
                    rig.add(order == 1 || order == 3 ? ons[order == 3 ? n - 1 - c : c] : offs[order == 2 ? n - 1 - c : c], at);
                break;
            }
            rig.add({ (uint8_t) (0x90 | channel), key, (uint8_t) (1 + a % 127) }, at);
            break;
        }
        case 4: case 5: case 6:
            // A note-off: of a key held down, of one already up (a duplicate), or a stray one.
            rig.add({ (uint8_t) (0x80 | channel), key, 0 }, at);
            break;
        case 7:
            rig.add({ 0xB0, 64, (uint8_t) (b & 0x7F) }, at);
            break;
        case 8:
            rig.add({ (uint8_t) (0xE0 | channel), 0, (uint8_t) (b & 0x7F) }, at);
            break;
        case 9:
            rig.add({ 0xB0, (uint8_t) (b & 1 ? 126 : 127), 0 }, at);
            break;
        case 10:
            rig.add({ 0xB0, 101, 0 }, at);
            rig.add({ 0xB0, 100, 6 }, at);
            rig.add({ 0xB0, 6, (uint8_t) (b & 1 ? 15 : 0) }, at);
            break;
        case 11:
            rig.add({ 0xC0, key }, at); // every program
            break;
        case 12:
        {
            static constexpr uint8_t kClearing[] = { 120, 121, 123, 123 };
            rig.add({ 0xB0, kClearing[b & 3], 0 }, at);
            break;
        }
        case 13:
            rig.add({ (uint8_t) (0xB0 | channel), key, (uint8_t) (a & 0x7F) }, at);
            break;
        case 14:
            rig.add({ (uint8_t) (0xD0 | channel), key }, at);
            break;
        case 15:
            if (b < 32)
            {
                rig.run();
                act({ Step::prepare, 0, {} });
            }
            else if (b < 64)
                act({ Step::polyphony, 0, {}, kPolyphonies[b & 3] });
            else if (b < 96)
                act({ Step::editorChange, 0, {} }); // the editor's patch change
            else
            {
                // A program change and a flood behind it that fills the queue:
                // bends and pressure (values a later one replaces), then
                // zero-length notes among them.
                rig.add({ 0xC0, (uint8_t) (b & 0x7F) }, at);
                const int n = 1040 + 2 * a; // past the queue's 1,024 messages (each add scans the device block)
                for (int m = 0; m < n; ++m)
                {
                    const uint8_t c = (uint8_t) ((channel + m) & 15);
                    if (m % 97 == 96)
                    {
                        rig.add({ (uint8_t) (0x80 | c), (uint8_t) ((key + m) & 0x7F), 0 }, at);
                        rig.add({ (uint8_t) (0x90 | c), (uint8_t) ((key + m) & 0x7F), 64 }, at);
                    }
                    else
                        rig.add({ (uint8_t) ((m & 1 ? 0xE0 : 0xA0) | c), (uint8_t) (m & 0x7F), (uint8_t) (b & 0x7F) }, at);
                }
            }
            break;
        case 16: case 17: case 18: case 19:
            // The device block ends here (twice for a longer rest).
            rig.run();
            if (b & 1)
                rig.run();
            break;
        default:
            break;
        }
    }
    rig.run();

    // Each message reached the engine at or after its instant, each note-on
    // within a change's wait of it, and each note whose on and off the record
    // pairs kept its length within that wait.
    for (const Sent& s : player.sent)
    {
        if (s.dropped || s.reached < 0)
            continue;
        if (s.reached < (int64_t) s.instant)
            failAt(__LINE__); // reached the engine before it was sent
        if (isNoteOn(s.bytes) && (double) s.reached > (double) s.instant + waitMs)
            failAt(__LINE__); // a note-on later than a change's wait
        if (s.on >= 0 && !s.either)
        {
            const Sent& on = player.sent[(size_t) s.on];
            // A note whose key the engine let go before its off (a later
            // strike took its voice) is not heard to its end: no length.
            if (!on.judged || on.reached < 0 || on.forRoom || s.forRoom || !s.keyHeld)
                continue;
            const double played = (double) (s.reached - on.reached), length = (double) s.instant - (double) on.instant;
            // The voices faded for a change between its strike and its off's
            // delivery: the off may have waited for the swap, or gone with
            // its note-on when a later change joined the first.
            const bool faded = on.swaps != s.swaps || on.fadesSent != s.fades;
            const double off = std::abs(played - length);
            if (off > (faded ? waitMs : lengthMs) && !(off <= lengthMs + restrikeWaitMs && restruckLate(s)))
                failAt(__LINE__); // a note longer or shorter than sent by more than a block (or a change's wait)
        }
    }

    // Every note the player still holds up, on its channel (an off for each
    // of overlapping notes of one key, and for each a panic may have ended),
    // then the pedal: only those, so that a key the timeline left down
    // (a zero-length note held for ever) stays down to be seen.
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 128; ++k)
        {
            const int held = (int) player.open[c][k].size() + player.uncertain[c][k];
            for (int n = 0; n < held; ++n)
                rig.add({ (uint8_t) (0x80 | c), (uint8_t) k, 0 }, 0);
        }
    rig.add({ 0xB0, 64, 0 }, 0);
    // The lifts reach the engine within a change's wait, and a key struck
    // just before them ends after its shortest gate (a low key's is a period
    // of its pitch, up to 116 ms); the resampler's delay on top.
    const double liftMs = waitMs + (double) SYNTH_LONGEST_KEY_GATE_BLOCKS + 1.0 + 5.0;
    const int liftBlocks = (int) (liftMs * rate / 1000.0 / block) + 2;
    for (int b = 0; b < liftBlocks; ++b)
        rig.run();
    if (p.midiTimeline.keptMessages() != 0 || !player.waiting.empty() || rig.anyKeyHeld())
        failAt(__LINE__);
    if (p.midiTimeline.thinnedMessages() - rig.thinnedBefore != player.dropped)
        failAt(__LINE__); // dropped more or fewer values than the timeline counts
    if (!rig.silent())
        failAt(__LINE__); // still sounding
    settle();

    // Every note ends: a zero-length note (its off sorted first) of a key
    // nothing sounds leaves the key up once the key's shortest gate and a
    // restrike's block have passed (after the rest above, the timeline is on
    // time).
    const uint8_t closing = data[size - 1] & 0x7F;
    const double lagMs = (double) synth_key_shortest_gate(&p.engine, closing) + 1.0 + deviceBlockMs + 5.0;
    rig.add({ 0x80, closing, 0 }, 0);
    rig.add({ 0x90, closing, 100 }, 0);
    const int closeBlocks = (int) (lagMs * rate / 1000.0 / block) + 2;
    for (int b = 0; b < closeBlocks; ++b)
        rig.run();
    if (rig.keyDown(closing) || p.midiTimeline.keptMessages() != 0 || !player.waiting.empty())
        failAt(__LINE__); // a zero-length note left its key down, or something waits
    settle();

    // The same performance at a device block on the other side of an engine
    // block's frames leaves the same keys down (none) after the phrase and
    // after the closing note: where a device block ends changes no instant's
    // reading.
    playAgain(other, steps, settledStates, rig.played);
    return 0;
}
