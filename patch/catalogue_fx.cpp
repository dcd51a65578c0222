// The effect module types: one record per entry of the `fx_type` list, with every parameter row.
//
// Display cells: the type selector sits in cell 0 and parameter k in cell k, four to a row, unless
// the row names another cell. Parameter help texts are still empty.
#include "patch/catalogue.h"

namespace {

constexpr metapatch_param_row_t none_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
};
constexpr auto none_params = metapatch_make_params(METAPATCH_SECTION_FX, 0, none_rows);

constexpr metapatch_param_row_t modal_resonator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "structure", "Harmonic structure", "STRUCT", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Moves the modes from harmonic (string-like) to inharmonic (bar, plate and bell-like) ratios." },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how strong the high modes are: dull wood to the left, bright metal to the right." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how long the resonator rings after the input stops." },
    { "position", "Position", "POSITION", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets where the input excites the structure, which changes the balance of its modes." },
    { "voices", "Voice count", "VOICES", &metapatch_vt_modal_resonator_voice_count, 1, 0, METAPATCH_CELL_AUTO,
      "Sets how many notes ring on together (1 to 3); each new note moves to the next voice." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch the resonator is tuned to: the played note, the arpeggiator, a chord note, an earlier note or a fixed pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "quality", "Quality", "QUALITY", &metapatch_vt_modal_resonator_quality, 0, 0, METAPATCH_CELL_AUTO,
      "Sets how many modes are computed: more modes sound richer and cost more load." },
};
constexpr auto modal_resonator_params = metapatch_make_params(METAPATCH_SECTION_FX, 1, modal_resonator_rows);
constexpr uint8_t modal_resonator_dest[] = { 2, 3, 4, 5, 6, 7, 10, 11 };

constexpr metapatch_param_row_t string_resonator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "structure", "Structure", "STRUCT", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Adds stiffness and dispersion to the string, from a plain string to a metallic one." },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how bright the string rings." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how long the string rings after the input stops." },
    { "position", "Position", "POSITION", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets where the input excites the string, which cancels some harmonics." },
    { "voices", "Voice count", "VOICES", &metapatch_vt_string_resonator_voice_count, 1, 0, METAPATCH_CELL_AUTO,
      "Sets how many notes ring on together (1 to 3); each new note moves to the next voice." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch the string is tuned to: the played note, the arpeggiator, a chord note, an earlier note or a fixed pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
};
constexpr auto string_resonator_params = metapatch_make_params(METAPATCH_SECTION_FX, 2, string_resonator_rows);
constexpr uint8_t string_resonator_dest[] = { 2, 3, 4, 5, 6, 7, 10, 11 };

constexpr metapatch_param_row_t snare_drum_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "tuning", "Head tuning", "TUNING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the tension of the drum heads, from a deep to a high snare." },
    { "buzz", "Buzz", "BUZZ", &metapatch_vt_default, 25, 1, METAPATCH_CELL_AUTO,
      "Sets how strongly the snare wires buzz against the lower head." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_bidirectional, 114, 1, METAPATCH_CELL_AUTO,
      "Sets how quickly the drum heads stop ringing." },
    { "distance", "Position", "POS", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets where the input strikes the head, from the centre to the rim." },
};
constexpr auto snare_drum_params = metapatch_make_params(METAPATCH_SECTION_FX, 3, snare_drum_rows);
constexpr uint8_t snare_drum_dest[] = { 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t formant_filter_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "vowel", "Vowel", "VOWEL", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sweeps the formant filter through the vowels." },
    { "age", "Age", "AGE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Shifts the formants from a small, young voice toward an old, deep one." },
};
constexpr auto formant_filter_params = metapatch_make_params(METAPATCH_SECTION_FX, 4, formant_filter_rows);
constexpr uint8_t formant_filter_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t comb_filter_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "feedback", "Delay feedback", "FEEDBK", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the comb's feedback; high values ring at the played pitch." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the note whose period sets the comb's delay." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
};
constexpr auto comb_filter_params = metapatch_make_params(METAPATCH_SECTION_FX, 5, comb_filter_rows);
constexpr uint8_t comb_filter_dest[] = { 2, 3, 4, 6, 7 };

