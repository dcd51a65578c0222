#include "engine/envelope.h"

#include "base/tables.h"

namespace {

uint64_t segment_count(const synth_dsp_envelope_table_t* t)
{
    return t->segment_count < (uint64_t) synth_dsp_envelope_max_segments ? t->segment_count
                                                                           : (uint64_t) synth_dsp_envelope_max_segments;
}

bool is_sustain(const synth_dsp_envelope_table_t* t, uint64_t j)
{
    return t->sustain_index != 0 && j == t->sustain_index;
}

// A segment worth visiting: it takes time, or it is the sustain point.
bool visitable(const synth_dsp_envelope_table_t* t, uint64_t j)
{
    return t->segments[j].time > 0.0f || is_sustain(t, j);
}

// The first visitable segment from `from` on; the first time the search
// reaches the loop end it continues at the loop start. -1 when none.
int64_t find_segment(const synth_dsp_envelope_table_t* t, uint64_t from)
{
    const uint64_t n = segment_count(t);
    bool looped = false;
    uint64_t j = from;
    // Each index is passed at most twice (before and after the loop jump).
    for (int guard = 0; guard < 2 * synth_dsp_envelope_max_segments + 2; ++guard)
    {
        if (!looped && t->loop_end != 0 && j == t->loop_end && t->loop_start < n)
        {
            j = t->loop_start;
            looped = true;
        }
        if (j >= n)
            return -1;
        if (visitable(t, j))
            return (int64_t) j;
        ++j;
    }
    return -1;
}

float level_of(const synth_dsp_envelope_state_t* st, uint8_t ref)
{
    const synth_dsp_envelope_table_t* t = st->table;
    switch (ref)
    {
    case synth_dsp_envelope_level_stored: return st->stored_start;
    case synth_dsp_envelope_level_final: return t->final_level;
    default:
        if (ref >= synth_dsp_envelope_level_segment && ref < synth_dsp_envelope_level_segment + synth_dsp_envelope_max_segments)
            return t->segments[ref - synth_dsp_envelope_level_segment].level;
        return t->final_level;
    }
}

float clamp01(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

void start_from_output(synth_dsp_envelope_state_t* st)
{
    st->stored_start = st->output;
    st->start_level = synth_dsp_envelope_level_stored;
}

void set_target(synth_dsp_envelope_state_t* st)
{
    const int64_t j = find_segment(st->table, st->index + 1);
    st->target_level = (uint8_t) (j >= 0 ? synth_dsp_envelope_level_segment + j : (int64_t) synth_dsp_envelope_level_final);
    st->phase = 0.0f;
}

void start(synth_dsp_envelope_state_t* st)
{
    const synth_dsp_envelope_table_t* t = st->table;
    st->done = 0;
    st->phase = 0.0f;
    st->index = 0;
    bool jumped_to_sustain = false;
    if (t->segments[0].time == 0.0f && segment_count(t) > 1)
    {
        const int64_t j = find_segment(t, 1);
        if (j >= 0)
        {
            st->index = (uint64_t) j;
            jumped_to_sustain = is_sustain(t, st->index);
        }
    }
    if (t->restart_from_level || st->start_level == synth_dsp_envelope_level_none || jumped_to_sustain)
    {
        st->start_level = (uint8_t) (synth_dsp_envelope_level_segment + st->index);
        st->output = t->segments[st->index].level;
    }
    else
        start_from_output(st); // a retrigger while running continues from where it is
    set_target(st);
}

// Returns false when the envelope has just finished.
bool advance(synth_dsp_envelope_state_t* st)
{
    if (st->phase < 1.0f)
        return true;
    st->phase = 0.0f;
    const int64_t j = find_segment(st->table, st->index + 1);
    if (j < 0)
    {
        st->start_level = synth_dsp_envelope_level_none;
        st->target_level = synth_dsp_envelope_level_none;
        st->done = 1;
        st->output = st->table->final_level;
        return false;
    }
    st->index = (uint64_t) j;
    start_from_output(st);
    set_target(st);
    return true;
}

float compute(synth_dsp_envelope_state_t* st, const float* scales)
{
    const synth_dsp_envelope_table_t* t = st->table;
    if (st->start_level == synth_dsp_envelope_level_none)
    {
        st->output = t->final_level;
        return st->output;
    }
    if (st->index >= (uint64_t) synth_dsp_envelope_max_segments)
        st->index = synth_dsp_envelope_max_segments - 1;
    if (is_sustain(t, st->index) && st->gate)
    {
        st->output = t->segments[st->index].level;
        return st->output;
    }
    const synth_dsp_envelope_segment_t& seg = t->segments[st->index];
    float inc = synth_dsp_table_lerp(synth_dsp_envelope_time_table, clamp01(seg.time) * 256.0f);
    if (scales)
        inc *= scales[st->index];
    if (!(inc > 0.0f))
        inc = 0.0f; // a bad scale holds the segment instead of running it backwards

    const float y = clamp01(st->phase) * 256.0f;
    const float shape = clamp01(seg.shape);
    const float lin = synth_dsp_table_lerp(synth_dsp_envelope_linear_table, y);
    float curve;
    if (shape >= 0.5f)
        curve = lin + (synth_dsp_table_lerp(synth_dsp_envelope_concave_table, y) - lin) * (2.0f * shape - 1.0f);
    else
    {
        const float cvx = synth_dsp_table_lerp(synth_dsp_envelope_convex_table, y);
        curve = cvx + (lin - cvx) * (2.0f * shape);
    }
    const float a = level_of(st, st->start_level);
    const float b = level_of(st, st->target_level);
    st->output = a + (b - a) * curve;
    st->phase += inc;
    return st->output;
}

} // namespace

float synth_dsp_envelope_step(synth_dsp_envelope_state_t* st, bool gate, bool retrigger, const float* scales)
{
    if (!st->table)
        return 0.0f;
    if (gate && !retrigger)
        retrigger = !st->gate;

    if (!gate)
    {
        const bool was_open = st->gate != 0;
        st->gate = 0;
        if (retrigger)
            start(st);
        else if (was_open && st->table->sustain_index != 0 && st->table->sustain_index < segment_count(st->table))
        {
            // Release: from wherever it is, through the sustain segment's time.
            st->phase = 0.0f;
            st->index = st->table->sustain_index;
            start_from_output(st);
            set_target(st);
        }
        else if (!advance(st))
            return st->output;
    }
    else
    {
        st->gate = 1;
        if (retrigger)
            start(st);
        else if (!advance(st))
            return st->output;
    }
    return compute(st, scales);
}
