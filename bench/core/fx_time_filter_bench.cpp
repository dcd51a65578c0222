// The filter, delay and modulation effects, one 48-sample block per
// iteration, built through the factory as a voice builds them: at the
// catalogue's default bytes and at each type's heaviest settings.
#include "dsp/conventions.h"
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Heavy
{
    uint8_t type;
    uint8_t bytes[20]; // byte k at [k] (1..19); 255 keeps the default
};

// What costs most per type: longest lines, highest resonance, fastest sweeps,
// full feedback, every band sounding.
const Heavy kHeavy[] = {
    {5, {255, 1, 127, 127, 127, 1, 0, 0}},                 // comb: long delay, full feedback
    {6, {255, 1, 1, 127, 60, 67, 72, 76, 64, 64, 64, 64, 127, 127, 127, 127, 127, 127, 127, 127}}, // filter bank
    {7, {255, 0, 127, 2, 127, 127, 127}},                  // svf
    {8, {255, 0, 127, 7, 127, 127, 127}},                  // ladder, hp4
    {9, {255, 0, 127, 127, 64, 64, 127, 127, 127}},        // simple EQ with the peak
    {11, {255, 0, 127, 127}},                              // tremolo
    {17, {255, 0, 127, 127}},                              // stereo rotary
    {25, {255, 0, 127, 127, 127, 127, 127, 127}},          // chorus
    {26, {255, 0, 127, 127, 127, 127}},                    // phaser
    {27, {255, 0, 127, 127, 0, 127}},                      // pitch shifter, octave down, longest window
    {28, {255, 0, 127, 127}},                              // rotary
    {30, {255, 0, 127, 127, 127, 127, 0}},                 // delay
    {31, {255, 0, 127, 127, 13, 127, 0}},                  // delay (sync)
    {32, {255, 127, 127, 64, 127, 127, 0}},                // ping-pong
    {33, {255, 127, 127, 64, 13, 127, 0}},                 // ping-pong (sync)
};

void run(benchmark::State& state, bool heavy)
{
    const auto type = (uint8_t) state.range(0);
    alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_FX_OBJECT_BYTES];
    static std::vector<unsigned char> share(SYNTH_FX_SCRATCH_BYTES);
    synth_dsp_fx* fx = synth_dsp_create_fx(type, slot, share.data());
    if (fx == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    uint8_t record[20] = {type};
    const metapatch_module_type_t& t = metapatch_fx_types[type];
    for (uint64_t k = 1; k < t.param_count && k < 20; ++k)
        record[k] = t.params[k].default_value;
    if (heavy)
        for (const Heavy& h : kHeavy)
            if (h.type == type)
                for (uint64_t k = 1; k < 20 && k < t.param_count; ++k)
                    if (h.bytes[k] != 255)
                        record[k] = h.bytes[k];
    float pitches[SYNTH_PITCH_COUNT];
    for (float& p : pitches)
        p = 57.0f;
    float sources[SYNTH_SOURCE_COUNT] = {};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {}, gates[SYNTH_GATE_COUNT] = {};
    synth_mod_slots_t slots{};
    float main[SYNTH_BLOCK_SIZE], aux[SYNTH_BLOCK_SIZE], scratch[SYNTH_BLOCK_SIZE], scratch2[2][SYNTH_BLOCK_SIZE];
    float mono[SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {}, expressions[5] = {};

    synth_dsp_fx_context_t c{};
    c.main = main;
    c.aux = aux;
    c.scratch = scratch;
    c.input_mono = mono;
    c.scratch2[0] = scratch2[0];
    c.scratch2[1] = scratch2[1];
    c.zero = c.input_left = c.input_right = zero;
    c.record = record;
    c.module_code = 11;
    c.sources = sources;
    c.triggers = triggers;
    c.gates = gates;
    c.pitches = pitches;
    c.expressions = expressions;
    c.slots = &slots;
    c.keyfollow_reference = SYNTH_KEYFOLLOW_REFERENCE;

    // 109 blocks of two tones (220 Hz and 330 Hz repeat every 5232 samples),
    // made beforehand so that only the effect is timed.
    constexpr int kBlocks = 109;
    static std::vector<float> tones(2 * kBlocks * SYNTH_BLOCK_SIZE);
    for (size_t i = 0; i < tones.size() / 2; ++i)
    {
        const float ph = (float) (i % 218u) * (6.2831853f / 218.0f);
        tones[2 * i] = 0.5f * std::sin(ph);
        tones[2 * i + 1] = 0.25f * std::sin(1.5f * ph);
    }
    uint32_t block = 0;
    for (auto _ : state)
    {
        const float* t = &tones[(size_t) (block % kBlocks) * 2 * SYNTH_BLOCK_SIZE];
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = t[2 * n];
            aux[n] = t[2 * n + 1];
        }
        c.clock_ticks = block / 20u;
        ++block;
        fx->process(&c);
        benchmark::DoNotOptimize(main);
        benchmark::DoNotOptimize(aux);
        benchmark::ClobberMemory();
    }
    fx->~synth_dsp_fx();
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

void BM_FxTimeFilterDefault(benchmark::State& state) { run(state, false); }
void BM_FxTimeFilterHeaviest(benchmark::State& state) { run(state, true); }

void types(benchmark::internal::Benchmark* b)
{
    b->ArgName("type");
    for (const Heavy& h : kHeavy)
        b->Arg(h.type);
}

BENCHMARK(BM_FxTimeFilterDefault)->Apply(types);
BENCHMARK(BM_FxTimeFilterHeaviest)->Apply(types);

} // namespace
