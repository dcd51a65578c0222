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

// The check every engine block makes for releases that waited for their
// keys' shortest gates (synth_engine_apply_due_releases). Argument: 0, the 16
// voices hold keys struck long ago; 1, a low key (whose shortest gate is a
// long period of its pitch) is young in voice 0 and its note-off waits.
static void BM_ApplyDueReleases(benchmark::State& state)
{
    std::unique_ptr<synth_engine_t> e(new synth_engine_t);
    synth_engine_init(e.get(), nullptr);
    e->midi_mode = SYNTH_POLY_MODE_POLY;
    const bool young = state.range(0) != 0;
    uint32_t t = 1000;
    for (uint8_t v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        const uint8_t on[] = { 0x90, (uint8_t) (40 + v), 100 };
        synth_midi_process(e.get(), on, sizeof on, t);
    }
    if (young)
    {
        e->midi_mode = SYNTH_POLY_MODE_MONO;
        const uint8_t strike[] = { 0x90, 0, 100, 0x80, 0, 0 };
        synth_midi_process(e.get(), strike, sizeof strike, t + 1000);
    }
    // Old keys are found out once; a young key stays young while the time stands.
    synth_engine_apply_due_releases(e.get(), t + 1000);
    for (auto _ : state)
    {
        synth_engine_apply_due_releases(e.get(), young ? t + 1001 : ++t + 1000);
        benchmark::DoNotOptimize(e->note_states[0].releases_waiting);
    }
    if (young && e->note_states[0].releases_waiting != 1)
        state.SkipWithError("the low key's release did not wait");
}
BENCHMARK(BM_ApplyDueReleases)->Arg(0)->Arg(1);
