#include "engine/voice_control.h"

#include "engine/dsp_factories.h"
#include "engine/envelope.h"
#include "engine/matrix.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "engine/voice_modules.h"
#include "patch/catalogue.h"

#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int kGeneralStride = 16;
constexpr int kModOffset = 288, kModStride = 20;

// Parameters of the general modules read here.
enum : int
{
    kPatchSemitone = 2,
    kPatchFine = 3,
    kPatchGlideTime = 4,
    kPatchGlideType = 5,
    kArpMode = 0,
    kArpRate = 1,
    kArpGate = 2,
    kArpSwing = 3,
    kArpRepeats = 4,
    kArpDistance = 5,
    kArpOffset = 6,
    kArpEnabled = 7,
    kArpLatch = 2, // value of kArpEnabled
    kVelFollow = 11,
    kVelShape = 10,
    kMorph = 11
};

inline float finite_or_zero(float x) { return std::isfinite(x) ? x : 0.0f; }

inline float clampf(float x, float lo, float hi)
{
    if (!(x > lo))
        return lo;
    return x < hi ? x : hi;
}

inline const uint8_t* general(const uint8_t* patch, int slot) { return patch + slot * kGeneralStride; }

// The 14 macros from the matrix's record and its alternate, morphed: a raw
// byte of 127 and up reads 1.0, any other byte / 128 (a power of two, so the
// product is the quotient). Macros 1-11 are the matrix's bytes 0-10, macros
// 12-14 its bytes 12-14 (byte 11 is the morph); the alternate's are 0-13.
inline void morph_macros(const uint8_t* macros, const uint8_t* macros2, float* out, float morph)
{
#if defined(__SSE2__)
    // Four lanes at a time, the same operations as one by one (no rounding
    // differs): each record is 16 bytes, read whole.
    uint64_t lo, hi, lo2, hi2;
    std::memcpy(&lo, macros, 8);
    std::memcpy(&hi, macros + 8, 8);
    std::memcpy(&lo2, macros2, 8);
    std::memcpy(&hi2, macros2 + 8, 8);
    hi = (hi & 0xFFFFFFull) | ((hi >> 8) & ~0xFFFFFFull); // drop byte 11
    const __m128i a8 = _mm_set_epi64x((long long) hi, (long long) lo);
    const __m128i b8 = _mm_set_epi64x((long long) hi2, (long long) lo2);
    const __m128i zero = _mm_setzero_si128();
    const __m128i a16[2] = { _mm_unpacklo_epi8(a8, zero), _mm_unpackhi_epi8(a8, zero) };
    const __m128i b16[2] = { _mm_unpacklo_epi8(b8, zero), _mm_unpackhi_epi8(b8, zero) };
    const __m128i limit = _mm_set1_epi32(126);
    const __m128 one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(0.0078125f), w = _mm_set1_ps(morph);
    auto raw = [&](__m128i b32) {
        const __m128 full = _mm_castsi128_ps(_mm_cmpgt_epi32(b32, limit));
        const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(b32), scale);
        return _mm_or_ps(_mm_and_ps(full, one), _mm_andnot_ps(full, v));
    };
    __m128 r[4];
    for (int q = 0; q < 4; ++q)
    {
        const __m128i a32 = (q & 1) == 0 ? _mm_unpacklo_epi16(a16[q >> 1], zero) : _mm_unpackhi_epi16(a16[q >> 1], zero);
        const __m128i b32 = (q & 1) == 0 ? _mm_unpacklo_epi16(b16[q >> 1], zero) : _mm_unpackhi_epi16(b16[q >> 1], zero);
        const __m128 x = raw(a32), y = raw(b32);
        r[q] = _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(y, x), w));
    }
    _mm_storeu_ps(out, r[0]);
    _mm_storeu_ps(out + 4, r[1]);
    _mm_storeu_ps(out + 8, r[2]);
    _mm_storel_pi((__m64*) (out + 12), r[3]);
#else
    for (int m = 0; m < 14; ++m)
    {
        const uint8_t ab = macros[m < 11 ? m : m + 1], bb = macros2[m];
        const float x = ab >= 127 ? 1.0f : (float) ab * 0.0078125f;
        const float y = bb >= 127 ? 1.0f : (float) bb * 0.0078125f;
        out[m] = x + (y - x) * morph;
    }
#endif
}

