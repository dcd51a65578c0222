// General modules, the mapping type and the oscillator types: spot checks of the transcribed rows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "patch/catalogue.h"

namespace {

const metapatch_module_type_t* find(int section, const char* id)
{
    const metapatch_section_t& s = metapatch_sections[section];
    for (int t = 0; t < s.type_count; ++t)
        if (std::strcmp(s.types[t].id, id) == 0)
            return &s.types[t];
    return nullptr;
}

struct row_case_t
{
    int section;
    const char* type;
    int k;
    const char* id;
    const char* label;
    const char* short_label;
    const metapatch_value_type_t* vt;
    int def, modulatable, cell;
};

constexpr int GEN = METAPATCH_SECTION_GENERAL, OSC = METAPATCH_SECTION_OSC, MAP = METAPATCH_SECTION_MAPPINGS;

// A row of every general type, the mapping, and of every oscillator Part's table.
const row_case_t row_cases[] = {
    { GEN, "general", 0, "volume", "Volume", "VOLUME", &metapatch_vt_volume, 127, 0, 4 },
    { GEN, "general", 7, "tuning_applies_to_all", "Tune pitch modulations", "TUN.MOD", &metapatch_vt_boolean, 0, 0, 7 },
    { GEN, "velocity_envelope", 6, "sustain_min", "Sustain level (MinVel)", "SUSTAIN", &metapatch_vt_default, 1, 0, 6 },
    { GEN, "velocity_envelope", 11, "follow", "Velocity follow", "V.FOLLOW", &metapatch_vt_velenv_follow, 0, 0, 11 },
    { GEN, "mix_main", 3, "noise", "Audio input Level", "AUDIO.IN", &metapatch_vt_volume, 0, 0, 3 },
    { GEN, "mix_aux", 4, "level", "Level", "LEVEL", &metapatch_vt_volume, 0, 0, 4 },
    { GEN, "mix_aux", 5, "reverb", "Reverb Send", "REVERB", &metapatch_vt_default, 0, 0, 5 },
    { GEN, "reverb", 1, "send", "Send", "SEND", &metapatch_vt_default, 13, 0, 2 },
    { GEN, "reverb", 3, "time", "Time", "TIME", &metapatch_vt_default, 38, 1, 4 },
    { GEN, "arp", 5, "distance", "Distance", "DISTANCE", &metapatch_vt_pitch_semitone, 76, 0, 5 },
    { GEN, "arp", 7, "enabled", "Arpeggiator enabled", "Enabled", &metapatch_vt_arpeggiator_enabled, 0, 0, 7 },
    { GEN, "macros", 11, "morph", "Morph", "MORPH", &metapatch_vt_default, 0, 0, 12 },
    { GEN, "macros", 14, "macro14", "FX 2", "FX2", &metapatch_vt_macro, 0, 0, 15 },
    { GEN, "macros2", 11, "macro12", "Source 2", "SRC2", &metapatch_vt_macro, 0, 0, 13 },
    { MAP, "mapping", 2, "destination_param", "Destination parameter", "TO.PARAM", &metapatch_vt_param, 0, 0, 2 },
    { MAP, "mapping", 3, "amount", "Amount", "AMOUNT", &metapatch_vt_mapping_amount, 127, 1, 3 },
    { MAP, "mapping", 10, "sidechain_amount", "Sidechain amount", "SIDE.AMT", &metapatch_vt_mapping_amount, 64, 0, 10 },
    // Basic waveforms and noise
    { OSC, "square", 4, "pulse_width", "Pulse width", "PW", &metapatch_vt_default, 64, 1, 4 },
    { OSC, "sine", 1, "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, 1 },
    // Virtual analog and saw FM
    { OSC, "va", 4, "waveform", "Waveform", "WAVE", &metapatch_vt_va_waveform, 0, 1, 4 },
    { OSC, "meow", 6, "crossfade", "Crossfade", "XFADE", &metapatch_vt_default, 64, 1, 6 },
    // Noise exciters
    { OSC, "bow", 2, "pressure", "Bow pressure", "PRESSURE", &metapatch_vt_default, 89, 1, 2 },
    { OSC, "wind", 3, "flow", "Flow", "FLOW", &metapatch_vt_default, 64, 1, 3 },
    { OSC, "strike", 3, "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, 3 },
    // Free reed, brass, organ, reed model
    { OSC, "melodica", 6, "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_boolean, 1, 0, 6 },
    { OSC, "brass", 7, "reflection", "Reflection", "REFLECT", &metapatch_vt_default, 0, 1, 7 },
    { OSC, "tonewheel_organ", 6, "perc_level", "Percussion level", "PERC", &metapatch_vt_bidirectional, 95, 1, 6 },
    { OSC, "tonewheel_organ", 17, "drawbar8", "8th harmonic", "8TH.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1, 17 },
    { OSC, "ventalo", 8, "preset", "Preset", "PRESET", &metapatch_vt_ventalo_preset, 0, 0, 8 },
    // Resonators
    { OSC, "modal_resonator", 9, "quality", "Quality", "QUALITY", &metapatch_vt_modal_resonator_quality, 0, 0, 9 },
    { OSC, "string_resonator", 5, "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 127, 1, 5 },
    { OSC, "string_resonator", 8, "voices", "Voice count", "VOICES", &metapatch_vt_string_resonator_voice_count, 1, 0, 8 },
    // The zarni family
    { OSC, "zarni_csaw", 4, "notch_width", "Notch width", "NOTCH", &metapatch_vt_25percent, 64, 1, 4 },
    { OSC, "zarni_sync", 6, "waveform", "Waveform", "WAVE", &metapatch_vt_zarni_sync_waveform, 0, 0, 6 },
    { OSC, "zarni_sync", 7, "pwm", "Pulse width", "PW", &metapatch_vt_default, 64, 1, 7 },
    { OSC, "zarni_x3", 4, "pitch2", "Pitch 2", "PITCH2", &metapatch_vt_pitch_semitone, 52, 1, 4 },
    { OSC, "zarni_sawswarm", 5, "filter", "High-pass filter", "HIPASS", &metapatch_vt_default, 64, 1, 5 },
    { OSC, "zarni_vosm", 5, "formant3", "Third formant", "FORMANT3", &metapatch_vt_bidirectional, 96, 1, 5 },
    { OSC, "zarni_vowl", 8, "trigger", "Consonant trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, 8 },
    { OSC, "zarni_fm", 6, "topology", "Operator topology", "TOPOLOGY", &metapatch_vt_zarni_fm_topology, 0, 0, 6 },
    { OSC, "zarni_wtbl", 5, "wavetable", "Wavetable", "WAVETBL", &metapatch_vt_zarni_wtbl_wavetable, 0, 1, 5 },
    { OSC, "zarni_wtx4", 5, "chord", "Detune/chord", "CHORD", &metapatch_vt_default, 0, 1, 5 },
    { OSC, "zarni_pluk", 5, "position", "Pluck position", "POSITION", &metapatch_vt_default, 64, 1, 5 },
    { OSC, "zarni_blow", 4, "pressure", "Air pressure", "PRESSURE", &metapatch_vt_default, 0, 1, 4 },
    { OSC, "zarni_bell", 5, "inharmonicity", "Inharmonicity", "INHARM", &metapatch_vt_default, 127, 1, 5 },
    { OSC, "zarni_cymb", 4, "filter", "Filter", "FILTER", &metapatch_vt_default, 64, 1, 4 },
    { OSC, "zarni_clkn", 4, "cycle_length", "Cycle length", "CYCLE", &metapatch_vt_default, 121, 1, 4 },
    { OSC, "zarni_toy", 4, "clock_rate", "Clock rate", "CLOCK", &metapatch_vt_default, 127, 1, 4 },
    { OSC, "replicant", 3, "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, 3 },
    { OSC, "none", 0, "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, 0 },
};

} // namespace

TEST(CatalogueGeneralOsc, ParameterRowSpotChecks)
{
    for (const row_case_t& c : row_cases)
    {
        SCOPED_TRACE(std::string(c.type) + "." + c.id);
        const metapatch_module_type_t* t = find(c.section, c.type);
        ASSERT_NE(t, nullptr);
        const metapatch_param_t* p = metapatch_type_param(t, c.k);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->id, c.id);
        EXPECT_STREQ(p->label, c.label);
        EXPECT_STREQ(p->short_label, c.short_label);
        EXPECT_EQ(p->value_type, c.vt);
        EXPECT_EQ(p->default_value, c.def);
        EXPECT_EQ(p->modulatable, c.modulatable);
        EXPECT_EQ(p->display_cell, c.cell);
        EXPECT_STRNE(p->description, "");
    }
}

TEST(CatalogueGeneralOsc, ParameterCountsAndBytes)
{
    const struct
    {
        int section;
        const char* type;
        uint64_t params;
    } cases[] = {
        { GEN, "general", 8 },  { GEN, "velocity_envelope", 12 }, { GEN, "reverb", 6 }, { GEN, "macros", 15 },
        { GEN, "macros2", 14 }, { MAP, "mapping", 11 },           { OSC, "none", 1 },   { OSC, "noise", 1 },
        { OSC, "tonewheel_organ", 18 }, { OSC, "modal_resonator", 11 }, { OSC, "replicant", 4 }, { OSC, "zarni_vowl", 9 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(find(c.section, c.type)->param_count, c.params) << c.type;
    int gen = 0, osc = 0;
    for (const auto& t : metapatch_general_types)
        gen += (int) t.param_count;
    for (const auto& t : metapatch_osc_types)
        osc += (int) t.param_count;
    EXPECT_EQ(gen, 79);
    EXPECT_EQ(osc, 343);
}

TEST(CatalogueGeneralOsc, GeneralTypes)
{
    const char* ids[] = { "general", "velocity_envelope", "mix_main", "mix_aux", "reverb", "arp", "macros", "macros2" };
    const char* shorts[] = { "PATCH", "VELENV", "MAIN", "AUX", "VERB", "ARP", "MTX", "MTXalt" };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_STREQ(metapatch_general_types[i].id, ids[i]);
        EXPECT_STREQ(metapatch_general_types[i].short_label, shorts[i]);
        EXPECT_EQ(metapatch_general_types[i].type_index, i);
        EXPECT_EQ(metapatch_general_types[i].modulator, 0u);
    }
    EXPECT_FLOAT_EQ(metapatch_general_types[0].cost, 7.6f);
    EXPECT_EQ(metapatch_general_types[4].cost_fn, &metapatch_cost_general_reverb);
    EXPECT_EQ(metapatch_mapping_types[0].cost_fn, &metapatch_cost_mapping);
    EXPECT_STREQ(metapatch_mapping_types[0].description, "");

    // Display layouts: the matrices leave cell 7 empty, the alternate one also cell 12; the
    // reverb's send sits in cell 2 with cell 1 empty.
    const metapatch_module_type_t& mtx = metapatch_general_types[6];
    const metapatch_module_type_t& alt = metapatch_general_types[7];
    EXPECT_EQ(mtx.display_layout[7], METAPATCH_EMPTY_CELL);
    EXPECT_EQ(mtx.display_layout[12], 11);
    EXPECT_EQ(alt.display_layout[7], METAPATCH_EMPTY_CELL);
    EXPECT_EQ(alt.display_layout[12], METAPATCH_EMPTY_CELL);
    EXPECT_EQ(alt.display_layout[13], 11);
    EXPECT_EQ(metapatch_general_types[4].display_layout[1], METAPATCH_EMPTY_CELL);
    EXPECT_EQ(metapatch_general_types[4].display_layout[2], 1);
    EXPECT_EQ(metapatch_general_types[0].display_layout[0], 4);

    // Parameter groups; the alternate matrix's "Global" stops at its last parameter.
    ASSERT_EQ(metapatch_general_types[1].group_count, 3u);
    EXPECT_STREQ(metapatch_general_types[1].groups[2].label, "Other");
    EXPECT_EQ(metapatch_general_types[1].groups[2].first, 8);
    ASSERT_EQ(metapatch_general_types[3].group_count, 2u);
    EXPECT_STREQ(metapatch_general_types[3].groups[1].label, "Output");
    EXPECT_EQ(metapatch_general_types[3].groups[1].count, 3);
    ASSERT_EQ(mtx.group_count, 4u);
    EXPECT_EQ(mtx.groups[3].first, 11);
    EXPECT_EQ(mtx.groups[3].count, 4);
    ASSERT_EQ(alt.group_count, 4u);
    EXPECT_STREQ(alt.groups[3].label, "Global");
    EXPECT_EQ(alt.groups[3].count, 3);
    EXPECT_EQ(metapatch_general_types[0].group_count, 0u);
    EXPECT_EQ(metapatch_general_types[4].group_count, 0u);

    const std::vector<int> arp(metapatch_general_types[5].destinations,
                               metapatch_general_types[5].destinations + metapatch_general_types[5].destination_count);
    EXPECT_EQ(arp, (std::vector<int>{ 2, 3, 5 }));
    EXPECT_EQ(alt.destination_count, 0u);
}

TEST(CatalogueGeneralOsc, OscillatorTypes)
{
    const struct
    {
        int index;
        const char *id, *label, *short_label;
        int code;
        float cost;
        metapatch_cost_fn_t fn;
        std::vector<int> dest;
    } cases[] = {
        { 0, "none", "None", "None", 0, 0.0f, nullptr, {} },
        { 1, "bow", "Bow", "Bow", 30, 3.0f, nullptr, { 32, 1, 2 } },
        { 4, "noise", "White noise", "Noise", 23, 1.34f, nullptr, { 32 } },
        { 12, "modal_resonator", "Modal resonator", "Modal", 1, 0.0f, &metapatch_cost_osc_modal_resonator, { 32, 2, 3, 4, 5, 6, 7 } },
        { 13, "string_resonator", "String resonator", "String", 2, 0.0f, &metapatch_cost_osc_string_resonator, { 32, 2, 3, 4, 5, 6, 7 } },
        { 14, "ventalo", "Ventalo", "Ventalo", 4, 50.0f, nullptr, { 32, 2, 3, 4, 5, 6, 7 } },
        { 15, "brass", "Brass", "Brass", 52, 49.0f, nullptr, { 32, 2, 3, 4, 5, 6, 7 } },
        { 20, "tonewheel_organ", "Drawbar organ", "ORGAN", 34, 21.0f, nullptr,
          { 32, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 } },
        { 21, "melodica", "Free Reed", "FreeRd", 53, 0.0f, &metapatch_cost_osc_melodica, { 32, 2, 3, 4, 5 } },
        { 31, "va", "Virtual analog", "VA", 33, 6.66667f, nullptr, { 32, 2, 3, 4 } },
        { 37, "zarni_sync", "Zarni SYNC", "SYNC", 38, 6.67f, nullptr, { 32, 2, 3, 4, 5, 7 } },
        { 38, "zarni_x3", "Zarni X3", "X3", 39, 0.0f, &metapatch_cost_osc_zarni_x3, { 32, 2, 3, 4, 5 } },
        { 47, "meow", "Saw FM", "SawFM", 50, 5.0f, nullptr, { 32, 2, 3, 4, 5, 6 } },
        { 52, "zarni_wtx4", "Zarni WTx4", "WTx4", 44, 7.67f, nullptr, { 32, 2, 3, 4, 5 } },
        { 53, "replicant", "Replicant", "Replica", 35, 0.0f, nullptr, { 32, 2, 3 } },
    };
    for (const auto& c : cases)
    {
        const metapatch_module_type_t& t = metapatch_osc_types[c.index];
        SCOPED_TRACE(c.id);
        EXPECT_STREQ(t.id, c.id);
        EXPECT_STREQ(t.label, c.label);
        EXPECT_STREQ(t.short_label, c.short_label);
        EXPECT_EQ(t.type_code, c.code);
        EXPECT_FLOAT_EQ(t.cost, c.cost);
        EXPECT_EQ(t.cost_fn, c.fn);
        EXPECT_EQ(std::vector<int>(t.destinations, t.destinations + t.destination_count), c.dest);
        EXPECT_EQ(t.modulator, 0u);
        EXPECT_EQ(t.group_count, 0u);
    }
    EXPECT_STREQ(metapatch_osc_types[21].description, "Free-reed aerophone model");
    EXPECT_STREQ(metapatch_osc_types[0].description, "");
}

// Oscillator marks: exactly the destination-list parameters except semitone and fine; layout cell
// k shows parameter k, the rest of the grid is empty.
TEST(CatalogueGeneralOsc, OscillatorMarksAndLayouts)
{
    for (const metapatch_module_type_t& t : metapatch_osc_types)
    {
        SCOPED_TRACE(t.id);
        for (uint64_t k = 0; k < t.param_count; ++k)
        {
            const metapatch_param_t& p = t.params[k];
            bool in_dest = false;
            for (uint64_t d = 0; d < t.destination_count; ++d)
                in_dest |= t.destinations[d] == k;
            const bool pitch = !std::strcmp(p.id, "semitone") || !std::strcmp(p.id, "fine");
            EXPECT_EQ(p.modulatable, in_dest && !pitch) << p.id;
            EXPECT_EQ(p.display_cell, k);
            EXPECT_EQ(t.display_layout[k], k);
        }
        for (uint64_t i = t.param_count; i < 32; ++i)
            EXPECT_EQ(t.display_layout[i], METAPATCH_EMPTY_CELL);
    }
}
