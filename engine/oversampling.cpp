#include "engine/oversampling.h"

#include "engine/block_ops.h"

namespace {

// First halves of the symmetric 48-tap filters (h[47 - k] = h[k]).

// Each of the four phases sums to 1.0, the filter to 4.0.
constexpr float kUp4[24] = {-0.00060143718f, -0.0011160275f, -0.0015475699f, -0.0012886081f, 0.00027868862f,
    0.0035293428f, 0.0082031563f, 0.013089706f, 0.016001999f, 0.014190746f, 0.0052310387f, -0.011779157f,
    -0.035067387f, -0.059532523f, -0.076999336f, -0.077579021f, -0.05198497f, 0.005703717f, 0.095595986f,
    0.21066606f, 0.33713105f, 0.45666036f, 0.55000877f, 0.60120541f};

// Each of the two phases sums to 1.0.
constexpr float kUp2[24] = {0.0000024496385f, 0.00001475148f, 0.000036347261f, 0.000022654634f, -0.00011721333f,
    -0.00038205172f, -0.00044425018f, 0.00028748851f, 0.0018886612f, 0.0028823251f, 0.00062221836f,
    -0.0056802281f, -0.011332096f, -0.0072906348f, 0.010841421f, 0.032047573f, 0.031213013f, -0.0096575702f,
    -0.073103793f, -0.10004845f, -0.024644559f, 0.16782908f, 0.40865216f, 0.5763607f};

// Newest sample first; the 48 taps sum to 1.00105.
constexpr float kDown2[24] = {0.00167866785f, -0.000388059852f, -0.00231501157f, -0.000417443604f, 0.0034996199f,
    0.00232680445f, -0.00450487994f, -0.00538115902f, 0.00423147436f, 0.00978019182f, -0.00192480139f,
    -0.0146820582f, -0.00373925734f, 0.0191161633f, 0.013547088f, -0.0209994484f, -0.0286740847f, 0.0176619105f,
    0.050747443f, -0.00365622295f, -0.0865580291f, -0.038992703f, 0.184331849f, 0.405837119f};

// The 4x up-sampling prototype divided by 4; the taps sum to 1.0.
constexpr float kDown4[24] = {-0.000150359294f, -0.000279006868f, -0.000386892469f, -0.000322152016f,
    0.0000696721545f, 0.000882335706f, 0.00205078907f, 0.00327242655f, 0.00400049984f, 0.00354768662f,
    0.00130775967f, -0.00294478913f, -0.00876684673f, -0.0148831308f, -0.0192498341f, -0.0193947554f,
    -0.0129962424f, 0.00142592925f, 0.0238989964f, 0.0526665151f, 0.0842827633f, 0.11416509f, 0.137502193f,
    0.150301352f};

static_assert(sizeof kUp4 / sizeof kUp4[0] == 24 && sizeof kUp2 / sizeof kUp2[0] == 24
    && sizeof kDown2 / sizeof kDown2[0] == 24 && sizeof kDown4 / sizeof kDown4[0] == 24);

} // namespace

#define NORVA_MIRROR_24(h)                                                                                             \
    h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], h[10], h[11], h[12], h[13], h[14], h[15], h[16],      \
        h[17], h[18], h[19], h[20], h[21], h[22], h[23], h[23], h[22], h[21], h[20], h[19], h[18], h[17], h[16],      \
        h[15], h[14], h[13], h[12], h[11], h[10], h[9], h[8], h[7], h[6], h[5], h[4], h[3], h[2], h[1], h[0]

const float synth_dsp_upsample_4x_taps[48] = {NORVA_MIRROR_24(kUp4)};
const float synth_dsp_upsample_2x_taps[48] = {NORVA_MIRROR_24(kUp2)};
const float synth_dsp_decimate_4x_taps[48] = {NORVA_MIRROR_24(kDown4)};
const float synth_dsp_decimate_2x_taps[48] = {NORVA_MIRROR_24(kDown2)};

#undef NORVA_MIRROR_24

void synth_dsp_upsample_4x(synth_dsp_upsampler_4x_t* st, const float* input, float* output)
{
    // buf[n + 11] is input n; buf[10 - i] is the i-th newest earlier input.
    float buf[11 + 48];
    for (int i = 0; i < 11; ++i)
        buf[10 - i] = st->history[i];
    for (int n = 0; n < 48; ++n)
        buf[11 + n] = input[n];
    const float* h = synth_dsp_upsample_4x_taps;
    for (int n = 0; n < 48; ++n)
    {
        const float* x = buf + n + 11;
        for (int j = 0; j < 4; ++j)
        {
            float acc = 0.0f;
            for (int t = 0; t < 12; ++t)
                acc += h[4 * t + j] * x[-t];
            output[4 * n + j] = acc;
        }
    }
    for (int i = 0; i < 11; ++i)
        st->history[i] = buf[58 - i];
}

