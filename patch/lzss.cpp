#include "patch/lzss.h"
#include "patch/patch_record.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Decoder
// ---------------------------------------------------------------------------

void lzss_decoder_reset(lzss_decoder_t* d)
{
    if (d)
        std::memset(d, 0, sizeof(*d));
}

size_t lzss_decoder_sink(lzss_decoder_t* d, const uint8_t* input, size_t size)
{
    if (!d || !input || d->input_size >= LZSS_DECODER_INPUT_SIZE)
        return 0;
    size_t room = LZSS_DECODER_INPUT_SIZE - d->input_size;
    size_t n = size < room ? size : room;
    std::memcpy(d->input + d->input_size, input, n);
    d->input_size = (uint16_t) (d->input_size + n);
    return n;
}

// Reads k (1..8) bits. Fails without consuming anything when the buffer is
// empty and the current byte has fewer than k bits left; with one more byte
// available, k bits are always there.
static bool decoder_read_bits(lzss_decoder_t* d, int k, unsigned* value)
{
    bool buffer_empty = d->input_index >= d->input_size;
    if (buffer_empty && d->mask < (1u << (k - 1)))
        return false;
    unsigned v = 0;
    for (int b = 0; b < k; ++b)
    {
        if (d->mask == 0)
        {
            d->current = d->input[d->input_index++];
            if (d->input_index >= d->input_size)
                d->input_index = d->input_size = 0;
            d->mask = 0x80;
        }
        v = (v << 1) | ((d->current & d->mask) ? 1u : 0u);
        d->mask = (uint8_t) (d->mask >> 1);
    }
    *value = v;
    return true;
}

int lzss_decoder_poll(lzss_decoder_t* d, uint8_t* output, size_t output_size, size_t* out_count)
{
    if (!d || !output || !out_count)
        return LZSS_POLL_NULL;
    *out_count = 0;
    if (d->state > LZSS_DECODER_COPY)
        return LZSS_POLL_BAD_STATE;

    size_t n = 0;
    for (;;)
    {
        const uint8_t before = d->state;
        unsigned v = 0;
        switch (d->state)
        {
            case LZSS_DECODER_TAG_BIT:
                if (decoder_read_bits(d, 1, &v))
                {
                    if (v)
                        d->state = LZSS_DECODER_LITERAL;
                    else
                    {
                        d->distance = 0;
                        d->state = LZSS_DECODER_DISTANCE;
                    }
                }
                break;
            case LZSS_DECODER_LITERAL:
                if (n < output_size && decoder_read_bits(d, 8, &v))
                {
                    d->window[d->head & 0xFF] = (uint8_t) v;
                    d->head = (uint16_t) (d->head + 1);
                    output[n++] = (uint8_t) v;
                    d->state = LZSS_DECODER_TAG_BIT;
                }
                break;
            case LZSS_DECODER_DISTANCE_HIGH:
                d->state = LZSS_DECODER_DISTANCE;
                break;
            case LZSS_DECODER_DISTANCE:
                if (decoder_read_bits(d, 8, &v))
                {
                    d->distance = (uint16_t) (v + 1);
                    d->count = 0;
                    d->state = LZSS_DECODER_LENGTH;
                }
                break;
            case LZSS_DECODER_LENGTH_HIGH:
                d->state = LZSS_DECODER_LENGTH;
                break;
            case LZSS_DECODER_LENGTH:
                if (decoder_read_bits(d, 4, &v))
                {
                    d->count = (uint16_t) (v + 1);
                    d->state = LZSS_DECODER_COPY;
                }
                break;
            case LZSS_DECODER_COPY:
            {
                size_t room = output_size - n;
                size_t m = d->count < room ? d->count : room;
                for (size_t j = 0; j < m; ++j)
                {
                    // Byte by byte, so a reference may overlap what it produces.
                    uint8_t c = d->window[(uint16_t) (d->head - d->distance) & 0xFF];
                    output[n++] = c;
                    d->window[d->head & 0xFF] = c;
                    d->head = (uint16_t) (d->head + 1);
                }
                d->count = (uint16_t) (d->count - m);
                if (d->count == 0)
                    d->state = LZSS_DECODER_TAG_BIT;
                break;
            }
        }
        if (d->state == before)
            break;
    }
    *out_count = n;
    return n >= output_size ? LZSS_POLL_OUTPUT_FULL : LZSS_POLL_NEED_INPUT;
}

// ---------------------------------------------------------------------------
// Encoder
// ---------------------------------------------------------------------------

constexpr int WINDOW = (int) LZSS_WINDOW_SIZE;
constexpr int MAX_MATCH = 16;

void lzss_encoder_reset(lzss_encoder_t* e)
{
    if (!e)
        return;
    std::memset(e, 0, sizeof(*e));
    e->mask = 0x80;
}

