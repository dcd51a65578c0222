// FM operator, one 48-sample block per iteration: default settings and the
// heaviest (square-to-pulse morph, self-modulation, damping, 4x).
#include "fx_bench_helpers.h"

namespace {

using norva::bench::run_fx_block;

// Argument: the oversampling byte (0 1x, 1 2x, 2 4x).
void BM_FxFmOperator(benchmark::State& state)
{
    run_fx_block(state, 29,
                 {{2, 64}, {3, 8}, {4, 0}, {5, 1}, {6, 64}, {7, 64}, {10, 1}, {11, (uint8_t) state.range(0)}});
}

void BM_FxFmOperatorHeavy(benchmark::State& state)
{
    run_fx_block(state, 29,
                 {{2, 127}, {3, 127}, {4, 110}, {5, 1}, {6, 64}, {7, 64}, {8, 64}, {9, 100}, {10, 1}, {11, 2}});
}

BENCHMARK(BM_FxFmOperator)->ArgName("oversampling")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_FxFmOperatorHeavy);

} // namespace
