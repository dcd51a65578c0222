// The module harness itself: it passes a well-behaved class and catches each
// fault it is meant to catch, and its measurements read known signals right.
#include "support/module_harness.h"
#include "patch/catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using norva::test::FxHarness;
using norva::test::ModHarness;
using norva::test::OscHarness;
using ::testing::HasSubstr;

enum class Fault
{
    none,
    write_past_object,
    write_past_scratch,
    skip_last_sample,
    nan_output,
    read_scratch_first,
    allocate,
    write_zero,
    write_record
};

// An oscillator that plays a ramp and commits one chosen fault.
template <Fault F>
class test_osc final : public synth_dsp_osc
{
public:
    static constexpr size_t scratch_bytes = 64;

    void init(void* scratch) override
    {
        share = static_cast<unsigned char*>(scratch);
        std::memset(share, 0, scratch_bytes);
    }

    void render(synth_dsp_osc_context_t* c) override
    {
        const int n_last = F == Fault::skip_last_sample ? SYNTH_BLOCK_SIZE - 1 : SYNTH_BLOCK_SIZE;
        for (int n = 0; n < n_last; ++n)
            c->out[n] = F == Fault::read_scratch_first ? c->scratch[0][n] : (float) n / 48.0f;
        share[F == Fault::write_past_scratch ? scratch_bytes : 0] = 1;
        if (F == Fault::write_past_object)
            reinterpret_cast<unsigned char*>(this)[past_end] = 1;
        if (F == Fault::nan_output)
            c->out[7] = std::nanf("");
        if (F == Fault::allocate)
            ::operator delete(::operator new(16)); // a call, unlike a new-expression, is never elided
        if (F == Fault::write_zero)
            const_cast<float*>(c->zero)[3] = 1.0f;
        if (F == Fault::write_record)
            const_cast<uint8_t*>(c->record)[5] ^= 1;
    }

    unsigned char* share = nullptr;
    volatile size_t past_end = sizeof(test_osc);
};

template <Fault F>
::testing::AssertionResult run_osc()
{
    OscHarness h(std::in_place_type<test_osc<F>>, 27);
    return h.render(3);
}

TEST(ModuleHarness, PassesAWellBehavedOscillator)
{
    OscHarness h(std::in_place_type<test_osc<Fault::none>>, 27);
    std::vector<float> y;
    ASSERT_TRUE(h.render(4, &y));
    ASSERT_EQ(y.size(), 4u * SYNTH_BLOCK_SIZE);
    EXPECT_FLOAT_EQ(y[47], 47.0f / 48.0f);
    EXPECT_EQ(h.blocks_rendered(), 4);
}

