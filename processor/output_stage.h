#pragma once
// The engine block's output stage: the gain curve applied to the MIDI volume,
// the outputs' DC blocker, the standalone application's soft clipper and
// the knee that keeps its ceiling after the rate conversion.
#include "base/dsp_math.h"
#include "base/tables.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// At a device rate other than 48 kHz the converter rebuilds the wave between
// the clipper's samples, and a clipped wave's band-limited peaks stand up to
// about 1 dB over them (1.13 after a loud chord's strike). A knee bends what
// passes 0.95 under the clipper's ceiling of 1 along the clipper's own curve
// (slope 1 where it starts, 0 where it meets the ceiling); everything under
// the knee stays as it was.
constexpr float SYNTH_OUTPUT_KNEE = 0.95f;

inline float synth_output_knee(float x)
{
    const float a = std::fabs(x);
    if (!(a > SYNTH_OUTPUT_KNEE))
        return x;
    constexpr float width = 1.0f - SYNTH_OUTPUT_KNEE;
    const float y = std::fmin(SYNTH_OUTPUT_KNEE + width * synth_dsp_soft_clip((a - SYNTH_OUTPUT_KNEE) / width), 1.0f);
    return x < 0.0f ? -y : y;
}

// Kept out of the engine block, whose 48 kHz path it would otherwise reshape.
[[gnu::noinline]] inline void synth_output_knee_block(float* x, int count)
{
    for (int i = 0; i < count; ++i)
        x[i] = synth_output_knee(x[i]);
}

// The outputs are AC-coupled, as the instrument's are: a first-order high-pass
// at 10 Hz per channel takes out the constant offset that some models carry
// by their nature (a narrow pulse, a reed's or a lip's mean pressure), which
// would eat a chord's headroom and thump where a note starts and ends. At
// 5 Hz the offset's swell and fall with each note still left up to 2.4 % of
// a note's energy below 20 Hz; at 10 Hz under 1 %, and a 30 Hz bass loses
// 0.46 dB (40 Hz 0.26 dB).
struct synth_output_dc_blocker_t
{
    float x1 = 0.0f, y1 = 0.0f; // last input and output
};

constexpr float SYNTH_OUTPUT_DC_POLE = 0.99869186f; // exp(-2 pi 10 / 48000)

// Once the input has gone quiet the tail ends at exact 0 (from 180 dB under
// full scale, within about 0.3 s of an offset of 0.05) rather than decaying
// for seconds through the denormals.
inline void synth_output_dc_store(synth_output_dc_blocker_t* state, float x1, float y1)
{
    if (std::fabs(y1) < 1e-9f && x1 == 0.0f)
        y1 = 0.0f;
    state->x1 = x1;
    state->y1 = y1;
}

// Samples [from, count) of one channel, its last input and output carried.
inline void synth_output_dc_run(float* x, int from, int count, float& x1, float& y1)
{
    for (int i = from; i < count; ++i)
    {
        const float y = x[i] - x1 + SYNTH_OUTPUT_DC_POLE * y1;
        x1 = x[i];
        y1 = y;
        x[i] = y;
    }
}

inline void synth_output_block_dc(synth_output_dc_blocker_t* state, float* x, int count)
{
    float x1 = state->x1, y1 = state->y1;
    synth_output_dc_run(x, 0, count, x1, y1);
    synth_output_dc_store(state, x1, y1);
}

// Both channels at once, each as synth_output_block_dc gives it: the two
// recursions side by side in the lanes of one vector, four frames a step
// (the differences x[i] - x[i - 1] taken four at a time), the frames past a
// multiple of four one channel at a time.
inline void synth_output_block_dc_stereo(synth_output_dc_blocker_t* state, float* left, float* right, int count)
{
    float x1[2] = {state[0].x1, state[1].x1}, y1[2] = {state[0].y1, state[1].y1};
    int i = 0;
#if defined(__SSE2__)
    if (count >= 4)
    {
        const __m128 pole = _mm_set1_ps(SYNTH_OUTPUT_DC_POLE);
        __m128 y = _mm_setr_ps(y1[0], y1[1], 0.0f, 0.0f); // lanes 0 and 1: left, right
        __m128 last_l = _mm_set_ps(x1[0], 0.0f, 0.0f, 0.0f), last_r = _mm_set_ps(x1[1], 0.0f, 0.0f, 0.0f);
        // (last[3], x[0], x[1], x[2]): each input's predecessor.
        auto previous = [](__m128 last, __m128 x) {
            const __m128 t = _mm_shuffle_ps(last, x, _MM_SHUFFLE(0, 0, 3, 3));
            return _mm_shuffle_ps(t, x, _MM_SHUFFLE(2, 1, 2, 0));
        };
        for (; i + 4 <= count; i += 4)
        {
            const __m128 xl = _mm_loadu_ps(left + i), xr = _mm_loadu_ps(right + i);
            const __m128 dl = _mm_sub_ps(xl, previous(last_l, xl));
            const __m128 dr = _mm_sub_ps(xr, previous(last_r, xr));
            last_l = xl;
            last_r = xr;
            const __m128 d01 = _mm_unpacklo_ps(dl, dr); // l0 r0 l1 r1
            const __m128 d23 = _mm_unpackhi_ps(dl, dr); // l2 r2 l3 r3
            const __m128 y0 = _mm_add_ps(d01, _mm_mul_ps(pole, y));
            const __m128 y1v = _mm_add_ps(_mm_movehl_ps(d01, d01), _mm_mul_ps(pole, y0));
            const __m128 y2 = _mm_add_ps(d23, _mm_mul_ps(pole, y1v));
            y = _mm_add_ps(_mm_movehl_ps(d23, d23), _mm_mul_ps(pole, y2));
            const __m128 y01 = _mm_movelh_ps(y0, y1v), y23 = _mm_movelh_ps(y2, y);
            _mm_storeu_ps(left + i, _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(right + i, _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(3, 1, 3, 1)));
        }
        y1[0] = _mm_cvtss_f32(y);
        y1[1] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
        x1[0] = _mm_cvtss_f32(_mm_shuffle_ps(last_l, last_l, _MM_SHUFFLE(3, 3, 3, 3)));
        x1[1] = _mm_cvtss_f32(_mm_shuffle_ps(last_r, last_r, _MM_SHUFFLE(3, 3, 3, 3)));
    }
#endif
    synth_output_dc_run(left, i, count, x1[0], y1[0]);
    synth_output_dc_run(right, i, count, x1[1], y1[1]);
    synth_output_dc_store(&state[0], x1[0], y1[0]);
    synth_output_dc_store(&state[1], x1[1], y1[1]);
}
