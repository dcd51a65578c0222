// The general modules (one type per general slot) and the mapping type.
#include "patch/catalogue.h"

namespace {

constexpr metapatch_extra_destination_t general_extras[] = {
    { "expression", "OSC Expression", "Expr", "Sets the level of all three oscillators (each one's own Expression adds to it); usually mapped from Expression/VelEnv.", &metapatch_vt_default },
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
    { "volume", "Volume", "VOLUME", &metapatch_vt_volume, 127, 0, 4,
      "Sets the output level of the patch." },
    { "color", "Patch color", "COLOR", &metapatch_vt_color, 0, 0, 5,
      "Sets the colour the patch name is drawn in in the bank list." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, 2,
      "Transposes the whole patch in semitones." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, 3,
      "Detunes the whole patch by up to one semitone either way." },
    { "glide_time", "Glide time", "GLIDE", &metapatch_vt_glide_time, 0, 0, 0,
      "Sets how long the pitch takes to slide from one note to the next (0 plays without glide)." },
    { "glide_type", "Glide type", "TYPE", &metapatch_vt_glide_type, 1, 0, 1,
      "Chooses a glide of constant rate (exponential, longer for wider intervals) or of constant time (linear, the same time for any interval)." },
    { "tuning", "Tuning", "TUNING", &metapatch_vt_tuning, 0, 0, 6,
      "Chooses the tuning table this patch plays in: the global tuning, one of the eight tuning slots, or none (equal temperament)." },
    { "tuning_applies_to_all", "Tune pitch modulations", "TUN.MOD", &metapatch_vt_boolean, 0, 0, 7,
      "When on, pitch offsets and pitch modulations are retuned through the tuning table too, not only the played notes." },
};
constexpr auto general_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 0, general_rows);
constexpr uint8_t general_dest[] = { 32, 0, 2, 3, 4 };

constexpr metapatch_param_row_t velocity_envelope_rows[] = {
    { "attack_max", "Attack time (MaxVel)", "ATTACK", &metapatch_vt_envelope_time, 0, 0, 0,
      "Sets the velocity envelope's attack time for notes played at full velocity; softer notes blend toward the minimum-velocity value." },
    { "decay_max", "Decay time (MaxVel)", "DECAY", &metapatch_vt_envelope_time, 0, 0, 1,
      "Sets the velocity envelope's decay time for notes played at full velocity; softer notes blend toward the minimum-velocity value." },
    { "sustain_max", "Sustain level (MaxVel)", "SUSTAIN", &metapatch_vt_default, 127, 0, 2,
      "Sets the velocity envelope's sustain level for notes played at full velocity; softer notes blend toward the minimum-velocity value." },
    { "release_max", "Release time (MaxVel)", "RELEASE", &metapatch_vt_envelope_time, 0, 0, 3,
      "Sets the velocity envelope's release time for notes played at full velocity; softer notes blend toward the minimum-velocity value." },
    { "attack_min", "Attack time (MinVel)", "ATTACK", &metapatch_vt_envelope_time, 0, 0, 4,
      "Sets the velocity envelope's attack time for notes played at the lowest velocity; harder notes blend toward the maximum-velocity value." },
    { "decay_min", "Decay time (MinVel)", "DECAY", &metapatch_vt_envelope_time, 0, 0, 5,
      "Sets the velocity envelope's decay time for notes played at the lowest velocity; harder notes blend toward the maximum-velocity value." },
    { "sustain_min", "Sustain level (MinVel)", "SUSTAIN", &metapatch_vt_default, 1, 0, 6,
      "Sets the velocity envelope's sustain level for notes played at the lowest velocity; harder notes blend toward the maximum-velocity value." },
    { "release_min", "Release time (MinVel)", "RELEASE", &metapatch_vt_envelope_time, 0, 0, 7,
      "Sets the velocity envelope's release time for notes played at the lowest velocity; harder notes blend toward the maximum-velocity value." },
    { "attack_lvl_max", "Attack level (MaxVel)", "ATKLVL^", &metapatch_vt_default, 127, 0, 8,
      "Sets the peak the velocity envelope reaches at the end of its attack for notes at full velocity." },
    { "attack_lvl_min", "Attack level (MinVel)", "ATKLVL_", &metapatch_vt_default, 127, 0, 9,
      "Sets the peak the velocity envelope reaches at the end of its attack for notes at the lowest velocity." },
    { "shape", "Shape", "SHAPE", &metapatch_vt_envelope_shape, 64, 0, 10,
      "Bends the envelope's segments from exponential through linear to logarithmic." },
    { "follow", "Velocity follow", "V.FOLLOW", &metapatch_vt_velenv_follow, 0, 0, 11,
      "Chooses what sets the blend between the two velocity settings: the played velocity, or always the minimum or the maximum settings." },
};
constexpr auto velocity_envelope_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 1, velocity_envelope_rows);
constexpr uint8_t velocity_envelope_dest[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };

constexpr metapatch_param_row_t mix_main_rows[] = {
    { "osc1", "OSC1 Level", "OSC1", &metapatch_vt_volume, 127, 0, 0,
      "Sets how loud oscillator 1 enters the Main bus." },
    { "osc2", "OSC2 Level", "OSC2", &metapatch_vt_volume, 127, 0, 1,
      "Sets how loud oscillator 2 enters the Main bus." },
    { "osc3", "OSC3 Level", "OSC3", &metapatch_vt_volume, 127, 0, 2,
      "Sets how loud oscillator 3 enters the Main bus." },
    { "noise", "Audio input Level", "AUDIO.IN", &metapatch_vt_volume, 0, 0, 3,
      "Sets how loud the audio input source (white noise or the audio input) enters the Main bus." },
    { "level", "Level", "LEVEL", &metapatch_vt_volume, 127, 0, 4,
      "Sets the level of the Main bus after its effects, into the voice output." },
    { "reverb", "Reverb Send", "REVERB", &metapatch_vt_default, 127, 0, 5,
      "Sets how much of the Main bus is sent to the patch reverb." },
    { "pan", "Pan", "PAN", &metapatch_vt_pan, 64, 0, 6,
      "Places the Main bus between left and right." },
    { "noise_source", "Audio input Source", "AIN.SRC", &metapatch_vt_noise_source, 0, 0, 7,
      "Chooses what the audio input level brings into the Main bus: white noise, the left or right input channel, or their sum." },
};
constexpr auto mix_main_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 2, mix_main_rows);
constexpr uint8_t mix_main_dest[] = { 0, 1, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t mix_aux_rows[] = {
    { "osc1", "OSC1 Level", "OSC1", &metapatch_vt_volume, 127, 0, 0,
      "Sets how loud oscillator 1 enters the Aux bus." },
    { "osc2", "OSC2 Level", "OSC2", &metapatch_vt_volume, 127, 0, 1,
      "Sets how loud oscillator 2 enters the Aux bus." },
    { "osc3", "OSC3 Level", "OSC3", &metapatch_vt_volume, 127, 0, 2,
      "Sets how loud oscillator 3 enters the Aux bus." },
    { "noise", "Audio input Level", "AUDIO.IN", &metapatch_vt_volume, 0, 0, 3,
      "Sets how loud the audio input source (white noise or the audio input) enters the Aux bus." },
    { "level", "Level", "LEVEL", &metapatch_vt_volume, 0, 0, 4,
      "Sets the level of the Aux bus after its effects, into the voice output." },
    { "reverb", "Reverb Send", "REVERB", &metapatch_vt_default, 0, 0, 5,
      "Sets how much of the Aux bus is sent to the patch reverb." },
    { "pan", "Pan", "PAN", &metapatch_vt_pan, 64, 0, 6,
      "Places the Aux bus between left and right." },
    { "noise_source", "Audio input Source", "AIN.SRC", &metapatch_vt_noise_source, 0, 0, 7,
      "Chooses what the audio input level brings into the Aux bus: white noise, the left or right input channel, or their sum." },
};
constexpr auto mix_aux_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 3, mix_aux_rows);
constexpr uint8_t mix_aux_dest[] = { 0, 1, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t reverb_rows[] = {
    { "bypass", "Bypass", "BYPASS", &metapatch_vt_boolean, 0, 0, 0,
      "When on, the patch reverb is skipped and its dry/wet control has no effect." },
    { "send", "Send", "SEND", &metapatch_vt_default, 13, 0, 2,
      "Sets how much of the voice signal is fed into the reverb." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 32, 0, 3,
      "Balances the voice output against the reverb's signal; at full wet only the reverb is heard." },
    { "time", "Time", "TIME", &metapatch_vt_default, 38, 1, 4,
      "Sets how long the reverb tail lasts." },
    { "diffusion", "Diffusion", "DIFF", &metapatch_vt_default, 64, 1, 5,
      "Sets how quickly the echoes blur into a smooth tail; low values keep separate early reflections." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, 6,
      "Sets how quickly high frequencies die away in the reverb tail." },
};
constexpr auto reverb_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 4, reverb_rows);
constexpr uint8_t reverb_dest[] = { 1, 2, 3, 4, 5 };

