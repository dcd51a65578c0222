#include "dsp/fx/resonators_reverb.h"

#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"
#include "engine/block_ops.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
constexpr float POSITION_SMOOTHING = 0.9727385f;
constexpr int SEND_BYTE = 2, DRY_WET_BYTE = 3;

// Output limiter of the resonators: a level follower (fast up, slow down)
// scales the sum to 0.8 of full scale once the level passes 1, then the
// rational saturator, without the hard limit at +-3.
SYNTH_VECTOR_CLONES void limit(float* level, float* __restrict x)
{
    // The follower's recursion first, then gain and saturator in a loop the
    // compiler vectorises. The level's floor of 1 is a bit select: as a
    // plain select the compiler would turn 0.8 / 1 into a constant and put
    // the division under a branch, which it does not vectorise.
    float levels[SYNTH_BLOCK_SIZE];
    float l = *level;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        l = synth_dsp_resonator_follow(l, std::fabs(x[n]));
        levels[n] = l;
    }
    *level = l;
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

// One block of either resonator. reset(i) makes voice i a new core;
// run(i, input, increment) renders voice i into scratch2[1].
template <class Resonator, class Reset, class Run>
void resonate(Resonator& r, synth_dsp_fx_context_t* c, int voice_count, Reset reset, Run run)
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

    r.structure = synth_dsp_smooth(r.structure, synth_dsp_param_unipolar(rec, Resonator::STRUCTURE_BYTE, slots),
                                   SYNTH_DSP_SMOOTH_BLOCK);
    r.brightness = synth_dsp_smooth(r.brightness, synth_dsp_param_unipolar(rec, Resonator::BRIGHTNESS_BYTE, slots),
                                    SYNTH_DSP_SMOOTH_BLOCK);
    r.damping = synth_dsp_smooth(r.damping, synth_dsp_param_unipolar(rec, Resonator::DAMPING_BYTE, slots),
                                 SYNTH_DSP_SMOOTH_BLOCK);
    r.position = synth_dsp_smooth(r.position, synth_dsp_param_unipolar(rec, Resonator::POSITION_BYTE, slots),
                                  POSITION_SMOOTHING);

    if (voice_count != r.voices_in_use)
    {
        r.voices_in_use = voice_count;
        for (int i = 0; i < Resonator::MAX_VOICES; ++i)
            reset(i);
    }

    float* wet = c->scratch;
    synth_dsp_fx_send(&r.send_gain, synth_dsp_param_unipolar(rec, SEND_BYTE, slots), bus, wet);
    // The mono input buffer is free work space by now: it carries the sent
    // signal to the active voice.
    float* excitation = synth_dsp_fx_mono_work(c);
    std::memcpy(excitation, wet, sizeof(float) * SYNTH_BLOCK_SIZE);
    std::memset(wet, 0, sizeof(float) * SYNTH_BLOCK_SIZE);

    const int active = (int) (r.voice_counter % (uint64_t) voice_count);
    for (int i = 0; i < voice_count; ++i)
    {
        const float increment = i == active ? f : r.increments[i];
        if (increment == 0.0f) // never active yet
            continue;
        run(i, i == active ? excitation : c->zero, increment);
        const float* out = c->scratch2[1];
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            wet[n] += out[n];
    }
    r.increments[active] = f;

    limit(&r.level, wet);
    synth_dsp_fx_dry_wet(&r.mix, synth_dsp_param_unipolar(rec, DRY_WET_BYTE, slots), bus, wet);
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
    synth_dsp_fx_send(&send_gain, synth_dsp_param_unipolar(rec, SEND_BYTE, slots), bus, wet);
    synth_dsp_reverb_core(&core, wet, wet, synth_dsp_param_unipolar(rec, TIME_BYTE, slots),
                          synth_dsp_param_unipolar(rec, DIFFUSION_BYTE, slots),
                          synth_dsp_param_unipolar(rec, DAMPING_BYTE, slots));
    synth_dsp_fx_dry_wet(&mix, synth_dsp_param_unipolar(rec, DRY_WET_BYTE, slots), bus, wet);
}

// ---------------------------------------------------------------------------
// Modal resonator
// ---------------------------------------------------------------------------
void synth_dsp_fx_modal_resonator::process(synth_dsp_fx_context_t* c)
{
    const uint32_t quality = synth_dsp_fx_modal_quality_index(c->record[QUALITY_BYTE]);
    resonate(
        *this, c, synth_dsp_fx_resonator_voice_count(c->record[VOICES_BYTE], 3),
        [this](int i) { voices[i] = synth_dsp_modal_resonator_state_t{}; },
        [this, c, quality](int i, const float* input, float increment) {
            synth_dsp_modal_resonator_core(&voices[i], input, c->scratch2[0], c->scratch2[1], quality, increment,
                                           structure, brightness, damping, position, 0.0f);
        });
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
} // namespace

void synth_dsp_fx_string_resonator::init(void* scratch)
{
    share = static_cast<unsigned char*>(scratch);
    std::memset(share, 0, scratch_bytes);
    for (int k = 0; k < MAX_VOICES; ++k)
        synth_dsp_string_resonator_reset(&voices[k], string_ring(share, k), string_line(share, k));
}

void synth_dsp_fx_string_resonator::process(synth_dsp_fx_context_t* c)
{
    resonate(
        *this, c, synth_dsp_fx_resonator_voice_count(c->record[VOICES_BYTE], 2),
        [this](int i) { synth_dsp_string_resonator_reset(&voices[i], string_ring(share, i), string_line(share, i)); },
        [this, c](int i, const float* input, float increment) {
            synth_dsp_string_resonator_core(&voices[i], input, c->scratch2[0], c->scratch2[1], increment, structure,
                                            brightness, 1.0f - damping, position, 0.0f);
        });
}