// The fine bytes are read as -1..+1 semitone like every other fine byte, so they show as cents
// (`pitch_fine`), not as whole semitones.
constexpr metapatch_param_row_t filter_bank_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the note the four filters are tuned from." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "semitone_1", "Filter 1 Pitch (semitones)", "SEMI1", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Sets filter 1's pitch in semitones from the pitch source." },
    { "semitone_2", "Filter 2 Pitch (semitones)", "SEMI2", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Sets filter 2's pitch in semitones from the pitch source." },
    { "semitone_3", "Filter 3 Pitch (semitones)", "SEMI3", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Sets filter 3's pitch in semitones from the pitch source." },
    { "semitone_4", "Filter 4 Pitch (semitones)", "SEMI4", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Sets filter 4's pitch in semitones from the pitch source." },
    { "fine_1", "Filter 1 Pitch (fine)", "FINE1", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Fine-tunes filter 1's pitch." },
    { "fine_2", "Filter 2 Pitch (fine)", "FINE2", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Fine-tunes filter 2's pitch." },
    { "fine_3", "Filter 3 Pitch (fine)", "FINE3", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Fine-tunes filter 3's pitch." },
    { "fine_4", "Filter 4 Pitch (fine)", "FINE4", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Fine-tunes filter 4's pitch." },
    { "resonance_1", "Filter 1 Resonance", "RESO1", &metapatch_vt_default, 32, 0, METAPATCH_CELL_AUTO,
      "Sets the resonance of filter 1: higher values give a narrower, ringing band." },
    { "resonance_2", "Filter 2 Resonance", "RESO2", &metapatch_vt_default, 32, 0, METAPATCH_CELL_AUTO,
      "Sets the resonance of filter 2: higher values give a narrower, ringing band." },
    { "resonance_3", "Filter 3 Resonance", "RESO3", &metapatch_vt_default, 32, 0, METAPATCH_CELL_AUTO,
      "Sets the resonance of filter 3: higher values give a narrower, ringing band." },
    { "resonance_4", "Filter 4 Resonance", "RESO4", &metapatch_vt_default, 32, 0, METAPATCH_CELL_AUTO,
      "Sets the resonance of filter 4: higher values give a narrower, ringing band." },
    { "level_1", "Filter 1 Gain", "GAIN1", &metapatch_vt_gain, 32, 0, METAPATCH_CELL_AUTO,
      "Sets the gain of filter 1's band in the mix." },
    { "level_2", "Filter 2 Gain", "GAIN2", &metapatch_vt_gain, 32, 0, METAPATCH_CELL_AUTO,
      "Sets the gain of filter 2's band in the mix." },
    { "level_3", "Filter 3 Gain", "GAIN3", &metapatch_vt_gain, 32, 0, METAPATCH_CELL_AUTO,
      "Sets the gain of filter 3's band in the mix." },
    { "level_4", "Filter 4 Gain", "GAIN4", &metapatch_vt_gain, 32, 0, METAPATCH_CELL_AUTO,
      "Sets the gain of filter 4's band in the mix." },
};
constexpr auto filter_bank_params = metapatch_make_params(METAPATCH_SECTION_FX, 6, filter_bank_rows);
constexpr uint8_t filter_bank_dest[] = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };

constexpr metapatch_param_row_t filter_svf_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, 3,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "mode", "Filter mode", "MODE", &metapatch_vt_filter_svf_mode, 0, 0, 4,
      "Chooses the filter's response: low-pass, high-pass, band-pass or notch." },
    { "cutoff", "Cutoff frequency", "CUTOFF", &metapatch_vt_filter_cutoff, 64, 1, 5,
      "Sets the cutoff frequency of the filter." },
    { "resonance", "Resonance", "RESO", &metapatch_vt_default, 0, 1, 6,
      "Emphasises the frequencies around the cutoff; high values ring." },
    { "keyfollow", "Keyfollow", "K.FOLLOW", &metapatch_vt_keyfollow, 64, 0, 7,
      "Sets how much the cutoff follows the played pitch (centre: not at all)." },
};
constexpr auto filter_svf_params = metapatch_make_params(METAPATCH_SECTION_FX, 7, filter_svf_rows);
constexpr uint8_t filter_svf_dest[] = { 2, 4, 5, 6 };

constexpr metapatch_param_row_t filter_ladder_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, 3,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "mode", "Filter mode", "MODE", &metapatch_vt_filter_ladder_mode, 0, 0, 4,
      "Chooses the filter's response: low-pass, high-pass, band-pass or notch and its slope." },
    { "cutoff", "Cutoff frequency", "CUTOFF", &metapatch_vt_filter_cutoff, 64, 1, 5,
      "Sets the cutoff frequency of the filter." },
    { "resonance", "Resonance", "RESO", &metapatch_vt_default, 0, 1, 6,
      "Emphasises the frequencies around the cutoff; high values ring." },
    { "keyfollow", "Keyfollow", "K.FOLLOW", &metapatch_vt_keyfollow, 64, 0, 7,
      "Sets how much the cutoff follows the played pitch (centre: not at all)." },
};
constexpr auto filter_ladder_params = metapatch_make_params(METAPATCH_SECTION_FX, 8, filter_ladder_rows);
constexpr uint8_t filter_ladder_dest[] = { 2, 4, 5, 6 };

constexpr metapatch_param_row_t simple_eq_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "low_pass", "Low-pass", "LOWPASS", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Sets the cutoff of the one-pole low-pass filter that softens the highs." },
    { "high_pass", "High-pass", "HIPASS", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Sets the cutoff of the one-pole high-pass filter that thins out the lows." },
    { "peak", "Peak frequency", "PEAKFRQ", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets the frequency of the peaking band." },
    { "peak_q", "Peak Q", "PEAK.Q", &metapatch_vt_default, 0, 0, 10,
      "Sets the width of the peaking band: wide to the left, narrow to the right." },
    { "peak_gain", "Peak gain", "PEAKGAIN", &metapatch_vt_default, 64, 0, 11,
      "Boosts (right of centre) or cuts (left of centre) the peaking band." },
};
constexpr auto simple_eq_params = metapatch_make_params(METAPATCH_SECTION_FX, 9, simple_eq_rows);
constexpr uint8_t simple_eq_dest[] = { 2, 3, 4, 5, 6, 7, 8 };

constexpr metapatch_param_row_t vca_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "level", "Level", "LEVEL", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the gain applied to the bus (it only attenuates)." },
};
constexpr auto vca_params = metapatch_make_params(METAPATCH_SECTION_FX, 10, vca_rows);
constexpr uint8_t vca_dest[] = { 2 };

constexpr metapatch_param_row_t tremolo_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "speed", "Rotation speed", "SPEED", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the speed of the periodic level change." },
    { "amount", "Amount", "AMOUNT", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the depth of the periodic level change." },
};
constexpr auto tremolo_params = metapatch_make_params(METAPATCH_SECTION_FX, 11, tremolo_rows);
constexpr uint8_t tremolo_dest[] = { 2, 3 };

constexpr metapatch_param_row_t noise_gate_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "sidechain", "Sidechain", "SIDE", &metapatch_vt_boolean, 0, 0, METAPATCH_CELL_AUTO,
      "When on, the gate listens to the other bus instead of the bus it gates." },
    { "threshold", "Threshold level", "THRESH", &metapatch_vt_compressor_threshold, 64, 0, METAPATCH_CELL_AUTO,
      "Sets the level below which the gate closes." },
    { "attack", "Attack time", "ATTACK", &metapatch_vt_noise_gate_attack_time, 4, 0, METAPATCH_CELL_AUTO,
      "Sets how fast the gate opens." },
    { "hold", "Hold time", "HOLD", &metapatch_vt_noise_gate_hold_time, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how long the gate stays open after the signal falls below the threshold." },
    { "release", "Release time", "RELEASE", &metapatch_vt_noise_gate_release_time, 89, 0, METAPATCH_CELL_AUTO,
      "Sets how fast the gate closes." },
    { "hysteresis", "Hysteresis amount", "HYSTER", &metapatch_vt_noise_gate_hysteresis, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how far below the threshold the signal must fall before the gate closes, against chattering." },
    { "attenuation", "Attenuation level", "ATTEN", &metapatch_vt_compressor_threshold, 0, 0, METAPATCH_CELL_AUTO,
      "Sets how far the closed gate turns the signal down." },
    { "inverted", "Invert", "INVERT", &metapatch_vt_boolean, 0, 0, METAPATCH_CELL_AUTO,
      "When on, the gate turns down loud parts instead of quiet ones." },
    { "lookahead", "Lookahead time", "LOOKAHD", &metapatch_vt_noise_gate_lookahead, 0, 0, METAPATCH_CELL_AUTO,
      "Delays the signal so the gate opens before a sharp attack, at the cost of latency." },
};
constexpr auto noise_gate_params = metapatch_make_params(METAPATCH_SECTION_FX, 12, noise_gate_rows);
constexpr uint8_t noise_gate_dest[] = { 2, 4, 5, 6, 7, 8, 9 };

constexpr metapatch_param_row_t compressor_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "sidechain", "Sidechain", "SIDE", &metapatch_vt_boolean, 0, 0, METAPATCH_CELL_AUTO,
      "When on, the compressor listens to the other bus instead of the bus it compresses." },
    { "threshold", "Threshold level", "THRESH", &metapatch_vt_compressor_threshold, 95, 0, METAPATCH_CELL_AUTO,
      "Sets the level above which the compressor turns the signal down." },
    { "ratio", "Compression ratio", "RATIO", &metapatch_vt_compressor_ratio, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how strongly levels above the threshold are reduced." },
    { "attack", "Attack time", "ATTACK", &metapatch_vt_compressor_attack_time, 4, 0, METAPATCH_CELL_AUTO,
      "Sets how fast the compressor reacts to a rising level." },
    { "release", "Release time", "RELEASE", &metapatch_vt_compressor_release_time, 32, 0, METAPATCH_CELL_AUTO,
      "Sets how fast the compressor lets go when the level falls." },
    { "knee_width", "Knee width", "KNEE", &metapatch_vt_compressor_knee_width, 0, 0, METAPATCH_CELL_AUTO,
      "Sets how gradually compression sets in around the threshold." },
    { "makeup_gain", "Makeup gain", "MAKEUP", &metapatch_vt_compressor_makeup_gain, 0, 1, METAPATCH_CELL_AUTO,
      "Adds gain after compression to bring the level back up." },
    { "lookahead", "Lookahead time", "LOOKAHD", &metapatch_vt_compressor_lookahead, 0, 0, METAPATCH_CELL_AUTO,
      "Delays the signal so the compressor reacts before a sharp attack, at the cost of latency." },
};
constexpr auto compressor_params = metapatch_make_params(METAPATCH_SECTION_FX, 13, compressor_rows);
constexpr uint8_t compressor_dest[] = { 2, 4, 5, 6, 7, 8, 9 };

