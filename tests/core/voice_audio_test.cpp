// The voice audio path: slot lifecycle, replicants, levels and expressions,
// squared bus gains, linear pan, dry/wet, monitor taps, meters and the fade.
#include "voice_fixture.h"

#include <cmath>
#include <limits>

using namespace voicetest;

namespace
{
constexpr uint8_t kDc = 1, kOwnAmplitude = 2, kLevelRewrite = 3, kSaw = 12;
constexpr uint8_t kFxBus = 10, kFxBothBuses = 17, kFxSendParam = 32;
constexpr int kSettle = 400; // blocks until every smoother has reached its target
// The slow per-sample smoothers stop about 2e-5 short of their targets in
// 32-bit floats; three of them lie between a bus and the output.
constexpr float kTol = 1e-4f;

int mixMain(int p) { return general(METAPATCH_GENERAL_MIX_MAIN, p); }
int mixAux(int p) { return general(METAPATCH_GENERAL_MIX_AUX, p); }
int reverb(int p) { return general(METAPATCH_GENERAL_REVERB, p); }

// One DC oscillator on the main bus only, panned centre.
void dcOnMain(VoiceRig& rig)
{
    rig.at(osc(0, 0)) = kDc;
    rig.at(mixAux(0)) = 0;
}
} // namespace

TEST(VoiceSlots, OscillatorRebuildsOnChangeAndIsDestroyedAtTypeZero)
{
    VoiceRig rig;
    g_log = ModuleLog{};
    rig.at(osc(0, 0)) = kSaw;
    rig.render();
    ASSERT_NE(rig.oscObject(0), nullptr);
    const int first = rig.oscObject(0)->serial;
    EXPECT_EQ(rig.voice->osc_types[0], kSaw);
    rig.render();
    EXPECT_EQ(rig.oscObject(0)->serial, first) << "same type: same object";
    EXPECT_EQ(rig.oscObject(0)->renders, 2);

    rig.at(osc(0, 0)) = kDc;
    rig.render();
    EXPECT_NE(rig.oscObject(0)->serial, first) << "a type change rebuilds";
    EXPECT_EQ(g_log.destroyed[0], 1);

    for (uint8_t empty : { (uint8_t) 0, (uint8_t) 54, (uint8_t) 0xC1 })
    {
        rig.at(osc(0, 0)) = kDc;
        rig.render();
        const int before = g_log.destroyed[0];
        rig.at(osc(0, 0)) = empty;
        rig.render();
        EXPECT_EQ(rig.voice->osc[0], nullptr) << "type " << (int) empty << " destroys at once";
        EXPECT_EQ(rig.voice->osc_types[0], 0);
        EXPECT_EQ(g_log.destroyed[0], before + 1);
    }
    // None and back: a fresh object.
    rig.at(osc(0, 0)) = kDc;
    rig.render();
    const int again = rig.oscObject(0)->serial;
    rig.at(osc(0, 0)) = 0;
    rig.render();
    rig.at(osc(0, 0)) = kDc;
    rig.render();
    EXPECT_NE(rig.oscObject(0)->serial, again);
    EXPECT_EQ(rig.oscObject(0)->renders, 1);
}

TEST(VoiceSlots, EffectsAndModulatorsKeepTheirObjectWhileSkipped)
{
    VoiceRig rig;
    g_log = ModuleLog{};
    rig.at(fx(2, 0)) = 7;
    rig.at(mod(4, 0)) = 9;
    rig.at(mod(4, 1)) = 64;
    rig.run(3);
    const int fx_serial = rig.fxObject(2)->serial, mod_serial = rig.modObject(4)->serial;
    EXPECT_EQ(rig.fxObject(2)->processes, 3);
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_MODULATOR_1 + 4], 0.5f);

    for (uint8_t skipped : { (uint8_t) 0, (uint8_t) 0x87, (uint8_t) 200 })
    {
        rig.at(fx(2, 0)) = skipped == 0 ? 0 : (uint8_t) (skipped | 0x80);
        rig.at(mod(4, 0)) = skipped;
        rig.run(2);
        ASSERT_NE(rig.fxObject(2), nullptr);
        EXPECT_EQ(rig.fxObject(2)->processes, 3) << "skipped, not called";
        EXPECT_EQ(rig.modObject(4)->processes, 3);
        EXPECT_EQ(rig.voice->sources[SYNTH_SOURCE_MODULATOR_1 + 4], 0.0f) << "a skipped modulator reads 0";
    }
    rig.at(fx(2, 0)) = 7;
    rig.at(mod(4, 0)) = 9;
    rig.render();
    EXPECT_EQ(rig.fxObject(2)->serial, fx_serial) << "the same type comes back to the same object";
    EXPECT_EQ(rig.fxObject(2)->processes, 4);
    EXPECT_EQ(rig.modObject(4)->serial, mod_serial);
    EXPECT_EQ(g_log.destroyed[1] + g_log.destroyed[2], 0);

    rig.at(fx(2, 0)) = 8;
    rig.at(mod(4, 0)) = 10;
    rig.render();
    EXPECT_NE(rig.fxObject(2)->serial, fx_serial) << "another type rebuilds";
    EXPECT_NE(rig.modObject(4)->serial, mod_serial);
    EXPECT_EQ(g_log.destroyed[1], 1);
    EXPECT_EQ(g_log.destroyed[2], 1);
}