struct pitch_context_t
{
    const uint8_t* note;
    const uint16_t* fraction;
    float transpose; // the patch's semitone and fine tune
    float bend;      // smoothed bend in semitones

    float tuned(int key) const
    {
        const int k = key < 0 ? 0 : key > 127 ? 127 : key;
        return (float) note[k] + (float) fraction[k] * (1.0f / 16384.0f);
    }
    // A played pitch: tuned key, bend and transposition, kept to 1..127.
    float played(int key) const { return clampf(tuned(key) + bend + transpose, 1.0f, 127.0f); }
};

// A key list of the control record; null pointers read as empty.
struct key_list_t
{
    const uint8_t* notes;
    const uint8_t* velocities;
    uint32_t count;
};

key_list_t list_of(const uint8_t* notes, const uint8_t* velocities, uint8_t count)
{
    key_list_t l{ notes, velocities, count > SYNTH_KEY_LIST_SIZE ? (uint32_t) SYNTH_KEY_LIST_SIZE : count };
    if (notes == nullptr || velocities == nullptr)
        l.count = 0;
    return l;
}

// ---------------------------------------------------------------------------
// 2. Clock divisions and sync reset
// ---------------------------------------------------------------------------
// Whether the block's clock starts its divisions again.
bool clock_resets(const synth_voice_t* v, const synth_voice_input_t* in, bool sync_reset)
{
    return sync_reset || in->transport_restart || v->sync_pending;
}

// Ticks since the divisions' start, as the block's clock step makes it.
uint32_t clock_ticks_since_start(const synth_voice_t* v, const synth_voice_input_t* in, bool sync_reset)
{
    return in->clock_ticks - (clock_resets(v, in, sync_reset) ? in->clock_ticks : v->sync_base);
}

uint32_t step_clock(synth_voice_t* v, const synth_voice_input_t* in, bool sync_reset)
{
    const uint32_t rel = clock_ticks_since_start(v, in, sync_reset);
    if (clock_resets(v, in, sync_reset))
    {
        v->sync_pending = 0;
        v->sync_base = in->clock_ticks;
        std::memset(v->sync_times, 0, sizeof v->sync_times);
    }
    for (int d = 0; d < SYNTH_SYNC_DIVISIONS; ++d)
    {
        if ((uint64_t) (uint32_t) (rel - v->sync_times[d]) >= synth_dsp_tempo_division_table[d])
        {
            v->sync_times[d] = rel;
            v->triggers[SYNTH_TRIGGER_SYNC_1 + d] = 1;
        }
    }
    v->clock_position = rel;
    return rel;
}

// ---------------------------------------------------------------------------
// 4. Arpeggiator
// ---------------------------------------------------------------------------
struct arp_params_t
{
    uint8_t mode;
    uint8_t rate;
    uint8_t enabled;
    uint8_t repeats;
    float gate_value;
    float swing;
    float distance;
    float offset;
};

void sort_by_note(const key_list_t& list, uint8_t* order)
{
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint8_t idx = (uint8_t) i;
        uint32_t j = i;
        while (j > 0 && list.notes[order[j - 1]] > list.notes[idx])
        {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = idx;
    }
}

void arp_step(synth_voice_t* v, const arp_params_t& p, const key_list_t& list, uint32_t rel)
{
    synth_arp_state_t& a = v->arp;
    a.last_step_tick = rel;
    const uint32_t random = synth_random_next(); // one draw per step, whatever the mode
    const uint64_t n = list.count;
    const uint64_t length = synth_arp_pattern_length(p.mode, n);
    if (length == 0)
    {
        a.step_counter = 0;
        a.repeat_counter = 0;
    }
    else
    {
        if (a.step_counter >= length)
        {
            a.step_counter = 0;
            const uint64_t repeats = p.repeats == 0 ? 1 : p.repeats; // 0 plays once, like 1
            if (++a.repeat_counter >= repeats)
                a.repeat_counter = 0;
        }
        const int64_t offset = p.offset < 127.0f ? (int64_t) (p.offset / 8.0f - 8.0f) : 8;
        const int64_t len = (int64_t) length;
        int64_t k = (offset + (int64_t) a.step_counter) % len;
        if (k < 0)
            k += len;

        uint32_t position;
        if (n < 2)
            position = 0;
        else if (p.mode == SYNTH_ARP_MODE_ORDER)
            position = (uint32_t) synth_arp_order_index(p.mode, (uint64_t) k, n);
        else if (p.mode == SYNTH_ARP_MODE_RANDOM)
            position = (random >> 16) % (uint32_t) n;
        else
        {
            uint8_t order[SYNTH_KEY_LIST_SIZE];
            sort_by_note(list, order);
            position = order[synth_arp_order_index(p.mode, (uint64_t) k, n)];
        }
        const int64_t step = (int64_t) (int8_t) (int) (p.distance - 64.0f);
        int64_t note = (int64_t) list.notes[position] + step * (int64_t) a.repeat_counter;
        note = note < 0 ? 0 : note > 127 ? 127 : note;
        a.note = (uint8_t) note;
        a.velocity = list.velocities[position] < 127 ? list.velocities[position] : 127;
    }
    if (p.rate < SYNTH_ARP_RATE_TRIGGER)
        v->triggers[SYNTH_TRIGGER_ARP_STEP] = 1;
}