constexpr metapatch_param_row_t booster_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "sensitivity", "Sensitivity", "SENS", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the level the booster aims at." },
    { "boost", "Boost amount", "BOOST", &metapatch_vt_booster_amount, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how strongly the booster compresses the signal, taming peaks or lifting quiet parts." },
};
constexpr auto booster_params = metapatch_make_params(METAPATCH_SECTION_FX, 14, booster_rows);
constexpr uint8_t booster_dest[] = { 2, 3 };

constexpr metapatch_param_row_t crossfader_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "mix", "Mix", "MIX", &metapatch_vt_default, 64, 1, 3,
      "Cross-fades at constant power between this bus and the other bus; the result replaces this bus." },
};
constexpr auto crossfader_params = metapatch_make_params(METAPATCH_SECTION_FX, 15, crossfader_rows);
constexpr uint8_t crossfader_dest[] = { 2 };

constexpr metapatch_param_row_t crossfader_drive_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, METAPATCH_CELL_AUTO,
      "Drives this bus into saturation before the cross-fade." },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6,
      "Drives the other bus into saturation before the cross-fade." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 127, 0, 7,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "mix", "Mix", "MIX", &metapatch_vt_default, 64, 1, 3,
      "Cross-fades between the two saturated buses; the result replaces this bus." },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5,
      "Runs the non-linear part at 2x or 4x the engine rate to reduce aliasing, at a higher load." },
};
constexpr auto crossfader_drive_params = metapatch_make_params(METAPATCH_SECTION_FX, 16, crossfader_drive_rows);
constexpr uint8_t crossfader_drive_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t rotary_speaker_stereo_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "input_bus", "Bus for input", "IN.BUS", &metapatch_vt_bus_with_both, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the input of the rotary speaker: both buses summed, the Main bus or the Aux bus; the output goes to both buses." },
    { "speed", "Rotation speed", "SPEED", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the rotation speed of the horn and drum, from slow (chorale) to fast (tremolo)." },
    { "amount", "Amount", "AMOUNT", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the depth of the rotary speaker's level and pitch movement." },
};
constexpr auto rotary_speaker_stereo_params = metapatch_make_params(METAPATCH_SECTION_FX, 17, rotary_speaker_stereo_rows);
constexpr uint8_t rotary_speaker_stereo_dest[] = { 2, 3 };

constexpr metapatch_param_row_t saturating_amplifier_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2,
      "Sets the amplifier's input gain into the soft clipper; the output is compensated." },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, METAPATCH_CELL_AUTO,
      "Runs the non-linear part at 2x or 4x the engine rate to reduce aliasing, at a higher load." },
};
constexpr auto saturating_amplifier_params = metapatch_make_params(METAPATCH_SECTION_FX, 18, saturating_amplifier_rows);
constexpr uint8_t saturating_amplifier_dest[] = { 2, 3 };

