// Tails and timing through the whole processor, as a player hears them:
// echoes after short notes, release tails of symmetric tones, voices that end
// under effects that rest away from 0, the darkest reverb, and the internal
// clock from the first block. Each case prints its figure.
#include "processor_fixture.h"

#include "base/random_table.h"
#include "engine/voice_modules.h"
#include "patch/default_patch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using norva::test::Harness;

namespace
{
constexpr uint8_t kSine = 27, kSaw = 30;
constexpr uint8_t kComb = 5, kCrossfolder = 21, kPitchShifter = 27, kDelay = 30, kPingPong = 32, kReverbFx = 34,
                  kGranular = 35;

// A slot of `type` with the catalogue's defaults for every parameter.
uint8_t* setSlot(metapatch_patch_t& p, int section, int slot, uint8_t type)
{
    uint8_t* b = p.slot(section, slot);
    b[0] = type;
    if (const metapatch_module_type_t* t = metapatch_slot_type(p, section, slot))
        for (uint64_t k = 1; k < t->param_count; ++k)
            b[k] = t->params[k].default_value;
    return b;
}

uint8_t* general(metapatch_patch_t& p, int slot) { return p.slot(METAPATCH_SECTION_GENERAL, slot); }

// The empty patch with one oscillator of `osc` played from the keys and the
// general reverb bypassed, unless `reverb` keeps it.
metapatch_patch_t basePatch(uint8_t osc = kSaw, bool reverb = false)
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    uint8_t* o = setSlot(p, METAPATCH_SECTION_OSC, 0, osc);
    o[1] = 1;
    o[2] = 64;
    o[3] = 64;
    general(p, METAPATCH_GENERAL_REVERB)[0] = reverb ? 0 : 1;
    return p;
}

double dbfs(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

// The engine behind the processor at 48 kHz in device blocks of ten engine
// blocks (one, where steps are timed), the output stage left out.
struct Rig
{
    Harness h{ false };
    int block_ = 480;
    std::vector<float> left, right;
    // Per device block: is the voice still rendered (its active flag after the block)?
    std::vector<uint8_t> active[SYNTH_VOICE_COUNT];
    bool keepAlive = false; // the reference: no voice is ever released

    // Fewer voices build fewer modules: each voice clears megabytes of lines.
    explicit Rig(const metapatch_patch_t& patch, uint8_t polyMode = 1, int blockSize = 480,
                 uint8_t polyphony = SYNTH_VOICE_COUNT)
        : block_(blockSize)
    {
        h.p().outputStage = NorvaProcessor::OutputStage::never;
        h.withDocument([&](synth_document_t& d) {
            d.polyMode = polyMode;
            d.polyphony = polyphony;
        });
        restart(patch);
    }

    // The patch from a new prepare on: a processor is costly to build.
    void restart(const metapatch_patch_t& patch)
    {
        h.withDocument([&](synth_document_t& d) { d.currentPatch = patch; });
        h.prepare(48000.0, block_);
        h.samplesRun = 0;
        left.clear();
        right.clear();
        for (auto& a : active)
            a.clear();
    }

    uint64_t now() const { return h.samplesRun; }

    void block()
    {
        if (keepAlive)
            for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
                h.p().engine.last_loud_times[v] = (uint32_t) h.p().msClock;
        h.run(block_);
        for (int i = 0; i < block_; ++i)
        {
            left.push_back(h.buffer.getSample(0, i));
            right.push_back(h.buffer.getSample(1, i));
        }
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
            active[v].push_back(h.p().engine.voice_active[v]);
    }
    void runMs(int ms)
    {
        for (int b = 0; b < ms * 48 / block_; ++b)
            block();
    }
    void note(int key, bool on, uint8_t velocity = 100)
    {
        h.send(on ? juce::MidiMessage::noteOn(1, key, velocity) : juce::MidiMessage::noteOff(1, key), 0);
    }
    // RMS of both channels over [from, to) in samples.
    double rms(size_t from, size_t to) const
    {
        double s = 0.0;
        size_t n = 0;
        for (size_t i = from; i < to && i < left.size(); ++i, n += 2)
            s += (double) left[i] * left[i] + (double) right[i] * right[i];
        return n ? std::sqrt(s / (double) n) : 0.0;
    }
    double peak(size_t from, size_t to) const
    {
        float m = 0.0f;
        for (size_t i = from; i < to && i < left.size(); ++i)
            m = std::max({ m, std::fabs(left[i]), std::fabs(right[i]) });
        return m;
    }
    // First sample at which voice v is no longer rendered, searching from `from`.
    size_t releasedAt(int v, size_t from) const
    {
        for (size_t b = from / (size_t) block_; b < active[v].size(); ++b)
            if (!active[v][b])
                return b * (size_t) block_;
        return left.size();
    }
};

// One note of `ms` on key 48 after the fade-in, then `tail` ms; with
// `untilReleased`, the tail stops early once the note's voice has ended.
struct NoteRun
{
    Rig& rig;
    size_t on = 0, off = 0;
    int v = 0;
    NoteRun(Rig& r, const metapatch_patch_t& p, int ms, int tail, bool keepAlive = false, bool untilReleased = false)
        : rig(r)
    {
        rig.restart(p);
        // The shared random values from one start, so that runs compare.
        synth_random_generator_set_state(44);
        synth_random_table_preload({}, synth_random_table_size);
        rig.keepAlive = false;
        rig.runMs(600);
        rig.keepAlive = keepAlive;
        on = rig.now();
        rig.note(48, true);
        rig.block();
        while (v < SYNTH_VOICE_COUNT - 1 && rig.h.p().engine.voice_notes[v] != 48)
            ++v;
        rig.runMs(ms - 10);
        off = rig.now();
        rig.note(48, false);
        for (int b = 0; b < tail * 48 / rig.block_; ++b)
        {
            rig.block();
            if (untilReleased && !rig.h.p().engine.voice_active[v])
                break;
        }
    }
};
} // namespace

