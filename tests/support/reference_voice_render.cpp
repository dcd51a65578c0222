// The voice render as it stood before its block-wise rewrite, kept verbatim
// (per-sample smoothers, one random draw per call) so that tests can hold
// the rewrite to it sample by sample and the benchmarks can time both.
#include "support/reference_voice_render.h"

#include "engine/voice_render.h"

#include "engine/matrix.h"
#include "base/random_table.h"
#include "engine/reverb_core.h"
#include "engine/voice_control.h"
#include "patch/catalogue.h"

#include <cmath>
#include <cstring>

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
    float probe = 0.0f;
    for (int i = 0; i < N; ++i)
        probe += x[i] * 0.0f;
    if (probe != probe)
        std::memset(x, 0, sizeof(float) * N);
}

inline const uint8_t* general(const uint8_t* patch, int slot) { return patch + slot * kGeneralStride; }

inline float uni(const uint8_t* rec, int k, const synth_mod_slots_t* slots)
{
    return synth_dsp_unipolar(synth_dsp_param(rec, k, slots));
}

// dst += src * s, with s smoothed toward target once per sample.
inline void mix_smoothed(float* dst, const float* src, float* s, float target, float c)
{
    float y = std::isfinite(*s) ? *s : 0.0f;
    for (int i = 0; i < N; ++i)
    {
        y = (y - target) * c + target;
        dst[i] += src[i] * y;
    }
    *s = y;
}

// x *= s, with s smoothed toward target once per sample.
inline void scale_smoothed(float* x, float* s, float target, float c)
{
    float y = std::isfinite(*s) ? *s : 0.0f;
    for (int i = 0; i < N; ++i)
    {
        y = (y - target) * c + target;
        x[i] *= y;
    }
    *s = y;
}

// Meters of the monitored voice: peak followers kept by the caller.
struct meters_t
{
    float* state;  // 27 followers, null when not metering
    float* levels; // 27 displayed levels

    bool on() const { return state != nullptr; }

