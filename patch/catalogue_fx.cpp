// The effect module types: one record per entry of the `fx_type` list, with every parameter row.
//
// Display cells: the type selector sits in cell 0 and parameter k in cell k, four to a row, unless
// the row names another cell. Parameter help texts are still empty.
#include "patch/catalogue.h"

namespace {

constexpr metapatch_param_row_t none_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
};
constexpr auto none_params = metapatch_make_params(METAPATCH_SECTION_FX, 0, none_rows);

constexpr metapatch_param_row_t modal_resonator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "structure", "Harmonic structure", "STRUCT", &metapatch_vt_default, 64, 1 },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 64, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
    { "position", "Position", "POSITION", &metapatch_vt_default, 64, 1 },
    { "voices", "Voice count", "VOICES", &metapatch_vt_modal_resonator_voice_count, 1, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "quality", "Quality", "QUALITY", &metapatch_vt_modal_resonator_quality, 0, 0 },
};
constexpr auto modal_resonator_params = metapatch_make_params(METAPATCH_SECTION_FX, 1, modal_resonator_rows);
constexpr uint8_t modal_resonator_dest[] = { 2, 3, 4, 5, 6, 7, 10, 11 };

constexpr metapatch_param_row_t string_resonator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "structure", "Structure", "STRUCT", &metapatch_vt_default, 0, 1 },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 64, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
    { "position", "Position", "POSITION", &metapatch_vt_default, 64, 1 },
    { "voices", "Voice count", "VOICES", &metapatch_vt_string_resonator_voice_count, 1, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
};
constexpr auto string_resonator_params = metapatch_make_params(METAPATCH_SECTION_FX, 2, string_resonator_rows);
constexpr uint8_t string_resonator_dest[] = { 2, 3, 4, 5, 6, 7, 10, 11 };

constexpr metapatch_param_row_t snare_drum_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "tuning", "Head tuning", "TUNING", &metapatch_vt_default, 64, 1 },
    { "buzz", "Buzz", "BUZZ", &metapatch_vt_default, 25, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_bidirectional, 114, 1 },
    { "distance", "Position", "POS", &metapatch_vt_default, 0, 1 },
};
constexpr auto snare_drum_params = metapatch_make_params(METAPATCH_SECTION_FX, 3, snare_drum_rows);
constexpr uint8_t snare_drum_dest[] = { 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t formant_filter_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "vowel", "Vowel", "VOWEL", &metapatch_vt_default, 64, 1 },
    { "age", "Age", "AGE", &metapatch_vt_default, 64, 1 },
};
constexpr auto formant_filter_params = metapatch_make_params(METAPATCH_SECTION_FX, 4, formant_filter_rows);
constexpr uint8_t formant_filter_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t comb_filter_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "feedback", "Delay feedback", "FEEDBK", &metapatch_vt_default, 64, 1 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
};
constexpr auto comb_filter_params = metapatch_make_params(METAPATCH_SECTION_FX, 5, comb_filter_rows);
constexpr uint8_t comb_filter_dest[] = { 2, 3, 4, 6, 7 };

// The fine bytes are read as -1..+1 semitone like every other fine byte, so they show as cents
// (`pitch_fine`), not as whole semitones.
constexpr metapatch_param_row_t filter_bank_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0 },
    { "semitone_1", "Filter 1 Pitch (semitones)", "SEMI1", &metapatch_vt_pitch_semitone, 64, 0 },
    { "semitone_2", "Filter 2 Pitch (semitones)", "SEMI2", &metapatch_vt_pitch_semitone, 64, 0 },
    { "semitone_3", "Filter 3 Pitch (semitones)", "SEMI3", &metapatch_vt_pitch_semitone, 64, 0 },
    { "semitone_4", "Filter 4 Pitch (semitones)", "SEMI4", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine_1", "Filter 1 Pitch (fine)", "FINE1", &metapatch_vt_pitch_fine, 64, 0 },
    { "fine_2", "Filter 2 Pitch (fine)", "FINE2", &metapatch_vt_pitch_fine, 64, 0 },
    { "fine_3", "Filter 3 Pitch (fine)", "FINE3", &metapatch_vt_pitch_fine, 64, 0 },
    { "fine_4", "Filter 4 Pitch (fine)", "FINE4", &metapatch_vt_pitch_fine, 64, 0 },
    { "resonance_1", "Filter 1 Resonance", "RESO1", &metapatch_vt_default, 32, 0 },
    { "resonance_2", "Filter 2 Resonance", "RESO2", &metapatch_vt_default, 32, 0 },
    { "resonance_3", "Filter 3 Resonance", "RESO3", &metapatch_vt_default, 32, 0 },
    { "resonance_4", "Filter 4 Resonance", "RESO4", &metapatch_vt_default, 32, 0 },
    { "level_1", "Filter 1 Gain", "GAIN1", &metapatch_vt_gain, 32, 0 },
    { "level_2", "Filter 2 Gain", "GAIN2", &metapatch_vt_gain, 32, 0 },
    { "level_3", "Filter 3 Gain", "GAIN3", &metapatch_vt_gain, 32, 0 },
    { "level_4", "Filter 4 Gain", "GAIN4", &metapatch_vt_gain, 32, 0 },
};
constexpr auto filter_bank_params = metapatch_make_params(METAPATCH_SECTION_FX, 6, filter_bank_rows);
constexpr uint8_t filter_bank_dest[] = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };

constexpr metapatch_param_row_t filter_svf_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, 3 },
    { "mode", "Filter mode", "MODE", &metapatch_vt_filter_svf_mode, 0, 0, 4 },
    { "cutoff", "Cutoff frequency", "CUTOFF", &metapatch_vt_filter_cutoff, 64, 1, 5 },
    { "resonance", "Resonance", "RESO", &metapatch_vt_default, 0, 1, 6 },
    { "keyfollow", "Keyfollow", "K.FOLLOW", &metapatch_vt_keyfollow, 64, 0, 7 },
};
constexpr auto filter_svf_params = metapatch_make_params(METAPATCH_SECTION_FX, 7, filter_svf_rows);
constexpr uint8_t filter_svf_dest[] = { 2, 4, 5, 6 };

constexpr metapatch_param_row_t filter_ladder_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, 3 },
    { "mode", "Filter mode", "MODE", &metapatch_vt_filter_ladder_mode, 0, 0, 4 },
    { "cutoff", "Cutoff frequency", "CUTOFF", &metapatch_vt_filter_cutoff, 64, 1, 5 },
    { "resonance", "Resonance", "RESO", &metapatch_vt_default, 0, 1, 6 },
    { "keyfollow", "Keyfollow", "K.FOLLOW", &metapatch_vt_keyfollow, 64, 0, 7 },
};
constexpr auto filter_ladder_params = metapatch_make_params(METAPATCH_SECTION_FX, 8, filter_ladder_rows);
constexpr uint8_t filter_ladder_dest[] = { 2, 4, 5, 6 };

constexpr metapatch_param_row_t simple_eq_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "low_pass", "Low-pass", "LOWPASS", &metapatch_vt_default, 127, 1 },
    { "high_pass", "High-pass", "HIPASS", &metapatch_vt_default, 127, 1 },
    { "peak", "Peak frequency", "PEAKFRQ", &metapatch_vt_default, 127, 0 },
    { "peak_q", "Peak Q", "PEAK.Q", &metapatch_vt_default, 0, 0, 10 },
    { "peak_gain", "Peak gain", "PEAKGAIN", &metapatch_vt_default, 64, 0, 11 },
};
constexpr auto simple_eq_params = metapatch_make_params(METAPATCH_SECTION_FX, 9, simple_eq_rows);
constexpr uint8_t simple_eq_dest[] = { 2, 3, 4, 5, 6, 7, 8 };

constexpr metapatch_param_row_t vca_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "level", "Level", "LEVEL", &metapatch_vt_default, 64, 1 },
};
constexpr auto vca_params = metapatch_make_params(METAPATCH_SECTION_FX, 10, vca_rows);
constexpr uint8_t vca_dest[] = { 2 };

constexpr metapatch_param_row_t tremolo_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "speed", "Rotation speed", "SPEED", &metapatch_vt_default, 64, 1 },
    { "amount", "Amount", "AMOUNT", &metapatch_vt_default, 64, 1 },
};
constexpr auto tremolo_params = metapatch_make_params(METAPATCH_SECTION_FX, 11, tremolo_rows);
constexpr uint8_t tremolo_dest[] = { 2, 3 };