TEST(ModuleHarness, CatchesEachOscillatorFault)
{
    struct Case
    {
        ::testing::AssertionResult result;
        const char* message;
    };
    const Case cases[] = {
        {run_osc<Fault::write_past_object>(), "slot beyond the object"},
        {run_osc<Fault::write_past_scratch>(), "scratch share beyond the declared bytes"},
        {run_osc<Fault::skip_last_sample>(), "sample 47 of block 0 not written"},
        {run_osc<Fault::nan_output>(), "sample 7 of block 0 not finite"},
        {run_osc<Fault::read_scratch_first>(), "not finite"},
        {run_osc<Fault::allocate>(), "allocations in block 0"},
        {run_osc<Fault::write_zero>(), "zero buffer written"},
        {run_osc<Fault::write_record>(), "record written"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(c.result) << c.message;
        EXPECT_THAT(std::string(c.result.message()), HasSubstr(c.message));
    }
}

TEST(ModuleHarness, TypeWithoutClassReportsNoObject)
{
    OscHarness h(METAPATCH_OSC_REPLICANT); // never a class: the voice resolves it first
    EXPECT_EQ(h.object(), nullptr);
    EXPECT_THAT(std::string(h.render_block().message()), HasSubstr("has no object"));
    OscHarness none(0);
    EXPECT_EQ(none.object(), nullptr);
    EXPECT_FALSE(none.render_block());
}

TEST(ModuleHarness, RecordStartsFromCatalogueDefaults)
{
    OscHarness h(29); // square: pitch source 1, semitone 64, fine 64, width 64
    EXPECT_EQ(h.record[0], 29);
    EXPECT_EQ(h.record[1], 1);
    EXPECT_EQ(h.record[2], 64);
    EXPECT_EQ(h.record[3], 64);
    EXPECT_EQ(h.record[4], 64);
    EXPECT_EQ(h.record[5], 0);
}

// An effect that halves the chosen bus, or spoils the other one.
template <bool Spoil>
class test_fx final : public synth_dsp_fx
{
public:
    void process(synth_dsp_fx_context_t* c) override
    {
        float* bus = c->record[1] == 0 ? c->main : c->aux;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            bus[n] *= 0.5f;
        if (Spoil)
            c->aux[10] = INFINITY;
    }
};

TEST(ModuleHarness, EffectBusesAreFedAndChecked)
{
    FxHarness h(std::in_place_type<test_fx<false>>, 0);
    std::vector<float> main, aux;
    ASSERT_TRUE(h.render(2, &main, &aux));
    // Default feed: a 0.5 sine at 220 Hz on main, 0.25 at 330 Hz on aux.
    const double t = 60.0 / SYNTH_SAMPLE_RATE;
    EXPECT_NEAR(main[60], 0.25 * std::sin(2 * std::numbers::pi * 220 * t), 1e-6);
    EXPECT_NEAR(aux[60], 0.25 * std::sin(2 * std::numbers::pi * 330 * t), 1e-6);

    FxHarness spoilt(std::in_place_type<test_fx<true>>, 0);
    const auto r = spoilt.render_block();
    EXPECT_FALSE(r);
    EXPECT_THAT(std::string(r.message()), HasSubstr("aux sample 10 of block 0 not finite"));
}

template <bool Write>
class test_mod final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override
    {
        if (Write)
            c->out = c->sources[SYNTH_SOURCE_CONSTANT] * 0.25f;
    }
};

TEST(ModuleHarness, ModulatorOutputMustBeWritten)
{
    ModHarness good(std::in_place_type<test_mod<true>>, 0);
    std::vector<float> v;
    ASSERT_TRUE(good.render(3, &v));
    EXPECT_EQ(v, std::vector<float>(3, 0.25f));

    ModHarness bad(std::in_place_type<test_mod<false>>, 0);
    const auto r = bad.render_block();
    EXPECT_FALSE(r);
    EXPECT_THAT(std::string(r.message()), HasSubstr("not written"));
}

TEST(ModuleMeasurements, FrequencyOfASine)
{
    for (double f : {30.0, 440.0, 4186.0})
    {
        std::vector<float> x(48000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) std::sin(2 * std::numbers::pi * f * (double) i / 48000.0 + 0.3);
        EXPECT_NEAR(norva::test::measure_frequency_hz(x, 100), f, f * 1e-5);
    }
}

TEST(ModuleMeasurements, StrongestAliasFindsAnInharmonicComponent)
{
    // Harmonics 1..3 of 1000 Hz at 0, -6 and -10 dB, a component at 7300 Hz
    // at -70 dB: the alias measure reads -70 dB, not a harmonic.
    std::vector<float> x(16384 + 1000);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / 48000.0;
        x[i] = (float) (0.5 * std::sin(2 * std::numbers::pi * 1000 * t) + 0.25 * std::sin(2 * std::numbers::pi * 2000 * t)
                        + 0.158 * std::sin(2 * std::numbers::pi * 3000 * t)
                        + 0.5 * std::pow(10.0, -70.0 / 20.0) * std::sin(2 * std::numbers::pi * 7300 * t));
    }
    EXPECT_NEAR(norva::test::strongest_alias_db(x, 1000, 16384, 1000.0), -70.0, 0.5);
}

} // namespace
