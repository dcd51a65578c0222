#include "patch/randomizer.h"

#include <cstring>

#include "base/random_table.h"
#include "patch/default_patch.h"
#include "patch/load_estimate.h"
#include "patch/mapping_ops.h"

namespace {

constexpr float LOAD_SCALE = 1.0638298f;
constexpr float CEILING = METAPATCH_RANDOMIZE_LOAD_CEILING;
// A draw loop that keeps rejecting gives up after this many draws (only a broken random source
// gets there).
constexpr int MAX_DRAWS = 1000;
constexpr int LOAD_TRIES = 30;

constexpr uint8_t OSC_BOW = 1, OSC_WIND = 2, OSC_STRIKE = 3, OSC_SINE = 27;
constexpr uint8_t FX_MODAL = 1, FX_STRING = 2, FX_SNARE = 3, FX_SVF = 7, FX_LADDER = 8, FX_AMPLIFIER = 18;
constexpr uint8_t MOD_LFO_SIMPLE = 1, MOD_ENV_SIMPLE = 5;
constexpr uint8_t SOURCE_MOD1 = 12, SOURCE_RANDOM = 46, SOURCE_MACRO1 = 28;
constexpr int EFFECT_BASE = 188, MOD_BASE = 288;

// One draw: the high 16 bits of the next shared random value.
uint32_t draw()
{
    return synth_random_next() >> 16;
}

bool within_budget(const metapatch_patch_t* p, float reserve = 0.0f)
{
    return metapatch_estimate_load(p) + reserve * LOAD_SCALE <= CEILING;
}

uint32_t coords(int section, int slot, int param)
{
    return metapatch_param_coords_t{ (uint8_t) section, (uint8_t) slot, (uint8_t) param }.packed();
}

// A slot that receives a type starts from that type's defaults, with nothing left of the module
// that was there before.
const metapatch_module_type_t* start_slot(metapatch_patch_t* p, int section, int slot, uint8_t type_index)
{
    const metapatch_module_type_t* type = metapatch_type_by_index(section, type_index);
    uint8_t* b = p->slot(section, slot);
    std::memset(b, 0, metapatch_section_stride[section]);
    if (!type)
        return nullptr;
    for (uint64_t k = 0; k < type->param_count; ++k)
        b[k] = type->params[k].default_value;
    b[0] = type_index;
    return type;
}

uint8_t draw_list_or_range(const metapatch_value_type_t* vt)
{
    if (vt->kind == METAPATCH_KIND_LIST)
        return vt->entry_count ? (uint8_t) (draw() % vt->entry_count) : 0;
    // min + x % max stays inside min..max because every range starts at 0 or 1.
    if (!vt->max)
        return vt->min;
    const uint32_t v = vt->min + draw() % vt->max;
    return (uint8_t) (v > vt->max ? vt->max : v);
}

// Generic draw of an oscillator parameter.
uint8_t draw_generic(const metapatch_param_t& p)
{
    const metapatch_value_type_t* vt = p.value_type;
    if (!vt)
        return 0;
    if (!p.modulatable)
        return p.default_value;
    if (vt->kind == METAPATCH_KIND_CONTINUOUS)
        return (uint8_t) (draw() % 127);
    return draw_list_or_range(vt);
}

struct effect_constants
{
    float a, b, d, o;
};

effect_constants constants_of(uint8_t fx)
{
    switch (fx)
    {
    case 14: return { 64, 1.0f, 0.5f, 0 };  // booster
    case 27: return { 32, 0.5f, 1.0f, 0 };  // pitch_shifter
    case 30: return { 32, 0.5f, 0.7f, 0 };  // delay
    case 35: return { 0, 0.15f, 0.25f, 0 }; // granular_processor
    case 1:
    case 2: return { 32, 1.0f, 0.7f, 32 }; // modal and string resonator
    default: return { 32, 1.0f, 1.0f, 0 };
    }
}

uint8_t low_byte(float x)
{
    return (uint8_t) (int) x;
}

uint8_t draw_effect_param(const metapatch_param_t& p, const effect_constants& k)
{
    const metapatch_value_type_t* vt = p.value_type;
    if (!vt)
        return 0;
    if (!p.modulatable)
    {
        if (vt->role == METAPATCH_ROLE_DRY_WET)
            return low_byte((float) (draw() % 95) * k.d + 32.0f);
        return p.default_value;
    }
    if (vt->kind != METAPATCH_KIND_CONTINUOUS)
        return draw_list_or_range(vt);
    if (vt->bipolar)
        return low_byte(((float) (int) (draw() % 63) - 32.0f) * k.d + 64.0f);
    if (vt->role == METAPATCH_ROLE_DRY_WET)
        return low_byte((float) (draw() % (127 - (uint32_t) k.a)) * k.b + k.a);
    return low_byte((float) (draw() % (127 - (uint32_t) k.o)) * k.d + k.o);
}

int destination_position(const metapatch_module_type_t* type, int d)
{
    for (uint64_t i = 0; i < type->destination_count; ++i)
        if (type->destinations[i] == d)
            return (int) i;
    return -1;
}

bool used(const metapatch_patch_t* p, int source)
{
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        const uint8_t* m = p->slot(METAPATCH_SECTION_MAPPINGS, i);
        if (m[METAPATCH_MAPPING_SOURCE] != 0 &&
            (m[METAPATCH_MAPPING_SOURCE] == source || m[METAPATCH_MAPPING_SIDECHAIN] == source))
            return true;
    }
    return false;
}

