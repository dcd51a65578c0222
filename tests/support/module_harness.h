#pragma once
// Test harness of the module classes. A harness builds one oscillator, effect
// or modulator the way a voice does: in a slot of the real size, with a
// scratch share of the real size, both framed by canaries and filled with a
// known pattern beforehand (a share holds whatever its last user left). It
// fills a context with sane defaults that a test may change, renders blocks
// and checks every block:
//   - nothing outside the object (sizeof the class) and the scratch bytes the
//     class declares was written, and the shared read-only inputs are intact;
//   - no heap allocation happened during the call;
//   - every output sample was overwritten (oscillators: the 48 of `out`,
//     which start each block as a marker NaN; modulators: `out`); the work
//     buffers start each block as NaN too, so reading one before writing it
//     shows up as a non-finite output;
//   - every output sample (effects: both buses) is finite.
//
//     norva::test::OscHarness h(27);            // through the factory
//     h.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f;
//     std::vector<float> y;
//     ASSERT_TRUE(h.render(100, &y));            // 100 blocks, 4800 samples
//
// A class that is not in a factory row yet is built directly:
//     norva::test::OscHarness h(std::in_place_type<my_osc>, 27);
#include "dsp/conventions.h"
#include "engine/dsp_contract.h"
#include "engine/dsp_factories.h"
#include "patch/patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace norva::test {

// The object memory and scratch share of one slot, each framed by canaries.
class ModuleMemory
{
public:
    ModuleMemory(size_t slot_bytes, size_t share_bytes);
    ModuleMemory(const ModuleMemory&) = delete;
    ModuleMemory& operator=(const ModuleMemory&) = delete;

    void* slot() { return slot_; }
    void* share() { return share_; }
    size_t slot_bytes() const { return slot_bytes_; }
    size_t share_bytes() const { return share_bytes_; }

    // Writes the patterns into the canaries, the slot and the share.
    void fill();
    // The extent the class may write: its object and its scratch bytes.
    void set_extent(size_t object_bytes, size_t scratch_bytes);
    // Success when every byte outside the extent still holds its pattern.
    ::testing::AssertionResult check() const;

private:
    size_t slot_bytes_, share_bytes_;
    size_t object_bytes_ = 0, scratch_bytes_ = 0;
    std::unique_ptr<unsigned char[]> slot_buffer_, share_buffer_;
    unsigned char* slot_;  // aligned, canary before and after
    unsigned char* share_; // aligned, canary before and after
};

// Marker written into outputs before each block; a class never produces it.
float module_marker();

// Catalogue defaults of a type's parameter bytes (byte 0 the type), zeros
// beyond its parameters. section: METAPATCH_SECTION_OSC / _FX / _MOD.
void module_default_record(int section, uint8_t type, uint8_t (&record)[20]);

// The shared inputs of a voice block with sane defaults: every pitch 69
// (440 Hz), source 45 (constant) 1.0 and source 46 (random) 0.5, all other
// sources 0, no triggers or gates, free modulation slots, silent inputs.
struct ModuleInputs
{
    ModuleInputs();
    uint8_t record[20];
    float pitches[SYNTH_PITCH_COUNT];
    float sources[SYNTH_SOURCE_COUNT];
    uint8_t triggers[SYNTH_TRIGGER_COUNT];
    uint8_t gates[SYNTH_GATE_COUNT];
    synth_mod_slots_t slots;
    float input_left[SYNTH_BLOCK_SIZE];
    float input_right[SYNTH_BLOCK_SIZE];
    uint32_t clock_ticks = 0;
    float tick_blocks = 0.0f; // effects only: the running clock's tick length
    // Sets record byte `byte` to read modulated slot `slot` holding `value`.
    void modulate(int byte, int slot, float value);
};

