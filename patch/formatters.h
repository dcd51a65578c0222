#pragma once
// Display texts of parameter values: one formatter per continuous value type, and the describer of
// `value_source`. Each formatter writes like snprintf into (buffer, size) and returns what snprintf returns.
#include "patch/catalogue.h"

constexpr int METAPATCH_FORMATTER_COUNT = 57;

int metapatch_format_default(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_macro(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_volume(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_25percent(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_bidirectional(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_pan(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_pitch_semitone(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_pitch_fine(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_pitch_octave(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_filter_cutoff(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_counter_steps(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_envelope_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_delay_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_chorus_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_chorus_rate(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_pitch_shifter_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_glide_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_gain(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_keyfollow(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_lfo_rate(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_slow_lfo_period(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_mapping_amount(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_envelope_shape(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_lfo_fade(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_curve_amount(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_zarni_wtbl_wavetable(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_arpeggiator_offset(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_arpeggiator_swing(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_arpeggiator_gate(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_va_waveform(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_fm_operator_scale(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_booster_amount(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_compressor_threshold(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_compressor_ratio(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_compressor_knee_width(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_compressor_makeup_gain(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_compressor_attack_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_compressor_release_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_noise_gate_hysteresis(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_noise_gate_attack_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_noise_gate_hold_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_noise_gate_release_time(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_tonewheel_organ_drawbar(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_fx_dry_wet(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_logistic_map_r(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_tent_map_mu(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_chaotic_map_equation(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_cellular_automaton_rule(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_cellular_automaton_initial_state(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_cellular_automaton_cell(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_euclidean_sequencer_steps(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_euclidean_sequencer_proportion(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_hexadecimal_sequencer_digit(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_bouncing_ball_initial_height(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_bitcrusher_depth(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_bitcrusher_reduction(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);
int metapatch_format_bus_balance(char* buffer, size_t size, uint8_t v, metapatch_param_coords_t coords, const metapatch_patch_t* patch);

void metapatch_describe_value_source(metapatch_value_source_description_t* out, uint8_t source, const metapatch_patch_t* patch);
