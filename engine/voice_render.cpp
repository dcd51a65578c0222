#include "engine/voice_render.h"

#include "engine/block_ops.h"
#include "engine/dsp_factories.h"
#include "engine/matrix.h"
#include "base/random_table.h"
#include "engine/reverb_core.h"
#include "engine/voice_control.h"
#include "patch/catalogue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int N = SYNTH_BLOCK_SIZE;
constexpr int kGeneralStride = 16;
constexpr int kOscOffset = 128, kFxOffset = 188, kStride = 20;

// Parameters of the mix, reverb and patch settings modules read here.
enum : int
{
    kMixInputLevel = 3,
    kMixLevel = 4,
    kMixReverbSend = 5,
    kMixPan = 6,
    kMixInputSource = 7,
    kReverbBypass = 0,
    kReverbSend = 1,
    kReverbDryWet = 2,
    kReverbTime = 3,
    kReverbDiffusion = 4,
    kReverbDamping = 5,
    kPatchVolume = 0
};

alignas(16) const float kZero[N] = {};
const synth_voice_input_t kNoInput{}; // no keys, no controls

inline float clampf(float x, float lo, float hi)
{
    if (!(x > lo)) // also NaN
        return lo;
    return x < hi ? x : hi;
}

inline float finite_or_zero(float x) { return std::isfinite(x) ? x : 0.0f; }

// A block that holds a non-finite sample becomes silence, so that no module
// output can poison the buses, the effects' state or the reverb ring.
inline void sanitize(float* x)
{
    if (synth_block::has_non_finite(x))
        std::memset(x, 0, sizeof(float) * N);
}

inline const uint8_t* general(const uint8_t* patch, int slot) { return patch + slot * kGeneralStride; }

inline float uni(const uint8_t* rec, int k, const synth_mod_slots_t* slots)
{
    return synth_dsp_unipolar(synth_dsp_param(rec, k, slots));
}

// Meters of the monitored voice: peak followers kept by the caller. The
// block notes each stage as it passes (a copy where the stage's buffer
// changes later); all followers step together at the end of the block.
struct meters_t
{
    float* state;  // 27 followers, null when not metering
    float* levels; // 27 displayed levels
    int count = 0;
    int index[SYNTH_SIGNAL_LEVELS];
    const float* x[SYNTH_SIGNAL_LEVELS];
    int copies = 0;
    alignas(32) float copy[16][N];
    float osc_scale[SYNTH_OSC_SLOTS][2] = {};
    bool fx_ran[SYNTH_FX_SLOTS] = {};
    float send[2] = {};

    meters_t(float* follower_state, float* displayed) : state(follower_state), levels(displayed) {}
    bool on() const { return state != nullptr; }
    void note(int i, const float* buffer)
    {
        index[count] = i;
        x[count++] = buffer;
    }
    void note_copy(int i, const float* buffer)
    {
        synth_block::copy_vectors<sizeof copy[0]>(copy[copies], buffer);
        note(i, copy[copies++]);
    }

    void finish()
    {
        // A follower at 0 over a silent block stays at +0 (every step is
        // (0 - 0) * c + 0), so only the others run: a bus nothing plays into
        // (the aux bus of most sounds) costs no vector lanes.
        float e[SYNTH_SIGNAL_LEVELS];
        const float* live_x[SYNTH_SIGNAL_LEVELS];
        int live_k[SYNTH_SIGNAL_LEVELS];
        int live = 0;
        for (int k = 0; k < count; ++k)
        {
            e[k] = std::isfinite(state[index[k]]) ? state[index[k]] : 0.0f;
            if (e[k] == 0.0f && synth_block::silent(x[k]))
                e[k] = 0.0f; // +0, as the steps give it where the state held -0
            else
            {
                live_x[live] = x[k];
                live_k[live++] = k;
            }
        }
        float f[SYNTH_SIGNAL_LEVELS];
        for (int j = 0; j < live; ++j)
            f[j] = e[live_k[j]];
        synth_block::follow_lanes(f, live_x, live);
        for (int j = 0; j < live; ++j)
            e[live_k[j]] = f[j];
        for (int k = 0; k < count; ++k)
        {
            state[index[k]] = e[k];
            levels[index[k]] = synth_voice_meter_level(e[k]);
        }
        for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
        {
            levels[SYNTH_LEVEL_OSC_MAIN_1 + k] *= osc_scale[k][0];
            levels[SYNTH_LEVEL_OSC_AUX_1 + k] *= osc_scale[k][1];
        }
        // A stage that did not run shows what the stage before it showed.
        for (int j = 0; j < SYNTH_FX_SLOTS; ++j)
            if (!fx_ran[j])
            {
                repeat(SYNTH_LEVEL_MAIN_FX_1 + j, j == 0 ? SYNTH_LEVEL_MAIN : SYNTH_LEVEL_MAIN_FX_1 + j - 1);
                repeat(SYNTH_LEVEL_AUX_FX_1 + j, j == 0 ? SYNTH_LEVEL_AUX : SYNTH_LEVEL_AUX_FX_1 + j - 1);
            }
        levels[SYNTH_LEVEL_MAIN_SEND] = levels[SYNTH_LEVEL_MAIN_FX_1 + 4] * send[0];
        levels[SYNTH_LEVEL_AUX_SEND] = levels[SYNTH_LEVEL_AUX_FX_1 + 4] * send[1];
    }
    void repeat(int i, int previous)
    {
        state[i] = state[previous];
        levels[i] = levels[previous];
    }
};

// Monitor tap of an effect: the bus its parameter 1 names, both buses
// averaged when that parameter is no bus selector; nothing when the byte
// names no bus.
void tap_effect(float* monitor, const float* main, const float* aux, uint8_t type, const uint8_t* rec)
{
    const metapatch_module_type_t& t = metapatch_fx_types[type];
    const metapatch_value_type_t* vt = t.param_count > 1 ? t.params[1].value_type : nullptr;
    const uint8_t b = rec[1];
    int choice; // 0 both, 1 main, 2 aux, -1 none
    if (vt == &metapatch_vt_bus)
        choice = b == 0 ? 1 : b == 1 ? 2 : -1;
    else if (vt == &metapatch_vt_bus_with_both)
        choice = b <= 2 ? b : -1;
    else
        choice = 0;
    if (choice == 1)
        std::memcpy(monitor, main, sizeof(float) * N);
    else if (choice == 2)
        std::memcpy(monitor, aux, sizeof(float) * N);
    else if (choice == 0)
        for (int i = 0; i < N; ++i)
            monitor[i] = (main[i] + aux[i]) * 0.5f;
}