TEST(VoiceSlots, ContextsNameTheirSlot)
{
    VoiceRig rig;
    rig.at(osc(1, 0)) = kDc;
    rig.at(fx(3, 0)) = kFxBus;
    rig.at(mod(15, 0)) = 5;
    rig.input.bend = -0.5f;
    rig.render();
    const synth_dsp_osc_context_t& o = rig.oscObject(1)->last;
    EXPECT_EQ(o.module_code, 9);
    EXPECT_EQ(o.record, &rig.at(osc(1, 0)));
    EXPECT_EQ(o.replicant_record, nullptr);
    EXPECT_EQ(o.tuning, nullptr);
    EXPECT_EQ(o.bend, -0.5f);
    EXPECT_EQ(o.sources, rig.voice->sources);
    const synth_dsp_fx_context_t& f = rig.fxObject(3)->last;
    EXPECT_EQ(f.module_code, 14);
    EXPECT_EQ(f.record, &rig.at(fx(3, 0)));
    EXPECT_EQ(f.keyfollow_reference, 0.375f);
    EXPECT_NE(f.main, f.aux);
    const synth_dsp_mod_context_t& m = rig.modObject(15)->last;
    EXPECT_EQ(m.module_code, 31);
    EXPECT_EQ(m.record, &rig.at(mod(15, 0)));
    for (int i = 0; i < N; ++i)
        EXPECT_EQ(m.audio[0][i], 0.0f);
}

TEST(VoiceSlots, ReplicantsCopyTheNearestEarlierOscillator)
{
    struct Case
    {
        uint8_t types[3];
        int8_t source[3]; // slot whose record each plays, -1 silent
        uint8_t built[3];
    };
    const Case cases[] = {
        { { 53, kDc, 0 }, { -1, 1, -1 }, { 0, kDc, 0 } },
        { { kDc, 53, 53 }, { 0, 0, 0 }, { kDc, kDc, kDc } },
        { { kDc, kSaw, 53 }, { 0, 1, 1 }, { kDc, kSaw, kSaw } },
        { { 53, 53, 53 }, { -1, -1, -1 }, { 0, 0, 0 } },
        { { 0, 53, 53 }, { -1, -1, -1 }, { 0, 0, 0 } },
        { { 60, 53, kDc }, { -1, -1, 2 }, { 0, 0, kDc } },
    };
    for (const Case& c : cases)
    {
        VoiceRig rig;
        for (int k = 0; k < 3; ++k)
            rig.at(osc(k, 0)) = c.types[k];
        rig.render();
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(rig.voice->osc_type_bytes[k], c.types[k]);
            EXPECT_EQ(rig.voice->osc_types[k], c.built[k]) << "slot " << k;
            if (c.source[k] < 0)
            {
                EXPECT_EQ(rig.voice->osc[k], nullptr) << "slot " << k;
                continue;
            }
            ASSERT_NE(rig.voice->osc[k], nullptr) << "slot " << k;
            const synth_dsp_osc_context_t& ctx = rig.oscObject(k)->last;
            EXPECT_EQ(ctx.record, &rig.at(osc(c.source[k], 0)));
            EXPECT_EQ(ctx.module_code, 8 + k);
            EXPECT_EQ(ctx.replicant_record, c.source[k] != k ? &rig.at(osc(k, 0)) : nullptr);
        }
    }

    // A replicant in slot 1 leaves the object there alone.
    VoiceRig rig;
    rig.at(osc(0, 0)) = kDc;
    rig.render();
    synth_dsp_osc* kept = rig.voice->osc[0];
    rig.at(osc(0, 0)) = 53;
    rig.run(2);
    EXPECT_EQ(rig.voice->osc[0], kept);
    EXPECT_EQ(rig.oscObject(0)->renders, 1) << "not called";
}

