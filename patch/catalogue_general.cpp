// The general modules (one type per general slot) and the mapping type.
#include "patch/catalogue.h"

namespace {

constexpr metapatch_extra_destination_t general_extras[] = {
    { "expression", "OSC Expression", "Expr", "", &metapatch_vt_default },
};
constexpr metapatch_extra_destination_t macros_extras[] = {
    { "out1", "CC Out 1", "CCOut1", "", &metapatch_vt_default },
    { "out2", "CC Out 2", "CCOut2", "", &metapatch_vt_default },
    { "out3", "CC Out 3", "CCOut3", "", &metapatch_vt_default },
    { "out4", "CC Out 4", "CCOut4", "", &metapatch_vt_default },
};

constexpr metapatch_param_group_t velocity_envelope_groups[] = {
    { "At max. velocity", 0, 4 },
    { "At min. velocity", 4, 4 },
    { "Other", 8, 4 },
};
constexpr metapatch_param_group_t mix_groups[] = {
    { "Input", 0, 4 },
    { "Output", 4, 3 },
};
constexpr metapatch_param_group_t macros_groups[] = {
    { "Excite", 0, 4 },
    { "Vibrate", 4, 3 },
    { "Diffuse", 7, 4 },
    { "Global", 11, 4 },
};
// The alternate matrix has no `morph`, so its "Global" run ends at its last parameter (13): a
// count of 4 would send anything walking the group past the parameter array.
constexpr metapatch_param_group_t macros2_groups[] = {
    { "Excite", 0, 4 },
    { "Vibrate", 4, 3 },
    { "Diffuse", 7, 4 },
    { "Global", 11, 3 },
};


constexpr metapatch_param_row_t general_rows[] = {
    { "volume", "Volume", "VOLUME", &metapatch_vt_volume, 127, 0, 4 },
    { "color", "Patch color", "COLOR", &metapatch_vt_color, 0, 0, 5 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, 2 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, 3 },
    { "glide_time", "Glide time", "GLIDE", &metapatch_vt_glide_time, 0, 0, 0 },
    { "glide_type", "Glide type", "TYPE", &metapatch_vt_glide_type, 1, 0, 1 },
    { "tuning", "Tuning", "TUNING", &metapatch_vt_tuning, 0, 0, 6 },
    { "tuning_applies_to_all", "Tune pitch modulations", "TUN.MOD", &metapatch_vt_boolean, 0, 0, 7 },
};
constexpr auto general_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 0, general_rows);
constexpr uint8_t general_dest[] = { 32, 0, 2, 3, 4 };

constexpr metapatch_param_row_t velocity_envelope_rows[] = {
    { "attack_max", "Attack time (MaxVel)", "ATTACK", &metapatch_vt_envelope_time, 0, 0, 0 },
    { "decay_max", "Decay time (MaxVel)", "DECAY", &metapatch_vt_envelope_time, 0, 0, 1 },
    { "sustain_max", "Sustain level (MaxVel)", "SUSTAIN", &metapatch_vt_default, 127, 0, 2 },
    { "release_max", "Release time (MaxVel)", "RELEASE", &metapatch_vt_envelope_time, 0, 0, 3 },
    { "attack_min", "Attack time (MinVel)", "ATTACK", &metapatch_vt_envelope_time, 0, 0, 4 },
    { "decay_min", "Decay time (MinVel)", "DECAY", &metapatch_vt_envelope_time, 0, 0, 5 },
    { "sustain_min", "Sustain level (MinVel)", "SUSTAIN", &metapatch_vt_default, 1, 0, 6 },
    { "release_min", "Release time (MinVel)", "RELEASE", &metapatch_vt_envelope_time, 0, 0, 7 },
    { "attack_lvl_max", "Attack level (MaxVel)", "ATKLVL^", &metapatch_vt_default, 127, 0, 8 },
    { "attack_lvl_min", "Attack level (MinVel)", "ATKLVL_", &metapatch_vt_default, 127, 0, 9 },
    { "shape", "Shape", "SHAPE", &metapatch_vt_envelope_shape, 64, 0, 10 },
    { "follow", "Velocity follow", "V.FOLLOW", &metapatch_vt_velenv_follow, 0, 0, 11 },
};
constexpr auto velocity_envelope_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 1, velocity_envelope_rows);
constexpr uint8_t velocity_envelope_dest[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };

constexpr metapatch_param_row_t mix_main_rows[] = {
    { "osc1", "OSC1 Level", "OSC1", &metapatch_vt_volume, 127, 0, 0 },
    { "osc2", "OSC2 Level", "OSC2", &metapatch_vt_volume, 127, 0, 1 },
    { "osc3", "OSC3 Level", "OSC3", &metapatch_vt_volume, 127, 0, 2 },
    { "noise", "Audio input Level", "AUDIO.IN", &metapatch_vt_volume, 0, 0, 3 },
    { "level", "Level", "LEVEL", &metapatch_vt_volume, 127, 0, 4 },
    { "reverb", "Reverb Send", "REVERB", &metapatch_vt_default, 127, 0, 5 },
    { "pan", "Pan", "PAN", &metapatch_vt_pan, 64, 0, 6 },
    { "noise_source", "Audio input Source", "AIN.SRC", &metapatch_vt_noise_source, 0, 0, 7 },
};
constexpr auto mix_main_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 2, mix_main_rows);
constexpr uint8_t mix_main_dest[] = { 0, 1, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t mix_aux_rows[] = {
    { "osc1", "OSC1 Level", "OSC1", &metapatch_vt_volume, 127, 0, 0 },
    { "osc2", "OSC2 Level", "OSC2", &metapatch_vt_volume, 127, 0, 1 },
    { "osc3", "OSC3 Level", "OSC3", &metapatch_vt_volume, 127, 0, 2 },
    { "noise", "Audio input Level", "AUDIO.IN", &metapatch_vt_volume, 0, 0, 3 },
    { "level", "Level", "LEVEL", &metapatch_vt_volume, 0, 0, 4 },
    { "reverb", "Reverb Send", "REVERB", &metapatch_vt_default, 0, 0, 5 },
    { "pan", "Pan", "PAN", &metapatch_vt_pan, 64, 0, 6 },
    { "noise_source", "Audio input Source", "AIN.SRC", &metapatch_vt_noise_source, 0, 0, 7 },
};
constexpr auto mix_aux_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 3, mix_aux_rows);
constexpr uint8_t mix_aux_dest[] = { 0, 1, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t reverb_rows[] = {
    { "bypass", "Bypass", "BYPASS", &metapatch_vt_boolean, 0, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 13, 0, 2 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 32, 0, 3 },
    { "time", "Time", "TIME", &metapatch_vt_default, 38, 1, 4 },
    { "diffusion", "Diffusion", "DIFF", &metapatch_vt_default, 64, 1, 5 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, 6 },
};
constexpr auto reverb_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 4, reverb_rows);
constexpr uint8_t reverb_dest[] = { 1, 2, 3, 4, 5 };

constexpr metapatch_param_row_t arp_rows[] = {
    { "mode", "Mode", "MODE", &metapatch_vt_arpeggiator_mode, 0, 0, 0 },
    { "rate", "Rate", "RATE", &metapatch_vt_arpeggiator_time, 6, 0, 1 },
    { "gate", "Gate", "GATE", &metapatch_vt_arpeggiator_gate, 32, 0, 2 },
    { "swing", "Swing", "SWING", &metapatch_vt_arpeggiator_swing, 64, 0, 3 },
    { "repeats", "Repeats", "REPEAT", &metapatch_vt_arpeggiator_repeats, 1, 0, 4 },
    { "distance", "Distance", "DISTANCE", &metapatch_vt_pitch_semitone, 76, 0, 5 },
    { "offset", "Offset", "OFFSET", &metapatch_vt_arpeggiator_offset, 64, 0, 6 },
    { "enabled", "Arpeggiator enabled", "Enabled", &metapatch_vt_arpeggiator_enabled, 0, 0, 7 },
};
constexpr auto arp_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 5, arp_rows);
constexpr uint8_t arp_dest[] = { 2, 3, 5 };