// The arpeggiator's parameters from its record and the block's slots.
arp_params_t arp_params(const uint8_t* arp_rec, const synth_mod_slots_t* slots)
{
    arp_params_t ap;
    ap.mode = arp_rec[kArpMode] < SYNTH_ARP_MODE_OFF ? arp_rec[kArpMode] : SYNTH_ARP_MODE_OFF;
    ap.rate = arp_rec[kArpRate];
    ap.enabled = arp_rec[kArpEnabled];
    ap.repeats = arp_rec[kArpRepeats];
    ap.gate_value = synth_dsp_param(arp_rec, kArpGate, slots);
    ap.swing = synth_param_bipolar(arp_rec, kArpSwing, slots);
    ap.distance = synth_dsp_param(arp_rec, kArpDistance, slots);
    ap.offset = synth_dsp_param(arp_rec, kArpOffset, slots);
    return ap;
}

// The keys the arpeggiator plays: the latched ones in latch mode.
key_list_t arp_keys(const synth_voice_input_t* in, uint8_t enabled)
{
    return enabled == kArpLatch ? list_of(in->latched_notes, in->latched_velocities, in->latched_count)
                                : list_of(in->held_notes, in->held_velocities, in->held_count);
}

// What the arpeggiator does in a block. It runs whether or not it is enabled
// (a disabled one's steps still draw), so a step here is a random draw.
enum class arp_move_t
{
    waits,  // for its step trigger: the gate is open only in the block of a step
    starts, // a step at position 0 of the pattern
    stops,  // no key left
    steps,
    holds
};

// From the rate and swing of its parameters (all it reads of them).
arp_move_t arp_move(const synth_arp_state_t& a, uint8_t rate, float swing, uint32_t keys, uint32_t rel,
                    bool remembered_step)
{
    uint64_t div = 0;
    if (rate < SYNTH_ARP_RATE_TRIGGER)
        div = synth_dsp_tempo_division_table[rate];
    else if (!remembered_step)
        return arp_move_t::waits;
    if (!a.running && keys != 0)
        return arp_move_t::starts;
    if (a.running && keys == 0)
        return arp_move_t::stops;
    if (!a.running)
        return arp_move_t::holds;
    float s = swing;
    if (a.swing_phase == 0)
        s = -s;
    const float interval = (float) div * (1.0f - s);
    return (uint32_t) interval <= (uint32_t) (rel - a.last_step_tick) ? arp_move_t::steps : arp_move_t::holds;
}

// Returns the arpeggiator gate of the block.
bool run_arpeggiator(synth_voice_t* v, const synth_voice_input_t* in, const arp_params_t& p, uint32_t rel,
                     bool remembered_step)
{
    synth_arp_state_t& a = v->arp;
    const key_list_t list = arp_keys(in, p.enabled);
    const uint32_t n = list.count;
    const arp_move_t move = arp_move(a, p.rate, p.swing, n, rel, remembered_step);
    if (move == arp_move_t::waits)
        return false;
    float gate_length = 0.0f;
    if (p.rate < SYNTH_ARP_RATE_TRIGGER)
    {
        const uint64_t div = synth_dsp_tempo_division_table[p.rate];
        const float g = p.gate_value < 127.0f ? p.gate_value / 64.0f : 2.0f;
        gate_length = (float) div * g;
    }
    switch (move)
    {
    case arp_move_t::starts:
        // The start step plays position 0 of the pattern and leaves the swing phase.
        a = synth_arp_state_t{};
        a.running = 1;
        a.step_counter = 0;
        arp_step(v, p, list, rel);
        break;
    case arp_move_t::stops:
        a.running = 0;
        a.gate = 0;
        a.has_notes = 0;
        return false;
    case arp_move_t::steps:
        ++a.step_counter;
        a.swing_phase ^= 1;
        arp_step(v, p, list, rel);
        break;
    default:
        break;
    }
    const bool open = a.running && (uint32_t) (rel - a.last_step_tick) <= (uint32_t) gate_length;
    a.gate = open ? 1 : 0;
    a.has_notes = n != 0 ? 1 : 0;
    return open;
}

