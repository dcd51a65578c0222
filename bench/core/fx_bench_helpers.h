#pragma once
// One effect built through the factory as a voice builds it, processing one
// 48-sample block of busy buses per iteration (the copy of the feed included).
#include "engine/dsp_factories.h"
#include "patch/patch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#if defined(__SSE__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace norva::bench {

// Denormals flushed, as the processor's audio callback has them: a detector
// or smoother decaying toward silence would otherwise time denormal arithmetic.
class FlushDenormals
{
public:
#if defined(__SSE__)
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); } // FTZ and DAZ
    ~FlushDenormals() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
#endif
};

// bytes: (index, value) pairs over the record of zeros.
inline void run_fx_block(benchmark::State& state, uint8_t type, std::initializer_list<std::pair<int, uint8_t>> bytes)
{
    FlushDenormals flush;
    alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_FX_OBJECT_BYTES];
    static std::unique_ptr<unsigned char[]> share(new unsigned char[SYNTH_FX_SCRATCH_BYTES]);
    synth_dsp_fx* fx = synth_dsp_create_fx(type, slot, share.get());
    if (fx == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    uint8_t record[20] = {type};
    for (const auto& [k, v] : bytes)
        record[k] = v;
    float pitches[SYNTH_PITCH_COUNT];
    for (float& p : pitches)
        p = 69.0f;
    float sources[SYNTH_SOURCE_COUNT] = {};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {}, gates[SYNTH_GATE_COUNT] = {};
    synth_mod_slots_t slots{};
    for (uint8_t& m : slots.module)
        m = SYNTH_MOD_SLOT_NO_MODULE;
    float main[SYNTH_BLOCK_SIZE], aux[SYNTH_BLOCK_SIZE], scratch[3][SYNTH_BLOCK_SIZE], mono[SYNTH_BLOCK_SIZE] = {},
        zero[SYNTH_BLOCK_SIZE] = {}, expressions[5] = {0, 1, 1, 1, 1};
    synth_dsp_fx_context_t c{};
    c.main = main;
    c.aux = aux;
    c.scratch = scratch[0];
    c.scratch2[0] = scratch[1];
    c.scratch2[1] = scratch[2];
    c.input_mono = mono;
    c.zero = c.input_left = c.input_right = zero;
    c.record = record;
    c.module_code = 11;
    c.sources = sources;
    c.triggers = triggers;
    c.gates = gates;
    c.pitches = pitches;
    c.expressions = expressions;
    c.slots = &slots;
    // 100 blocks of two sines, computed once and copied in per block.
    constexpr int kBlocks = 100;
    static float feed[2][kBlocks * SYNTH_BLOCK_SIZE];
    for (int i = 0; i < kBlocks * SYNTH_BLOCK_SIZE; ++i)
    {
        feed[0][i] = 0.6f * std::sin(0.0575f * (float) i);
        feed[1][i] = 0.4f * std::sin(0.0131f * (float) i);
    }
    int block = 0;
    for (auto _ : state)
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = feed[0][block * SYNTH_BLOCK_SIZE + n];
            aux[n] = feed[1][block * SYNTH_BLOCK_SIZE + n];
        }
        block = block + 1 < kBlocks ? block + 1 : 0;
        fx->process(&c);
        benchmark::DoNotOptimize(main);
        benchmark::DoNotOptimize(aux);
        benchmark::ClobberMemory();
    }
    fx->~synth_dsp_fx();
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

} // namespace norva::bench