TEST(VoiceSlots, RebuildAfterResetBuildsEveryTypedSlot)
{
    VoiceRig rig;
    g_log = ModuleLog{};
    rig.at(osc(0, 0)) = kDc;
    rig.at(osc(1, 0)) = 53;
    rig.at(osc(2, 0)) = 53;
    rig.at(fx(0, 0)) = 4;
    rig.at(mod(0, 0)) = 2;
    rig.run(2);
    const int fx_serial = rig.fxObject(0)->serial;
    synth_voice_reset(rig.voice.get());
    synth_voice_rebuild_modules(rig.voice.get(), rig.patch.bytes);
    EXPECT_EQ(rig.voice->osc_types[0], kDc);
    EXPECT_EQ(rig.voice->osc_types[2], kDc) << "oscillator 3 builds oscillator 1's type";
    EXPECT_NE(rig.fxObject(0)->serial, fx_serial) << "rebuilt fresh";
    EXPECT_EQ(rig.fxObject(0)->processes, 0);
    EXPECT_EQ(rig.voice->mod_types[0], 2);
    EXPECT_EQ(g_log.destroyed[0], 3);
    EXPECT_EQ(g_log.destroyed[1], 1);
}

TEST(VoiceLevels, ExpressionsSetTheOscillatorLevels)
{
    const int expression = destination_index(&metapatch_osc_types[kDc], METAPATCH_EXTRA_DESTINATION);
    ASSERT_GE(expression, 0);
    struct Case
    {
        bool voice_mapped;
        int osc_mapped;
        float levels[3];
    };
    const Case cases[] = {
        { false, 0, { 1.0f, 1.0f, 1.0f } },
        { true, 0, { 0.4f, 0.4f, 0.4f } },
        { false, 2, { 1.0f, 0.4f, 1.0f } },
        { true, 1, { 0.8f, 0.4f, 0.4f } },
    };
    for (const Case& c : cases)
    {
        VoiceRig rig;
        for (int k = 0; k < 3; ++k)
            rig.at(osc(k, 0)) = kDc;
        rig.input.controls[0] = 0.4f;
        rig.render(); // the control layer publishes control A for the next block
        if (c.voice_mapped)
            rig.setMapping(0, SYNTH_SOURCE_CONTROL_A, 0, 0);
        if (c.osc_mapped)
            rig.setMapping(1, SYNTH_SOURCE_CONTROL_A, (uint8_t) (7 + c.osc_mapped), (uint8_t) expression);
        rig.render();
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(rig.oscObject(k)->last.level, c.levels[k]) << "oscillator " << k + 1;
    }
}

TEST(VoiceLevels, GateAndRetriggerFollowTheLevel)
{
    VoiceRig rig;
    rig.at(osc(0, 0)) = kDc;
    rig.setMapping(0, SYNTH_SOURCE_CONTROL_A, 0, 0);
    rig.input.controls[0] = 0.0f;
    rig.run(2);
    EXPECT_EQ(rig.oscObject(0)->last.gate, 0);
    rig.input.controls[0] = 0.5f;
    rig.render(); // control A reaches the sources
    rig.render();
    EXPECT_EQ(rig.oscObject(0)->last.gate, 1);
    EXPECT_EQ(rig.oscObject(0)->last.retrigger, 1);
    rig.render();
    EXPECT_EQ(rig.oscObject(0)->last.retrigger, 0);
}

