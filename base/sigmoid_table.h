#pragma once
// The sigmoid modulation curve over 0..1, 65 floats indexed by x * 63 (entries
// 63 and 64 both 1.0), read with linear interpolation: flat at both ends,
// steep in the middle, symmetric (entry i + entry 63 - i = 1).
extern const float synth_dsp_curve_sigmoid_table[65];
