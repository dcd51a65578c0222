// Effect and modulator types of the catalogue: spot checks of the transcribed rows and the
// invariants that every type must keep.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "patch/catalogue.h"

namespace {

const metapatch_module_type_t* find_type(const metapatch_module_type_t* types, int count, const char* id)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(types[i].id, id) == 0)
            return &types[i];
    return nullptr;
}

const metapatch_module_type_t* fx(const char* id) { return find_type(metapatch_fx_types, 36, id); }
const metapatch_module_type_t* mod(const char* id) { return find_type(metapatch_mod_types, 47, id); }

std::vector<int> destinations(const metapatch_module_type_t* t)
{
    return std::vector<int>(t->destinations, t->destinations + t->destination_count);
}

struct row_case_t
{
    uint8_t section;
    const char* type;
    int k;
    const char* id;
    const char* label;
    const char* short_label; // null: not fixed by the tables
    const metapatch_value_type_t* vt;
    int def;
    int modulatable;
    int cell; // -1: cell k
};

constexpr uint8_t FX = METAPATCH_SECTION_FX, MOD = METAPATCH_SECTION_MOD;

// At least one row of every effect and modulator family, preferring the rows that differ from
// their neighbours (shared rows with a changed label, default or value type; moved cells).
const row_case_t row_cases[] = {
    { MOD, "lfo", 6, "phase", "Phase on reset", nullptr, &metapatch_vt_default, 0, 0, -1 },
    { MOD, "lfo_sync", 1, "period", "Period", nullptr, &metapatch_vt_time_sync, 6, 1, -1 },
    { MOD, "lfo_sync", 6, "trig_out", "Trigger output (reset)", nullptr, &metapatch_vt_trigger_output, 0, 0, -1 },
    { MOD, "env", 10, "hard_reset", "Hard reset", nullptr, &metapatch_vt_boolean, 1, 0, -1 },
    { MOD, "env", 8, "delay", "Delay time", nullptr, &metapatch_vt_envelope_time, 0, 0, -1 },
    { MOD, "stepsequencer", 2, "trigger", "Step trigger", nullptr, &metapatch_vt_trigger_source, 17, 0, -1 },
    { MOD, "stepsequencer", 19, "step16", "Step 16", nullptr, &metapatch_vt_default, 0, 1, -1 },
    { MOD, "hexadecimal_sequencer", 8, "part5", "Digit 4", nullptr, &metapatch_vt_hexadecimal_sequencer_digit, 0, 0, -1 },
    { MOD, "euclidean_sequencer", 1, "beats", "Beats", nullptr, &metapatch_vt_euclidean_sequencer_proportion, 80, 0, -1 },
    { MOD, "timbre_follower", 3, "fall_time", "Fall time", nullptr, &metapatch_vt_glide_time, 95, 1, -1 },
    { MOD, "drum_trigger", 3, "release", "Release time", nullptr, &metapatch_vt_noise_gate_release_time, 95, 1, -1 },
    { MOD, "accumulate", 2, "gain", "Gain", nullptr, &metapatch_vt_25percent, 13, 1, -1 },
    { MOD, "smooth", 4, "shape", "Shape", nullptr, &metapatch_vt_smooth_shape, 1, 0, -1 },
    { MOD, "lut16", 19, "step16", "Value 16", nullptr, &metapatch_vt_default, 0, 1, -1 },
    { MOD, "bouncing_balls", 5, "force", "Throw force", nullptr, &metapatch_vt_default, 64, 0, -1 },
    { MOD, "bouncing_balls", 6, "release", "Impact fall time", nullptr, &metapatch_vt_glide_time, 32, 0, -1 },
    { MOD, "spring_damper", 1, "input", "Input", nullptr, &metapatch_vt_value_source, 1, 0, -1 },
    { MOD, "tent_map", 2, "parameter", "Parameter (mu)", nullptr, &metapatch_vt_tent_map_mu, 64, 0, -1 },
    { MOD, "circle_map", 4, "omega", "Natural frequency (Omega)", nullptr, &metapatch_vt_default, 42, 0, -1 },
    { MOD, "cellular_automaton", 10, "cell3_out", "Trig. out. for Cell C", nullptr, &metapatch_vt_trigger_output, 0, 0, -1 },
    { MOD, "trigger_combinator", 4, "op2", "Operation 2", nullptr, &metapatch_vt_trigger_operation, 1, 0, -1 },
    { MOD, "gate_delay", 1, "gate", "Gate", nullptr, &metapatch_vt_gate_output, 0, 0, -1 },
    { MOD, "time", 2, "time", "Time", nullptr, &metapatch_vt_envelope_time, 64, 1, -1 },
    { MOD, "max", 2, "trigger", "Trigger", nullptr, &metapatch_vt_trigger_source, 1, 0, -1 },
    { MOD, "fold", 3, "max", "Maximum", nullptr, &metapatch_vt_default, 0, 1, -1 },
    { MOD, "lerp", 3, "lerp", "Interpolation position", nullptr, &metapatch_vt_value_source, 0, 1, -1 },
    { MOD, "morph", 6, "value3", "Value at P2", nullptr, &metapatch_vt_bidirectional, 106, 1, -1 },
    { MOD, "compare", 3, "threshold_low", "Lower threshold", nullptr, &metapatch_vt_default, 57, 1, -1 },
    { MOD, "calculate", 7, "input4", "Input 4", nullptr, &metapatch_vt_value_source, 0, 0, -1 },
    { FX, "filter_bank", 5, "semitone_2", "Filter 2 Pitch (semitones)", nullptr, &metapatch_vt_pitch_semitone, 64, 0, -1 },
    { FX, "filter_bank", 9, "fine_2", "Filter 2 Pitch (fine)", nullptr, &metapatch_vt_pitch_fine, 64, 0, -1 },
    { FX, "filter_bank", 19, "level_4", "Filter 4 Gain", nullptr, &metapatch_vt_gain, 32, 0, -1 },
    { FX, "filter_bank", 2, "pitch_source", "Pitch source", nullptr, &metapatch_vt_pitch_source, 1, 0, -1 },
    { FX, "comb_filter", 4, "feedback", "Delay feedback", nullptr, &metapatch_vt_default, 64, 1, -1 },
    { FX, "pingpong_delay", 3, "balance", "Bus balance", nullptr, &metapatch_vt_bus_balance, 0, 0, -1 },
    { FX, "pingpong_delay_sync", 4, "time", "Delay time", nullptr, &metapatch_vt_time_sync, 6, 1, -1 },
    { FX, "bitcrusher", 4, "reduction", "Sample rate reduction", nullptr, &metapatch_vt_bitcrusher_reduction, 0, 0, -1 },
    { FX, "formant_filter", 5, "age", "Age", nullptr, &metapatch_vt_default, 64, 1, -1 },
    { FX, "noise_gate", 7, "release", "Release time", nullptr, &metapatch_vt_noise_gate_release_time, 89, 0, -1 },
    { FX, "noise_gate", 11, "lookahead", "Lookahead time", nullptr, &metapatch_vt_noise_gate_lookahead, 0, 0, -1 },
    { FX, "compressor", 9, "makeup_gain", "Makeup gain", nullptr, &metapatch_vt_compressor_makeup_gain, 0, 1, -1 },
    { FX, "booster", 3, "boost", "Boost amount", nullptr, &metapatch_vt_booster_amount, 64, 1, -1 },
    { FX, "rotary_speaker", 3, "amount", "Amount", nullptr, &metapatch_vt_fx_dry_wet, 64, 1, -1 },
    { FX, "rotary_speaker_stereo", 1, "input_bus", "Bus for input", nullptr, &metapatch_vt_bus_with_both, 0, 0, -1 },
    { FX, "fm_operator", 3, "scale", "Modulation scale", nullptr, &metapatch_vt_fm_operator_scale, 8, 1, -1 },
    { FX, "fm_operator", 10, "through_zero", "Through-zero", nullptr, &metapatch_vt_boolean, 1, 0, -1 },
    { FX, "delay_sync", 4, "time", "Delay time", "TIME", &metapatch_vt_time_sync, 6, 1, 4 },
    { FX, "filter_ladder", 3, "mode", "Filter mode", "MODE", &metapatch_vt_filter_ladder_mode, 0, 0, 4 },
    { FX, "filter_svf", 2, "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, 3 },
    { FX, "simple_eq", 7, "peak_q", "Peak Q", "PEAK.Q", &metapatch_vt_default, 0, 0, 10 },
    { FX, "saturating_amplifier", 3, "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2 },
    { FX, "vca", 2, "level", "Level", "LEVEL", &metapatch_vt_default, 64, 1, 2 },
    { FX, "crossfader_drive", 4, "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, 7 },
    { FX, "ringmod", 6, "analog", "Analog", "ANALOG", &metapatch_vt_boolean, 0, 1, 7 },
    { FX, "cmpmod", 5, "comparison_operator", "Operator", "OP", &metapatch_vt_default, 64, 1, 4 },
    { FX, "chorus", 6, "modulation_rate", "Modulation rate", "MOD.RATE", &metapatch_vt_chorus_rate, 64, 1, 6 },
    { FX, "pitch_shifter", 5, "time", "Window time", "TIME", &metapatch_vt_pitch_shifter_time, 64, 1, 5 },
    { FX, "reverb", 4, "time", "Time", "TIME", &metapatch_vt_default, 38, 1, 4 },
    { FX, "modal_resonator", 12, "quality", "Quality", "QUALITY", &metapatch_vt_modal_resonator_quality, 0, 0, 12 },
    { FX, "string_resonator", 4, "structure", "Structure", "STRUCT", &metapatch_vt_default, 0, 1, 4 },
    { FX, "snare_drum", 6, "damping", "Damping", "DAMPING", &metapatch_vt_bidirectional, 114, 1, 6 },
    { FX, "granular_processor", 7, "random", "Randomize grains", "RANDOM", &metapatch_vt_boolean, 0, 0, 12 },
    { FX, "granular_processor", 12, "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 0, 1, 7 },
};

TEST(CatalogueFxMod, ParameterRowSpotChecks)
{
    for (const row_case_t& c : row_cases)
    {
        SCOPED_TRACE(std::string(c.type) + "." + c.id);
        const metapatch_module_type_t* t = c.section == FX ? fx(c.type) : mod(c.type);
        ASSERT_NE(t, nullptr);
        const metapatch_param_t* p = metapatch_type_param(t, c.k);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->id, c.id);
        EXPECT_STREQ(p->label, c.label);
        if (c.short_label)
        {
            EXPECT_STREQ(p->short_label, c.short_label);
        }
        EXPECT_EQ(p->value_type, c.vt);
        EXPECT_EQ(p->default_value, c.def);
        EXPECT_EQ(p->modulatable, c.modulatable);
        EXPECT_EQ(p->display_cell, c.cell < 0 ? c.k : c.cell);
        EXPECT_EQ(p->param_index, c.k);
        EXPECT_EQ(p->type_index, t->type_index);
    }
}

// Every fine byte of a pitched effect is read as -1..+1 semitone and must display as such.
TEST(CatalogueFxMod, FineBytesDisplayAsCents)
{
    int fine = 0;
    for (const metapatch_module_type_t& t : metapatch_fx_types)
        for (uint64_t k = 0; k < t.param_count; ++k)
            if (std::strncmp(t.params[k].id, "fine", 4) == 0)
            {
                ++fine;
                EXPECT_EQ(t.params[k].value_type, &metapatch_vt_pitch_fine) << t.id << "." << t.params[k].id;
            }
    EXPECT_EQ(fine, 8); // comb filter, FM operator, two resonators, four filter-bank filters
}

TEST(CatalogueFxMod, SectionTotals)
{
    uint64_t fx_params = 0, mod_params = 0;
    for (const metapatch_module_type_t& t : metapatch_fx_types)
        fx_params += t.param_count;
    for (const metapatch_module_type_t& t : metapatch_mod_types)
        mod_params += t.param_count;
    EXPECT_EQ(fx_params, 267u);
    EXPECT_EQ(mod_params, 295u);
    EXPECT_EQ(fx("filter_bank")->param_count, 20u);
    EXPECT_EQ(mod("stepsequencer")->param_count, 20u);
    EXPECT_EQ(mod("lut16")->param_count, 20u);
    EXPECT_EQ(fx("none")->param_count, 1u);
    EXPECT_EQ(mod("none")->param_count, 1u);
}

// Invariants of every type of both sections.
TEST(CatalogueFxMod, EveryTypeIsWellFormed)
{
    struct section_case_t
    {
        const metapatch_module_type_t* types;
        int count;
        uint8_t section;
        const metapatch_value_type_t* list;
    } sections[] = { { metapatch_fx_types, 36, FX, &metapatch_vt_fx_type },
                     { metapatch_mod_types, 47, MOD, &metapatch_vt_mod_type } };
    for (const section_case_t& s : sections)
    {
        ASSERT_EQ(s.list->entry_count, (uint64_t) s.count);
        for (int i = 0; i < s.count; ++i)
        {
            const metapatch_module_type_t& t = s.types[i];
            SCOPED_TRACE(t.id);
            EXPECT_EQ(t.section, s.section);
            EXPECT_EQ(t.type_index, i);
            // The type list's entries carry the types' names and the stable codes.
            const metapatch_value_entry_t& e = s.list->entries[i];
            EXPECT_STREQ(e.id, t.id);
            EXPECT_STREQ(e.label, t.label);
            EXPECT_STREQ(e.short_label, t.short_label);
            EXPECT_EQ(t.type_code, e.code);
            EXPECT_EQ(metapatch_list_decode(s.list, t.type_code), i);
            // A type has either a constant cost or a cost function.
            EXPECT_TRUE(t.cost_fn == nullptr || t.cost == 0.0f);
            EXPECT_GE(t.cost, 0.0f);
            EXPECT_EQ(t.group_count, 0u);

            ASSERT_GE(t.param_count, 1u);
            ASSERT_LE(t.param_count, 20u);
            const metapatch_param_t& type_param = t.params[0];
            EXPECT_STREQ(type_param.id, "type");
            EXPECT_EQ(type_param.value_type, s.list);
            EXPECT_EQ(type_param.default_value, 0);
            EXPECT_EQ(type_param.modulatable, 0);

            int shown = 0;
            for (uint64_t k = 0; k < t.param_count; ++k)
            {
                const metapatch_param_t& p = t.params[k];
                SCOPED_TRACE(p.id);
                EXPECT_EQ(p.param_index, k);
                EXPECT_EQ(p.type_index, i);
                ASSERT_NE(p.value_type, nullptr);
                ASSERT_NE(p.description, nullptr);
                EXPECT_STRNE(p.description, "");
                // The default is a value the edit interpreter could write.
                const metapatch_value_type_t* vt = p.value_type;
                if (vt->kind == METAPATCH_KIND_LIST)
                {
                    EXPECT_LT(p.default_value, vt->entry_count);
                }
                else
                {
                    EXPECT_GE(p.default_value, vt->min);
                    EXPECT_LE(p.default_value, vt->max);
                }
                // Knob labels: upper case, at most 8 characters.
                const size_t len = std::strlen(p.short_label);
                EXPECT_GE(len, 1u);
                EXPECT_LE(len, 8u);
                for (size_t c = 0; c < len; ++c)
                    EXPECT_FALSE(std::islower((unsigned char) p.short_label[c])) << p.short_label;
                // Each parameter's cell shows it, and each cell shows at most one parameter.
                ASSERT_LT(p.display_cell, 32);
                EXPECT_EQ(t.display_layout[p.display_cell], k);
                for (uint64_t j = 0; j < k; ++j)
                    EXPECT_NE(std::strcmp(t.params[j].id, p.id), 0);
            }
            for (int c = 0; c < 32; ++c)
                if (t.display_layout[c] != METAPATCH_EMPTY_CELL)
                {
                    ++shown;
                    ASSERT_LT(t.display_layout[c], t.param_count);
                    EXPECT_EQ(t.params[t.display_layout[c]].display_cell, c);
                }
            EXPECT_EQ(shown, (int) t.param_count);
            EXPECT_EQ(t.display_layout[0], 0) << "the type selector sits in cell 0";

            // Destinations name a parameter or an extra destination, each once, never the type byte.
            for (uint64_t d = 0; d < t.destination_count; ++d)
            {
                const uint8_t b = t.destinations[d];
                if (b < METAPATCH_EXTRA_DESTINATION)
                {
                    EXPECT_GE(b, 1);
                    EXPECT_LT(b, t.param_count);
                }
                else
                {
                    EXPECT_LT(b - METAPATCH_EXTRA_DESTINATION, (int) t.extra_count);
                }
                for (uint64_t e2 = 0; e2 < d; ++e2)
                    EXPECT_NE(t.destinations[e2], b);
            }
        }
    }
}

TEST(CatalogueFxMod, ParameterOneOfEveryEffect)
{
    for (const metapatch_module_type_t& t : metapatch_fx_types)
    {
        SCOPED_TRACE(t.id);
        if (t.type_index == 0)
            continue;
        const metapatch_param_t* p = metapatch_type_param(&t, 1);
        ASSERT_NE(p, nullptr);
        if (std::strcmp(t.id, "rotary_speaker_stereo") == 0)
        {
            EXPECT_STREQ(p->id, "input_bus");
            EXPECT_EQ(p->value_type, &metapatch_vt_bus_with_both);
        }
        else if (std::strncmp(t.id, "pingpong_delay", 14) == 0)
        {
            EXPECT_STREQ(p->id, "send");
        }
        else
        {
            EXPECT_STREQ(p->id, "bus");
            EXPECT_EQ(p->value_type, &metapatch_vt_bus);
        }
    }
}

TEST(CatalogueFxMod, TypeCodes)
{
    // The stored codes are not the type indexes.
    EXPECT_EQ(fx("reverb")->type_code, 10);
    EXPECT_EQ(fx("granular_processor")->type_code, 20);
    EXPECT_EQ(mod("env_simple")->type_code, 1);
    EXPECT_EQ(mod("lut16")->type_code, 46);
    EXPECT_EQ(fx("none")->type_code, 0);
    EXPECT_EQ(mod("none")->type_code, 0);
    EXPECT_EQ(fx("rotary_speaker_stereo")->type_code, 24);
    EXPECT_EQ(mod("calculate")->type_code, 14);
    EXPECT_EQ(metapatch_list_decode(&metapatch_vt_fx_type, 24), 17);
    EXPECT_EQ(metapatch_list_decode(&metapatch_vt_mod_type, 14), 46);
    EXPECT_EQ(metapatch_list_decode(&metapatch_vt_fx_type, 36), METAPATCH_NO_ENTRY);
    EXPECT_EQ(metapatch_list_decode(&metapatch_vt_mod_type, 47), METAPATCH_NO_ENTRY);
}

TEST(CatalogueFxMod, Destinations)
{
    EXPECT_EQ(destinations(fx("modal_resonator")), (std::vector<int>{ 2, 3, 4, 5, 6, 7, 10, 11 }));
    EXPECT_EQ(destinations(fx("noise_gate")), (std::vector<int>{ 2, 4, 5, 6, 7, 8, 9 }));
    EXPECT_EQ(destinations(fx("delay_sync")), (std::vector<int>{ 2, 3, 5, 6 }));
    EXPECT_EQ(destinations(fx("pingpong_delay")), (std::vector<int>{ 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(destinations(fx("granular_processor")), (std::vector<int>{ 2, 3, 4, 5, 6, 8, 9, 11, 12 }));
    EXPECT_EQ(fx("filter_bank")->destination_count, 17u);
    EXPECT_EQ(fx("filter_bank")->destinations[0], 3);
    EXPECT_EQ(fx("filter_bank")->destinations[16], 19);
    EXPECT_EQ(destinations(mod("env")), (std::vector<int>{ 3, 4, 5, 6, 7, 8, 9 }));
    EXPECT_EQ(destinations(mod("hexadecimal_sequencer")), (std::vector<int>{ 1, 2, 4, 5, 8, 9, 10, 11 }));
    EXPECT_EQ(destinations(mod("cellular_automaton")), (std::vector<int>{ 2, 4, 5, 7, 9 }));
    EXPECT_EQ(destinations(mod("morph")), (std::vector<int>{ 1, 2, 4, 5, 6, 7 }));
    EXPECT_EQ(mod("lut16")->destination_count, 16u);
    EXPECT_EQ(mod("lut16")->destinations[0], 4);

    // No filter bank beats 17 destinations among the effects.
    for (const metapatch_module_type_t& t : metapatch_fx_types)
        EXPECT_LE(t.destination_count, 17u) << t.id;

    // Exactly these modulator types (and none) have no destination.
    std::vector<std::string> empty;
    for (const metapatch_module_type_t& t : metapatch_mod_types)
        if (t.destination_count == 0)
            empty.push_back(t.id);
    EXPECT_EQ(empty, (std::vector<std::string>{ "none", "polarize", "gate_combinator", "trigger_combinator", "gate2trig",
                                                "latch", "min", "max", "lerp", "calculate" }));
    EXPECT_EQ(fx("none")->destination_count, 0u);
}

TEST(CatalogueFxMod, ExtraDestinationOnlyOnFmOperator)
{
    for (const metapatch_module_type_t& t : metapatch_fx_types)
        EXPECT_EQ(t.extra_count, std::strcmp(t.id, "fm_operator") == 0 ? 1u : 0u) << t.id;
    for (const metapatch_module_type_t& t : metapatch_mod_types)
        EXPECT_EQ(t.extra_count, 0u) << t.id;

    const metapatch_module_type_t* op = fx("fm_operator");
    EXPECT_EQ(destinations(op), (std::vector<int>{ 32, 2, 3, 4, 6, 7, 8, 9 }));
    EXPECT_STREQ(op->extras[0].id, "expression");
    EXPECT_STREQ(op->extras[0].label, "Expression");
    EXPECT_STREQ(op->extras[0].short_label, "Expr");
    EXPECT_EQ(op->extras[0].value_type, &metapatch_vt_default);

    // Mapping destination byte 0 of the operator is its expression, byte 1 its modulation index.
    metapatch_destination_t d0 = metapatch_resolve_destination(op, 0);
    EXPECT_EQ(d0.kind, METAPATCH_DESTINATION_EXTRA);
    EXPECT_EQ(d0.index, 0);
    metapatch_destination_t d1 = metapatch_resolve_destination(op, 1);
    EXPECT_EQ(d1.kind, METAPATCH_DESTINATION_PARAM);
    EXPECT_EQ(d1.index, 2);
}

TEST(CatalogueFxMod, ModulatorFlag)
{
    std::vector<std::string> flagged;
    for (const metapatch_module_type_t& t : metapatch_mod_types)
        if (t.modulator)
            flagged.push_back(t.id);
    EXPECT_EQ(flagged, (std::vector<std::string>{ "lfo_simple", "lfo", "slow_lfo", "lfo_sync", "env_simple", "env" }));
    for (const metapatch_module_type_t& t : metapatch_fx_types)
        EXPECT_EQ(t.modulator, 0u) << t.id;
}

TEST(CatalogueFxMod, ConstantCosts)
{
    struct
    {
        const metapatch_module_type_t* t;
        float cost;
    } cases[] = {
        { fx("none"), 0.0f },           { fx("snare_drum"), 29.0f },  { fx("formant_filter"), 8.4f },
        { fx("vca"), 0.4f },            { fx("filter_svf"), 5.4f },   { fx("pitch_shifter"), 11.0f },
        { fx("reverb"), 13.0f },        { fx("pingpong_delay_sync"), 7.2f },
        { mod("lfo"), 0.25f },          { mod("euclidean_sequencer"), 0.01f },
        { mod("timbre_follower"), 4.063f }, { mod("drum_trigger"), 8.091f },
        { mod("gate2trig"), 0.0625f },  { mod("bouncing_balls"), 0.3f }, { mod("polarize"), 0.07f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.t->cost_fn, nullptr) << c.t->id;
        EXPECT_FLOAT_EQ(c.t->cost, c.cost) << c.t->id;
    }
    for (const metapatch_module_type_t& t : metapatch_mod_types)
        EXPECT_EQ(t.cost_fn, nullptr) << t.id;
}

TEST(CatalogueFxMod, CostFunctionsAreWiredToTheirTypes)
{
    struct
    {
        const char* id;
        metapatch_cost_fn_t fn;
    } wired[] = {
        { "modal_resonator", metapatch_cost_fx_modal_resonator },
        { "string_resonator", metapatch_cost_fx_string_resonator },
        { "noise_gate", metapatch_cost_fx_noise_gate },
        { "compressor", metapatch_cost_fx_compressor },
        { "crossfader_drive", metapatch_cost_fx_crossfader_drive },
        { "saturating_amplifier", metapatch_cost_fx_saturating_amplifier },
        { "drive", metapatch_cost_fx_drive },
        { "crossfolder", metapatch_cost_fx_crossfolder },
        { "ringmod", metapatch_cost_fx_ringmod },
        { "xormod", metapatch_cost_fx_xormod },
        { "cmpmod", metapatch_cost_fx_cmpmod },
        { "fm_operator", metapatch_cost_fx_fm_operator },
        { "granular_processor", metapatch_cost_fx_granular_processor },
    };
    int with_fn = 0;
    for (const metapatch_module_type_t& t : metapatch_fx_types)
        with_fn += t.cost_fn != nullptr;
    EXPECT_EQ(with_fn, 13);
    for (const auto& w : wired)
    {
        EXPECT_EQ(fx(w.id)->cost_fn, w.fn) << w.id;
        EXPECT_EQ(fx(w.id)->cost, 0.0f) << w.id;
    }

    // The functions read the bytes that the rows put there: the operator's oversampling byte is
    // parameter 11, the compressor's lookahead parameter 10.
    const metapatch_module_type_t* op = fx("fm_operator");
    uint8_t slot[20] = { 29, 0, 64, 8, 0, 1, 64, 64, 0, 0, 1, 2 };
    EXPECT_STREQ(op->params[11].id, "oversampling");
    EXPECT_FLOAT_EQ(op->cost_fn(slot, op), 52.0f);
    const metapatch_module_type_t* comp = fx("compressor");
    uint8_t cslot[20] = { 13, 0, 127, 0, 95, 64, 4, 32, 0, 0, 1 };
    EXPECT_STREQ(comp->params[10].id, "lookahead");
    EXPECT_FLOAT_EQ(comp->cost_fn(cslot, comp), 8.2f);
}

TEST(CatalogueFxMod, SlotTypeLookupOfEffectsAndModulators)
{
    metapatch_patch_t patch{};
    patch.slot(METAPATCH_SECTION_FX, 4)[0] = 35;
    patch.slot(METAPATCH_SECTION_FX, 3)[0] = 36;
    patch.slot(METAPATCH_SECTION_MOD, 15)[0] = 46;
    patch.slot(METAPATCH_SECTION_MOD, 14)[0] = 47;
    patch.slot(METAPATCH_SECTION_MOD, 13)[0] = 0xFF;
    EXPECT_EQ(metapatch_slot_type(patch, METAPATCH_SECTION_FX, 4), fx("granular_processor"));
    EXPECT_EQ(metapatch_slot_type(patch, METAPATCH_SECTION_FX, 3), nullptr);
    EXPECT_EQ(metapatch_slot_type(patch, METAPATCH_SECTION_FX, 0), fx("none"));
    EXPECT_EQ(metapatch_slot_type(patch, METAPATCH_SECTION_MOD, 15), mod("calculate"));
    EXPECT_EQ(metapatch_slot_type(patch, METAPATCH_SECTION_MOD, 14), nullptr);
    EXPECT_EQ(metapatch_slot_type(patch, METAPATCH_SECTION_MOD, 13), nullptr);
    EXPECT_EQ(metapatch_sections[METAPATCH_SECTION_FX].types, metapatch_fx_types);
    EXPECT_EQ(metapatch_sections[METAPATCH_SECTION_MOD].types, metapatch_mod_types);
}

} // namespace
