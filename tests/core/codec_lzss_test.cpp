#include "patch/lzss.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

using bytes_t = std::vector<uint8_t>;

// Bit writer for expected streams.
struct bit_writer_t
{
    bytes_t out;
    int used = 8;
    void put(unsigned value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b)
        {
            if (used == 8)
            {
                out.push_back(0);
                used = 0;
            }
            if ((value >> b) & 1u)
                out.back() |= (uint8_t) (0x80 >> used);
            ++used;
        }
    }
};

bytes_t compress(const bytes_t& in)
{
    bytes_t out(in.size() * 9 / 8 + 16);
    size_t n = lzss_compress(in.data(), in.size(), out.data(), out.size());
    out.resize(n);
    return out;
}

bytes_t decompress(const bytes_t& in, size_t capacity = 4096)
{
    bytes_t out(capacity);
    out.resize(lzss_decompress(in.data(), in.size(), out.data(), out.size()));
    return out;
}

// Encodes with the incremental interface, sinking `piece` bytes at a time
// and polling into an output window of `room` bytes.
bytes_t compress_in_pieces(const bytes_t& in, size_t piece, size_t room)
{
    lzss_encoder_t e;
    lzss_encoder_reset(&e);
    bytes_t out;
    bytes_t chunk(room);
    auto drain = [&] {
        for (;;)
        {
            size_t got = 0;
            int r = lzss_encoder_poll(&e, chunk.data(), chunk.size(), &got);
            out.insert(out.end(), chunk.begin(), chunk.begin() + (long) got);
            EXPECT_GE(r, 0);
            if (r != LZSS_POLL_OUTPUT_FULL)
                break;
        }
    };
    size_t pos = 0;
    while (pos < in.size())
    {
        size_t n = std::min(piece, in.size() - pos);
        pos += lzss_encoder_sink(&e, in.data() + pos, n);
        drain();
    }
    lzss_encoder_finish(&e);
    drain();
    return out;
}

bytes_t decompress_in_pieces(const bytes_t& in, size_t piece, size_t room)
{
    lzss_decoder_t d;
    lzss_decoder_reset(&d);
    bytes_t out, chunk(room);
    size_t pos = 0;
    for (int guard = 0; guard < 1000000; ++guard)
    {
        size_t taken = 0;
        if (pos < in.size())
            taken = lzss_decoder_sink(&d, in.data() + pos, std::min(piece, in.size() - pos));
        pos += taken;
        size_t got = 0;
        int r = lzss_decoder_poll(&d, chunk.data(), chunk.size(), &got);
        out.insert(out.end(), chunk.begin(), chunk.begin() + (long) got);
        if (r == LZSS_POLL_NEED_INPUT && pos >= in.size())
            break;
    }
    return out;
}

// 1024 bytes in which no 2-byte sequence repeats within 300 bytes and no two
// adjacent bytes are zero: nothing can match, every byte is a literal.
bytes_t unmatchable_bytes()
{
    std::mt19937 rng(7);
    bytes_t b;
    while (b.size() < 1024)
    {
        uint8_t c = (uint8_t) rng();
        if (!b.empty())
        {
            if (b.back() == 0 && c == 0)
                continue;
            bool repeat = false;
            size_t start = b.size() > 300 ? b.size() - 300 : 0;
            for (size_t j = start; j + 1 < b.size() && !repeat; ++j)
                repeat = b[j] == b.back() && b[j + 1] == c;
            if (repeat)
                continue;
        }
        b.push_back(c);
    }
    return b;
}

bytes_t random_bytes(std::mt19937& rng, size_t n, int alphabet)
{
    bytes_t b(n);
    for (auto& c : b)
        c = (uint8_t) (rng() % (unsigned) alphabet);
    return b;
}

} // namespace

