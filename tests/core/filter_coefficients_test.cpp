// The ladder and the state-variable filter take their coefficients once per
// block while neither cutoff nor resonance moves, and the state-variable
// filter runs several voices' instances side by side in vector lanes. Both
// are meant to change nothing: each filter is compared bit for bit with the
// per-sample-coefficient block it replaces (kept below as the reference), and
// each instance of a group with a twin that processes alone.
#include "base/dsp_math.h"
#include "dsp/conventions.h"
#include "dsp/fx/filters.h"
#include "dsp/fx/fx_common.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using norva::test::FxDirectRig;
using norva::test::FxHarness;
using svf_t = synth_dsp_fx_filter_svf;
using ladder_t = synth_dsp_fx_filter_ladder;
constexpr uint8_t kSvf = 7, kLadder = 8;
constexpr int N = SYNTH_BLOCK_SIZE;

// ---------------------------------------------------------------------------
// The blocks as they were, coefficients computed for every sample.
// ---------------------------------------------------------------------------
float reference_tangent_polynomial(float t)
{
    const float t2 = t * t;
    return t + 0.31755f * t2 * t + 0.2033f * t2 * t2 * t;
}

float reference_cutoff(float* cutoff, const synth_dsp_fx_context_t* c)
{
    *cutoff = synth_dsp_smooth(*cutoff, synth_dsp_filter_cutoff(c->record[4], c->record[6], c), SYNTH_DSP_SMOOTH_BLOCK);
    return *cutoff;
}

// The four outputs of the state-variable filter's step and the one each mode
// byte selects (any other value the low-pass).
struct SvfOutputs
{
    float lp, hp, bp, notch;

    float of_mode(uint8_t mode) const
    {
        const float outs[4] = {lp, hp, bp, notch};
        return outs[mode < 4 ? mode : 0];
    }
};

struct ReferenceSvf
{
    float s1 = 0.0f, s2 = 0.0f, previous_cutoff = 0.0f, previous_resonance = 0.0f, cutoff = 0.0f, mix = 0.0f;

    void process(synth_dsp_fx_context_t* c)
    {
        const uint8_t* rec = c->record;
        float* bus = synth_dsp_fx_bus(c, rec[1]);
        synth_dsp_fx_guard(c);
        const float F = reference_cutoff(&cutoff, c);
        const float r = synth_dsp_param_unipolar(rec, 5, c->slots);
        const synth_dsp_block_ramp_t fr = synth_dsp_block_ramp(previous_cutoff, F);
        const synth_dsp_block_ramp_t rr = synth_dsp_block_ramp(previous_resonance, r);
        float wet[N];
        SvfOutputs out{};
        for (int n = 0; n < N; ++n)
        {
            const float R = 1.0f - 1.02f * synth_dsp_block_ramp_at(rr, n);
            const float g = synth_dsp_filter_tangent(synth_dsp_block_ramp_at(fr, n));
            const float two_r = 2.0f * R;
            const float g_2r = g + two_r;
            const float h = 1.0f / (1.0f + two_r * g + g * g);
            const float x = bus[n];
            out.hp = (x - g_2r * s1 - s2) * h;
            const float v = g * out.hp;
            out.bp = s1 + v;
            out.lp = s2 + g * out.bp;
            out.notch = x - two_r * out.bp;
            s1 = synth_dsp_soft_clip(out.bp + v);
            s2 = out.lp + g * out.bp;
            wet[n] = out.of_mode(rec[3]);
        }
        previous_cutoff = F;
        previous_resonance = r;
        synth_dsp_fx_dry_wet(&mix, synth_dsp_param_unipolar(rec, 2, c->slots), bus, wet);
    }
};

struct ReferenceLadder
{
    synth_dsp_ladder_stages_t st{};
    float previous_cutoff = 0.0f, previous_resonance = 0.0f, cutoff = 0.0f, mix = 0.0f;

