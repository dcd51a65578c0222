// Oscillator types. Every type but `none` has the extra destination `expression`; its modulatable
// marks are the parameters of its destination list except the pitch offsets `semitone` and `fine`.
#include "patch/catalogue.h"

namespace {

constexpr metapatch_extra_destination_t expression[] = {
    { "expression", "Expression", "Expr", "", &metapatch_vt_default },
};

constexpr metapatch_param_row_t none_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
};
constexpr auto none_params = metapatch_make_params(METAPATCH_SECTION_OSC, 0, none_rows);

constexpr metapatch_param_row_t bow_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1 },
    { "pressure", "Bow pressure", "PRESSURE", &metapatch_vt_default, 89, 1 },
};
constexpr auto bow_params = metapatch_make_params(METAPATCH_SECTION_OSC, 1, bow_rows);
constexpr uint8_t bow_dest[] = { 32, 1, 2 };

constexpr metapatch_param_row_t wind_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1 },
    { "color", "Color", "COLOR", &metapatch_vt_default, 64, 1 },
    { "flow", "Flow", "FLOW", &metapatch_vt_default, 64, 1 },
};
constexpr auto wind_params = metapatch_make_params(METAPATCH_SECTION_OSC, 2, wind_rows);
constexpr uint8_t wind_dest[] = { 32, 1, 2, 3 };

constexpr metapatch_param_row_t strike_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1 },
    { "mallet", "Mallet type", "MALLET", &metapatch_vt_default, 64, 1 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto strike_params = metapatch_make_params(METAPATCH_SECTION_OSC, 3, strike_rows);
constexpr uint8_t strike_dest[] = { 32, 1, 2 };

constexpr metapatch_param_row_t noise_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
};
constexpr auto noise_params = metapatch_make_params(METAPATCH_SECTION_OSC, 4, noise_rows);
constexpr uint8_t noise_dest[] = { 32 };