void synth_dsp_upsample_2x(synth_dsp_upsampler_2x_t* st, const float* input, float* output)
{
    float buf[23 + 48];
    for (int i = 0; i < 23; ++i)
        buf[22 - i] = st->history[i];
    for (int n = 0; n < 48; ++n)
        buf[23 + n] = input[n];
    const float* h = synth_dsp_upsample_2x_taps;
    for (int n = 0; n < 48; ++n)
    {
        const float* x = buf + n + 23;
        for (int j = 0; j < 2; ++j)
        {
            float acc = 0.0f;
            for (int t = 0; t < 24; ++t)
                acc += h[2 * t + j] * x[-t];
            output[2 * n + j] = acc;
        }
    }
    for (int i = 0; i < 23; ++i)
        st->history[i] = buf[70 - i];
}

namespace {

template <int R>
void decimate(synth_dsp_decimator_t* st, const float* input, float* output, const float* h)
{
    uint32_t pos = st->position % 48u;
    for (int n = 0; n < 48; ++n)
    {
        for (int r = 0; r < R; ++r)
        {
            const float s = input[R * n + r];
            st->history[pos] = s;
            st->history[pos + 48] = s;
            pos = pos == 0 ? 47 : pos - 1;
        }
        // The newest sample sits just above the next write cell.
        const float* x = st->history + pos + 1;
        float acc = 0.0f;
        for (int k = 0; k < 48; ++k)
            acc += h[k] * x[k];
        output[n] = acc;
    }
    st->position = pos;
}

} // namespace

void synth_dsp_decimate_4x(synth_dsp_decimator_t* st, const float* input, float* output)
{
    decimate<4>(st, input, output, synth_dsp_decimate_4x_taps);
}

// The same samples and the same state as decimate<2>, with the 48 output sums
// run side by side as vector lanes instead of one after another: each sum
// still adds h[k] times the k-th newest sample for k from 0 up.
SYNTH_VECTOR_CLONES void synth_dsp_decimate_2x(synth_dsp_decimator_t* st, const float* __restrict input,
                                               float* __restrict output)
{
    typedef float v8f __attribute__((vector_size(32)));
    constexpr int H = 48; // taps, and cells of the ring
    constexpr int N = SYNTH_BLOCK_SIZE;
    const uint32_t pos0 = st->position % 48u;
    // s[i]: the 47 samples before the block (oldest first), then the 96 new
    // ones. The ring keeps each sample at the cell below the one before it,
    // and the copy of each cell 48 further on lets cells pos0 + 1.. be read
    // without wrapping: older[m] is the (m + 1)-th newest, s[46 - m]. The
    // newest sample of output n is s[48 + 2n]: split into even and odd cells
    // (even[m] = s[2m], odd[m] = s[2m + 1]), each tap reads one run of
    // consecutive values.
    const float* older = st->history + pos0 + 1;
    constexpr int S = (H - 1 + 2 * N + 1) / 2;
    float even[S], odd[S];
    for (int m = 0; m < H / 2; ++m)
        even[m] = older[H - 2 - 2 * m];
    for (int m = H / 2; m < S; ++m)
        even[m] = input[2 * m - (H - 1)];
    for (int m = 0; m < H / 2 - 1; ++m)
        odd[m] = older[H - 3 - 2 * m];
    for (int m = H / 2 - 1; m < S - 1; ++m)
        odd[m] = input[2 * m - (H - 2)];
    odd[S - 1] = 0.0f; // past the last sample, never read
    constexpr int V = N / 8;
    v8f acc[V];
    for (int v = 0; v < V; ++v)
        acc[v] = v8f{};
    const float* h = synth_dsp_decimate_2x_taps;
    for (int j = 0; j < H / 2; ++j)
    {
        // k = 2j reads s[48 - 2j + 2n], k = 2j + 1 reads s[47 - 2j + 2n].
        const float he = h[2 * j], ho = h[2 * j + 1];
        for (int v = 0; v < V; ++v)
        {
            v8f x;
            __builtin_memcpy(&x, even + H / 2 - j + 8 * v, sizeof x);
            acc[v] += he * x;
        }
        for (int v = 0; v < V; ++v)
        {
            v8f x;
            __builtin_memcpy(&x, odd + H / 2 - 1 - j + 8 * v, sizeof x);
            acc[v] += ho * x;
        }
    }
    for (int v = 0; v < V; ++v)
        __builtin_memcpy(output + 8 * v, &acc[v], sizeof acc[v]);
    // The ring as 96 single writes leave it: the last 48 samples, each twice.
    // Sample N + m sits at cell pos0 - m, wrapping below 0 to 47.
    const int p = (int) pos0;
    for (int m = 0; m <= p; ++m)
        st->history[p - m] = input[N + m];
    for (int m = p + 1; m < N; ++m)
        st->history[p + H - m] = input[N + m];
    for (int c = 0; c < H; ++c)
        st->history[H + c] = st->history[c];
    st->position = pos0; // 96 steps down come back to the same cell
}