// True when the 48-sample buffers at a and b share memory.
inline bool overlaps(const float* a, const float* b)
{
    const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y + sizeof(float) * N && y < x + sizeof(float) * N;
}

inline const float* pick_input(uint8_t source, const float* noise, const float* left, const float* right,
                               const float* mono)
{
    switch (source)
    {
    case 3: return mono;
    case 2: return right;
    case 1: return left;
    default: return noise;
    }
}
} // namespace

float synth_voice_meter_level(float e)
{
    if (!(e >= 0.02f))
        return 0.0f;
    if (e > 0.92f)
        return 1.0f;
    const float d = 1.0f - e;
    const float d2 = d * d, d4 = d2 * d2;
    return std::floor(10.0f - 10.0f * d4 * d4) / 10.0f;
}

namespace
{
using group_fn_t = synth_dsp_osc::group_fn_t;
using fx_group_fn_t = synth_dsp_fx::group_fn_t;

// The seam's group function for effects: each processes on its own.
void process_each(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts, int count)
{
    for (int i = 0; i < count; ++i)
        fxs[i]->process(contexts[i]);
}

// Where a pending voice stopped.
enum : uint8_t
{
    kStopOsc,
    kStopFx,
    kStopReverb
};

std::atomic<bool> g_group_all{ false };

// The group function of the test seam: each oscillator renders on its own.
void render_each(synth_dsp_osc* const* oscs, synth_dsp_osc_context_t* const* contexts, int count)
{
    for (int i = 0; i < count; ++i)
        oscs[i]->render(contexts[i]);
}

enum
{
    kLateSend = 0,
    kLateBus = 3,
    kLateOut = 5,
    kLateFade = 6,
    kLateWet = 7
};

// What one voice's block keeps from its start to its end, across a stop at
// a grouped oscillator. The stages below run on it in order.
struct alignas(64) stage_t
{
    synth_voice_t* v;
    const synth_voice_input_t* input;
    float* out_l;
    float* out_r;
    uint8_t* patch; // the caller's image, or `image` in group mode
    uint32_t block_counter;
    const uint8_t* tuning_note;
    const uint16_t* tuning_fraction;
    float* meter_state;
    uint8_t monitor_point;
    bool may_group;
    bool faded;
    bool settle;               // a settled block: a voice's start (voice_render.h)
    bool idle;                 // the unheard idle block before a voice's first render
    bool first;                // the voice's first block since its reset: levels standing open no gate
    bool fade_rises;           // in that idle block: the fade stands at 0, to rise from the mute
    bool pending;              // stopped, at what `stop` says
    uint8_t stop;
    int slot;                  // the oscillator or effect slot stopped at
    int fx_stop;               // the last effect slot stopped at in this block; -1 none
    synth_dsp_osc* group_osc;  // the oscillator stopped at
    group_fn_t group_fn;       // its group function; null once run
    synth_dsp_fx* group_fx;    // the effect stopped at
    fx_group_fn_t fx_group_fn; // its group function; null once run
    bool reverb_waits;         // the reverb's block runs in steps (synth_dsp_reverb_begin)
    bool reverb_due;           // and its low-pass has yet to run
    const float* in_l;
    const float* in_r;
    const uint8_t* mix[2];
    bool reverb_on;
    float send_main, send_aux;
    float reverb_time, reverb_diffusion, reverb_damping;
    float pan_target[2];
    float gains[2][4];
    float expressions[5];
    bool osc_ran[SYNTH_OSC_SLOTS];
    float osc_gain[SYNTH_OSC_SLOTS];
    synth_osc_resolution_t resolved;
    synth_dsp_osc_context_t osc_context;
    synth_dsp_fx_context_t fx_context;
    alignas(64) synth_matrix_block_t mb;
    // The smoothers whose targets the matrix already fixed: reverb sends, bus
    // levels, output gain, fade and dry/wet, stepped together.
    synth_block::smoother_t late[9];
    alignas(32) float in_l_buf[N], in_r_buf[N], mono_buf[N];
    alignas(32) float send_gain[3][N], bus_gain[2][N], wet_gain[2][N], out_gain[N], fade_gain[N];
    alignas(32) float bus[2][N];
    alignas(32) float monitor[N];
    alignas(32) float osc_out[SYNTH_OSC_SLOTS][N];
    alignas(32) float scratch[4][N];
    alignas(32) float fx_scratch[3][N];
    alignas(32) float wet[N];
    synth_dsp_reverb_split_t reverb_split;
    alignas(32) uint8_t image[SYNTH_LIVE_PATCH_SIZE];
};
static_assert(sizeof(stage_t) <= sizeof(synth_voice_frame_t), "the frame holds a voice's stage");
static_assert(alignof(stage_t) <= alignof(synth_voice_frame_t), "the frame is aligned for a voice's stage");

inline stage_t* stage_of(synth_voice_frame_t* frame) { return std::launder(reinterpret_cast<stage_t*>(frame->bytes)); }
inline const stage_t* stage_of(const synth_voice_frame_t* frame)
{
    return std::launder(reinterpret_cast<const stage_t*>(frame->bytes));
}

// Muted while fading and for 16 blocks after.
constexpr uint32_t kMuteBlocks = 16;
inline bool synth_voice_muted(const synth_voice_t* v, bool fading) { return fading || v->fade_counter < kMuteBlocks; }

void render_idle_block(synth_voice_t* v, const synth_voice_input_t* input, const float* input_left,
                       const float* input_right, float gain, uint8_t* patch, uint32_t block_counter,
                       const uint8_t* tuning_note, const uint16_t* tuning_fraction);

// Inputs, the matrix, the sources, mix gains, expressions and the late
// smoothers, up to the oscillators.
[[gnu::always_inline]] inline void stage_begin(stage_t* s, const float* input_left, const float* input_right,
                                               float gain, bool fading)
{
    synth_voice_t* v = s->v;
    uint8_t* patch = s->patch;
    // Audio input, kept finite: missing input and a block holding a
    // non-finite sample read the shared zeros. The caller's buffers are read
    // in place unless they overlap an output (the control layer reads the
    // input after the outputs are written).
    auto take_input = [s](const float* given, float* copy) -> const float* {
        if (given == nullptr || synth_block::has_non_finite(given))
            return kZero;
        if (!overlaps(given, s->out_l) && !overlaps(given, s->out_r))
            return given;
        std::memcpy(copy, given, sizeof(float) * N);
        return copy;
    };
    const float* in_l = s->in_l = take_input(input_left, s->in_l_buf);
    const float* in_r = s->in_r = take_input(input_right, s->in_r_buf);
    for (int i = 0; i < N; ++i)
        s->mono_buf[i] = (in_l[i] + in_r[i]) * 0.5f;

    // Modulation matrix.
    synth_matrix_begin(&s->mb);
    s->mb.settle = s->settle ? 1 : 0;
    synth_matrix_run(v, patch, &s->mb);
    const synth_mod_slots_t* slots = &s->mb.slots;

    // 1. Constant and random sources.
    v->sources[SYNTH_SOURCE_CONSTANT] = 1.0f;
    v->sources[SYNTH_SOURCE_RANDOM] = (float) (synth_random_next() >> 8) * (1.0f / 16777216.0f);

    // 2. Mix gains.
    const uint8_t* const* mix = s->mix;
    s->mix[0] = general(patch, METAPATCH_GENERAL_MIX_MAIN);
    s->mix[1] = general(patch, METAPATCH_GENERAL_MIX_AUX);
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 4; ++k)
            s->gains[b][k] = uni(mix[b], k, slots);

