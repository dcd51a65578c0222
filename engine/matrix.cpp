#include "engine/matrix.h"

#include "base/tables.h"
#include "patch/catalogue.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kMappingOffset = 608;
constexpr int kMappingStride = 11;

// These two run without branches, which the sources' signs and sizes would
// make unpredictable, as plain scalar instructions (intrinsics would add
// vector set-up around each).
inline float finite_or_zero(float x)
{
#if defined(__SSE2__) && defined(__GNUC__)
    float mask = x - x; // NaN for NaN and inf, else 0
    __asm__("cmpeqss %1, %0" : "+x"(mask) : "x"(0.0f));
    __asm__("andps %1, %0" : "+x"(mask) : "x"(x));
    return mask;
#else
    return std::isfinite(x) ? x : 0.0f;
#endif
}

// lo < hi; NaN gives lo. maxss is exactly x > lo ? x : lo (lo when
// unordered), minss exactly x < hi ? x : hi.
inline float clampf(float x, float lo, float hi)
{
#if defined(__SSE2__) && defined(__GNUC__)
    __asm__("maxss %1, %0" : "+x"(x) : "xm"(lo));
    __asm__("minss %1, %0" : "+x"(x) : "xm"(hi));
    return x;
#else
    const float t = x > lo ? x : lo;
    return t < hi ? t : hi;
#endif
}

// Length in blocks and per-block fraction of a ramp at smoothing reading k
// (0..1), from the smoothing time table.
struct ramp_rate_t
{
    uint64_t steps;
    float recip;
};

inline ramp_rate_t ramp_rate(float k)
{
    const float z = k * 127.0f;
    const int j = synth_dsp_index(z, 127);
    const float g = z - (float) j;
    const float time =
        synth_dsp_smoothing_time_table[j] + (synth_dsp_smoothing_time_table[j + 1] - synth_dsp_smoothing_time_table[j]) * g;
    const float recip = synth_dsp_smoothing_recip_table[j] +
                        (synth_dsp_smoothing_recip_table[j + 1] - synth_dsp_smoothing_recip_table[j]) * g;
    return { time > 0.0f ? (uint64_t) time : 0u, recip };
}

// Smoothing rates of the unipolar reading of a plain byte (0..127): the matrix
// reads a smoothing byte per mapping and block, and most are plain.
struct smoothing_rates_t
{
    ramp_rate_t rate[128];
};

synth_param_readings_t make_param_readings()
{
    synth_param_readings_t r{};
    for (int b = 0; b < 128; ++b)
    {
        r.over_127[b] = (float) b / 127.0f;
        r.unipolar[b] = synth_dsp_unipolar((float) b);
        r.bipolar[b] = synth_dsp_bipolar((float) b);
    }
    return r;
}

smoothing_rates_t make_smoothing_rates()
{
    smoothing_rates_t r{};
    for (int b = 0; b < 128; ++b)
        r.rate[b] = ramp_rate(clampf(synth_dsp_unipolar((float) b), 0.0f, 1.0f));
    return r;
}

} // namespace

// Filled at start-up by the same arithmetic the readings use at run time.
const synth_param_readings_t synth_param_readings = make_param_readings();

