#pragma once
// LFO and envelope modulators: thin wrappers of the engine's LFO and
// multistage envelope cores that derive the cores' inputs from their bytes.
#include "engine/envelope.h"
#include "engine/lfo.h"
#include "dsp/mod/mod_common.h"

// Sets up an envelope table of `count` segments at the given starting
// levels (times 0, linear shapes), hard reset on, and points env at it.
void synth_dsp_mod_envelope_setup(synth_dsp_envelope_table_t* table, synth_dsp_envelope_state_t* env,
                                  const float* levels, uint64_t count, float final_level, uint64_t sustain);

// An LFO core state in the modulators' starting condition.
synth_dsp_lfo_state_t synth_dsp_mod_lfo_start_state();

// LFO shape byte: 0..4 as they are, anything else the sine.
inline int32_t synth_dsp_mod_lfo_shape(uint8_t b)
{
    return b <= 4 ? (int32_t) b : 0;
}

class synth_dsp_mod_lfo_simple final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_lfo_state_t lfo = synth_dsp_mod_lfo_start_state();
};

class synth_dsp_mod_lfo final : public synth_dsp_mod
{
public:
    synth_dsp_mod_lfo();
    synth_dsp_mod_lfo(const synth_dsp_mod_lfo&) = delete;
    synth_dsp_mod_lfo& operator=(const synth_dsp_mod_lfo&) = delete;
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_lfo_state_t lfo = synth_dsp_mod_lfo_start_state();
    synth_dsp_envelope_table_t fade_table{};
    synth_dsp_envelope_state_t fade{};
};

// Slow LFO: its increment comes from the slow rate table.
class synth_dsp_mod_slow_lfo final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_lfo_state_t lfo = synth_dsp_mod_lfo_start_state();
};

// Increment per block of the slow LFO for a 0..127 period value.
uint32_t synth_dsp_mod_slow_lfo_increment(float period);

// One cycle per tempo division, measured in blocks over the last division.
class synth_dsp_mod_lfo_sync final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_lfo_state_t lfo = synth_dsp_mod_lfo_start_state();
    uint32_t last_measurement = 0;
    uint32_t count = 0;
    uint32_t increment = 286331; // one cycle in 15 s
};

// 2^32 / blocks, limited to what 32 bits hold (one block: 0xFFFFFFFF).
uint32_t synth_dsp_mod_lfo_sync_increment(uint32_t blocks);

class synth_dsp_mod_env_simple final : public synth_dsp_mod
{
public:
    synth_dsp_mod_env_simple();
    synth_dsp_mod_env_simple(const synth_dsp_mod_env_simple&) = delete;
    synth_dsp_mod_env_simple& operator=(const synth_dsp_mod_env_simple&) = delete;
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_envelope_table_t table{};
    synth_dsp_envelope_state_t env{};
};

// Delay, attack, hold, decay, sustain, release.
class synth_dsp_mod_env final : public synth_dsp_mod
{
public:
    synth_dsp_mod_env();
    synth_dsp_mod_env(const synth_dsp_mod_env&) = delete;
    synth_dsp_mod_env& operator=(const synth_dsp_mod_env&) = delete;
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_envelope_table_t table{};
    synth_dsp_envelope_state_t env{};
    uint64_t previous_segment = 255;
};