    // 3. Expressions and oscillator levels.
    synth_matrix_expressions(slots, s->expressions);

    const uint8_t* reverb = general(patch, METAPATCH_GENERAL_REVERB);
    const bool reverb_on = s->reverb_on = reverb[kReverbBypass] == 0;
    const float send_main = s->send_main = uni(mix[0], kMixReverbSend, slots);
    const float send_aux = s->send_aux = uni(mix[1], kMixReverbSend, slots);
    // Read while the matrix's values are at hand: a voice that stops comes
    // back to them after the other voices have filled the cache.
    s->reverb_time = uni(reverb, kReverbTime, slots);
    s->reverb_diffusion = uni(reverb, kReverbDiffusion, slots);
    s->reverb_damping = uni(reverb, kReverbDamping, slots);
    s->pan_target[0] = uni(mix[0], kMixPan, slots);
    s->pan_target[1] = uni(mix[1], kMixPan, slots);
    const float volume = uni(general(patch, METAPATCH_GENERAL_PATCH), kPatchVolume, slots) * finite_or_zero(gain);
    const float output_target = clampf(volume * volume, 0.0f, 1.0f);
    v->fade_gain = finite_or_zero(v->fade_gain);
    const float f = v->fade_gain;
    const bool muted = synth_voice_muted(v, fading);
    if (!s->idle)
        synth_voice_count_fade_block(v, fading);
    s->faded = muted && f < 0.0001f;
    const float fade_target = muted || s->fade_rises ? 0.0f : output_target;
    // Filled member by member: an aggregate initialiser would clear the
    // whole array first.
    {
        synth_block::smoother_t* late = s->late;
        float* rs = v->reverb_send_smoothers;
        auto set = [late](int k, float* state, float target, float c, float* out) {
            late[k].state = state;
            late[k].target = target;
            late[k].c = c;
            late[k].out = out;
            late[k].silent = false;
            late[k].still = false;
        };
        set(0, &rs[0], send_main * 0.5f, SYNTH_SMOOTH_SLOW, s->send_gain[0]);
        set(1, &rs[1], send_aux * 0.5f, SYNTH_SMOOTH_SLOW, s->send_gain[1]);
        set(2, &rs[2], uni(reverb, kReverbSend, slots), SYNTH_SMOOTH_SLOW, s->send_gain[2]);
        set(3, &v->bus_level_smoothers[0], uni(mix[0], kMixLevel, slots), SYNTH_SMOOTH_SLOW, s->bus_gain[0]);
        set(4, &v->bus_level_smoothers[1], uni(mix[1], kMixLevel, slots), SYNTH_SMOOTH_SLOW, s->bus_gain[1]);
        set(5, &v->output_gain, output_target, SYNTH_SMOOTH_SLOW, s->out_gain);
        set(6, &v->fade_gain, fade_target, SYNTH_SMOOTH_FAST, s->fade_gain);
        // Dry/wet only moves while the reverb runs.
        set(7, &v->dry_wet_smoothers[0], uni(reverb, kReverbDryWet, slots), SYNTH_SMOOTH_SLOW, s->wet_gain[0]);
        set(8, &v->dry_wet_smoothers[1], uni(reverb, kReverbDryWet, slots), SYNTH_SMOOTH_SLOW, s->wet_gain[1]);
        const int count = reverb_on ? 9 : 7;
        if (s->settle)
        {
            for (int k = 0; k < count; ++k)
                *late[k].state = late[k].target;
            v->pan[0] = s->pan_target[0];
            v->pan[1] = s->pan_target[1];
        }
        synth_block::smooth_all(late, count);
    }

    // 4. Oscillators into the main and aux buses.
    synth_block::clear(s->bus[0]);
    synth_block::clear(s->bus[1]);
    if (s->monitor_point < SYNTH_MONITOR_NONE)
        std::memset(s->monitor, 0, sizeof s->monitor); // a tap on an empty stage plays silence
    synth_voice_resolve_oscillators(patch, &s->resolved);
    for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
    {
        s->osc_ran[k] = false;
        s->osc_gain[k] = 0.0f;
    }
}

// The end of an oscillator slot's render.
[[gnu::always_inline]] inline void stage_end_slot(stage_t* s, int k, synth_dsp_osc* osc)
{
    sanitize(s->osc_out[k]);
    // The level as the oscillator left it: some smooth it themselves.
    s->osc_gain[k] = osc->handles_amplitude() ? 1.0f : clampf(s->osc_context.level, 0.0f, 1.0f);
    s->osc_ran[k] = true;
}

// At a voice's first stop: the rest of its block renders on its own copy of
// the image, matrix bytes included, and the caller's image gets its own bytes
// back at once, so the voices rendering meanwhile never see them. Copied only
// here: a voice that does not stop renders on the caller's image as
// synth_voice_render does.
[[gnu::always_inline]] inline void stage_own_image(stage_t* s)
{
    uint8_t* shared = s->patch;
    synth_block::copy_vectors<SYNTH_LIVE_PATCH_SIZE>(s->image, shared);
    synth_mod_slots_t& slots = s->mb.slots;
    for (int i = 0; i < s->mb.used; ++i)
        if (slots.target[i] != nullptr)
        {
            const ptrdiff_t at = slots.target[i] - shared;
            if (slots.module[i] == SYNTH_MOD_SLOT_NO_MODULE)
                shared[at] = slots.extra[i];
            slots.target[i] = s->image + at;
        }
    s->patch = s->image;
    s->mix[0] = general(s->image, METAPATCH_GENERAL_MIX_MAIN);
    s->mix[1] = general(s->image, METAPATCH_GENERAL_MIX_AUX);
}