namespace
{
const smoothing_rates_t kSmoothing = make_smoothing_rates();

// Blend of two 65-point curve tables at y = min(|u|, 1) * 63, which lies in
// 0..63: both tables are read at one index, and a blend weight of 0 (the
// linear curve) reads only the first.
inline float curve_lerp(const float* a, const float* b, float y, float t)
{
    const int i = (int) y;
    const float f = y - (float) i;
    const float va = a[i] + (a[i + 1] - a[i]) * f;
    if (t == 0.0f)
        return va;
    const float vb = b[i] + (b[i + 1] - b[i]) * f;
    return va + (vb - va) * t;
}

// Slot of parameter byte `byte`: the one already aimed at it, else the first
// free slot, which is claimed. -1 when all 32 are taken. A claimed byte
// holds its slot reference, so the slot it names is the only candidate.
int claim_parameter_slot(synth_matrix_block_t* b, uint8_t* byte)
{
    synth_mod_slots_t* s = &b->slots;
    const uint8_t old = *byte;
    if ((old & 0x80) != 0)
    {
        const int k = old & 0x7F;
        if (k < b->used && s->target[k] == byte)
            return k;
    }
    if (b->used >= SYNTH_MOD_SLOT_COUNT)
        return -1;
    const int i = b->used++;
    // Any byte a writer left is read by the byte rule, so the slot starts
    // from what the modules would have seen.
    s->target[i] = byte;
    s->extra[i] = old;
    s->value[i] = synth_dsp_param_byte(old, s);
    *byte = (uint8_t) (0x80 | i);
    return i;
}

int claim_extra_slot(synth_matrix_block_t* b, uint8_t module, uint8_t extra)
{
    synth_mod_slots_t* s = &b->slots;
    for (int i = 0; i < b->used; ++i)
        if (s->module[i] == module && s->extra[i] == extra)
            return i;
    if (b->used >= SYNTH_MOD_SLOT_COUNT)
        return -1;
    const int i = b->used++;
    s->module[i] = module;
    s->extra[i] = extra;
    s->value[i] = 0.0f;
    return i;
}

// True for a slot no mapping claimed; every slot after it is free too.
inline bool is_free(const synth_mod_slots_t* s, int i)
{
    return s->module[i] == SYNTH_MOD_SLOT_NO_MODULE && s->target[i] == nullptr;
}

// The destination of mapping code d, parameter byte p, in the live image:
// kind NONE when the code names no module or its type has no such
// destination. Remembered in `route` for the next blocks.
const synth_matrix_route_t& resolve_route(synth_matrix_route_t& route, const uint8_t* patch, uint8_t d, uint8_t p)
{
    if (route.valid != 0 && route.code == d && route.param == p &&
        (route.typed == 0 || patch[route.module_offset] == route.type_byte))
        return route;
    route = synth_matrix_route_t{};
    route.valid = 1;
    route.code = d;
    route.param = p;
    route.kind = METAPATCH_DESTINATION_NONE;
    metapatch_module_coords_t c;
    if (!metapatch_module_coords_of_code(d, &c) || c.section >= METAPATCH_SECTION_COUNT)
        return route;
    const metapatch_section_t& section = metapatch_sections[c.section];
    if (c.slot >= section.slot_count)
        return route;
    const uint8_t* section_bytes = patch + metapatch_section_offset[c.section];
    route.module_offset = (uint16_t) (metapatch_section_offset[c.section] + c.slot * metapatch_section_stride[c.section]);
    route.typed = section.typed ? 1 : 0;
    route.type_byte = patch[route.module_offset];
    const metapatch_module_type_t* type = metapatch_module_type(section_bytes, &section, c.slot);
    if (type == nullptr || type->destination_count == 0)
        return route;
    const metapatch_destination_t dest = metapatch_resolve_destination(type, p);
    route.kind = dest.kind;
    route.index = dest.index;
    return route;
}
inline float shape(float x, float min, float max, float curve)
{
    x = finite_or_zero(x);
    const float lo = min < max ? min : max;
    const float hi = min < max ? max : min;
    const float ax = std::fabs(x);
    float u;
    const float span = hi - lo;
    if (hi > lo)
        u = clampf(span == 1.0f ? ax - lo : (ax - lo) / span, 0.0f, 1.0f); // the full range divides by 1
    else
        u = ax >= hi ? 1.0f : 0.0f; // an empty range is a step at its bound
    if (max < min)
        u = 1.0f - u;

    // u is 0..1: the curve reads at u * 63 and the source's sign goes on the result.
    const float y = u * 63.0f;
    float v;
    if (curve >= 0.5f)
        v = curve_lerp(synth_dsp_curve_linear_table, synth_dsp_curve_exp_table, y, 2.0f * curve - 1.0f);
    else
        v = curve_lerp(synth_dsp_curve_log_table, synth_dsp_curve_linear_table, y, 2.0f * curve);
    return x < 0.0f && u > 0.0f ? -v : v;
}

// The six parameter readings of a mapping; the smoothing reading is 0..1
// either way, as the ramp needs it.
struct mapping_params_t
{
    float min, max, curve, k, amount, scale;
    const ramp_rate_t* rate; // of k, null when the smoothing byte is modulated
};

// The mapping's own parameters may be modulated by higher mappings; when
// none of the six is, all come straight from the tables.
inline mapping_params_t read_mapping_params(const uint8_t* rec, const synth_mod_slots_t* slots)
{
    const uint8_t smoothing = rec[METAPATCH_MAPPING_SMOOTHING];
    const uint8_t any = rec[METAPATCH_MAPPING_MIN] | rec[METAPATCH_MAPPING_MAX] | rec[METAPATCH_MAPPING_CURVE] |
                        smoothing | rec[METAPATCH_MAPPING_AMOUNT] | rec[METAPATCH_MAPPING_SCALE];
    const synth_param_readings_t& t = synth_param_readings;
    if ((any & 0x80) == 0)
        return { t.over_127[rec[METAPATCH_MAPPING_MIN]], t.over_127[rec[METAPATCH_MAPPING_MAX]],
                 t.unipolar[rec[METAPATCH_MAPPING_CURVE]], t.unipolar[smoothing],
                 t.bipolar[rec[METAPATCH_MAPPING_AMOUNT]], t.unipolar[rec[METAPATCH_MAPPING_SCALE]],
                 &kSmoothing.rate[smoothing] };
    return { synth_param_over_127(rec, METAPATCH_MAPPING_MIN, slots),
             synth_param_over_127(rec, METAPATCH_MAPPING_MAX, slots),
             synth_param_unipolar(rec, METAPATCH_MAPPING_CURVE, slots),
             synth_param_unipolar(rec, METAPATCH_MAPPING_SMOOTHING, slots),
             synth_param_bipolar(rec, METAPATCH_MAPPING_AMOUNT, slots),
             synth_param_unipolar(rec, METAPATCH_MAPPING_SCALE, slots),
             smoothing < 128 ? &kSmoothing.rate[smoothing] : nullptr };
}

// k is 0..1; `rate` is ramp_rate(k) when the caller has it at hand, else null.
inline float ramp_step(synth_ramp_t* r, float k, float target, const ramp_rate_t* rate)
{
    target = finite_or_zero(target);
    // Both finite exactly when (c - c) + (i - i) is 0: either part is NaN otherwise.
    if (!((r->current - r->current) + (r->increment - r->increment) == 0.0f))
    {
        // Recover from a state that something broke: jump to the target.
        r->current = target;
        r->increment = 0.0f;
        r->steps = 0;
    }
    if (k == r->smoothing && target == r->target)
    {
        if (r->steps != 0)
        {
            r->current += r->increment;
            --r->steps;
        }
        else
            r->current = target;
        return r->current;
    }
    r->smoothing = k;
    r->target = target;
    const ramp_rate_t q = rate != nullptr ? *rate : ramp_rate(k);
    if (q.steps == 0)
    {
        r->increment = 0.0f;
        r->steps = 0;
        r->current = target;
        return r->current;
    }
    r->increment = q.recip * (target - r->current);
    r->current += r->increment;
    r->steps = q.steps - 1;
    return r->current;
}

} // namespace

