#include "patch/patch_file.h"
#include "patch/patch_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{

using bytes_t = std::vector<uint8_t>;

metapatch_compressed_t block_of(const bytes_t& raw)
{
    metapatch_compressed_t c{};
    if (!raw.empty())
        std::memcpy(c.data, raw.data(), raw.size());
    c.size = raw.size();
    return c;
}

// A plausible record: header, name, random 7-bit body, trailer of 0x80.
bytes_t make_record(uint32_t seed, uint8_t version = 1)
{
    std::mt19937 rng(seed);
    bytes_t r(METAPATCH_RECORD_SIZE, 0x80);
    r[0] = 'P';
    r[1] = version;
    std::memset(r.data() + 2, 0, 17);
    std::memcpy(r.data() + 2, "Packet test", 11);
    for (size_t j = 19; j < 979; ++j)
        r[j] = (rng() % 3 == 0) ? 0x80 : (uint8_t) (rng() % 128);
    return r;
}

bytes_t packets_of_record(const bytes_t& record)
{
    metapatch_compressed_t c;
    metapatch_compress_record(&c, record.data());
    bytes_t out;
    metapatch_write_packets(&c, out);
    EXPECT_EQ(c.read_position, c.size);
    return out;
}

// Splits a packet stream at its F7 bytes.
std::vector<bytes_t> split_packets(const bytes_t& file)
{
    std::vector<bytes_t> packets(1);
    for (uint8_t b : file)
    {
        packets.back().push_back(b);
        if (b == 0xF7)
            packets.emplace_back();
    }
    packets.pop_back();
    return packets;
}

bytes_t join(const std::vector<bytes_t>& parts)
{
    bytes_t out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool read_record(const bytes_t& file, bytes_t& record)
{
    record.assign(METAPATCH_RECORD_SIZE, 0);
    return metapatch_read_patch_file_record(file.data(), file.size(), record.data());
}

} // namespace

TEST(CodecPacket, EscapesAndFraming)
{
    metapatch_compressed_t c = block_of({ 0x61, 0x62, 0xF7, 0x80, 0x00, 0x7F, 0x60, 0x63 });
    bytes_t out;
    metapatch_write_packets(&c, out);
    const bytes_t expected = { 0xF0, 0x00, 0x4E, 0x56, 0x70, 0x10, 0x03, 0x61, 0x61, 0x61, 0x62, 0x62,
                               0x77, 0x62, 0x00, 0x00, 0x7F, 0x60, 0x63, 0xF7 };
    EXPECT_EQ(out, expected);
    for (size_t j = 1; j + 1 < out.size(); ++j)
        EXPECT_LT(out[j], 0x80) << j;
}

TEST(CodecPacket, FlagsAndPayloadSizes)
{
    struct case_t
    {
        size_t size;
        std::vector<uint8_t> flags;
        std::vector<size_t> payloads;
    };
    const std::vector<case_t> cases = {
        { 100, { 1, 0, 0, 2 }, { 28, 28, 28, 16 } },
        { 20, { 3 }, { 20 } },
        { 28, { 3 }, { 28 } },
        { 29, { 1, 2 }, { 28, 1 } },
        { 0, {}, {} },
    };
    for (const auto& cs : cases)
    {
        metapatch_compressed_t c = block_of(bytes_t(cs.size, 0x11));
        bytes_t out;
        metapatch_write_packets(&c, out);
        auto packets = split_packets(out);
        ASSERT_EQ(packets.size(), cs.flags.size()) << cs.size;
        for (size_t k = 0; k < packets.size(); ++k)
        {
            EXPECT_EQ(packets[k][6], cs.flags[k]) << cs.size << " packet " << k;
            EXPECT_EQ(packets[k].size(), 8 + cs.payloads[k]) << cs.size << " packet " << k;
        }
    }
    // Worst case: every byte escaped gives 64-byte packets.
    metapatch_compressed_t c = block_of(bytes_t(28, 0xFF));
    bytes_t out;
    metapatch_write_packets(&c, out);
    EXPECT_EQ(out.size(), 64u);
}