// Echoes after short notes: a 50 ms note through each effect with memory
// plays every echo it owes. Its output matches, sample for sample, a render
// whose voices are never released, up to the voice's release, and what that
// render still plays over the effect's memory after that point is below
// -80 dBFS. The delays' first echo is as loud as a long note's (its echo
// alone: the long note less the same note with the effect's send at 0).
TEST(ProcessorTails, EchoesAfterShortNotesArePlayed)
{
    struct Case
    {
        const char* name;
        uint8_t type;
        int timeByte; // -1: the defaults
        int sendByte;
        int delayMs;  // the first echo's delay for the delays, else 0
        int feedback; // -1: the default; lower keeps the long delays' rows short
    };
    const Case cases[] = {
        { "delay 32", kDelay, 32, 2, 250, -1 },          { "delay 48", kDelay, 48, 2, 375, -1 },
        { "delay 64", kDelay, 64, 2, 500, 32 },          { "delay 127", kDelay, 127, 2, 1000, 32 },
        { "ping-pong 32", kPingPong, 32, 1, 250, -1 },   { "ping-pong 64", kPingPong, 64, 1, 500, 32 },
        { "ping-pong 127", kPingPong, 127, 1, 1000, 32 }, { "pitch shifter", kPitchShifter, -1, 2, 0, -1 },
        { "granular", kGranular, -1, 2, 0, -1 },
    };
    const metapatch_patch_t base = basePatch();
    Rig shortRig(base, 1, 480, 2), referenceRig(base, 1, 480, 2), longRig(base, 1, 480, 2), dryRig(base, 1, 480, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        metapatch_patch_t p = basePatch();
        uint8_t* fx = setSlot(p, METAPATCH_SECTION_FX, 0, c.type);
        if (c.timeByte >= 0)
            fx[4] = (uint8_t) c.timeByte;
        if (c.feedback >= 0)
            fx[5] = (uint8_t) c.feedback;
        const uint32_t memory = synth_voice_fx_memory_ms(p.bytes);
        NoteRun shortNote(shortRig, p, 50, 8000, false, true);
        const Rig& s = shortNote.rig;
        const size_t released = s.releasedAt(shortNote.v, shortNote.off);
        ASSERT_LT(released, s.left.size()) << "the voice ends";
        const int tail = (int) ((released - shortNote.off) / 48) + (int) memory + 100;
        NoteRun reference(referenceRig, p, 50, tail, true);
        const Rig& r = reference.rig;
        size_t same = shortNote.on;
        while (same < released && s.left[same] == r.left[same] && s.right[same] == r.right[same])
            ++same;
        EXPECT_GE(same, released) << "identical up to the release";
        const double after = r.peak(released, r.left.size());
        EXPECT_LT(dbfs(after), -80.0) << "nothing audible is cut";
        const double life = (double) (released - shortNote.off) / 48.0;
        double echo = 0.0, longEcho = 0.0;
        if (c.delayMs > 0)
        {
            // The first echo's first 40 ms, past its onset.
            const size_t from = shortNote.on + (size_t) (c.delayMs + 5) * 48, to = from + 40 * 48;
            echo = s.rms(from, to);
            NoteRun longNote(longRig, p, c.delayMs + 100, 0);
            fx[c.sendByte] = 0;
            NoteRun longDry(dryRig, p, c.delayMs + 100, 0);
            double sum = 0.0;
            for (size_t i = from; i < to; ++i)
            {
                const double dl = longNote.rig.left[i] - longDry.rig.left[i];
                const double dr = longNote.rig.right[i] - longDry.rig.right[i];
                sum += dl * dl + dr * dr;
            }
            longEcho = std::sqrt(sum / (double) (2 * (to - from)));
            EXPECT_GT(dbfs(echo), -40.0) << "the echo is there";
            EXPECT_NEAR(dbfs(echo), dbfs(longEcho), 1.0);
        }
        else
        {
            // What the effect plays once the note's own release would have
            // ended the voice (200 ms after the note fell quiet).
            const size_t from = shortNote.off + 300 * 48;
            echo = s.rms(from, std::min(released, from + 500 * 48));
            EXPECT_GT(dbfs(echo), -60.0) << "the tail is there";
        }
        std::printf("[ tails ] %-14s echo %6.1f dBFS (long note %6.1f), memory %4u ms, voice ends %5.0f ms after "
                    "note-off, left behind %6.1f dBFS\n",
                    c.name, dbfs(echo), c.delayMs > 0 ? dbfs(longEcho) : 0.0, memory, life, dbfs(after));
    }
}