// ---------------------------------------------------------------------------
// 8. Velocity envelope
// ---------------------------------------------------------------------------
float step_velocity_envelope(synth_voice_t* v, const uint8_t* rec, const synth_mod_slots_t* slots, float velocity,
                             bool gate)
{
    float f;
    switch (rec[kVelFollow])
    {
    case 2: f = 1.0f; break;
    case 1: f = 0.0078125f; break;
    default: f = velocity * 1.0079365f - 0.007936507f; f = f > 0.0f ? f : 0.0f; break;
    }
    auto u = [&](int k) { return synth_param_unipolar(rec, k, slots); };
    auto lerp = [f](float lo, float hi) { return lo + (hi - lo) * f; };
    const float shape = synth_param_over_127(rec, kVelShape, slots);

    synth_dsp_envelope_table_t& t = v->velocity_envelope_table;
    t.segments[0].time = lerp(u(4), u(0));
    t.segments[1].level = lerp(u(9), u(8));
    t.segments[1].time = lerp(u(5), u(1));
    t.segments[2].level = lerp(u(6), u(2));
    t.segments[2].time = lerp(u(7), u(3));
    for (int i = 0; i < 3; ++i)
        t.segments[i].shape = shape;
    v->velocity_envelope_state.table = &t;
    return synth_dsp_envelope_step(&v->velocity_envelope_state, gate, false, nullptr);
}

// Modulator slots holding a type, one bit per slot.
inline uint32_t typed_modulators(const uint8_t* patch)
{
    uint32_t typed = 0;
#pragma GCC unroll 16
    for (int i = 0; i < SYNTH_MOD_SLOTS; ++i)
    {
        const uint32_t t = (uint8_t) (patch[kModOffset + i * kModStride] - 1);
        typed |= (uint32_t) (t < METAPATCH_MOD_TYPE_COUNT - 1u) << i;
    }
    return typed;
}

void run_modulators(synth_voice_t* v, const synth_control_io_t* io)
{
    float* outs = v->sources + SYNTH_SOURCE_MODULATOR_1;
    // Slots run in order; an empty slot's output turns 0 in its turn (the
    // object stays for the type's return), so the modulators before it still
    // read its last value. The empty slots between two typed ones are cleared
    // together just before the later one runs.
    int next = 0;
    for (uint32_t typed = typed_modulators(io->patch); typed != 0; typed &= typed - 1)
    {
        const int i = std::countr_zero(typed);
        for (; next < i; ++next)
            outs[next] = 0.0f;
        next = i + 1;
        const uint8_t* rec = io->patch + kModOffset + i * kModStride;
        float& out = outs[i];
        synth_dsp_mod* mod = synth_voice_build_mod(v, i, rec[0]);
        if (mod == nullptr)
        {
            out = 0.0f;
            continue;
        }
        synth_dsp_mod_context_t c;
        c.out = 0.0f;
        c.record = rec;
        c.module_code = (uint8_t) (16 + i);
        for (int a = 0; a < SYNTH_AUDIO_COUNT; ++a)
            c.audio[a] = io->audio[a];
        c.sources = v->sources;
        c.triggers = v->triggers;
        c.gates = v->gates;
        c.pitches = v->pitches;
        c.slots = io->slots;
        c.clock_ticks = v->clock_position;
        c.settle = io->settle;
        mod->process(&c);
        // At once, so later modulators of the block read it; a non-finite
        // output never reaches the sources.
        out = finite_or_zero(c.out);
    }
    for (; next < SYNTH_MOD_SLOTS; ++next)
        outs[next] = 0.0f;
}
} // namespace