// Oscillator slots from `from` on; true when the voice stops at a grouped
// oscillator (its begin_block has run).
[[gnu::always_inline]] inline bool stage_slots(stage_t* s, int from)
{
    synth_voice_t* v = s->v;
    const uint8_t* patch = s->patch;
    for (int k = from; k < SYNTH_OSC_SLOTS; ++k)
    {
        const uint8_t* own = patch + kOscOffset + k * kStride;
        const uint8_t t = own[0];
        v->osc_type_bytes[k] = t;
        const float level = clampf(s->expressions[2 + k] + s->expressions[1], 0.0f, 1.0f);
        const bool gate = level > 0.0f;
        // A level standing in a voice's first block stood all along: no new gate.
        const bool retrigger = gate && v->osc_gate_memory[k] == 0 && !s->first;
        v->osc_gate_memory[k] = gate ? 1 : 0;

        synth_dsp_osc* osc = nullptr;
        if (t == 0 || t >= METAPATCH_OSC_TYPE_COUNT)
            synth_voice_destroy_osc(v, k);
        else if (s->resolved.source[k] >= 0)
            osc = synth_voice_build_osc(v, k, s->resolved.type[k]);
        if (osc == nullptr)
            continue;

        const int source = s->resolved.source[k];
        synth_dsp_osc_context_t& c = s->osc_context;
        c.out = s->osc_out[k];
        for (int i = 0; i < 4; ++i)
            c.scratch[i] = s->scratch[i];
        c.input_left = s->in_l;
        c.input_right = s->in_r;
        c.zero = kZero;
        c.record = patch + kOscOffset + source * kStride;
        c.module_code = (uint8_t) (8 + k);
        c.sources = v->sources;
        c.triggers = v->triggers;
        c.pitches = v->pitches;
        c.slots = &s->mb.slots;
        c.level = level;
        c.bend = clampf(finite_or_zero(s->input->bend), -1.0f, 1.0f);
        c.gate = gate ? 1 : 0;
        c.retrigger = retrigger ? 1 : 0;
        c.tuning = nullptr;
        c.replicant_record = source != k ? own : nullptr;
        c.settle = s->settle ? 1 : 0;
        if (s->may_group)
        {
            const group_fn_t fn = g_group_all.load(std::memory_order_relaxed) ? render_each : osc->group_render();
            if (fn != nullptr)
            {
                if (s->patch != s->image)
                {
                    stage_own_image(s);
                    c.record = s->patch + kOscOffset + source * kStride;
                    c.replicant_record = source != k ? s->patch + kOscOffset + k * kStride : nullptr;
                }
                if (fn != render_each)
                    osc->begin_block(&c);
                s->pending = true;
                s->stop = kStopOsc;
                s->slot = k;
                s->group_osc = osc;
                s->group_fn = fn;
                return true;
            }
        }
        osc->render(&c);
        stage_end_slot(s, k, osc);
    }
    return false;
}

// After the oscillators: their gains and the mix, noise, the monitor taps
// before the effects.
[[gnu::always_inline]] inline void stage_mix(stage_t* s, meters_t& meters)
{
    synth_voice_t* v = s->v;
    const uint8_t monitor_point = s->monitor_point;
    const uint8_t* const* mix = s->mix;
    const float* in_l = s->in_l;
    const float* in_r = s->in_r;
    const float* mono = s->mono_buf;
    float(*bus)[N] = s->bus;
    float* main = bus[0];
    float* aux = bus[1];
    float* monitor = s->monitor;
    constexpr size_t kMonitorBytes = sizeof(float) * N;

    // The oscillator and input gains, stepped together, then the mix in
    // oscillator order, the input last.
    alignas(32) float early_gain[2 * SYNTH_OSC_SLOTS + 3][N];
    synth_block::smoother_t early[2 * SYNTH_OSC_SLOTS + 3];
    int early_count = 0;
    float* const monitor_target = monitor_point < SYNTH_MONITOR_OSC_1 + SYNTH_OSC_SLOTS ? monitor : nullptr;
    auto add_early = [&](float* state, float target) {
        synth_block::smoother_t& e = early[early_count];
        e.state = state;
        e.target = target;
        e.c = SYNTH_SMOOTH_FAST;
        e.out = early_gain[early_count];
        e.silent = false;
        e.still = false;
        return early_count++;
    };
    int osc_job[SYNTH_OSC_SLOTS][3];
    for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
    {
        if (!s->osc_ran[k])
            continue;
        float* sm = v->osc_gain_smoothers[k];
        osc_job[k][2] = monitor_point == SYNTH_MONITOR_OSC_1 + k ? add_early(&sm[2], s->osc_gain[k]) : -1;
        for (int b = 0; b < 2; ++b)
        {
            const float mg = s->gains[b][k] * s->osc_gain[k];
            osc_job[k][b] = add_early(&sm[b], clampf(mg * mg, 0.0f, 1.0f));
        }
    }
    int input_job[2];
    for (int b = 0; b < 2; ++b)
    {
        const float a = s->gains[b][kMixInputLevel];
        input_job[b] = add_early(&v->input_gain_smoothers[b], clampf(a * a, 0.0f, 1.0f));
    }
    if (s->settle)
        for (int k = 0; k < early_count; ++k)
            *early[k].state = early[k].target;
    synth_block::smooth_all(early, early_count);

    // 5. Noise: a block's worth is drawn at once, or skipped over when no bus
    // plays it, so that every later draw sees the same values either way.
    alignas(32) float noise[N];
    const float* input_source[2];
    bool noise_heard = false;
    for (int b = 0; b < 2; ++b)
    {
        input_source[b] = pick_input(mix[b][kMixInputSource], noise, in_l, in_r, mono);
        noise_heard = noise_heard || (input_source[b] == noise && !early[input_job[b]].silent);
    }
    if (noise_heard)
        synth_random_fill_bipolar(noise, N);
    else
        synth_random_skip(N);
    auto mix_job = [&](float* dst, const float* src, int job) {
        if (!early[job].silent) // adds nothing while the gain rests at 0
            synth_block::mix(dst, src, early[job]);
    };
    for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
    {
        if (s->osc_ran[k])
        {
            if (osc_job[k][2] >= 0 && monitor_target != nullptr)
                mix_job(monitor_target, s->osc_out[k], osc_job[k][2]);
            mix_job(main, s->osc_out[k], osc_job[k][0]);
            mix_job(aux, s->osc_out[k], osc_job[k][1]);
        }
        if (meters.on())
        {
            const float* x = s->osc_ran[k] ? s->osc_out[k] : kZero;
            meters.note(SYNTH_LEVEL_OSC_MAIN_1 + k, x);
            meters.note(SYNTH_LEVEL_OSC_AUX_1 + k, x);
            const float mg = s->gains[0][k] * s->osc_gain[k], ag = s->gains[1][k] * s->osc_gain[k];
            meters.osc_scale[k][0] = clampf(mg * mg, 0.0f, 1.0f);
            meters.osc_scale[k][1] = clampf(ag * ag, 0.0f, 1.0f);
        }
    }
    for (int b = 0; b < 2; ++b)
        mix_job(bus[b], input_source[b], input_job[b]);
    if (meters.on())
    {
        meters.note_copy(SYNTH_LEVEL_MAIN, main);
        meters.note_copy(SYNTH_LEVEL_AUX, aux);
    }

    // 6. Monitor taps before the effects.
    if (monitor_point == SYNTH_MONITOR_MAIN)
        std::memcpy(monitor, main, kMonitorBytes);
    else if (monitor_point == SYNTH_MONITOR_AUX)
        std::memcpy(monitor, aux, kMonitorBytes);
}

