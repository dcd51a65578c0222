// The reed model's sample loops of several voices' instances run side by
// side through its group function, against the same instances rendered one
// at a time. Each instance plays its own pitch at the catalogue's defaults
// (optionally one of every preset, so that the loop variants mix); a note
// comes every 50 blocks. The counter "per_instance" is the time of one
// instance's 48-sample block.
#include "bench_support.h"
#include "dsp/osc/ventalo.h"
#include "patch/catalogue.h"
#include "tools/common/osc_note_rig.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kVentalo = 14;

// The catalogue's defaults of the reed model's record, one preset for the
// mixed runs.
struct Record
{
    uint8_t bytes[20] = {};
    Record(int index, bool mixed)
    {
        const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_OSC, kVentalo);
        bytes[0] = kVentalo;
        for (uint64_t k = 1; t != nullptr && k < t->param_count && k < 20; ++k)
            bytes[k] = t->params[k].default_value;
        if (mixed)
            bytes[synth_dsp_osc_ventalo::PRESET_BYTE] = (uint8_t) (index % SYNTH_VENTALO_PRESETS);
    }
};

struct Instance
{
    alignas(SYNTH_OBJECT_ALIGN) unsigned char slot[SYNTH_OSC_OBJECT_BYTES];
    alignas(SYNTH_OBJECT_ALIGN) unsigned char share[SYNTH_OSC_SCRATCH_BYTES];
    norva::gen::OscNoteRig rig;
    synth_dsp_osc* osc = synth_dsp_create_osc(kVentalo, slot, share);

    Instance(int index, bool mixed) : rig(Record(index, mixed).bytes, 48.0f + (float) ((index * 7) % 36), 1.0f) {}
    ~Instance()
    {
        if (osc != nullptr)
            osc->~synth_dsp_osc();
    }
};

// Arguments: instance count, group (1) or one at a time (0), mixed presets,
// AVX2 allowed (where the machine has it).
void BM_VentaloGroup(benchmark::State& state)
{
    const int count = (int) state.range(0);
    const bool group = state.range(1) != 0, mixed = state.range(2) != 0;
    synth_dsp_ventalo_allow_avx2(state.range(3) != 0);
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<synth_dsp_osc*> oscs;
    std::vector<synth_dsp_osc_context_t*> contexts;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(std::make_unique<Instance>(i, mixed));
        oscs.push_back(instances.back()->osc);
        contexts.push_back(&instances.back()->rig.c);
    }
    const synth_dsp_osc::group_fn_t fn = oscs[0]->group_render();
    norva::bench::FlushDenormals ftz;
    int block = 0;
    for (auto _ : state)
    {
        for (auto& in : instances)
            in->rig.triggers[SYNTH_TRIGGER_MONO] = block % 50 == 0;
        ++block;
        norva::bench::group_block(oscs, contexts, group, fn,
                                  [](synth_dsp_osc* o, synth_dsp_osc_context_t* c) { o->render(c); });
        for (auto& in : instances)
            benchmark::DoNotOptimize(in->rig.out);
        benchmark::ClobberMemory();
    }
    synth_dsp_ventalo_allow_avx2(true);
    norva::bench::count_per_instance(state, count);
}

BENCHMARK(BM_VentaloGroup)
    ->ArgNames({"count", "group", "mixed", "avx2"})
    ->ArgsProduct({{1, 2, 4, 8, 16}, {0, 1}, {0}, {1, 0}})
    ->Args({16, 0, 1, 1})
    ->Args({16, 1, 1, 1});

} // namespace