constexpr metapatch_param_row_t drive_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "drive", "Drive", "DRIVE", &metapatch_vt_default, 64, 1, 2,
      "Sets how hard the signal is saturated; the output level stays about the same." },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, METAPATCH_CELL_AUTO,
      "Runs the non-linear part at 2x or 4x the engine rate to reduce aliasing, at a higher load." },
};
constexpr auto drive_params = metapatch_make_params(METAPATCH_SECTION_FX, 19, drive_rows);
constexpr uint8_t drive_dest[] = { 2, 3 };

constexpr metapatch_param_row_t bitcrusher_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "depth", "Depth", "DEPTH", &metapatch_vt_bitcrusher_depth, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the number of bits the signal keeps." },
    { "reduction", "Sample rate reduction", "SR.REDUC", &metapatch_vt_bitcrusher_reduction, 0, 0, METAPATCH_CELL_AUTO,
      "Lowers the sample rate by holding samples, adding metallic aliasing." },
};
constexpr auto bitcrusher_params = metapatch_make_params(METAPATCH_SECTION_FX, 20, bitcrusher_rows);
constexpr uint8_t bitcrusher_dest[] = { 2, 3, 4 };

constexpr metapatch_param_row_t crossfolder_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2,
      "Drives this bus into saturation before the two buses are combined." },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6,
      "Drives the other bus into saturation before the two buses are combined." },
    { "fold", "Wavefold amount", "FOLD", &metapatch_vt_default, 64, 1, 4,
      "Sets how hard the combined buses are folded back on themselves." },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5,
      "Runs the non-linear part at 2x or 4x the engine rate to reduce aliasing, at a higher load." },
};
constexpr auto crossfolder_params = metapatch_make_params(METAPATCH_SECTION_FX, 21, crossfolder_rows);
constexpr uint8_t crossfolder_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t ringmod_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2,
      "Drives this bus into saturation before the two buses are combined." },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6,
      "Drives the other bus into saturation before the two buses are combined." },
    { "boost", "Gain boost", "BOOST", &metapatch_vt_default, 64, 1, 4,
      "Boosts the product of the two buses." },
    { "analog", "Analog", "ANALOG", &metapatch_vt_boolean, 0, 1, 7,
      "When on, the buses are multiplied through a diode model instead of digitally." },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5,
      "Runs the non-linear part at 2x or 4x the engine rate to reduce aliasing, at a higher load." },
};
constexpr auto ringmod_params = metapatch_make_params(METAPATCH_SECTION_FX, 22, ringmod_rows);
constexpr uint8_t ringmod_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t xormod_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2,
      "Drives this bus into saturation before the two buses are combined." },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6,
      "Drives the other bus into saturation before the two buses are combined." },
    { "bits", "Bits to XOR", "BITS", &metapatch_vt_default, 64, 1, 4,
      "Sets how many bits of the two buses are XOR-ed, blended with their sum." },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5,
      "Runs the non-linear part at 2x or 4x the engine rate to reduce aliasing, at a higher load." },
};
constexpr auto xormod_params = metapatch_make_params(METAPATCH_SECTION_FX, 23, xormod_rows);
constexpr uint8_t xormod_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t cmpmod_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, 3,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, 2,
      "Drives this bus into saturation before the two buses are combined." },
    { "gain2", "Gain 2", "GAIN2", &metapatch_vt_gain, 32, 1, 6,
      "Drives the other bus into saturation before the two buses are combined." },
    { "comparison_operator", "Operator", "OP", &metapatch_vt_default, 64, 1, 4,
      "Morphs through four comparisons of the two buses, each giving a different pulse pattern." },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, 5,
      "Runs the non-linear part at 2x or 4x the engine rate to reduce aliasing, at a higher load." },
};
constexpr auto cmpmod_params = metapatch_make_params(METAPATCH_SECTION_FX, 24, cmpmod_rows);
constexpr uint8_t cmpmod_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t chorus_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "time", "Delay time", "TIME", &metapatch_vt_chorus_time, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the length of the delay line the chorus modulates." },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Feeds the delayed signal back into the line, towards a flanger." },
    { "modulation_rate", "Modulation rate", "MOD.RATE", &metapatch_vt_chorus_rate, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the speed of the LFO that moves the delay time." },
    { "modulation_amount", "Modulation amount", "MOD.AMT", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how far the LFO moves the delay time." },
};
constexpr auto chorus_params = metapatch_make_params(METAPATCH_SECTION_FX, 25, chorus_rows);
constexpr uint8_t chorus_dest[] = { 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t phaser_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "rate", "Rate", "RATE", &metapatch_vt_chorus_rate, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the speed of the sweep of the six all-pass stages." },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Feeds the phaser's output back into its input for sharper notches." },
};
constexpr auto phaser_params = metapatch_make_params(METAPATCH_SECTION_FX, 26, phaser_rows);
constexpr uint8_t phaser_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t pitch_shifter_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "pitch", "Pitch", "PITCH", &metapatch_vt_pitch_octave, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the transposition, up to an octave up or down." },
    { "time", "Window time", "TIME", &metapatch_vt_pitch_shifter_time, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the length of the pitch shifter's window: short is smooth for small shifts, long reduces flutter." },
};
constexpr auto pitch_shifter_params = metapatch_make_params(METAPATCH_SECTION_FX, 27, pitch_shifter_rows);
constexpr uint8_t pitch_shifter_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t rotary_speaker_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "speed", "Rotation speed", "SPEED", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the rotation speed of the horn and drum, from slow (chorale) to fast (tremolo)." },
    { "amount", "Amount", "AMOUNT", &metapatch_vt_fx_dry_wet, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the depth of the rotary speaker's level and pitch movement." },
};
constexpr auto rotary_speaker_params = metapatch_make_params(METAPATCH_SECTION_FX, 28, rotary_speaker_rows);
constexpr uint8_t rotary_speaker_dest[] = { 2, 3 };