constexpr metapatch_param_row_t noise_gate_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0 },
    { "sidechain", "Sidechain", "SIDE", &metapatch_vt_boolean, 0, 0 },
    { "threshold", "Threshold level", "THRESH", &metapatch_vt_compressor_threshold, 64, 0 },
    { "attack", "Attack time", "ATTACK", &metapatch_vt_noise_gate_attack_time, 4, 0 },
    { "hold", "Hold time", "HOLD", &metapatch_vt_noise_gate_hold_time, 64, 0 },
    { "release", "Release time", "RELEASE", &metapatch_vt_noise_gate_release_time, 89, 0 },
    { "hysteresis", "Hysteresis amount", "HYSTER", &metapatch_vt_noise_gate_hysteresis, 64, 0 },
    { "attenuation", "Attenuation level", "ATTEN", &metapatch_vt_compressor_threshold, 0, 0 },
    { "inverted", "Invert", "INVERT", &metapatch_vt_boolean, 0, 0 },
    { "lookahead", "Lookahead time", "LOOKAHD", &metapatch_vt_noise_gate_lookahead, 0, 0 },
};
constexpr auto noise_gate_params = metapatch_make_params(METAPATCH_SECTION_FX, 12, noise_gate_rows);
constexpr uint8_t noise_gate_dest[] = { 2, 4, 5, 6, 7, 8, 9 };

constexpr metapatch_param_row_t compressor_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0 },
    { "sidechain", "Sidechain", "SIDE", &metapatch_vt_boolean, 0, 0 },
    { "threshold", "Threshold level", "THRESH", &metapatch_vt_compressor_threshold, 95, 0 },
    { "ratio", "Compression ratio", "RATIO", &metapatch_vt_compressor_ratio, 64, 1 },
    { "attack", "Attack time", "ATTACK", &metapatch_vt_compressor_attack_time, 4, 0 },
    { "release", "Release time", "RELEASE", &metapatch_vt_compressor_release_time, 32, 0 },
    { "knee_width", "Knee width", "KNEE", &metapatch_vt_compressor_knee_width, 0, 0 },
    { "makeup_gain", "Makeup gain", "MAKEUP", &metapatch_vt_compressor_makeup_gain, 0, 1 },
    { "lookahead", "Lookahead time", "LOOKAHD", &metapatch_vt_compressor_lookahead, 0, 0 },
};
constexpr auto compressor_params = metapatch_make_params(METAPATCH_SECTION_FX, 13, compressor_rows);
constexpr uint8_t compressor_dest[] = { 2, 4, 5, 6, 7, 8, 9 };

constexpr metapatch_param_row_t booster_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "sensitivity", "Sensitivity", "SENS", &metapatch_vt_default, 64, 1 },
    { "boost", "Boost amount", "BOOST", &metapatch_vt_booster_amount, 64, 1 },
};
constexpr auto booster_params = metapatch_make_params(METAPATCH_SECTION_FX, 14, booster_rows);
constexpr uint8_t booster_dest[] = { 2, 3 };

constexpr metapatch_param_row_t crossfader_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "mix", "Mix", "MIX", &metapatch_vt_default, 64, 1, 3 },
};
constexpr auto crossfader_params = metapatch_make_params(METAPATCH_SECTION_FX, 15, crossfader_rows);
constexpr uint8_t crossfader_dest[] = { 2 };

constexpr metapatch_param_row_t crossfader_drive_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1 },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, 7 },
    { "mix", "Mix", "MIX", &metapatch_vt_default, 64, 1, 3 },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5 },
};
constexpr auto crossfader_drive_params = metapatch_make_params(METAPATCH_SECTION_FX, 16, crossfader_drive_rows);
constexpr uint8_t crossfader_drive_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t rotary_speaker_stereo_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "input_bus", "Bus for input", "IN.BUS", &metapatch_vt_bus_with_both, 0, 0 },
    { "speed", "Rotation speed", "SPEED", &metapatch_vt_default, 64, 1 },
    { "amount", "Amount", "AMOUNT", &metapatch_vt_default, 64, 1 },
};
constexpr auto rotary_speaker_stereo_params = metapatch_make_params(METAPATCH_SECTION_FX, 17, rotary_speaker_stereo_rows);
constexpr uint8_t rotary_speaker_stereo_dest[] = { 2, 3 };