// ---------------------------------------------------------------------------
// What every harness shares: the slot memory, the default record, building
// the object (through the factory or directly), destroying it and the checks
// around each call of the class. Module is the kind's base class, Create its
// factory, ClassInfo its extent lookup, Section its catalogue section, the
// sizes those of a voice's slot.
// ---------------------------------------------------------------------------
template <class Module, auto Create, auto ClassInfo, int Section, size_t ObjectBytes, size_t ScratchBytes>
class ModuleHarnessBase : public ModuleInputs
{
public:
    // Builds type `type` through the kind's factory with the catalogue's
    // default record; object() is null when the type has no class.
    explicit ModuleHarnessBase(uint8_t type) : ModuleHarnessBase(type, nullptr) { rebuild(type); }
    // Builds class T directly; the record takes the defaults of `type`.
    template <class T>
    ModuleHarnessBase(std::in_place_type_t<T>, uint8_t type) : ModuleHarnessBase(type, nullptr)
    {
        T* object = ::new (memory_.slot()) T();
        adopt(object, sizeof(T), synth_dsp_scratch_bytes_of<T>());
    }
    ~ModuleHarnessBase();
    ModuleHarnessBase(const ModuleHarnessBase&) = delete;
    ModuleHarnessBase& operator=(const ModuleHarnessBase&) = delete;

    // Null when the type has no class.
    Module* object() { return object_; }
    template <class T> T* as() { return static_cast<T*>(object_); }
    // Destroys the object and builds `type` afresh in the same memory.
    void rebuild(uint8_t type);
    int blocks_rendered() const { return blocks_; }

protected:
    // Failure when there is no object to call.
    ::testing::AssertionResult has_object() const;
    // One call of the class, counting allocations, then the checks every
    // kind makes: no allocation, nothing written outside the extent, the zero
    // buffer and the record intact. *block is the number of the block.
    template <class Call> ::testing::AssertionResult call_checked(Call&& call, int* block);

    float zero_[SYNTH_BLOCK_SIZE];

private:
    // The default record and an empty slot, no object yet.
    ModuleHarnessBase(uint8_t type, std::nullptr_t);
    void adopt(Module* object, size_t object_bytes, size_t scratch_bytes);

    ModuleMemory memory_;
    Module* object_ = nullptr;
    uint8_t type_;
    int blocks_ = 0;
};

using OscHarnessBase = ModuleHarnessBase<synth_dsp_osc, synth_dsp_create_osc, synth_dsp_osc_class_info,
                                         METAPATCH_SECTION_OSC, SYNTH_OSC_OBJECT_BYTES, SYNTH_OSC_SCRATCH_BYTES>;
using FxHarnessBase = ModuleHarnessBase<synth_dsp_fx, synth_dsp_create_fx, synth_dsp_fx_class_info,
                                        METAPATCH_SECTION_FX, SYNTH_FX_OBJECT_BYTES, SYNTH_FX_SCRATCH_BYTES>;
using ModHarnessBase = ModuleHarnessBase<synth_dsp_mod, synth_dsp_create_mod, synth_dsp_mod_class_info,
                                         METAPATCH_SECTION_MOD, SYNTH_MOD_OBJECT_BYTES, SYNTH_MOD_SCRATCH_BYTES>;

// ---------------------------------------------------------------------------
// Oscillators
// ---------------------------------------------------------------------------
class OscHarness : public OscHarnessBase
{
public:
    using OscHarnessBase::OscHarnessBase;

    // Context fields; the harness fills the rest.
    float level = 1.0f;
    float bend = 0.0f;
    uint8_t gate = 1;
    uint8_t retrigger = 0;
    const synth_tuning_t* tuning = nullptr;
    bool use_replicant = false;
    uint8_t replicant_record[20] = {};
    uint8_t module_code = 8;
    // Called before every block with the block's number (from 0).
    std::function<void(int)> before_block;

    // One block: out() holds its 48 samples afterwards.
    ::testing::AssertionResult render_block();
    // `blocks` blocks, appending every sample to *samples when given.
    ::testing::AssertionResult render(int blocks, std::vector<float>* samples = nullptr);

    const float* out() const { return out_; }
    // The level the class left in the context after the last render.
    float context_level() const { return context_level_; }

private:
    float out_[SYNTH_BLOCK_SIZE] = {};
    float scratch_[4][SYNTH_BLOCK_SIZE];
    float context_level_ = 0.0f;
};

// ---------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------
class FxHarness : public FxHarnessBase
{
public:
    using FxHarnessBase::FxHarnessBase;

