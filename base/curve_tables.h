#pragma once
// The modulation curves over 0..1, 65 floats each indexed by x * 63 (entries
// 63 and 64 both 1.0), read with linear interpolation; both symmetric
// (entry i + entry 63 - i = 1). The sigmoid is flat at both ends and steep in
// the middle, the plateau flat around 0.5. Shared by the curve modulators and
// the filter bank's feedback shaping.
extern const float synth_dsp_curve_sigmoid_table[65];
extern const float synth_dsp_curve_plateau_table[65];
