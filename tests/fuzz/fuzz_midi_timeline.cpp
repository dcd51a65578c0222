// fuzz-link: norva_processor
// Random performances through the processor's own block loop (its MIDI
// timeline, the wait for a patch change and its swap, the answer to a mode
// or polyphony change, prepares) with the engine's own shortest gate, at
// random device rates and block sizes. A stand-in voice render sounds while
// its voice holds a key and takes a few blocks to fade for a patch change.
// Every block: the engine's key lists stay consistent, and every message
// reaches the engine once and in order (only a note-off moves later, behind
// the note-on of its instant); a prepare forgets what waited. At the end,
// once every key and the pedal are up: nothing waits, no voice holds a key,
// the output is silent, and a zero-length note then ends; each within what a
// player expects (a change's wait, a key's shortest gate), not within what
// the timeline reports.
//
// Input: byte 0 settings (bits 0-1 the mode, 2-3 the rate, 4-7 the fade in
// blocks), byte 1 the device block (16 + 2 x b samples), then steps of three
// bytes [what][a][b], each a message in the current device block at sample
// a % block (or the block's last message's, if later), or an action. The last byte chooses the key of the closing
// zero-length note.
#include "processor/NorvaProcessor.h"
#include "fuzz/fuzz_engine_keys_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace
{
using Message = std::vector<uint8_t>;

// Held in a global so that leak checkers see it as still in use.
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;

// Offered and not yet given to the engine, in the order offered.
std::deque<Message> waitingForEngine;

bool isNoteOff(const Message& m)
{
    return m.size() == 3 && ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0));
}

// Every delivery is the first message still waiting, or a later one when
// every message it passes is a note-off (moved behind its own note-on).
void checkAndPlay(synth_engine_t* e, const uint8_t* data, size_t size, uint32_t time)
{
    const Message m(data, data + size);
    auto it = waitingForEngine.begin();
    while (it != waitingForEngine.end() && *it != m)
    {
        if (!isNoteOff(*it))
            std::abort(); // reordered, or never offered
        ++it;
    }
    if (it == waitingForEngine.end())
        std::abort(); // delivered twice, or never offered
    waitingForEngine.erase(it);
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
        if (!fading)
        {
            self.fadingBlocks[v] = 0;
            return false;
        }
        return ++self.fadingBlocks[v] > self.fade;
    }
};

struct Rig
{
    std::unique_ptr<NorvaProcessor> processor;
    StandIn standIn;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    Rig()
    {
        processor = std::make_unique<NorvaProcessor>();
        processor->outputStage = NorvaProcessor::OutputStage::never;
        standIn.processor = processor.get();
        processor->voiceRender = &StandIn::render;
        processor->voiceRenderUser = &standIn;
        processor->midiTimeline.setSink(&checkAndPlay);
        midi.ensureSize(8192);
    }

    void prepare(double rate, int block)
    {
        processor->setRateAndBufferSizeDetails(rate, block);
        processor->prepareToPlay(rate, block);
        waitingForEngine.clear(); // a prepare forgets what waited
        buffer.setSize(2, block);
    }

    // A message at sample `at` of the device block, or later: the block's
    // messages go in the order of their samples.
    void add(const Message& m, int at)
    {
        lastAt = std::max(lastAt, at);
        midi.addEvent(m.data(), (int) m.size(), lastAt);
        waitingForEngine.push_back(m);
    }

    void run()
    {
        buffer.clear();
        processor->processBlock(buffer, midi);
        midi.clear();
        lastAt = 0;
        fuzzCheckEngineKeys(&processor->engine);
    }
    int lastAt = 0;

    bool keyDown(uint8_t key) const
    {
        for (const synth_note_state_t& ns : processor->engine.note_states)
            if (ns.key_times[key] != 0)
                return true;
        return false;
    }