// The end of an effect slot's block.
[[gnu::always_inline]] inline void stage_end_fx(stage_t* s, int j, meters_t& meters)
{
    float* main = s->bus[0];
    float* aux = s->bus[1];
    sanitize(main);
    sanitize(aux);
    const uint8_t* rec = s->fx_context.record;
    if (s->monitor_point == SYNTH_MONITOR_FX_1 + j)
        tap_effect(s->monitor, main, aux, rec[0], rec);
    if (meters.on())
    {
        meters.fx_ran[j] = true;
        meters.note_copy(SYNTH_LEVEL_MAIN_FX_1 + j, main);
        meters.note_copy(SYNTH_LEVEL_AUX_FX_1 + j, aux);
    }
}

// Whether stopping at effect slot j leaves every random draw where it is.
// A stop at j puts the rest of this voice's block after the earlier stages
// of the voices behind it, whether they stop or not (the metered one never
// does). That moves no draw when the rest draws nothing: no later effect
// that may draw and a control layer that will not (its own judgement of its
// modulators and arpeggiator step). Nor does it after an effect the voice
// already stopped at in the block with no drawing effect between: the
// voices' stages up to j then run one voice after another with no draw
// between them.
[[gnu::always_inline]] inline bool stop_moves_no_draw(const stage_t* s, int j)
{
    auto draws = [s](int from, int to) {
        for (int k = from; k < to; ++k)
            if (synth_dsp_fx_may_draw(s->patch[kFxOffset + k * kStride]))
                return true;
        return false;
    };
    if (s->fx_stop >= 0 && !draws(s->fx_stop + 1, j))
        return true;
    return !draws(j + 1, SYNTH_FX_SLOTS) && !synth_voice_control_may_draw(s->v, s->input, s->patch, &s->mb.slots);
}

// 7. Effects from slot `from` on, in place on the buses; true when the voice
// stops at a grouped effect (its begin_block has run). The monitored voice
// never stops here: its meters live on the stack.
[[gnu::always_inline]] inline bool stage_effects(stage_t* s, int from, meters_t& meters)
{
    synth_voice_t* v = s->v;
    for (int j = from; j < SYNTH_FX_SLOTS; ++j)
    {
        const uint8_t t = s->patch[kFxOffset + j * kStride];
        if (t == 0 || t >= METAPATCH_FX_TYPE_COUNT)
            continue;
        synth_dsp_fx* fx = synth_voice_build_fx(v, j, t);
        if (fx == nullptr)
            continue;
        fx_group_fn_t fn = nullptr;
        if (s->may_group && !meters.on())
            fn = g_group_all.load(std::memory_order_relaxed) ? process_each : fx->group_process();
        if (fn != nullptr && fn != process_each && fx->groups_only_behind_a_stop() && !stop_moves_no_draw(s, j))
            fn = nullptr;
        if (fn != nullptr && s->patch != s->image)
            stage_own_image(s);
        synth_dsp_fx_context_t& c = s->fx_context;
        c.main = s->bus[0];
        c.aux = s->bus[1];
        c.scratch = s->fx_scratch[0];
        c.input_mono = s->mono_buf; // effects may use it as work space
        c.scratch2[0] = s->fx_scratch[1];
        c.scratch2[1] = s->fx_scratch[2];
        c.zero = kZero;
        c.input_left = s->in_l;
        c.input_right = s->in_r;
        c.record = s->patch + kFxOffset + j * kStride;
        c.module_code = (uint8_t) (11 + j);
        c.sources = v->sources;
        c.triggers = v->triggers;
        c.gates = v->gates;
        c.pitches = v->pitches;
        c.expressions = s->expressions;
        c.settle = s->settle ? 1 : 0;
        c.slots = &s->mb.slots;
        c.tuning = nullptr;
        c.keyfollow_reference = SYNTH_KEYFOLLOW_REFERENCE;
        c.clock_ticks = v->clock_position;
        c.tick_blocks = s->input->tick_blocks;
        if (fn != nullptr)
        {
            if (fn != process_each)
                fx->begin_block(&c);
            s->pending = true;
            s->stop = kStopFx;
            s->slot = j;
            s->fx_stop = j;
            s->group_fx = fx;
            s->fx_group_fn = fn;
            return true;
        }
        fx->process(&c);
        stage_end_fx(s, j, meters);
    }
    return false;
}