constexpr metapatch_param_row_t arp_rows[] = {
    { "mode", "Mode", "MODE", &metapatch_vt_arpeggiator_mode, 0, 0, 0,
      "Chooses the order in which the arpeggiator plays the held notes." },
    { "rate", "Rate", "RATE", &metapatch_vt_arpeggiator_time, 6, 0, 1,
      "Sets the arpeggiator's step length as a division of the tempo, or Trigger to step on the arpeggiator step trigger." },
    { "gate", "Gate", "GATE", &metapatch_vt_arpeggiator_gate, 32, 0, 2,
      "Sets how long each arpeggiated note sounds, as a share of its step." },
    { "swing", "Swing", "SWING", &metapatch_vt_arpeggiator_swing, 64, 0, 3,
      "Delays every second step to give the arpeggio a swing feel." },
    { "repeats", "Repeats", "REPEAT", &metapatch_vt_arpeggiator_repeats, 1, 0, 4,
      "Sets how many octaves (or distance steps) the arpeggio spans before it starts again." },
    { "distance", "Distance", "DISTANCE", &metapatch_vt_pitch_semitone, 76, 0, 5,
      "Sets the interval in semitones added for each repeat of the pattern (an octave by default)." },
    { "offset", "Offset", "OFFSET", &metapatch_vt_arpeggiator_offset, 64, 0, 6,
      "Shifts the position in the pattern at which the arpeggio starts." },
    { "enabled", "Arpeggiator enabled", "Enabled", &metapatch_vt_arpeggiator_enabled, 0, 0, 7,
      "Turns the arpeggiator off, on, or on with latch (notes keep playing after the keys are released)." },
};
constexpr auto arp_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 5, arp_rows);
constexpr uint8_t arp_dest[] = { 2, 3, 5 };

constexpr metapatch_param_row_t macros_rows[] = {
    { "macro1", "Timbre", "TIMBRE", &metapatch_vt_macro, 0, 0, 0,
      "Sets the Timbre macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro2", "Color", "COLOR", &metapatch_vt_macro, 0, 0, 1,
      "Sets the Color macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro3", "Chaos", "CHAOS", &metapatch_vt_macro, 0, 0, 2,
      "Sets the Chaos macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro4", "Position", "POS", &metapatch_vt_macro, 0, 0, 3,
      "Sets the Position macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro5", "Geometry", "GEOM", &metapatch_vt_macro, 0, 0, 4,
      "Sets the Geometry macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro6", "Material", "MATER", &metapatch_vt_macro, 0, 0, 5,
      "Sets the Material macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro7", "Decay", "DECAY", &metapatch_vt_macro, 0, 0, 6,
      "Sets the Decay macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro8", "Resonate", "RESO", &metapatch_vt_macro, 0, 0, 8,
      "Sets the Resonate macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro9", "Drive", "DRIVE", &metapatch_vt_macro, 0, 0, 9,
      "Sets the Drive macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro10", "Body", "BODY", &metapatch_vt_macro, 0, 0, 10,
      "Sets the Body macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro11", "Space", "SPACE", &metapatch_vt_macro, 0, 0, 11,
      "Sets the Space macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "morph", "Morph", "MORPH", &metapatch_vt_default, 0, 0, 12,
      "Blends every macro from its main matrix value (0) to its alternate matrix value (full)." },
    { "macro12", "Source 2", "SRC2", &metapatch_vt_macro, 0, 0, 13,
      "Sets the Source 2 macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro13", "FX 1", "FX1", &metapatch_vt_macro, 0, 0, 14,
      "Sets the FX 1 macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
    { "macro14", "FX 2", "FX2", &metapatch_vt_macro, 0, 0, 15,
      "Sets the FX 2 macro, a value source that mappings carry to any parameters (blended with the alternate matrix by the morph)." },
};
constexpr auto macros_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 6, macros_rows);
constexpr uint8_t macros_dest[] = { 11, 32, 33, 34, 35 };

