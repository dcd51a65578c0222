#pragma once
// Rate conversion between the device rate and the engine's 48000 Hz: one
// stereo libsamplerate converter per direction, and the buffers that sit
// between the converters and the engine. Buffers are allocated only by
// synth_resampler_set_ratio and the FIFO set-up (prepare); processing never
// allocates.
#include <samplerate.h>

#include <cstdint>

struct synth_resampler_t
{
    SRC_STATE* state; // null when the converter could not be created
    SRC_DATA data;    // the request reused by every call
    float* interleavedIn;
    float* interleavedOut;
    float* outLeft;
    float* outRight;
    uint64_t maxInputFrames;
    uint64_t maxOutputFrames;
    bool converting; // false at a ratio of exactly 1.0: frames are copied
    // A converter that does not exist, rejected its ratio or failed while
    // converting yields silence at the nominal rate instead of no frames, so
    // the engine keeps its normal pace.
    bool failed;
    double ratio;
    double silentPhase; // fractional output frames owed while failed
};

struct synth_float_fifo_t
{
    float* storage;
    uint64_t capacity; // one slot always stays free
    uint32_t write;
    uint32_t read;
};

struct synth_resampler_pair_t
{
    synth_resampler_t input;  // device rate -> 48000 Hz
    synth_resampler_t output; // 48000 Hz -> device rate
    synth_float_fifo_t fifoLeft, fifoRight;
    float mixLeft[48], mixRight[48];
    uint64_t read;      // next converted output frame to play
    uint64_t available; // converted frames the last engine block left
};

void synth_resampler_init(synth_resampler_t* r);
void synth_resampler_free(synth_resampler_t* r);
// Sets the ratio outRate / inRate (single precision) and sizes the buffers for
// maxInputFrames, then primes the converter with one block of silence.
float synth_resampler_set_ratio(synth_resampler_t* r, uint64_t maxInputFrames, float inRate, float outRate);
// Converts frames (at most maxInputFrames) from left/right into outLeft/outRight;
// returns the frames produced.
int64_t synth_resampler_process(synth_resampler_t* r, const float* left, const float* right, uint64_t frames);

// New pair with both converters created and no buffers.
synth_resampler_pair_t* synth_resampler_pair_new();
void synth_resampler_pair_free(synth_resampler_pair_t* pair);
// New FIFO storage of capacity floats (positions 0).
void synth_fifo_allocate(synth_float_fifo_t* f, uint64_t capacity);
uint64_t synth_fifo_used(const synth_float_fifo_t* f);
uint64_t synth_fifo_free_space(const synth_float_fifo_t* f);
void synth_fifo_push(synth_float_fifo_t* f, const float* data, uint64_t count); // count <= free space
void synth_fifo_pop(synth_float_fifo_t* f, float* data, uint64_t count);        // count <= used
