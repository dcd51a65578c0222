#include "support/module_harness.h"

#include "engine/dsp_factories.h"
#include "patch/catalogue.h"
#include "support/alloc_counter.h"
#include "tools/common/sounding_pitch.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace norva::test {

namespace {

constexpr size_t kCanaryBytes = 256;
constexpr uint32_t kMarkerBits = 0x7FC5A5A5u; // a quiet NaN with a payload
constexpr uint32_t kPoisonBits = 0x7FC0BAD0u; // work buffers on entry

// Pattern byte i of a region with seed s: varies along the region, so a
// stray copy of one region into another does not pass for untouched.
inline unsigned char pattern(size_t i, unsigned s)
{
    return (unsigned char) ((i * 131u + (i >> 8) * 7u + s) & 0xFF);
}

float from_bits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t to_bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

void poison(float* x, int n)
{
    const float p = from_bits(kPoisonBits);
    for (int i = 0; i < n; ++i)
        x[i] = p;
}

void mark(float* x, int n)
{
    const float m = from_bits(kMarkerBits);
    for (int i = 0; i < n; ++i)
        x[i] = m;
}

unsigned char* aligned_inside(std::unique_ptr<unsigned char[]>& buffer, size_t bytes)
{
    buffer.reset(new unsigned char[bytes + 2 * kCanaryBytes + SYNTH_OBJECT_ALIGN]);
    auto address = reinterpret_cast<uintptr_t>(buffer.get()) + kCanaryBytes;
    address = (address + SYNTH_OBJECT_ALIGN - 1) & ~(uintptr_t) (SYNTH_OBJECT_ALIGN - 1);
    return reinterpret_cast<unsigned char*>(address);
}

::testing::AssertionResult check_region(const char* what, const unsigned char* p, size_t from, size_t to, unsigned seed,
                                        ptrdiff_t base)
{
    for (size_t i = from; i < to; ++i)
        if (p[i] != pattern(i + (size_t) base, seed))
            return ::testing::AssertionFailure()
                   << what << " written at byte " << (ptrdiff_t) i << " (extent " << from << ".." << to << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult check_outputs(const char* what, const float* x, int n, int block, bool check_marker)
{
    for (int i = 0; i < n; ++i)
    {
        if (check_marker && to_bits(x[i]) == kMarkerBits)
            return ::testing::AssertionFailure() << what << " sample " << i << " of block " << block << " not written";
        if (!std::isfinite(x[i]))
            return ::testing::AssertionFailure()
                   << what << " sample " << i << " of block " << block << " not finite: " << x[i];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult check_zero(const float* zero, int block)
{
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
        if (to_bits(zero[i]) != 0)
            return ::testing::AssertionFailure() << "zero buffer written in block " << block;
    return ::testing::AssertionSuccess();
}

// What a failure message calls a module of catalogue section `section`.
const char* module_kind_name(int section)
{
    switch (section)
    {
    case METAPATCH_SECTION_OSC: return "oscillator";
    case METAPATCH_SECTION_FX: return "effect";
    default: return "modulator";
    }
}

} // namespace

// ---------------------------------------------------------------------------
// ModuleMemory
// ---------------------------------------------------------------------------
ModuleMemory::ModuleMemory(size_t slot_bytes, size_t share_bytes) : slot_bytes_(slot_bytes), share_bytes_(share_bytes)
{
    slot_ = aligned_inside(slot_buffer_, slot_bytes);
    share_ = aligned_inside(share_buffer_, share_bytes);
    fill();
}

void ModuleMemory::fill()
{
    for (ptrdiff_t i = -(ptrdiff_t) kCanaryBytes; i < (ptrdiff_t) (slot_bytes_ + kCanaryBytes); ++i)
        slot_[i] = pattern((size_t) (i + (ptrdiff_t) kCanaryBytes), 17);
    for (ptrdiff_t i = -(ptrdiff_t) kCanaryBytes; i < (ptrdiff_t) (share_bytes_ + kCanaryBytes); ++i)
        share_[i] = pattern((size_t) (i + (ptrdiff_t) kCanaryBytes), 91);
    object_bytes_ = 0;
    scratch_bytes_ = 0;
}

void ModuleMemory::set_extent(size_t object_bytes, size_t scratch_bytes)
{
    object_bytes_ = object_bytes;
    scratch_bytes_ = scratch_bytes;
}

::testing::AssertionResult ModuleMemory::check() const
{
    const auto c = (ptrdiff_t) kCanaryBytes;
    const unsigned char* slot0 = slot_ - c;
    const unsigned char* share0 = share_ - c;
    if (auto r = check_region("canary before the slot", slot0, 0, kCanaryBytes, 17, 0); !r)
        return r;
    if (auto r = check_region("slot beyond the object", slot0, kCanaryBytes + object_bytes_,
                              kCanaryBytes + slot_bytes_ + kCanaryBytes, 17, 0);
        !r)
        return r;
    if (auto r = check_region("canary before the scratch share", share0, 0, kCanaryBytes, 91, 0); !r)
        return r;
    if (auto r = check_region("scratch share beyond the declared bytes", share0, kCanaryBytes + scratch_bytes_,
                              kCanaryBytes + share_bytes_ + kCanaryBytes, 91, 0);
        !r)
        return r;
    return ::testing::AssertionSuccess();
}

float module_marker()
{
    return from_bits(kMarkerBits);
}

void module_default_record(int section, uint8_t type, uint8_t (&record)[20])
{
    std::memset(record, 0, sizeof record);
    record[0] = type;
    const metapatch_module_type_t* t = metapatch_type_by_index(section, type);
    if (t == nullptr)
        return;
    for (uint64_t k = 1; k < t->param_count && k < 20; ++k)
        record[k] = t->params[k].default_value;
}

ModuleInputs::ModuleInputs()
{
    std::memset(record, 0, sizeof record);
    for (float& p : pitches)
        p = 69.0f;
    for (float& s : sources)
        s = 0.0f;
    sources[SYNTH_SOURCE_CONSTANT] = 1.0f;
    sources[SYNTH_SOURCE_RANDOM] = 0.5f;
    std::memset(triggers, 0, sizeof triggers);
    std::memset(gates, 0, sizeof gates);
    std::memset(&slots, 0, sizeof slots);
    for (int i = 0; i < SYNTH_MOD_SLOT_COUNT; ++i)
        slots.module[i] = SYNTH_MOD_SLOT_NO_MODULE;
    std::memset(input_left, 0, sizeof input_left);
    std::memset(input_right, 0, sizeof input_right);
}

void ModuleInputs::modulate(int byte, int slot, float value)
{
    record[byte] = (uint8_t) (0x80 | slot);
    slots.value[slot] = value;
}

// ---------------------------------------------------------------------------
// ModuleHarnessBase
// ---------------------------------------------------------------------------
template <class Module, auto Create, auto ClassInfo, int Section, size_t ObjectBytes, size_t ScratchBytes>
ModuleHarnessBase<Module, Create, ClassInfo, Section, ObjectBytes, ScratchBytes>::ModuleHarnessBase(uint8_t type,
                                                                                                    std::nullptr_t)
    : memory_(ObjectBytes, ScratchBytes), type_(type)
{
    module_default_record(Section, type, record);
    std::memset(zero_, 0, sizeof zero_);
}

template <class Module, auto Create, auto ClassInfo, int Section, size_t ObjectBytes, size_t ScratchBytes>
ModuleHarnessBase<Module, Create, ClassInfo, Section, ObjectBytes, ScratchBytes>::~ModuleHarnessBase()
{
    if (object_)
        object_->~Module();
}

template <class Module, auto Create, auto ClassInfo, int Section, size_t ObjectBytes, size_t ScratchBytes>
void ModuleHarnessBase<Module, Create, ClassInfo, Section, ObjectBytes, ScratchBytes>::adopt(Module* object,
                                                                                             size_t object_bytes,
                                                                                             size_t scratch_bytes)
{
    object_ = object;
    object_->init(memory_.share());
    memory_.set_extent(object_bytes, scratch_bytes);
}

template <class Module, auto Create, auto ClassInfo, int Section, size_t ObjectBytes, size_t ScratchBytes>
void ModuleHarnessBase<Module, Create, ClassInfo, Section, ObjectBytes, ScratchBytes>::rebuild(uint8_t type)
{
    if (object_)
        object_->~Module();
    object_ = nullptr;
    type_ = type;
    // What the old object left is no longer anyone's: patterns again.
    memory_.fill();
    object_ = Create(type, memory_.slot(), memory_.share());
    synth_dsp_class_info_t info{};
    if (object_ && ClassInfo(type, &info))
        memory_.set_extent(info.object_bytes, info.scratch_bytes);
    else if (object_)
        memory_.set_extent(memory_.slot_bytes(), memory_.share_bytes());
}

template <class Module, auto Create, auto ClassInfo, int Section, size_t ObjectBytes, size_t ScratchBytes>
::testing::AssertionResult
ModuleHarnessBase<Module, Create, ClassInfo, Section, ObjectBytes, ScratchBytes>::has_object() const
{
    if (!object_)
        return ::testing::AssertionFailure()
               << module_kind_name(Section) << " type " << (int) type_ << " has no object";
    return ::testing::AssertionSuccess();
}

template <class Module, auto Create, auto ClassInfo, int Section, size_t ObjectBytes, size_t ScratchBytes>
template <class Call>
::testing::AssertionResult
ModuleHarnessBase<Module, Create, ClassInfo, Section, ObjectBytes, ScratchBytes>::call_checked(Call&& call, int* block)
{
    uint8_t record_before[20];
    std::memcpy(record_before, record, sizeof record);
    size_t allocations;
    {
        AllocationCounter counter;
        call();
        allocations = counter.count();
    }
    *block = blocks_++;
    if (allocations != 0)
        return ::testing::AssertionFailure() << allocations << " allocations in block " << *block;
    if (auto r = memory_.check(); !r)
        return r << " in block " << *block;
    if (auto r = check_zero(zero_, *block); !r)
        return r;
    if (std::memcmp(record_before, record, sizeof record) != 0)
        return ::testing::AssertionFailure() << "record written in block " << *block;
    return ::testing::AssertionSuccess();
}

template class ModuleHarnessBase<synth_dsp_osc, synth_dsp_create_osc, synth_dsp_osc_class_info, METAPATCH_SECTION_OSC,
                                 SYNTH_OSC_OBJECT_BYTES, SYNTH_OSC_SCRATCH_BYTES>;
template class ModuleHarnessBase<synth_dsp_fx, synth_dsp_create_fx, synth_dsp_fx_class_info, METAPATCH_SECTION_FX,
                                 SYNTH_FX_OBJECT_BYTES, SYNTH_FX_SCRATCH_BYTES>;
template class ModuleHarnessBase<synth_dsp_mod, synth_dsp_create_mod, synth_dsp_mod_class_info, METAPATCH_SECTION_MOD,
                                 SYNTH_MOD_OBJECT_BYTES, SYNTH_MOD_SCRATCH_BYTES>;

namespace {

// `blocks` blocks of h, handing each one that passed to keep.
template <class Harness, class Keep>
::testing::AssertionResult render_blocks(Harness& h, int blocks, Keep keep)
{
    for (int b = 0; b < blocks; ++b)
    {
        if (auto r = h.render_block(); !r)
            return r;
        keep();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// ---------------------------------------------------------------------------
// Oscillators
// ---------------------------------------------------------------------------
::testing::AssertionResult OscHarness::render_block()
{
    if (auto r = has_object(); !r)
        return r;
    if (before_block)
        before_block(blocks_rendered());
    mark(out_, SYNTH_BLOCK_SIZE);
    for (auto& s : scratch_)
        poison(s, SYNTH_BLOCK_SIZE);

    synth_dsp_osc_context_t c{};
    c.out = out_;
    for (int i = 0; i < 4; ++i)
        c.scratch[i] = scratch_[i];
    c.input_left = input_left;
    c.input_right = input_right;
    c.zero = zero_;
    c.record = record;
    c.module_code = module_code;
    c.sources = sources;
    c.triggers = triggers;
    c.pitches = pitches;
    c.slots = &slots;
    c.level = level;
    c.bend = bend;
    c.gate = gate;
    c.retrigger = retrigger;
    c.tuning = tuning;
    c.replicant_record = use_replicant ? replicant_record : nullptr;

    int block;
    auto r = call_checked([&] { object()->render(&c); }, &block);
    context_level_ = c.level;
    if (!r)
        return r;
    return check_outputs("out", out_, SYNTH_BLOCK_SIZE, block, true);
}

::testing::AssertionResult OscHarness::render(int blocks, std::vector<float>* samples)
{
    return render_blocks(*this, blocks, [&] {
        if (samples)
            samples->insert(samples->end(), out_, out_ + SYNTH_BLOCK_SIZE);
    });
}

// ---------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------
void FxHarness::default_feed(int block, float* main, float* aux)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const double t = (double) (block * SYNTH_BLOCK_SIZE + n) / SYNTH_SAMPLE_RATE;
        main[n] = (float) (0.5 * std::sin(2.0 * std::numbers::pi * 220.0 * t));
        aux[n] = (float) (0.25 * std::sin(2.0 * std::numbers::pi * 330.0 * t));
    }
}

::testing::AssertionResult FxHarness::render_block()
{
    if (auto r = has_object(); !r)
        return r;
    if (feed)
        feed(blocks_rendered(), main_, aux_);
    if (before_block)
        before_block(blocks_rendered());
    poison(scratch_, SYNTH_BLOCK_SIZE);
    poison(scratch2_[0], SYNTH_BLOCK_SIZE);
    poison(scratch2_[1], SYNTH_BLOCK_SIZE);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        input_mono_[n] = (input_left[n] + input_right[n]) * 0.5f;

    synth_dsp_fx_context_t c{};
    c.main = main_;
    c.aux = aux_;
    c.scratch = scratch_;
    c.input_mono = input_mono_;
    c.scratch2[0] = scratch2_[0];
    c.scratch2[1] = scratch2_[1];
    c.zero = zero_;
    c.input_left = input_left;
    c.input_right = input_right;
    c.record = record;
    c.module_code = module_code;
    c.sources = sources;
    c.triggers = triggers;
    c.gates = gates;
    c.pitches = pitches;
    c.expressions = expressions;
    c.slots = &slots;
    c.tuning = nullptr;
    c.keyfollow_reference = SYNTH_KEYFOLLOW_REFERENCE;
    c.clock_ticks = clock_ticks;
    c.tick_blocks = tick_blocks;

    int block;
    if (auto r = call_checked([&] { object()->process(&c); }, &block); !r)
        return r;
    if (auto r = check_outputs("main", main_, SYNTH_BLOCK_SIZE, block, false); !r)
        return r;
    return check_outputs("aux", aux_, SYNTH_BLOCK_SIZE, block, false);
}

::testing::AssertionResult FxHarness::render(int blocks, std::vector<float>* main, std::vector<float>* aux)
{
    return render_blocks(*this, blocks, [&] {
        if (main)
            main->insert(main->end(), main_, main_ + SYNTH_BLOCK_SIZE);
        if (aux)
            aux->insert(aux->end(), aux_, aux_ + SYNTH_BLOCK_SIZE);
    });
}

FxDirectRig::FxDirectRig(FxHarness& h) : harness(h)
{
    context.main = main;
    context.aux = aux;
    context.scratch = scratch;
    context.scratch2[0] = work[0];
    context.scratch2[1] = work[1];
    context.input_mono = mono;
    context.zero = context.input_left = context.input_right = zero;
    context.record = h.record;
    context.module_code = h.module_code;
    context.sources = h.sources;
    context.triggers = h.triggers;
    context.gates = h.gates;
    context.pitches = h.pitches;
    context.expressions = h.expressions;
    context.slots = &h.slots;
    context.keyfollow_reference = SYNTH_KEYFOLLOW_REFERENCE;
}

// ---------------------------------------------------------------------------
// Modulators
// ---------------------------------------------------------------------------
::testing::AssertionResult ModHarness::render_block()
{
    if (auto r = has_object(); !r)
        return r;
    if (clear_triggers)
        std::memset(triggers, 0, sizeof triggers);
    if (before_block)
        before_block(blocks_rendered());

    synth_dsp_mod_context_t c{};
    c.out = module_marker();
    c.record = record;
    c.module_code = module_code;
    c.audio[SYNTH_AUDIO_ZERO] = zero_;
    c.audio[SYNTH_AUDIO_INPUT_LEFT] = input_left;
    c.audio[SYNTH_AUDIO_INPUT_RIGHT] = input_right;
    c.audio[SYNTH_AUDIO_MAIN] = main_bus;
    c.audio[SYNTH_AUDIO_AUX] = aux_bus;
    c.sources = sources;
    c.triggers = triggers;
    c.gates = gates;
    c.pitches = pitches;
    c.slots = &slots;
    c.clock_ticks = clock_ticks;

    int block;
    auto r = call_checked([&] { object()->process(&c); }, &block);
    out_ = c.out;
    if (!r)
        return r;
    return check_outputs("out", &out_, 1, block, true);
}

::testing::AssertionResult ModHarness::render(int blocks, std::vector<float>* values)
{
    return render_blocks(*this, blocks, [&] {
        if (values)
            values->push_back(out_);
    });
}

// ---------------------------------------------------------------------------
// Measurements
// ---------------------------------------------------------------------------
double measure_frequency_hz(const std::vector<float>& x, size_t skip)
{
    double first = -1.0, last = -1.0;
    long crossings = 0;
    for (size_t i = skip + 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (double) (crossings - 1) / (last - first) * SYNTH_SAMPLE_RATE;
}

std::vector<double> magnitude_spectrum(const std::vector<float>& x, size_t start, size_t n)
{
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 2.0 * std::numbers::pi * (double) i / (double) (n - 1);
        const double window = 0.35875 - 0.48829 * std::cos(w) + 0.14128 * std::cos(2 * w) - 0.01168 * std::cos(3 * w);
        a[i] = (start + i < x.size() ? (double) x[start + i] : 0.0) * window;
    }
    norva::gen::fft(a);
    std::vector<double> m(n / 2 + 1);
    for (size_t i = 0; i <= n / 2; ++i)
        m[i] = std::abs(a[i]);
    return m;
}

double spectral_peak_hz(const std::vector<float>& x, size_t start, size_t n, double expected, double span_cents)
{
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = (start + i < x.size() ? (double) x[start + i] : 0.0) *
               (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double) i / (double) (n - 1)));
    // The windowed DTFT's magnitude at f, in the log.
    auto level = [&](double f) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi * f / SYNTH_SAMPLE_RATE);
        std::complex<double> rot(1.0), sum(0.0);
        for (size_t i = 0; i < n; ++i)
        {
            sum += w[i] * rot;
            rot *= turn;
            if ((i & 1023) == 1023) // against the recurrence's drift
                rot = std::polar(1.0, -2.0 * std::numbers::pi * f * (double) (i + 1) / SYNTH_SAMPLE_RATE);
        }
        return std::log(std::abs(sum) + 1e-300);
    };
    const double step = SYNTH_SAMPLE_RATE / (8.0 * (double) n);
    const double lo = expected * std::exp2(-span_cents / 1200.0), hi = expected * std::exp2(span_cents / 1200.0);
    double best_f = lo, best = -1e300;
    for (double f = lo; f <= hi; f += step)
    {
        const double l = level(f);
        if (l > best)
        {
            best = l;
            best_f = f;
        }
    }
    const double a = level(best_f - step), c = level(best_f + step);
    const double den = a - 2.0 * best + c;
    return best_f + (den < 0.0 ? 0.5 * (a - c) / den * step : 0.0);
}

double strongest_alias_db(const std::vector<float>& x, size_t start, size_t n, double f0, int guard_bins,
                          double max_hz)
{
    const std::vector<double> m = magnitude_spectrum(x, start, n);
    const double bin_hz = (double) SYNTH_SAMPLE_RATE / (double) n;
    const double guard_hz = guard_bins * bin_hz;
    const long k_max = (long) std::floor(SYNTH_SAMPLE_RATE * 0.5 / f0);
    double fundamental = 0.0, alias = 0.0;
    for (size_t i = 0; i < m.size(); ++i)
    {
        const double f = (double) i * bin_hz;
        if (std::fabs(f - f0) <= guard_hz)
            fundamental = std::max(fundamental, m[i]);
        long k = (long) std::floor(f / f0);
        double distance = 1e30;
        for (long kk : {k, k + 1})
            if (kk >= 0 && kk <= k_max)
                distance = std::min(distance, std::fabs(f - (double) kk * f0));
        if (distance > guard_hz && f <= max_hz)
            alias = std::max(alias, m[i]);
    }
    if (fundamental <= 0.0)
        return 0.0;
    return 20.0 * std::log10(std::max(alias, 1e-300) / fundamental);
}

} // namespace norva::test