constexpr metapatch_param_row_t saturating_amplifier_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3 },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2 },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0 },
};
constexpr auto saturating_amplifier_params = metapatch_make_params(METAPATCH_SECTION_FX, 18, saturating_amplifier_rows);
constexpr uint8_t saturating_amplifier_dest[] = { 2, 3 };

constexpr metapatch_param_row_t drive_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3 },
    { "drive", "Drive", "DRIVE", &metapatch_vt_default, 64, 1, 2 },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0 },
};
constexpr auto drive_params = metapatch_make_params(METAPATCH_SECTION_FX, 19, drive_rows);
constexpr uint8_t drive_dest[] = { 2, 3 };

constexpr metapatch_param_row_t bitcrusher_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "depth", "Depth", "DEPTH", &metapatch_vt_bitcrusher_depth, 64, 1 },
    { "reduction", "Sample rate reduction", "SR.REDUC", &metapatch_vt_bitcrusher_reduction, 0, 0 },
};
constexpr auto bitcrusher_params = metapatch_make_params(METAPATCH_SECTION_FX, 20, bitcrusher_rows);
constexpr uint8_t bitcrusher_dest[] = { 2, 3, 4 };

constexpr metapatch_param_row_t crossfolder_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3 },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2 },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6 },
    { "fold", "Wavefold amount", "FOLD", &metapatch_vt_default, 64, 1, 4 },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5 },
};
constexpr auto crossfolder_params = metapatch_make_params(METAPATCH_SECTION_FX, 21, crossfolder_rows);
constexpr uint8_t crossfolder_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t ringmod_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3 },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2 },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6 },
    { "boost", "Gain boost", "BOOST", &metapatch_vt_default, 64, 1, 4 },
    { "analog", "Analog", "ANALOG", &metapatch_vt_boolean, 0, 1, 7 },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5 },
};
constexpr auto ringmod_params = metapatch_make_params(METAPATCH_SECTION_FX, 22, ringmod_rows);
constexpr uint8_t ringmod_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t xormod_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3 },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2 },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6 },
    { "bits", "Bits to XOR", "BITS", &metapatch_vt_default, 64, 1, 4 },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5 },
};
constexpr auto xormod_params = metapatch_make_params(METAPATCH_SECTION_FX, 23, xormod_rows);
constexpr uint8_t xormod_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t cmpmod_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3 },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2 },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6 },
    { "comparison_operator", "Operator", "OP", &metapatch_vt_default, 64, 1, 4 },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5 },
};
constexpr auto cmpmod_params = metapatch_make_params(METAPATCH_SECTION_FX, 24, cmpmod_rows);
constexpr uint8_t cmpmod_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t chorus_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "time", "Delay time", "TIME", &metapatch_vt_chorus_time, 64, 1 },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 0, 1 },
    { "modulation_rate", "Modulation rate", "MOD.RATE", &metapatch_vt_chorus_rate, 64, 1 },
    { "modulation_amount", "Modulation amount", "MOD.AMT", &metapatch_vt_default, 0, 1 },
};
constexpr auto chorus_params = metapatch_make_params(METAPATCH_SECTION_FX, 25, chorus_rows);
constexpr uint8_t chorus_dest[] = { 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t phaser_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "rate", "Rate", "RATE", &metapatch_vt_chorus_rate, 64, 1 },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 0, 1 },
};
constexpr auto phaser_params = metapatch_make_params(METAPATCH_SECTION_FX, 26, phaser_rows);
constexpr uint8_t phaser_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t pitch_shifter_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "pitch", "Pitch", "PITCH", &metapatch_vt_pitch_octave, 64, 1 },
    { "time", "Window time", "TIME", &metapatch_vt_pitch_shifter_time, 64, 1 },
};
constexpr auto pitch_shifter_params = metapatch_make_params(METAPATCH_SECTION_FX, 27, pitch_shifter_rows);
constexpr uint8_t pitch_shifter_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t rotary_speaker_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "speed", "Rotation speed", "SPEED", &metapatch_vt_default, 64, 1 },
    { "amount", "Amount", "AMOUNT", &metapatch_vt_fx_dry_wet, 64, 1 },
};
constexpr auto rotary_speaker_params = metapatch_make_params(METAPATCH_SECTION_FX, 28, rotary_speaker_rows);
constexpr uint8_t rotary_speaker_dest[] = { 2, 3 };