// Keeps every parameter byte inside its value type (the type bytes are valid by construction).
void clamp_to_value_types(metapatch_patch_t* p)
{
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
        {
            const metapatch_module_type_t* type = metapatch_slot_type(*p, c, s);
            if (!type)
                continue;
            uint8_t* b = p->slot(c, s);
            for (uint64_t k = 0; k < type->param_count; ++k)
            {
                const metapatch_value_type_t* vt = type->params[k].value_type;
                if (b[k] > 127)
                    b[k] = 127;
                if (!vt)
                    continue;
                if (vt->kind == METAPATCH_KIND_LIST && vt->entry_count && b[k] >= vt->entry_count)
                    b[k] = (uint8_t) (vt->entry_count - 1);
                if (vt->kind == METAPATCH_KIND_RANGE)
                    b[k] = b[k] < vt->min ? vt->min : b[k] > vt->max ? vt->max : b[k];
            }
        }
}

// Step 1: the default empty patch's layout, keeping the name and the reserved byte.
void reset(metapatch_patch_t* p)
{
    uint8_t tail[METAPATCH_PATCH_SIZE - METAPATCH_MODULE_BYTES];
    std::memcpy(tail, p->bytes + METAPATCH_MODULE_BYTES, sizeof(tail));
    metapatch_make_empty_patch(p);
    std::memcpy(p->bytes + METAPATCH_MODULE_BYTES, tail, sizeof(tail));
}

// Step 4a: one oscillator of the oscillator family. A draw whose cost would leave no room for the
// filter and its modulation mapping is redrawn; when every try fails the slot keeps what it had.
void draw_oscillator(metapatch_patch_t* p, int slot)
{
    const float reserve = (metapatch_fx_types[FX_LADDER].cost > metapatch_fx_types[FX_SVF].cost
                               ? metapatch_fx_types[FX_LADDER].cost
                               : metapatch_fx_types[FX_SVF].cost) +
                          0.4167f;
    const metapatch_patch_t before = *p;
    for (int tries = 0; tries < LOAD_TRIES; ++tries)
    {
        uint32_t v = 0;
        int n = 0;
        do
            v = draw() % 53;
        while ((v == 0 || v == 1 || v == 2 || v == 3 || v == 32 || v == 52) && ++n < MAX_DRAWS);
        if (n >= MAX_DRAWS)
            v = OSC_SINE - 1;
        const metapatch_module_type_t* type = start_slot(p, METAPATCH_SECTION_OSC, slot, (uint8_t) (v + 1));
        uint8_t* b = p->slot(METAPATCH_SECTION_OSC, slot);
        for (uint64_t k = 1; k < type->param_count; ++k)
            b[k] = draw_generic(type->params[k]);
        if (within_budget(p, reserve))
            return;
        *p = before;
    }
}