constexpr metapatch_param_row_t macros2_rows[] = {
    { "macro1", "Timbre", "TIMBRE", &metapatch_vt_macro, 0, 0, 0,
      "Sets the Timbre macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro2", "Color", "COLOR", &metapatch_vt_macro, 0, 0, 1,
      "Sets the Color macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro3", "Chaos", "CHAOS", &metapatch_vt_macro, 0, 0, 2,
      "Sets the Chaos macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro4", "Position", "POS", &metapatch_vt_macro, 0, 0, 3,
      "Sets the Position macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro5", "Geometry", "GEOM", &metapatch_vt_macro, 0, 0, 4,
      "Sets the Geometry macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro6", "Material", "MATER", &metapatch_vt_macro, 0, 0, 5,
      "Sets the Material macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro7", "Decay", "DECAY", &metapatch_vt_macro, 0, 0, 6,
      "Sets the Decay macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro8", "Resonate", "RESO", &metapatch_vt_macro, 0, 0, 8,
      "Sets the Resonate macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro9", "Drive", "DRIVE", &metapatch_vt_macro, 0, 0, 9,
      "Sets the Drive macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro10", "Body", "BODY", &metapatch_vt_macro, 0, 0, 10,
      "Sets the Body macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro11", "Space", "SPACE", &metapatch_vt_macro, 0, 0, 11,
      "Sets the Space macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro12", "Source 2", "SRC2", &metapatch_vt_macro, 0, 0, 13,
      "Sets the Source 2 macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro13", "FX 1", "FX1", &metapatch_vt_macro, 0, 0, 14,
      "Sets the FX 1 macro's value at full morph; the morph blends it with the main matrix value." },
    { "macro14", "FX 2", "FX2", &metapatch_vt_macro, 0, 0, 15,
      "Sets the FX 2 macro's value at full morph; the morph blends it with the main matrix value." },
};
constexpr auto macros2_params = metapatch_make_params(METAPATCH_SECTION_GENERAL, 7, macros2_rows);

constexpr metapatch_param_row_t mapping_rows[] = {
    { "source", "Source", "FROM", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source that drives the destination (a controller, a modulator, a macro or a constant)." },
    { "destination_module", "Destination module", "TO", &metapatch_vt_module_list, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the module whose parameter this mapping moves." },
    { "destination_param", "Destination parameter", "TO.PARAM", &metapatch_vt_param, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the parameter of the destination module that this mapping moves." },
    { "amount", "Amount", "AMOUNT", &metapatch_vt_mapping_amount, 127, 1, METAPATCH_CELL_AUTO,
      "Sets how far and in which direction the source moves the destination (centre: no effect)." },
    { "min", "Minimum value", "MIN", &metapatch_vt_default, 0, 0, METAPATCH_CELL_AUTO,
      "Sets the lowest destination value the mapping can produce." },
    { "max", "Maximum value", "MAX", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets the highest destination value the mapping can produce." },
    { "curve", "Curve amount", "CURVE", &metapatch_vt_bidirectional, 64, 0, METAPATCH_CELL_AUTO,
      "Bends the response to the source: below centre slow at first, above centre fast at first." },
    { "smoothing", "Smoothing amount", "SMOOTH", &metapatch_vt_glide_time, 0, 0, METAPATCH_CELL_AUTO,
      "Slows down changes of the mapped value to avoid steps and clicks." },
    { "scale", "Scale", "SCALE", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Scales the mapping's effect; itself a destination, so another mapping can control this one's depth." },
    { "sidechain", "Sidechain", "SIDE", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses a second value source that modulates the mapping's amount (None: no sidechain)." },
    { "sidechain_amount", "Sidechain amount", "SIDE.AMT", &metapatch_vt_mapping_amount, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how strongly the sidechain source scales the mapping (centre: not at all)." },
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