TEST(CodecPacket, RecordsRoundTripThroughPackets)
{
    for (uint32_t seed = 1; seed <= 50; ++seed)
    {
        bytes_t record = make_record(seed, (uint8_t) (seed & 1));
        bytes_t file = packets_of_record(record);
        bytes_t back;
        ASSERT_TRUE(read_record(file, back)) << seed;
        EXPECT_EQ(back, record) << seed;
    }
}

TEST(CodecPacket, PlainRecordFiles)
{
    bytes_t record = make_record(5);
    bytes_t back;
    EXPECT_TRUE(read_record(record, back));
    EXPECT_EQ(back, record);

    record[1] = 0;
    EXPECT_TRUE(read_record(record, back));
    record[1] = 2; // not a record any more: scanned as MIDI, no packets in it
    EXPECT_FALSE(read_record(record, back));
    record[1] = 1;
    record.pop_back(); // too short for a plain record
    EXPECT_FALSE(read_record(record, back));
}

TEST(CodecPacket, ScannerIgnoresOtherMidi)
{
    const bytes_t record = make_record(9);
    const bytes_t packets = packets_of_record(record);
    const bytes_t other_sysex = { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 };
    const bytes_t foreign_packet = { 0xF0, 0x00, 0x11, 0x22, 0x70, 0x10, 0x03, 0x01, 0xF7 };
    const bytes_t notes = { 0x90, 0x3C, 0x64, 0x3C, 0x00, 0xB0, 0x07, 0x7F, 0xC0, 0x05, 0xF2, 0x10, 0x20 };
    bytes_t back;

    EXPECT_TRUE(read_record(join({ other_sysex, notes, foreign_packet, packets }), back));
    EXPECT_EQ(back, record);

    // Real-time bytes inside packets change nothing.
    bytes_t with_clock;
    for (size_t j = 0; j < packets.size(); ++j)
    {
        with_clock.push_back(packets[j]);
        if (j % 7 == 3)
            with_clock.push_back(0xF8);
    }
    EXPECT_TRUE(read_record(with_clock, back));
    EXPECT_EQ(back, record);

    // Two patches: the first one wins.
    const bytes_t second = make_record(10);
    EXPECT_TRUE(read_record(join({ packets, packets_of_record(second) }), back));
    EXPECT_EQ(back, record);

    // A status byte inside a packet abandons it.
    auto parts = split_packets(packets);
    ASSERT_GE(parts.size(), 3u);
    parts[1].insert(parts[1].begin() + 10, 0x90);
    EXPECT_FALSE(read_record(join(parts), back));
}

TEST(CodecPacket, TruncatedAndDamagedFiles)
{
    const bytes_t record = make_record(21);
    auto parts = split_packets(packets_of_record(record));
    ASSERT_GE(parts.size(), 3u);
    bytes_t back;

    auto truncated = parts;
    truncated.pop_back();
    EXPECT_FALSE(read_record(join(truncated), back));

    // The last packet lost its "last" flag: the end-of-file flush completes it.
    auto no_last = parts;
    no_last.back()[6] &= (uint8_t) ~METAPATCH_PACKET_LAST;
    EXPECT_TRUE(read_record(join(no_last), back));
    EXPECT_EQ(back, record);

    // Commands 0x71 and 0x72 are read like 0x70; 0x73 is not ours.
    for (uint8_t command : { 0x71, 0x72, 0x73 })
    {
        auto variant = parts;
        for (auto& p : variant)
            p[4] = command;
        EXPECT_EQ(read_record(join(variant), back), command != 0x73) << (int) command;
    }

    // A sequence whose first packet lacks the "first" flag is appended to
    // what came before; alone it still decodes.
    auto no_first = parts;
    no_first.front()[6] &= (uint8_t) ~METAPATCH_PACKET_FIRST;
    EXPECT_TRUE(read_record(join(no_first), back));
    // ...but after a stray packet it fails.
    bytes_t stray = { 0xF0, 0x00, 0x4E, 0x56, 0x70, 0x10, 0x01, 0x05, 0xF7 };
    EXPECT_FALSE(read_record(join({ stray, join(no_first) }), back));
    // A fresh first packet starts over after a stray one.
    EXPECT_TRUE(read_record(join({ stray, join(parts) }), back));

    // A dropped byte inside the payload breaks the record.
    auto damaged = parts;
    damaged[1].erase(damaged[1].begin() + 9);
    EXPECT_FALSE(read_record(join(damaged), back));

    EXPECT_FALSE(read_record({}, back));
    EXPECT_FALSE(metapatch_read_patch_file_record(nullptr, 10, back.data()));
}