uint64_t synth_arp_pattern_length(uint8_t mode, uint64_t n)
{
    if (mode >= SYNTH_ARP_MODE_OFF)
        return 0;
    if (n < 2)
        return n;
    switch (mode)
    {
    case 2: case 3: case 8: case 9: case 11: return 2 * n - 2;
    case 4: case 5: return 2 * n;
    case 10: case 12: return 4 * n - 8;
    default: return n; // up, down, converge, diverge, order, random
    }
}

uint64_t synth_arp_order_index(uint8_t mode, uint64_t k_, uint64_t n_)
{
    if (n_ < 2)
        return 0;
    const int64_t k = (int64_t) k_, n = (int64_t) n_;
    int64_t i;
    switch (mode)
    {
    case 0: i = k; break;
    case 1: i = n - 1 - k; break;
    case 2: i = k < n ? k : 2 * n - 2 - k; break;
    case 3: i = k < n ? n - 1 - k : k - n + 1; break;
    case 4: i = k < n ? k : 2 * n - 1 - k; break;
    case 5: i = k < n ? n - 1 - k : k - n; break;
    case 6: i = k % 2 == 0 ? k / 2 : n - 1 - k / 2; break;
    case 7:
    {
        const int64_t q = n - 1 - k, h = q / 2;
        i = q % 2 == 0 ? h : n - 1 - h;
        break;
    }
    case 8:
        if (k < n)
            i = k % 2 == 0 ? k / 2 : n - 1 - k / 2;
        else
        {
            const int64_t h = n - (k + 3) / 2; // ceil((k + 2) / 2)
            i = k % 2 == 0 ? h : n - 1 - h;
        }
        break;
    case 9: i = k % 2 == 0 ? 0 : k / 2 + 1; break;
    case 10:
        if (k % 2 == 0)
            i = 0;
        else
        {
            const int64_t h = k / 2;
            i = h < n - 1 ? h + 1 : 2 * n - h - 3;
        }
        break;
    case 11: i = k % 2 == 0 ? k / 2 : n - 1; break;
    case 12:
        if (k % 2 == 0)
        {
            const int64_t h = k / 2;
            i = h < n - 1 ? h : 2 * n - h - 3;
        }
        else
            i = n - 1;
        break;
    default: i = k; break; // order: the list position itself
    }
    // Positions outside the pattern (a caller's k beyond its length) stay in the list.
    return (uint64_t) (i < 0 ? 0 : i >= n ? n - 1 : i);
}

bool synth_voice_control_may_draw(const synth_voice_t* v, const synth_voice_input_t* in, const uint8_t* patch,
                                  const synth_mod_slots_t* slots)
{
    for (int i = 0; i < SYNTH_MOD_SLOTS; ++i)
        if (synth_dsp_mod_may_draw(patch[kModOffset + i * kModStride]))
            return true;
    // The arpeggiator's step as the block's control layer will judge it, from
    // the trigger flags and the clock it will read.
    const uint8_t* arp_rec = general(patch, METAPATCH_GENERAL_ARP);
    const uint32_t rel = clock_ticks_since_start(v, in, v->triggers[SYNTH_TRIGGER_SYNC_RESET] != 0);
    const arp_move_t move =
        arp_move(v->arp, arp_rec[kArpRate], synth_param_bipolar(arp_rec, kArpSwing, slots),
                 arp_keys(in, arp_rec[kArpEnabled]).count, rel, v->triggers[SYNTH_TRIGGER_ARP_STEP] != 0);
    return move == arp_move_t::starts || move == arp_move_t::steps;
}

