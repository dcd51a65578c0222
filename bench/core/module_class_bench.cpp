// Every module class in a voice: the default patch (a sine, an LFO, three
// mappings, the general reverb) with one more module at its catalogue
// defaults, in oscillator slot 2, effect slot 1 or modulator slot 2. The
// class's own time per 48-sample block is this benchmark's time less
// BM_ModuleClassBaseline's; the label carries the type's load cost, so that
// bench/module_table.py can set one beside the other.
#include "patch/load_estimate.h"
#include "voice_bench_rig.h"

#include <cstdio>
#include <cstring>
#include <string>

using norva::bench::BenchVoice;

namespace
{
void setSlot(metapatch_patch_t* p, int section, int slot, uint8_t type)
{
    uint8_t* b = p->slot(section, slot);
    std::memset(b, 0, metapatch_section_stride[section]);
    const metapatch_module_type_t* t = metapatch_type_by_index(section, type);
    for (uint64_t k = 0; t != nullptr && k < t->param_count && k < metapatch_section_stride[section]; ++k)
        b[k] = t->params[k].default_value;
    b[0] = type;
}

int slotOf(int section) { return section == METAPATCH_SECTION_FX ? 0 : 1; }

void moduleInVoice(benchmark::State& state, int section, uint8_t type)
{
    norva::bench::FlushDenormals ftz;
    BenchVoice v;
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    const float base = metapatch_estimate_load(&patch);
    if (section != 0)
        setSlot(&patch, section, slotOf(section), type);
    for (int b = 0; b < 20; ++b)
        v.render(patch.bytes, false);
    for (auto _ : state)
    {
        v.render(patch.bytes, false);
        benchmark::DoNotOptimize(v.out_l[47]);
    }
    char label[96];
    std::snprintf(label, sizeof label, "cost=%.3f",
                  section != 0 ? (double) (metapatch_estimate_load(&patch) - base) : 0.0);
    state.SetLabel(label);
}

// A type has a class when the voice builds an object for it.
bool built(int section, uint8_t type)
{
    BenchVoice v;
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    setSlot(&patch, section, slotOf(section), type);
    v.render(patch.bytes, false);
    return section == METAPATCH_SECTION_OSC ? v.voice->osc[1] != nullptr
           : section == METAPATCH_SECTION_FX ? v.voice->fx[0] != nullptr
                                             : v.voice->mod[1] != nullptr;
}

const bool registered = [] {
    benchmark::RegisterBenchmark("BM_ModuleClassBaseline", moduleInVoice, 0, (uint8_t) 0);
    const struct
    {
        int section, count;
        const char* name;
    } sections[] = { { METAPATCH_SECTION_OSC, METAPATCH_OSC_TYPE_COUNT, "osc" },
                     { METAPATCH_SECTION_FX, METAPATCH_FX_TYPE_COUNT, "fx" },
                     { METAPATCH_SECTION_MOD, METAPATCH_MOD_TYPE_COUNT, "mod" } };
    for (const auto& s : sections)
        for (int t = 1; t < s.count; ++t)
        {
            if (s.section == METAPATCH_SECTION_OSC && t == METAPATCH_OSC_REPLICANT)
                continue;
            if (!built(s.section, (uint8_t) t))
                continue;
            const std::string name = std::string("BM_ModuleClass/") + s.name + "/" +
                                     metapatch_type_by_index(s.section, t)->id;
            benchmark::RegisterBenchmark(name.c_str(), moduleInVoice, s.section, (uint8_t) t);
        }
    return true;
}();
} // namespace
