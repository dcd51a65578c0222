#pragma once
// What a module object and the voice that drives it may rely on: the three
// base classes, the fixed memory per slot, the per-call context records, the
// parameter byte rule and the shared value-source, trigger, gate and pitch
// arrays. One voice drives every object once per 48-sample block.
#include <cstddef>
#include <cstdint>

struct synth_tuning_t;

// ---------------------------------------------------------------------------
// Block and slot geometry
// ---------------------------------------------------------------------------
constexpr int SYNTH_BLOCK_SIZE = 48;
constexpr int SYNTH_SAMPLE_RATE = 48000;

constexpr int SYNTH_OSC_SLOTS = 3, SYNTH_FX_SLOTS = 5, SYNTH_MOD_SLOTS = 16;

// Object memory of one slot: every module class of the kind fits here.
constexpr size_t SYNTH_OSC_OBJECT_BYTES = 17408;
constexpr size_t SYNTH_FX_OBJECT_BYTES = 1536;
constexpr size_t SYNTH_MOD_OBJECT_BYTES = 512;
// Alignment of the object memory, enough for any module class.
constexpr size_t SYNTH_OBJECT_ALIGN = 16;

// Scratch share of one slot, carved from the engine's pool; the only memory a
// module may address beyond its object. The oscillator share is set by the
// brass model's two rings of 4,096 floats.
constexpr size_t SYNTH_OSC_SCRATCH_BYTES = 32768;
constexpr size_t SYNTH_FX_SCRATCH_BYTES = 393216;
constexpr size_t SYNTH_MOD_SCRATCH_BYTES = 16384;
// Ring of the voice's general reverb: 16,384 floats.
constexpr size_t SYNTH_REVERB_RING_BYTES = 65536;
constexpr size_t SYNTH_REVERB_RING_FLOATS = SYNTH_REVERB_RING_BYTES / sizeof(float);

// ---------------------------------------------------------------------------
// Shared arrays of a voice, in the catalogue's list orders
// ---------------------------------------------------------------------------
constexpr int SYNTH_SOURCE_COUNT = 47;
constexpr int SYNTH_TRIGGER_COUNT = 26;
constexpr int SYNTH_GATE_COUNT = 11;
constexpr int SYNTH_PITCH_COUNT = 10;
constexpr int SYNTH_MOD_SLOT_COUNT = 32;

// Value sources (float[47]).
enum synth_source_t : uint8_t
{
    SYNTH_SOURCE_NONE = 0,
    SYNTH_SOURCE_EXPRESSION = 1,
    SYNTH_SOURCE_CONTROL_A = 2, // B, C, D follow
    SYNTH_SOURCE_PITCH = 6,
    SYNTH_SOURCE_BEND = 7,
    SYNTH_SOURCE_HOLD_PEDAL = 8,
    SYNTH_SOURCE_PITCH_CLASS = 9,
    SYNTH_SOURCE_ARP_VELOCITY = 10,
    SYNTH_SOURCE_VELOCITY_ENVELOPE = 11,
    SYNTH_SOURCE_MODULATOR_1 = 12, // modulators 1-16: 12-27
    SYNTH_SOURCE_MACRO_1 = 28,     // macros 1-14: 28-41
    SYNTH_SOURCE_CHORD_VELOCITY_1 = 42, // chord notes 1-3: 42-44
    SYNTH_SOURCE_CONSTANT = 45,
    SYNTH_SOURCE_RANDOM = 46
};

// Trigger flags (uint8[26]); nonzero means fired in this block.
enum synth_trigger_t : uint8_t
{
    SYNTH_TRIGGER_NONE = 0,
    SYNTH_TRIGGER_MONO = 1,
    SYNTH_TRIGGER_LEGATO = 2,
    SYNTH_TRIGGER_NOTE_PLAYED = 3,
    SYNTH_TRIGGER_LAST_NOTE_RELEASED = 4,
    SYNTH_TRIGGER_NOTE_TRANSITION = 5,
    SYNTH_TRIGGER_SYNC_1 = 6, // the fourteen divisions 4/1 .. 1/32T: 6-19
    SYNTH_TRIGGER_CHANNEL_1 = 20, // trigger channels 1-4: 20-23
    SYNTH_TRIGGER_ARP_STEP = 24,
    SYNTH_TRIGGER_SYNC_RESET = 25
};