constexpr metapatch_param_row_t fm_operator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus that modulates the operator and that its output replaces." },
    { "modulation_index", "Modulation index", "MOD.IDX", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how strongly the bus modulates the operator's frequency." },
    { "scale", "Modulation scale", "SCALE", &metapatch_vt_fm_operator_scale, 8, 1, METAPATCH_CELL_AUTO,
      "Sets the range of the modulation index." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_va_waveform, 0, 1, METAPATCH_CELL_AUTO,
      "Morphs the operator's wave from sine through triangle, sawtooth and square to a narrow pulse." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the note the operator is tuned to." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "selfmod", "Self-modulation", "SELFMOD", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Feeds the operator's own output back into its frequency, making the wave brighter and noisier." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Lowers the modulation index toward higher notes, so high notes sound less bright." },
    { "through_zero", "Through-zero", "THRUZERO", &metapatch_vt_boolean, 1, 0, METAPATCH_CELL_AUTO,
      "When on, strong modulation can drive the frequency below zero (the wave runs backward)." },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_oversampling, 0, 0, METAPATCH_CELL_AUTO,
      "Runs the non-linear part at 2x or 4x the engine rate to reduce aliasing, at a higher load." },
};
constexpr auto fm_operator_params = metapatch_make_params(METAPATCH_SECTION_FX, 29, fm_operator_rows);
constexpr uint8_t fm_operator_dest[] = { 32, 2, 3, 4, 6, 7, 8, 9 };
constexpr metapatch_extra_destination_t fm_operator_extra[] = {
    { "expression", "Expression", "Expr", "Scales the operator's output level; mapped here, a source shapes its loudness.", &metapatch_vt_default },
};