    void process(synth_dsp_fx_context_t* c)
    {
        const uint8_t* rec = c->record;
        float* bus = synth_dsp_fx_bus(c, rec[1]);
        synth_dsp_fx_guard(c);
        const float F = reference_cutoff(&cutoff, c);
        const float r = synth_dsp_param_unipolar(rec, 5, c->slots);
        const synth_dsp_ladder_out_t outs[11] = {
            synth_dsp_ladder_out_lp1, synth_dsp_ladder_out_lp2, synth_dsp_ladder_out_lp3, synth_dsp_ladder_out_lp4,
            synth_dsp_ladder_out_hp1, synth_dsp_ladder_out_hp2, synth_dsp_ladder_out_hp3, synth_dsp_ladder_out_hp4,
            synth_dsp_ladder_out_bp1, synth_dsp_ladder_out_bp2, synth_dsp_ladder_out_notch};
        const synth_dsp_ladder_out_t out = rec[3] < 11 ? outs[rec[3]] : synth_dsp_ladder_out_lp1;
        const synth_dsp_block_ramp_t fr = synth_dsp_block_ramp(previous_cutoff, F);
        const synth_dsp_block_ramp_t rr = synth_dsp_block_ramp(previous_resonance, r);
        float wet[N];
        for (int n = 0; n < N; ++n)
        {
            const float fn = synth_dsp_block_ramp_at(fr, n);
            const float k = 4.01f * synth_dsp_block_ramp_at(rr, n);
            const float t = fn * 1.5707964f;
            const float cc = fn < 0.5f ? 1.0f / (1.0f + reference_tangent_polynomial(t))
                                       : 1.0f - 1.0f / (1.0f + reference_tangent_polynomial(1.5707964f - t));
            const float G = 1.0f - cc;
            const float G2 = G * G;
            const float w = 1.0f / (1.0f + k * G2 * G2);
            const float S = st.s4 + G * (st.s3 + G * (st.s2 + G * st.s1));
            st.u = synth_dsp_soft_clip((bus[n] * (1.0f + 0.5f * k) - k * cc * S) * w);
            float v = (st.u - st.s1) * G;
            st.y1 = st.s1 + v;
            st.s1 = st.y1 + v;
            v = (st.y1 - st.s2) * G;
            st.y2 = st.s2 + v;
            st.s2 = st.y2 + v;
            v = (st.y2 - st.s3) * G;
            st.y3 = st.s3 + v;
            st.s3 = st.y3 + v;
            v = (st.y3 - st.s4) * G;
            st.y4 = st.s4 + v;
            st.s4 = st.y4 + v;
            wet[n] = out(&st);
        }
        previous_cutoff = F;
        previous_resonance = r;
        synth_dsp_fx_dry_wet(&mix, synth_dsp_param_unipolar(rec, 2, c->slots), bus, wet);
    }
};

// ---------------------------------------------------------------------------
// Settings: what instance i's record, pitch and buses hold at block b.
// ---------------------------------------------------------------------------
struct Setting
{
    const char* name;
    int mode;          // -1: instance i takes mode i mod 5 (4 reads as the first)
    int cutoff;        // byte; -1: modulated, moving every block
    int resonance;     // byte; -1: modulated, moving every fifth block
    int keyfollow;     // byte
    bool pitch_moves;  // the controller pitch moves every seventh block
    int dry_wet;       // byte; -1: modulated, moving every eleventh block
    bool aux_bus;      // the filter works on aux
    bool hostile;      // NaN, infinities and huge values in the input
};

const Setting kSettings[] = {
    {"static_low_pass", 0, 70, 30, 64, false, 127, false, false},
    {"static_high_pass_subsonic", 1, 9, 0, 64, false, 127, false, false},
    {"static_band_pass_resonant", 2, 64, 100, 64, false, 127, false, false},
    {"static_notch_aux", 3, 90, 10, 64, false, 90, true, false},
    {"self_oscillating", 0, 50, 127, 64, false, 127, false, false},
    {"top_cutoff", 1, 127, 60, 127, false, 127, false, false},
    {"mode_out_of_range", 200, 80, 20, 64, false, 127, false, false},
    {"mixed_modes", -1, 60, 40, 64, false, 127, false, false},
    {"cutoff_moving", 0, -1, 25, 64, false, 127, false, false},
    {"resonance_moving", 1, 40, -1, 64, false, 127, false, false},
    {"keyfollow_new_notes", 0, 96, 25, 100, true, 127, false, false},
    {"dry_wet_moving", 2, 70, 50, 64, false, -1, false, false},
    {"everything_moving_mixed", -1, -1, -1, 90, true, -1, false, false},
    {"hostile_input", 0, 64, 127, 64, false, 127, false, true},
};

