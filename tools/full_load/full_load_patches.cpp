#include "full_load_patches.h"

#include "engine/dsp_contract.h"
#include "engine/dsp_factories.h"
#include "patch/default_patch.h"
#include "patch/load_estimate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct candidate_t
{
    int section;
    uint8_t type;
    float cost; // the slot's share of the load at the type's defaults
};

// A type counts when this build has a class for it: the factory builds one.
bool has_class(int section, uint8_t type)
{
    struct memory_t
    {
        alignas(SYNTH_OBJECT_ALIGN) unsigned char object[SYNTH_OSC_OBJECT_BYTES];
        alignas(64) unsigned char scratch[SYNTH_FX_SCRATCH_BYTES];
    };
    static_assert(SYNTH_OSC_OBJECT_BYTES >= SYNTH_FX_OBJECT_BYTES && SYNTH_OSC_OBJECT_BYTES >= SYNTH_MOD_OBJECT_BYTES);
    static_assert(SYNTH_FX_SCRATCH_BYTES >= SYNTH_OSC_SCRATCH_BYTES && SYNTH_FX_SCRATCH_BYTES >= SYNTH_MOD_SCRATCH_BYTES);
    auto m = std::make_unique<memory_t>();
    if (section == METAPATCH_SECTION_OSC)
    {
        synth_dsp_osc* o = synth_dsp_create_osc(type, m->object, m->scratch);
        if (o != nullptr)
            o->~synth_dsp_osc();
        return o != nullptr;
    }
    if (section == METAPATCH_SECTION_FX)
    {
        synth_dsp_fx* o = synth_dsp_create_fx(type, m->object, m->scratch);
        if (o != nullptr)
            o->~synth_dsp_fx();
        return o != nullptr;
    }
    synth_dsp_mod* o = synth_dsp_create_mod(type, m->object, m->scratch);
    if (o != nullptr)
        o->~synth_dsp_mod();
    return o != nullptr;
}

void set_slot(metapatch_patch_t* p, int section, int slot, uint8_t type)
{
    uint8_t* b = p->slot(section, slot);
    std::memset(b, 0, metapatch_section_stride[section]);
    const metapatch_module_type_t* t = metapatch_type_by_index(section, type);
    if (t == nullptr)
        return;
    for (uint64_t k = 0; k < t->param_count && k < metapatch_section_stride[section]; ++k)
        b[k] = t->params[k].default_value;
    b[0] = type;
}

int type_count(int section)
{
    return section == METAPATCH_SECTION_OSC ? METAPATCH_OSC_TYPE_COUNT
           : section == METAPATCH_SECTION_FX ? METAPATCH_FX_TYPE_COUNT
                                             : METAPATCH_MOD_TYPE_COUNT;
}

// Every type with a class, by its cost in an otherwise empty slot, heaviest first.
std::vector<candidate_t> candidates(int section)
{
    std::vector<candidate_t> out;
    metapatch_patch_t probe{};
    metapatch_make_empty_patch(&probe);
    for (int s = 0; s < metapatch_section_slots[section]; ++s)
        set_slot(&probe, section, s, 0);
    const float base = metapatch_estimate_load(&probe);
    for (int t = 1; t < type_count(section); ++t)
    {
        if (section == METAPATCH_SECTION_OSC && t == METAPATCH_OSC_REPLICANT)
            continue; // costs what the oscillator before it costs
        if (!has_class(section, (uint8_t) t))
            continue;
        set_slot(&probe, section, 0, (uint8_t) t);
        out.push_back({ section, (uint8_t) t, metapatch_estimate_load(&probe) - base });
    }
    std::stable_sort(out.begin(), out.end(), [](const candidate_t& a, const candidate_t& b) { return a.cost > b.cost; });
    return out;
}

struct builder_t
{
    metapatch_patch_t* patch;
    std::string* report;
    std::vector<std::pair<int, uint8_t>> used;

    float load() const { return metapatch_estimate_load(patch); }

