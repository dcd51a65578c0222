#pragma once
// The monitored voice's feedback for the editor: the first 440 bytes of the
// voice record, staged by the audio thread after the monitored voice renders
// and published once per audio block.
#include "engine/engine_records.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int SYNTH_MAPPING_LEVELS = 32;

struct synth_feedback_t
{
    uint16_t modulatedOffsets[SYNTH_MOD_SLOT_COUNT]; // 0xFFFF: the slot modulates no parameter
    uint8_t modulatedValues[SYNTH_MOD_SLOT_COUNT];
    float* mappingLevels; // 32 levels of the monitored voice
    float* signalLevels;  // 27 levels of the monitored voice
    float sources[SYNTH_SOURCE_COUNT];
    float ccOut[4];
    uint32_t triggerTimes[SYNTH_TRIGGER_COUNT];
    uint8_t gates[SYNTH_GATE_COUNT];
    uint8_t gateFlag;
    uint32_t renderTime;
    uint32_t reserved;
};

static_assert(sizeof(synth_feedback_t) == SYNTH_FEEDBACK_BYTES, "the snapshot is 440 bytes");
static_assert(offsetof(synth_feedback_t, modulatedValues) == offsetof(synth_voice_t, report_values));
static_assert(offsetof(synth_feedback_t, mappingLevels) == offsetof(synth_voice_t, mapping_levels));
static_assert(offsetof(synth_feedback_t, signalLevels) == offsetof(synth_voice_t, signal_levels));
static_assert(offsetof(synth_feedback_t, sources) == offsetof(synth_voice_t, sources));
static_assert(offsetof(synth_feedback_t, ccOut) == offsetof(synth_voice_t, cc_outs));
static_assert(offsetof(synth_feedback_t, triggerTimes) == offsetof(synth_voice_t, trigger_times));
static_assert(offsetof(synth_feedback_t, gates) == offsetof(synth_voice_t, gates));
static_assert(offsetof(synth_feedback_t, gateFlag) == offsetof(synth_voice_t, gate_flag));
static_assert(offsetof(synth_feedback_t, renderTime) == offsetof(synth_voice_t, last_block));

// What the editor receives: the snapshot together with the level arrays as
// they were when it was published. The snapshot's two level pointers point at
// this frame's own arrays (or are null when no monitored render has been
// staged yet), so the reader never touches memory the audio thread writes.
struct synth_feedback_frame_t
{
    synth_feedback_t snapshot;
    float mappingLevels[SYNTH_MAPPING_LEVELS];
    float signalLevels[SYNTH_SIGNAL_LEVELS];
};

// Lock-free hand-over of the latest frame from one writer thread to one
// reader thread (a triple buffer): each of the three frames belongs to exactly
// one side at any time, so neither side waits or reads a torn frame.
class synth_feedback_exchange_t
{
public:
    synth_feedback_exchange_t() { std::memset(frames, 0, sizeof frames); }

    // Writer: fill back(), then publish().
    synth_feedback_frame_t& back() { return frames[backIndex]; }
    void publish()
    {
        const uint32_t previous = middle.exchange(backIndex | freshBit, std::memory_order_acq_rel);
        backIndex = previous & indexMask;
    }

    // Reader: copies the newest published frame; the copy's level pointers
    // refer to the copy's own arrays.
    void read(synth_feedback_frame_t& out)
    {
        if (middle.load(std::memory_order_relaxed) & freshBit)
        {
            const uint32_t previous = middle.exchange(frontIndex, std::memory_order_acq_rel);
            frontIndex = previous & indexMask;
        }
        const synth_feedback_frame_t& f = frames[frontIndex];
        std::memcpy(&out, &f, sizeof out);
        out.snapshot.mappingLevels = f.snapshot.mappingLevels != nullptr ? out.mappingLevels : nullptr;
        out.snapshot.signalLevels = f.snapshot.signalLevels != nullptr ? out.signalLevels : nullptr;
    }

private:
    static constexpr uint32_t freshBit = 4, indexMask = 3;
    synth_feedback_frame_t frames[3];
    uint32_t backIndex = 0;  // writer's
    uint32_t frontIndex = 1; // reader's
    std::atomic<uint32_t> middle{ 2 };
};
