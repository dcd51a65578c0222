#pragma once
// Gate and trigger modulators. Several write a gate or trigger channel in
// place, so each sees a channel as the lower-numbered modulators left it in
// this block.
#include "engine/envelope.h"
#include "dsp/mod/mod_common.h"

// Logical operation of the gate combinator and the comparator: 0 replace,
// 1 OR, 2 AND, 3 XOR, 4 IMPLY, 5 NOR, 6 NAND, 7 XNOR, 8 NIMPLY; others
// replace. The trigger combinator uses 0..4 only.
bool synth_dsp_mod_logic(uint8_t op, bool a, bool x);

class synth_dsp_mod_gate_combinator final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
};

class synth_dsp_mod_trigger_combinator final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float value = 0.0f;
};

class synth_dsp_mod_gate2trig final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float value = 0.0f;
    uint8_t previous = 0;
};

// Shared by the gate and trigger delays: a ring of 1,000 one-byte states in
// the scratch share.
struct synth_dsp_mod_state_ring_t
{
    uint8_t* ring = nullptr;
    uint64_t write = 0;

    void init(void* scratch);
    // Stores `state`, returns the state of `time` (0..127) ago.
    bool delay(bool state, float time);
};

class synth_dsp_mod_gate_delay final : public synth_dsp_mod
{
public:
    static constexpr size_t scratch_bytes = SYNTH_MOD_RING;
    void init(void* scratch) override { ring.init(scratch); }
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_mod_state_ring_t ring;
};

class synth_dsp_mod_trigger_delay final : public synth_dsp_mod
{
public:
    static constexpr size_t scratch_bytes = SYNTH_MOD_RING;
    void init(void* scratch) override { ring.init(scratch); }
    void process(synth_dsp_mod_context_t* c) override;
    float value = 0.0f;
    synth_dsp_mod_state_ring_t ring;
};

class synth_dsp_mod_impulse final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float value = 0.0f;
};

class synth_dsp_mod_count final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    uint8_t counter = 0;
};

// A ramp from 0 to 1 over its time after each trigger.
class synth_dsp_mod_time final : public synth_dsp_mod
{
public:
    synth_dsp_mod_time();
    synth_dsp_mod_time(const synth_dsp_mod_time&) = delete;
    synth_dsp_mod_time& operator=(const synth_dsp_mod_time&) = delete;
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_envelope_table_t table{};
    synth_dsp_envelope_state_t env{};
    uint8_t reported = 0;
};
