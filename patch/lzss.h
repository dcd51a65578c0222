#pragma once
// LZSS coder for patch records: 256-byte window, matches of 2..16 bytes,
// fixed memory, incremental (sink input, poll output).
//
// Stream: literal = 1 bit 1 + 8 bits; back reference = 1 bit 0 + 8 bits
// (distance - 1) + 4 bits (length - 1). Most significant bit first, the last
// byte padded with 0 bits, no header and no end marker.
#include <cstddef>
#include <cstdint>

// Poll results.
constexpr int LZSS_POLL_OUTPUT_FULL = 1;   // output buffer full, more output pending
constexpr int LZSS_POLL_NEED_INPUT = 0;    // needs input (encoder after finishing: done)
constexpr int LZSS_POLL_NULL = -1;         // a null argument
constexpr int LZSS_POLL_BAD_STATE = -2;    // unknown state, or an encoder output size of 0

constexpr size_t LZSS_WINDOW_SIZE = 256;
constexpr size_t LZSS_DECODER_INPUT_SIZE = 32;
constexpr size_t LZSS_ENCODER_INPUT_SIZE = 256;

enum lzss_decoder_state_t : uint8_t
{
    LZSS_DECODER_TAG_BIT = 0,
    LZSS_DECODER_LITERAL = 1,
    LZSS_DECODER_DISTANCE_HIGH = 2, // unused with 8-bit distances
    LZSS_DECODER_DISTANCE = 3,
    LZSS_DECODER_LENGTH_HIGH = 4,   // unused with 4-bit lengths
    LZSS_DECODER_LENGTH = 5,
    LZSS_DECODER_COPY = 6
};

enum lzss_encoder_state_t : uint8_t
{
    LZSS_ENCODER_NOT_FULL = 0,
    LZSS_ENCODER_FILLED = 1,
    LZSS_ENCODER_SEARCH = 2,
    LZSS_ENCODER_TAG_BIT = 3,
    LZSS_ENCODER_LITERAL = 4,
    LZSS_ENCODER_DISTANCE_BITS = 5,
    LZSS_ENCODER_LENGTH_BITS = 6,
    LZSS_ENCODER_SAVE_BACKLOG = 7,
    LZSS_ENCODER_FLUSH_BITS = 8,
    LZSS_ENCODER_DONE = 9
};

struct lzss_decoder_t
{
    uint16_t input_size;
    uint16_t input_index;
    uint16_t count;        // bytes of the back reference still to copy
    uint16_t distance;
    uint16_t head;         // window write position (mod 256)
    uint8_t state;
    uint8_t current;       // input byte being read
    uint8_t mask;          // next bit of `current`; 0 = no bits left
    uint8_t input[LZSS_DECODER_INPUT_SIZE];
    uint8_t window[LZSS_WINDOW_SIZE];
};

constexpr uint8_t LZSS_ENCODER_FINISHING = 0x01;

struct lzss_encoder_t
{
    uint16_t input_size;
    uint16_t scan;            // input position being encoded
    uint16_t match_length;    // 0 = no match pending
    uint16_t match_distance;
    uint16_t out_bits;
    uint8_t out_bit_count;
    uint8_t flags;
    uint8_t state;
    uint8_t current;          // output byte being filled
    uint8_t mask;             // next bit of `current`
    int16_t index[2 * LZSS_WINDOW_SIZE];  // previous position of the same byte value, or -1
    uint8_t buffer[2 * LZSS_WINDOW_SIZE]; // window (backlog), then input
};

void lzss_decoder_reset(lzss_decoder_t* d);
size_t lzss_decoder_sink(lzss_decoder_t* d, const uint8_t* input, size_t size);
int lzss_decoder_poll(lzss_decoder_t* d, uint8_t* output, size_t output_size, size_t* out_count);

void lzss_encoder_reset(lzss_encoder_t* e);
size_t lzss_encoder_sink(lzss_encoder_t* e, const uint8_t* input, size_t size);
void lzss_encoder_finish(lzss_encoder_t* e);
int lzss_encoder_poll(lzss_encoder_t* e, uint8_t* output, size_t output_size, size_t* out_count);

// Whole-buffer helpers built on the incremental interface (no allocation).
// Decoding sinks in pieces of at most 32 bytes and stops when the input is
// used up or `capacity` bytes are out; returns the number of bytes out.
size_t lzss_decompress(const uint8_t* input, size_t size, uint8_t* output, size_t capacity);
// Encodes `size` bytes; returns the number of bytes written, or 0 when
// `capacity` was too small for the whole stream.
size_t lzss_compress(const uint8_t* input, size_t size, uint8_t* output, size_t capacity);

// A compressed patch record: room for 1540 bytes (a 1024-byte record never
// needs more than 1152: 9 bits per byte without any match), its size and the
// read position that the packet writer advances.
constexpr size_t METAPATCH_COMPRESSED_CAPACITY = 1540;
constexpr size_t METAPATCH_COMPRESSED_MAX = 1152;

struct metapatch_compressed_t
{
    uint8_t data[METAPATCH_COMPRESSED_CAPACITY];
    uint64_t size;
    uint64_t read_position;
};

// Compresses a 1024-byte record (read position 0).
void metapatch_compress_record(metapatch_compressed_t* out, const uint8_t* record);