// 8-10. The reverb's send and the start of its block, bus levels and pan;
// then the CC outputs and the control layer for the next block, which read
// the buses but nothing after them. True when the reverb's low-pass waits
// to run with other voices' (the monitored voice's never does).
[[gnu::always_inline]] inline bool stage_reverb(stage_t* s, meters_t& meters)
{
    synth_voice_t* v = s->v;
    uint8_t* patch = s->patch;
    const synth_mod_slots_t* slots = &s->mb.slots;
    float* out_l = s->out_l;
    float* out_r = s->out_r;
    synth_block::smoother_t* late = s->late;
    float(*bus)[N] = s->bus;
    float* main = bus[0];
    float* aux = bus[1];
    float* wet = s->wet;

    // 8. General reverb: sends taken before the bus levels.
    synth_block::smoother_t* sends = late + kLateSend;
    if (sends[0].still && sends[1].still && sends[2].still)
    {
        const float g0 = sends[0].level, g1 = sends[1].level, g2 = sends[2].level;
        for (int i = 0; i < N; ++i)
            wet[i] = (main[i] * g0 + aux[i] * g1) * g2;
    }
    else
    {
        const float* g0 = synth_block::values(sends[0]);
        const float* g1 = synth_block::values(sends[1]);
        const float* g2 = synth_block::values(sends[2]);
        for (int i = 0; i < N; ++i)
            wet[i] = (main[i] * g0[i] + aux[i] * g1[i]) * g2[i];
    }
    s->reverb_waits = false;
    if (s->reverb_on && v->reverb_ring != nullptr)
    {
        v->reverb_state.ring = v->reverb_ring;
        const float time = s->reverb_time, diffusion = s->reverb_diffusion, damping = s->reverb_damping;
        if (s->settle)
            synth_dsp_reverb_settle(&v->reverb_state, time, diffusion, damping);
        if (s->may_group && !meters.on())
            s->reverb_waits =
                synth_dsp_reverb_begin(&v->reverb_state, wet, wet, time, diffusion, damping, &s->reverb_split);
        else
            synth_dsp_reverb_core(&v->reverb_state, wet, wet, time, diffusion, damping);
    }

    // 9. Bus levels.
    for (int b = 0; b < 2; ++b)
        synth_block::scale(bus[b], late[kLateBus + b]);
    if (meters.on())
    {
        meters.note(SYNTH_LEVEL_MAIN_OUT, main);
        meters.note(SYNTH_LEVEL_AUX_OUT, aux);
    }

    // 10. Pan, linear, smoothed once per block.
    for (int b = 0; b < 2; ++b)
        v->pan[b] = synth_dsp_smooth(finite_or_zero(v->pan[b]), s->pan_target[b], SYNTH_SMOOTH_PAN);
    {
        const float pm = v->pan[0], pa = v->pan[1];
        const float lm = 1.0f - pm, la = 1.0f - pa;
        float* l = out_l;
        float* r = out_r;
        for (int i = 0; i < N; ++i)
        {
            l[i] = aux[i] * la + main[i] * lm;
            r[i] = aux[i] * pa + main[i] * pm;
        }
    }
    if (meters.on())
    {
        meters.note_copy(SYNTH_LEVEL_PAN_LEFT, out_l);
        meters.note_copy(SYNTH_LEVEL_PAN_RIGHT, out_r);
    }

    // CC outputs, then the control layer for the next block.
    synth_matrix_cc_outs(v, &s->mb);
    synth_control_io_t io;
    io.input = s->input;
    io.patch = patch;
    io.slots = slots;
    io.block_counter = s->block_counter;
    io.tuning_note = s->tuning_note;
    io.tuning_fraction = s->tuning_fraction;
    io.audio[SYNTH_AUDIO_ZERO] = kZero;
    io.audio[SYNTH_AUDIO_INPUT_LEFT] = s->in_l;
    io.audio[SYNTH_AUDIO_INPUT_RIGHT] = s->in_r;
    io.audio[SYNTH_AUDIO_MAIN] = main;
    io.audio[SYNTH_AUDIO_AUX] = aux;
    io.settle = s->settle ? 1 : 0;
    const bool gate = synth_voice_control(v, &io);
    v->gate_flag = gate ? 1 : 0;

    // Report the modulated values and give the image its own bytes back.
    synth_matrix_report_and_restore(v, patch, &s->mb);

    // Trigger time stamps.
    // Eight flags at a time: most blocks fire none of them.
    const uint32_t block_counter = s->block_counter;
    uint8_t fired[32] = {};
    static_assert(SYNTH_TRIGGER_COUNT <= 32, "four words of flags");
    std::memcpy(fired, v->triggers, SYNTH_TRIGGER_COUNT);
    for (int w = 0; w < SYNTH_TRIGGER_COUNT; w += 8)
    {
        uint64_t word;
        std::memcpy(&word, fired + w, sizeof word);
        if (word == 0)
            continue;
        for (int i = w; i < w + 8 && i < SYNTH_TRIGGER_COUNT; ++i)
            if (fired[i] != 0)
                v->trigger_times[i] = block_counter;
    }
    v->last_block = block_counter;

    if (!s->reverb_waits)
        return false;
    s->reverb_due = true;
    s->pending = true;
    s->stop = kStopReverb;
    return true;
}

// The reverb's output, the wet return, monitor, output gain, meters and fade.
[[gnu::always_inline]] inline void stage_tail(stage_t* s, meters_t& meters)
{
    synth_voice_t* v = s->v;
    const uint8_t monitor_point = s->monitor_point;
    const bool reverb_on = s->reverb_on;
    float* out_l = s->out_l;
    float* out_r = s->out_r;
    synth_block::smoother_t* late = s->late;
    float* monitor = s->monitor;
    float* wet = s->wet;
    constexpr size_t kMonitorBytes = sizeof(float) * N;

    if (reverb_on && v->reverb_ring != nullptr)
    {
        if (s->reverb_waits)
            synth_dsp_reverb_end(&v->reverb_state, &s->reverb_split, wet);
        sanitize(wet);
    }
    if (reverb_on && monitor_point == SYNTH_MONITOR_REVERB)
        std::memcpy(monitor, wet, kMonitorBytes);
    if (meters.on())
    {
        meters.send[0] = s->send_main;
        meters.send[1] = s->send_aux;
        meters.note(SYNTH_LEVEL_REVERB, reverb_on ? wet : kZero);
    }

    // 11. Wet return: the mono reverb crossfades the whole output.
    if (reverb_on)
    {
        float* l = out_l;
        float* r = out_r;
        if (late[kLateWet].still && late[kLateWet + 1].still)
        {
            const float wl = late[kLateWet].level, wr = late[kLateWet + 1].level;
            for (int i = 0; i < N; ++i)
            {
                l[i] += (wet[i] - l[i]) * wl;
                r[i] += (wet[i] - r[i]) * wr;
            }
        }
        else
        {
            const float* wl = synth_block::values(late[kLateWet]);
            const float* wr = synth_block::values(late[kLateWet + 1]);
            for (int i = 0; i < N; ++i)
            {
                l[i] += (wet[i] - l[i]) * wl[i];
                r[i] += (wet[i] - r[i]) * wr[i];
            }
        }
    }

    // 12. Monitor replaces the output.
    if (monitor_point < SYNTH_MONITOR_NONE)
    {
        std::memcpy(out_l, monitor, kMonitorBytes);
        std::memcpy(out_r, monitor, kMonitorBytes);
    }

    // 13. Output gain.
    synth_block::scale(out_l, late[kLateOut]);
    synth_block::scale(out_r, late[kLateOut]);
    if (meters.on())
    {
        meters.note_copy(SYNTH_LEVEL_OUT_LEFT, out_l);
        meters.note_copy(SYNTH_LEVEL_OUT_RIGHT, out_r);
        meters.finish();
    }

    // 14. Fade: muted while fading and for 16 blocks after, then up to the
    // output gain (stepped with the others above).
    synth_block::scale(out_l, late[kLateFade]);
    synth_block::scale(out_r, late[kLateFade]);
}