    bool anyKeyHeld() const
    {
        const synth_engine_t& e = processor->engine;
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        {
            if (e.voice_inputs[v].held_count != 0)
                return true;
            for (int k = 0; k < SYNTH_KEY_COUNT; ++k)
                if (e.note_states[v].key_times[k] != 0 || e.note_states[v].sustained[k] != 0)
                    return true;
        }
        return false;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never shut down: JUCE's shutdown at exit races other static destructors.
    if (juceInitialiser == nullptr)
        juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    static Rig* rigStore = new Rig;
    if (size < 3)
        return 0;
    Rig& rig = *rigStore;
    NorvaProcessor& p = *rig.processor;

    static constexpr double kRates[] = { 48000.0, 44100.0, 96000.0, 32000.0 };
    const double rate = kRates[(data[0] >> 2) & 3];
    const int block = 16 + 2 * data[1];
    rig.standIn.fade = data[0] >> 4;
    p.midiSelectedMode.store(SYNTH_POLY_MODE_NONE);
    p.documentLock.lock();
    p.document.polyMode = (uint8_t) ((data[0] & 3) % 3);
    p.document.polyphony = SYNTH_VOICE_COUNT;
    p.document.midiMapping.channel = 16;
    p.documentLock.unlock();
    rig.prepare(rate, block);
    const int startBlocks = (int) (NorvaProcessor::startupMs * rate / 1000.0 / block) + 1;
    for (int b = 0; b < startBlocks; ++b)
        rig.run();

    // The keys the performance holds down, per channel (what its note-offs must end).
    bool down[16][128] = {};
    static constexpr uint8_t kPolyphonies[] = { 1, 4, 8, 16 };
    size_t i = 2;
    for (; i + 3 <= size; i += 3)
    {
        const uint8_t what = data[i], a = data[i + 1], b = data[i + 2];
        const int at = a % block;
        const uint8_t channel = what & 3;
        switch ((what >> 2) % 20)
        {
        case 0: case 1: case 2: case 3:
        {
            const uint8_t key = (uint8_t) (36 + b % 48);
            if (a >= 0xF0)
            {
                // Zero-length notes of one key on two or three channels at one
                // instant (a drum part beside another), in the orders files and
                // hosts send them.
                const uint8_t channels[] = { channel, (uint8_t) ((channel + 1) & 15), 9 };
                const int n = 2 + (b & 1);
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
            down[channel][key] = true;
            break;
        }
        case 4: case 5: case 6:
        {
            // A note-off of a key held down (the b-th from the key b names), or a stray one.
            const uint8_t key = (uint8_t) (36 + b % 48);
            rig.add({ (uint8_t) (0x80 | channel), key, 0 }, at);
            down[channel][key] = false;
            break;
        }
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
            rig.add({ 0xC0, (uint8_t) (b % 6) }, at);
            break;
        case 12:
            rig.add({ 0xB0, (uint8_t) (b & 1 ? 120 : 123), 0 }, at);
            break;
        case 13:
            rig.add({ (uint8_t) (0xB0 | channel), (uint8_t) (b & 0x7F), (uint8_t) (a & 0x7F) }, at);
            break;
        case 14:
            rig.add({ (uint8_t) (0xD0 | channel), (uint8_t) (b & 0x7F) }, at);
            break;
        case 15:
            if (b < 32)
            {
                rig.run();
                rig.prepare(rate, block);
            }
            else if (b < 64)
            {
                p.documentLock.lock();
                p.document.polyphony = kPolyphonies[b & 3];
                p.documentLock.unlock();
            }
            else if (b < 96)
                p.requestPatchChange(); // the editor's patch change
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

    // Every key up, on its channel, then the pedal.
    rig.run();
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 128; ++k)
            if (down[c][k])
                rig.add({ (uint8_t) (0x80 | c), (uint8_t) k, 0 }, 0);
    rig.add({ 0xB0, 64, 0 }, 0);
    const int settleBlocks = (int) (300.0 * rate / 1000.0 / block) + 2;
    // What a player expects, not what the timeline says: the lifts reach the
    // engine within one patch change's wait (the stand-in's fade and the
    // swap; a change that came while another faded joined it), and a key
    // struck just before them ends after its shortest gate (a low key's is a
    // period of its pitch, up to 116 ms) and a restrike's block.
    const double liftLagMs = (double) (rig.standIn.fade + 4) + (double) SYNTH_LONGEST_KEY_GATE_BLOCKS + 1.0;
    const int liftBlocks = settleBlocks + (int) (liftLagMs * rate / 1000.0 / block) + 2;
    for (int b = 0; b < liftBlocks; ++b)
        rig.run();
    if (p.midiTimeline.keptMessages() != 0 || !waitingForEngine.empty() || rig.anyKeyHeld())
        std::abort();
    for (int c = 0; c < 2; ++c)
        if (rig.buffer.getMagnitude(c, 0, rig.buffer.getNumSamples()) > 1e-6f)
            std::abort(); // still sounding

    // Every note ends: a zero-length note (its off sorted first) of a key
    // nothing sounds leaves the key up once the key's shortest gate and a
    // restrike's block have passed (after the rest above, the timeline is on
    // time).
    const uint8_t key = data[size - 1] & 0x7F;
    const double lagMs = (double) synth_key_shortest_gate(&p.engine, key) + 1.0;
    rig.add({ 0x80, key, 0 }, 0);
    rig.add({ 0x90, key, 100 }, 0);
    const int closeBlocks = settleBlocks + (int) (lagMs * rate / 1000.0 / block) + 2;
    for (int b = 0; b < closeBlocks; ++b)
        rig.run();
    if (rig.keyDown(key) || p.midiTimeline.keptMessages() != 0 || !waitingForEngine.empty())
        std::abort();
    return 0;
}
