// The physical-model oscillators (modal and string resonators, reed model,
// brass model, drawbar organ), one 48-sample block per iteration, built
// through the factory, at the catalogue defaults and at their heaviest
// settings.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using norva::bench::FlushDenormals;
using norva::bench::OscBenchRig;

struct Setting
{
    uint8_t bytes[20];
    int retrigger_every; // blocks; 0 never
    int note_every;      // blocks between pitch steps (trigger 1 fires); 0 never
};

// Heaviest: modal three voices at 24 modes; string three voices with a
// structure; reed model the jet flute with noise and growl and a new note
// (a cross-fade) every 25 blocks; brass with every control up and a note
// change (a bore cross-fade) every 20 blocks; organ every drawbar, click
// and percussion on a low key that sounds the lowest wheels' harmonics.
Setting heaviest(uint8_t type)
{
    Setting s{};
    s.bytes[0] = type;
    s.bytes[1] = 1;
    s.bytes[2] = 64;
    s.bytes[3] = 64;
    switch (type)
    {
    case 12:
        std::memcpy(s.bytes + 4, (const uint8_t[]){64, 64, 64, 64, 3, 4, 1}, 7);
        s.retrigger_every = 10;
        break;
    case 13:
        std::memcpy(s.bytes + 4, (const uint8_t[]){64, 127, 64, 64, 3, 1}, 6);
        s.retrigger_every = 10;
        break;
    case 14:
        std::memcpy(s.bytes + 4, (const uint8_t[]){64, 127, 127, 127, 1}, 5);
        s.note_every = 25;
        break;
    case 15:
        std::memcpy(s.bytes + 4, (const uint8_t[]){127, 127, 127, 127}, 4);
        s.note_every = 20;
        break;
    case 20:
        std::memcpy(s.bytes + 4, (const uint8_t[]){127, 127, 127, 64, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127},
                    14);
        s.retrigger_every = 8;
        break;
    }
    return s;
}

Setting defaults(uint8_t type)
{
    Setting s{};
    const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_OSC, type);
    s.bytes[0] = type;
    for (uint64_t i = 1; i < 20 && t != nullptr && i < t->param_count; ++i)
        s.bytes[i] = t->params[i].default_value;
    s.retrigger_every = 50;
    s.note_every = 50;
    return s;
}

void BM_PhysicalOscillator(benchmark::State& state)
{
    FlushDenormals ftz;
    const auto type = (uint8_t) state.range(0);
    const bool heavy = state.range(1) != 0;
    const Setting setting = heavy ? heaviest(type) : defaults(type);
    OscBenchRig rig(type);
    if (rig.osc == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    std::memcpy(rig.record, setting.bytes, sizeof rig.record);
    for (float& p : rig.pitches)
        p = type == 20 && heavy ? 36.0f : 60.0f;
    rig.c.level = 0.8f;
    synth_dsp_osc_context_t& c = rig.c;
    float* pitches = rig.pitches;
    uint8_t* triggers = rig.triggers;

    int block = 0;
    for (auto _ : state)
    {
        c.retrigger = setting.retrigger_every && block % setting.retrigger_every == 0;
        const bool step = setting.note_every && block % setting.note_every == 0;
        triggers[SYNTH_TRIGGER_MONO] = step;
        if (step)
            pitches[SYNTH_PITCH_CONTROLLER] = 55.0f + (float) ((block / setting.note_every) % 12);
        rig.osc->render(&c);
        ++block;
        benchmark::DoNotOptimize(rig.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

// type x (0 default, 1 heaviest)
BENCHMARK(BM_PhysicalOscillator)
    ->ArgNames({"type", "heavy"})
    ->ArgsProduct({{12, 13, 14, 15, 20}, {0, 1}});

} // namespace
