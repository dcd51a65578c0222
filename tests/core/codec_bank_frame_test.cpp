// Bank container framing, independent of what the records hold.
#include "patch/bank_file.h"
#include "patch/lzss.h"
#include "patch/patch_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{

using bytes_t = std::vector<uint8_t>;

// 200 records; `noisy` ones have bodies that barely compress.
bytes_t make_records(uint32_t seed, bool noisy)
{
    std::mt19937 rng(seed);
    bytes_t all((size_t) METAPATCH_BANK_SIZE * METAPATCH_RECORD_SIZE, 0x80);
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
    {
        uint8_t* r = all.data() + (size_t) s * METAPATCH_RECORD_SIZE;
        r[0] = 'P';
        r[1] = 1;
        std::memset(r + 2, 0, 17);
        std::snprintf((char*) r + 2, 17, "Slot %d", s);
        for (size_t j = 19; j < 979; ++j)
            r[j] = noisy ? (uint8_t) rng() : ((rng() % 4) ? 0x80 : (uint8_t) (rng() % 128));
    }
    return all;
}

struct collected_t
{
    std::vector<bytes_t> bodies;
};

void collect(void* context, int slot, const uint8_t* body)
{
    auto* c = static_cast<collected_t*>(context);
    EXPECT_EQ(slot, (int) c->bodies.size());
    c->bodies.emplace_back(body, body + METAPATCH_RECORD_BODY_SIZE);
}

int scan(const bytes_t& bank, collected_t* c = nullptr)
{
    collected_t local;
    return metapatch_bank_scan(bank.data(), bank.size(), collect, c ? c : &local);
}

void expect_bodies(const collected_t& c, const bytes_t& records)
{
    for (size_t s = 0; s < c.bodies.size(); ++s)
        EXPECT_EQ(0, std::memcmp(c.bodies[s].data(), records.data() + s * METAPATCH_RECORD_SIZE + 2,
                                 METAPATCH_RECORD_BODY_SIZE))
            << "slot " << s;
}

// Offsets of the 200 length fields of a "b" bank.
std::vector<size_t> block_offsets(const bytes_t& bank)
{
    std::vector<size_t> at;
    size_t pos = 2;
    while (pos + 2 <= bank.size() && at.size() < 200)
    {
        at.push_back(pos);
        pos += 2 + (size_t) (bank[pos] | bank[pos + 1] << 8);
    }
    return at;
}

} // namespace

TEST(CodecBankFrame, CompressedAndPlainFormsRoundTrip)
{
    const bytes_t records = make_records(1, false);
    bytes_t b, B;
    metapatch_bank_write_records(records.data(), b);
    metapatch_bank_write_plain_records(records.data(), B);
    ASSERT_EQ(b[0], 'b');
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(B.size(), METAPATCH_PLAIN_BANK_BYTES);
    EXPECT_EQ(B[0], 'B');
    for (const bytes_t* bank : { &b, &B })
    {
        collected_t c;
        EXPECT_EQ(scan(*bank, &c), 200);
        expect_bodies(c, records);
    }
    // Version 0 is read, version 2 is not.
    b[1] = 0, B[1] = 0;
    EXPECT_EQ(scan(b), 200);
    EXPECT_EQ(scan(B), 200);
    b[1] = 2, B[1] = 2;
    EXPECT_EQ(scan(b), 0);
    EXPECT_EQ(scan(B), 0);
    b[1] = 1;
    b[0] = 'x';
    EXPECT_EQ(scan(b), 0);
    EXPECT_EQ(scan({}), 0);
    EXPECT_EQ(scan({ 'b' }), 0);
    EXPECT_EQ(scan({ 'b', 1 }), 0);
    EXPECT_EQ(metapatch_bank_scan(nullptr, 5, collect, nullptr), 0);
}

TEST(CodecBankFrame, CompressedReaderStopsAtTheFirstBadBlock)
{
    const bytes_t records = make_records(2, false);
    bytes_t bank;
    metapatch_bank_write_records(records.data(), bank);
    const auto at = block_offsets(bank);
    ASSERT_EQ(at.size(), 200u);

    struct case_t
    {
        const char* what;
        std::function<void(bytes_t&)> damage;
        int expected;
    };
    const std::vector<case_t> cases = {
        { "fourth length 0", [&](bytes_t& x) { x[at[3]] = 0, x[at[3] + 1] = 0; }, 3 },
        { "negative length", [&](bytes_t& x) { x[at[5]] = 0xFF, x[at[5] + 1] = 0xFF; }, 5 },
        { "length past the end", [&](bytes_t& x) { x[at[199]] = 0xFF, x[at[199] + 1] = 0x7F; }, 199 },
        { "one byte of a length field", [&](bytes_t& x) { x.resize(at[10] + 1); }, 10 },
        { "block cut short", [&](bytes_t& x) { x.resize(at[10] + 2 + 5); }, 10 },
        { "cut after the last block", [&](bytes_t&) {}, 200 },
        { "damaged data", [&](bytes_t& x) { x[at[7] + 2] ^= 0x40; }, 7 },
        { "block decodes to another size", [&](bytes_t& x) { x[at[8]] -= 1; }, 8 },
        { "record header not P", [&](bytes_t& x) { x[at[0] + 2] ^= 0x01; }, 0 },
    };
    for (const auto& cs : cases)
    {
        bytes_t damaged = bank;
        cs.damage(damaged);
        collected_t c;
        EXPECT_EQ(scan(damaged, &c), cs.expected) << cs.what;
        expect_bodies(c, records);
    }

    // Plain banks stop when a whole body no longer fits.
    bytes_t plain;
    metapatch_bank_write_plain_records(records.data(), plain);
    plain.resize(2 + 977 * 5 + 976);
    EXPECT_EQ(scan(plain), 5);
}

TEST(CodecBankFrame, BudgetLimitsCompressedBanks)
{
    // Bodies of random bytes compress to more than 1024 bytes each: as a "b"
    // bank the reader's budget would run out before slot 200.
    const bytes_t records = make_records(3, true);
    bytes_t forced;
    forced.push_back('b');
    forced.push_back(1);
    int64_t budget = METAPATCH_BANK_BUDGET;
    int expected = -1;
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
    {
        metapatch_compressed_t c;
        metapatch_compress_record(&c, records.data() + (size_t) s * METAPATCH_RECORD_SIZE);
        ASSERT_GT(c.size, 1026u);
        if (expected < 0 && (int64_t) c.size > budget)
            expected = s;
        budget -= (int64_t) c.size + 2;
        forced.push_back((uint8_t) c.size);
        forced.push_back((uint8_t) (c.size >> 8));
        forced.insert(forced.end(), c.data, c.data + c.size);
    }
    ASSERT_GT(expected, 150);
    ASSERT_LT(expected, 200);
    EXPECT_EQ(scan(forced), expected);

    // The writer keeps every slot by choosing the plain form.
    bytes_t written;
    metapatch_bank_write_records(records.data(), written);
    EXPECT_EQ(written[0], 'B');
    collected_t c;
    EXPECT_EQ(scan(written, &c), 200);
    expect_bodies(c, records);
}
