#pragma once
#include <atomic>
#include <cstdint>

// The shared table of random 32-bit values: the only shared data that is
// rewritten at run time. It is read from the audio thread (voices, modules)
// and from the message thread (the patch randomizer) without a lock. Every
// cell and the read index are relaxed atomics, so concurrent readers may
// receive the same value or a value of a half-refilled table, but there is
// no data race and no read outside the table.

inline constexpr int synth_random_table_size = 768;

struct synth_random_table_t
{
    std::atomic<uint32_t> values[synth_random_table_size];
    // Next entry to read; at synth_random_table_size or beyond the next read
    // refills the table first.
    std::atomic<uint64_t> read_index{synth_random_table_size};
};

extern synth_random_table_t synth_random_table;

// The value at the read index, then the index advances. When the index is
// past the end before the read, all entries are refilled from the 48-bit
// generator and reading restarts at 0.
uint32_t synth_random_next();

// A random value as uniform noise in -1..1 (r / 2^31 - 1), strictly below +1:
// the top 128 values round to 2^32 in float and would give +1.
inline float synth_random_to_bipolar(uint32_t r)
{
    const float v = (float) r * 4.65661287e-10f - 1.0f;
    return v < 1.0f ? v : 0.99999994f;
}

inline float synth_random_bipolar()
{
    return synth_random_to_bipolar(synth_random_next());
}

// n values of synth_random_bipolar() in one call: the same values, in the
// same order, with the same refills, as n single calls.
void synth_random_fill_bipolar(float* out, int n);

// n values of synth_random_next() in one call, the same as n single calls,
// refills included: for a block's worth of draws ahead of a loop.
void synth_random_fill(uint32_t* out, int n);

// Moves past n values as n calls to synth_random_next() would, refills
// included, without reading them: every later value is the same.
void synth_random_skip(int n);

// The whole state of the shared sequence (table, read index and generator),
// so that draws taken for something unheard can be given back: after a
// restore the next values are those that followed the save.
struct synth_random_state_t
{
    uint32_t values[synth_random_table_size];
    uint64_t read_index;
    uint64_t generator;
};
void synth_random_save(synth_random_state_t* state);
void synth_random_restore(const synth_random_state_t* state);

// Start-up initialiser (run during static initialisation): clears the table,
// sets the read index past the end and takes one value, so the table is full
// and the read index is 1.
void synth_random_table_init();

// Test seam: loads the table and the read index, so that the values handed
// out next are known.
void synth_random_table_preload(const uint32_t (&values)[synth_random_table_size], uint64_t read_index);

// Test seam: the 48-bit generator state (s = s * 25214903917 + 11 mod 2^48)
// from which the next refill draws. Setting it makes refills deterministic.
void synth_random_generator_set_state(uint64_t state);
uint64_t synth_random_generator_state();
