#include "base/random_table.h"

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

uint64_t lcg_step(uint64_t s)
{
    return (s * 25214903917ull + 11u) & kMask48;
}

// Each entry takes two generator steps and keeps bits 16..47 of the second.
void refill()
{
    if (!generator_seeded.load(std::memory_order_relaxed))
    {
        // Normally done once by the start-up initialiser, before any audio.
        generator_state.store(entropy_seed() & kMask48, std::memory_order_relaxed);
        generator_seeded.store(true, std::memory_order_relaxed);
    }
    uint64_t s = generator_state.load(std::memory_order_relaxed);
    for (auto& v : synth_random_table.values)
    {
        s = lcg_step(lcg_step(s));
        v.store((uint32_t) (s >> 16), std::memory_order_relaxed);
    }
    generator_state.store(s, std::memory_order_relaxed);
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