void oscillator_family(metapatch_patch_t* p)
{
    draw_oscillator(p, 0);
    draw_oscillator(p, 1);
    p->bytes[32] = 127;
    p->bytes[33] = (uint8_t) (draw() & 15);

    start_slot(p, METAPATCH_SECTION_MOD, 0, MOD_ENV_SIMPLE);
    p->bytes[289] = (uint8_t) (draw() & 31);
    p->bytes[290] = (uint8_t) (draw() & 31);
    p->bytes[291] = (uint8_t) ((draw() & 63) ^ 127);
    p->bytes[292] = (uint8_t) (draw() & 31);

    if ((synth_random_next() & 0x10000) == 0)
    {
        start_slot(p, METAPATCH_SECTION_FX, 0, FX_SVF);
        p->bytes[191] = 0;
    }
    else
    {
        start_slot(p, METAPATCH_SECTION_FX, 0, FX_LADDER);
        p->bytes[191] = (uint8_t) (draw() & 3);
    }
    p->bytes[190] = 127;
    p->bytes[192] = (uint8_t) (draw() & 15);
    p->bytes[193] = (uint8_t) (draw() % 96);
    p->bytes[194] = 127;

    // MOD1 sweeps the cutoff.
    const uint8_t amount = (uint8_t) (draw() % 59 + 68);
    const metapatch_patch_t before = *p;
    metapatch_add_mapping(p, SOURCE_MOD1, coords(METAPATCH_SECTION_FX, 0, 4), amount);
    if (!within_budget(p))
        *p = before;
}

void exciter_family(metapatch_patch_t* p)
{
    uint8_t* b = p->bytes;
    const uint32_t k = draw() % 3;
    if (k == 1)
    {
        start_slot(p, METAPATCH_SECTION_OSC, 0, OSC_WIND);
        b[129] = (uint8_t) (draw() % 127);
        b[130] = (uint8_t) (draw() % 127);
        b[131] = (uint8_t) (draw() % 127);
    }
    else if (k == 2)
    {
        start_slot(p, METAPATCH_SECTION_OSC, 0, OSC_STRIKE);
        b[129] = (uint8_t) ((draw() & 31) | 32);
        b[130] = (uint8_t) (draw() % 127);
        b[131] = 0;
    }
    else
    {
        start_slot(p, METAPATCH_SECTION_OSC, 0, OSC_BOW);
        b[129] = (uint8_t) (draw() % 127);
        b[130] = (uint8_t) (draw() % 127);
    }

    const uint32_t u = draw() % 10;
    if (u >= 5 && u <= 8)
    {
        start_slot(p, METAPATCH_SECTION_FX, 0, FX_STRING);
        b[196] = 1;
        b[197] = 1;
        b[198] = 64;
        b[199] = 64;
        b[192] = (uint8_t) (draw() % 127);
        b[193] = (uint8_t) (draw() % 119 + 8);
        b[194] = (uint8_t) ((draw() & 63) + 32);
        b[195] = (uint8_t) (draw() % 127);
        b[190] = (uint8_t) ((draw() % 31) | 0x60);
        b[191] = (uint8_t) ((draw() % 31) | 0x60);
        // One voice: the voice count's lowest value (a 0 would also play one voice but is no value
        // of its type).
        b[196] = 1;
    }
    else if (u == 9)
    {
        // The snare has eight parameters: nothing past byte 195 is written.
        start_slot(p, METAPATCH_SECTION_FX, 0, FX_SNARE);
        b[192] = (uint8_t) (draw() % 127);
        b[193] = (uint8_t) (draw() % 119 + 8);
        b[194] = (uint8_t) ((draw() & 63) + 32);
        b[195] = (uint8_t) (draw() % 127);
        b[190] = (uint8_t) ((draw() % 31) | 0x60);
        b[191] = (uint8_t) ((draw() % 31) | 0x60);
    }
    else
    {
        start_slot(p, METAPATCH_SECTION_FX, 0, FX_MODAL);
        b[197] = 1;
        b[198] = 64;
        b[199] = 64;
        b[192] = (uint8_t) (draw() % 127);
        b[193] = (uint8_t) (draw() % 127);
        b[194] = (uint8_t) ((draw() & 63) + 32);
        b[195] = (uint8_t) (draw() % 127);
        b[190] = (uint8_t) ((draw() % 63) | 0x40);
        b[191] = (uint8_t) ((draw() & 31) | 0x40);
        b[196] = 1; // one voice, as above
    }
}

