#include "dsp/fx/resonators_reverb.h"

#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"
#include "engine/block_ops.h"
#include "engine/lane_transpose.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
constexpr float POSITION_SMOOTHING = 0.9727385f;
constexpr int SEND_BYTE = 2, DRY_WET_BYTE = 3;

// Output limiter of the resonators: a level follower (fast up, slow down)
// scales the sum to 0.8 of full scale once the level passes 1, then the
// rational saturator, without the hard limit at +-3. The follower's
// recursion comes first (follow), then gain and saturator (saturate) in a
// loop the compiler vectorises.
void follow(float* level, const float* x, float* levels)
{
    float l = *level;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        l = synth_dsp_resonator_follow(l, std::fabs(x[n]));
        levels[n] = l;
    }
    *level = l;
}

// The level's floor of 1 is a bit select: as a plain select the compiler
// would turn 0.8 / 1 into a constant and put the division under a branch,
// which it does not vectorise.
SYNTH_VECTOR_CLONES void saturate(const float* __restrict levels, float* __restrict x)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const uint32_t above = levels[n] > 1.0f ? ~0u : 0u;
        const float floor1 = std::bit_cast<float>((std::bit_cast<uint32_t>(levels[n]) & above) |
                                                  (std::bit_cast<uint32_t>(1.0f) & ~above));
        const float y = x[n] * (0.8f / floor1);
        const float y2 = y * y;
        x[n] = y * (y2 + 27.0f) / (9.0f * y2 + 27.0f);
    }
}

void limit(float* level, float* x)
{
    float levels[SYNTH_BLOCK_SIZE];
    follow(level, x, levels);
    saturate(levels, x);
}

// The followers of up to 16 limiters side by side, one per lane: each
// lane's steps are synth_dsp_resonator_follow()'s, with its branch as a
// select. level[l] is limiter l's; x[n][l], its sample n, becomes its level
// after that sample.
void follow_lanes(float* level, float (*x)[SYNTH_LANES])
{
    typedef float f4 __attribute__((vector_size(16)));
    typedef uint32_t u4 __attribute__((vector_size(16)));
    constexpr int V = SYNTH_LANES / 4;
    const u4 magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu}; // fabs() as a bit mask
    const f4 up = {0.05f, 0.05f, 0.05f, 0.05f}, down = {0.00002f, 0.00002f, 0.00002f, 0.00002f};
    const f4 zero = {};
    f4 l[V];
    std::memcpy(l, level, sizeof l);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        f4 m[V];
        std::memcpy(m, x[n], sizeof m);
        for (int v = 0; v < V; ++v)
        {
            const f4 d = (f4) ((u4) m[v] & magnitude) - l[v];
            l[v] = l[v] + d * (d > zero ? up : down);
        }
        std::memcpy(x[n], l, sizeof l);
    }
    std::memcpy(level, l, sizeof l);
}

// The first part of either resonator's block, up to its voices: the
// parameters, the voice rotation, the send. The send lands in `excitation`
// (the mono input buffer, free work space by now) and wet (the context's
// scratch) is cleared for the voices' sum; reset(i) makes voice i a new core.
struct resonate_start_t
{
    float* bus;
    float* wet;
    const float* excitation;
    int active;
    float increment; // the active voice's
};

