#pragma once
// The engine block's output stage: the gain curve applied to the MIDI volume
// and the standalone application's soft clipper.
#include "base/dsp_math.h"
#include "base/tables.h"

#include <cmath>

// 1.25 x the mean of the log and linear curves at |g| (at most 1), with g's sign.
inline float synth_output_gain(float g)
{
    float x = std::fabs(g);
    if (!(x < 1.0f))
        x = x != x ? 0.0f : 1.0f;
    const float position = x * 63.0f;
    const int i = (int) position;
    const float f = position - (float) i;
    const float lg = synth_dsp_curve_log_table[i] + (synth_dsp_curve_log_table[i + 1] - synth_dsp_curve_log_table[i]) * f;
    const float ln = synth_dsp_curve_linear_table[i]
                     + (synth_dsp_curve_linear_table[i + 1] - synth_dsp_curve_linear_table[i]) * f;
    const float v = 1.25f * ((lg + ln) * 0.5f);
    return g < 0.0f ? -v : v;
}

// Peak-following soft clipper over one block of stereo frames. The envelope
// rises fast (0.05) and falls slowly (0.00002); above 1.0 it lowers the drive.
inline void synth_output_soft_clip(float* envelope, float* left, float* right, int count)
{
    float env = *envelope;
    for (int i = 0; i < count; ++i)
    {
        const float l = left[i], r = right[i];
        float peak = std::fabs(l);
        peak = std::fmax(peak, std::fabs(r));
        peak = std::fmax(peak, std::fabs(r - l));
        const float d = peak - env;
        env += d > 0.0f ? d * 0.05f : d * 0.00002f;
        const float gain = env > 1.0f ? 0.8f / env : 0.8f;
        left[i] = synth_dsp_soft_clip(l * gain);
        right[i] = synth_dsp_soft_clip(r * gain);
    }
    *envelope = env;
}