constexpr metapatch_param_row_t zarni_nois_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "resonance", "Filter resonance", "RESO", &metapatch_vt_default, 127, 1 },
    { "mode", "Filter mode", "MODE", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_nois_params = metapatch_make_params(METAPATCH_SECTION_OSC, 5, zarni_nois_rows);
constexpr uint8_t zarni_nois_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_twnq_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "resonance", "Filter resonance", "RESO", &metapatch_vt_default, 64, 1 },
    { "peak_distance", "Peak distance", "PEAK.DST", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_twnq_params = metapatch_make_params(METAPATCH_SECTION_OSC, 6, zarni_twnq_rows);
constexpr uint8_t zarni_twnq_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_clkn_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "cycle_length", "Cycle length", "CYCLE", &metapatch_vt_default, 121, 1 },
    { "quantization", "Quantization", "QUANTIZE", &metapatch_vt_default, 64, 1 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto zarni_clkn_params = metapatch_make_params(METAPATCH_SECTION_OSC, 7, zarni_clkn_rows);
constexpr uint8_t zarni_clkn_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_clou_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "density", "Grain density/overlap", "DENSITY", &metapatch_vt_default, 64, 1 },
    { "randomization", "Grain randomization", "RANDOM", &metapatch_vt_default, 0, 1 },
};
constexpr auto zarni_clou_params = metapatch_make_params(METAPATCH_SECTION_OSC, 8, zarni_clou_rows);
constexpr uint8_t zarni_clou_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_prtc_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "density", "Particle density/overlap", "DENSITY", &metapatch_vt_default, 64, 1 },
    { "randomization", "Particle randomization", "RANDOM", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_prtc_params = metapatch_make_params(METAPATCH_SECTION_OSC, 9, zarni_prtc_rows);
constexpr uint8_t zarni_prtc_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_qpsk_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "baud_rate", "Baud rate", "BAUD", &metapatch_vt_default, 64, 1 },
    { "modulation", "Data modulation", "DATA.MOD", &metapatch_vt_default, 0, 1 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto zarni_qpsk_params = metapatch_make_params(METAPATCH_SECTION_OSC, 10, zarni_qpsk_rows);
constexpr uint8_t zarni_qpsk_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_toy_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "clock_rate", "Clock rate", "CLOCK", &metapatch_vt_default, 127, 1 },
    { "bit_crushing", "Bit-crushing", "CRUSH", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_toy_params = metapatch_make_params(METAPATCH_SECTION_OSC, 11, zarni_toy_rows);
constexpr uint8_t zarni_toy_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t modal_resonator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "structure", "Harmonic structure", "STRUCT", &metapatch_vt_default, 64, 1 },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 64, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
    { "position", "Position", "POSITION", &metapatch_vt_default, 64, 1 },
    { "voices", "Voice count", "VOICES", &metapatch_vt_modal_resonator_voice_count, 1, 0 },
    { "quality", "Quality", "QUALITY", &metapatch_vt_modal_resonator_quality, 0, 0 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto modal_resonator_params = metapatch_make_params(METAPATCH_SECTION_OSC, 12, modal_resonator_rows);
constexpr uint8_t modal_resonator_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t string_resonator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "structure", "Structure", "STRUCT", &metapatch_vt_default, 0, 1 },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 127, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
    { "position", "Position", "POSITION", &metapatch_vt_default, 64, 1 },
    { "voices", "Voice count", "VOICES", &metapatch_vt_string_resonator_voice_count, 1, 0 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto string_resonator_params = metapatch_make_params(METAPATCH_SECTION_OSC, 13, string_resonator_rows);
constexpr uint8_t string_resonator_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t ventalo_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "loss_filter", "Loss filter", "LOSS.FLT", &metapatch_vt_bidirectional, 64, 1 },
    { "noise", "Noise", "NOISE", &metapatch_vt_default, 0, 1 },
    { "growl", "Growl", "GROWL", &metapatch_vt_default, 0, 1 },
    { "am_depth", "AM depth", "AM.DEPTH", &metapatch_vt_bidirectional, 64, 1 },
    { "preset", "Preset", "PRESET", &metapatch_vt_ventalo_preset, 0, 0 },
};
constexpr auto ventalo_params = metapatch_make_params(METAPATCH_SECTION_OSC, 14, ventalo_rows);
constexpr uint8_t ventalo_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t brass_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 0, 1 },
    { "drive", "Drive", "DRIVE", &metapatch_vt_default, 0, 1 },
    { "growl", "Growl", "GROWL", &metapatch_vt_default, 0, 1 },
    { "reflection", "Reflection", "REFLECT", &metapatch_vt_default, 0, 1 },
};
constexpr auto brass_params = metapatch_make_params(METAPATCH_SECTION_OSC, 15, brass_rows);
constexpr uint8_t brass_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t zarni_pluk_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
    { "position", "Pluck position", "POSITION", &metapatch_vt_default, 64, 1 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto zarni_pluk_params = metapatch_make_params(METAPATCH_SECTION_OSC, 16, zarni_pluk_rows);
constexpr uint8_t zarni_pluk_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_bowd_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "friction", "Friction", "FRICTION", &metapatch_vt_default, 64, 1 },
    { "position", "Bow position", "POSITION", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_bowd_params = metapatch_make_params(METAPATCH_SECTION_OSC, 17, zarni_bowd_rows);
constexpr uint8_t zarni_bowd_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_blow_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "pressure", "Air pressure", "PRESSURE", &metapatch_vt_default, 0, 1 },
    { "geometry", "Instrument geometry", "GEOMETRY", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_blow_params = metapatch_make_params(METAPATCH_SECTION_OSC, 18, zarni_blow_rows);
constexpr uint8_t zarni_blow_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_flut_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "pressure", "Air pressure", "PRESSURE", &metapatch_vt_default, 0, 1 },
    { "geometry", "Instrument geometry", "GEOMETRY", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_flut_params = metapatch_make_params(METAPATCH_SECTION_OSC, 19, zarni_flut_rows);
constexpr uint8_t zarni_flut_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t tonewheel_organ_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "gain", "Gain", "GAIN", &metapatch_vt_default, 95, 1 },
    { "click_level", "Key click level", "CLICK", &metapatch_vt_default, 32, 1 },
    { "perc_level", "Percussion level", "PERC", &metapatch_vt_bidirectional, 95, 1 },
    { "preset", "Preset", "PRESET", &metapatch_vt_default, 64, 1 },
    { "mix", "Preset/custom mix", "MIX", &metapatch_vt_default, 0, 1 },
    { "drawbar0", "Sub-fundamental", "SUB.FUND", &metapatch_vt_tonewheel_organ_drawbar, 0, 1 },
    { "drawbar1", "Sub-third", "SUB.3RD", &metapatch_vt_tonewheel_organ_drawbar, 0, 1 },
    { "drawbar2", "Fundamental", "FUNDAM", &metapatch_vt_tonewheel_organ_drawbar, 127, 1 },
    { "drawbar3", "2nd harmonic", "2ND.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1 },
    { "drawbar4", "3rd harmonic", "3RD.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1 },
    { "drawbar5", "4th harmonic", "4TH.HARM", &metapatch_vt_tonewheel_organ_drawbar, 64, 1 },
    { "drawbar6", "5th harmonic", "5TH.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1 },
    { "drawbar7", "6th harmonic", "6TH.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1 },
    { "drawbar8", "8th harmonic", "8TH.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1 },
};
constexpr auto tonewheel_organ_params = metapatch_make_params(METAPATCH_SECTION_OSC, 20, tonewheel_organ_rows);
constexpr uint8_t tonewheel_organ_dest[] = { 32, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 };

constexpr metapatch_param_row_t melodica_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1 },
    { "color", "Color", "COLOR", &metapatch_vt_default, 64, 1 },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_boolean, 1, 0 },
    { "trigger", "Note trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto melodica_params = metapatch_make_params(METAPATCH_SECTION_OSC, 21, melodica_rows);
constexpr uint8_t melodica_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_bell_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 95, 1 },
    { "inharmonicity", "Inharmonicity", "INHARM", &metapatch_vt_default, 127, 1 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto zarni_bell_params = metapatch_make_params(METAPATCH_SECTION_OSC, 22, zarni_bell_rows);
constexpr uint8_t zarni_bell_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_drum_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 95, 1 },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 64, 1 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto zarni_drum_params = metapatch_make_params(METAPATCH_SECTION_OSC, 23, zarni_drum_rows);
constexpr uint8_t zarni_drum_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_kick_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "decay", "Resonant decay", "DECAY", &metapatch_vt_default, 64, 1 },
    { "tone", "Tone", "TONE", &metapatch_vt_default, 64, 1 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto zarni_kick_params = metapatch_make_params(METAPATCH_SECTION_OSC, 24, zarni_kick_rows);
constexpr uint8_t zarni_kick_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_cymb_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "filter", "Filter", "FILTER", &metapatch_vt_default, 64, 1 },
    { "tone", "Tone", "TONE", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_cymb_params = metapatch_make_params(METAPATCH_SECTION_OSC, 25, zarni_cymb_rows);
constexpr uint8_t zarni_cymb_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_snar_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "tone", "Tone", "TONE", &metapatch_vt_default, 64, 1 },
    { "snappy", "Noise mix", "SNAPPY", &metapatch_vt_default, 64, 1 },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto zarni_snar_params = metapatch_make_params(METAPATCH_SECTION_OSC, 26, zarni_snar_rows);
constexpr uint8_t zarni_snar_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t sine_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
};
constexpr auto sine_params = metapatch_make_params(METAPATCH_SECTION_OSC, 27, sine_rows);
constexpr uint8_t sine_dest[] = { 32, 2, 3 };