// A loud tone with whole periods per block sums to about 0 each block: it
// must still count as sounding, so its release tail is not cut with a click.
TEST(ProcessorTails, SymmetricToneTailIsNotCut)
{
    metapatch_patch_t p = basePatch(kSine);
    p.slot(METAPATCH_SECTION_OSC, 0)[3] = 77;                 // fine: 999.7 Hz at key 83
    general(p, METAPATCH_GENERAL_VELOCITY_ENVELOPE)[3] = 127; // release, both velocities
    general(p, METAPATCH_GENERAL_VELOCITY_ENVELOPE)[7] = 127;
    Rig rig(p, 1, 480, 2);
    rig.runMs(600);
    const size_t on = rig.now();
    rig.note(83, true);
    rig.runMs(300);
    const size_t off = rig.now();
    rig.note(83, false);
    int v = 0;
    while (v < SYNTH_VOICE_COUNT && rig.h.p().engine.voice_notes[v] != 83)
        ++v;
    ASSERT_LT(v, SYNTH_VOICE_COUNT);
    for (int ms = 0; ms < 12000 && rig.h.p().engine.voice_active[v]; ms += 10)
        rig.block();
    rig.runMs(100);
    const size_t released = rig.releasedAt(v, off);
    ASSERT_LT(released, rig.left.size()) << "the voice ends";
    const double before = rig.peak(released - 20 * 48, released);
    EXPECT_LT(dbfs(before), -80.0) << "released only once quiet";
    EXPECT_EQ(0.0, rig.peak(released + rig.block_, rig.left.size())) << "and silent after";
    EXPECT_GT(dbfs(rig.peak(on + 100 * 48, off)), -20.0) << "the tone is loud";
    std::printf("[ tails ] 999.7 Hz sine: released %.2f s after key up, peak of its last 20 ms %.1f dBFS\n",
                (double) (released - off) / 48000.0, dbfs(before));
}