// Gate flags (uint8[11]); nonzero means open.
enum synth_gate_t : uint8_t
{
    SYNTH_GATE_NONE = 0,
    SYNTH_GATE_CONTROLLER = 1,
    SYNTH_GATE_ARP = 2,
    SYNTH_GATE_HOLD_PEDAL = 3,
    SYNTH_GATE_CHORD_1 = 4, // chord notes 1-3: 4-6
    SYNTH_GATE_CHANNEL_1 = 7 // gate channels 1-4: 7-10
};

// Pitch sources (float[10]), fractional MIDI notes.
enum synth_pitch_t : uint8_t
{
    SYNTH_PITCH_FIXED = 0,
    SYNTH_PITCH_CONTROLLER = 1,
    SYNTH_PITCH_ARP = 2,
    SYNTH_PITCH_CHORD_1 = 3, // chord notes 1-3: 3-5
    SYNTH_PITCH_LOWEST = 6,
    SYNTH_PITCH_HIGHEST = 7,
    SYNTH_PITCH_PREVIOUS = 8,
    SYNTH_PITCH_PENULTIMATE = 9
};

// The tap the processor's monitor plays instead of the voice output.
enum synth_dsp_monitor_point_t : uint8_t
{
    SYNTH_MONITOR_OSC_1 = 0,  // 0-2: oscillator 1-3 after its level
    SYNTH_MONITOR_FX_1 = 3,   // 3-7: the bus written by effect 1-5
    SYNTH_MONITOR_MAIN = 8,   // main bus before the effects
    SYNTH_MONITOR_AUX = 9,    // aux bus before the effects
    SYNTH_MONITOR_REVERB = 10, // the general reverb's wet signal
    SYNTH_MONITOR_NONE = 11   // 11 or more: none
};

// ---------------------------------------------------------------------------
// Modulated value slots
// ---------------------------------------------------------------------------
// Module index stored in `module` for a free slot and for a parameter slot.
constexpr uint8_t SYNTH_MOD_SLOT_NO_MODULE = 64;

// The block's modulated values. A record byte with bit 7 set reads slot
// (byte & 0x7f) of this table instead of its own value.
struct synth_mod_slots_t
{
    float value[SYNTH_MOD_SLOT_COUNT];     // parameter slot: 0..127; extra destination: unclamped sum
    uint8_t* target[SYNTH_MOD_SLOT_COUNT]; // the modulated patch byte; null when free or extra
    uint8_t extra[SYNTH_MOD_SLOT_COUNT];   // parameter slot: the byte's own value; extra: destination index
    uint8_t module[SYNTH_MOD_SLOT_COUNT];  // extra: owning module code; 64 otherwise
};

// ---------------------------------------------------------------------------
// Context records, filled by the voice on its stack for one call
// ---------------------------------------------------------------------------
struct synth_dsp_osc_context_t
{
    float* out;                 // 48 samples, all written by the oscillator
    float* scratch[4];          // 48 floats each, undefined on entry
    const float* input_left;    // the voice's audio input
    const float* input_right;
    const float* zero;          // 48 zeros
    const uint8_t* record;      // module record; a replicant gets the record it copies
    uint8_t module_code;        // 8, 9 or 10
    const float* sources;       // 47 value sources
    uint8_t* triggers;          // 26 trigger flags
    const float* pitches;       // 10 pitch sources
    const synth_mod_slots_t* slots;
    float level;                // 0..1; an oscillator may rewrite it during render
    float bend;                 // -1..1
    uint8_t gate;               // level above 0
    uint8_t retrigger;          // gate opened in this block
    const synth_tuning_t* tuning; // always null: pitches arrive tuned
    const uint8_t* replicant_record; // a replicant's own record, else null
    uint8_t settle;             // a settled block (below)
};

struct synth_dsp_fx_context_t
{
    float* main;                // processed in place
    float* aux;                 // processed in place, distinct from main
    float* scratch;             // 48 floats, undefined on entry
    float* input_mono;          // (left + right) / 2; writable: an effect may leave
                                // a work signal here for the effects after it
    float* scratch2[2];
    const float* zero;
    const float* input_left;
    const float* input_right;
    const uint8_t* record;
    uint8_t module_code;        // 11 to 15
    const float* sources;
    uint8_t* triggers;
    uint8_t* gates;
    const float* pitches;
    const float* expressions;   // {0, voice, osc 1, osc 2, osc 3}
    const synth_mod_slots_t* slots;
    const synth_tuning_t* tuning; // always null
    float keyfollow_reference;  // always 0.375
    uint32_t clock_ticks;       // 24 per quarter note
    float tick_blocks;          // engine blocks per tick of the running clock; 0 when not known
    uint8_t settle;             // a settled block (below)
};