constexpr metapatch_param_row_t triangle_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
};
constexpr auto triangle_params = metapatch_make_params(METAPATCH_SECTION_OSC, 28, triangle_rows);
constexpr uint8_t triangle_dest[] = { 32, 2, 3 };

constexpr metapatch_param_row_t square_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "pulse_width", "Pulse width", "PW", &metapatch_vt_default, 64, 1 },
};
constexpr auto square_params = metapatch_make_params(METAPATCH_SECTION_OSC, 29, square_rows);
constexpr uint8_t square_dest[] = { 32, 2, 3, 4 };

constexpr metapatch_param_row_t sawtooth_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
};
constexpr auto sawtooth_params = metapatch_make_params(METAPATCH_SECTION_OSC, 30, sawtooth_rows);
constexpr uint8_t sawtooth_dest[] = { 32, 2, 3 };

constexpr metapatch_param_row_t va_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_va_waveform, 0, 1 },
};
constexpr auto va_params = metapatch_make_params(METAPATCH_SECTION_OSC, 31, va_rows);
constexpr uint8_t va_dest[] = { 32, 2, 3, 4 };

constexpr metapatch_param_row_t zarni_sub_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "pwm", "Pulse width", "PW", &metapatch_vt_default, 64, 1 },
    { "sub", "Sub-oscillator", "SUB", &metapatch_vt_default, 0, 1 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_zarni_sub_waveform, 0, 0 },
};
constexpr auto zarni_sub_params = metapatch_make_params(METAPATCH_SECTION_OSC, 32, zarni_sub_rows);
constexpr uint8_t zarni_sub_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_csaw_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "notch_width", "Notch width", "NOTCH", &metapatch_vt_25percent, 64, 1 },
    { "discontinuity_depth", "Discontinuity depth", "DISCONT", &metapatch_vt_bidirectional, 64, 1 },
};
constexpr auto zarni_csaw_params = metapatch_make_params(METAPATCH_SECTION_OSC, 33, zarni_csaw_rows);
constexpr uint8_t zarni_csaw_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_morph_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1 },
    { "tone", "Tone", "TONE", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_morph_params = metapatch_make_params(METAPATCH_SECTION_OSC, 34, zarni_morph_rows);
constexpr uint8_t zarni_morph_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_sawsqr_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_sawsqr_params = metapatch_make_params(METAPATCH_SECTION_OSC, 35, zarni_sawsqr_rows);
constexpr uint8_t zarni_sawsqr_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_fold_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "fold", "Folding strength", "FOLD", &metapatch_vt_default, 64, 1 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_fold_params = metapatch_make_params(METAPATCH_SECTION_OSC, 36, zarni_fold_rows);
constexpr uint8_t zarni_fold_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_sync_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "sync", "Sync frequency", "SYNC", &metapatch_vt_default, 64, 1 },
    { "balance", "Balance", "BALANCE", &metapatch_vt_default, 0, 1 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_zarni_sync_waveform, 0, 0 },
    { "pwm", "Pulse width", "PW", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_sync_params = metapatch_make_params(METAPATCH_SECTION_OSC, 37, zarni_sync_rows);
constexpr uint8_t zarni_sync_dest[] = { 32, 2, 3, 4, 5, 7 };

constexpr metapatch_param_row_t zarni_x3_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "pitch2", "Pitch 2", "PITCH2", &metapatch_vt_pitch_semitone, 52, 1 },
    { "pitch3", "Pitch 3", "PITCH3", &metapatch_vt_pitch_semitone, 76, 1 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_zarni_x3_waveform, 0, 0 },
};
constexpr auto zarni_x3_params = metapatch_make_params(METAPATCH_SECTION_OSC, 38, zarni_x3_rows);
constexpr uint8_t zarni_x3_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_sawswarm_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "detune", "Detune amount", "DETUNE", &metapatch_vt_default, 64, 1 },
    { "filter", "High-pass filter", "HIPASS", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_sawswarm_params = metapatch_make_params(METAPATCH_SECTION_OSC, 39, zarni_sawswarm_rows);
constexpr uint8_t zarni_sawswarm_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_sawcomb_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "tuning", "Tuning", "TUNING", &metapatch_vt_pitch_semitone, 64, 1 },
    { "feedback", "Delay feedback", "FEEDBK", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_sawcomb_params = metapatch_make_params(METAPATCH_SECTION_OSC, 40, zarni_sawcomb_rows);
constexpr uint8_t zarni_sawcomb_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_buzz_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1 },
    { "detune", "Detune", "DETUNE", &metapatch_vt_pitch_fine, 64, 1 },
};
constexpr auto zarni_buzz_params = metapatch_make_params(METAPATCH_SECTION_OSC, 41, zarni_buzz_rows);
constexpr uint8_t zarni_buzz_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_vosm_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "formant2", "Second formant", "FORMANT2", &metapatch_vt_bidirectional, 32, 1 },
    { "formant3", "Third formant", "FORMANT3", &metapatch_vt_bidirectional, 96, 1 },
    { "carrier_shape", "Carrier shape", "CARRIER", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_vosm_params = metapatch_make_params(METAPATCH_SECTION_OSC, 42, zarni_vosm_rows);
constexpr uint8_t zarni_vosm_dest[] = { 32, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t zarni_vowl_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "vowel", "Vowel", "VOWEL", &metapatch_vt_default, 64, 1 },
    { "age", "Age", "AGE", &metapatch_vt_default, 64, 1 },
    { "consonant", "Consonant", "CONSONNT", &metapatch_vt_default, 0, 1 },
    { "consonant_length", "Consonant length", "CONS.LEN", &metapatch_vt_default, 0, 1 },
    { "trigger", "Consonant trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0 },
};
constexpr auto zarni_vowl_params = metapatch_make_params(METAPATCH_SECTION_OSC, 43, zarni_vowl_rows);
constexpr uint8_t zarni_vowl_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t zarni_vfof_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "vowel", "Vowel", "VOWEL", &metapatch_vt_default, 64, 1 },
    { "age", "Age", "AGE", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_vfof_params = metapatch_make_params(METAPATCH_SECTION_OSC, 44, zarni_vfof_rows);
constexpr uint8_t zarni_vfof_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_harm_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "frequency", "Central frequency", "FREQ", &metapatch_vt_default, 64, 1 },
    { "bandwidth", "Bandwidth", "BANDWDTH", &metapatch_vt_bidirectional, 64, 1 },
};
constexpr auto zarni_harm_params = metapatch_make_params(METAPATCH_SECTION_OSC, 45, zarni_harm_rows);
constexpr uint8_t zarni_harm_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_fm_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "modulation_index", "Modulation index", "MOD.IDX", &metapatch_vt_default, 64, 1 },
    { "harmonicity_ratio", "Harmonicity ratio", "RATIO", &metapatch_vt_default, 64, 1 },
    { "topology", "Operator topology", "TOPOLOGY", &metapatch_vt_zarni_fm_topology, 0, 0 },
};
constexpr auto zarni_fm_params = metapatch_make_params(METAPATCH_SECTION_OSC, 46, zarni_fm_rows);
constexpr uint8_t zarni_fm_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t meow_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "index", "Modulation", "MOD", &metapatch_vt_default, 0, 1 },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 0, 1 },
    { "crossfade", "Crossfade", "XFADE", &metapatch_vt_default, 64, 1 },
};
constexpr auto meow_params = metapatch_make_params(METAPATCH_SECTION_OSC, 47, meow_rows);
constexpr uint8_t meow_dest[] = { 32, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t zarni_zpdf_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "cutoff", "Filter cutoff", "CUTOFF", &metapatch_vt_default, 64, 1 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1 },
    { "mode", "Filter mode", "MODE", &metapatch_vt_zarni_zpdf_mode, 0, 0 },
};
constexpr auto zarni_zpdf_params = metapatch_make_params(METAPATCH_SECTION_OSC, 48, zarni_zpdf_rows);
constexpr uint8_t zarni_zpdf_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_wtbl_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "sweep", "Sweep", "SWEEP", &metapatch_vt_default, 64, 1 },
    { "wavetable", "Wavetable", "WAVETBL", &metapatch_vt_zarni_wtbl_wavetable, 0, 1 },
};
constexpr auto zarni_wtbl_params = metapatch_make_params(METAPATCH_SECTION_OSC, 49, zarni_wtbl_rows);
constexpr uint8_t zarni_wtbl_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_wmap_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "xpos", "X scanning", "X.POS", &metapatch_vt_default, 64, 1 },
    { "ypos", "Y scanning", "Y.POS", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_wmap_params = metapatch_make_params(METAPATCH_SECTION_OSC, 50, zarni_wmap_rows);
constexpr uint8_t zarni_wmap_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_wlin_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "wavetable", "Wavetable", "WAVETBL", &metapatch_vt_default, 64, 1 },
    { "lerp", "Interpolation", "LERP", &metapatch_vt_default, 64, 1 },
};
constexpr auto zarni_wlin_params = metapatch_make_params(METAPATCH_SECTION_OSC, 51, zarni_wlin_rows);
constexpr uint8_t zarni_wlin_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_wtx4_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "morph", "Morph", "MORPH", &metapatch_vt_default, 64, 1 },
    { "chord", "Detune/chord", "CHORD", &metapatch_vt_default, 0, 1 },
};
constexpr auto zarni_wtx4_params = metapatch_make_params(METAPATCH_SECTION_OSC, 52, zarni_wtx4_rows);
constexpr uint8_t zarni_wtx4_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t replicant_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
};
constexpr auto replicant_params = metapatch_make_params(METAPATCH_SECTION_OSC, 53, replicant_rows);
constexpr uint8_t replicant_dest[] = { 32, 2, 3 };

} // namespace