void amplifier(metapatch_patch_t* p)
{
    const metapatch_patch_t before = *p;
    start_slot(p, METAPATCH_SECTION_FX, 1, FX_AMPLIFIER);
    p->bytes[211] = (uint8_t) ((draw() % 63) | 0x40);
    p->bytes[210] = 0;
    if (!within_budget(p))
        *p = before;
}

// Step 7: up to three more effects from effect slot 2 on; returns the number of effect slots in use
// from the start (2 plus the effects placed).
int more_effects(metapatch_patch_t* p)
{
    static const uint8_t candidates[14] = { 25, 11, 26, 30, 21, 14, 28, 35, 9, 27, 1, 2, 19, 17 };
    int s = 2;
    for (int i = 0; i < 3; ++i)
    {
        if (draw() % (uint32_t) (10 - i) == 0)
            break;
        if (!within_budget(p))
            break;
        const metapatch_patch_t before = *p;
        int tries = LOAD_TRIES;
        bool placed = false;
        for (int n = 0; n < MAX_DRAWS && tries > 0 && !placed; ++n)
        {
            const uint8_t c = candidates[draw() % 14];
            if ((i >= 1 && c == p->bytes[EFFECT_BASE]) || (i == 2 && c == p->bytes[EFFECT_BASE + 20]))
                continue;
            // The candidate counts with its own cost.
            const metapatch_module_type_t* type = start_slot(p, METAPATCH_SECTION_FX, s, c);
            const effect_constants k = constants_of(c);
            uint8_t* b = p->slot(METAPATCH_SECTION_FX, s);
            for (uint64_t j = 1; j < type->param_count; ++j)
                b[j] = draw_effect_param(type->params[j], k);
            if (within_budget(p))
                placed = true;
            else
            {
                *p = before;
                --tries;
            }
        }
        if (!placed)
            break;
        ++s;
    }
    return s;
}

void arpeggiator_and_rest(metapatch_patch_t* p, bool exciter)
{
    uint8_t* b = p->bytes;
    b[84] = (uint8_t) ((draw() & 1) + 1);
    b[82] = (uint8_t) (draw() % 96 + 16);
    if (draw() % 10 == 0)
        b[83] = (uint8_t) (64 + ((int) (draw() & 31) - 16));
    else
        b[83] = 64;
    b[80] = (uint8_t) (draw() % 15);
    b[81] = (uint8_t) (draw() % 10 + 4);
    if (draw() % 7 == 0)
    {
        b[26] = (uint8_t) (draw() % 127);
        b[20] = (uint8_t) (draw() & 31);
        b[22] = (uint8_t) (draw() & 15);
        b[16] = (uint8_t) (draw() & 15);
        b[18] = (uint8_t) ((draw() & 15) ^ 127);
        b[19] = (uint8_t) (draw() & 31);
        b[23] = (uint8_t) (draw() & 63);
    }
    if ((synth_random_next() & 0x30000) == 0)
    {
        b[4] = (uint8_t) (draw() & 31);
        b[5] = (uint8_t) (draw() & 1);
    }
    if (exciter)
    {
        b[35] = (uint8_t) (draw() % 95 + 32);
        b[39] = 2;
    }
}

