// Bitcrusher and dirty formant filter, one 48-sample block per iteration.
#include "fx_bench_helpers.h"

namespace {

using norva::bench::run_fx_block;

void BM_FxBitcrusher(benchmark::State& state) { run_fx_block(state, 20, {{2, 64}, {3, 64}, {4, 20}}); }

void BM_FxFormantFilter(benchmark::State& state) { run_fx_block(state, 4, {{2, 127}, {3, 64}, {4, 64}, {5, 64}}); }

BENCHMARK(BM_FxBitcrusher);
BENCHMARK(BM_FxFormantFilter);

} // namespace