void prepare(const Setting& s, int i, int b, FxHarness& h, FxDirectRig& rig)
{
    h.record[1] = s.aux_bus ? 1 : 0;
    h.record[3] = (uint8_t) (s.mode >= 0 ? s.mode : i % 5);
    h.record[6] = (uint8_t) s.keyfollow;
    if (s.cutoff >= 0)
        h.record[4] = (uint8_t) s.cutoff;
    else
        h.modulate(4, 0, (float) ((b * 5 + 17 * i) % 128));
    if (s.resonance >= 0)
        h.record[5] = (uint8_t) s.resonance;
    else
        h.modulate(5, 1, (float) ((b / 5 * 23 + 9 * i) % 128));
    if (s.dry_wet >= 0)
        h.record[2] = (uint8_t) s.dry_wet;
    else
        h.modulate(2, 2, (float) ((b / 11 * 41 + 5 * i) % 128));
    h.pitches[SYNTH_PITCH_CONTROLLER] = s.pitch_moves ? (float) (36 + (b / 7 * 13 + 7 * i) % 60) : 60.0f;
    uint32_t seed = 2654435761u * (uint32_t) (b * 31 + i) + 12345u;
    for (int n = 0; n < N; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
        float x = 0.4f * std::sin(0.02f * (float) (i + 1) * (float) (b * N + n)) + 0.2f * noise;
        if (s.hostile && (b * N + n + 3 * i) % 89 == 0)
        {
            const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 1e30f, -300.0f};
            x = wild[(b + n + i) % 5];
        }
        rig.main[n] = s.aux_bus ? 0.3f * x : x;
        rig.aux[n] = s.aux_bus ? x : -0.5f * x;
        rig.scratch[n] = std::nanf(""); // undefined on entry
    }
}