// Audio buffers a modulator can follow, in audio_source order.
enum synth_audio_source_t : uint8_t
{
    SYNTH_AUDIO_ZERO = 0,
    SYNTH_AUDIO_INPUT_LEFT = 1,
    SYNTH_AUDIO_INPUT_RIGHT = 2,
    SYNTH_AUDIO_MAIN = 3,
    SYNTH_AUDIO_AUX = 4,
    SYNTH_AUDIO_COUNT = 5
};

struct synth_dsp_mod_context_t
{
    float out;                  // the block's output value, written by process
    const uint8_t* record;
    uint8_t module_code;        // 16 to 31
    const float* audio[SYNTH_AUDIO_COUNT];
    const float* sources;
    uint8_t* triggers;          // writable: trigger outputs
    uint8_t* gates;             // writable: gate outputs
    const float* pitches;
    const synth_mod_slots_t* slots;
    uint32_t clock_ticks;
    uint8_t settle;             // a settled block (below)
};

// A settled block is the first block of a voice's start (engine/voice_render.h):
// the module plays it as one that has run idle with these settings all along.
// Every smoother (levels, gains, mixes, cutoffs, the dynamics' gains and
// followers) starts the block at its target; what an idle run moves on and
// cannot be told from here (phases, delay lines, random draws) goes on as in
// any block.

constexpr float SYNTH_KEYFOLLOW_REFERENCE = 0.375f;

// ---------------------------------------------------------------------------
// Base classes. Objects are built in place in a voice slot and never freed:
// the voice runs the destructor in place before it reuses the memory.
// ---------------------------------------------------------------------------
class synth_dsp_osc
{
public:
    virtual ~synth_dsp_osc() = default;
    // A class that needs the scratch share keeps the pointer and clears what it uses.
    virtual void init(void* scratch) { (void) scratch; }
    virtual void render(synth_dsp_osc_context_t* context) = 0;
    // True when the class applies level, gate and retrigger itself; the voice
    // then mixes its output at gain 1.0.
    virtual bool handles_amplitude() { return false; }

    // Oscillators whose sample loop is one long serial recursion can run
    // that loop for several voices' instances of their class at once, in the
    // lanes of one vector, where one instance alone waits on its own latency.
    // Such a class returns its group function; begin_block(c) then does all
    // that render(c) does before the loop, in the same order (random draws
    // included), and keeps what the loop needs; the group function runs the
    // loops of `count` instances of the class on which begin_block was just
    // called, each writing contexts[i]->out (contexts[i] is the context its
    // begin_block was given, still valid). render(c) gives the same samples
    // as begin_block(c) followed by the group function with count 1.
    using group_fn_t = void (*)(synth_dsp_osc* const* oscs, synth_dsp_osc_context_t* const* contexts, int count);
    virtual group_fn_t group_render() const { return nullptr; }
    virtual void begin_block(synth_dsp_osc_context_t* context) { (void) context; }
};

class synth_dsp_fx
{
public:
    virtual ~synth_dsp_fx() = default;
    virtual void init(void* scratch) { (void) scratch; }
    virtual void process(synth_dsp_fx_context_t* context) = 0;

    // Effects whose block is bound by a serial recursion group as oscillators
    // do (above): begin_block(c) does all that process(c) does before that
    // recursion, in the same order (every random draw of the block included),
    // and keeps what the rest needs; the group function finishes the block of
    // `count` instances of the class on which begin_block was just called,
    // each on contexts[i] (the context its begin_block was given, its buffers
    // still valid and untouched since), drawing nothing. process(c) gives the
    // same result as begin_block(c) followed by the group function with count 1.
    using group_fn_t = void (*)(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts, int count);
    virtual group_fn_t group_process() const { return nullptr; }
    virtual void begin_block(synth_dsp_fx_context_t* context) { (void) context; }
    // A stop moves the rest of the voice's block (its random draws among
    // them) after the earlier stages of the voices behind it. A class whose
    // group only saves time answers true: the voice then stops at it only
    // where that moves no draw: where nothing after it in the voice's block
    // may draw (no later effect that may, synth_dsp_fx_may_draw, and a
    // control layer that will not, synth_voice_control_may_draw), or after
    // an effect it already stopped at in the block with no effect between
    // that may draw.
    virtual bool groups_only_behind_a_stop() const { return false; }
};

class synth_dsp_mod
{
public:
    virtual ~synth_dsp_mod() = default;
    virtual void init(void* scratch) { (void) scratch; }
    virtual void process(synth_dsp_mod_context_t* context) = 0;
};

