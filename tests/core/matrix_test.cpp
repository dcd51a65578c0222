// The modulation matrix: range, curve, smoothing, sidechain, slots,
// destinations, order, report and restore.
#include "engine/matrix.h"
#include "base/tables.h"
#include "support/fnv_hash.h"
#include "voice_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace voicetest;

namespace
{
constexpr uint8_t kMixMain = 2;     // module-list code of the main mix
constexpr uint8_t kMixLevel = 4;    // its destination index (and parameter) "level"
constexpr uint8_t kSourceA = SYNTH_SOURCE_CONTROL_A;
constexpr uint8_t kSourceB = SYNTH_SOURCE_CONTROL_A + 1;
const int kLevelOffset = general(METAPATCH_GENERAL_MIX_MAIN, kMixLevel);

struct MatrixRig : VoiceRig
{
    synth_matrix_block_t block;

    void runMatrix()
    {
        synth_matrix_begin(&block);
        synth_matrix_run(voice.get(), patch.bytes, &block);
    }
    void finish() { synth_matrix_report_and_restore(voice.get(), patch.bytes, &block); }
    // Value of the slot that the byte at `offset` points at; NaN when it is not a slot reference.
    float modulated(int offset)
    {
        const uint8_t b = patch.bytes[offset];
        if (b < 128)
            return std::numeric_limits<float>::quiet_NaN();
        return block.slots.value[b & 0x7f];
    }
    int claimed()
    {
        int n = 0;
        for (int i = 0; i < SYNTH_MOD_SLOT_COUNT; ++i)
            n += block.slots.target[i] != nullptr || block.slots.module[i] != SYNTH_MOD_SLOT_NO_MODULE;
        return n;
    }
};

float lerpTable(const float* t, float y) { return synth_dsp_table_lerp(t, 65, y); }
} // namespace

TEST(MatrixShape, RangeAndCurve)
{
    const float lin = 0.5f, ex = 1.0f, lg = 0.0f, three_q = 96.0f / 128.0f, quarter = 32.0f / 128.0f;
    struct Case
    {
        float x, min, max, curve, expected;
        const char* what;
    };
    const Case cases[] = {
        { 0.5f, 0.0f, 1.0f, lin, 0.5f, "linear full range" },
        { 0.5f, 64.0f / 127, 0.0f, lin, 1.0f - 0.5f / (64.0f / 127), "inverted range" },
        { -0.5f, 0.0f, 1.0f, lin, -0.5f, "negative source keeps its sign" },
        { 2.0f, 0.0f, 1.0f, lin, 1.0f, "above the range clamps" },
        { 0.1f, 0.25f, 0.75f, lin, 0.0f, "below the range" },
        { 0.5f, 0.25f, 0.75f, lin, 0.5f, "inside a narrow range" },
        { 0.5f, 0.0f, 1.0f, ex, lerpTable(synth_dsp_curve_exp_table, 31.5f), "exponential" },
        { 0.5f, 0.0f, 1.0f, lg, lerpTable(synth_dsp_curve_log_table, 31.5f), "logarithmic" },
        { 0.5f, 0.0f, 1.0f, three_q, 0.5f * (0.5f + lerpTable(synth_dsp_curve_exp_table, 31.5f)), "half way to exp" },
        { -0.5f, 0.0f, 1.0f, quarter, -0.5f * (0.5f + lerpTable(synth_dsp_curve_log_table, 31.5f)),
          "half way to log, negative" },
        // An empty range is a step at its bound instead of 0 / 0.
        { 0.3f, 0.3f, 0.3f, lin, 1.0f, "empty range at the bound" },
        { 0.29f, 0.3f, 0.3f, lin, 0.0f, "empty range below the bound" },
        { -0.9f, 0.3f, 0.3f, lin, -1.0f, "empty range, negative" },
        { 0.0f, 0.0f, 0.0f, lin, 1.0f, "empty range at 0" },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, lin, 0.0f, "NaN source" },
        { std::numeric_limits<float>::infinity(), 0.0f, 1.0f, ex, 0.0f, "infinite source" },
    };
    for (const Case& c : cases)
    {
        const float y = synth_matrix_shape(c.x, c.min, c.max, c.curve);
        EXPECT_NEAR(y, c.expected, 1e-6f) << c.what;
    }
    EXPECT_NEAR(synth_matrix_shape(0.5f, 64.0f / 127, 0.0f, lin), 0.0078125f, 1e-6f);
}