constexpr metapatch_param_row_t fm_operator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "modulation_index", "Modulation index", "MOD.IDX", &metapatch_vt_default, 64, 1 },
    { "scale", "Modulation scale", "SCALE", &metapatch_vt_fm_operator_scale, 8, 1 },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_va_waveform, 0, 1 },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0 },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0 },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0 },
    { "selfmod", "Self-modulation", "SELFMOD", &metapatch_vt_default, 0, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 0, 1 },
    { "through_zero", "Through-zero", "THRUZERO", &metapatch_vt_boolean, 1, 0 },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0 },
};
constexpr auto fm_operator_params = metapatch_make_params(METAPATCH_SECTION_FX, 29, fm_operator_rows);
constexpr uint8_t fm_operator_dest[] = { 32, 2, 3, 4, 6, 7, 8, 9 };
constexpr metapatch_extra_destination_t fm_operator_extra[] = {
    { "expression", "Expression", "Expr", "", &metapatch_vt_default },
};

constexpr metapatch_param_row_t delay_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "time", "Delay time", "TIME", &metapatch_vt_delay_time, 64, 1 },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 64, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
};
constexpr auto delay_params = metapatch_make_params(METAPATCH_SECTION_FX, 30, delay_rows);
constexpr uint8_t delay_dest[] = { 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t delay_sync_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "time", "Delay time", "TIME", &metapatch_vt_time_sync, 6, 1 },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 64, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
};
constexpr auto delay_sync_params = metapatch_make_params(METAPATCH_SECTION_FX, 31, delay_sync_rows);
constexpr uint8_t delay_sync_dest[] = { 2, 3, 5, 6 };

constexpr metapatch_param_row_t pingpong_delay_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "balance", "Bus balance", "BALANCE", &metapatch_vt_bus_balance, 0, 0 },
    { "time", "Delay time", "TIME", &metapatch_vt_delay_time, 64, 1 },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 64, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
};
constexpr auto pingpong_delay_params = metapatch_make_params(METAPATCH_SECTION_FX, 32, pingpong_delay_rows);
constexpr uint8_t pingpong_delay_dest[] = { 1, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t pingpong_delay_sync_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "balance", "Bus balance", "BALANCE", &metapatch_vt_bus_balance, 0, 0 },
    { "time", "Delay time", "TIME", &metapatch_vt_time_sync, 6, 1 },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 64, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
};
constexpr auto pingpong_delay_sync_params = metapatch_make_params(METAPATCH_SECTION_FX, 33, pingpong_delay_sync_rows);
constexpr uint8_t pingpong_delay_sync_dest[] = { 1, 2, 3, 5, 6 };

constexpr metapatch_param_row_t reverb_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "time", "Time", "TIME", &metapatch_vt_default, 38, 1 },
    { "diffusion", "Diffusion", "DIFF", &metapatch_vt_default, 64, 1 },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1 },
};
constexpr auto reverb_params = metapatch_make_params(METAPATCH_SECTION_FX, 34, reverb_rows);
constexpr uint8_t reverb_dest[] = { 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t granular_processor_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0 },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0 },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0 },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0 },
    { "position", "Position", "POS", &metapatch_vt_default, 64, 1 },
    { "size", "Grain size", "SIZE", &metapatch_vt_default, 64, 1 },
    { "density", "Grain density", "DENSITY", &metapatch_vt_default, 64, 1 },
    { "random", "Randomize grains", "RANDOM", &metapatch_vt_boolean, 0, 0, 12 },
    { "shape", "Grain shape", "SHAPE", &metapatch_vt_default, 13, 1 },
    { "diffusion", "Diffusion", "DIFF", &metapatch_vt_default, 0, 0 },
    { "reverse", "Reverse grains", "REVERSE", &metapatch_vt_boolean, 0, 0 },
    { "pitch", "Pitch", "PITCH", &metapatch_vt_pitch_octave, 64, 1 },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 0, 1, 7 },
};
constexpr auto granular_processor_params = metapatch_make_params(METAPATCH_SECTION_FX, 35, granular_processor_rows);
constexpr uint8_t granular_processor_dest[] = { 2, 3, 4, 5, 6, 8, 9, 11, 12 };

} // namespace