// ---------------------------------------------------------------------------
// Parameter bytes and readings
// ---------------------------------------------------------------------------
// Value 0..127 of a parameter byte: the byte itself below 128, else the value
// of modulated slot (b & 0x7f) clamped to 0..127. A slot index beyond the
// table, a missing table or a value that is not a number reads 0, so that any
// byte a writer leaves in the live image is read safely.
inline float synth_dsp_param_byte(uint8_t b, const synth_mod_slots_t* slots)
{
    if (b < 128)
        return (float) b;
    const unsigned slot = b & 0x7fu;
    if (slots == nullptr || slot >= (unsigned) SYNTH_MOD_SLOT_COUNT)
        return 0.0f;
    const float v = slots->value[slot];
    if (!(v > 0.0f)) // also catches NaN
        return 0.0f;
    return v > 127.0f ? 127.0f : v;
}

inline float synth_dsp_param(const uint8_t* record, int index, const synth_mod_slots_t* slots)
{
    return synth_dsp_param_byte(record[index], slots);
}

// Readings of a value v in 0..127, possibly fractional; 127 reads exactly 1.0.
inline float synth_dsp_unipolar(float v) { return v >= 127.0f ? 1.0f : v / 128.0f; }
inline float synth_dsp_bipolar(float v) { return v >= 127.0f ? 1.0f : v / 64.0f - 1.0f; }

// Index 0..last from a float: truncated toward zero and clamped; a value that
// is not a number gives 0, so no module output can become a wild index.
inline int synth_dsp_index(float x, int last)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= (float) last)
        return last;
    return (int) x;
}

// ---------------------------------------------------------------------------
// Trigger, gate, source and pitch bytes read and written by modules
// ---------------------------------------------------------------------------
// trigger_output byte t = 1..6 fires trigger source 19 + t (channels 1-4,
// arpeggiator step, sync reset); 0 and anything else fire nothing.
inline void synth_dsp_fire_trigger_output(uint8_t* triggers, uint8_t t)
{
    if (t >= 1 && t <= 6)
        triggers[19 + t] = 1;
}

// gate_output byte g = 1..4 writes gate source 6 + g (gate channels 1-4).
inline void synth_dsp_write_gate_output(uint8_t* gates, uint8_t g, bool open)
{
    if (g >= 1 && g <= 4)
        gates[6 + g] = open ? 1 : 0;
}

inline bool synth_dsp_read_trigger(const uint8_t* triggers, uint8_t s)
{
    return s < SYNTH_TRIGGER_COUNT && triggers[s] != 0;
}

inline bool synth_dsp_read_gate(const uint8_t* gates, uint8_t g)
{
    return g < SYNTH_GATE_COUNT && gates[g] != 0;
}

inline float synth_dsp_read_source(const float* sources, uint8_t s)
{
    return s < SYNTH_SOURCE_COUNT ? sources[s] : sources[SYNTH_SOURCE_NONE];
}

// Pitch bytes of 10 and above read pitch source 0.
inline float synth_dsp_read_pitch(const float* pitches, uint8_t s)
{
    return s < SYNTH_PITCH_COUNT ? pitches[s] : pitches[SYNTH_PITCH_FIXED];
}

inline const float* synth_dsp_read_audio(const float* const* audio, uint8_t s)
{
    return s < SYNTH_AUDIO_COUNT ? audio[s] : audio[SYNTH_AUDIO_ZERO];
}

// ---------------------------------------------------------------------------
// Smoothers of the voice itself: y = (y - target) * c + target
// ---------------------------------------------------------------------------
constexpr float SYNTH_SMOOTH_SLOW = 0.99856144f;   // per sample, 14.5 ms: sends, bus levels, dry/wet, output gain, meters
constexpr float SYNTH_SMOOTH_PAN = 0.9332334f;     // per block, 14.5 blocks: pan
constexpr float SYNTH_SMOOTH_FAST = 0.9942582f;    // per sample, 3.6 ms: oscillator and input gains, monitor, fade
constexpr float SYNTH_SMOOTH_BEND = 0.8709245f;    // per block, 7.2 blocks: pitch bend
// Powers of the per-sample smoothers for loops unrolled over 2 or 3 samples.
constexpr float SYNTH_SMOOTH_FAST_2 = 0.9885494f, SYNTH_SMOOTH_FAST_3 = 0.9828734f;
constexpr float SYNTH_SMOOTH_SLOW_2 = 0.99712497f, SYNTH_SMOOTH_SLOW_3 = 0.9956905f;

inline float synth_dsp_smooth(float y, float target, float c) { return (y - target) * c + target; }