// Step 9: extra modulators 2.. each driving a random parameter of an oscillator or effect.
void extra_modulation(metapatch_patch_t* p, bool exciter, int effects)
{
    const uint32_t N = exciter ? 6 : 10;
    int m = 1;
    for (int round = 0; round < 15 && m < METAPATCH_MOD_SLOTS; ++round)
    {
        if (draw() % 3 == 0)
            return;
        const bool envelope = draw() % 3 == 0;
        const uint32_t x2 = draw();
        const uint8_t amount = (uint8_t) ((draw() & 31) | 64);

        int section, slot;
        if (x2 % N == 0)
        {
            section = METAPATCH_SECTION_OSC;
            slot = exciter ? 0 : (int) (draw() & 1);
        }
        else
        {
            section = METAPATCH_SECTION_FX;
            slot = (int) (draw() % (uint32_t) effects);
        }
        const metapatch_module_type_t* type = metapatch_slot_type(*p, section, slot);
        if (!type || type->param_count == 0)
            continue;
        const uint32_t n = (uint32_t) type->param_count;
        int j = -1;
        for (uint32_t t = 0; t < n && j < 0; ++t)
        {
            const uint32_t c = draw() % n;
            const metapatch_param_t& prm = type->params[c];
            if (prm.value_type && prm.modulatable && prm.value_type->numeric)
                j = (int) c;
        }
        if (j < 0)
            continue;
        const int position = destination_position(type, j);
        if (position < 0)
            continue;
        const int free = metapatch_first_free_mapping(p);
        if (free < 0)
            return;

        const metapatch_patch_t before = *p;
        uint8_t* map = p->slot(METAPATCH_SECTION_MAPPINGS, free);
        map[METAPATCH_MAPPING_SOURCE] = (uint8_t) (SOURCE_MOD1 + m);
        map[METAPATCH_MAPPING_DESTINATION_MODULE] = (uint8_t) metapatch_module_code(section, slot);
        map[METAPATCH_MAPPING_DESTINATION_PARAM] = (uint8_t) position;
        map[METAPATCH_MAPPING_AMOUNT] = amount;
        map[METAPATCH_MAPPING_CURVE] = (uint8_t) (draw() % 48 + 40);
        map[METAPATCH_MAPPING_MIN] = (uint8_t) (draw() & 15);
        map[METAPATCH_MAPPING_MAX] = (uint8_t) ((draw() & 15) ^ 127);
        map[METAPATCH_MAPPING_SMOOTHING] = 0;
        map[METAPATCH_MAPPING_SCALE] = envelope ? 127 : 64;
        map[METAPATCH_MAPPING_SIDECHAIN] = 0;
        map[METAPATCH_MAPPING_SIDECHAIN_AMOUNT] = 64;

        uint8_t* mod = p->bytes + MOD_BASE + 20 * m;
        const uint8_t first = (uint8_t) (draw() % 96);
        if (envelope)
        {
            start_slot(p, METAPATCH_SECTION_MOD, m, MOD_ENV_SIMPLE);
            mod[1] = first;
            mod[2] = (uint8_t) (draw() % 96);
            const uint32_t xa = draw();
            const uint32_t xb = draw();
            mod[3] = (uint8_t) (xb % ((xa & 63) ^ 127));
            mod[4] = (uint8_t) (draw() & 31);
        }
        else
        {
            start_slot(p, METAPATCH_SECTION_MOD, m, MOD_LFO_SIMPLE);
            mod[1] = (uint8_t) (first + 8);
        }
        // The new mapping and modulator count against the budget like any module.
        if (!within_budget(p))
        {
            *p = before;
            return;
        }
        ++m;
    }
}

struct macro_targets
{
    bool has_osc = false, resonator = false, another_osc = false;
    int osc_slot = -1;
    int P[4] = {};
    int n = 0;
    int res = -1, flt = -1, eq = -1, drv = -1, drv_param = 0;
    int gen[2] = { -1, -1 }, gen_param[2] = {};
};