TEST(MatrixRamp, SmoothingFollowsOrRampsLinearly)
{
    synth_ramp_t r{};
    // Smoothing 0 follows at once.
    EXPECT_EQ(synth_ramp_step(&r, 0.0f, 0.5f), 0.5f);
    EXPECT_EQ(synth_ramp_step(&r, 0.0f, -0.25f), -0.25f);

    // Smoothing 127: 5000 blocks, linear.
    r = synth_ramp_t{};
    EXPECT_NEAR(synth_ramp_step(&r, 1.0f, 1.0f), 1.0f / 5000, 1e-9f);
    EXPECT_EQ(r.steps, 4999u);
    for (int i = 1; i < 2500; ++i)
        synth_ramp_step(&r, 1.0f, 1.0f);
    EXPECT_NEAR(r.current, 0.5f, 1e-4f);
    // A new target restarts the ramp from where it is.
    const float from = r.current;
    const float first = synth_ramp_step(&r, 1.0f, 0.0f);
    EXPECT_NEAR(first, from - from / 5000, 1e-6f);
    for (int i = 1; i < 5000; ++i)
        synth_ramp_step(&r, 1.0f, 0.0f);
    EXPECT_NEAR(r.current, 0.0f, 1e-4f) << "float steps add up to within rounding";
    EXPECT_EQ(synth_ramp_step(&r, 1.0f, 0.0f), 0.0f) << "the ramp ends exactly on its target";

    // A new smoothing restarts too: 64 is 250 blocks.
    r = synth_ramp_t{};
    synth_ramp_step(&r, 1.0f, 1.0f);
    const float z = 64.0f / 128 * 127;
    const float time = synth_dsp_table_lerp(synth_dsp_smoothing_time_table, z);
    synth_ramp_step(&r, 0.5f, 1.0f);
    EXPECT_EQ(r.steps, (uint64_t) time - 1);

    // A broken state or target recovers.
    r.current = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(synth_ramp_step(&r, 0.0f, 0.25f), 0.25f);
    EXPECT_EQ(synth_ramp_step(&r, 0.0f, std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(synth_ramp_step(&r, 0.0f, 0.5f), 0.5f);
}

TEST(MatrixRun, SourceScaledOntoParameterThenReportedAndRestored)
{
    MatrixRig rig;
    rig.at(kLevelOffset) = 100;
    rig.voice->sources[kSourceA] = -0.5f;
    rig.setMapping(7, kSourceA, kMixMain, kMixLevel);
    rig.runMatrix();
    EXPECT_EQ(rig.at(kLevelOffset), 0x80) << "slot 0 claimed";
    EXPECT_EQ(rig.block.slots.target[0], &rig.at(kLevelOffset));
    EXPECT_EQ(rig.block.slots.extra[0], 100);
    EXPECT_FLOAT_EQ(rig.modulated(kLevelOffset), 100.0f - 63.5f);
    rig.finish();
    EXPECT_EQ(rig.at(kLevelOffset), 100) << "the byte is given back";
    EXPECT_EQ(rig.voice->report_offsets[0], kLevelOffset);
    EXPECT_EQ(rig.voice->report_values[0], 36);
    for (int i = 1; i < SYNTH_MOD_SLOT_COUNT; ++i)
        EXPECT_EQ(rig.voice->report_offsets[i], SYNTH_REPORT_NONE);

    // Amount and scale scale the output: amount 96 (+0.5), scale 64 (0.5).
    rig.at(kLevelOffset) = 50;
    rig.setMapping(7, kSourceA, kMixMain, kMixLevel, 96, 0, 127, 64, 0, 64);
    rig.voice->sources[kSourceA] = 1.0f;
    rig.runMatrix();
    EXPECT_FLOAT_EQ(rig.modulated(kLevelOffset), 50.0f + 0.5f * 0.5f * 127.0f);
    rig.finish();
}

TEST(MatrixRun, MappingsRunFrom31DownAndClampAfterEach)
{
    struct Case
    {
        int first_mapping;  // gets +0.5
        int second_mapping; // gets the second source
        float second_source;
        float expected;
    };
    const Case cases[] = {
        { 31, 0, 0.5f, 127.0f },        // 100 + 63.5 clamps, + 63.5 clamps
        { 31, 0, -0.5f, 127.0f - 63.5f }, // +0.5 first: clamps at 127, then down
        { 0, 31, -0.5f, 100.0f },       // -0.5 first (mapping 31): 36.5, then back up to 100
    };
    for (const Case& c : cases)
    {
        MatrixRig rig;
        rig.at(kLevelOffset) = 100;
        rig.voice->sources[kSourceA] = 0.5f;
        rig.voice->sources[kSourceB] = c.second_source;
        rig.setMapping(c.first_mapping, kSourceA, kMixMain, kMixLevel);
        rig.setMapping(c.second_mapping, kSourceB, kMixMain, kMixLevel);
        rig.runMatrix();
        EXPECT_EQ(rig.claimed(), 1) << "mappings on one byte share its slot";
        EXPECT_FLOAT_EQ(rig.modulated(kLevelOffset), c.expected)
            << c.first_mapping << " then " << c.second_mapping;
        rig.finish();
        EXPECT_EQ(rig.at(kLevelOffset), 100);
    }
}

TEST(MatrixRun, HigherMappingModulatesALowerMappingInTheSameBlock)
{
    // Mapping 0 has amount 64 (0.0): alone it adds nothing.
    MatrixRig rig;
    rig.at(kLevelOffset) = 0;
    rig.voice->sources[kSourceA] = 0.5f;
    rig.voice->sources[kSourceB] = 0.5f;
    rig.setMapping(0, kSourceA, kMixMain, kMixLevel, 64);
    rig.runMatrix();
    EXPECT_FLOAT_EQ(rig.modulated(kLevelOffset), 0.0f);
    rig.finish();

    // Mapping 31 raises mapping 0's amount by 63.5 to 127 (1.0).
    const uint8_t amount_index = 0; // the mapping type's destination 0 is its amount
    ASSERT_EQ(metapatch_mapping_types[0].destinations[amount_index], METAPATCH_MAPPING_AMOUNT);
    rig.setMapping(31, kSourceB, 32 + 0, amount_index);
    rig.runMatrix();
    EXPECT_FLOAT_EQ(rig.modulated(mapping(0, METAPATCH_MAPPING_AMOUNT)), 127.0f);
    EXPECT_FLOAT_EQ(rig.modulated(kLevelOffset), 63.5f);
    rig.finish();
    EXPECT_EQ(rig.at(mapping(0, METAPATCH_MAPPING_AMOUNT)), 64);

    // The other way round the change comes too late for the block.
    MatrixRig late;
    late.at(kLevelOffset) = 0;
    late.voice->sources[kSourceA] = 0.5f;
    late.voice->sources[kSourceB] = 0.5f;
    late.setMapping(31, kSourceA, kMixMain, kMixLevel, 64);
    late.setMapping(0, kSourceB, 32 + 31, amount_index);
    late.runMatrix();
    EXPECT_FLOAT_EQ(late.modulated(kLevelOffset), 0.0f);
    late.finish();
}

TEST(MatrixRun, InvalidMappingsDoNothing)
{
    const metapatch_module_type_t& mix = metapatch_general_types[METAPATCH_GENERAL_MIX_MAIN];
    struct Case
    {
        uint8_t source, module, index, osc_type;
        const char* what;
    };
    const Case cases[] = {
        { 0, kMixMain, kMixLevel, 0, "source none" },
        { 47, kMixMain, kMixLevel, 0, "source past the list" },
        { 0x82, kMixMain, kMixLevel, 0, "source byte with bit 7" },
        { kSourceA, 64, 0, 0, "module past the list" },
        { kSourceA, 0x82, 0, 0, "module byte with bit 7" },
        { kSourceA, kMixMain, (uint8_t) mix.destination_count, 0, "index equal to the destination count" },
        { kSourceA, kMixMain, 0x80, 0, "index byte with bit 7" },
        { kSourceA, 6, 0, 0, "the alternate matrix has no destinations" },
        { kSourceA, 8, 0, 0, "empty oscillator slot" },
        { kSourceA, 8, 0, 54, "oscillator type past the list" },
        { kSourceA, 8, 0, 0x9B, "oscillator type byte with bit 7" },
    };
    for (const Case& c : cases)
    {
        MatrixRig rig;
        rig.metering = true;
        rig.voice->mapping_levels = rig.mapping_levels;
        rig.mapping_levels[5] = 9.0f;
        rig.voice->sources[kSourceA] = 1.0f;
        rig.at(osc(0, 0)) = c.osc_type;
        rig.setMapping(5, c.source, c.module, c.index);
        const metapatch_patch_t before = rig.patch;
        rig.runMatrix();
        EXPECT_EQ(rig.claimed(), 0) << c.what;
        EXPECT_EQ(std::memcmp(before.bytes, rig.patch.bytes, 960), 0) << c.what;
        EXPECT_EQ(rig.mapping_levels[5], 0.0f) << c.what << ": the level of a skipped mapping reads 0";
        rig.finish();
    }
}

TEST(MatrixRun, ThirtyTwoDestinationsFillEverySlot)
{
    MatrixRig rig;
    rig.voice->sources[kSourceA] = 0.25f;
    // 32 distinct bytes: the velocity envelope's 11 destinations, both mixers' 7,
    // the reverb's 5 and two of the arpeggiator's.
    const struct
    {
        uint8_t code, count;
    } modules[] = { { 1, 11 }, { 2, 7 }, { 3, 7 }, { 4, 5 }, { 7, 2 } };
    int m = 0;
    for (const auto& mod : modules)
        for (uint8_t p = 0; p < mod.count; ++p)
            rig.setMapping(m++, kSourceA, mod.code, p);
    ASSERT_EQ(m, 32);
    const metapatch_patch_t before = rig.patch;
    rig.runMatrix();
    EXPECT_EQ(rig.claimed(), 32);
    rig.finish();
    EXPECT_EQ(std::memcmp(before.bytes, rig.patch.bytes, 960), 0);
    for (int i = 0; i < SYNTH_MOD_SLOT_COUNT; ++i)
        EXPECT_NE(rig.voice->report_offsets[i], SYNTH_REPORT_NONE);
}

TEST(MatrixRun, ExtraDestinationsAndExpressions)
{
    const uint8_t sine = 27;
    const int osc_expression = destination_index(&metapatch_osc_types[sine], METAPATCH_EXTRA_DESTINATION);
    ASSERT_GE(osc_expression, 0);
    struct Case
    {
        bool voice_mapped;
        int osc_mapped; // 0 none, else oscillator 1..3
        float expected[5];
    };
    const Case cases[] = {
        { false, 0, { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f } },
        { true, 0, { 0.0f, 0.75f, 0.0f, 0.0f, 0.0f } },
        { false, 2, { 0.0f, 0.0f, 1.0f, 0.75f, 1.0f } },
        { true, 3, { 0.0f, 0.75f, 0.0f, 0.0f, 0.75f } },
    };
    for (const Case& c : cases)
    {
        MatrixRig rig;
        for (int k = 0; k < 3; ++k)
            rig.at(osc(k, 0)) = sine;
        rig.voice->sources[kSourceA] = 0.75f;
        if (c.voice_mapped)
            rig.setMapping(3, kSourceA, 0, 0);
        if (c.osc_mapped)
            rig.setMapping(4, kSourceA, (uint8_t) (7 + c.osc_mapped), (uint8_t) osc_expression);
        rig.runMatrix();
        float e[5];
        synth_matrix_expressions(&rig.block.slots, e);
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(e[i], c.expected[i]) << "entry " << i;
        rig.finish();
    }

    // Extra destinations add up unclamped and take no patch byte.
    MatrixRig rig;
    rig.voice->sources[kSourceA] = 1.0f;
    rig.setMapping(1, kSourceA, 0, 0);
    rig.setMapping(2, kSourceA, 0, 0);
    const metapatch_patch_t before = rig.patch;
    rig.runMatrix();
    float e[5];
    synth_matrix_expressions(&rig.block.slots, e);
    EXPECT_FLOAT_EQ(e[1], 2.0f);
    EXPECT_EQ(rig.claimed(), 1);
    rig.finish();
    EXPECT_EQ(std::memcmp(before.bytes, rig.patch.bytes, 960), 0);
    EXPECT_EQ(rig.voice->report_offsets[0], SYNTH_REPORT_NONE) << "extra destinations are not reported";
}

TEST(MatrixRun, CcOutputsAreClampedAndZeroWhenUnmapped)
{
    MatrixRig rig;
    rig.voice->sources[kSourceA] = 1.0f;
    rig.voice->sources[kSourceB] = -0.5f;
    rig.voice->cc_outs[3] = 0.7f;
    // The matrix's destinations 1-4 are its CC outputs 1-4.
    rig.setMapping(0, kSourceA, SYNTH_MATRIX_CODE_MACROS, 2);
    rig.setMapping(1, kSourceA, SYNTH_MATRIX_CODE_MACROS, 2);
    rig.setMapping(2, kSourceB, SYNTH_MATRIX_CODE_MACROS, 3);
    rig.setMapping(3, kSourceA, SYNTH_MATRIX_CODE_MACROS, 1, 96);
    rig.runMatrix();
    synth_matrix_cc_outs(rig.voice.get(), &rig.block);
    EXPECT_FLOAT_EQ(rig.voice->cc_outs[0], 0.5f);
    EXPECT_FLOAT_EQ(rig.voice->cc_outs[1], 1.0f) << "1 + 1 clamps to 1";
    EXPECT_FLOAT_EQ(rig.voice->cc_outs[2], 0.0f) << "negative clamps to 0";
    EXPECT_FLOAT_EQ(rig.voice->cc_outs[3], 0.0f) << "unmapped reads 0";
    rig.finish();
}

TEST(MatrixRun, SidechainScalesTheAmount)
{
    struct Case
    {
        uint8_t amount, side_amount;
        float side_source, expected;
    };
    const Case cases[] = {
        { 64, 127, 0.5f, 0.5f * 0.25f * 127.0f },  // amount 0 + 1.0 * 0.5
        { 64, 0, 0.5f, -0.5f * 0.25f * 127.0f },   // amount 0 - 1.0 * 0.5
        { 127, 127, 1.0f, 1.0f * 0.25f * 127.0f }, // 1 + 1 clamps to 1
        { 96, 64, 1.0f, 0.5f * 0.25f * 127.0f },   // sidechain amount 0 leaves the amount
    };
    for (const Case& c : cases)
    {
        MatrixRig rig;
        rig.at(kLevelOffset) = 0;
        rig.voice->sources[kSourceA] = 0.25f;
        rig.voice->sources[kSourceB] = c.side_source;
        rig.setMapping(9, kSourceA, kMixMain, kMixLevel, c.amount, 0, 127, 64, 0, 127, kSourceB, c.side_amount);
        rig.runMatrix();
        EXPECT_NEAR(rig.modulated(kLevelOffset), c.expected > 0 ? c.expected : 0.0f, 1e-4f);
        rig.finish();
    }
}

TEST(MatrixRun, MappingLevelsAndSmoothingThroughTheMatrix)
{
    MatrixRig rig;
    rig.voice->mapping_levels = rig.mapping_levels;
    rig.at(kLevelOffset) = 0;
    rig.voice->sources[kSourceA] = 1.0f;
    rig.setMapping(12, kSourceA, kMixMain, kMixLevel, 127, 0, 127, 64, 127);
    rig.runMatrix();
    EXPECT_NEAR(rig.mapping_levels[12], 1.0f / 5000, 1e-8f) << "the first of 5000 steps";
    EXPECT_NEAR(rig.modulated(kLevelOffset), 127.0f / 5000, 1e-5f);
    rig.finish();
    for (int i = 0; i < 99; ++i)
    {
        rig.runMatrix();
        rig.finish();
    }
    EXPECT_NEAR(rig.mapping_levels[12], 100.0f / 5000, 1e-5f);
}

TEST(MatrixRun, AnyByteInTheImageIsReadSafely)
{
    // A destination byte a writer left with bit 7 set reads by the byte rule,
    // is modulated from there and is given back unchanged.
    MatrixRig rig;
    rig.at(kLevelOffset) = 0x85;
    rig.voice->sources[kSourceA] = 0.5f;
    rig.setMapping(0, kSourceA, kMixMain, kMixLevel);
    // Bit 7 in the mapping's own parameters reads free slots (0) or slot values.
    rig.at(mapping(0, METAPATCH_MAPPING_SCALE)) = 0xE0; // slot 96 does not exist: reads 0
    rig.runMatrix();
    EXPECT_FLOAT_EQ(rig.modulated(kLevelOffset), 0.0f);
    rig.finish();
    EXPECT_EQ(rig.at(kLevelOffset), 0x85);

    // Non-finite sources never reach a slot, and the smoother recovers.
    rig.at(mapping(0, METAPATCH_MAPPING_SCALE)) = 127;
    rig.at(kLevelOffset) = 10;
    rig.voice->sources[kSourceA] = std::numeric_limits<float>::quiet_NaN();
    rig.runMatrix();
    EXPECT_FLOAT_EQ(rig.modulated(kLevelOffset), 10.0f);
    rig.finish();
    rig.voice->sources[kSourceA] = 0.5f;
    rig.runMatrix();
    EXPECT_FLOAT_EQ(rig.modulated(kLevelOffset), 73.5f);
    rig.finish();
}

TEST(MatrixRun, RemembersDestinationsOnlyWhileTheirBytesStay)
{
    // A voice that keeps its resolved destinations across blocks against a
    // fresh voice for every block, through edits of the destination code,
    // parameter byte and the destination module's type byte (the square's
    // pulse width is a destination the sine lacks; 255 names no type).
    MatrixRig kept;
    uint8_t* map = kept.patch.bytes + 608;
    map[METAPATCH_MAPPING_SOURCE] = kSourceA;
    map[METAPATCH_MAPPING_AMOUNT] = 100;
    map[METAPATCH_MAPPING_MAX] = 127;
    map[METAPATCH_MAPPING_SCALE] = 127;
    kept.voice->sources[kSourceA] = 0.7f;
    const struct
    {
        uint8_t code, param, osc_type;
    } steps[] = { { 8, 3, 27 }, { 8, 3, 27 }, { 8, 3, 0 }, { 8, 3, 27 }, { 8, 2, 255 }, { 8, 2, 27 }, { 8, 4, 27 }, { 8, 4, 29 }, { 8, 4, 29 }, { 8, 4, 27 },
                  { 8, 4, 255 }, { 8, 4, 29 }, { 9, 4, 29 }, { kMixMain, kMixLevel, 29 }, { 5, 0, 29 },
                  { 63, 0, 29 }, { 8, 200, 29 } };
    for (const auto& s : steps)
    {
        map[METAPATCH_MAPPING_DESTINATION_MODULE] = s.code;
        map[METAPATCH_MAPPING_DESTINATION_PARAM] = s.param;
        kept.patch.bytes[128] = s.osc_type;
        kept.patch.bytes[148] = s.osc_type;
        MatrixRig fresh;
        std::memcpy(fresh.patch.bytes, kept.patch.bytes, sizeof fresh.patch.bytes);
        fresh.voice->sources[kSourceA] = 0.7f;
        kept.runMatrix();
        fresh.runMatrix();
        EXPECT_EQ(std::memcmp(kept.patch.bytes, fresh.patch.bytes, sizeof kept.patch.bytes), 0)
            << "code " << (int) s.code << " param " << (int) s.param << " type " << (int) s.osc_type;
        EXPECT_EQ(kept.claimed(), fresh.claimed());
        EXPECT_EQ(std::memcmp(kept.block.slots.value, fresh.block.slots.value, sizeof kept.block.slots.value), 0);
        EXPECT_EQ(std::memcmp(kept.block.slots.module, fresh.block.slots.module, sizeof kept.block.slots.module), 0);
        EXPECT_EQ(std::memcmp(kept.block.cc_flags, fresh.block.cc_flags, sizeof kept.block.cc_flags), 0);
        kept.finish();
        fresh.finish();
    }
}

// The matrix's exact bits over many settings: shapes on a grid of sources,
// ranges and curves (whole and fractional bytes), and three patches of
// random mapping records (any byte, aimed anywhere) run for 300 blocks with
// sources that hold, move and break. The hashes are today's output, printed
// by this test's failure message before the speed work on the matrix.
TEST(MatrixFingerprint, SameBitsAsBeforeTheSpeedWork)
{
    norva::test::Fnv shapes;
    const float xs[] = { -1.5f, -1.0f, -0.7f, -0.25f, -0.0f, 0.0f, 0.003f, 0.3f, 0.5f, 0.77f, 1.0f, 1.2f,
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    for (float x : xs)
        for (int lo = 0; lo < 128; lo += 9)
            for (int hi = 0; hi < 128; hi += 11)
                for (float c : { 0.0f, 5.5f, 31.0f, 63.9f, 64.0f, 64.25f, 100.0f, 127.0f })
                {
                    const float y = synth_matrix_shape(x, lo / 127.0f, hi / 127.0f, synth_dsp_unipolar(c));
                    shapes.add(&y, sizeof y);
                }

    norva::test::Fnv runs;
    uint32_t seed = 0x2545F491u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int patch = 0; patch < 3; ++patch)
    {
        MatrixRig rig;
        metapatch_make_empty_patch(&rig.patch);
        for (int m = 0; m < SYNTH_MOD_SLOT_COUNT; ++m)
        {
            uint8_t* rec = &rig.patch.bytes[mapping(m, 0)];
            rec[0] = (uint8_t) (next() % (SYNTH_SOURCE_COUNT + 2));
            rec[1] = (uint8_t) (next() % (METAPATCH_MODULE_COUNT + 2));
            rec[2] = (uint8_t) (next() % 24);
            for (int i = 3; i < 11; ++i)
                rec[i] = (uint8_t) (next() % 16 == 0 ? next() : next() % 128);
        }
        for (int block = 0; block < 300; ++block)
        {
            for (int s = 0; s < SYNTH_SOURCE_COUNT; ++s)
                if (block == 0 || next() % 8 == 0)
                {
                    const uint32_t r = next();
                    rig.voice->sources[s] = r % 97 == 0   ? std::numeric_limits<float>::quiet_NaN()
                                            : r % 89 == 0 ? -std::numeric_limits<float>::infinity()
                                                          : (float) (r % 3001) / 1000.0f - 1.5f;
                }
            rig.voice->mapping_levels = rig.mapping_levels;
            rig.runMatrix();
            runs.add(rig.mapping_levels, sizeof rig.mapping_levels);
            runs.add(rig.block.slots.value, sizeof rig.block.slots.value);
            runs.add(rig.block.cc_flags, sizeof rig.block.cc_flags);
            runs.add(&rig.block.used, 1);
            rig.finish();
            runs.add(rig.voice->report_offsets, sizeof rig.voice->report_offsets);
            runs.add(rig.voice->report_values, sizeof rig.voice->report_values);
            runs.add(rig.patch.bytes, sizeof rig.patch.bytes);
        }
    }
    EXPECT_EQ(shapes.h, 0x00f709f81ec97e47ull) << std::hex << "shapes 0x" << shapes.h;
    EXPECT_EQ(runs.h, 0x9ce3c3de28336667ull) << std::hex << "runs 0x" << runs.h;
}
