#include "base/random_table.h"

#include <algorithm>
#include <random>
#include <sys/random.h>

constinit synth_random_table_t synth_random_table;

namespace {

constexpr uint64_t kMask48 = (uint64_t(1) << 48) - 1;

constinit std::atomic<uint64_t> generator_state{0};
constinit std::atomic<bool> generator_seeded{false};

uint64_t entropy_seed()
{
    uint64_t seed = 0;
    if (getentropy(&seed, sizeof seed) != 0)
    {
        std::random_device rd;
        seed = (uint64_t(rd()) << 32) ^ rd();
    }
    return seed;
}

// k generator steps at once: s -> a s + c (mod 2^48).
struct lcg_jump_t
{
    uint64_t a, c;
};

constexpr lcg_jump_t lcg_jump(int steps)
{
    lcg_jump_t j{1, 0};
    for (int k = 0; k < steps; ++k)
        j = {(j.a * 25214903917ull) & kMask48, (j.c * 25214903917ull + 11u) & kMask48};
    return j;
}

// Jumps of 2, 4, .., 16 steps: the entries of a group of eight.
constexpr lcg_jump_t kJumps[8] = {lcg_jump(2),  lcg_jump(4),  lcg_jump(6),  lcg_jump(8),
                                  lcg_jump(10), lcg_jump(12), lcg_jump(14), lcg_jump(16)};

// Each entry takes two generator steps and keeps bits 16..47 of the second.
// Eight entries are computed from one state by jumps of 2 .. 16 steps, which
// gives the same values without waiting on each step. Arithmetic mod 2^64
// agrees with arithmetic mod 2^48 in the low 48 bits, so the state is masked
// only when stored, and an entry is bits 16..47 of an unmasked value.
void refill()
{
    if (!generator_seeded.load(std::memory_order_relaxed))
    {
        // Normally done once by the start-up initialiser, before any audio.
        generator_state.store(entropy_seed() & kMask48, std::memory_order_relaxed);
        generator_seeded.store(true, std::memory_order_relaxed);
    }
    uint64_t s = generator_state.load(std::memory_order_relaxed);
    static_assert(synth_random_table_size % 8 == 0);
    for (int i = 0; i < synth_random_table_size; i += 8)
    {
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            synth_random_table.values[i + k].store((uint32_t) ((s * kJumps[k].a + kJumps[k].c) >> 16),
                                                   std::memory_order_relaxed);
        s = s * kJumps[7].a + kJumps[7].c;
    }
    generator_state.store(s & kMask48, std::memory_order_relaxed);
}

struct start_up_t
{
    start_up_t() { synth_random_table_init(); }
} start_up;

} // namespace

uint32_t synth_random_next()
{
    uint64_t i = synth_random_table.read_index.load(std::memory_order_relaxed);
    if (i >= (uint64_t) synth_random_table_size)
    {
        refill();
        i = 0;
    }
    synth_random_table.read_index.store(i + 1, std::memory_order_relaxed);
    return synth_random_table.values[i].load(std::memory_order_relaxed);
}

namespace {

// Moves the read index past n values, refilling where single draws would;
// take(k, i, run) sees each stretch: values i .. i + run - 1 of the table are
// draws k .. k + run - 1.
template <class Take>
void advance(int n, Take take)
{
    uint64_t i = synth_random_table.read_index.load(std::memory_order_relaxed);
    for (int k = 0; k < n;)
    {
        if (i >= (uint64_t) synth_random_table_size)
        {
            refill();
            i = 0;
        }
        const int run = (int) std::min<uint64_t>((uint64_t) (n - k), synth_random_table_size - i);
        take(k, i, run);
        k += run;
        i += run;
    }
    synth_random_table.read_index.store(i, std::memory_order_relaxed);
}

} // namespace

void synth_random_fill_bipolar(float* out, int n)
{
    advance(n, [out](int k, uint64_t i, int run) {
        for (int j = 0; j < run; ++j)
            out[k + j] = synth_random_to_bipolar(synth_random_table.values[i + j].load(std::memory_order_relaxed));
    });
}

void synth_random_fill(uint32_t* out, int n)
{
    advance(n, [out](int k, uint64_t i, int run) {
        for (int j = 0; j < run; ++j)
            out[k + j] = synth_random_table.values[i + j].load(std::memory_order_relaxed);
    });
}

void synth_random_skip(int n)
{
    advance(n, [](int, uint64_t, int) {});
}

void synth_random_table_init()
{
    for (auto& v : synth_random_table.values)
        v.store(0, std::memory_order_relaxed);
    synth_random_table.read_index.store(synth_random_table_size, std::memory_order_relaxed);
    synth_random_next();
}

void synth_random_table_preload(const uint32_t (&values)[synth_random_table_size], uint64_t read_index)
{
    for (int i = 0; i < synth_random_table_size; ++i)
        synth_random_table.values[i].store(values[i], std::memory_order_relaxed);
    synth_random_table.read_index.store(read_index, std::memory_order_relaxed);
}

void synth_random_generator_set_state(uint64_t state)
{
    generator_state.store(state & kMask48, std::memory_order_relaxed);
    generator_seeded.store(true, std::memory_order_relaxed);
}

uint64_t synth_random_generator_state()
{
    return generator_state.load(std::memory_order_relaxed);
}

void synth_random_save(synth_random_state_t* state)
{
    for (int i = 0; i < synth_random_table_size; ++i)
        state->values[i] = synth_random_table.values[i].load(std::memory_order_relaxed);
    state->read_index = synth_random_table.read_index.load(std::memory_order_relaxed);
    state->generator = generator_state.load(std::memory_order_relaxed);
}

void synth_random_restore(const synth_random_state_t* state)
{
    // The table only changes in a refill, which moves the generator on.
    if (generator_state.load(std::memory_order_relaxed) != state->generator)
    {
        for (int i = 0; i < synth_random_table_size; ++i)
            synth_random_table.values[i].store(state->values[i], std::memory_order_relaxed);
        generator_state.store(state->generator, std::memory_order_relaxed);
    }
    synth_random_table.read_index.store(state->read_index, std::memory_order_relaxed);
}