// Sixteen released voices through effects that used to rest away from 0 (the
// cross-folder's fold curve, the comb's flooring loop): every voice ends
// within a second of its last loud block, and the mix falls to 0.
TEST(ProcessorTails, VoicesEndUnderCrossFolderAndComb)
{
    struct Case
    {
        const char* name;
        uint8_t type;
        int byte, value;
        int key; // the lowest of 16 keys
    };
    const Case cases[] = { { "cross-folder", kCrossfolder, -1, 0, 40 }, { "comb feedback 127", kComb, 4, 127, 104 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        metapatch_patch_t p = basePatch();
        uint8_t* fx = setSlot(p, METAPATCH_SECTION_FX, 0, c.type);
        if (c.byte >= 0)
            fx[c.byte] = (uint8_t) c.value;
        Rig rig(p);
        rig.runMs(600);
        // High keys: the comb at feedback 127 rings a long time at low ones.
        for (int k = 0; k < SYNTH_VOICE_COUNT; ++k)
            rig.note(c.key + k, true);
        rig.runMs(300);
        for (int k = 0; k < SYNTH_VOICE_COUNT; ++k)
            rig.note(c.key + k, false);
        const size_t off = rig.now();
        rig.runMs(3000);
        uint32_t longest = 0;
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        {
            EXPECT_EQ(0, rig.h.p().engine.voice_active[v]) << v;
            const size_t released = rig.releasedAt(v, off);
            const uint32_t lastLoud = rig.h.p().engine.last_loud_times[v];
            const uint32_t releasedMs = (uint32_t) (600.0 + 300.0 + (double) (released - off) / 48.0);
            EXPECT_LE(releasedMs - lastLoud, 1000u) << v;
            longest = std::max(longest, releasedMs - lastLoud);
        }
        const double rest = rig.peak(rig.left.size() - 48000, rig.left.size());
        EXPECT_LT(rest, 1e-6);
        std::printf("[ tails ] %-17s 16 voices: longest wait after the last loud block %u ms, mix at rest %.3g\n",
                    c.name, longest, rest);
    }
}

// Full damping is the darkest reverb, not a frozen, silent loop: for the
// general reverb and the reverb effect alike.
TEST(ProcessorTails, ReverbAtFullDampingStillSounds)
{
    for (const bool effect : { false, true })
    {
        SCOPED_TRACE(effect ? "reverb effect" : "general reverb");
        double level[2] = {};
        int k = 0;
        Rig rig(basePatch(), 1, 480, 2);
        for (const uint8_t damping : { 120, 127 })
        {
            metapatch_patch_t p = basePatch(kSaw, !effect);
            if (effect)
            {
                uint8_t* fx = setSlot(p, METAPATCH_SECTION_FX, 0, kReverbFx);
                fx[3] = 127; // dry/wet: all wet
                fx[6] = damping;
            }
            else
            {
                uint8_t* r = general(p, METAPATCH_GENERAL_REVERB);
                r[2] = 127;
                r[5] = damping;
            }
            NoteRun run(rig, p, 200, 700);
            level[k++] = run.rig.rms(run.off, run.off + 500 * 48);
        }
        EXPECT_GT(dbfs(level[1]) - dbfs(level[0]), -40.0);
        std::printf("[ tails ] %s: tail over 0.5 s at damping 127 %.1f dB against damping 120\n",
                    effect ? "reverb effect" : "general reverb", dbfs(level[1]) - dbfs(level[0]));
    }
}

// An arpeggio at 120 BPM, a step every 500 ms, keys down from the first block
// of a render: every step on its grid, the first included.
TEST(ProcessorTails, ArpeggioStepsOnTheGridFromTheStart)
{
    metapatch_patch_t p = basePatch();
    uint8_t* arp = general(p, METAPATCH_GENERAL_ARP);
    arp[1] = 6; // a quarter note
    arp[7] = 1; // on
    Rig rig(p, 0, 48, 1);
    rig.h.withDocument([](synth_document_t& d) { d.internalClockTempo = 120; });
    // A second render after a new prepare starts in time too.
    for (const char* render : { "first render", "after a new prepare" })
    {
        SCOPED_TRACE(render);
        if (render[0] == 'a')
        {
            // The old notes end before the prepare: offs of notes the prepare
            // forgot, at the instant of new strikes of their keys, read as
            // zero-length notes.
            for (int key : { 60, 64, 67 })
                rig.note(key, false);
            rig.block();
            rig.restart(p);
        }
        for (int key : { 60, 64, 67 })
            rig.note(key, true);
        std::vector<double> steps;
        synth_arp_state_t last{};
        for (int b = 0; b < 2600; ++b)
        {
            const double t = rig.h.p().msClock;
            rig.block();
            const synth_arp_state_t& a = rig.h.p().engine.voices[0].arp;
            if (a.running && (!last.running || a.last_step_tick != last.last_step_tick))
                steps.push_back(t);
            last = a;
        }
        ASSERT_GE(steps.size(), 5u);
        std::printf("[ tails ] arpeggio steps (%s) at", render);
        for (size_t i = 0; i < steps.size(); ++i)
        {
            std::printf(" %.0f", steps[i]);
            EXPECT_NEAR(steps[i], 500.0 * (double) i, 1.0) << i;
        }
        std::printf(" ms\n");
    }
}