size_t lzss_encoder_sink(lzss_encoder_t* e, const uint8_t* input, size_t size)
{
    if (!e || !input || e->state != LZSS_ENCODER_NOT_FULL || (e->flags & LZSS_ENCODER_FINISHING)
        || e->input_size >= LZSS_ENCODER_INPUT_SIZE)
        return 0;
    size_t room = LZSS_ENCODER_INPUT_SIZE - e->input_size;
    size_t n = size < room ? size : room;
    std::memcpy(e->buffer + WINDOW + e->input_size, input, n);
    e->input_size = (uint16_t) (e->input_size + n);
    if (e->input_size == LZSS_ENCODER_INPUT_SIZE)
        e->state = LZSS_ENCODER_FILLED;
    return n;
}

void lzss_encoder_finish(lzss_encoder_t* e)
{
    if (!e)
        return;
    e->flags |= LZSS_ENCODER_FINISHING;
    if (e->state == LZSS_ENCODER_NOT_FULL)
        e->state = LZSS_ENCODER_FILLED;
}

// Emits up to 8 bits; the caller has made sure one output byte is free,
// which is all that 8 bits can complete.
static void encoder_emit(lzss_encoder_t* e, uint8_t* output, size_t* n, unsigned value, int bits)
{
    if (bits == 8 && e->mask == 0x80)
    {
        output[(*n)++] = (uint8_t) value;
        return;
    }
    for (int b = bits - 1; b >= 0; --b)
    {
        if ((value >> b) & 1u)
            e->current = (uint8_t) (e->current | e->mask);
        e->mask = (uint8_t) (e->mask >> 1);
        if (e->mask == 0)
        {
            output[(*n)++] = e->current;
            e->current = 0;
            e->mask = 0x80;
        }
    }
}

// Sends the pending outgoing bits (at most 8 per step); true when none remain.
static bool encoder_emit_pending(lzss_encoder_t* e, uint8_t* output, size_t* n)
{
    int k = e->out_bit_count < 8 ? e->out_bit_count : 8;
    int rest = e->out_bit_count - k;
    encoder_emit(e, output, n, (e->out_bits >> rest) & ((1u << k) - 1u), k);
    e->out_bit_count = (uint8_t) rest;
    return rest == 0;
}

static void encoder_build_index(lzss_encoder_t* e)
{
    int16_t latest[256];
    std::memset(latest, 0xFF, sizeof(latest)); // -1
    const int end = WINDOW + e->input_size;
    for (int i = 0; i < end; ++i)
    {
        e->index[i] = latest[e->buffer[i]];
        latest[e->buffer[i]] = (int16_t) i;
    }
}

static void encoder_search(lzss_encoder_t* e)
{
    const int i = e->scan;
    const int size = e->input_size;
    const bool finishing = (e->flags & LZSS_ENCODER_FINISHING) != 0;
    // Without finishing, keep 16 bytes of look-ahead for the next fill.
    if (finishing ? i > size - 1 : i > size - MAX_MATCH)
    {
        e->state = finishing ? LZSS_ENCODER_FLUSH_BITS : LZSS_ENCODER_SAVE_BACKLOG;
        return;
    }
    const int p = WINDOW + i;
    const int max = size - i < MAX_MATCH ? size - i : MAX_MATCH;
    int best = 0, best_pos = -1;
    // The chain runs from the nearest earlier occurrence backwards, so among
    // equally long matches the nearest wins.
    for (int c = e->index[p]; c >= i; c = e->index[c])
    {
        if (e->buffer[c + best] != e->buffer[p + best])
            continue;
        int len = 0;
        while (len < max && e->buffer[c + len] == e->buffer[p + len])
            ++len;
        if (len > best)
        {
            best = len;
            best_pos = c;
            if (best == max)
                break;
        }
    }
    if (best >= 2)
    {
        e->match_length = (uint16_t) best;
        e->match_distance = (uint16_t) (p - best_pos);
    }
    else
    {
        e->match_length = 0;
        e->scan = (uint16_t) (i + 1);
    }
    e->state = LZSS_ENCODER_TAG_BIT;
}

