#include "processor/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
float* newFloats(uint64_t count)
{
    float* p = new float[count == 0 ? 1 : count];
    std::memset(p, 0, sizeof(float) * (count == 0 ? 1 : count));
    return p;
}

void freeBuffers(synth_resampler_t* r)
{
    delete[] r->interleavedIn;
    delete[] r->interleavedOut;
    delete[] r->outLeft;
    delete[] r->outRight;
    r->interleavedIn = r->interleavedOut = r->outLeft = r->outRight = nullptr;
}

int64_t silentFrames(synth_resampler_t* r, uint64_t frames)
{
    if (r->outLeft == nullptr || frames == 0)
        return 0;
    r->silentPhase += (double) frames * r->ratio;
    double whole = std::floor(r->silentPhase);
    r->silentPhase -= whole;
    if (whole > (double) r->maxOutputFrames)
        whole = (double) r->maxOutputFrames;
    const uint64_t n = (uint64_t) whole;
    std::memset(r->outLeft, 0, sizeof(float) * n);
    std::memset(r->outRight, 0, sizeof(float) * n);
    return (int64_t) n;
}
} // namespace

void synth_resampler_init(synth_resampler_t* r)
{
    std::memset(r, 0, sizeof *r);
    int error = 0;
    r->state = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &error);
    if (r->state == nullptr)
        r->failed = true;
    r->ratio = 1.0;
}

void synth_resampler_free(synth_resampler_t* r)
{
    if (r->state != nullptr)
        src_delete(r->state);
    r->state = nullptr;
    freeBuffers(r);
}

float synth_resampler_set_ratio(synth_resampler_t* r, uint64_t maxInputFrames, float inRate, float outRate)
{
    const float ratio = outRate / inRate;
    const bool acceptable = std::isfinite(ratio) && ratio >= 1.0f / 256.0f && ratio <= 256.0f;
    r->failed = r->state == nullptr || !acceptable || src_set_ratio(r->state, (double) ratio) != 0;
    r->converting = ratio != 1.0f;
    // A rejected ratio still paces the silence it yields, within what a
    // converter could have done.
    r->ratio = std::isfinite(ratio) ? std::clamp((double) ratio, 1.0 / 256.0, 256.0) : 1.0;
    r->silentPhase = 0.0;
    r->maxInputFrames = maxInputFrames;
    r->maxOutputFrames = (uint64_t) std::ceil((float) maxInputFrames * (float) r->ratio);

    freeBuffers(r);
    r->interleavedIn = newFloats(2 * r->maxInputFrames);
    r->interleavedOut = newFloats(2 * r->maxOutputFrames);
    r->outLeft = newFloats(2 * r->maxOutputFrames);
    r->outRight = newFloats(2 * r->maxOutputFrames);

    std::memset(&r->data, 0, sizeof r->data);
    r->data.data_in = r->interleavedIn;
    r->data.data_out = r->interleavedOut;
    r->data.input_frames = (long) r->maxInputFrames;
    r->data.output_frames = (long) r->maxOutputFrames;
    r->data.end_of_input = 0;
    r->data.src_ratio = (double) ratio;
    // The converter's history starts as one full block of silence.
    if (!r->failed && r->converting && src_process(r->state, &r->data) != 0)
        r->failed = true;
    return ratio;
}

int64_t synth_resampler_process(synth_resampler_t* r, const float* left, const float* right, uint64_t frames)
{
    if (frames == 0)
        return 0;
    if (frames > r->maxInputFrames)
        frames = r->maxInputFrames;
    if (!r->converting && !r->failed)
    {
        std::memcpy(r->outLeft, left, sizeof(float) * frames);
        std::memcpy(r->outRight, right, sizeof(float) * frames);
        return (int64_t) frames;
    }
    if (r->failed)
        return silentFrames(r, frames);

    float* in = r->interleavedIn;
    for (uint64_t i = 0; i < frames; ++i)
    {
        in[2 * i] = left[i];
        in[2 * i + 1] = right[i];
    }
    r->data.data_in = r->interleavedIn;
    r->data.data_out = r->interleavedOut;
    r->data.input_frames = (long) frames;
    r->data.output_frames = (long) r->maxOutputFrames;
    r->data.input_frames_used = 0;
    r->data.output_frames_gen = 0;
    r->data.end_of_input = 0;
    if (src_process(r->state, &r->data) != 0)
    {
        r->failed = true;
        return silentFrames(r, frames);
    }
    const long produced = r->data.output_frames_gen;
    const float* out = r->interleavedOut;
    for (long i = 0; i < produced; ++i)
    {
        r->outLeft[i] = out[2 * i];
        r->outRight[i] = out[2 * i + 1];
    }
    return produced;
}

synth_resampler_pair_t* synth_resampler_pair_new()
{
    auto* pair = new synth_resampler_pair_t;
    std::memset(pair, 0, sizeof *pair);
    synth_resampler_init(&pair->input);
    synth_resampler_init(&pair->output);
    return pair;
}

void synth_resampler_pair_free(synth_resampler_pair_t* pair)
{
    if (pair == nullptr)
        return;
    delete[] pair->fifoLeft.storage;
    delete[] pair->fifoRight.storage;
    synth_resampler_free(&pair->output);
    synth_resampler_free(&pair->input);
    delete pair;
}

void synth_fifo_allocate(synth_float_fifo_t* f, uint64_t capacity)
{
    delete[] f->storage;
    if (capacity < 2)
        capacity = 2;
    f->storage = newFloats(capacity);
    f->capacity = capacity;
    f->write = 0;
    f->read = 0;
}

uint64_t synth_fifo_used(const synth_float_fifo_t* f)
{
    if (f->capacity == 0)
        return 0;
    return ((uint64_t) f->write + f->capacity - f->read) % f->capacity;
}

uint64_t synth_fifo_free_space(const synth_float_fifo_t* f)
{
    return f->capacity == 0 ? 0 : f->capacity - 1 - synth_fifo_used(f);
}

void synth_fifo_push(synth_float_fifo_t* f, const float* data, uint64_t count)
{
    uint64_t w = f->write;
    for (uint64_t i = 0; i < count; ++i)
    {
        f->storage[w] = data[i];
        if (++w == f->capacity)
            w = 0;
    }
    f->write = (uint32_t) w;
}

void synth_fifo_pop(synth_float_fifo_t* f, float* data, uint64_t count)
{
    uint64_t r = f->read;
    for (uint64_t i = 0; i < count; ++i)
    {
        data[i] = f->storage[r];
        if (++r == f->capacity)
            r = 0;
    }
    f->read = (uint32_t) r;
}
