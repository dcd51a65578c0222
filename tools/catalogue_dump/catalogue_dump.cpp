// Prints the compiled catalogue as tab-separated lines, one record per line:
//   S section: id, label, type count, slot count, stride, typed, movable, offset
//   T type: section, index, id, label, short label, cost, cost function, type code, modulator flag,
//           description, destinations, extra destinations (id/label/short), groups (label/first/count), layout
//   P parameter: section, type id, k, id, label, short label, value type, default, modulatable, cell
//   V value type: id, kind, min, max, bipolar, numeric, role, formatter, describer, entries, reference
//   E entry: value type, index, id, label, short label, code, group, none flag, sub-group start, producer
//   G entry group: value type, index, id, label, short label, description, entry indexes
//   L layout: module index, section, slot, module-list code, page, position
#include <cstdio>
#include <string>

#include "patch/catalogue.h"
#include "patch/formatters.h"

namespace {

struct named_formatter
{
    metapatch_formatter_t f;
    const char* name;
};
const named_formatter formatters[] = {
    { metapatch_format_default, "metapatch_format_default" },
    { metapatch_format_macro, "metapatch_format_macro" },
    { metapatch_format_volume, "metapatch_format_volume" },
    { metapatch_format_25percent, "metapatch_format_25percent" },
    { metapatch_format_bidirectional, "metapatch_format_bidirectional" },
    { metapatch_format_pan, "metapatch_format_pan" },
    { metapatch_format_pitch_semitone, "metapatch_format_pitch_semitone" },
    { metapatch_format_pitch_fine, "metapatch_format_pitch_fine" },
    { metapatch_format_pitch_octave, "metapatch_format_pitch_octave" },
    { metapatch_format_filter_cutoff, "metapatch_format_filter_cutoff" },
    { metapatch_format_counter_steps, "metapatch_format_counter_steps" },
    { metapatch_format_envelope_time, "metapatch_format_envelope_time" },
    { metapatch_format_delay_time, "metapatch_format_delay_time" },
    { metapatch_format_chorus_time, "metapatch_format_chorus_time" },
    { metapatch_format_chorus_rate, "metapatch_format_chorus_rate" },
    { metapatch_format_pitch_shifter_time, "metapatch_format_pitch_shifter_time" },
    { metapatch_format_glide_time, "metapatch_format_glide_time" },
    { metapatch_format_gain, "metapatch_format_gain" },
    { metapatch_format_keyfollow, "metapatch_format_keyfollow" },
    { metapatch_format_lfo_rate, "metapatch_format_lfo_rate" },
    { metapatch_format_slow_lfo_period, "metapatch_format_slow_lfo_period" },
    { metapatch_format_mapping_amount, "metapatch_format_mapping_amount" },
    { metapatch_format_envelope_shape, "metapatch_format_envelope_shape" },
    { metapatch_format_lfo_fade, "metapatch_format_lfo_fade" },
    { metapatch_format_curve_amount, "metapatch_format_curve_amount" },
    { metapatch_format_zarni_wtbl_wavetable, "metapatch_format_zarni_wtbl_wavetable" },
    { metapatch_format_arpeggiator_offset, "metapatch_format_arpeggiator_offset" },
    { metapatch_format_arpeggiator_swing, "metapatch_format_arpeggiator_swing" },
    { metapatch_format_arpeggiator_gate, "metapatch_format_arpeggiator_gate" },
    { metapatch_format_va_waveform, "metapatch_format_va_waveform" },
    { metapatch_format_fm_operator_scale, "metapatch_format_fm_operator_scale" },
    { metapatch_format_booster_amount, "metapatch_format_booster_amount" },
    { metapatch_format_compressor_threshold, "metapatch_format_compressor_threshold" },
    { metapatch_format_compressor_ratio, "metapatch_format_compressor_ratio" },
    { metapatch_format_compressor_knee_width, "metapatch_format_compressor_knee_width" },
    { metapatch_format_compressor_makeup_gain, "metapatch_format_compressor_makeup_gain" },
    { metapatch_format_compressor_attack_time, "metapatch_format_compressor_attack_time" },
    { metapatch_format_compressor_release_time, "metapatch_format_compressor_release_time" },
    { metapatch_format_noise_gate_hysteresis, "metapatch_format_noise_gate_hysteresis" },
    { metapatch_format_noise_gate_attack_time, "metapatch_format_noise_gate_attack_time" },
    { metapatch_format_noise_gate_hold_time, "metapatch_format_noise_gate_hold_time" },
    { metapatch_format_noise_gate_release_time, "metapatch_format_noise_gate_release_time" },
    { metapatch_format_tonewheel_organ_drawbar, "metapatch_format_tonewheel_organ_drawbar" },
    { metapatch_format_fx_dry_wet, "metapatch_format_fx_dry_wet" },
    { metapatch_format_logistic_map_r, "metapatch_format_logistic_map_r" },
    { metapatch_format_tent_map_mu, "metapatch_format_tent_map_mu" },
    { metapatch_format_chaotic_map_equation, "metapatch_format_chaotic_map_equation" },
    { metapatch_format_cellular_automaton_rule, "metapatch_format_cellular_automaton_rule" },
    { metapatch_format_cellular_automaton_initial_state, "metapatch_format_cellular_automaton_initial_state" },
    { metapatch_format_cellular_automaton_cell, "metapatch_format_cellular_automaton_cell" },
    { metapatch_format_euclidean_sequencer_steps, "metapatch_format_euclidean_sequencer_steps" },
    { metapatch_format_euclidean_sequencer_proportion, "metapatch_format_euclidean_sequencer_proportion" },
    { metapatch_format_hexadecimal_sequencer_digit, "metapatch_format_hexadecimal_sequencer_digit" },
    { metapatch_format_bouncing_ball_initial_height, "metapatch_format_bouncing_ball_initial_height" },
    { metapatch_format_bitcrusher_depth, "metapatch_format_bitcrusher_depth" },
    { metapatch_format_bitcrusher_reduction, "metapatch_format_bitcrusher_reduction" },
    { metapatch_format_bus_balance, "metapatch_format_bus_balance" },
};

struct named_cost
{
    metapatch_cost_fn_t f;
    const char* name;
};
const named_cost costs[] = {
    { metapatch_cost_general_reverb, "metapatch_cost_general_reverb" },
    { metapatch_cost_mapping, "metapatch_cost_mapping" },
    { metapatch_cost_osc_zarni_x3, "metapatch_cost_osc_zarni_x3" },
    { metapatch_cost_osc_modal_resonator, "metapatch_cost_osc_modal_resonator" },
    { metapatch_cost_osc_string_resonator, "metapatch_cost_osc_string_resonator" },
    { metapatch_cost_osc_melodica, "metapatch_cost_osc_melodica" },
    { metapatch_cost_fx_modal_resonator, "metapatch_cost_fx_modal_resonator" },
    { metapatch_cost_fx_string_resonator, "metapatch_cost_fx_string_resonator" },
    { metapatch_cost_fx_granular_processor, "metapatch_cost_fx_granular_processor" },
    { metapatch_cost_fx_fm_operator, "metapatch_cost_fx_fm_operator" },
    { metapatch_cost_fx_crossfolder, "metapatch_cost_fx_crossfolder" },
    { metapatch_cost_fx_ringmod, "metapatch_cost_fx_ringmod" },
    { metapatch_cost_fx_xormod, "metapatch_cost_fx_xormod" },
    { metapatch_cost_fx_cmpmod, "metapatch_cost_fx_cmpmod" },
    { metapatch_cost_fx_crossfader_drive, "metapatch_cost_fx_crossfader_drive" },
    { metapatch_cost_fx_saturating_amplifier, "metapatch_cost_fx_saturating_amplifier" },
    { metapatch_cost_fx_drive, "metapatch_cost_fx_drive" },
    { metapatch_cost_fx_compressor, "metapatch_cost_fx_compressor" },
    { metapatch_cost_fx_noise_gate, "metapatch_cost_fx_noise_gate" },
};

const char* formatter_name(metapatch_formatter_t f)
{
    for (const auto& n : formatters)
        if (n.f == f)
            return n.name;
    return f ? "?" : "-";
}

const char* cost_name(metapatch_cost_fn_t f)
{
    for (const auto& n : costs)
        if (n.f == f)
            return n.name;
    return f ? "?" : "-";
}

} // namespace