macro_targets find_targets(const metapatch_patch_t* p)
{
    macro_targets t;
    for (int s = 0; s < METAPATCH_OSC_SLOTS && !t.has_osc; ++s)
    {
        const metapatch_module_type_t* type = metapatch_slot_type(*p, METAPATCH_SECTION_OSC, s);
        if (!type || type->type_index == 0)
            continue;
        t.has_osc = true;
        t.osc_slot = s;
        t.resonator = type->type_index == 12 || type->type_index == 13;
        for (uint64_t k = 0; k < type->param_count && t.n < 4; ++k)
        {
            const metapatch_param_t& prm = type->params[k];
            if (prm.modulatable && prm.value_type && prm.value_type->kind == METAPATCH_KIND_CONTINUOUS &&
                prm.value_type->numeric)
                t.P[t.n++] = (int) k;
        }
        for (int later = s + 1; later < METAPATCH_OSC_SLOTS; ++later)
            if (p->slot(METAPATCH_SECTION_OSC, later)[0] != 0)
                t.another_osc = true;
    }
    int gens = 0;
    for (int s = 0; s < METAPATCH_FX_SLOTS; ++s)
    {
        const metapatch_module_type_t* type = metapatch_slot_type(*p, METAPATCH_SECTION_FX, s);
        if (!type)
            continue;
        const int ty = type->type_index;
        const uint8_t* b = p->slot(METAPATCH_SECTION_FX, s);
        if (ty >= 1 && ty <= 3)
        {
            if (t.res < 0)
                t.res = s;
        }
        else if (ty == 7 || ty == 8)
        {
            if (t.flt < 0)
                t.flt = s;
        }
        else if (ty == 9)
        {
            if (t.eq < 0)
                t.eq = s;
        }
        else if (ty == 16 || ty == 18 || ty == 19 || ty == 21)
        {
            if (t.drv < 0)
            {
                t.drv = s;
                const int dry_wet = ty == 16 ? 4 : 2, gain = ty == 16 ? 2 : 3;
                t.drv_param = b[dry_wet] == 0 ? dry_wet : gain;
            }
        }
        else if (ty != 0 && gens < 2)
        {
            for (uint64_t k = 0; k < type->param_count; ++k)
            {
                const metapatch_value_type_t* vt = type->params[k].value_type;
                if (vt && vt->role == METAPATCH_ROLE_DRY_WET)
                {
                    t.gen[gens] = s;
                    t.gen_param[gens] = (int) k;
                    ++gens;
                    break;
                }
            }
        }
    }
    return t;
}

// Step 10's adds: a mapping only while the matrix has room and the budget allows it.
struct macro_mapper
{
    metapatch_patch_t* p;
    bool ended = false;

    // True when the add went through (including a destination the module cannot take).
    bool add(uint8_t macro, int section, int slot, int param, uint8_t amount, uint8_t sidechain = 0,
             uint8_t sidechain_amount = 64)
    {
        if (ended)
            return false;
        const metapatch_patch_t before = *p;
        if (!metapatch_add_mapping(p, macro, coords(section, slot, param), amount, sidechain, sidechain_amount))
        {
            ended = true;
            return false;
        }
        if (!within_budget(p))
        {
            *p = before;
            ended = true;
            return false;
        }
        return true;
    }
    // The macro's mapping, unless some mapping already uses the macro.
    bool add_unused(uint8_t macro, int section, int slot, int param, uint8_t amount, uint8_t sidechain = 0,
                    uint8_t sidechain_amount = 64)
    {
        if (ended || used(p, macro))
            return false;
        return add(macro, section, slot, param, amount, sidechain, sidechain_amount);
    }
};