// From effect slot `from` to a stop or the end of the block.
[[gnu::always_inline]] inline bool stage_after_mix(stage_t* s, int from, meters_t& meters)
{
    if (stage_effects(s, from, meters) || stage_reverb(s, meters))
        return true;
    stage_tail(s, meters);
    return false;
}

// The metered voice's meters (off for any other voice).
inline meters_t meters_of(const stage_t* s)
{
    return meters_t{ s->meter_state != nullptr && s->v->signal_levels != nullptr ? s->meter_state : nullptr,
                     s->v->signal_levels };
}

// The arguments every entry point takes, and the start of the block.
[[gnu::always_inline]] inline void stage_start(stage_t* s, synth_voice_t* v, const synth_voice_input_t* input,
                                               const float* input_left, const float* input_right, float* out_l,
                                               float* out_r, float gain, uint8_t* patch, bool fading,
                                               uint32_t block_counter, const uint8_t* tuning_note,
                                               const uint16_t* tuning_fraction, float* meter_state,
                                               uint8_t monitor_point, bool may_group, bool idle = false,
                                               bool fade_rises = false)
{
    if (tuning_note == nullptr || tuning_fraction == nullptr)
    {
        tuning_note = synth_tuning_default_table.note;
        tuning_fraction = synth_tuning_default_table.fraction;
    }
    if (input == nullptr)
        input = &kNoInput;
    s->settle = idle;
    s->idle = idle;
    s->first = idle;
    s->fade_rises = fade_rises;
    if (v->unrendered)
    {
        v->unrendered = 0;
        // A voice rendered in its mute runs idle through it, unheard.
        if (synth_voice_muted(v, fading))
            s->first = true;
        else
            render_idle_block(v, input, input_left, input_right, gain, patch, block_counter, tuning_note,
                              tuning_fraction);
    }
    s->v = v;
    s->input = input;
    s->out_l = out_l;
    s->out_r = out_r;
    s->block_counter = block_counter;
    s->tuning_note = tuning_note;
    s->tuning_fraction = tuning_fraction;
    s->meter_state = meter_state;
    s->monitor_point = monitor_point;
    s->may_group = may_group;
    s->fx_stop = -1;
    s->pending = false;
    s->group_fn = nullptr;
    s->fx_group_fn = nullptr;
    s->reverb_waits = false;
    s->reverb_due = false;
    s->patch = patch;
    stage_begin(s, input_left, input_right, gain, fading);
}

// From oscillator slot `from` to a stop or the end of the block.
[[gnu::always_inline]] inline bool stage_run(stage_t* s, int from)
{
    if (stage_slots(s, from))
        return true;
    meters_t meters = meters_of(s);
    stage_mix(s, meters);
    return stage_after_mix(s, 0, meters);
}

// The idle block of a voice's start (voice_render.h): no key held, its input
// and controls as they are, settled, unheard, its random draws given back.
// The fade stands at 0 where the mute ends in the voice's block and no key is
// held there (what sounds without a key rises from the mute), else at its
// target.
SYNTH_VECTOR_CLONES void render_idle_block(synth_voice_t* v, const synth_voice_input_t* input,
                                           const float* input_left, const float* input_right, float gain,
                                           uint8_t* patch, uint32_t block_counter, const uint8_t* tuning_note,
                                           const uint16_t* tuning_fraction)
{
    const synth_voice_input_t idle = synth_voice_idle_input(*input);
    const bool fade_rises = input->held_count == 0 && v->fade_counter == kMuteBlocks;
    float* const levels[2] = { v->mapping_levels, v->signal_levels };
    v->mapping_levels = v->signal_levels = nullptr;
    synth_random_state_t draws;
    synth_random_save(&draws);
    synth_voice_idle_controls(v, &idle, patch, block_counter, tuning_note, tuning_fraction);
    alignas(32) float out[2][N];
    stage_t s;
    stage_start(&s, v, &idle, input_left, input_right, out[0], out[1], gain, patch, false, block_counter,
                tuning_note, tuning_fraction, nullptr, SYNTH_MONITOR_NONE, false, true, fade_rises);
    stage_run(&s, 0);
    synth_random_restore(&draws);
    v->mapping_levels = levels[0];
    v->signal_levels = levels[1];
}
} // namespace

synth_voice_input_t synth_voice_idle_input(const synth_voice_input_t& input)
{
    synth_voice_input_t idle = input;
    idle.held_count = 0;
    idle.latched_count = 0;
    idle.chord_count = 0;
    idle.chord_notes = nullptr;
    idle.chord_velocities = nullptr;
    idle.velocity = 0.0f;
    idle.expression_active = 0;
    idle.new_note = 0;
    idle.transport_restart = 0;
    return idle;
}

void synth_voice_idle_controls(synth_voice_t* v, const synth_voice_input_t* idle, uint8_t* patch,
                               uint32_t block_counter, const uint8_t* tuning_note, const uint16_t* tuning_fraction)
{
    synth_matrix_block_t mb;
    synth_matrix_begin(&mb);
    mb.settle = 1;
    v->sources[SYNTH_SOURCE_CONSTANT] = 1.0f;
    synth_matrix_run(v, patch, &mb);
    synth_control_io_t io;
    io.input = idle;
    io.patch = patch;
    io.slots = &mb.slots;
    io.block_counter = block_counter;
    io.tuning_note = tuning_note;
    io.tuning_fraction = tuning_fraction;
    for (const float*& a : io.audio)
        a = kZero;
    io.settle = 1;
    v->gate_flag = synth_voice_control(v, &io) ? 1 : 0;
    synth_matrix_report_and_restore(v, patch, &mb);
}

void synth_voice_count_fade_block(synth_voice_t* v, bool fading)
{
    if (fading)
        v->fade_counter = 0;
    else if (v->fade_counter != UINT32_MAX) // never wraps back into the mute
        ++v->fade_counter;
}

SYNTH_VECTOR_CLONES bool synth_voice_render(synth_voice_t* v, const synth_voice_input_t* input, const float* input_left,
                                            const float* input_right, float* out_l, float* out_r, float gain,
                                            uint8_t* patch, bool fading, uint32_t block_counter,
                                            const uint8_t* tuning_note, const uint16_t* tuning_fraction,
                                            float* meter_state, uint8_t monitor_point)
{
    stage_t s;
    stage_start(&s, v, input, input_left, input_right, out_l, out_r, gain, patch, fading, block_counter, tuning_note,
                tuning_fraction, meter_state, monitor_point, false);
    stage_run(&s, 0);
    return s.faded;
}