int lzss_encoder_poll(lzss_encoder_t* e, uint8_t* output, size_t output_size, size_t* out_count)
{
    if (!e || !output || !out_count)
        return LZSS_POLL_NULL;
    *out_count = 0;
    if (e->state > LZSS_ENCODER_DONE || output_size == 0)
        return LZSS_POLL_BAD_STATE;

    size_t n = 0;
    for (;;)
    {
        const uint8_t before = e->state;
        const bool room = n < output_size;
        switch (e->state)
        {
            case LZSS_ENCODER_NOT_FULL:
                *out_count = n;
                return LZSS_POLL_NEED_INPUT;
            case LZSS_ENCODER_FILLED:
                encoder_build_index(e);
                e->state = LZSS_ENCODER_SEARCH;
                break;
            case LZSS_ENCODER_SEARCH:
                encoder_search(e);
                break;
            case LZSS_ENCODER_TAG_BIT:
                if (!room)
                    break;
                if (e->match_length == 0)
                {
                    encoder_emit(e, output, &n, 1, 1);
                    e->state = LZSS_ENCODER_LITERAL;
                }
                else
                {
                    encoder_emit(e, output, &n, 0, 1);
                    e->out_bits = (uint16_t) (e->match_distance - 1);
                    e->out_bit_count = 8;
                    e->state = LZSS_ENCODER_DISTANCE_BITS;
                }
                break;
            case LZSS_ENCODER_LITERAL:
                if (!room)
                    break;
                encoder_emit(e, output, &n, e->buffer[WINDOW + e->scan - 1], 8);
                e->state = LZSS_ENCODER_SEARCH;
                break;
            case LZSS_ENCODER_DISTANCE_BITS:
                if (!room)
                    break;
                if (encoder_emit_pending(e, output, &n))
                {
                    e->out_bits = (uint16_t) (e->match_length - 1);
                    e->out_bit_count = 4;
                    e->state = LZSS_ENCODER_LENGTH_BITS;
                }
                break;
            case LZSS_ENCODER_LENGTH_BITS:
                if (!room)
                    break;
                if (encoder_emit_pending(e, output, &n))
                {
                    e->scan = (uint16_t) (e->scan + e->match_length);
                    e->match_length = 0;
                    e->state = LZSS_ENCODER_SEARCH;
                }
                break;
            case LZSS_ENCODER_SAVE_BACKLOG:
            {
                const int i = e->scan;
                std::memmove(e->buffer, e->buffer + i, sizeof(e->buffer) - (size_t) i);
                e->scan = 0;
                e->input_size = (uint16_t) (e->input_size - i);
                e->state = LZSS_ENCODER_NOT_FULL;
                break;
            }
            case LZSS_ENCODER_FLUSH_BITS:
                if (e->mask != 0x80)
                {
                    // The last partial byte is still pending: report a full
                    // output rather than "done", or a caller would lose it.
                    if (!room)
                        break;
                    output[n++] = e->current;
                    e->current = 0;
                    e->mask = 0x80;
                }
                e->state = LZSS_ENCODER_DONE;
                *out_count = n;
                return LZSS_POLL_NEED_INPUT;
            case LZSS_ENCODER_DONE:
                *out_count = n;
                return LZSS_POLL_NEED_INPUT;
        }
        // A step that changed nothing waits for output room.
        if (e->state == before && (e->out_bit_count == 0 || n >= output_size))
            break;
    }
    *out_count = n;
    return n >= output_size ? LZSS_POLL_OUTPUT_FULL : LZSS_POLL_NEED_INPUT;
}

// ---------------------------------------------------------------------------
// Whole-buffer helpers
// ---------------------------------------------------------------------------

size_t lzss_decompress(const uint8_t* input, size_t size, uint8_t* output, size_t capacity)
{
    if ((!input && size) || !output || capacity == 0)
        return 0;
    lzss_decoder_t d;
    lzss_decoder_reset(&d);
    size_t pos = 0, n = 0;
    while (n < capacity)
    {
        size_t piece = size - pos < LZSS_DECODER_INPUT_SIZE ? size - pos : LZSS_DECODER_INPUT_SIZE;
        size_t taken = piece ? lzss_decoder_sink(&d, input + pos, piece) : 0;
        pos += taken;
        size_t got = 0;
        int r = lzss_decoder_poll(&d, output + n, capacity - n, &got);
        n += got;
        if (r < 0 || (pos >= size && r == LZSS_POLL_NEED_INPUT) || (taken == 0 && got == 0))
            break;
    }
    return n;
}

size_t lzss_compress(const uint8_t* input, size_t size, uint8_t* output, size_t capacity)
{
    if ((!input && size) || !output || capacity == 0)
        return 0;
    lzss_encoder_t e;
    lzss_encoder_reset(&e);
    size_t pos = 0, n = 0;
    bool finished = false;
    for (;;)
    {
        if (pos < size)
            pos += lzss_encoder_sink(&e, input + pos, size - pos);
        if (pos >= size && !finished)
        {
            lzss_encoder_finish(&e);
            finished = true;
        }
        // With the output used up, poll into a spare byte: anything that
        // lands there means the capacity was too small.
        uint8_t spare;
        const bool full = n >= capacity;
        size_t got = 0;
        int r = lzss_encoder_poll(&e, full ? &spare : output + n, full ? 1 : capacity - n, &got);
        if (full && got)
            return 0;
        n += full ? 0 : got;
        if (r != LZSS_POLL_NEED_INPUT)
            return 0; // out of room (or a broken state)
        if (finished)
            return n;
    }
}

void metapatch_compress_record(metapatch_compressed_t* out, const uint8_t* record)
{
    out->size = lzss_compress(record, METAPATCH_RECORD_SIZE, out->data, sizeof(out->data));
    out->read_position = 0;
}
