// Noise gate, compressor and dynamics booster, one 48-sample block per
// iteration; argument 0 without, 1 with lookahead (10 ms) and sidechain.
#include "fx_bench_helpers.h"

namespace {

using norva::bench::run_fx_block;

void BM_FxNoiseGate(benchmark::State& state)
{
    const auto on = (uint8_t) state.range(0);
    run_fx_block(state, 12, {{2, 127}, {3, on}, {4, 64}, {5, 4}, {6, 64}, {7, 89}, {8, 64}, {11, (uint8_t) (2 * on)}});
}

void BM_FxCompressor(benchmark::State& state)
{
    const auto on = (uint8_t) state.range(0);
    run_fx_block(state, 13,
                 {{2, 127}, {3, on}, {4, 95}, {5, 64}, {6, 4}, {7, 32}, {8, 64}, {9, 32}, {10, (uint8_t) (2 * on)}});
}

void BM_FxBooster(benchmark::State& state) { run_fx_block(state, 14, {{2, 64}, {3, 100}}); }

BENCHMARK(BM_FxNoiseGate)->ArgName("lookahead")->Arg(0)->Arg(1);
BENCHMARK(BM_FxCompressor)->ArgName("lookahead")->Arg(0)->Arg(1);
BENCHMARK(BM_FxBooster);

} // namespace