float synth_matrix_shape(float x, float min, float max, float curve) { return shape(x, min, max, curve); }

float synth_ramp_step(synth_ramp_t* r, float k, float target)
{
    return ramp_step(r, clampf(k, 0.0f, 1.0f), target, nullptr);
}

// Plain vector stores: as a memset the 416 cleared bytes cost a `rep stos`,
// whose start-up alone outlasts the stores. (Only GCC turns the loop into a
// memset call this way; clang knows no such attribute.)
#if defined(__GNUC__) && !defined(__clang__)
#define SYNTH_NO_MEMSET_LOOPS __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define SYNTH_NO_MEMSET_LOOPS
#endif
SYNTH_NO_MEMSET_LOOPS void synth_matrix_begin(synth_matrix_block_t* b)
{
    for (int i = 0; i < SYNTH_MOD_SLOT_COUNT; ++i)
    {
        b->slots.value[i] = 0.0f;
        b->slots.target[i] = nullptr;
        b->slots.extra[i] = 0;
        b->slots.module[i] = SYNTH_MOD_SLOT_NO_MODULE;
    }
    for (int x = 0; x < 4; ++x)
        b->cc_flags[x] = 0;
    b->used = 0;
    b->settle = 0;
}

void synth_matrix_run(synth_voice_t* voice, uint8_t* patch, synth_matrix_block_t* block)
{
    synth_mod_slots_t* slots = &block->slots;
    float* levels = voice->mapping_levels;
    const float* sources = voice->sources;

    for (int m = SYNTH_MOD_SLOT_COUNT - 1; m >= 0; --m)
    {
        if (levels != nullptr)
            levels[m] = 0.0f;
        uint8_t* rec = patch + kMappingOffset + m * kMappingStride;

        const uint8_t s = rec[METAPATCH_MAPPING_SOURCE];
        if (s < 1 || s >= SYNTH_SOURCE_COUNT)
            continue;
        const uint8_t d = rec[METAPATCH_MAPPING_DESTINATION_MODULE];
        if (d >= METAPATCH_MODULE_COUNT)
            continue;
        const synth_matrix_route_t& dest =
            resolve_route(voice->matrix_routes[m], patch, d, rec[METAPATCH_MAPPING_DESTINATION_PARAM]);

        int slot;
        bool parameter;
        if (dest.kind == METAPATCH_DESTINATION_PARAM)
        {
            slot = claim_parameter_slot(block, patch + dest.module_offset + dest.index);
            parameter = true;
        }
        else if (dest.kind == METAPATCH_DESTINATION_EXTRA)
        {
            slot = claim_extra_slot(block, d, dest.index);
            parameter = false;
            if (slot >= 0 && d == SYNTH_MATRIX_CODE_MACROS && dest.index < 4)
                block->cc_flags[dest.index] = 1;
        }
        else
            continue;
        if (slot < 0)
            continue;

        const mapping_params_t q = read_mapping_params(rec, slots);
        float amount = q.amount;

        const float v = shape(sources[s], q.min, q.max, q.curve);
        if (block->settle)
            voice->mapping_smoothers[m] = synth_ramp_t{ v, q.k, 0, 0.0f, v };
        const float w = ramp_step(&voice->mapping_smoothers[m], q.k, v, q.rate);

        const uint8_t side = rec[METAPATCH_MAPPING_SIDECHAIN];
        if (side >= 1 && side < SYNTH_SOURCE_COUNT)
        {
            const float side_amount = synth_param_bipolar(rec, METAPATCH_MAPPING_SIDECHAIN_AMOUNT, slots);
            amount = clampf(amount + side_amount * finite_or_zero(sources[side]), -1.0f, 1.0f);
        }

        const float o = amount * w * q.scale;
        if (levels != nullptr)
            levels[m] = o;
        if (parameter)
            slots->value[slot] = clampf(slots->value[slot] + o * 127.0f, 0.0f, 127.0f);
        else
            slots->value[slot] += o;
    }
}

