// The engine block's output path per 48-sample block: the standalone output
// stage (DC blocker, soft clipper), the converter to the device rate and, past
// it, the knee that keeps the clipper's ceiling (second argument 1; 0 leaves
// it out, for the comparison). The mix is a loud chord of saws, clipped hard,
// so that the knee meets peaks to bend.
#include "processor/output_stage.h"
#include "processor/resampler.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void outputPath(benchmark::State& state)
{
    const float rate = (float) state.range(0);
    const bool knee = state.range(1) != 0;
    synth_resampler_t converter;
    synth_resampler_init(&converter);
    synth_resampler_set_ratio(&converter, 48, 48000.0f, rate);
    synth_output_dc_blocker_t dc[2] = {};
    float envelope = 0.5f;
    float phases[4] = {};
    const float steps[4] = { 110.0f / 48000.0f, 138.6f / 48000.0f, 164.8f / 48000.0f, 220.0f / 48000.0f };
    float left[48], right[48];
    int64_t frames = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 48; ++i)
        {
            float x = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                phases[k] += steps[k];
                phases[k] -= std::floor(phases[k]);
                x += 2.0f * phases[k] - 1.0f;
            }
            left[i] = x;
            right[i] = -0.8f * x;
        }
        synth_output_block_dc_stereo(dc, left, right, 48);
        synth_output_soft_clip(&envelope, left, right, 48);
        const int64_t produced = synth_resampler_process(&converter, left, right, 48);
        if (knee && produced > 0)
        {
            synth_output_knee_block(converter.outLeft, (int) produced);
            synth_output_knee_block(converter.outRight, (int) produced);
        }
        benchmark::DoNotOptimize(converter.outLeft[0]);
        frames += produced;
    }
    state.counters["frames/block"] = (double) frames / (double) state.iterations();
    synth_resampler_free(&converter);
}
} // namespace

BENCHMARK(outputPath)
    ->ArgsProduct({ { 44100, 96000, 192000 }, { 0, 1 } })
    ->ArgNames({ "rate", "knee" })
    ->Unit(benchmark::kNanosecond);