int main()
{
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        const metapatch_section_t& s = metapatch_sections[c];
        std::printf("S\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%llu\n", s.id, s.label, s.type_count, s.slot_count, s.stride, s.typed,
                    s.movable, (unsigned long long) metapatch_section_offsets[c]);
    }
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        const metapatch_section_t& s = metapatch_sections[c];
        for (int i = 0; i < s.type_count; ++i)
        {
            const metapatch_module_type_t& t = s.types[i];
            std::string dest, extras, groups, layout;
            for (uint64_t d = 0; d < t.destination_count; ++d)
                dest += (d ? " " : "") + std::to_string(t.destinations[d]);
            for (uint64_t e = 0; e < t.extra_count; ++e)
                extras += std::string(e ? ";" : "") + t.extras[e].id + "/" + t.extras[e].label + "/" + t.extras[e].short_label;
            for (uint64_t g = 0; g < t.group_count; ++g)
                groups += std::string(g ? ";" : "") + t.groups[g].label + "/" + std::to_string(t.groups[g].first) + "/" +
                          std::to_string(t.groups[g].count);
            for (int k = 0; k < 32; ++k)
                layout += (k ? " " : "") + std::to_string(t.display_layout[k]);
            std::printf("T\t%d\t%d\t%s\t%s\t%s\t%g\t%s\t%d\t%llu\t%s\t%s\t%s\t%s\t%s\n", c, i, t.id, t.label, t.short_label,
                        (double) t.cost, cost_name(t.cost_fn), t.type_code, (unsigned long long) t.modulator, t.description,
                        dest.c_str(), extras.c_str(), groups.c_str(), layout.c_str());
            for (uint64_t k = 0; k < t.param_count; ++k)
            {
                const metapatch_param_t& p = t.params[k];
                std::printf("P\t%d\t%s\t%llu\t%s\t%s\t%s\t%s\t%d\t%d\t%d\n", c, t.id, (unsigned long long) k, p.id, p.label,
                            p.short_label, p.value_type->id, p.default_value, p.modulatable, p.display_cell);
            }
        }
    }
    for (const metapatch_value_type_t* vt : metapatch_value_types)
    {
        std::printf("V\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%s\t%s\t%llu\t%d\n", vt->id, vt->kind, vt->min, vt->max, vt->bipolar,
                    vt->numeric, vt->role, formatter_name(vt->formatter), vt->describer ? "describer" : "-",
                    (unsigned long long) vt->entry_count, vt->reference);
        for (uint64_t i = 0; i < vt->entry_count; ++i)
        {
            const metapatch_value_entry_t& e = vt->entries[i];
            std::printf("E\t%s\t%llu\t%s\t%s\t%s\t%llu\t%d\t%d\t%d\t%d %d %d %d\n", vt->id, (unsigned long long) i, e.id, e.label,
                        e.short_label, (unsigned long long) e.code, e.group == METAPATCH_NO_GROUP ? -1 : e.group, e.none_flag,
                        e.subgroup_start, e.producer[0], e.producer[1], e.producer[2], e.producer[3]);
        }
        for (uint64_t g = 0; g < vt->group_count; ++g)
        {
            const metapatch_entry_group_t& grp = vt->groups[g];
            std::string members;
            for (uint64_t j = 0; j < grp.count; ++j)
                members += (j ? " " : "") + std::to_string(grp.entries[j]);
            std::printf("G\t%s\t%llu\t%s\t%s\t%s\t%s\t%s\n", vt->id, (unsigned long long) g, grp.id, grp.label, grp.short_label,
                        grp.description, members.c_str());
        }
    }
    for (int i = 0; i < METAPATCH_MODULE_COUNT; ++i)
    {
        const metapatch_module_coords_t m = metapatch_module_coords_by_index[i];
        const metapatch_page_position_t pp = metapatch_page_position_by_coords[m.section][m.slot];
        std::printf("L\t%d\t%d\t%d\t%d\t%d\t%d\n", i, m.section, m.slot, metapatch_module_code_by_coords[m.section][m.slot], pp.page,
                    pp.position);
    }
    return 0;
}