constinit const metapatch_module_type_t metapatch_osc_types[54] = {
    metapatch_make_type(METAPATCH_SECTION_OSC, 0, metapatch_osc_type_codes[0], "none", "None", "None", "", 0.0f, nullptr, none_params,
                        {}),
    metapatch_make_type(METAPATCH_SECTION_OSC, 1, metapatch_osc_type_codes[1], "bow", "Bow", "Bow", "Bowing noise generator", 3.0f, nullptr, bow_params,
                        bow_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 2, metapatch_osc_type_codes[2], "wind", "Wind", "Wind", "Wind noise generator", 5.34f, nullptr, wind_params,
                        wind_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 3, metapatch_osc_type_codes[3], "strike", "Strike", "Strike", "Percussive noise generator", 4.67f, nullptr, strike_params,
                        strike_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 4, metapatch_osc_type_codes[4], "noise", "White noise", "Noise", "A simple white noise generator.", 1.34f, nullptr, noise_params,
                        noise_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 5, metapatch_osc_type_codes[5], "zarni_nois", "Zarni NOIS", "NOIS", "Filtered noise", 3.67f, nullptr, zarni_nois_params,
                        zarni_nois_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 6, metapatch_osc_type_codes[6], "zarni_twnq", "Zarni TWNQ", "TWNQ", "Resonant noise", 4.67f, nullptr, zarni_twnq_params,
                        zarni_twnq_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 7, metapatch_osc_type_codes[7], "zarni_clkn", "Zarni CLKN", "CLKN", "Random sample generator", 2.34f, nullptr, zarni_clkn_params,
                        zarni_clkn_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 8, metapatch_osc_type_codes[8], "zarni_clou", "Zarni CLOU", "CLOU", "Granular cloud generator", 13.34f, nullptr, zarni_clou_params,
                        zarni_clou_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 9, metapatch_osc_type_codes[9], "zarni_prtc", "Zarni PRTC", "PRTC", "Particle system simulator", 5.34f, nullptr, zarni_prtc_params,
                        zarni_prtc_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 10, metapatch_osc_type_codes[10], "zarni_qpsk", "Zarni QPSK", "QPSK", "Telecommunication data generator", 3.0f, nullptr, zarni_qpsk_params,
                        zarni_qpsk_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 11, metapatch_osc_type_codes[11], "zarni_toy", "Zarni TOY*", "TOY*", "Circuit-bent toy", 3.67f, nullptr, zarni_toy_params,
                        zarni_toy_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 12, metapatch_osc_type_codes[12], "modal_resonator", "Modal resonator", "Modal", "Vibrating structure simulator", 0.0f, metapatch_cost_osc_modal_resonator, modal_resonator_params,
                        modal_resonator_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 13, metapatch_osc_type_codes[13], "string_resonator", "String resonator", "String", "Vibrating string simulator", 0.0f, metapatch_cost_osc_string_resonator, string_resonator_params,
                        string_resonator_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 14, metapatch_osc_type_codes[14], "ventalo", "Ventalo", "Ventalo", "Complex reed-based physical models", 50.0f, nullptr, ventalo_params,
                        ventalo_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 15, metapatch_osc_type_codes[15], "brass", "Brass", "Brass", "Brass physical model", 49.0f, nullptr, brass_params,
                        brass_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 16, metapatch_osc_type_codes[16], "zarni_pluk", "Zarni PLUK", "PLUK", "Simple plucked string", 12.5f, nullptr, zarni_pluk_params,
                        zarni_pluk_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 17, metapatch_osc_type_codes[17], "zarni_bowd", "Zarni BOWD", "BOWD", "Simple bowed string", 5.67f, nullptr, zarni_bowd_params,
                        zarni_bowd_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 18, metapatch_osc_type_codes[18], "zarni_blow", "Zarni BLOW", "BLOW", "Simple single-reed wind", 4.67f, nullptr, zarni_blow_params,
                        zarni_blow_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 19, metapatch_osc_type_codes[19], "zarni_flut", "Zarni FLUT", "FLUT", "Simple flute", 5.34f, nullptr, zarni_flut_params,
                        zarni_flut_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 20, metapatch_osc_type_codes[20], "tonewheel_organ", "Drawbar organ", "ORGAN", "Classic drawbar organ sound", 21.0f, nullptr, tonewheel_organ_params,
                        tonewheel_organ_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 21, metapatch_osc_type_codes[21], "melodica", "Free Reed", "FreeRd", "Free-reed aerophone model", 0.0f, metapatch_cost_osc_melodica, melodica_params,
                        melodica_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 22, metapatch_osc_type_codes[22], "zarni_bell", "Zarni BELL", "BELL", "Additive bell sound synthesizer", 12.34f, nullptr, zarni_bell_params,
                        zarni_bell_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 23, metapatch_osc_type_codes[23], "zarni_drum", "Zarni DRUM", "DRUM", "Additive metal drum synthesizer", 12.0f, nullptr, zarni_drum_params,
                        zarni_drum_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 24, metapatch_osc_type_codes[24], "zarni_kick", "Zarni KICK", "KICK", "808-style kick drum", 6.34f, nullptr, zarni_kick_params,
                        zarni_kick_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 25, metapatch_osc_type_codes[25], "zarni_cymb", "Zarni CYMB", "CYMB", "808-style cymbal", 7.0f, nullptr, zarni_cymb_params,
                        zarni_cymb_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 26, metapatch_osc_type_codes[26], "zarni_snar", "Zarni SNAR", "SNAR", "808-style snare drum", 10.34f, nullptr, zarni_snar_params,
                        zarni_snar_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 27, metapatch_osc_type_codes[27], "sine", "Sine wave", "Sine", "Pure tone without any harmonics", 2.67f, nullptr, sine_params,
                        sine_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 28, metapatch_osc_type_codes[28], "triangle", "Triangle wave", "Tri", "Soft tone with some odd harmonics", 3.0f, nullptr, triangle_params,
                        triangle_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 29, metapatch_osc_type_codes[29], "square", "Square wave", "Square", "Harsh, rich tone with many odd harmonics", 3.0f, nullptr, square_params,
                        square_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 30, metapatch_osc_type_codes[30], "sawtooth", "Sawtooth wave", "Saw", "Very rich tone with many harmonics", 2.34f, nullptr, sawtooth_params,
                        sawtooth_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 31, metapatch_osc_type_codes[31], "va", "Virtual analog", "VA", "A virtual analog oscillator with smooth waveform transition", 6.66667f, nullptr, va_params,
                        va_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 32, metapatch_osc_type_codes[32], "zarni_sub", "Zarni SUB", "SUB", "Waveform with sub-oscillator", 4.0f, nullptr, zarni_sub_params,
                        zarni_sub_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 33, metapatch_osc_type_codes[33], "zarni_csaw", "Zarni CSAW", "CSAW", "CS-80 style sawtooth with variable notch", 3.3f, nullptr, zarni_csaw_params,
                        zarni_csaw_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 34, metapatch_osc_type_codes[34], "zarni_morph", "Zarni MORPH", "MORPH", "Kobol-style variable waveform (triangle, sawtooth, square, pulse)", 7.0f, nullptr, zarni_morph_params,
                        zarni_morph_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 35, metapatch_osc_type_codes[35], "zarni_sawsqr", "Zarni SAWSQR", "SAWSQR", "Blends sawtooth and square wave", 4.34f, nullptr, zarni_sawsqr_params,
                        zarni_sawsqr_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 36, metapatch_osc_type_codes[36], "zarni_fold", "Zarni FOLD", "FOLD", "Folded sine/triangle", 6.34f, nullptr, zarni_fold_params,
                        zarni_fold_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 37, metapatch_osc_type_codes[37], "zarni_sync", "Zarni SYNC", "SYNC", "Dual hard-synced waveforms", 6.67f, nullptr, zarni_sync_params,
                        zarni_sync_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 38, metapatch_osc_type_codes[38], "zarni_x3", "Zarni X3", "X3", "Triple oscillator", 0.0f, metapatch_cost_osc_zarni_x3, zarni_x3_params,
                        zarni_x3_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 39, metapatch_osc_type_codes[39], "zarni_sawswarm", "Zarni SAWSWARM", "SAWSWARM", "Seven detuned sawtooths", 7.34f, nullptr, zarni_sawswarm_params,
                        zarni_sawswarm_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 40, metapatch_osc_type_codes[40], "zarni_sawcomb", "Zarni SAWCOMB", "SAWCOMB", "Sawtooth and tuned comb filter", 4.0f, nullptr, zarni_sawcomb_params,
                        zarni_sawcomb_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 41, metapatch_osc_type_codes[41], "zarni_buzz", "Zarni BUZZ", "BUZZ", "One to many sine waves", 4.0f, nullptr, zarni_buzz_params,
                        zarni_buzz_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 42, metapatch_osc_type_codes[42], "zarni_vosm", "Zarni VOSM", "VOSM", "Voice simulator", 3.67f, nullptr, zarni_vosm_params,
                        zarni_vosm_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 43, metapatch_osc_type_codes[43], "zarni_vowl", "Zarni VOWL", "VOWL", "Early speech synthesizer", 4.34f, nullptr, zarni_vowl_params,
                        zarni_vowl_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 44, metapatch_osc_type_codes[44], "zarni_vfof", "Zarni VFOF", "VFOF", "FoF vowel simulator", 8.67f, nullptr, zarni_vfof_params,
                        zarni_vfof_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 45, metapatch_osc_type_codes[45], "zarni_harm", "Zarni HARM", "HARM", "Additive synthesizer", 14.0f, nullptr, zarni_harm_params,
                        zarni_harm_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 46, metapatch_osc_type_codes[46], "zarni_fm", "Zarni FM", "FM", "Two-operator Sine FM synthesizer", 3.0f, nullptr, zarni_fm_params,
                        zarni_fm_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 47, metapatch_osc_type_codes[47], "meow", "Saw FM", "SawFM", "Two-operator Saw FM synthesiser", 5.0f, nullptr, meow_params,
                        meow_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 48, metapatch_osc_type_codes[48], "zarni_zpdf", "Zarni ZPDF", "ZPDF", "CZ-style phase-distorted waveform", 5.34f, nullptr, zarni_zpdf_params,
                        zarni_zpdf_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 49, metapatch_osc_type_codes[49], "zarni_wtbl", "Zarni WTBL", "WTBL", "Wavetable synthesizer", 3.67f, nullptr, zarni_wtbl_params,
                        zarni_wtbl_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 50, metapatch_osc_type_codes[50], "zarni_wmap", "Zarni WMAP", "WMAP", "2D wavetable synthesizer", 4.34f, nullptr, zarni_wmap_params,
                        zarni_wmap_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 51, metapatch_osc_type_codes[51], "zarni_wlin", "Zarni WLIN", "WLIN", "Interpolated wavetable synthesizer", 4.67f, nullptr, zarni_wlin_params,
                        zarni_wlin_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 52, metapatch_osc_type_codes[52], "zarni_wtx4", "Zarni WTx4", "WTx4", "Four-voice wavetable synthesizer", 7.67f, nullptr, zarni_wtx4_params,
                        zarni_wtx4_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 53, metapatch_osc_type_codes[53], "replicant", "Replicant", "Replica", "A copy of the previous oscillator", 0.0f, nullptr, replicant_params,
                        replicant_dest, expression),
};
