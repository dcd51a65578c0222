// Reverb, modal resonator and string resonator effects: scratch layout,
// byte mappings, voice rotation, the output limiter, resonance at the tuned
// note and the reverb's decay time measured from impulse responses.
#include "dsp/fx/resonators_reverb.h"
#include "base/random_table.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using norva::test::FxHarness;

constexpr uint8_t REVERB = 34, MODAL = 1, STRING = 2;

// Buses silent except for one unit impulse on main at sample 0 of block 0.
void impulse_feed(int block, float* main, float* aux)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        main[n] = aux[n] = 0.0f;
    if (block == 0)
        main[0] = 1.0f;
}

// A feed of deterministic noise (0.3 amplitude) on main for the first
// `blocks` blocks, then silence.
std::function<void(int, float*, float*)> noise_burst(int blocks)
{
    return [blocks, seed = uint32_t{1}](int block, float* main, float* aux) mutable {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            main[n] = block < blocks ? ((float) (seed >> 8) / 8388608.0f - 1.0f) * 0.3f : 0.0f;
            aux[n] = 0.0f;
        }
    };
}

// Reverberation time in seconds: 60 dB over the slope of a line fitted to
// the energy of 100 ms windows, from 0.5 s on while within 100 dB of the
// first window.
double rt60_seconds(const std::vector<float>& x)
{
    const size_t window = SYNTH_SAMPLE_RATE / 10;
    std::vector<double> db;
    for (size_t s = 0; (s + 1) * window <= x.size(); ++s)
    {
        double e = 1e-30;
        for (size_t i = s * window; i < (s + 1) * window; ++i)
            e += (double) x[i] * x[i];
        db.push_back(10.0 * std::log10(e));
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (size_t s = 5; s < db.size() && db[s] > db[0] - 100.0; ++s, ++n)
    {
        const double t = 0.1 * (double) s;
        sx += t;
        sy += db[s];
        sxx += t * t;
        sxy += t * db[s];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -60.0 / slope;
}

TEST(FxReverb, ScratchShareAndInitialState)
{
    synth_dsp_class_info_t info{};
    ASSERT_TRUE(synth_dsp_fx_class_info(REVERB, &info));
    EXPECT_EQ(info.scratch_bytes, 65536u);
    ASSERT_TRUE(synth_dsp_fx_class_info(STRING, &info));
    EXPECT_EQ(info.scratch_bytes, 15360u);
    ASSERT_TRUE(synth_dsp_fx_class_info(MODAL, &info));
    EXPECT_EQ(info.scratch_bytes, 0u);

    FxHarness h(REVERB);
    auto* r = h.as<synth_dsp_fx_reverb>();
    EXPECT_EQ(r->send_gain, 0.0f);
    EXPECT_EQ(r->mix, 0.0f);
    EXPECT_NE(r->core.ring, nullptr);
    ASSERT_TRUE(h.render(200));
}

// The loop gain per round trip is 0.95 x time; a round trip runs through the
// modulated loop delay and the two loop allpasses (about 6261 + 2181 + 2689
// samples), so RT60 = 3 x round trip / -log10(0.95 x time).
TEST(FxReverb, DecayTimeFollowsTheTimeSetting)
{
    double previous = 0.0;
    for (int time : {38, 96, 127})
    {
        FxHarness h(REVERB);
        h.record[3] = 127; // wet only
        h.record[4] = (uint8_t) time;
        h.record[6] = 0;   // no damping: the broadband decay is the loop gain's
        // The dry/wet and send ramps settle before the impulse arrives.
        h.feed = [](int block, float* main, float* aux) { impulse_feed(block - 100, main, aux); };
        std::vector<float> y;
        ASSERT_TRUE(h.render(100 + 6000, &y));
        y.erase(y.begin(), y.begin() + 100 * SYNTH_BLOCK_SIZE);
        const double measured = rt60_seconds(y);
        const double a = 0.95 * time / 128.0;
        const double expected = 3.0 * (6261.0 + 2181.0 + 2689.0) / -std::log10(a) / SYNTH_SAMPLE_RATE;
        EXPECT_NEAR(measured, expected, 0.2 * expected) << "time " << time;
        EXPECT_GT(measured, previous) << "time " << time;
        previous = measured;
    }
}

TEST(FxResonator, VoiceCountAndQualityMappings)
{
    struct { uint8_t b; int modal, string; } voices[] = {
        {0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 3, 2}, {127, 3, 2}, {255, 3, 2}};
    for (const auto& v : voices)
    {
        EXPECT_EQ(synth_dsp_fx_resonator_voice_count(v.b, 3), v.modal) << (int) v.b;
        EXPECT_EQ(synth_dsp_fx_resonator_voice_count(v.b, 2), v.string) << (int) v.b;
    }
    const uint32_t quality[] = {4, 3, 2, 1, 0, 3, 3};
    for (uint8_t b = 0; b < 7; ++b)
        EXPECT_EQ(synth_dsp_fx_modal_quality_index(b == 6 ? 200 : b), quality[b]) << (int) b;
}

TEST(FxResonator, StringSharesEachVoiceItsRingAndLine)
{
    FxHarness h(STRING);
    auto* r = h.as<synth_dsp_fx_string_resonator>();
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ((unsigned char*) r->voices[k].ring, r->share + 5120 * k);
        EXPECT_EQ((unsigned char*) r->voices[k].line, r->share + 5120 * k + 4096);
    }
    EXPECT_EQ(r->level, 0.5f);
    EXPECT_EQ(r->voices_in_use, 1);
}

// Each "Mono" trigger moves the excitation to the next voice; the voice
// keeps the increment of the note it last played.
TEST(FxResonator, ANewPitchMovesToTheNextVoice)
{
    for (uint8_t type : {MODAL, STRING})
    {
        FxHarness h(type);
        h.record[8] = 3;
        const float notes[] = {60.0f, 64.0f, 67.0f, 72.0f};
        h.before_block = [&](int block) {
            const int k = block / 50;
            h.pitches[SYNTH_PITCH_CONTROLLER] = notes[k];
            h.triggers[SYNTH_TRIGGER_MONO] = block % 50 == 0 && block > 0 ? 1 : 0;
        };
        ASSERT_TRUE(h.render(200));
        const float* inc = type == MODAL ? h.as<synth_dsp_fx_modal_resonator>()->increments
                                         : h.as<synth_dsp_fx_string_resonator>()->increments;
        const uint64_t counter = type == MODAL ? h.as<synth_dsp_fx_modal_resonator>()->voice_counter
                                               : h.as<synth_dsp_fx_string_resonator>()->voice_counter;
        EXPECT_EQ(counter, 3u);
        // Notes 60, 64, 67 went to voices 0, 1, 2; note 72 back to voice 0.
        EXPECT_FLOAT_EQ(inc[0], synth_dsp_note_increment(72.0f)) << (int) type;
        EXPECT_FLOAT_EQ(inc[1], synth_dsp_note_increment(64.0f)) << (int) type;
        EXPECT_FLOAT_EQ(inc[2], synth_dsp_note_increment(67.0f)) << (int) type;
    }
}

// Noise into the resonator: the lowest strong spectral peak of the output
// (a local maximum within 40 dB of the strongest) sits at the tuned note
// (pitch source 1 at note 57 = 220 Hz, semitone +5 gives 293.66 Hz).
TEST(FxResonator, RingsAtTheTunedNote)
{
    for (uint8_t type : {MODAL, STRING})
    {
        FxHarness h(type);
        h.record[3] = 127;
        h.record[10] = 69; // +5 semitones
        h.pitches[SYNTH_PITCH_CONTROLLER] = 57.0f;
        h.feed = noise_burst(20);
        std::vector<float> y;
        ASSERT_TRUE(h.render(20 + 180, &y));
        const size_t n = 8192;
        const auto mag = norva::test::magnitude_spectrum(y, 20 * SYNTH_BLOCK_SIZE, n);
        const double strongest = *std::max_element(mag.begin() + 3, mag.end());
        size_t peak = 3;
        while (peak + 1 < mag.size()
               && !(mag[peak] > 0.01 * strongest && mag[peak] >= mag[peak - 1] && mag[peak] >= mag[peak + 1]))
            ++peak;
        const double hz = (double) peak * SYNTH_SAMPLE_RATE / n;
        EXPECT_NEAR(hz, 293.66, 2.0 * SYNTH_SAMPLE_RATE / n) << (int) type;
    }
}

// The string effect rings at the tuned note once the input stops: the loop's
// length counts its filters' delay, so the fundamental lies within a cent of
// the note (two where the stiffest string's length jitters), whether the
// instance runs alone or its string runs in the lanes beside others'.
TEST(FxResonator, StringRingsAtTheNoteAloneAndGrouped)
{
    struct Case
    {
        float key;
        uint8_t structure;
        bool grouped;
        double cents;
    };
    const Case cases[] = {
        {36, 0, false, 1.0},  {60, 0, false, 1.0},  {84, 0, false, 1.0},   {96, 0, false, 1.0},
        {48, 64, false, 1.0}, {72, 64, false, 1.0}, {60, 127, false, 2.0}, {84, 127, false, 2.0},
        {36, 0, true, 1.0},   {48, 0, true, 1.0},   {60, 0, true, 1.0},    {72, 0, true, 1.0},
    };
    for (const Case& c : cases)
    {
        synth_random_generator_set_state(0x5eed1234abcdull);
        synth_random_table_init();
        FxHarness h(STRING);
        h.record[3] = 127; // wet only
        h.record[4] = c.structure;
        h.record[6] = 40; // a long ring
        h.pitches[SYNTH_PITCH_CONTROLLER] = c.key;
        h.feed = noise_burst(10);
        std::vector<float> y;
        if (!c.grouped)
            ASSERT_TRUE(h.render(1000, &y));
        else
        {
            norva::test::FxDirectRig rig(h);
            auto* r = h.as<synth_dsp_fx_string_resonator>();
            synth_dsp_fx* self = r;
            synth_dsp_fx_context_t* context = &rig.context;
            for (int b = 0; b < 1000; ++b)
            {
                h.feed(b, rig.main, rig.aux);
                r->begin_block(context);
                synth_dsp_fx_string_resonator::process_group(&self, &context, 1);
                y.insert(y.end(), rig.main, rig.main + SYNTH_BLOCK_SIZE);
            }
            EXPECT_TRUE(r->run[0].in_lanes) << c.key;
        }
        const double expected = 440.0 * std::exp2((c.key - 69.0f) / 12.0);
        const double hz = norva::test::spectral_peak_hz(y, 4800, 38400, expected, 60.0);
        EXPECT_NEAR(norva::test::cents_between(hz, expected), 0.0, c.cents)
            << "key " << c.key << ", structure " << (int) c.structure << (c.grouped ? ", grouped" : "");
    }
}

// Send 0 after an excitation: the resonance rings on, the bus at dry/wet 127
// carries only the tail; the limiter keeps a loud input near full scale.
TEST(FxResonator, RingsOnWithoutInputAndLimitsLoudInput)
{
    for (uint8_t type : {MODAL, STRING})
    {
        FxHarness h(type);
        h.record[3] = 127;
        h.record[6] = 20; // little damping
        // Silence while the dry/wet ramp settles, then a loud tone, then
        // the send closes.
        h.before_block = [&](int block) { h.record[2] = block < 140 ? 127 : 0; };
        h.feed = [](int block, float* main, float* aux) {
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            {
                const bool on = block >= 100 && block < 140;
                main[n] = on ? 8.0f * std::sin(0.0576f * (float) (block * SYNTH_BLOCK_SIZE + n)) : 0.0f;
                aux[n] = 0.0f;
            }
        };
        std::vector<float> y;
        ASSERT_TRUE(h.render(100, &y));
        y.clear();
        ASSERT_TRUE(h.render(80, &y));
        const size_t cut = 40 * SYNTH_BLOCK_SIZE;
        float loud = 0.0f, last = 0.0f;
        for (size_t i = 0; i < cut; ++i)
            loud = std::max(loud, std::fabs(y[i]));
        for (size_t i = y.size() - 10 * SYNTH_BLOCK_SIZE; i < y.size(); ++i)
            last = std::max(last, std::fabs(y[i]));
        EXPECT_LT(loud, 1.5f) << (int) type;
        EXPECT_GT(last, 1e-4f) << "still ringing " << (int) type;
    }
}

// A change of the voice count resets every voice: silence right after.
TEST(FxResonator, VoiceCountChangeResetsTheVoices)
{
    FxHarness h(MODAL);
    h.record[3] = 127;
    h.record[6] = 0; // long ring
    ASSERT_TRUE(h.render(100));
    h.feed = [](int, float* main, float* aux) { // no more input
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            main[n] = aux[n] = 0.0f;
    };
    ASSERT_TRUE(h.render(20));
    std::vector<float> y;
    ASSERT_TRUE(h.render(1, &y));
    float ringing = 0.0f;
    for (float v : y)
        ringing = std::max(ringing, std::fabs(v));
    h.record[8] = 2;
    y.clear();
    ASSERT_TRUE(h.render(2, &y));
    float peak = 0.0f;
    for (size_t i = SYNTH_BLOCK_SIZE; i < y.size(); ++i)
        peak = std::max(peak, std::fabs(y[i]));
    EXPECT_GT(ringing, 0.01f);
    EXPECT_LT(peak, 1e-3f * ringing);
    EXPECT_EQ(h.as<synth_dsp_fx_modal_resonator>()->voices_in_use, 2);
}

} // namespace