constexpr metapatch_param_row_t macros_rows[] = {
    { "macro1", "Timbre", "TIMBRE", &metapatch_vt_macro, 0, 0, 0 },
    { "macro2", "Color", "COLOR", &metapatch_vt_macro, 0, 0, 1 },
    { "macro3", "Chaos", "CHAOS", &metapatch_vt_macro, 0, 0, 2 },
    { "macro4", "Position", "POS", &metapatch_vt_macro, 0, 0, 3 },
    { "macro5", "Geometry", "GEOM", &metapatch_vt_macro, 0, 0, 4 },
    { "macro6", "Material", "MATER", &metapatch_vt_macro, 0, 0, 5 },
    { "macro7", "Decay", "DECAY", &metapatch_vt_macro, 0, 0, 6 },
    { "macro8", "Resonate", "RESO", &metapatch_vt_macro, 0, 0, 8 },
    { "macro9", "Drive", "DRIVE", &metapatch_vt_macro, 0, 0, 9 },
    { "macro10", "Body", "BODY", &metapatch_vt_macro, 0, 0, 10 },
    { "macro11", "Space", "SPACE", &metapatch_vt_macro, 0, 0, 11 },
    { "morph", "Morph", "MORPH", &metapatch_vt_default, 0, 0, 12 },
    { "macro12", "Source 2", "SRC2", &metapatch_vt_macro, 0, 0, 13 },
    { "macro13", "FX 1", "FX1", &metapatch_vt_macro, 0, 0, 14 },
    { "macro14", "FX 2", "FX2", &metapatch_vt_macro, 0, 0, 15 },
};
constexpr auto macros_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 6, macros_rows);
constexpr uint8_t macros_dest[] = { 11, 32, 33, 34, 35 };

constexpr metapatch_param_row_t macros2_rows[] = {
    { "macro1", "Timbre", "TIMBRE", &metapatch_vt_macro, 0, 0, 0 },
    { "macro2", "Color", "COLOR", &metapatch_vt_macro, 0, 0, 1 },
    { "macro3", "Chaos", "CHAOS", &metapatch_vt_macro, 0, 0, 2 },
    { "macro4", "Position", "POS", &metapatch_vt_macro, 0, 0, 3 },
    { "macro5", "Geometry", "GEOM", &metapatch_vt_macro, 0, 0, 4 },
    { "macro6", "Material", "MATER", &metapatch_vt_macro, 0, 0, 5 },
    { "macro7", "Decay", "DECAY", &metapatch_vt_macro, 0, 0, 6 },
    { "macro8", "Resonate", "RESO", &metapatch_vt_macro, 0, 0, 8 },
    { "macro9", "Drive", "DRIVE", &metapatch_vt_macro, 0, 0, 9 },
    { "macro10", "Body", "BODY", &metapatch_vt_macro, 0, 0, 10 },
    { "macro11", "Space", "SPACE", &metapatch_vt_macro, 0, 0, 11 },
    { "macro12", "Source 2", "SRC2", &metapatch_vt_macro, 0, 0, 13 },
    { "macro13", "FX 1", "FX1", &metapatch_vt_macro, 0, 0, 14 },
    { "macro14", "FX 2", "FX2", &metapatch_vt_macro, 0, 0, 15 },
};
constexpr auto macros2_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 7, macros2_rows);