bool synth_matrix_extra_value(const synth_mod_slots_t* s, uint8_t module, uint8_t extra, float* value)
{
    for (int i = 0; i < SYNTH_MOD_SLOT_COUNT; ++i)
        if (s->module[i] == module && s->extra[i] == extra && s->target[i] == nullptr)
        {
            *value = s->value[i];
            return true;
        }
    return false;
}

void synth_matrix_expressions(const synth_mod_slots_t* s, float out[5])
{
    // One pass for the four lookups: the first claimed slot of each of
    // (patch settings, 0) and (oscillator k, 0), as synth_matrix_extra_value finds it.
    bool mapped[4] = { false, false, false, false };
    float value[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < SYNTH_MOD_SLOT_COUNT && !is_free(s, i); ++i)
    {
        if (s->target[i] != nullptr || s->extra[i] != 0)
            continue;
        const uint8_t m = s->module[i];
        const int k = m == SYNTH_MATRIX_CODE_PATCH                                         ? 0
                      : m >= SYNTH_MATRIX_CODE_OSC_1 && m < SYNTH_MATRIX_CODE_OSC_1 + 3 ? 1 + m - SYNTH_MATRIX_CODE_OSC_1
                                                                                         : -1;
        if (k >= 0 && !mapped[k])
        {
            mapped[k] = true;
            value[k] = s->value[i];
        }
    }
    const bool voice_mapped = mapped[0];
    out[0] = 0.0f;
    out[1] = voice_mapped ? value[0] : 0.0f;
    for (int k = 0; k < 3; ++k)
        out[2 + k] = mapped[1 + k] ? value[1 + k] : voice_mapped ? 0.0f : 1.0f;
}

void synth_matrix_cc_outs(synth_voice_t* voice, const synth_matrix_block_t* b)
{
    for (uint8_t x = 0; x < 4; ++x)
    {
        float v = 0.0f;
        if (b->cc_flags[x] && synth_matrix_extra_value(&b->slots, SYNTH_MATRIX_CODE_MACROS, x, &v))
            v = clampf(v, 0.0f, 1.0f);
        else
            v = 0.0f;
        voice->cc_outs[x] = v;
    }
}

void synth_matrix_report_and_restore(synth_voice_t* voice, uint8_t* patch, const synth_matrix_block_t* b)
{
    const synth_mod_slots_t& s = b->slots;
    const int used = b->used; // read once: the byte stores below could otherwise alias it
    for (int i = used; i < SYNTH_MOD_SLOT_COUNT; ++i)
        voice->report_offsets[i] = SYNTH_REPORT_NONE;
    for (int i = 0; i < used; ++i)
    {
        if (s.module[i] == SYNTH_MOD_SLOT_NO_MODULE && s.target[i] != nullptr)
        {
            voice->report_offsets[i] = (uint16_t) (s.target[i] - patch);
            voice->report_values[i] = (uint8_t) clampf(s.value[i], 0.0f, 127.0f);
            *s.target[i] = s.extra[i];
        }
        else
            voice->report_offsets[i] = SYNTH_REPORT_NONE;
    }
}