TEST(CodecPacket, AssemblerNeverOverflows)
{
    const bytes_t record = make_record(33);
    const bytes_t good = packets_of_record(record);
    bytes_t back;

    // Too many non-final packets: 60 x 28 raw bytes exceed the 1544-byte buffer.
    bytes_t many;
    for (int k = 0; k < 60; ++k)
    {
        bytes_t p = { 0xF0, 0x00, 0x4E, 0x56, 0x70, 0x10, (uint8_t) (k == 0 ? 1 : 0) };
        p.insert(p.end(), 28, 0x62); // pairs of escapes: 14 raw bytes each...
        p.insert(p.end(), 28, 0x40); // ...and 28 plain ones
        p.push_back(0xF7);
        many.insert(many.end(), p.begin(), p.end());
    }
    bytes_t last = { 0xF0, 0x00, 0x4E, 0x56, 0x70, 0x10, 0x02, 0x01, 0xF7 };
    EXPECT_FALSE(read_record(join({ many, last }), back));
    // A good patch after the overflow still reads.
    EXPECT_TRUE(read_record(join({ many, last, good }), back));
    EXPECT_EQ(back, record);
    // Overflow without a last packet: the end-of-file flush fails cleanly.
    EXPECT_FALSE(read_record(many, back));

    // One oversized packet (4000 payload bytes, far beyond one message's use).
    bytes_t big = { 0xF0, 0x00, 0x4E, 0x56, 0x70, 0x10, 0x03 };
    big.insert(big.end(), 5000, 0x7F);
    big.push_back(0xF7);
    EXPECT_FALSE(read_record(big, back));
    EXPECT_TRUE(read_record(join({ big, good }), back));

    // Direct use: overflow, then a last packet, then a fresh patch.
    metapatch_sysex_assembler_t a;
    metapatch_sysex_assembler_reset(&a);
    bytes_t payload(1 + 1000, 0x33);
    payload[0] = METAPATCH_PACKET_FIRST;
    EXPECT_FALSE(metapatch_sysex_receive_record(&a, payload.data(), payload.size(), back.data()));
    payload[0] = 0;
    EXPECT_FALSE(metapatch_sysex_receive_record(&a, payload.data(), payload.size(), back.data()));
    EXPECT_EQ(a.fill, METAPATCH_SYSEX_ASSEMBLER_SIZE);
    payload[0] = METAPATCH_PACKET_LAST;
    EXPECT_FALSE(metapatch_sysex_receive_record(&a, payload.data(), 1, back.data()));
    EXPECT_EQ(a.fill, 0u);
    EXPECT_EQ(a.overflowed, 0);
}

TEST(CodecPacket, EscapeAtPacketEndIsDropped)
{
    metapatch_sysex_assembler_t a;
    metapatch_sysex_assembler_reset(&a);
    bytes_t back(METAPATCH_RECORD_SIZE);
    const uint8_t payload[] = { METAPATCH_PACKET_FIRST, 0x05, 0x62, 0x01, 0x61 };
    EXPECT_FALSE(metapatch_sysex_receive_record(&a, payload, sizeof(payload), back.data()));
    ASSERT_EQ(a.fill, 2u);
    EXPECT_EQ(a.buffer[0], 0x05);
    EXPECT_EQ(a.buffer[1], 0x81);
    EXPECT_FALSE(metapatch_sysex_receive_record(&a, payload, 0, back.data()));
}