constexpr metapatch_param_row_t delay_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "time", "Delay time", "TIME", &metapatch_vt_delay_time, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the time between echoes." },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how much of each echo is fed back, and so how many echoes follow." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how much each echo loses its high frequencies." },
};
constexpr auto delay_params = metapatch_make_params(METAPATCH_SECTION_FX, 30, delay_rows);
constexpr uint8_t delay_dest[] = { 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t delay_sync_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "time", "Delay time", "TIME", &metapatch_vt_time_sync, 6, 1, METAPATCH_CELL_AUTO,
      "Sets the time between echoes as a division of the tempo." },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how much of each echo is fed back, and so how many echoes follow." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how much each echo loses its high frequencies." },
};
constexpr auto delay_sync_params = metapatch_make_params(METAPATCH_SECTION_FX, 31, delay_sync_rows);
constexpr uint8_t delay_sync_dest[] = { 2, 3, 5, 6 };

constexpr metapatch_param_row_t pingpong_delay_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of both buses enters the echoes." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "balance", "Bus balance", "BALANCE", &metapatch_vt_bus_balance, 0, 0, METAPATCH_CELL_AUTO,
      "Sets how much of each bus feeds the echoes: only the Main bus fully left, both at the centre, only the Aux bus fully right." },
    { "time", "Delay time", "TIME", &metapatch_vt_delay_time, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the time between echoes." },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how much of each echo is fed back, and so how many echoes follow." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how much each echo loses its high frequencies." },
};
constexpr auto pingpong_delay_params = metapatch_make_params(METAPATCH_SECTION_FX, 32, pingpong_delay_rows);
constexpr uint8_t pingpong_delay_dest[] = { 1, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t pingpong_delay_sync_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of both buses enters the echoes." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "balance", "Bus balance", "BALANCE", &metapatch_vt_bus_balance, 0, 0, METAPATCH_CELL_AUTO,
      "Sets how much of each bus feeds the echoes: only the Main bus fully left, both at the centre, only the Aux bus fully right." },
    { "time", "Delay time", "TIME", &metapatch_vt_time_sync, 6, 1, METAPATCH_CELL_AUTO,
      "Sets the time between echoes as a division of the tempo." },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how much of each echo is fed back, and so how many echoes follow." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how much each echo loses its high frequencies." },
};
constexpr auto pingpong_delay_sync_params = metapatch_make_params(METAPATCH_SECTION_FX, 33, pingpong_delay_sync_rows);
constexpr uint8_t pingpong_delay_sync_dest[] = { 1, 2, 3, 5, 6 };