constinit const metapatch_module_type_t metapatch_fx_types[36] = {
    metapatch_make_type(METAPATCH_SECTION_FX, 0, metapatch_fx_type_codes[0], "none", "None", "None",
                        "",
                        0.0f, nullptr, none_params, {}),
    metapatch_make_type(METAPATCH_SECTION_FX, 1, metapatch_fx_type_codes[1], "modal_resonator", "Modal resonator", "Modal",
                        "Vibrating structure simulator",
                        0.0f, metapatch_cost_fx_modal_resonator, modal_resonator_params, modal_resonator_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 2, metapatch_fx_type_codes[2], "string_resonator", "String resonator", "String",
                        "Vibrating string",
                        0.0f, metapatch_cost_fx_string_resonator, string_resonator_params, string_resonator_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 3, metapatch_fx_type_codes[3], "snare_drum", "Snare drum", "Snare",
                        "A physical model of a snare drum",
                        29.0f, nullptr, snare_drum_params, snare_drum_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 4, metapatch_fx_type_codes[4], "formant_filter", "Dirty formant filter", "FOFlt",
                        "Old-school FoF-based formant filter",
                        8.4f, nullptr, formant_filter_params, formant_filter_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 5, metapatch_fx_type_codes[5], "comb_filter", "Comb filter", "CmbFlt",
                        "Old-school comb filter",
                        4.0f, nullptr, comb_filter_params, comb_filter_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 6, metapatch_fx_type_codes[6], "filter_bank", "Filter bank", "FltBnk",
                        "A bank of four band-pass filters (BP2 SVF)",
                        6.0f, nullptr, filter_bank_params, filter_bank_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 7, metapatch_fx_type_codes[7], "filter_svf", "State-variable filter", "SVF",
                        "Two-stage resonant filter",
                        5.4f, nullptr, filter_svf_params, filter_svf_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 8, metapatch_fx_type_codes[8], "filter_ladder", "Ladder filter", "Ladder",
                        "Four-stage resonant filter",
                        7.0f, nullptr, filter_ladder_params, filter_ladder_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 9, metapatch_fx_type_codes[9], "simple_eq", "Simple EQ", "EQ",
                        "Simple equalizer",
                        3.0f, nullptr, simple_eq_params, simple_eq_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 10, metapatch_fx_type_codes[10], "vca", "VCA", "VCA",
                        "Voltage-controlled amplifier (decreases the level of its input signal)",
                        0.4f, nullptr, vca_params, vca_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 11, metapatch_fx_type_codes[11], "tremolo", "Tremolo", "Treml",
                        "Change the amplitude of the input in a periodic way",
                        2.0f, nullptr, tremolo_params, tremolo_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 12, metapatch_fx_type_codes[12], "noise_gate", "Noise gate", "Gate",
                        "Attenuates the input when the signal is below a threshold",
                        0.0f, metapatch_cost_fx_noise_gate, noise_gate_params, noise_gate_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 13, metapatch_fx_type_codes[13], "compressor", "Compressor", "Comp",
                        "Compress the input signal",
                        0.0f, metapatch_cost_fx_compressor, compressor_params, compressor_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 14, metapatch_fx_type_codes[14], "booster", "Dynamics booster", "Boost",
                        "Tame or boost the signal by compressing it",
                        6.0f, nullptr, booster_params, booster_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 15, metapatch_fx_type_codes[15], "crossfader", "Cross-fader", "XFader",
                        "Balances between two inputs",
                        1.0f, nullptr, crossfader_params, crossfader_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 16, metapatch_fx_type_codes[16], "crossfader_drive", "Cross-fader with drive", "XFadeD",
                        "Cross-fader with drive controls",
                        0.0f, metapatch_cost_fx_crossfader_drive, crossfader_drive_params, crossfader_drive_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 17, metapatch_fx_type_codes[17], "rotary_speaker_stereo", "Rotary speaker (stereo)", "RotryS",
                        "Simulation of a stereo rotary speaker (affects both buses)",
                        5.4f, nullptr, rotary_speaker_stereo_params, rotary_speaker_stereo_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 18, metapatch_fx_type_codes[18], "saturating_amplifier", "Amplifier", "AMP",
                        "A saturating amplifier",
                        0.0f, metapatch_cost_fx_saturating_amplifier, saturating_amplifier_params, saturating_amplifier_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 19, metapatch_fx_type_codes[19], "drive", "Overdrive", "Drive",
                        "Saturates without increasing volume",
                        0.0f, metapatch_cost_fx_drive, drive_params, drive_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 20, metapatch_fx_type_codes[20], "bitcrusher", "Bitcrusher", "Crush",
                        "Reduces the resolution of the audio signal",
                        3.6f, nullptr, bitcrusher_params, bitcrusher_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 21, metapatch_fx_type_codes[21], "crossfolder", "Cross-folder", "XFold",
                        "Wavefolds two inputs together",
                        0.0f, metapatch_cost_fx_crossfolder, crossfolder_params, crossfolder_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 22, metapatch_fx_type_codes[22], "ringmod", "Ring modulator", "RingMod",
                        "Ring-modulates two inputs together",
                        0.0f, metapatch_cost_fx_ringmod, ringmod_params, ringmod_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 23, metapatch_fx_type_codes[23], "xormod", "XOR modulator", "XOR",
                        "XORs two inputs together bit by bit",
                        0.0f, metapatch_cost_fx_xormod, xormod_params, xormod_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 24, metapatch_fx_type_codes[24], "cmpmod", "CMP modulator", "CMP",
                        "Cross-modulates two inputs with digital comparison operators",
                        0.0f, metapatch_cost_fx_cmpmod, cmpmod_params, cmpmod_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 25, metapatch_fx_type_codes[25], "chorus", "Chorus", "Chorus",
                        "Thickens the input",
                        4.2f, nullptr, chorus_params, chorus_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 26, metapatch_fx_type_codes[26], "phaser", "Phaser", "Phaser",
                        "Six-stage phase shifter",
                        4.6f, nullptr, phaser_params, phaser_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 27, metapatch_fx_type_codes[27], "pitch_shifter", "Pitch-shifter", "PShiftr",
                        "Transposes the input",
                        11.0f, nullptr, pitch_shifter_params, pitch_shifter_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 28, metapatch_fx_type_codes[28], "rotary_speaker", "Rotary speaker", "Rotary",
                        "Simulation of a rotary speaker",
                        5.4f, nullptr, rotary_speaker_params, rotary_speaker_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 29, metapatch_fx_type_codes[29], "fm_operator", "FM Operator", "FM Op",
                        "An oscillator that can be used to build complex FM structures",
                        0.0f, metapatch_cost_fx_fm_operator, fm_operator_params, fm_operator_dest, fm_operator_extra),
    metapatch_make_type(METAPATCH_SECTION_FX, 30, metapatch_fx_type_codes[30], "delay", "Delay", "Delay",
                        "Delay line with feedback and damping",
                        4.4f, nullptr, delay_params, delay_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 31, metapatch_fx_type_codes[31], "delay_sync", "Delay (sync)", "Delay.S",
                        "Delay line with feedback and damping (synced to the tempo)",
                        4.4f, nullptr, delay_sync_params, delay_sync_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 32, metapatch_fx_type_codes[32], "pingpong_delay", "Ping-pong delay", "PngDly",
                        "Ping-pong stereo delay line (uses both buses)",
                        7.2f, nullptr, pingpong_delay_params, pingpong_delay_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 33, metapatch_fx_type_codes[33], "pingpong_delay_sync", "Ping-pong delay (sync)", "PingDlS",
                        "Ping-pong stereo delay line (uses both buses, synced to the tempo)",
                        7.2f, nullptr, pingpong_delay_sync_params, pingpong_delay_sync_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 34, metapatch_fx_type_codes[34], "reverb", "Reverb", "Reverb",
                        "Mono reverberation effect",
                        13.0f, nullptr, reverb_params, reverb_dest),
    metapatch_make_type(METAPATCH_SECTION_FX, 35, metapatch_fx_type_codes[35], "granular_processor", "Granular processor", "Grains",
                        "Creates audio textures by combining short segments of the input",
                        0.0f, metapatch_cost_fx_granular_processor, granular_processor_params, granular_processor_dest),
};

