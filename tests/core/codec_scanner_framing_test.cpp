// How the patch-file scanner frames MIDI messages: a SysEx message is
// examined once, when its F7 arrives; bytes after it wait for a new status
// byte; nothing is appended beyond one message's buffer.
#include "patch/patch_file.h"
#include "patch/patch_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using bytes_t = std::vector<uint8_t>;

bytes_t testRecord()
{
    bytes_t r(METAPATCH_RECORD_SIZE, 0x80);
    r[0] = 'P';
    r[1] = 1;
    std::memset(r.data() + 2, 0, 17);
    std::memcpy(r.data() + 2, "Framing", 7);
    for (size_t j = 19; j < 979; ++j)
        r[j] = (uint8_t) ((j * 37) % 128);
    return r;
}

// The record's packets, one message each.
std::vector<bytes_t> packets(const bytes_t& record)
{
    metapatch_compressed_t c;
    metapatch_compress_record(&c, record.data());
    bytes_t all;
    metapatch_write_packets(&c, all);
    std::vector<bytes_t> out(1);
    for (uint8_t b : all)
    {
        out.back().push_back(b);
        if (b == 0xF7)
            out.emplace_back();
    }
    out.pop_back();
    return out;
}

bytes_t join(const std::vector<bytes_t>& parts, const bytes_t& between = {})
{
    bytes_t out;
    for (const auto& p : parts)
    {
        out.insert(out.end(), p.begin(), p.end());
        out.insert(out.end(), between.begin(), between.end());
    }
    return out;
}

struct FramingCase
{
    std::string name;
    std::function<bytes_t(const std::vector<bytes_t>&)> file;
    bool reads;
};

TEST(CodecScannerFraming, MessagesAreExaminedOnceAndBounded)
{
    const bytes_t record = testRecord();
    const auto parts = packets(record);
    ASSERT_GE(parts.size(), 3u);
    bytes_t otherRecord = record;
    otherRecord[2] = 'X';
    const auto otherParts = packets(otherRecord);

    const FramingCase cases[] = {
        { "plain", [](const auto& p) { return join(p); }, true },
        { "real-time bytes everywhere",
          [](const auto& p)
          {
              bytes_t out;
              for (uint8_t b : join(p))
              {
                  out.push_back(0xF8);
                  out.push_back(b);
                  out.push_back(0xFE);
              }
              return out;
          },
          true },
        // Data bytes and a lone F7 after a completed packet must not feed it again.
        { "data then F7 after each packet", [](const auto& p) { return join(p, { 0x10, 0x62, 0x01, 0xF7 }); }, true },
        { "lone F7 after each packet", [](const auto& p) { return join(p, { 0xF7 }); }, true },
        { "F7 before anything", [](const auto& p) { return join({ bytes_t{ 0xF7, 0x01 }, join(p) }); }, true },
        { "channel messages between packets", [](const auto& p) { return join(p, { 0x90, 0x3C, 0x64, 0xC0, 0x05 }); },
          true },
        { "status byte inside a packet",
          [](const auto& p)
          {
              auto q = p;
              q[1].insert(q[1].begin() + 8, 0x90);
              return join(q);
          },
          false },
        { "foreign manufacturer",
          [](const auto& p)
          {
              auto q = p;
              for (auto& m : q)
                  m[2] = 0x11;
              return join(q);
          },
          false },
        { "oversized foreign message first",
          [](const auto& p)
          {
              bytes_t big = { 0xF0, 0x00, 0x4E, 0x56, 0x70, 0x10, 0x00 };
              big.insert(big.end(), 9000, 0x41);
              big.push_back(0xF7);
              return join({ big, join(p) });
          },
          true },
        { "oversized message never closed",
          [](const auto& p)
          {
              bytes_t big = { 0xF0 };
              big.insert(big.end(), 9000, 0x41);
              return join({ join(p), big });
          },
          true },
        { "cut after the first packet", [](const auto& p) { return p[0]; }, false },
    };
    for (const auto& c : cases)
    {
        const bytes_t file = c.file(parts);
        bytes_t back(METAPATCH_RECORD_SIZE, 0);
        EXPECT_EQ(metapatch_read_patch_file_record(file.data(), file.size(), back.data()), c.reads) << c.name;
        if (c.reads)
        {
            EXPECT_EQ(back, record) << c.name;
        }
    }

    // Two patches: the first complete one is taken.
    const bytes_t two = join({ join(parts), join(otherParts) });
    bytes_t back(METAPATCH_RECORD_SIZE, 0);
    ASSERT_TRUE(metapatch_read_patch_file_record(two.data(), two.size(), back.data()));
    EXPECT_EQ(back, record);
}
} // namespace
