// Patch operations the editor runs on every edit or command: load estimate, a knob edit, a module
// move, the randomizer and a formatter.

#include "patch/default_patch.h"
#include "patch/edit.h"
#include "patch/formatters.h"
#include "patch/load_estimate.h"
#include "patch/randomizer.h"

#include <benchmark/benchmark.h>

namespace {

metapatch_patch_t randomized()
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    metapatch_randomize(&p);
    return p;
}

void BM_EstimateLoad(benchmark::State& state)
{
    const metapatch_patch_t p = randomized();
    for (auto _ : state)
        benchmark::DoNotOptimize(metapatch_estimate_load(&p));
}
BENCHMARK(BM_EstimateLoad);

void BM_SetParam(benchmark::State& state)
{
    metapatch_patch_t p = randomized();
    metapatch_change_set_t cs;
    uint8_t v = 0;
    for (auto _ : state)
    {
        metapatch_change_set_clear(&cs);
        metapatch_set_param(&p, metapatch_param_coords_t{ 0, 4, 3 }.packed(), v++ & 127, &cs);
        benchmark::DoNotOptimize(cs);
    }
}
BENCHMARK(BM_SetParam);

void BM_MoveModulator(benchmark::State& state)
{
    metapatch_patch_t p = randomized();
    metapatch_change_set_t cs;
    const metapatch_edit_t e = metapatch_edit_move(METAPATCH_SECTION_MOD, 0, 15);
    for (auto _ : state)
    {
        metapatch_change_set_clear(&cs);
        metapatch_apply_edit(&p, &e, &cs);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_MoveModulator);

void BM_Randomize(benchmark::State& state)
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    for (auto _ : state)
    {
        metapatch_randomize(&p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_Randomize);

void BM_FormatSlowLfoPeriod(benchmark::State& state)
{
    char buffer[64];
    uint8_t v = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(metapatch_format_slow_lfo_period(buffer, sizeof(buffer), v++ & 127, {}, nullptr));
    }
}
BENCHMARK(BM_FormatSlowLfoPeriod);

} // namespace