constexpr metapatch_param_row_t reverb_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "time", "Time", "TIME", &metapatch_vt_default, 38, 1, METAPATCH_CELL_AUTO,
      "Sets how long the reverb tail lasts." },
    { "diffusion", "Diffusion", "DIFF", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how quickly the echoes blur into a smooth tail." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how quickly high frequencies die away in the tail." },
};
constexpr auto reverb_params = metapatch_make_params(METAPATCH_SECTION_FX, 34, reverb_rows);
constexpr uint8_t reverb_dest[] = { 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t granular_processor_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_fx_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the effect of this slot; None passes both buses through unchanged." },
    { "bus", "Bus", "BUS", &metapatch_vt_bus, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the bus this effect processes: the Main bus or the Aux bus." },
    { "send", "Send", "SEND", &metapatch_vt_default, 127, 0, METAPATCH_CELL_AUTO,
      "Sets how much of the bus enters the effect; the dry signal passes unchanged." },
    { "dry_wet", "Dry/wet", "DRY/WET", &metapatch_vt_fx_dry_wet, 64, 0, METAPATCH_CELL_AUTO,
      "Balances the untouched input (dry) against the processed signal (wet)." },
    { "position", "Position", "POS", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how far back in the recorded input the grains are taken from." },
    { "size", "Grain size", "SIZE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the length of each grain." },
    { "density", "Grain density", "DENSITY", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how often new grains start." },
    { "random", "Randomize grains", "RANDOM", &metapatch_vt_boolean, 0, 0, 12,
      "When on, grains start at random times and positions." },
    { "shape", "Grain shape", "SHAPE", &metapatch_vt_default, 13, 1, METAPATCH_CELL_AUTO,
      "Sets the grain envelope, from a sharp-edged to a smooth bell-shaped window." },
    { "diffusion", "Diffusion", "DIFF", &metapatch_vt_default, 0, 0, METAPATCH_CELL_AUTO,
      "Smears the grains through a diffuser for a softer texture." },
    { "reverse", "Reverse grains", "REVERSE", &metapatch_vt_boolean, 0, 0, METAPATCH_CELL_AUTO,
      "When on, grains play backward." },
    { "pitch", "Pitch", "PITCH", &metapatch_vt_pitch_octave, 64, 1, METAPATCH_CELL_AUTO,
      "Transposes the grains, up to an octave up or down." },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 0, 1, 7,
      "Feeds the grain output back into the recording." },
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

