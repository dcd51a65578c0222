#pragma once
// One effect built through the factory as a voice builds it, processing one
// 48-sample block of busy buses per iteration (the copy of the feed included).
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace norva::bench {

// bytes: (index, value) pairs over the record of zeros.
inline void run_fx_block(benchmark::State& state, uint8_t type, std::initializer_list<std::pair<int, uint8_t>> bytes)
{
    FlushDenormals ftz;
    FxBenchRig rig(type);
    if (rig.fx == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    for (int k = 1; k < 20; ++k)
        rig.record[k] = 0;
    for (const auto& [k, v] : bytes)
        rig.record[k] = v;
    for (float& p : rig.pitches)
        p = 69.0f;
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
        std::memcpy(rig.main, &feed[0][block * SYNTH_BLOCK_SIZE], sizeof rig.main);
        std::memcpy(rig.aux, &feed[1][block * SYNTH_BLOCK_SIZE], sizeof rig.aux);
        block = block + 1 < kBlocks ? block + 1 : 0;
        rig.fx->process(&rig.c);
        benchmark::DoNotOptimize(rig.main);
        benchmark::DoNotOptimize(rig.aux);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

} // namespace norva::bench
