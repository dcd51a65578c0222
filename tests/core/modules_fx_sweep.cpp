#include "modules_fx_sweep.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>

namespace norva::test::fx {

int sweep_blocks()
{
    const char* e = std::getenv("NORVA_LONG_SWEEP");
    return e != nullptr && e[0] == '1' ? 100000 : 600;
}

namespace {

void randomize(FxHarness& h, std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
    std::uniform_real_distribution<float> value(-20.0f, 150.0f);
    for (int k = 1; k < 20; ++k)
        h.record[k] = (uint8_t) byte(rng);
    // Often ordinary bytes, so that the classes also play their sane range.
    if (coin(rng) == 0)
        for (int k = 1; k < 20; ++k)
            h.record[k] &= 0x7f;
    for (int s = 0; s < SYNTH_MOD_SLOT_COUNT; ++s)
        h.slots.value[s] = coin(rng) == 0 ? std::numeric_limits<float>::quiet_NaN() : value(rng);
    for (float& p : h.pitches)
        p = value(rng);
    h.clock_ticks += (uint32_t) byte(rng) * 7u;
}

::testing::AssertionResult sweep(uint8_t type, int blocks, uint32_t seed, bool hostile)
{
    FxHarness h(type);
    if (h.object() == nullptr)
        return ::testing::AssertionFailure() << "type " << (int) type << " has no class";
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 15);
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 10.0f, -10.0f, 3.0e38f, -3.0e38f, 1.0e6f};
    double phase = 0.0;
    int kind = 0;
    h.feed = [&](int block, float* main, float* aux) {
        if (block % 64 == 0)
        {
            randomize(h, rng);
            kind = pick(rng) % 3;
        }
        const double inc = 0.002 + 0.001 * (block % 97);
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            phase += inc;
            float s = kind == 0 ? (float) std::sin(2.0 * std::numbers::pi * phase) : kind == 1 ? noise(rng) : 0.0f;
            float t = kind == 2 ? 1.0f : noise(rng);
            if (hostile && pick(rng) == 0)
                s = wild[pick(rng) % 8];
            if (hostile && pick(rng) == 0)
                t = wild[pick(rng) % 8];
            main[n] = s;
            aux[n] = t;
        }
    };
    for (int b = 0; b < blocks; ++b)
    {
        if (auto r = h.render_block(); !r)
            return r << " (block " << b << ")";
        if (!hostile)
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
                if (!(std::fabs(h.main()[n]) <= 8.0f && std::fabs(h.aux()[n]) <= 8.0f))
                    return ::testing::AssertionFailure() << "type " << (int) type << " block " << b << " sample " << n
                                                         << " beyond 8: " << h.main()[n] << " / " << h.aux()[n];
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult sweep_ordinary(uint8_t type, int blocks, uint32_t seed)
{
    return sweep(type, blocks, seed, false);
}

::testing::AssertionResult sweep_hostile(uint8_t type, int blocks, uint32_t seed)
{
    return sweep(type, blocks, seed, true);
}

void feed_signal(FxHarness& h, const std::vector<float>* main, const std::vector<float>* aux)
{
    h.feed = [main, aux](int block, float* m, float* a) {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            const size_t i = (size_t) block * SYNTH_BLOCK_SIZE + n;
            m[n] = main != nullptr && i < main->size() ? (*main)[i] : 0.0f;
            a[n] = aux != nullptr && i < aux->size() ? (*aux)[i] : 0.0f;
        }
    };
}

std::vector<float> sine(double hz, double amplitude, size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::sin(2.0 * std::numbers::pi * hz * (double) i / SYNTH_SAMPLE_RATE));
    return x;
}

std::complex<double> tone(const std::vector<float>& x, size_t start, size_t n, double hz)
{
    std::complex<double> acc = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double ph = 2.0 * std::numbers::pi * hz * (double) (start + i) / SYNTH_SAMPLE_RATE;
        acc += (double) x[start + i] * std::complex<double>(std::cos(ph), -std::sin(ph));
    }
    return acc * (2.0 / (double) n);
}

} // namespace norva::test::fx
