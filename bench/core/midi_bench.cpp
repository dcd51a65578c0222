// The MIDI interpreter on a busy block: chords, controllers, bend and clock.
#include "engine/engine_records.h"
#include "engine/midi_interpreter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void run(benchmark::State& state, synth_poly_mode_t mode)
{
    std::unique_ptr<synth_engine_t> e(new synth_engine_t);
    synth_engine_init(e.get(), nullptr);
    e->midi_mode = mode;
    std::vector<uint8_t> block;
    for (int i = 0; i < 8; ++i)
    {
        const uint8_t ch = (uint8_t) (mode == SYNTH_POLY_MODE_MPE ? 1 + i : 0);
        block.insert(block.end(), { (uint8_t) (0x90 | ch), (uint8_t) (48 + i * 3), 100 });
        block.insert(block.end(), { (uint8_t) (0xB0 | ch), 1, (uint8_t) (i * 9), (uint8_t) (0xE0 | ch), 0, (uint8_t) (60 + i) });
        block.insert(block.end(), { 0xF8, (uint8_t) (0xD0 | ch), (uint8_t) (i * 11) });
    }
    for (int i = 0; i < 8; ++i)
    {
        const uint8_t ch = (uint8_t) (mode == SYNTH_POLY_MODE_MPE ? 1 + i : 0);
        block.insert(block.end(), { (uint8_t) (0x80 | ch), (uint8_t) (48 + i * 3), 0 });
    }
    uint32_t t = 0;
    for (auto _ : state)
    {
        synth_midi_process(e.get(), block.data(), block.size(), ++t);
        benchmark::DoNotOptimize(e->voice_inputs[0].held_count);
    }
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) block.size());
}
} // namespace

static void BM_MidiBusyBlockPoly(benchmark::State& s) { run(s, SYNTH_POLY_MODE_POLY); }
static void BM_MidiBusyBlockMono(benchmark::State& s) { run(s, SYNTH_POLY_MODE_MONO); }
static void BM_MidiBusyBlockMpe(benchmark::State& s) { run(s, SYNTH_POLY_MODE_MPE); }
BENCHMARK(BM_MidiBusyBlockPoly);
BENCHMARK(BM_MidiBusyBlockMono);
BENCHMARK(BM_MidiBusyBlockMpe);