bool synth_voice_control(synth_voice_t* v, const synth_control_io_t* io)
{
    const synth_voice_input_t* in = io->input;
    const uint8_t* patch = io->patch;
    const synth_mod_slots_t* slots = io->slots;
    const uint8_t* settings = general(patch, METAPATCH_GENERAL_PATCH);
    const uint8_t* arp_rec = general(patch, METAPATCH_GENERAL_ARP);

    // 1. Trigger flags of the previous block.
    const bool remembered_step = v->triggers[SYNTH_TRIGGER_ARP_STEP] != 0;
    const bool remembered_sync = v->triggers[SYNTH_TRIGGER_SYNC_RESET] != 0;
    std::memset(v->triggers, 0, sizeof v->triggers);

    // 2. Clock and sync.
    const uint32_t rel = step_clock(v, in, remembered_sync);

    // 3. Controller gate, with the delayed gate D of expression input.
    const bool expression_active = in->expression_active != 0;
    const float velocity = clampf(finite_or_zero(in->velocity), 0.0f, 1.0f);
    float level = expression_active ? clampf(finite_or_zero(in->expression), 0.0f, 1.0f) : velocity;
    const bool G = level > 0.0f && in->held_count != 0;
    synth_gate_delay_t& gd = v->gate_delay;
    const bool G_prev = gd.previous_gate != 0;
    const bool D_prev = gd.delayed_gate != 0;
    bool D = D_prev;
    if (!expression_active)
    {
        D = G;
        gd.counter = 0;
    }
    else if (G && !G_prev)
        gd.counter = 1;
    else if (!G && G_prev)
    {
        gd.counter = 0;
        D = false;
    }
    else if (gd.counter != 0)
    {
        if (gd.counter >= gd.delay)
        {
            D = true;
            gd.counter = 0;
        }
        else
            ++gd.counter;
    }
    gd.previous_gate = G ? 1 : 0;
    gd.delayed_gate = D ? 1 : 0;
    const bool G_rose = G && !G_prev;
    const bool D_rose = D && !D_prev;
    const bool D_fell = !D && D_prev;
    const bool N = in->new_note != 0 && !expression_active;

    // 4. Arpeggiator.
    const arp_params_t ap = arp_params(arp_rec, slots);
    const bool arp_gate = run_arpeggiator(v, in, ap, rel, remembered_step);

    // 5. Effective gate and note.
    uint8_t& current = v->note_history[0];
    bool g;
    int candidate;
    const float arp_velocity = (float) v->arp.velocity / 127.0f;
    if (ap.enabled == 0)
    {
        g = D;
        candidate = in->key;
    }
    else
    {
        g = arp_gate;
        level = arp_velocity;
        candidate = v->arp.note != 0 ? v->arp.note : in->key;
    }
    v->gates[SYNTH_GATE_ARP] = arp_gate ? 1 : 0;
    v->sources[SYNTH_SOURCE_ARP_VELOCITY] = arp_gate ? arp_velocity : 0.0f;
    if (!g)
    {
        level = 0.0f;
        candidate = current;
    }
    candidate = candidate > 127 ? 127 : candidate;
    v->sources[SYNTH_SOURCE_EXPRESSION] = level;

    // 6. Note events.
    const bool T_new = (D && D_rose) || N;
    const bool changed = candidate != current;
    const bool event = (g && changed) || T_new;
    if (event)
    {
        v->note_history[2] = v->note_history[1];
        v->note_history[1] = current;
        current = (uint8_t) candidate;
    }

    // 7. Pitch, glide and bend.
    pitch_context_t pc;
    pc.note = io->tuning_note;
    pc.fraction = io->tuning_fraction;
    pc.transpose = synth_dsp_param(settings, kPatchSemitone, slots) - 64.0f +
                   synth_param_bipolar(settings, kPatchFine, slots);
    pc.bend = 0.0f;
    const float target = clampf(pc.tuned(current) + pc.transpose, 1.0f, 127.0f);
    synth_glide_t& glide = v->glide;
    if (in->new_note || G_rose || T_new || io->settle)
    {
        glide.ramp.current = target;
        glide.pitch = target;
        glide.ramp.steps = 0;
    }
    const float k = clampf(synth_param_unipolar(settings, kPatchGlideTime, slots), 0.0f, 1.0f);
    const float ramp_pitch = synth_ramp_step(&glide.ramp, k, target);
    glide.coefficient = synth_dsp_table_lerp(synth_dsp_glide_coef_table, k * 127.0f);
    if (!std::isfinite(glide.pitch))
        glide.pitch = target;
    glide.pitch = synth_dsp_smooth(glide.pitch, target, glide.coefficient);
    const float P = settings[kPatchGlideType] == 0 ? glide.pitch : ramp_pitch;

    const float control_bend = clampf(finite_or_zero(in->bend), -1.0f, 1.0f);
    const float control_semitones = finite_or_zero(in->bend_semitones);
    if (!std::isfinite(v->smoothed_bend) || io->settle)
        v->smoothed_bend = control_bend;
    if (!std::isfinite(v->smoothed_bend_semitones) || io->settle)
        v->smoothed_bend_semitones = control_semitones;
    v->smoothed_bend = synth_dsp_smooth(v->smoothed_bend, control_bend, SYNTH_SMOOTH_BEND);
    v->smoothed_bend_semitones = synth_dsp_smooth(v->smoothed_bend_semitones, control_semitones, SYNTH_SMOOTH_BEND);
    const float bs = v->smoothed_bend_semitones;
    pc.bend = bs;
    v->sources[SYNTH_SOURCE_BEND] = v->smoothed_bend;
    v->sources[SYNTH_SOURCE_PITCH] = (P + bs) / 127.0f;
    v->sources[SYNTH_SOURCE_PITCH_CLASS] = (float) (current % 12) / 11.0f;
    v->pitches[SYNTH_PITCH_FIXED] = 64.0f;
    v->pitches[SYNTH_PITCH_CONTROLLER] = P + bs;
    v->pitches[SYNTH_PITCH_PREVIOUS] = pc.played(v->note_history[1]);
    v->pitches[SYNTH_PITCH_PENULTIMATE] = pc.played(v->note_history[2]);
    v->pitches[SYNTH_PITCH_ARP] = pc.played(v->arp.note);

    v->gates[SYNTH_GATE_CONTROLLER] = g ? 1 : 0;
    v->triggers[SYNTH_TRIGGER_MONO] = event ? 1 : 0;
    v->triggers[SYNTH_TRIGGER_LEGATO] = T_new ? 1 : 0;
    v->triggers[SYNTH_TRIGGER_NOTE_PLAYED] = event && io->block_counter == (uint32_t) in->note_on_time ? 1 : 0;
    v->triggers[SYNTH_TRIGGER_LAST_NOTE_RELEASED] = D_fell ? 1 : 0;
    v->triggers[SYNTH_TRIGGER_NOTE_TRANSITION] = changed && !(G_rose || T_new) ? 1 : 0;

    // 8. Velocity envelope.
    if (g)
        v->held_velocity = ap.enabled != 0 ? arp_velocity : velocity;
    const float envelope = step_velocity_envelope(v, general(patch, METAPATCH_GENERAL_VELOCITY_ENVELOPE), slots,
                                                  v->held_velocity, g);
    v->sources[SYNTH_SOURCE_VELOCITY_ENVELOPE] = envelope;
    if (!expression_active)
        v->sources[SYNTH_SOURCE_EXPRESSION] = envelope;

    // 9. Controls and hold pedal.
    for (int c = 0; c < 4; ++c)
        v->sources[SYNTH_SOURCE_CONTROL_A + c] = finite_or_zero(in->controls[c]);
    v->gates[SYNTH_GATE_HOLD_PEDAL] = in->hold ? 1 : 0;
    v->sources[SYNTH_SOURCE_HOLD_PEDAL] = in->hold ? 1.0f : 0.0f;

    // 10. Lowest and highest held keys.
    const key_list_t held = list_of(in->held_notes, in->held_velocities, in->held_count);
    int lowest = 127, highest = 0;
    for (uint32_t i = 0; i < held.count; ++i)
    {
        const int key = held.notes[i];
        lowest = key < lowest ? key : lowest;
        highest = key > highest ? key : highest;
    }
    v->pitches[SYNTH_PITCH_LOWEST] = pc.played(lowest);
    v->pitches[SYNTH_PITCH_HIGHEST] = pc.played(highest);

    // 11. Chord notes.
    for (int i = 0; i < SYNTH_CHORD_SIZE; ++i)
    {
        const uint8_t chord_velocity =
            in->chord_velocities != nullptr && in->chord_notes != nullptr ? in->chord_velocities[i] : 0;
        if (chord_velocity != 0)
            v->pitches[SYNTH_PITCH_CHORD_1 + i] = pc.played(in->chord_notes[i]);
        v->gates[SYNTH_GATE_CHORD_1 + i] = chord_velocity != 0 ? 1 : 0;
        v->sources[SYNTH_SOURCE_CHORD_VELOCITY_1 + i] = (float) chord_velocity / 127.0f;
    }

    // 12. Macros, morphed between the matrix and its alternate.
    const uint8_t* macros = general(patch, METAPATCH_GENERAL_MACROS);
    const uint8_t* macros2 = general(patch, METAPATCH_GENERAL_MACROS2);
    const float morph = synth_param_unipolar(macros, kMorph, slots);
    morph_macros(macros, macros2, v->sources + SYNTH_SOURCE_MACRO_1, morph);

    // 13. Modulators.
    run_modulators(v, io);

    v->previous_gates[0] = D ? 1 : 0;
    v->previous_gates[1] = g ? 1 : 0;
    return g;
}
