// Amplifier, overdrive and VCA, one 48-sample block per iteration.
#include "fx_bench_helpers.h"

namespace {

using norva::bench::run_fx_block;

void BM_FxVca(benchmark::State& state) { run_fx_block(state, 10, {{2, 64}}); }

// Argument: the oversampling byte (0 1x, 1 2x, 2 4x).
void BM_FxAmplifier(benchmark::State& state)
{
    run_fx_block(state, 18, {{2, 64}, {3, 32}, {4, (uint8_t) state.range(0)}});
}

void BM_FxOverdrive(benchmark::State& state)
{
    run_fx_block(state, 19, {{2, 64}, {3, 64}, {4, (uint8_t) state.range(0)}});
}

BENCHMARK(BM_FxVca);
BENCHMARK(BM_FxAmplifier)->ArgName("oversampling")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_FxOverdrive)->ArgName("oversampling")->Arg(0)->Arg(1)->Arg(2);

} // namespace