    // Puts the heaviest type that keeps the load at or under the ceiling in
    // the slot, a type not used yet when one fits; false when none fits.
    bool place(int section, int slot, const std::vector<candidate_t>& list)
    {
        for (int pass = 0; pass < 2; ++pass)
            for (const candidate_t& c : list)
            {
                const bool fresh = std::find(used.begin(), used.end(), std::make_pair(section, c.type)) == used.end();
                if (pass == 0 && !fresh)
                    continue;
                set_slot(patch, section, slot, c.type);
                if (load() <= NORVA_FULL_LOAD_MAX)
                {
                    used.emplace_back(section, c.type);
                    if (report != nullptr)
                    {
                        const metapatch_module_type_t* t = metapatch_type_by_index(section, c.type);
                        *report += std::string(metapatch_sections[section].id) + " " + std::to_string(slot + 1) + ": " +
                                   t->id + " (" + std::to_string(c.cost) + ")\n";
                    }
                    return true;
                }
            }
        set_slot(patch, section, slot, 0);
        return false;
    }

    void fill_all(int section, const std::vector<candidate_t>& list)
    {
        for (int s = 0; s < metapatch_section_slots[section]; ++s)
            place(section, s, list);
    }

    // Free slots of the other sections until the load reaches the floor.
    void top_up(const std::vector<int>& sections, const std::vector<candidate_t>* lists)
    {
        for (int section : sections)
            for (int s = 0; s < metapatch_section_slots[section] && load() < NORVA_FULL_LOAD_MIN; ++s)
                if (patch->slot(section, s)[0] == 0)
                    place(section, s, lists[section]);
    }
};

} // namespace

void norva_all_mappings(metapatch_patch_t* p)
{
    const struct
    {
        uint8_t code, count;
    } modules[] = { { 1, 11 }, { 2, 7 }, { 3, 7 }, { 4, 5 }, { 7, 2 } };
    int m = 0;
    for (const auto& mod : modules)
        for (uint8_t k = 0; k < mod.count; ++k, ++m)
        {
            const uint8_t bytes[11] = { (uint8_t) (2 + m % 4), mod.code, k, 100, 0, 127, (uint8_t) (m * 4), 40, 127,
                                        (uint8_t) (12 + m % 16), 80 };
            std::memcpy(p->slot(METAPATCH_SECTION_MAPPINGS, m), bytes, sizeof bytes);
        }
}
const char* norva_full_load_mix_name(int mix)
{
    static const char* const names[NORVA_FULL_LOAD_MIX_COUNT] = { "oscillators", "effects", "modulators", "mappings" };
    return mix >= 0 && mix < NORVA_FULL_LOAD_MIX_COUNT ? names[mix] : "";
}

float norva_full_load_patch(int mix, metapatch_patch_t* patch, std::string* report)
{
    metapatch_make_empty_patch(patch); // a sine, an LFO, three mappings and the general reverb
    std::vector<candidate_t> lists[METAPATCH_SECTION_COUNT];
    for (int s : { (int) METAPATCH_SECTION_OSC, (int) METAPATCH_SECTION_FX, (int) METAPATCH_SECTION_MOD })
        lists[s] = candidates(s);
    builder_t b{ patch, report, {} };
    b.used.emplace_back(METAPATCH_SECTION_OSC, patch->slot(METAPATCH_SECTION_OSC, 0)[0]);
    switch (mix)
    {
    case NORVA_FULL_LOAD_OSCILLATORS:
        b.used.clear();
        b.fill_all(METAPATCH_SECTION_OSC, lists[METAPATCH_SECTION_OSC]);
        b.top_up({ METAPATCH_SECTION_FX, METAPATCH_SECTION_MOD }, lists);
        break;
    case NORVA_FULL_LOAD_EFFECTS:
        b.fill_all(METAPATCH_SECTION_FX, lists[METAPATCH_SECTION_FX]);
        b.top_up({ METAPATCH_SECTION_MOD, METAPATCH_SECTION_OSC }, lists);
        break;
    case NORVA_FULL_LOAD_MODULATORS:
        b.fill_all(METAPATCH_SECTION_MOD, lists[METAPATCH_SECTION_MOD]);
        b.top_up({ METAPATCH_SECTION_OSC, METAPATCH_SECTION_FX }, lists);
        break;
    case NORVA_FULL_LOAD_MAPPINGS:
    default:
        norva_all_mappings(patch);
        b.top_up({ METAPATCH_SECTION_OSC, METAPATCH_SECTION_FX, METAPATCH_SECTION_MOD }, lists);
        break;
    }
    return b.load();
}