    float follow(int index, const float* x)
    {
        float e = std::isfinite(state[index]) ? state[index] : 0.0f;
        for (int i = 0; i < N; ++i)
        {
            const float a = std::fabs(x[i]);
            e = (e - a) * SYNTH_SMOOTH_SLOW + a;
        }
        state[index] = e;
        return synth_voice_meter_level(e);
    }
    void measure(int index, const float* x) { levels[index] = follow(index, x); }
    // A stage that did not run shows what the stage before it showed.
    void repeat(int index, int previous)
    {
        state[index] = state[previous];
        levels[index] = levels[previous];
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

namespace
{
// How a block stands in a voice's start: settled (every level at its target),
// the unheard idle block (counts no fade block), the voice's first block
// (levels standing open no gate), the fade held at 0 to rise from the mute.
struct start_t
{
    bool settle = false, idle = false, first = false, fade_rises = false;
};

bool render_block(synth_voice_t* v, const synth_voice_input_t* input, const float* input_left,
                  const float* input_right, float* out_l, float* out_r, float gain, uint8_t* patch, bool fading,
                  uint32_t block_counter, const uint8_t* tuning_note, const uint16_t* tuning_fraction,
                  float* meter_state, uint8_t monitor_point, const start_t& start)
{
    meters_t meters{ meter_state != nullptr && v->signal_levels != nullptr ? meter_state : nullptr,
                     v->signal_levels };
    const bool from_targets = start.settle;
    const bool settle = start.settle;

    // Audio input, kept finite.
    alignas(16) float in_l[N], in_r[N], mono[N];
    std::memcpy(in_l, input_left != nullptr ? input_left : kZero, sizeof in_l);
    std::memcpy(in_r, input_right != nullptr ? input_right : kZero, sizeof in_r);
    sanitize(in_l);
    sanitize(in_r);
    for (int i = 0; i < N; ++i)
        mono[i] = (in_l[i] + in_r[i]) * 0.5f;

    // Modulation matrix.
    synth_matrix_block_t mb;
    synth_matrix_begin(&mb);
    mb.settle = settle ? 1 : 0;
    synth_matrix_run(v, patch, &mb);
    const synth_mod_slots_t* slots = &mb.slots;

    // 1. Constant and random sources.
    v->sources[SYNTH_SOURCE_CONSTANT] = 1.0f;
    v->sources[SYNTH_SOURCE_RANDOM] = (float) (synth_random_next() >> 8) * (1.0f / 16777216.0f);

    // 2. Mix gains.
    const uint8_t* mix[2] = { general(patch, METAPATCH_GENERAL_MIX_MAIN), general(patch, METAPATCH_GENERAL_MIX_AUX) };
    float gains[2][4];
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 4; ++k)
            gains[b][k] = uni(mix[b], k, slots);

    // 3. Expressions and oscillator levels.
    float expressions[5];
    synth_matrix_expressions(slots, expressions);

    // 4. Oscillators into the main and aux buses.
    alignas(16) float bus[2][N] = {};
    float* main = bus[0];
    float* aux = bus[1];
    alignas(16) float monitor[N] = {};
    alignas(16) float osc_out[N];
    alignas(16) float scratch[4][N];
    synth_osc_resolution_t resolved;
    synth_voice_resolve_oscillators(patch, &resolved);
    for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
    {
        const uint8_t* own = patch + kOscOffset + k * kStride;
        const uint8_t t = own[0];
        v->osc_type_bytes[k] = t;
        const float level = clampf(expressions[2 + k] + expressions[1], 0.0f, 1.0f);
        const bool gate = level > 0.0f;
        const bool retrigger = gate && v->osc_gate_memory[k] == 0 && !start.first;
        v->osc_gate_memory[k] = gate ? 1 : 0;

        synth_dsp_osc* osc = nullptr;
        if (t == 0 || t >= METAPATCH_OSC_TYPE_COUNT)
            synth_voice_destroy_osc(v, k);
        else if (resolved.source[k] >= 0)
            osc = synth_voice_build_osc(v, k, resolved.type[k]);

        float g = 0.0f;
        if (osc != nullptr)
        {
            const int source = resolved.source[k];
            synth_dsp_osc_context_t c;
            c.out = osc_out;
            for (int s = 0; s < 4; ++s)
                c.scratch[s] = scratch[s];
            c.input_left = in_l;
            c.input_right = in_r;
            c.zero = kZero;
            c.record = patch + kOscOffset + source * kStride;
            c.module_code = (uint8_t) (8 + k);
            c.sources = v->sources;
            c.triggers = v->triggers;
            c.pitches = v->pitches;
            c.slots = slots;
            c.level = level;
            c.bend = clampf(finite_or_zero(input->bend), -1.0f, 1.0f);
            c.gate = gate ? 1 : 0;
            c.settle = settle ? 1 : 0;
            c.retrigger = retrigger ? 1 : 0;
            c.tuning = nullptr;
            c.replicant_record = source != k ? own : nullptr;
            osc->render(&c);
            sanitize(osc_out);
            // The level as the oscillator left it: some smooth it themselves.
            g = osc->handles_amplitude() ? 1.0f : clampf(c.level, 0.0f, 1.0f);

            float* s = v->osc_gain_smoothers[k];
            if (monitor_point == SYNTH_MONITOR_OSC_1 + k)
            {
                if (from_targets)
                    s[2] = g;
                mix_smoothed(monitor, osc_out, &s[2], g, SYNTH_SMOOTH_FAST);
            }
            for (int b = 0; b < 2; ++b)
            {
                const float mg = gains[b][k] * g;
                if (from_targets)
                    s[b] = clampf(mg * mg, 0.0f, 1.0f);
                mix_smoothed(bus[b], osc_out, &s[b], clampf(mg * mg, 0.0f, 1.0f), SYNTH_SMOOTH_FAST);
            }
        }
        if (meters.on())
        {
            const float level_meter = meters.follow(SYNTH_LEVEL_OSC_MAIN_1 + k, osc != nullptr ? osc_out : kZero);
            const float aux_meter = meters.follow(SYNTH_LEVEL_OSC_AUX_1 + k, osc != nullptr ? osc_out : kZero);
            const float mg = gains[0][k] * g, ag = gains[1][k] * g;
            meters.levels[SYNTH_LEVEL_OSC_MAIN_1 + k] = level_meter * clampf(mg * mg, 0.0f, 1.0f);
            meters.levels[SYNTH_LEVEL_OSC_AUX_1 + k] = aux_meter * clampf(ag * ag, 0.0f, 1.0f);
        }
    }

    // 5. Noise or audio input into both buses.
    alignas(16) float noise[N];
    for (int i = 0; i < N; ++i)
        noise[i] = synth_random_bipolar();
    for (int b = 0; b < 2; ++b)
    {
        const float* src = pick_input(mix[b][kMixInputSource], noise, in_l, in_r, mono);
        const float a = gains[b][kMixInputLevel];
        if (from_targets)
            v->input_gain_smoothers[b] = clampf(a * a, 0.0f, 1.0f);
        mix_smoothed(bus[b], src, &v->input_gain_smoothers[b], clampf(a * a, 0.0f, 1.0f), SYNTH_SMOOTH_FAST);
    }
    if (meters.on())
    {
        meters.measure(SYNTH_LEVEL_MAIN, main);
        meters.measure(SYNTH_LEVEL_AUX, aux);
    }

    // 6. Monitor taps before the effects.
    if (monitor_point == SYNTH_MONITOR_MAIN)
        std::memcpy(monitor, main, sizeof monitor);
    else if (monitor_point == SYNTH_MONITOR_AUX)
        std::memcpy(monitor, aux, sizeof monitor);

    // 7. Effects, in place on the buses.
    alignas(16) float fx_scratch[3][N];
    for (int j = 0; j < SYNTH_FX_SLOTS; ++j)
    {
        const uint8_t* rec = patch + kFxOffset + j * kStride;
        const uint8_t t = rec[0];
        synth_dsp_fx* fx = nullptr;
        if (t != 0 && t < METAPATCH_FX_TYPE_COUNT)
            fx = synth_voice_build_fx(v, j, t);
        if (fx != nullptr)
        {
            synth_dsp_fx_context_t c{};
            c.main = main;
            c.aux = aux;
            c.scratch = fx_scratch[0];
            c.input_mono = mono;
            c.scratch2[0] = fx_scratch[1];
            c.scratch2[1] = fx_scratch[2];
            c.zero = kZero;
            c.input_left = in_l;
            c.input_right = in_r;
            c.record = rec;
            c.module_code = (uint8_t) (11 + j);
            c.sources = v->sources;
            c.triggers = v->triggers;
            c.gates = v->gates;
            c.pitches = v->pitches;
            c.expressions = expressions;
            c.settle = settle ? 1 : 0;
            c.slots = slots;
            c.tuning = nullptr;
            c.keyfollow_reference = SYNTH_KEYFOLLOW_REFERENCE;
            c.clock_ticks = v->clock_position;
            c.tick_blocks = input->tick_blocks;
            fx->process(&c);
            sanitize(main);
            sanitize(aux);
            if (monitor_point == SYNTH_MONITOR_FX_1 + j)
                tap_effect(monitor, main, aux, t, rec);
        }
        if (meters.on())
        {
            if (fx != nullptr)
            {
                meters.measure(SYNTH_LEVEL_MAIN_FX_1 + j, main);
                meters.measure(SYNTH_LEVEL_AUX_FX_1 + j, aux);
            }
            else
            {
                meters.repeat(SYNTH_LEVEL_MAIN_FX_1 + j, j == 0 ? SYNTH_LEVEL_MAIN : SYNTH_LEVEL_MAIN_FX_1 + j - 1);
                meters.repeat(SYNTH_LEVEL_AUX_FX_1 + j, j == 0 ? SYNTH_LEVEL_AUX : SYNTH_LEVEL_AUX_FX_1 + j - 1);
            }
        }
    }

    // 8. General reverb: sends taken before the bus levels.
    const uint8_t* reverb = general(patch, METAPATCH_GENERAL_REVERB);
    const bool reverb_on = reverb[kReverbBypass] == 0;
    alignas(16) float wet[N];
    {
        const float send_main = uni(mix[0], kMixReverbSend, slots);
        const float send_aux = uni(mix[1], kMixReverbSend, slots);
        const float t1 = send_main * 0.5f, t2 = send_aux * 0.5f, t3 = uni(reverb, kReverbSend, slots);
        float* s = v->reverb_send_smoothers;
        if (from_targets)
        {
            s[0] = t1;
            s[1] = t2;
            s[2] = t3;
        }
        float s1 = finite_or_zero(s[0]), s2 = finite_or_zero(s[1]), s3 = finite_or_zero(s[2]);
        for (int i = 0; i < N; ++i)
        {
            s1 = (s1 - t1) * SYNTH_SMOOTH_SLOW + t1;
            s2 = (s2 - t2) * SYNTH_SMOOTH_SLOW + t2;
            s3 = (s3 - t3) * SYNTH_SMOOTH_SLOW + t3;
            wet[i] = (main[i] * s1 + aux[i] * s2) * s3;
        }
        s[0] = s1;
        s[1] = s2;
        s[2] = s3;
        if (reverb_on && v->reverb_ring != nullptr)
        {
            v->reverb_state.ring = v->reverb_ring;
            if (settle)
                synth_dsp_reverb_settle(&v->reverb_state, uni(reverb, kReverbTime, slots),
                                        uni(reverb, kReverbDiffusion, slots), uni(reverb, kReverbDamping, slots));
            synth_dsp_reverb_core(&v->reverb_state, wet, wet, uni(reverb, kReverbTime, slots),
                                  uni(reverb, kReverbDiffusion, slots), uni(reverb, kReverbDamping, slots));
            sanitize(wet);
        }
        if (reverb_on && monitor_point == SYNTH_MONITOR_REVERB)
            std::memcpy(monitor, wet, sizeof monitor);
        if (meters.on())
        {
            meters.levels[SYNTH_LEVEL_MAIN_SEND] = meters.levels[SYNTH_LEVEL_MAIN_FX_1 + 4] * send_main;
            meters.levels[SYNTH_LEVEL_AUX_SEND] = meters.levels[SYNTH_LEVEL_AUX_FX_1 + 4] * send_aux;
            meters.measure(SYNTH_LEVEL_REVERB, reverb_on ? wet : kZero);
        }
    }

    // 9. Bus levels.
    for (int b = 0; b < 2; ++b)
    {
        if (from_targets)
            v->bus_level_smoothers[b] = uni(mix[b], kMixLevel, slots);
        scale_smoothed(bus[b], &v->bus_level_smoothers[b], uni(mix[b], kMixLevel, slots), SYNTH_SMOOTH_SLOW);
    }
    if (meters.on())
    {
        meters.measure(SYNTH_LEVEL_MAIN_OUT, main);
        meters.measure(SYNTH_LEVEL_AUX_OUT, aux);
    }

    // 10. Pan, linear, smoothed once per block.
    for (int b = 0; b < 2; ++b)
    {
        const float target = uni(mix[b], kMixPan, slots);
        if (from_targets)
            v->pan[b] = target;
        v->pan[b] = synth_dsp_smooth(finite_or_zero(v->pan[b]), target, SYNTH_SMOOTH_PAN);
    }
    {
        const float pm = v->pan[0], pa = v->pan[1];
        for (int i = 0; i < N; ++i)
        {
            out_l[i] = aux[i] * (1.0f - pa) + main[i] * (1.0f - pm);
            out_r[i] = aux[i] * pa + main[i] * pm;
        }
    }
    if (meters.on())
    {
        meters.measure(SYNTH_LEVEL_PAN_LEFT, out_l);
        meters.measure(SYNTH_LEVEL_PAN_RIGHT, out_r);
    }

    // 11. Wet return: the mono reverb crossfades the whole output.
    if (reverb_on)
    {
        const float target = uni(reverb, kReverbDryWet, slots);
        float wl = finite_or_zero(v->dry_wet_smoothers[0]), wr = finite_or_zero(v->dry_wet_smoothers[1]);
        if (from_targets)
            wl = wr = target;
        for (int i = 0; i < N; ++i)
        {
            wl = (wl - target) * SYNTH_SMOOTH_SLOW + target;
            wr = (wr - target) * SYNTH_SMOOTH_SLOW + target;
            out_l[i] += (wet[i] - out_l[i]) * wl;
            out_r[i] += (wet[i] - out_r[i]) * wr;
        }
        v->dry_wet_smoothers[0] = wl;
        v->dry_wet_smoothers[1] = wr;
    }

    // 12. Monitor replaces the output.
    if (monitor_point < SYNTH_MONITOR_NONE)
    {
        std::memcpy(out_l, monitor, sizeof monitor);
        std::memcpy(out_r, monitor, sizeof monitor);
    }

    // 13. Output gain.
    const float volume = uni(general(patch, METAPATCH_GENERAL_PATCH), kPatchVolume, slots) * finite_or_zero(gain);
    const float output_target = clampf(volume * volume, 0.0f, 1.0f);
    {
        float s = from_targets ? output_target : finite_or_zero(v->output_gain);
        for (int i = 0; i < N; ++i)
        {
            s = (s - output_target) * SYNTH_SMOOTH_SLOW + output_target;
            out_l[i] *= s;
            out_r[i] *= s;
        }
        v->output_gain = s;
    }
    if (meters.on())
    {
        meters.measure(SYNTH_LEVEL_OUT_LEFT, out_l);
        meters.measure(SYNTH_LEVEL_OUT_RIGHT, out_r);
    }

    // 14. Fade: muted while fading and for 16 blocks after, then up to the output gain.
    float f = finite_or_zero(v->fade_gain);
    bool faded;
    float fade_target;
    if (fading)
    {
        faded = f < 0.0001f;
        if (!start.idle)
            v->fade_counter = 0;
        fade_target = 0.0f;
    }
    else if (v->fade_counter <= 15)
    {
        faded = f < 0.0001f;
        fade_target = 0.0f;
        if (!start.idle)
            ++v->fade_counter;
    }
    else
    {
        faded = false;
        fade_target = start.fade_rises ? 0.0f : output_target;
        if (v->fade_counter != UINT32_MAX && !start.idle) // never wraps back into the mute
            ++v->fade_counter;
    }
    if (from_targets)
        f = fade_target;
    for (int i = 0; i < N; ++i)
    {
        f = (f - fade_target) * SYNTH_SMOOTH_FAST + fade_target;
        out_l[i] *= f;
        out_r[i] *= f;
    }
    v->fade_gain = f;

    // CC outputs, then the control layer for the next block.
    synth_matrix_cc_outs(v, &mb);
    synth_control_io_t io;
    io.input = input;
    io.patch = patch;
    io.slots = slots;
    io.block_counter = block_counter;
    io.tuning_note = tuning_note;
    io.tuning_fraction = tuning_fraction;
    io.audio[SYNTH_AUDIO_ZERO] = kZero;
    io.audio[SYNTH_AUDIO_INPUT_LEFT] = in_l;
    io.audio[SYNTH_AUDIO_INPUT_RIGHT] = in_r;
    io.audio[SYNTH_AUDIO_MAIN] = main;
    io.audio[SYNTH_AUDIO_AUX] = aux;
    io.settle = settle ? 1 : 0;
    const bool gate = synth_voice_control(v, &io);
    v->gate_flag = gate ? 1 : 0;

    // Report the modulated values and give the image its own bytes back.
    synth_matrix_report_and_restore(v, patch, &mb);

    // Trigger time stamps.
    for (int i = 0; i < SYNTH_TRIGGER_COUNT; ++i)
        if (v->triggers[i] != 0)
            v->trigger_times[i] = block_counter;
    v->last_block = block_counter;
    return faded;
}
} // namespace

bool reference_voice_render(synth_voice_t* v, const synth_voice_input_t* input, const float* input_left,
                        const float* input_right, float* out_l, float* out_r, float gain, uint8_t* patch,
                        bool fading, uint32_t block_counter, const uint8_t* tuning_note,
                        const uint16_t* tuning_fraction, float* meter_state, uint8_t monitor_point)
{
    if (input == nullptr)
        input = &kNoInput;
    if (tuning_note == nullptr || tuning_fraction == nullptr)
    {
        tuning_note = synth_tuning_default_table.note;
        tuning_fraction = synth_tuning_default_table.fraction;
    }
    // A voice's start: rendered in its mute, its first block stands as it
    // was; heard at once, an idle block, settled and unheard, comes first.
    start_t start;
    if (v->unrendered)
    {
        v->unrendered = 0;
        if (fading || v->fade_counter <= 15)
            start.first = true;
        else
        {
            const synth_voice_input_t idle = synth_voice_idle_input(*input);
            start_t settled{ true, true, true, input->held_count == 0 && v->fade_counter == 16 };
            float* const levels[2] = { v->mapping_levels, v->signal_levels };
            v->mapping_levels = v->signal_levels = nullptr;
            synth_random_state_t draws;
            synth_random_save(&draws);
            synth_voice_idle_controls(v, &idle, patch, block_counter, tuning_note, tuning_fraction);
            alignas(16) float l[N], r[N];
            render_block(v, &idle, input_left, input_right, l, r, gain, patch, false, block_counter, tuning_note,
                         tuning_fraction, nullptr, SYNTH_MONITOR_NONE, settled);
            synth_random_restore(&draws);
            v->mapping_levels = levels[0];
            v->signal_levels = levels[1];
        }
    }
    return render_block(v, input, input_left, input_right, out_l, out_r, gain, patch, fading, block_counter,
                        tuning_note, tuning_fraction, meter_state, monitor_point, start);
}