bool same_bits(const float* a, const float* b, size_t n)
{
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

struct Instance
{
    explicit Instance(uint8_t type) : h(type) {}
    FxHarness h;
    FxDirectRig rig{h};
};

// ---------------------------------------------------------------------------
// Each filter against its per-sample-coefficient block, 400 blocks: with a
// static cutoff the smoothed cutoff settles within them and the block's one
// set of coefficients serves (counted, so that the test shows it ran).
// ---------------------------------------------------------------------------
template <class Filter, class Reference>
void compare_with_reference(uint8_t type, const Setting& s, int instance)
{
    SCOPED_TRACE(::testing::Message() << s.name << ", instance " << instance);
    Instance in(type);
    FxDirectRig ref_rig(in.h);
    Reference ref;
    int still_blocks = 0;
    for (int b = 0; b < 400; ++b)
    {
        prepare(s, instance, b, in.h, in.rig);
        std::memcpy(ref_rig.main, in.rig.main, sizeof ref_rig.main);
        std::memcpy(ref_rig.aux, in.rig.aux, sizeof ref_rig.aux);
        Filter* f = in.h.as<Filter>();
        const float before = f->cutoff;
        in.rig.process();
        ref.process(&ref_rig.context);
        still_blocks += f->previous_cutoff == before && s.cutoff >= 0 && s.resonance >= 0 ? 1 : 0;
        ASSERT_TRUE(same_bits(in.rig.main, ref_rig.main, N)) << "block " << b;
        ASSERT_TRUE(same_bits(in.rig.aux, ref_rig.aux, N)) << "block " << b;
    }
    if (s.cutoff >= 0 && s.resonance >= 0 && !s.pitch_moves)
    {
        EXPECT_GT(still_blocks, 100);
    }
}

TEST(FilterCoefficients, StateVariableFilterAsWithPerSampleCoefficients)
{
    for (const Setting& s : kSettings)
        for (int i : {0, 3})
            compare_with_reference<svf_t, ReferenceSvf>(kSvf, s, i);
}

TEST(FilterCoefficients, LadderAsWithPerSampleCoefficients)
{
    for (const Setting& s : kSettings)
        for (int i : {0, 3})
            compare_with_reference<ladder_t, ReferenceLadder>(kLadder, s, i);
    // Every ladder mode, static and moving.
    for (int mode = 0; mode <= 11; ++mode)
        for (int cutoff : {70, -1})
        {
            const Setting s{"ladder_mode", mode, cutoff, 40, 64, false, 127, false, false};
            compare_with_reference<ladder_t, ReferenceLadder>(kLadder, s, mode);
        }
}

// ---------------------------------------------------------------------------
// The group: `count` instances, instance i joining at block 5 i mod 37 (a
// fresh filter glides its cutoff in from 0, so that lanes moving and lanes
// settled share groups; every other one joins with its first block marked
// settled), each against a twin that processes alone.
// ---------------------------------------------------------------------------
std::vector<float> state_of(const svf_t* f)
{
    return {f->s1, f->s2, f->previous_cutoff, f->previous_resonance, f->cutoff, f->mix};
}

void run_group(const Setting& s, int count, int blocks)
{
    SCOPED_TRACE(::testing::Message() << s.name << ", " << count << " instances");
    std::vector<std::unique_ptr<Instance>> group, twins;
    for (int i = 0; i < count; ++i)
    {
        group.push_back(std::make_unique<Instance>(kSvf));
        twins.push_back(std::make_unique<Instance>(kSvf));
    }
    const synth_dsp_fx::group_fn_t fn = group[0]->h.object()->group_process();
    ASSERT_NE(fn, nullptr);
    for (int b = 0; b < blocks; ++b)
    {
        std::vector<synth_dsp_fx*> fxs;
        std::vector<synth_dsp_fx_context_t*> contexts;
        std::vector<int> active;
        for (int i = 0; i < count; ++i)
        {
            if (b < (5 * i) % 37)
                continue;
            prepare(s, i, b, group[i]->h, group[i]->rig);
            prepare(s, i, b, twins[i]->h, twins[i]->rig);
            // Every other instance joins settled, as on a voice first
            // rendered after its mute.
            group[i]->rig.context.settle = twins[i]->rig.context.settle = b == (5 * i) % 37 && i % 2 == 1;
            fxs.push_back(group[i]->h.object());
            contexts.push_back(&group[i]->rig.context);
            active.push_back(i);
        }
        for (size_t k = 0; k < fxs.size(); ++k)
            fxs[k]->begin_block(contexts[k]);
        if (!fxs.empty())
            fn(fxs.data(), contexts.data(), (int) fxs.size());
        for (int i : active)
        {
            twins[i]->rig.process();
            ASSERT_TRUE(same_bits(group[i]->rig.main, twins[i]->rig.main, N)) << "instance " << i << ", block " << b;
            ASSERT_TRUE(same_bits(group[i]->rig.aux, twins[i]->rig.aux, N)) << "instance " << i << ", block " << b;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const std::vector<float> gs = state_of(group[i]->h.as<svf_t>()), ts = state_of(twins[i]->h.as<svf_t>());
        EXPECT_TRUE(same_bits(gs.data(), ts.data(), gs.size())) << "instance " << i;
    }
}

// Counts that fill the lanes, leave some empty and run past one group of
// sixteen.
TEST(FilterCoefficients, StateVariableFilterGroupEveryInstanceAsAlone)
{
    for (const Setting& s : kSettings)
        for (int count : {1, 2, 5, 8, 9, 13, 16, 21})
            run_group(s, count, 240);
}

// The comparisons stand on sound: every setting's output carries energy.
TEST(FilterCoefficients, SettingsCarrySound)
{
    for (const Setting& s : kSettings)
    {
        Instance in(kSvf);
        double energy = 0.0;
        for (int b = 0; b < 200; ++b)
        {
            prepare(s, 1, b, in.h, in.rig);
            in.rig.process();
            for (int n = 0; n < N; ++n)
                energy += (double) in.rig.main[n] * in.rig.main[n] + (double) in.rig.aux[n] * in.rig.aux[n];
        }
        EXPECT_GT(energy, 1e-3) << s.name;
        EXPECT_TRUE(std::isfinite(energy)) << s.name;
    }
}

} // namespace
