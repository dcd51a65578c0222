#include "dsp/mod/chaos.h"

#include "base/tables.h"

#include <cmath>

namespace {

constexpr float logistic_r[10] = {2.0f,       2.5f,       3.0f,       3.4494901f, 3.54409f,
                                  3.54409f,   3.5699501f, 3.8284299f, 3.9999001f, 3.9999001f};
constexpr float tent_mu[4] = {1.0f, 1.4142135f, 1.999f, 1.999f};

// The reset (byte 1) of every map.
bool reset_fired(const synth_dsp_mod_context_t* c) { return synth_dsp_mod_trigger(c, 1); }
bool step_fired(const synth_dsp_mod_context_t* c) { return synth_dsp_mod_trigger(c, 3); }

} // namespace

float synth_dsp_mod_logistic_r(float v) { return synth_dsp_table_lerp(logistic_r, v >= 127.0f ? 8.0f : v / 16.0f); }
float synth_dsp_mod_tent_mu(float v) { return synth_dsp_table_lerp(tent_mu, v >= 127.0f ? 2.0f : v / 64.0f); }

void synth_dsp_mod_logistic_map::process(synth_dsp_mod_context_t* c)
{
    if (reset_fired(c))
        x = 0.5f;
    const float r = synth_dsp_mod_logistic_r(synth_dsp_mod_param(c, 2));
    if (step_fired(c))
        x = r * x * (1.0f - x);
    synth_dsp_mod_output(c, c->record[4] != 0 ? x - (r - 1.0f) / r : x);
}

void synth_dsp_mod_tent_map::process(synth_dsp_mod_context_t* c)
{
    if (reset_fired(c))
        x = 0.5f;
    const float mu = synth_dsp_mod_tent_mu(synth_dsp_mod_param(c, 2));
    if (step_fired(c))
        x = mu * (x < 0.5f ? x : 1.0f - x);
    synth_dsp_mod_output(c, c->record[4] != 0 ? x - mu / (1.0f + mu) : x);
}

void synth_dsp_mod_circle_map::process(synth_dsp_mod_context_t* c)
{
    if (reset_fired(c))
        x = 0.5f;
    if (step_fired(c))
    {
        float p = x - std::floor(x);
        const float s = synth_dsp_table_lerp(synth_dsp_sine128_table, p * 128.0f);
        x = x + synth_dsp_mod_unipolar(c, 4) + s * synth_dsp_mod_unipolar(c, 2);
        // x lies within -1..3 here: floor brings it into 0..1 at once.
        x -= std::floor(x);
        if (!(x >= 0.0f && x < 1.0f))
            x = 0.0f;
    }
    synth_dsp_mod_output(c, x);
}

float synth_dsp_mod_chaotic_equation(float x, float y, float e)
{
    const int i = synth_dsp_index(e, 5);
    const float f = e - (float) i;
    const float e0 = 2.75f * x - x * x * x;
    const float e1 = e0 - 0.2f * y;
    const float e2 = 1.0f - y + std::fabs(x);
    const float e3 = 2.0f * x > 0.5f ? 4.0f * x - 1.0f : 4.0f * x;
    const float e4 = 1.0f + 0.3f * y - 1.4f * x * x;
    switch (i)
    {
    case 0: return e0 + (e1 - e0) * f;
    case 1: return e1 + (e2 - e1) * f;
    case 2: return e2 + (e3 - e2) * f;
    case 3: return e3 + (e4 - e3) * f;
    default: return 1.0f + 0.3f * y - (1.4f - 0.4f * f) * x * x;
    }
}

float synth_dsp_mod_fold_unit(float u)
{
    if (!std::isfinite(u))
        return 0.0f;
    const float n = std::floor(u);
    float r = u - n;
    if (std::fmod(n, 2.0f) != 0.0f)
        r = 1.0f - r;
    return r >= 0.0f && r <= 1.0f ? r : 0.0f;
}

void synth_dsp_mod_chaotic_map::process(synth_dsp_mod_context_t* c)
{
    if (reset_fired(c) || x < 0.0f)
        x = previous = synth_dsp_mod_unipolar(c, 4);
    if (step_fired(c))
    {
        const float v = synth_dsp_mod_param(c, 2);
        const float u = synth_dsp_mod_fold_unit(synth_dsp_mod_chaotic_equation(x, previous, v >= 127.0f ? 5.0f : 5.0f * v / 128.0f));
        previous = x;
        x = u;
    }
    synth_dsp_mod_output(c, x);
}

const uint8_t synth_dsp_ca_rules[94] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  18,  19,  22,  23,  24,  25,  26,  27,
    28,  29,  30,  32,  33,  34,  35,  36,  37,  38,  40,  41,  42,  43,  44,  45,  46,  50,  51,  54,  56,  57,  58,  60,
    62,  72,  73,  74,  76,  77,  78,  90,  94,  102, 104, 105, 106, 108, 110, 122, 126, 128, 130, 132, 134, 136, 138, 140,
    142, 146, 150, 152, 154, 156, 158, 160, 162, 164, 168, 170, 172, 178, 184, 188, 190, 200, 204, 220, 222, 232,
};

void synth_dsp_mod_ca_seed(uint8_t (&cells)[32], int state)
{
    if (state < 32)
    {
        for (uint8_t& cell : cells)
            cell = 0;
        cells[state < 0 ? 0 : state] = 1;
        return;
    }
    uint32_t lcg = (uint32_t) state;
    for (uint8_t& cell : cells)
    {
        lcg = lcg * 1664525u + 1013904223u;
        cell = (lcg & 4u) == 0 ? 1 : 0;
    }
}

void synth_dsp_mod_ca_sweep(uint8_t (&cells)[32], uint8_t rule)
{
    uint8_t left = cells[31];
    for (int i = 0; i < 32; ++i)
    {
        const uint8_t centre = cells[i];
        const uint8_t right = cells[(i + 1) & 31]; // cell 31 sees the new cell 0
        cells[i] = (uint8_t) ((rule >> (4 * left + 2 * centre + right)) & 1u);
        left = cells[i];
    }
}

void synth_dsp_mod_cellular_automaton::process(synth_dsp_mod_context_t* c)
{
    if (reset_fired(c) || !started)
    {
        started = 1;
        synth_dsp_mod_ca_seed(cells, synth_dsp_index(synth_dsp_mod_param(c, 4), 127));
    }
    if (step_fired(c))
    {
        static constexpr int cell_bytes[3] = {5, 7, 9};
        int watched[3];
        uint8_t before[3];
        for (int k = 0; k < 3; ++k)
        {
            watched[k] = synth_dsp_index(synth_dsp_mod_param(c, cell_bytes[k]) * 0.24409449f, 31);
            before[k] = cells[watched[k]];
        }
        const float v = synth_dsp_mod_param(c, 2);
        synth_dsp_mod_ca_sweep(cells, synth_dsp_ca_rules[v >= 127.0f ? 93 : synth_dsp_index(v * 93.0f / 128.0f, 93)]);
        for (int k = 0; k < 3; ++k)
            if (cells[watched[k]] != before[k])
                synth_dsp_mod_fire(c, cell_bytes[k] + 1);
    }
    uint32_t bits = 0;
    for (int i = 0; i < 32; ++i)
        bits |= (uint32_t) cells[i] << i;
    synth_dsp_mod_output(c, (float) bits * 2.3283064e-10f);
}
