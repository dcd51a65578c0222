#include "core/tuning_dump_fixture.h"
#include "tuning/tuning_definition.h"
#include "tuning/tuning_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tuning_test;

namespace
{
bool sameTable(const synth_tuning_table_t& a, const synth_tuning_table_t& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

double pitch(const synth_tuning_table_t& t, int k)
{
    return t.note[k] + t.fraction[k] / 16384.0;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A SysEx of n bytes in all (F0 and F7 included) that looks like a dump's start.
std::vector<uint8_t> universalMessage(size_t n)
{
    std::vector<uint8_t> m = { 0xF0, 0x7E, 0x00, 0x08, 0x01 };
    while (m.size() < n - 1)
        m.push_back((uint8_t) (m.size() & 0x3F));
    m.push_back(0xF7);
    return m;
}

std::vector<uint8_t> withRealTimeBytes(const std::vector<uint8_t>& m)
{
    static const uint8_t realTime[] = { 0xF8, 0xFE, 0xFA, 0xFC, 0xFF };
    std::vector<uint8_t> out;
    for (size_t i = 0; i < m.size(); ++i)
    {
        out.push_back(m[i]);
        if (i % 5 == 0)
            out.push_back(realTime[i % sizeof realTime]);
    }
    return out;
}

synth_tuning_bulk_dump_t scan(const std::vector<uint8_t>& bytes)
{
    return findTuningBulkDump(bytes.data(), bytes.size());
}

const char* const kSevenScale = "! seven.scl\n!\nSeven tones\n 7\n!\n 200.0\n 400.0\n 500.0\n 700.0\n 900.0\n 1100.0\n 2/1\n";
// A 12-key map, A4 = 432 Hz, the tonic on C4, the octave at degree 12.
const char* const kMapping432 = "12\n0\n127\n60\n69\n432.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";
} // namespace

TEST(TuningDumpScan, FindsTheFirstQualifyingDump)
{
    const synth_tuning_table_t a = shiftedTable(1), b = shiftedTable(-3);
    const auto dumpA = bulkDump(a, "First"), dumpB = bulkDump(b, "Second");
    std::vector<uint8_t> marked = dumpA;
    for (int k = 0; k <= 20; ++k)
        std::memset(marked.data() + 22 + 3 * k, 0x7F, 3);
    synth_tuning_table_t markedExpected = a;
    for (int k = 0; k <= 20; ++k)
        markedExpected.note[k] = (uint8_t) k, markedExpected.fraction[k] = 0;

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool found;
        synth_tuning_table_t table;
        const char* name;
    };
    const std::vector<uint8_t> note = { 0x90, 0x3C, 0x40, 0x3C, 0x00, 0xC0, 0x05 };
    const Case cases[] = {
        { "a dump alone", dumpA, true, a, "First" },
        { "device and program are ignored", bulkDump(a, "First", 5, 0x10), true, a, "First" },
        { "real-time bytes inside the dump", withRealTimeBytes(dumpA), true, a, "First" },
        { "channel messages around it", note + dumpA + note, true, a, "First" },
        { "a 600-byte SysEx before it", universalMessage(600) + dumpA, true, a, "First" },
        { "a 511- and a 512-byte SysEx before it", universalMessage(511) + universalMessage(512) + dumpA, true, a,
          "First" },
        { "two dumps: the first", dumpA + dumpB, true, a, "First" },
        { "a 409-byte universal message, then a dump", universalMessage(409) + dumpB, true, b, "Second" },
        { "keys 0 to 20 marked 7F 7F 7F", marked, true, markedExpected, "First" },
        { "a 16-character name keeps 15", bulkDump(a, "ABCDEFGHIJKLMNOP"), true, a, "ABCDEFGHIJKLMNO" },
        { "an empty name", bulkDump(a, ""), true, a, "" },
        { "nothing", {}, false, {}, "" },
        { "a 409-byte universal message", universalMessage(409), false, {}, "" },
        { "a 407-byte message and a stray F7", universalMessage(407) + std::vector<uint8_t>{ 0xF7 }, false, {}, "" },
        { "a 600-byte SysEx", universalMessage(600), false, {}, "" },
        { "a dump cut by a status byte", std::vector<uint8_t>(dumpA.begin(), dumpA.begin() + 200) + note +
                                              std::vector<uint8_t>(dumpA.begin() + 200, dumpA.end()),
          false, {}, "" },
        { "a dump without F0", std::vector<uint8_t>(dumpA.begin() + 1, dumpA.end()), false, {}, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const synth_tuning_bulk_dump_t r = scan(c.bytes);
        ASSERT_EQ(c.found, r.found);
        if (!c.found)
            continue;
        EXPECT_TRUE(sameTable(c.table, r.table));
        EXPECT_STREQ(c.name, r.name);
    }
}

TEST(TuningDumpScan, HeaderBytesDecide)
{
    // Byte 1 universal non-real-time, byte 3 tuning standard, byte 4 bulk dump.
    for (const int index : { 1, 3, 4 })
    {
        auto m = bulkDump(shiftedTable(), "x");
        m[(size_t) index] ^= 0x02;
        EXPECT_FALSE(scan(m).found) << index;
    }
}

TEST(TuningDumpScan, TheReferenceToneTableSurvivesADump)
{
    synth_tuning_table_t a432;
    synth_tuning_build_table(synth_tuning_definition_equal_reference(432000), a432);
    const synth_tuning_bulk_dump_t r = scan(bulkDump(a432, "A4=432Hz"));
    ASSERT_TRUE(r.found);
    EXPECT_TRUE(sameTable(a432, r.table));
    EXPECT_EQ(68, r.table.note[69]);
    EXPECT_EQ(11179, r.table.fraction[69]);
}

TEST(TuningFileImport, FileSetRules)
{
    using Read = synth_tuning_file_read_t;
    const std::string dump = asText(bulkDump(shiftedTable(), "Dumped"));
    struct File
    {
        Read read = Read::ok;
        std::string bytes;
    };
    const File missing{ Read::unreadable, "" }, huge{ Read::tooLarge, "" };
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        std::map<std::string, File> files;
        synth_tuning_import_result_t::Status status;
        const char* sentenceOrName;
    };
    using S = synth_tuning_import_result_t::Status;
    const Case cases[] = {
        { "no files", {}, {}, S::nothing, "" },
        { "two KBM", { "a.kbm", "b.kbm" }, {}, S::alert, "Only one KBM file can be imported at a time." },
        { "KBM after SYX", { "a.syx", "b.kbm" }, {}, S::alert, "KBM files cannot be imported with SYX files." },
        { "two SCL", { "a.scl", "b.scl" }, {}, S::alert, "Only one SCL file can be imported at a time." },
        { "two SCL around a skipped file", { "a.scl", "x.txt", "b.SCL" }, {}, S::alert,
          "Only one SCL file can be imported at a time." },
        { "SCL after SYX", { "a.syx", "b.scl" }, {}, S::alert, "SCL files cannot be imported with SYX files." },
        { "two SYX", { "a.syx", "b.Syx" }, {}, S::alert, "Only one SYX file can be imported at a time." },
        { "SYX after SCL", { "a.scl", "b.syx" }, {}, S::alert, "SYX files cannot be imported with other files." },
        { "SYX after KBM", { "a.kbm", "b.syx" }, {}, S::alert, "SYX files cannot be imported with other files." },
        { "only other extensions", { "notes.txt", "scl", "a.scl.bak" }, {}, S::alert,
          "No valid tuning data found in the given files." },
        { "a dump", { "a.syx" }, { { "a.syx", { Read::ok, dump } } }, S::apply, "Dumped" },
        { "an upper-case dump beside a skipped file", { "read.me", "A.SYX" }, { { "A.SYX", { Read::ok, dump } } },
          S::apply, "Dumped" },
        { "a missing dump", { "a.syx" }, { { "a.syx", missing } }, S::alert, "Unable to read the file." },
        { "a dump too large", { "a.syx" }, { { "a.syx", huge } }, S::alert, "Unable to read the file." },
        { "an empty dump file", { "a.syx" }, { { "a.syx", {} } }, S::alert, "The file is not a valid tuning file." },
        { "text in a dump file", { "a.syx" }, { { "a.syx", { Read::ok, kSevenScale } } }, S::alert,
          "The file is not a valid tuning file." },
        { "an upper-case scale", { "Seven.SCL" }, { { "Seven.SCL", { Read::ok, kSevenScale } } }, S::apply, "Seven" },
        { "a scale after a byte order mark", { "bom.scl" },
          { { "bom.scl", { Read::ok, std::string("\xEF\xBB\xBF") + kSevenScale } } }, S::apply, "bom" },
        { "a byte order mark alone", { "bom.scl" }, { { "bom.scl", { Read::ok, "\xEF\xBB\xBF" } } }, S::alert,
          "No valid Scala tuning data found in the given files." },
        { "a scale named with periods", { "my.seven.scl" }, { { "my.seven.scl", { Read::ok, kSevenScale } } },
          S::apply, "my.seven" },
        { "scale and mapping: the scale names it", { "m.kbm", "s.scl" },
          { { "s.scl", { Read::ok, kSevenScale } }, { "m.kbm", { Read::ok, "0\n0\n127\n60\n69\n440\n0\n" } } },
          S::apply, "s" },
        { "a mapping alone names it", { "m432.kbm" }, { { "m432.kbm", { Read::ok, kMapping432 } } }, S::apply,
          "m432" },
        { "an empty scale beside a mapping", { "s.scl", "m432.kbm" },
          { { "s.scl", {} }, { "m432.kbm", { Read::ok, kMapping432 } } }, S::apply, "m432" },
        { "an empty scale", { "s.scl" }, { { "s.scl", {} } }, S::alert,
          "No valid Scala tuning data found in the given files." },
        { "an empty scale and mapping", { "s.scl", "m.kbm" }, { { "s.scl", {} }, { "m.kbm", {} } }, S::alert,
          "No valid Scala tuning data found in the given files." },
        { "a missing scale", { "s.scl" }, { { "s.scl", missing } }, S::alert, "Unable to parse the SCL file." },
        { "a missing scale beside a mapping", { "s.scl", "m432.kbm" },
          { { "s.scl", missing }, { "m432.kbm", { Read::ok, kMapping432 } } }, S::alert,
          "Unable to parse the SCL file." },
        { "a missing mapping", { "m.kbm" }, { { "m.kbm", missing } }, S::alert, "Unable to parse the KBM file." },
        { "a scale too large", { "s.scl" }, { { "s.scl", huge } }, S::alert, "Unable to read the file." },
        { "a mapping too large", { "m.kbm" }, { { "m.kbm", huge } }, S::alert, "Unable to read the file." },
        { "a scale that does not parse", { "s.scl" }, { { "s.scl", { Read::ok, "x\n0\n" } } }, S::alert,
          "Unable to parse the SCL file." },
        { "a mapping that does not parse", { "m.kbm" }, { { "m.kbm", { Read::ok, "60 !\n" } } }, S::alert,
          "Unable to parse the KBM file." },
        { "a mapping wider than the scale", { "s.scl", "m432.kbm" },
          { { "s.scl", { Read::ok, kSevenScale } }, { "m432.kbm", { Read::ok, kMapping432 } } }, S::alert,
          "The KBM file does not fit the SCL file: it maps more notes per octave than the scale has." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<size_t, int> reads;
        const auto reader = [&](size_t index, std::string& bytes) {
            ++reads[index];
            const auto it = c.files.find(c.names.at(index));
            if (it == c.files.end())
                throw std::runtime_error("a file the rules should not read");
            bytes = it->second.bytes;
            return it->second.read;
        };
        const synth_tuning_import_result_t r = synth_tuning_import_files(c.names, reader);
        EXPECT_EQ(c.status, r.status);
        if (c.status == S::alert)
        {
            EXPECT_EQ(c.sentenceOrName, r.sentence);
        }
        else if (c.status == S::apply)
        {
            EXPECT_EQ(c.sentenceOrName, r.name);
        }
        for (const auto& [index, count] : reads)
        {
            EXPECT_EQ(1, count) << c.names[index];
            EXPECT_TRUE(c.files.count(c.names[index])) << c.names[index];
        }
    }
}

TEST(TuningFileImport, ReaderExceptionsBecomeAlerts)
{
    const auto throwing = [](size_t, std::string&) -> synth_tuning_file_read_t { throw std::bad_alloc(); };
    EXPECT_EQ("Unable to read the file.", synth_tuning_import_files({ "a.syx" }, throwing).sentence);
    EXPECT_EQ("Unable to parse the SCL file.", synth_tuning_import_files({ "a.scl" }, throwing).sentence);
}

TEST(TuningFileImport, ScalaPairsGiveTheirTables)
{
    const synth_tuning_text_file_t seven{ "seven.scl", synth_tuning_file_read_t::ok, kSevenScale };
    const synth_tuning_text_file_t map432{ "m.kbm", synth_tuning_file_read_t::ok, kMapping432 };

    // A scale alone: the tonic on key 60 at 261.6256 Hz, one degree per key.
    const auto scaleAlone = synth_tuning_import_scala(&seven, nullptr);
    ASSERT_EQ(synth_tuning_import_result_t::apply, scaleAlone.status);
    const double degrees[] = { 0, 2, 4, 5, 7, 9, 11, 12, 14 };
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(60.0 + degrees[i], pitch(scaleAlone.table, 60 + i), 1.5 / 16384) << i;
    EXPECT_NEAR(60.0 - 12.0, pitch(scaleAlone.table, 60 - 7), 1.5 / 16384);

    // A mapping alone: 12-tone equal temperament through it, A4 = 432 Hz.
    const auto mappingAlone = synth_tuning_import_scala(nullptr, &map432);
    ASSERT_EQ(synth_tuning_import_result_t::apply, mappingAlone.status);
    const double a432 = 69.0 + 12.0 * std::log2(432.0 / 440.0);
    for (int k = 20; k < 120; ++k)
        EXPECT_NEAR(a432 + (k - 69), pitch(mappingAlone.table, k), 1.5 / 16384) << k;
}
