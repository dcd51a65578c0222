// Cross-fade and cross-modulation effects, one 48-sample block per iteration.
#include "fx_bench_helpers.h"

namespace {

using norva::bench::run_fx_block;

void BM_FxCrossfader(benchmark::State& state) { run_fx_block(state, 15, {{2, 64}}); }

// Argument: the oversampling byte (0 1x, 1 2x, 2 4x).
void BM_FxCrossfaderDrive(benchmark::State& state)
{
    run_fx_block(state, 16, {{2, 32}, {3, 32}, {4, 127}, {5, 64}, {6, (uint8_t) state.range(0)}});
}

void BM_FxCrossfolder(benchmark::State& state)
{
    run_fx_block(state, 21, {{2, 64}, {3, 32}, {4, 32}, {5, 64}, {6, (uint8_t) state.range(0)}});
}

// Second argument: the analog byte.
void BM_FxRingmod(benchmark::State& state)
{
    run_fx_block(state, 22,
                 {{2, 64}, {3, 32}, {4, 32}, {5, 64}, {6, (uint8_t) state.range(1)}, {7, (uint8_t) state.range(0)}});
}

void BM_FxXormod(benchmark::State& state)
{
    run_fx_block(state, 23, {{2, 64}, {3, 32}, {4, 32}, {5, 64}, {6, (uint8_t) state.range(0)}});
}

void BM_FxCmpmod(benchmark::State& state)
{
    run_fx_block(state, 24, {{2, 64}, {3, 32}, {4, 32}, {5, 64}, {6, (uint8_t) state.range(0)}});
}

BENCHMARK(BM_FxCrossfader);
BENCHMARK(BM_FxCrossfaderDrive)->ArgName("oversampling")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_FxCrossfolder)->ArgName("oversampling")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_FxRingmod)->ArgNames({"oversampling", "analog"})->ArgsProduct({{0, 1, 2}, {0, 1}});
BENCHMARK(BM_FxXormod)->ArgName("oversampling")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_FxCmpmod)->ArgName("oversampling")->Arg(0)->Arg(1)->Arg(2);

} // namespace