void macros(metapatch_patch_t* p)
{
    const macro_targets t = find_targets(p);
    macro_mapper mm{ p };
    const int G = METAPATCH_SECTION_GENERAL, OSC = METAPATCH_SECTION_OSC, FX = METAPATCH_SECTION_FX;
    const uint8_t TIMBRE = 28, COLOR = 29, CHAOS = 30, POSITION = 31, GEOMETRY = 32, MATERIAL = 33, DECAY = 34,
                  RESONATE = 35, DRIVE = 36, BODY = 37, SPACE = 38, SOURCE2 = 39, FX1 = 40, FX2 = 41;
    int q = 0;
    bool timbre = false, chaos = false;
    if (t.n > 0)
        timbre = mm.add_unused(TIMBRE, OSC, t.osc_slot, t.P[0], 127);
    if (t.n > 0)
        chaos = mm.add_unused(CHAOS, OSC, t.osc_slot, t.P[0], 64, SOURCE_RANDOM, 96);
    if (timbre || chaos)
        q = 1;
    if (q < t.n)
    {
        const bool color = mm.add_unused(COLOR, OSC, t.osc_slot, t.P[q], 127);
        bool chaos_again = false;
        if (chaos)
            chaos_again = mm.add(CHAOS, OSC, t.osc_slot, t.P[q], 64, SOURCE_RANDOM, 96);
        if (color || chaos_again)
            ++q;
    }
    if (t.resonator)
        mm.add_unused(POSITION, OSC, t.osc_slot, 7, 127);
    else if (t.res >= 0)
        mm.add_unused(POSITION, FX, t.res, 7, 127);

    if (t.res >= 0)
        mm.add_unused(GEOMETRY, FX, t.res, 4, 127);
    else if (q < t.n)
    {
        mm.add_unused(GEOMETRY, OSC, t.osc_slot, t.P[q], 127);
        ++q;
    }
    else
        mm.add_unused(GEOMETRY, G, METAPATCH_GENERAL_REVERB, 3, 127);

    if (t.res >= 0)
        mm.add_unused(MATERIAL, FX, t.res, 5, 127);
    else if (q < t.n)
        mm.add_unused(MATERIAL, OSC, t.osc_slot, t.P[q], 127);
    else
        mm.add_unused(MATERIAL, G, METAPATCH_GENERAL_REVERB, 4, 127);

    if (t.res >= 0)
        mm.add_unused(DECAY, FX, t.res, 6, 0);
    else
        mm.add_unused(DECAY, G, METAPATCH_GENERAL_REVERB, 5, 0);

    if (t.flt >= 0)
        mm.add_unused(RESONATE, FX, t.flt, 5, 127);
    if (t.drv >= 0)
        mm.add_unused(DRIVE, FX, t.drv, t.drv_param, 127);
    if (t.eq >= 0)
        mm.add_unused(BODY, FX, t.eq, 3, 0);
    else if (t.flt >= 0)
        mm.add_unused(BODY, FX, t.flt, 2, 0);
    mm.add_unused(SPACE, G, METAPATCH_GENERAL_REVERB, 1, 96);
    if (t.another_osc)
        mm.add_unused(SOURCE2, G, METAPATCH_GENERAL_MIX_MAIN, 1, 127);
    if (t.gen[0] >= 0)
        mm.add_unused(FX1, FX, t.gen[0], t.gen_param[0], 127);
    if (t.gen[1] >= 0)
        mm.add_unused(FX2, FX, t.gen[1], t.gen_param[1], 127);
}

// Step 11: the morph sweeps every used macro from 0 (main matrix) to a random value (alternate).
void matrix(metapatch_patch_t* p)
{
    p->bytes[107] = 0;
    for (int k = 1; k <= 14; ++k)
        if (used(p, SOURCE_MACRO1 - 1 + k))
            p->bytes[111 + k] = (uint8_t) (draw() % 127);
}

} // namespace

void metapatch_randomize(metapatch_patch_t* patch)
{
    if (!patch)
        return;
    reset(patch);
    patch->bytes[1] = (uint8_t) (draw() % 9);
    const bool exciter = (synth_random_next() & 0x30000) == 0;
    if (exciter)
        exciter_family(patch);
    else
        oscillator_family(patch);
    amplifier(patch);
    const int effects = more_effects(patch);
    arpeggiator_and_rest(patch, exciter);
    extra_modulation(patch, exciter, effects);
    macros(patch);
    matrix(patch);
    clamp_to_value_types(patch);
}