SYNTH_VECTOR_CLONES bool synth_voice_render_start(synth_voice_frame_t* frame, synth_voice_t* v,
                                                  const synth_voice_input_t* input, const float* input_left,
                                                  const float* input_right, float* out_l, float* out_r, float gain,
                                                  uint8_t* patch, bool fading, uint32_t block_counter,
                                                  const uint8_t* tuning_note, const uint16_t* tuning_fraction,
                                                  float* meter_state, uint8_t monitor_point, bool may_group)
{
    stage_t* s = new (frame->bytes) stage_t;
    stage_start(s, v, input, input_left, input_right, out_l, out_r, gain, patch, fading, block_counter, tuning_note,
                tuning_fraction, meter_state, monitor_point, may_group);
    return stage_run(s, 0);
}

SYNTH_VECTOR_CLONES bool synth_voice_render_resume(synth_voice_frame_t* frame)
{
    stage_t* s = stage_of(frame);
    if (!s->pending)
        return false;
    s->pending = false;
    // A stop whose group did not run runs alone. Only the monitored voice
    // meters, and it never stops after the oscillators.
    meters_t off{ nullptr, nullptr };
    switch (s->stop)
    {
    case kStopOsc:
        if (s->group_fn != nullptr)
        {
            synth_dsp_osc_context_t* c = &s->osc_context;
            s->group_fn(&s->group_osc, &c, 1);
            s->group_fn = nullptr;
        }
        stage_end_slot(s, s->slot, s->group_osc);
        return stage_run(s, s->slot + 1);
    case kStopFx:
        if (s->fx_group_fn != nullptr)
        {
            synth_dsp_fx_context_t* c = &s->fx_context;
            s->fx_group_fn(&s->group_fx, &c, 1);
            s->fx_group_fn = nullptr;
        }
        stage_end_fx(s, s->slot, off);
        return stage_after_mix(s, s->slot + 1, off);
    default:
        if (s->reverb_due)
        {
            synth_dsp_reverb_split_t* split = &s->reverb_split;
            synth_dsp_reverb_lowpass(&split, 1);
            s->reverb_due = false;
        }
        stage_tail(s, off);
        return false;
    }
}

// Runs `fn` for the pending frames from `first` on whose `key` is `fn`, once
// per 16 of them, with the `item` and `context` of each, and clears their
// keys.
template <typename Fn, typename Key, typename Item, typename Context>
void run_group(synth_voice_frame_t* const* frames, int first, int count, Fn fn, Key key, Item item, Context context)
{
    constexpr int kMax = SYNTH_VOICE_COUNT;
    decltype(item(nullptr)) items[kMax];
    decltype(context(nullptr)) contexts[kMax];
    int n = 0;
    for (int j = first; j < count; ++j)
    {
        stage_t* s = stage_of(frames[j]);
        if (!s->pending || *key(s) != fn)
            continue;
        items[n] = item(s);
        contexts[n++] = context(s);
        *key(s) = nullptr;
        if (n == kMax)
        {
            fn(items, contexts, n);
            n = 0;
        }
    }
    if (n > 0)
        fn(items, contexts, n);
}

void synth_voice_render_groups(synth_voice_frame_t* const* frames, int count)
{
    synth_dsp_reverb_split_t* splits[SYNTH_VOICE_COUNT];
    int waiting = 0;
    for (int i = 0; i < count; ++i)
    {
        stage_t* first = stage_of(frames[i]);
        if (!first->pending)
            continue;
        if (first->stop == kStopOsc && first->group_fn != nullptr)
            run_group(
                frames, i, count, first->group_fn, [](stage_t* s) { return &s->group_fn; },
                [](stage_t* s) { return s->group_osc; }, [](stage_t* s) { return &s->osc_context; });
        else if (first->stop == kStopFx && first->fx_group_fn != nullptr)
            run_group(
                frames, i, count, first->fx_group_fn, [](stage_t* s) { return &s->fx_group_fn; },
                [](stage_t* s) { return s->group_fx; }, [](stage_t* s) { return &s->fx_context; });
        else if (first->stop == kStopReverb && first->reverb_due)
        {
            // The reverbs' low-pass recursions, side by side.
            first->reverb_due = false;
            splits[waiting++] = &first->reverb_split;
            if (waiting == SYNTH_VOICE_COUNT)
            {
                synth_dsp_reverb_lowpass(splits, waiting);
                waiting = 0;
            }
        }
    }
    if (waiting > 0)
        synth_dsp_reverb_lowpass(splits, waiting);
}

bool synth_voice_frame_faded(const synth_voice_frame_t* frame) { return stage_of(frame)->faded; }

void synth_voices_render(synth_voice_job_t* jobs, int count, synth_voice_frame_t* frames, float gain, uint8_t* patch,
                         bool fading, uint32_t block_counter, const uint8_t* tuning_note,
                         const uint16_t* tuning_fraction, uint8_t monitor_point, void (*prepare)(void*, int),
                         void* user)
{
    for (int first = 0; first < count; first += SYNTH_VOICE_COUNT)
    {
        const int end = std::min(count, first + SYNTH_VOICE_COUNT);
        synth_voice_frame_t* waiting[SYNTH_VOICE_COUNT];
        int owner[SYNTH_VOICE_COUNT];
        int pending = 0;
        for (int i = first; i < end; ++i)
        {
            if (prepare != nullptr)
                prepare(user, i);
            synth_voice_job_t& j = jobs[i];
            synth_voice_frame_t* frame = &frames[pending]; // a finished voice's frame serves the next
            if (synth_voice_render_start(frame, j.voice, j.input, j.input_left, j.input_right, j.output_left,
                                         j.output_right, gain, patch, fading, block_counter, tuning_note,
                                         tuning_fraction, j.meter_state, monitor_point, true))
            {
                waiting[pending] = frame;
                owner[pending++] = i;
            }
            else
                j.faded = synth_voice_frame_faded(frame);
        }
        while (pending > 0)
        {
            synth_voice_render_groups(waiting, pending);
            int still = 0;
            for (int k = 0; k < pending; ++k)
                if (synth_voice_render_resume(waiting[k]))
                {
                    waiting[still] = waiting[k];
                    owner[still++] = owner[k];
                }
                else
                    jobs[owner[k]].faded = synth_voice_frame_faded(waiting[k]);
            pending = still;
        }
    }
}

void synth_voice_render_group_all_for_tests(bool on) { g_group_all.store(on, std::memory_order_relaxed); }
