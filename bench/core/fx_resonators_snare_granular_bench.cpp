// Resonator, reverb, snare drum and granular effects: one 48-sample block per
// iteration, built through the factory as a voice builds them, on a bus
// carrying a tone. Counters: the type's estimated load on the hardware (in
// percent) for the record, and ns per block per load percent.
#include "engine/dsp_factories.h"
#include "bench_support.h"
#include "patch/catalogue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

struct Setting
{
    uint8_t type;
    std::initializer_list<std::pair<int, uint8_t>> bytes; // over the defaults
};

void FxResonatorSnareGranular(benchmark::State& state, Setting s)
{
    alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_FX_OBJECT_BYTES];
    static unsigned char share[SYNTH_FX_SCRATCH_BYTES];
    const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_FX, s.type);
    uint8_t record[20] = {s.type};
    for (int k = 1; t != nullptr && k < (int) t->param_count && k < 20; ++k)
        record[k] = t->params[k].default_value;
    for (auto [k, v] : s.bytes)
        record[k] = v;
    synth_dsp_fx* fx = synth_dsp_create_fx(s.type, slot, share);
    if (fx == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    float main[SYNTH_BLOCK_SIZE], aux[SYNTH_BLOCK_SIZE], scratch[SYNTH_BLOCK_SIZE], work[2][SYNTH_BLOCK_SIZE];
    float mono[SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {};
    float pitches[SYNTH_PITCH_COUNT], sources[SYNTH_SOURCE_COUNT] = {}, expressions[5] = {};
    for (float& p : pitches)
        p = 57.0f;
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {}, gates[SYNTH_GATE_COUNT] = {};
    synth_mod_slots_t slots{};
    synth_dsp_fx_context_t c{};
    c.main = main;
    c.aux = aux;
    c.scratch = scratch;
    c.scratch2[0] = work[0];
    c.scratch2[1] = work[1];
    c.input_mono = mono;
    c.zero = c.input_left = c.input_right = zero;
    c.record = record;
    c.sources = sources;
    c.triggers = triggers;
    c.gates = gates;
    c.pitches = pitches;
    c.expressions = expressions;
    c.slots = &slots;
    c.keyfollow_reference = SYNTH_KEYFOLLOW_REFERENCE;

    norva::bench::FlushDenormals ftz;
    int block = 0;
    for (auto _ : state)
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = 0.5f * std::sin(0.0288f * (float) (block * SYNTH_BLOCK_SIZE + n));
            aux[n] = 0.25f * main[n];
        }
        triggers[SYNTH_TRIGGER_MONO] = (block & 255) == 0; // a new note now and then
        ++block;
        fx->process(&c);
        benchmark::DoNotOptimize(main);
        benchmark::ClobberMemory();
    }
    fx->~synth_dsp_fx();
    const float load = t == nullptr ? 0.0f : t->cost_fn != nullptr ? t->cost_fn(record, t) : t->cost;
    state.counters["load_pct"] = load;
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

} // namespace

BENCHMARK_CAPTURE(FxResonatorSnareGranular, modal_resonator_default, Setting{1, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, modal_resonator_heaviest, Setting{1, {{8, 3}, {12, 4}}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, string_resonator_default, Setting{2, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, string_resonator_heaviest, Setting{2, {{8, 3}, {4, 127}}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, snare_drum_default, Setting{3, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, reverb_default, Setting{34, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, granular_default, Setting{35, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, granular_heaviest, Setting{35, {{6, 127}, {5, 127}, {9, 127}, {12, 127}}});
