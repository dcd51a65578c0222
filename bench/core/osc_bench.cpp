// The basic oscillators, one 48-sample block per iteration, built through the
// factory as a voice builds them.

#include "engine/dsp_factories.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void BM_BasicOscillator(benchmark::State& state)
{
    const auto type = (uint8_t) state.range(0);
    alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_OSC_OBJECT_BYTES];
    static unsigned char share[SYNTH_OSC_SCRATCH_BYTES];
    synth_dsp_osc* osc = synth_dsp_create_osc(type, slot, share);
    if (osc == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    uint8_t record[20] = {type, 1, 64, 64, 64};
    float pitches[SYNTH_PITCH_COUNT];
    for (float& p : pitches)
        p = 69.0f;
    float sources[SYNTH_SOURCE_COUNT] = {};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {};
    synth_mod_slots_t slots{};
    float out[SYNTH_BLOCK_SIZE], scratch[4][SYNTH_BLOCK_SIZE], zero[SYNTH_BLOCK_SIZE] = {};

    synth_dsp_osc_context_t c{};
    c.out = out;
    for (int i = 0; i < 4; ++i)
        c.scratch[i] = scratch[i];
    c.input_left = c.input_right = c.zero = zero;
    c.record = record;
    c.module_code = 8;
    c.sources = sources;
    c.triggers = triggers;
    c.pitches = pitches;
    c.slots = &slots;
    c.level = 1.0f;
    c.gate = 1;

    int block = 0;
    for (auto _ : state)
    {
        // A slow pitch wander keeps the per-block increment work honest.
        pitches[SYNTH_PITCH_CONTROLLER] = 60.0f + (float) (block++ & 31);
        osc->render(&c);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    osc->~synth_dsp_osc();
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

// White noise, sine, triangle, square, sawtooth.
BENCHMARK(BM_BasicOscillator)->ArgName("type")->Arg(4)->Arg(27)->Arg(28)->Arg(29)->Arg(30);

} // namespace