template <class Resonator, class Reset>
resonate_start_t resonate_begin(Resonator& r, synth_dsp_fx_context_t* c, int voice_count, Reset reset)
{
    const uint8_t* rec = c->record;
    const synth_mod_slots_t* slots = c->slots;
    float* bus = synth_dsp_fx_bus(c, rec[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);

    const float note = synth_dsp_fx_tuned_note(rec[Resonator::PITCH_SOURCE_BYTE], rec[Resonator::SEMITONE_BYTE],
                                               rec[Resonator::FINE_BYTE], c);
    const float f = synth_dsp_note_increment(note);
    if (c->triggers[SYNTH_TRIGGER_MONO] != 0)
        ++r.voice_counter;

    const auto smooth = [c, rec, slots](float& state, int byte, float coefficient) {
        state = synth_dsp_fx_smooth(c, state, synth_dsp_param_unipolar(rec, byte, slots), coefficient);
    };
    smooth(r.structure, Resonator::STRUCTURE_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    smooth(r.brightness, Resonator::BRIGHTNESS_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    smooth(r.damping, Resonator::DAMPING_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    smooth(r.position, Resonator::POSITION_BYTE, POSITION_SMOOTHING);

    if (voice_count != r.voices_in_use)
    {
        r.voices_in_use = voice_count;
        for (int i = 0; i < Resonator::MAX_VOICES; ++i)
            reset(i);
    }

    float* wet = c->scratch;
    synth_dsp_fx_send(c, &r.send_gain, synth_dsp_param_unipolar(rec, SEND_BYTE, slots), bus, wet);
    float* excitation = synth_dsp_fx_mono_work(c);
    std::memcpy(excitation, wet, sizeof(float) * SYNTH_BLOCK_SIZE);
    std::memset(wet, 0, sizeof(float) * SYNTH_BLOCK_SIZE);
    return {bus, wet, excitation, (int) (r.voice_counter % (uint64_t) voice_count), f};
}

// Voice i's increment this block; 0 for a voice never active yet, which
// stays silent.
template <class Resonator>
float voice_increment(const Resonator& r, const resonate_start_t& b, int i)
{
    return i == b.active ? b.increment : r.increments[i];
}

void add_to(float* __restrict wet, const float* __restrict out)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        wet[n] += out[n];
}
} // namespace

// ---------------------------------------------------------------------------
// Reverb
// ---------------------------------------------------------------------------
void synth_dsp_fx_reverb::init(void* scratch)
{
    std::memset(scratch, 0, scratch_bytes);
    synth_dsp_reverb_init(&core, static_cast<float*>(scratch));
}

void synth_dsp_fx_reverb::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* rec = c->record;
    const synth_mod_slots_t* slots = c->slots;
    float* bus = synth_dsp_fx_bus(c, rec[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);
    float* wet = c->scratch;
    synth_dsp_fx_send(c, &send_gain, synth_dsp_param_unipolar(rec, SEND_BYTE, slots), bus, wet);
    const float time = synth_dsp_param_unipolar(rec, TIME_BYTE, slots),
                diffusion = synth_dsp_param_unipolar(rec, DIFFUSION_BYTE, slots),
                damping = synth_dsp_param_unipolar(rec, DAMPING_BYTE, slots);
    if (c->settle)
        synth_dsp_reverb_settle(&core, time, diffusion, damping);
    synth_dsp_reverb_core(&core, wet, wet, time, diffusion, damping);
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(rec, DRY_WET_BYTE, slots), bus, wet);
}

// ---------------------------------------------------------------------------
// Modal resonator
// ---------------------------------------------------------------------------
void synth_dsp_fx_modal_resonator::process(synth_dsp_fx_context_t* c)
{
    const uint32_t quality = synth_dsp_fx_modal_quality_index(c->record[QUALITY_BYTE]);
    const int voice_count = synth_dsp_fx_resonator_voice_count(c->record[VOICES_BYTE], 3);
    const resonate_start_t b =
        resonate_begin(*this, c, voice_count, [this](int i) { voices[i] = synth_dsp_modal_resonator_state_t{}; });
    for (int i = 0; i < voice_count; ++i)
    {
        const float increment = voice_increment(*this, b, i);
        if (increment == 0.0f)
            continue;
        synth_dsp_modal_resonator_core(&voices[i], i == b.active ? b.excitation : c->zero, c->scratch2[0],
                                       c->scratch2[1], quality, increment, structure, brightness, damping, position,
                                       0.0f);
        add_to(b.wet, c->scratch2[1]);
    }
    increments[b.active] = b.increment;

    limit(&level, b.wet);
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(c->record, DRY_WET_BYTE, c->slots), b.bus, b.wet);
}

// ---------------------------------------------------------------------------
// String resonator
// ---------------------------------------------------------------------------
namespace
{
float* string_ring(unsigned char* share, int k)
{
    return reinterpret_cast<float*>(share + synth_dsp_fx_string_resonator::VOICE_BYTES * (size_t) k);
}

float* string_line(unsigned char* share, int k)
{
    return string_ring(share, k) + synth_dsp_string_ring_size;
}

// Where the k-th running voice's 48 floats wait for the group function.
float* waiting(const synth_dsp_fx_context_t* c, int k)
{
    return k < 2 ? c->scratch2[k] : c->scratch;
}
} // namespace

void synth_dsp_fx_string_resonator::init(void* scratch)
{
    share = static_cast<unsigned char*>(scratch);
    std::memset(share, 0, scratch_bytes);
    for (int k = 0; k < MAX_VOICES; ++k)
        synth_dsp_string_resonator_reset(&voices[k], string_ring(share, k), string_line(share, k));
}

void synth_dsp_fx_string_resonator::begin_block(synth_dsp_fx_context_t* c)
{
    const int voice_count = synth_dsp_fx_resonator_voice_count(c->record[VOICES_BYTE], 2);
    const resonate_start_t b = resonate_begin(*this, c, voice_count, [this](int i) {
        synth_dsp_string_resonator_reset(&voices[i], string_ring(share, i), string_line(share, i));
    });
    running = 0;
    for (int i = 0; i < voice_count; ++i)
    {
        const float increment = voice_increment(*this, b, i);
        if (increment == 0.0f)
            continue;
        running_t& v = run[running];
        float* x = waiting(c, running++);
        synth_dsp_string_block_t blk;
        synth_dsp_string_resonator_begin(&voices[i], &blk, i == b.active ? b.excitation : c->zero, x, increment,
                                         structure, brightness, 1.0f - damping, position, 0.0f);
        v.voice = (uint8_t) i;
        v.in_lanes = synth_dsp_string_resonator_lane_form(&blk);
        if (v.in_lanes)
        {
            v.pickup = blk.pickup;
            v.last_input = blk.last_input;
            v.ai = blk.ai;
            v.jitter_later = blk.jitter_later;
            if (v.jitter_later)
                std::memcpy(v.jitter_in, blk.jitter_in, sizeof v.jitter_in);
        }
        else
        {
            // The rarer forms run alone, here; their work is done with by
            // the time the end writes over it.
            synth_dsp_string_resonator_loop(&voices[i], &blk);
            synth_dsp_string_resonator_end(&voices[i], &blk, x);
        }
    }
    increments[b.active] = b.increment;
    bus = b.bus;
    mix_target = synth_dsp_param_unipolar(c->record, DRY_WET_BYTE, c->slots);
}

