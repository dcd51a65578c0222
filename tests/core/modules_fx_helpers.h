#pragma once
// Helpers of the effect tests: steady feeds, levels of rendered output, and
// the hostile-input sweep every effect class must survive.
#include "base/dsp_math.h"
#include "engine/dsp_factories.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace norva::test {

// Blocks of the hostile sweep: short in CTest, 10^5 with NORVA_LONG_SWEEP=1.
inline int fx_sweep_blocks()
{
    const char* e = std::getenv("NORVA_LONG_SWEEP");
    return e != nullptr && e[0] == '1' ? 100000 : 3000;
}

// Sine of amplitude a and frequency f (Hz) at sample index i.
inline float fx_sine(double a, double f, long i)
{
    return (float) (a * std::sin(2.0 * std::numbers::pi * f * (double) i / SYNTH_SAMPLE_RATE));
}

// Feeds sines of the given amplitudes and frequencies to main and aux.
inline auto fx_sine_feed(double main_amp, double main_hz, double aux_amp, double aux_hz)
{
    return [=](int block, float* main, float* aux) {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            const long i = (long) block * SYNTH_BLOCK_SIZE + n;
            main[n] = fx_sine(main_amp, main_hz, i);
            aux[n] = fx_sine(aux_amp, aux_hz, i);
        }
    };
}

// Constant values on main and aux.
inline auto fx_dc_feed(float main_value, float aux_value)
{
    return [=](int, float* main, float* aux) {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = main_value;
            aux[n] = aux_value;
        }
    };
}

// Inverse of the soft clipper on -1..1 (where it is monotone).
inline double fx_unclip(double y)
{
    double lo = -3.0, hi = 3.0;
    for (int i = 0; i < 60; ++i)
    {
        const double m = (lo + hi) / 2.0;
        (synth_dsp_soft_clip((float) m) < y ? lo : hi) = m;
    }
    return (lo + hi) / 2.0;
}

// Largest magnitude of x[from..].
inline double fx_peak(const std::vector<float>& x, size_t from)
{
    double p = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max(p, (double) std::fabs(x[i]));
    return p;
}

// Random parameter bytes (0..255, modulated slots with wild values), bus
// samples up to +-10 with non-finite ones on the bus the effect writes,
// fresh bytes every 40 blocks; the harness checks every block.
inline void fx_hostile_sweep(uint8_t type, int blocks, uint32_t seed = 1)
{
    FxHarness h(type);
    ASSERT_NE(h.object(), nullptr) << "type " << (int) type;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> sample(-10.0f, 10.0f);
    const float wild[] = {0.0f, 127.0f, -5.0f, 300.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), 63.5f};
    auto reroll = [&] {
        for (int k = 1; k < 20; ++k)
            h.record[k] = (uint8_t) byte(rng);
        for (int s = 0; s < SYNTH_MOD_SLOT_COUNT; ++s)
            h.slots.value[s] = rng() % 2 ? wild[rng() % 7] : (float) (rng() % 128);
        h.pitches[SYNTH_PITCH_CONTROLLER] = (float) (rng() % 140) - 6.0f;
        for (float& e : h.expressions)
            e = std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
    };
    int mode = 0;
    h.before_block = [&](int block) {
        if (block % 40 == 0)
        {
            reroll();
            mode = (int) (rng() % 4);
        }
    };
    h.feed = [&](int block, float* main, float* aux) {
        const bool aux_written = h.record[1] != 0;
        float* written = aux_written ? aux : main;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            const long i = (long) block * SYNTH_BLOCK_SIZE + n;
            switch (mode)
            {
            case 0: // full-scale and beyond
                main[n] = fx_sine(10.0, 97.0, i);
                aux[n] = fx_sine(-10.0, 3001.0, i);
                break;
            case 1: // noise
                main[n] = sample(rng);
                aux[n] = sample(rng);
                break;
            case 2: // steps between the rails
                main[n] = (i / 37) % 2 ? 10.0f : -10.0f;
                aux[n] = (i / 5) % 2 ? 1.0f : -1.0f;
                break;
            default: // silence
                main[n] = aux[n] = 0.0f;
            }
        }
        if (rng() % 8 == 0)
        {
            const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 1e30f};
            written[rng() % SYNTH_BLOCK_SIZE] = bad[rng() % 4];
        }
    };
    for (int b = 0; b < blocks; ++b)
    {
        const auto r = h.render_block();
        ASSERT_TRUE(r) << "type " << (int) type << ": " << r.message();
    }
}

// Non-finite samples on both buses (so also on the one an effect only reads):
// the bus the effect writes stays finite and within +-bound.
inline void fx_non_finite_both_buses(uint8_t type, const std::vector<uint8_t>& bytes, float bound)
{
    alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_FX_OBJECT_BYTES];
    static std::unique_ptr<unsigned char[]> share(new unsigned char[SYNTH_FX_SCRATCH_BYTES]);
    synth_dsp_fx* fx = synth_dsp_create_fx(type, slot, share.get());
    ASSERT_NE(fx, nullptr);
    ModuleInputs in;
    module_default_record(METAPATCH_SECTION_FX, type, in.record);
    for (size_t k = 0; k < bytes.size() && k + 1 < 20; ++k)
        in.record[k + 1] = bytes[k];
    float main[SYNTH_BLOCK_SIZE], aux[SYNTH_BLOCK_SIZE], scratch[SYNTH_BLOCK_SIZE], s2[2][SYNTH_BLOCK_SIZE],
        mono[SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {}, expressions[5] = {0, 1, 1, 1, 1};
    synth_dsp_fx_context_t c{};
    c.main = main;
    c.aux = aux;
    c.scratch = scratch;
    c.input_mono = mono;
    c.scratch2[0] = s2[0];
    c.scratch2[1] = s2[1];
    c.zero = c.input_left = c.input_right = zero;
    c.record = in.record;
    c.module_code = 11;
    c.sources = in.sources;
    c.triggers = in.triggers;
    c.gates = in.gates;
    c.pitches = in.pitches;
    c.expressions = expressions;
    c.slots = &in.slots;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, 0.5f, -10.0f};
    float* written = in.record[1] == 0 ? main : aux;
    for (int b = 0; b < 200; ++b)
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = bad[(n + b) % 6];
            aux[n] = bad[(n * 7 + b) % 6];
        }
        fx->process(&c);
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            ASSERT_TRUE(std::isfinite(written[n]) && std::fabs(written[n]) <= bound)
                << "type " << (int) type << " block " << b << " sample " << n << ": " << written[n];
    }
    fx->~synth_dsp_fx();
}

} // namespace norva::test