TEST(CodecLzss, ZeroRecordIs64ReferencesOfDistance1Length16)
{
    bytes_t zeros(1024, 0);
    bit_writer_t expected;
    for (int k = 0; k < 64; ++k)
    {
        expected.put(0, 1);
        expected.put(0, 8);  // distance 1
        expected.put(15, 4); // length 16
    }
    bytes_t out = compress(zeros);
    EXPECT_EQ(out.size(), 104u);
    EXPECT_EQ(out, expected.out);
    EXPECT_EQ(decompress(out), zeros);
}

TEST(CodecLzss, UnmatchableBytesCostNineBitsEach)
{
    bytes_t in = unmatchable_bytes();
    bytes_t out = compress(in);
    EXPECT_EQ(out.size(), 1152u);
    bit_writer_t expected;
    for (uint8_t c : in)
    {
        expected.put(1, 1);
        expected.put(c, 8);
    }
    EXPECT_EQ(out, expected.out);
    EXPECT_EQ(decompress(out), in);
}

TEST(CodecLzss, HandMadeStreams)
{
    struct case_t
    {
        const char* what;
        bytes_t stream;
        bytes_t output;
    };
    std::vector<case_t> cases = {
        // 1 01000001 + 7 fill bits
        { "one literal", { 0xA0, 0x80 }, { 'A' } },
        // literal 'A', then distance 1 length 16 overlapping its own output
        { "overlapping reference", { 0xA0, 0x80, 0x3C }, bytes_t(17, 'A') },
        // a reference before anything was written reads the zeroed window
        { "reference into fresh window", { 0x00, 0x18 }, bytes_t(4, 0) },
        // decoder accepts length 1, which the encoder never writes
        { "length one", { 0xA0, 0x80, 0x00 }, { 'A', 'A' } },
        { "empty", {}, {} },
        // fill bits that start a reference but cannot complete it are ignored
        { "truncated literal", { 0xA0 }, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(decompress(c.stream), c.output) << c.what;
}

TEST(CodecLzss, NearestMatchWinsAmongEqualLengths)
{
    // "ab" at input 0 and 4; at input 8 both earlier "ab"s match 2 bytes:
    // the nearer one (distance 4) must be chosen.
    bytes_t in = { 'a', 'b', 'x', 'y', 'a', 'b', 'z', 'w', 'a', 'b' };
    bytes_t out = compress(in);
    bit_writer_t expected;
    for (int j = 0; j < 4; ++j)
    {
        expected.put(1, 1);
        expected.put(in[j], 8);
    }
    expected.put(0, 1), expected.put(3, 8), expected.put(1, 4); // "ab" at distance 4
    for (int j = 6; j < 8; ++j)
    {
        expected.put(1, 1);
        expected.put(in[j], 8);
    }
    expected.put(0, 1), expected.put(3, 8), expected.put(1, 4);
    EXPECT_EQ(out, expected.out);
    EXPECT_EQ(decompress(out), in);
}

TEST(CodecLzss, PiecesAndRoomDoNotChangeTheStream)
{
    std::mt19937 rng(11);
    const std::vector<std::pair<size_t, int>> inputs = { { 1024, 4 }, { 1024, 256 }, { 3000, 16 }, { 17, 3 }, { 255, 2 } };
    for (auto [size, alphabet] : inputs)
    {
        bytes_t in = random_bytes(rng, size, alphabet);
        bytes_t whole = compress(in);
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(decompress(whole, in.size() + 1), in) << size << "/" << alphabet;
        for (auto [piece, room] : { std::pair<size_t, size_t>{ 1, 1 }, { 7, 3 }, { 256, 1 }, { 1000, 5000 } })
        {
            EXPECT_EQ(compress_in_pieces(in, piece, room), whole) << size << " piece " << piece << " room " << room;
            EXPECT_EQ(decompress_in_pieces(whole, piece, room), in) << size << " piece " << piece << " room " << room;
        }
    }
}

TEST(CodecLzss, RandomRoundTrips)
{
    std::mt19937 rng(3);
    for (int k = 0; k < 200; ++k)
    {
        size_t size = rng() % 1500;
        bytes_t in = random_bytes(rng, size, 1 + (int) (rng() % 256));
        bytes_t out = compress(in);
        ASSERT_LE(out.size(), (size * 9 + 7) / 8);
        ASSERT_EQ(decompress(out, size + 16), in) << k;
    }
}

TEST(CodecLzss, PollErrors)
{
    lzss_encoder_t e;
    lzss_decoder_t d;
    lzss_encoder_reset(&e);
    lzss_decoder_reset(&d);
    uint8_t buf[4];
    size_t n = 99;
    EXPECT_EQ(lzss_encoder_poll(&e, buf, 0, &n), LZSS_POLL_BAD_STATE);
    EXPECT_EQ(lzss_encoder_poll(nullptr, buf, 4, &n), LZSS_POLL_NULL);
    EXPECT_EQ(lzss_encoder_poll(&e, nullptr, 4, &n), LZSS_POLL_NULL);
    EXPECT_EQ(lzss_encoder_poll(&e, buf, 4, nullptr), LZSS_POLL_NULL);
    EXPECT_EQ(lzss_decoder_poll(nullptr, buf, 4, &n), LZSS_POLL_NULL);
    EXPECT_EQ(lzss_decoder_poll(&d, nullptr, 4, &n), LZSS_POLL_NULL);
    EXPECT_EQ(lzss_decoder_poll(&d, buf, 4, nullptr), LZSS_POLL_NULL);
    e.state = 10;
    d.state = 7;
    EXPECT_EQ(lzss_encoder_poll(&e, buf, 4, &n), LZSS_POLL_BAD_STATE);
    EXPECT_EQ(lzss_decoder_poll(&d, buf, 4, &n), LZSS_POLL_BAD_STATE);
}

TEST(CodecLzss, SinkRulesAndLastByteWithFullOutput)
{
    lzss_encoder_t e;
    lzss_encoder_reset(&e);
    EXPECT_EQ(e.mask, 0x80);
    bytes_t in(300, 'x');
    EXPECT_EQ(lzss_encoder_sink(&e, in.data(), in.size()), 256u);
    EXPECT_EQ(e.state, LZSS_ENCODER_FILLED);
    EXPECT_EQ(lzss_encoder_sink(&e, in.data(), 1), 0u); // full until polled

    lzss_decoder_t d;
    lzss_decoder_reset(&d);
    EXPECT_EQ(lzss_decoder_sink(&d, in.data(), in.size()), 32u);
    EXPECT_EQ(lzss_decoder_sink(&d, in.data(), 1), 0u);

    // "A" is 9 bits: the second byte is the flushed partial byte. With one
    // byte of room the poll must say more is pending rather than "done".
    lzss_encoder_reset(&e);
    uint8_t a = 'A';
    lzss_encoder_sink(&e, &a, 1);
    lzss_encoder_finish(&e);
    uint8_t out[1];
    size_t n = 0;
    EXPECT_EQ(lzss_encoder_poll(&e, out, 1, &n), LZSS_POLL_OUTPUT_FULL);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(lzss_encoder_poll(&e, out, 1, &n), LZSS_POLL_NEED_INPUT);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(e.state, LZSS_ENCODER_DONE);
    EXPECT_EQ(lzss_encoder_poll(&e, out, 1, &n), LZSS_POLL_NEED_INPUT);
    EXPECT_EQ(n, 0u);
}

TEST(CodecLzss, CompressHelperReportsTooSmallOutput)
{
    bytes_t in = unmatchable_bytes();
    bytes_t out(1151);
    EXPECT_EQ(lzss_compress(in.data(), in.size(), out.data(), out.size()), 0u);
    out.resize(1152);
    EXPECT_EQ(lzss_compress(in.data(), in.size(), out.data(), out.size()), 1152u);
    // Exactly enough room, with the last token ending on a byte boundary:
    // 8 literals are 72 bits, 9 bytes.
    bytes_t eight(in.begin(), in.begin() + 8);
    out.assign(9, 0);
    EXPECT_EQ(lzss_compress(eight.data(), eight.size(), out.data(), out.size()), 9u);
    EXPECT_EQ(decompress(out), eight);
}