    float expressions[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t module_code = 11;
    // Fills the two buses before every block; by default main carries a
    // 0.5-amplitude 220 Hz sine and aux a 0.25-amplitude 330 Hz sine.
    std::function<void(int block, float* main, float* aux)> feed = default_feed;
    std::function<void(int)> before_block;

    ::testing::AssertionResult render_block();
    // Appends the processed buses to *main / *aux when given.
    ::testing::AssertionResult render(int blocks, std::vector<float>* main = nullptr,
                                      std::vector<float>* aux = nullptr);

    const float* main() const { return main_; }
    const float* aux() const { return aux_; }

private:
    static void default_feed(int block, float* main, float* aux);

    float main_[SYNTH_BLOCK_SIZE] = {};
    float aux_[SYNTH_BLOCK_SIZE] = {};
    float scratch_[SYNTH_BLOCK_SIZE];
    float scratch2_[2][SYNTH_BLOCK_SIZE];
    float input_mono_[SYNTH_BLOCK_SIZE];
};

// Calls a harness's effect directly, without the per-block checks (which scan
// the whole scratch share), for long runs: buses and work buffers of its own,
// the harness's record, sources, triggers, gates, pitches and slots.
struct FxDirectRig
{
    explicit FxDirectRig(FxHarness& h);
    // One block on whatever main and aux hold.
    void process() { harness.object()->process(&context); }

    FxHarness& harness;
    float main[SYNTH_BLOCK_SIZE] = {}, aux[SYNTH_BLOCK_SIZE] = {};
    float scratch[SYNTH_BLOCK_SIZE] = {}, work[2][SYNTH_BLOCK_SIZE] = {};
    float mono[SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {};
    synth_dsp_fx_context_t context{};
};

// ---------------------------------------------------------------------------
// Modulators
// ---------------------------------------------------------------------------
class ModHarness : public ModHarnessBase
{
public:
    using ModHarnessBase::ModHarnessBase;

    uint8_t module_code = 16;
    // The five audio buffers: [0] stays silent, [1] [2] follow input_left
    // and input_right, [3] [4] are the buses after the effects.
    float main_bus[SYNTH_BLOCK_SIZE] = {};
    float aux_bus[SYNTH_BLOCK_SIZE] = {};
    std::function<void(int)> before_block;
    // When true (the default) the trigger flags are cleared before each
    // block's before_block, as the voice turns them into next block's events.
    bool clear_triggers = true;

    ::testing::AssertionResult render_block();
    ::testing::AssertionResult render(int blocks, std::vector<float>* values = nullptr);

    float out() const { return out_; }

private:
    float out_ = 0.0f;
};

// ---------------------------------------------------------------------------
// Measurements of rendered audio
// ---------------------------------------------------------------------------
// Frequency in Hz at 48000 Hz from the rising zero crossings of x[skip..],
// linearly interpolated, first to last; 0 with fewer than two crossings.
double measure_frequency_hz(const std::vector<float>& x, size_t skip = 0);

// Magnitudes of the first n / 2 + 1 DFT bins of x[start .. start + n)
// under a 4-term Blackman-Harris window (side lobes below -92 dB).
// n is a power of two.
std::vector<double> magnitude_spectrum(const std::vector<float>& x, size_t start, size_t n);

// The frequency in Hz of the strongest spectral peak of x[start .. start + n)
// within `span_cents` of `expected`, as a musician's tuner hears a note: a
// Hann window, the spectrum sampled at an eighth of a bin (eight times zero
// padded) and the peak refined by a parabola through the log magnitudes.
double spectral_peak_hz(const std::vector<float>& x, size_t start, size_t n, double expected,
                        double span_cents = 100.0);

// Cents from `expected_hz` to `hz`.
inline double cents_between(double hz, double expected_hz) { return 1200.0 * std::log2(hz / expected_hz); }

// Level in dB, relative to the fundamental f0 (Hz), of the strongest spectral
// component that lies more than `guard_bins` bins away from every harmonic
// k f0 below 24000 Hz (DC included), searched up to max_hz: for a periodic
// signal, its strongest aliased component.
double strongest_alias_db(const std::vector<float>& x, size_t start, size_t n, double f0, int guard_bins = 8,
                          double max_hz = 24000.0);

} // namespace norva::test