// Alone, each voice's string runs begin, loop and end in a row (the core),
// which gives what begin_block and the group function give, at a lone
// instance's best speed.
void synth_dsp_fx_string_resonator::process(synth_dsp_fx_context_t* c)
{
    const int voice_count = synth_dsp_fx_resonator_voice_count(c->record[VOICES_BYTE], 2);
    const resonate_start_t b = resonate_begin(*this, c, voice_count, [this](int i) {
        synth_dsp_string_resonator_reset(&voices[i], string_ring(share, i), string_line(share, i));
    });
    for (int i = 0; i < voice_count; ++i)
    {
        const float increment = voice_increment(*this, b, i);
        if (increment == 0.0f)
            continue;
        synth_dsp_string_resonator_core(&voices[i], i == b.active ? b.excitation : c->zero, c->scratch2[0],
                                        c->scratch2[1], increment, structure, brightness, 1.0f - damping, position,
                                        0.0f);
        add_to(b.wet, c->scratch2[1]);
    }
    increments[b.active] = b.increment;

    limit(&level, b.wet);
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(c->record, DRY_WET_BYTE, c->slots), b.bus, b.wet);
}

void synth_dsp_fx_string_resonator::process_group(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts,
                                                  int count)
{
    // Sixteen instances at a time: their strings' loops side by side, then
    // per instance its voices' outputs summed in voice order, the limiters'
    // followers side by side, and per instance the rest of the limiter and
    // the dry/wet mix.
    constexpr int chunk = SYNTH_LANES;
    for (int first = 0; first < count; first += chunk)
    {
        const int n = count - first < chunk ? count - first : chunk;
        synth_dsp_fx_string_resonator* r[chunk];
        for (int k = 0; k < n; ++k)
            r[k] = static_cast<synth_dsp_fx_string_resonator*>(fxs[first + k]);
        synth_dsp_fx_context_t* const* cs = contexts + first;

        synth_dsp_string_lane_t lanes[chunk * MAX_VOICES];
        int strings = 0;
        for (int k = 0; k < n; ++k)
            for (int v = 0; v < r[k]->running; ++v)
            {
                const running_t& u = r[k]->run[v];
                if (u.in_lanes)
                    lanes[strings++] = {&r[k]->voices[u.voice], waiting(cs[k], v), u.pickup, u.last_input,
                                        u.jitter_later ? u.jitter_in : nullptr, u.ai};
            }
        synth_dsp_string_resonator_lanes(lanes, strings);

        for (int k = 0; k < n; ++k)
        {
            float wet[SYNTH_BLOCK_SIZE] = {};
            for (int v = 0; v < r[k]->running; ++v)
            {
                const running_t& u = r[k]->run[v];
                float* x = waiting(cs[k], v);
                if (u.in_lanes)
                {
                    float out[SYNTH_BLOCK_SIZE];
                    synth_dsp_string_resonator_end_every_sample(&r[k]->voices[u.voice], x, out);
                    add_to(wet, out);
                }
                else
                    add_to(wet, x);
            }
            std::memcpy(cs[k]->scratch, wet, sizeof wet);
        }

        float levels[chunk][SYNTH_BLOCK_SIZE];
        if (n == 1)
            follow(&r[0]->level, cs[0]->scratch, levels[0]);
        else
        {
            const float* wet[chunk];
            float* own[chunk];
            alignas(16) float level[chunk] = {};
            for (int k = 0; k < n; ++k)
            {
                wet[k] = cs[k]->scratch;
                own[k] = levels[k];
                level[k] = r[k]->level;
            }
            alignas(16) float side_by_side[SYNTH_BLOCK_SIZE][chunk];
            synth_to_lanes(side_by_side, wet, n);
            follow_lanes(level, side_by_side);
            synth_from_lanes(own, side_by_side, n);
            for (int k = 0; k < n; ++k)
                r[k]->level = level[k];
        }
        for (int k = 0; k < n; ++k)
        {
            const float* own = levels[k];
            saturate(own, cs[k]->scratch);
            synth_dsp_fx_dry_wet(cs[k], &r[k]->mix, r[k]->mix_target, r[k]->bus, cs[k]->scratch);
        }
    }
}