constexpr metapatch_param_row_t mapping_rows[] = {
    { "source", "Source", "FROM", &metapatch_vt_value_source, 0, 0 },
    { "destination_module", "Destination module", "TO", &metapatch_vt_module_list, 0, 0 },
    { "destination_param", "Destination parameter", "TO.PARAM", &metapatch_vt_param, 0, 0 },
    { "amount", "Amount", "AMOUNT", &metapatch_vt_mapping_amount, 127, 1 },
    { "min", "Minimum value", "MIN", &metapatch_vt_default, 0, 0 },
    { "max", "Maximum value", "MAX", &metapatch_vt_default, 127, 0 },
    { "curve", "Curve amount", "CURVE", &metapatch_vt_bidirectional, 64, 0 },
    { "smoothing", "Smoothing amount", "SMOOTH", &metapatch_vt_glide_time, 0, 0 },
    { "scale", "Scale", "SCALE", &metapatch_vt_default, 127, 1 },
    { "sidechain", "Sidechain", "SIDE", &metapatch_vt_value_source, 0, 0 },
    { "sidechain_amount", "Sidechain amount", "SIDE.AMT", &metapatch_vt_mapping_amount, 64, 0 },
};
constexpr auto mapping_params = metapatch_make_params(METAPATCH_SECTION_MAPPINGS, 0, mapping_rows);
constexpr uint8_t mapping_dest[] = { 3, 4, 5, 6, 7, 8, 10 };

} // namespace

constinit const metapatch_module_type_t metapatch_general_types[8] = {
    metapatch_make_type(METAPATCH_SECTION_GENERAL, 0, METAPATCH_NO_TYPE_CODE, "general", "Patch", "PATCH",
                        "Global patch parameters", 7.6f, nullptr, general_params, general_dest, general_extras),
    metapatch_make_type(METAPATCH_SECTION_GENERAL, 1, METAPATCH_NO_TYPE_CODE, "velocity_envelope", "Velocity envelope", "VELENV",
                        "The envelope used to create the Expression signal from MIDI velocity, when expression or breath control are absent", 0.0f, nullptr, velocity_envelope_params, velocity_envelope_dest, {}, 0, velocity_envelope_groups),
    metapatch_make_type(METAPATCH_SECTION_GENERAL, 2, METAPATCH_NO_TYPE_CODE, "mix_main", "Mix (Main bus)", "MAIN",
                        "The mixer for the Main bus", 0.0f, nullptr, mix_main_params, mix_main_dest, {}, 0, mix_groups),
    metapatch_make_type(METAPATCH_SECTION_GENERAL, 3, METAPATCH_NO_TYPE_CODE, "mix_aux", "Mix (Aux bus)", "AUX",
                        "The mixer for the Aux bus", 0.0f, nullptr, mix_aux_params, mix_aux_dest, {}, 0, mix_groups),
    metapatch_make_type(METAPATCH_SECTION_GENERAL, 4, METAPATCH_NO_TYPE_CODE, "reverb", "Reverb", "VERB",
                        "The reverb effect at the end of the signal chain", 0.0f, metapatch_cost_general_reverb, reverb_params, reverb_dest),
    metapatch_make_type(METAPATCH_SECTION_GENERAL, 5, METAPATCH_NO_TYPE_CODE, "arp", "Arpeggiator", "ARP",
                        "Turns polyphonic note input into arpeggios", 0.0f, nullptr, arp_params, arp_dest),
    metapatch_make_type(METAPATCH_SECTION_GENERAL, 6, METAPATCH_NO_TYPE_CODE, "macros", "Matrix", "MTX",
                        "Macros presented in the matrix", 0.0f, nullptr, macros_params, macros_dest, macros_extras, 0, macros_groups),
    metapatch_make_type(METAPATCH_SECTION_GENERAL, 7, METAPATCH_NO_TYPE_CODE, "macros2", "Matrix (alt.)", "MTXalt",
                        "Alternate version of the matrix (for morphing)", 0.0f, nullptr, macros2_params, {}, {}, 0, macros2_groups),
};

constinit const metapatch_module_type_t metapatch_mapping_types[1] = {
    metapatch_make_type(METAPATCH_SECTION_MAPPINGS, 0, METAPATCH_NO_TYPE_CODE, "mapping", "Mapping", "MAPPING", "", 0.0f,
                        metapatch_cost_mapping, mapping_params, mapping_dest),
};