// Steady-state output of the left channel for one oscillator type at level l
// (through the voice expression) and main mix oscillator byte b.
TEST(VoiceLevels, SquaredGainsReadTheLevelBackFromTheOscillator)
{
    struct Case
    {
        uint8_t type;
        uint8_t osc_byte;
        float control; // voice expression
        float expected_left;
    };
    const Case cases[] = {
        { kDc, 127, 1.0f, 0.5f },                          // (1 * 1)^2, pan 0.5
        { kDc, 64, 1.0f, 0.25f * 0.5f },                   // (0.5)^2
        { kDc, 127, 0.5f, 0.25f * 0.5f },                  // level 0.5 squared
        { kDc, 64, 0.5f, 0.0625f * 0.5f },                 // (0.5 * 0.5)^2
        { kOwnAmplitude, 127, 0.5f, 0.5f },                // applies its own level: gain 1.0
        { kLevelRewrite, 127, 1.0f, 0.0625f * 0.5f },      // rewrote its level to 0.25
        { kDc, 0, 1.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        VoiceRig rig;
        dcOnMain(rig);
        rig.at(osc(0, 0)) = c.type;
        rig.at(mixMain(0)) = c.osc_byte;
        rig.setMapping(0, SYNTH_SOURCE_CONTROL_A, 0, 0);
        rig.input.controls[0] = c.control;
        rig.run(kSettle);
        EXPECT_NEAR(rig.out_l[N - 1], c.expected_left, kTol) << "type " << (int) c.type << " byte " << (int) c.osc_byte;
        EXPECT_NEAR(rig.out_r[N - 1], c.expected_left, kTol);
    }
}

TEST(VoiceMix, BusLevelsPanAndOutputGain)
{
    struct Case
    {
        uint8_t main_level, main_pan, aux_osc, aux_level, aux_pan, volume;
        float gain, left, right;
    };
    const Case cases[] = {
        { 127, 64, 0, 0, 64, 127, 1.0f, 0.5f, 0.5f },
        { 127, 0, 0, 0, 64, 127, 1.0f, 1.0f, 0.0f },
        { 127, 127, 0, 0, 64, 127, 1.0f, 0.0f, 1.0f },
        { 127, 32, 0, 0, 64, 127, 1.0f, 0.75f, 0.25f },          // linear law
        { 64, 0, 0, 0, 64, 127, 1.0f, 0.5f, 0.0f },              // bus level is linear
        { 127, 0, 127, 127, 127, 127, 1.0f, 1.0f, 1.0f },        // aux panned right
        { 127, 0, 127, 64, 0, 127, 1.0f, 1.5f, 0.0f },           // both left
        { 127, 0, 0, 0, 64, 64, 1.0f, 0.0625f, 0.0f },           // volume squared, twice
        { 127, 0, 0, 0, 64, 127, 0.5f, 0.0625f, 0.0f },          // processor gain likewise
        { 127, 0, 0, 0, 64, 127, 2.0f, 1.0f, 0.0f },             // the gain target stops at 1
    };
    for (const Case& c : cases)
    {
        VoiceRig rig;
        dcOnMain(rig);
        rig.at(mixMain(4)) = c.main_level;
        rig.at(mixMain(6)) = c.main_pan;
        rig.at(mixAux(0)) = c.aux_osc;
        rig.at(mixAux(4)) = c.aux_level;
        rig.at(mixAux(6)) = c.aux_pan;
        rig.at(general(METAPATCH_GENERAL_PATCH, 0)) = c.volume;
        rig.gain = c.gain;
        rig.run(kSettle);
        EXPECT_NEAR(rig.out_l[N - 1], c.left, 1e-4f) << (int) c.main_pan << "/" << (int) c.aux_pan;
        EXPECT_NEAR(rig.out_r[N - 1], c.right, 1e-4f);
    }
}

TEST(VoiceMix, AudioInputSources)
{
    struct Case
    {
        uint8_t source;
        float left, right, expected;
    };
    const Case cases[] = {
        { 1, 0.5f, -0.25f, 0.5f }, { 2, 0.5f, -0.25f, -0.25f }, { 3, 0.5f, -0.25f, 0.125f },
        { 3, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.25f }, // a non-finite block becomes silence
    };
    for (const Case& c : cases)
    {
        VoiceRig rig;
        rig.at(mixAux(0)) = 0;
        rig.at(mixMain(3)) = 127;
        rig.at(mixMain(7)) = c.source;
        rig.at(mixMain(6)) = 0;
        for (int i = 0; i < N; ++i)
        {
            rig.in_l[i] = c.left;
            rig.in_r[i] = c.right;
        }
        rig.run(kSettle);
        EXPECT_NEAR(rig.out_l[N - 1], c.expected, 1e-4f) << "source " << (int) c.source;
    }
    // Anything else is white noise in -1..1.
    VoiceRig rig;
    rig.at(mixMain(3)) = 127;
    rig.at(mixMain(7)) = 0x9F;
    rig.at(mixMain(6)) = 0;
    rig.run(kSettle);
    float lo = 1, hi = -1;
    for (int b = 0; b < 20; ++b)
    {
        rig.render();
        for (float x : rig.out_l)
        {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    EXPECT_LT(lo, -0.5f);
    EXPECT_GT(hi, 0.5f);
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
}

TEST(VoiceMix, DryWetCrossfadesTowardTheMonoReverb)
{
    auto make = [](uint8_t dry_wet, uint8_t bypass, uint8_t monitor) {
        auto rig = std::make_unique<VoiceRig>();
        rig->at(osc(0, 0)) = kSaw;
        rig->at(mixAux(0)) = 0;
        rig->at(mixMain(6)) = 0; // dry signal on the left only
        rig->at(reverb(0)) = bypass;
        rig->at(reverb(1)) = 127;
        rig->at(reverb(2)) = dry_wet;
        rig->monitor = monitor;
        return rig;
    };
    auto full = make(127, 0, SYNTH_MONITOR_NONE);
    auto half = make(64, 0, SYNTH_MONITOR_NONE);
    auto dry = make(0, 0, SYNTH_MONITOR_NONE);
    auto wet = make(64, 0, SYNTH_MONITOR_REVERB);
    auto bypassed_dry = make(0, 1, SYNTH_MONITOR_NONE);
    auto bypassed_wet = make(127, 1, SYNTH_MONITOR_NONE);
    auto bypassed_tap = make(127, 1, SYNTH_MONITOR_REVERB);
    double wet_energy = 0;
    for (int b = 0; b < kSettle + 20; ++b)
    {
        for (auto* r : { &full, &half, &dry, &wet, &bypassed_dry, &bypassed_wet, &bypassed_tap })
            (*r)->render();
        if (b < kSettle)
            continue;
        for (int i = 0; i < N; ++i)
        {
            wet_energy += std::fabs(wet->out_l[i]);
            EXPECT_NEAR(full->out_l[i], full->out_r[i], 1e-4f) << "fully wet: the mono reverb on both sides";
            EXPECT_NEAR(full->out_l[i], wet->out_l[i], 1e-4f);
            const float expected = dry->out_l[i] + (wet->out_l[i] - dry->out_l[i]) * 0.5f;
            EXPECT_NEAR(half->out_l[i], expected, 1e-4f);
            EXPECT_EQ(bypassed_dry->out_l[i], bypassed_wet->out_l[i]) << "bypassed, dry/wet does nothing";
            EXPECT_EQ(bypassed_dry->out_r[i], 0.0f);
            EXPECT_EQ(bypassed_tap->out_l[i], 0.0f) << "no reverb tap while bypassed";
        }
    }
    EXPECT_GT(wet_energy, 1.0) << "the reverb rings";
}

TEST(VoiceMonitor, TapsReplaceTheOutput)
{
    struct Case
    {
        uint8_t point;
        uint8_t fx_slot;  // effect slot 0-4 holding the marking effect, 5 none
        uint8_t fx_type;
        uint8_t bus_byte;
        float expected;
    };
    // Buses before the effects: main 1.0 (oscillator 1 on main), aux 0.5
    // (oscillator 2 on aux); the marking effect sets main 2, aux 3.
    const Case cases[] = {
        { 0, 5, 0, 0, 1.0f },          // oscillator 1 after its level
        { 1, 5, 0, 0, 1.0f },          // oscillator 2
        { 2, 5, 0, 0, 0.0f },          // oscillator 3 empty
        { 8, 5, 0, 0, 1.0f },          // main before the effects
        { 9, 5, 0, 0, 0.5f },          // aux before the effects
        { 3, 0, kFxBus, 0, 2.0f },     // bus main
        { 4, 1, kFxBus, 1, 3.0f },     // bus aux
        { 5, 2, kFxBus, 2, 0.0f },     // a byte that names no bus copies nothing
        { 5, 0, kFxBus, 0, 0.0f },     // effect slot 3 empty
        { 6, 3, kFxBothBuses, 0, 2.5f }, // both
        { 6, 3, kFxBothBuses, 1, 2.0f },
        { 6, 3, kFxBothBuses, 2, 3.0f },
        { 7, 4, kFxSendParam, 99, 2.5f }, // parameter 1 is no bus selector: both
        { 11, 5, 0, 0, -1.0f },        // no monitor: the voice plays
    };
    g_fx_mark = true;
    for (const Case& c : cases)
    {
        VoiceRig rig;
        rig.at(osc(0, 0)) = kDc;
        rig.at(osc(1, 0)) = kDc;
        rig.at(mixMain(1)) = 0;
        rig.at(mixAux(0)) = 0;
        rig.at(mixAux(1)) = 91; // (91 / 128)^2 is about 0.5
        rig.at(mixAux(4)) = 127;
        if (c.fx_slot < 5)
        {
            rig.at(fx(c.fx_slot, 0)) = c.fx_type;
            rig.at(fx(c.fx_slot, 1)) = c.bus_byte;
        }
        rig.monitor = c.point;
        rig.run(kSettle);
        const float aux_gain = (91.0f / 128) * (91.0f / 128);
        float expected = c.expected == 0.5f ? aux_gain : c.expected;
        if (c.point == SYNTH_MONITOR_NONE)
            expected = 0.5f + 0.5f * aux_gain; // the voice output, both pans centred
        EXPECT_NEAR(rig.out_l[N - 1], expected, 1e-4f) << "point " << (int) c.point;
        EXPECT_NEAR(rig.out_l[N - 1], rig.out_r[N - 1], 1e-6f);
    }
    g_fx_mark = false;
}

TEST(VoiceMeters, TwentySevenLevels)
{
    EXPECT_EQ(synth_voice_meter_level(0.0f), 0.0f);
    EXPECT_EQ(synth_voice_meter_level(0.019f), 0.0f);
    EXPECT_EQ(synth_voice_meter_level(0.1f), 0.5f);
    EXPECT_EQ(synth_voice_meter_level(0.25f), 0.8f);
    EXPECT_EQ(synth_voice_meter_level(0.5f), 0.9f);
    EXPECT_EQ(synth_voice_meter_level(0.8f), 0.9f);
    EXPECT_EQ(synth_voice_meter_level(0.93f), 1.0f);
    EXPECT_EQ(synth_voice_meter_level(std::numeric_limits<float>::quiet_NaN()), 0.0f);

    VoiceRig rig;
    rig.metering = true;
    rig.at(osc(0, 0)) = kDc;
    rig.at(mixMain(0)) = 64;       // main bus 0.25
    rig.at(mixAux(0)) = 127;       // aux bus 1.0
    rig.at(mixAux(4)) = 0;         // silenced by its level
    rig.at(mixAux(5)) = 64;        // aux send 0.5
    rig.at(fx(1, 0)) = kFxBus;     // an effect in slot 2
    rig.at(fx(1, 2)) = 0;          // passes its input through
    rig.run(kSettle);
    const float* l = rig.signal_levels;
    const float expected[SYNTH_SIGNAL_LEVELS] = {
        0.25f, 0, 0,                        // oscillator 1 reads 1.0, times (0.5)^2
        0.8f,                               // main bus 0.25
        0.8f, 0.8f, 0.8f, 0.8f, 0.8f,       // after effects 1-5 (2 runs, the rest repeat)
        0.8f,                               // main after its level
        0.8f,                               // last main stage times its send (127)
        1.0f, 0, 0,                         // oscillator 1 on aux
        1.0f,                               // aux bus
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
        0.0f,                               // aux after its level
        0.5f,                               // last aux stage times 0.5
        0.0f,                               // reverb bypassed
        0.6f, 0.6f,                         // 0.125 after the centre pan
        0.6f, 0.6f,                         // after the output gain
    };
    for (int i = 0; i < SYNTH_SIGNAL_LEVELS; ++i)
        EXPECT_NEAR(l[i], expected[i], 1e-6f) << "level " << i;

    // No meter state, no levels.
    VoiceRig quiet;
    quiet.at(osc(0, 0)) = kDc;
    quiet.voice->signal_levels = quiet.signal_levels;
    synth_voice_render(quiet.voice.get(), &quiet.input, nullptr, nullptr, quiet.out_l, quiet.out_r, 1.0f,
                       quiet.patch.bytes, false, 0, nullptr, nullptr, nullptr, SYNTH_MONITOR_NONE);
    for (float x : quiet.signal_levels)
        EXPECT_EQ(x, 0.0f);
}

TEST(VoiceFade, SixteenMutedBlocksThenTheOutputRises)
{
    VoiceRig rig;
    dcOnMain(rig);
    for (int b = 0; b < 16; ++b)
    {
        EXPECT_TRUE(rig.render()) << "block " << b;
        EXPECT_EQ(rig.out_l[N - 1], 0.0f);
    }
    EXPECT_FALSE(rig.render()) << "the 17th block";
    EXPECT_GT(rig.out_l[N - 1], 0.0f);
    rig.run(kSettle);
    EXPECT_NEAR(rig.out_l[N - 1], 0.5f, kTol);

    // Fading: the result waits for the fade gain to fall below 0.0001.
    float f = rig.voice->fade_gain;
    int expected_block = 0;
    while (!(f < 0.0001f))
    {
        for (int i = 0; i < N; ++i)
            f = f * SYNTH_SMOOTH_FAST;
        ++expected_block;
    }
    rig.fading = true;
    int first_faded = -1;
    for (int b = 0; b < 100 && first_faded < 0; ++b)
        if (rig.render())
            first_faded = b;
    EXPECT_EQ(first_faded, expected_block);
    EXPECT_GT(first_faded, 30) << "about 33 ms";
    EXPECT_EQ(rig.voice->fade_counter, 0u);
    EXPECT_LT(std::fabs(rig.out_l[N - 1]), 0.0001f);

    // Fading done: 16 more muted blocks, then up again.
    rig.fading = false;
    for (int b = 0; b < 16; ++b)
        EXPECT_TRUE(rig.render()) << "block " << b;
    EXPECT_LT(std::fabs(rig.out_l[N - 1]), 0.0001f);
    EXPECT_FALSE(rig.render());
    EXPECT_EQ(rig.voice->fade_counter, 17u);
}

// A voice's start (synth_voice_render): a voice first rendered after its mute
// plays as one that has run idle all along, its levels and fade included,
// key or not; only in the block its mute ends in (a patch change's swap) does
// what sounds without a key still rise from the mute. A voice rendered through
// its mute (the display voice after a prepare) rises as before.
TEST(VoiceFade, AVoiceStartsAtItsLevels)
{
    struct Case
    {
        const char* name;
        uint32_t counter; // the fade counter at the first render
        bool key;
        bool rendered_in_mute;
        bool full; // the first sample at the settled level
    };
    const Case cases[] = {
        { "its mute ends in the block (a swap), key", 16, true, false, true },
        { "its mute ends in the block (a swap), no key", 16, false, false, false },
        { "first rendered after its mute, key", 40, true, false, true },
        { "first rendered after its mute, no key", 40, false, false, true },
        { "rendered through its mute, then a key", 0, true, true, false },
    };
    for (const Case& c : cases)
    {
        VoiceRig rig;
        dcOnMain(rig);
        if (c.rendered_in_mute)
            for (int b = 0; b < 16; ++b)
                EXPECT_TRUE(rig.render()) << c.name << ": muted block " << b;
        else
            rig.voice->fade_counter = c.counter;
        if (c.key)
            rig.hold({ 60 });
        EXPECT_FALSE(rig.render());
        EXPECT_EQ(rig.voice->unrendered, 0);
        if (c.full)
            EXPECT_NEAR(rig.out_l[0], 0.5f, kTol) << c.name;
        else
            EXPECT_LT(rig.out_l[0], 0.05f) << c.name;
        rig.run(kSettle);
        EXPECT_NEAR(rig.out_l[N - 1], 0.5f, kTol) << c.name;
    }
}

// The mono input reaches the first effect as (left + right) / 2 and is
// writable: what one effect leaves there is what the next effect reads.
TEST(VoiceSlots, EffectsShareAWritableMonoInput)
{
    VoiceRig rig;
    for (int i = 0; i < N; ++i)
    {
        rig.in_l[i] = 0.25f;
        rig.in_r[i] = (float) i * 0.01f;
    }
    rig.at(fx(0, 0)) = kFxBus;
    rig.at(fx(2, 0)) = kFxBus;
    g_fx_write_mono = 5.0f;
    rig.render();
    g_fx_write_mono = 0.0f;
    for (int i = 0; i < N; ++i)
    {
        EXPECT_FLOAT_EQ(rig.fxObject(0)->mono_seen[i], (0.25f + (float) i * 0.01f) * 0.5f) << i;
        EXPECT_EQ(rig.fxObject(2)->mono_seen[i], 5.0f + (float) i) << i;
    }
}
