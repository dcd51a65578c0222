#include "tuning/scala.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

using namespace Tunings;

namespace
{
std::string errorOf(void (*f)(const std::string&), const std::string& text)
{
    try
    {
        f(text);
    }
    catch (const TuningError& e)
    {
        return e.getMessage();
    }
    return "(no error)";
}

void scaleOnly(const std::string& text)
{
    parseScale(text);
}

void mappingOnly(const std::string& text)
{
    parseKeyMapping(text);
}

std::string tableError(const ScaleDefinition& s, const KeyMapping& k)
{
    try
    {
        computeTuningTable(s, k);
    }
    catch (const TuningError& e)
    {
        return e.what();
    }
    return "(no error)";
}

ScaleDefinition equalScale(int steps)
{
    std::string text = "equal\n" + std::to_string(steps) + "\n";
    for (int i = 1; i <= steps; ++i)
        text += std::to_string(1200.0 * i / steps) + "\n";
    return parseScale(text);
}

KeyMapping linearMapping(int middle, int reference, double hz)
{
    KeyMapping k = makeDefaultKeyMapping();
    k.middleNote = middle;
    k.referenceNote = reference;
    k.referenceFrequency = hz;
    k.referencePitch = hz * 0.1223122058550857;
    return k;
}

const char* const twelveKeyMapping = "! A mapping with an unmapped key\n"
                                     "12\n0\n127\n60\n69\n440.0\n12\n"
                                     "! keys\n"
                                     "0\n1\n2\nx\n4\n5\n6\n7\n8\n9\n10\n11\n";
} // namespace

// ---------------------------------------------------------------------------
// Reading lines and numbers

TEST(ScalaReadLine, AllLineEndingsAndLastLine)
{
    std::istringstream in("a\r\nb\rc\n\nd");
    std::vector<std::string> lines;
    std::string line;
    while (readLine(in, line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{ "a", "b", "c", "", "d" }));

    std::istringstream terminated("x\n");
    int count = 0;
    while (readLine(terminated, line))
        ++count;
    EXPECT_EQ(count, 1);

    std::istringstream empty("");
    EXPECT_FALSE(readLine(empty, line));
}

TEST(ScalaParseDouble, NumberAtTheStart)
{
    const std::pair<const char*, double> cases[] = {
        { " 12.5abc", 12.5 }, { "abc", 0.0 },     { "-3.25", -3.25 },   { "+2.", 2.0 },   { ".5", 0.5 },
        { "1e3", 1000.0 },    { "1e", 1.0 },      { "1e+x", 1.0 },      { "1.5e-2x", 0.015 }, { "inf", 0.0 },
        { "nan", 0.0 },       { "0x10", 0.0 },    { "1e-400", 0.0 },    { ".", 0.0 },     { "", 0.0 },
        { "\t 700.0 cents", 700.0 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseDouble(text), value) << "'" << text << "'";
    EXPECT_EQ(parseDouble("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseDouble("-1e400"), -std::numeric_limits<double>::infinity());
}

TEST(ScalaParseDouble, IgnoresTheGlobalLocale)
{
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    EXPECT_EQ(parseDouble("100.5"), 100.5);
    const ScaleDefinition s = parseScale("d\n1\n150.25\n");
    KeyMapping k = makeDefaultKeyMapping();
    k.referenceFrequency = -1.5;
    k.referencePitch = -1.5 * 0.1223122058550857;
    const std::string message = tableError(s, k);
    std::locale::global(previous);
    EXPECT_EQ(s.degrees[0].cents, 150.25);
    EXPECT_EQ(message, "Unable to tune to a reference frequency of -1.5 Hz.");
}

// ---------------------------------------------------------------------------
// Scales

TEST(ScalaScale, ParsesCommentsRatiosCentsAndTrailingText)
{
    const ScaleDefinition s = parseScale("! example.scl\n"
                                         "!\n"
                                         "An example scale\n"
                                         " 6\n"
                                         "!\n"
                                         " 100.0\n"
                                         "\n"
                                         " 3/2 perfect fifth\n"
                                         "700.0 cents, tempered\n"
                                         "-50.\n"
                                         "5/4/3\n"
                                         " 2\n"
                                         "0/0 after the last degree is ignored\n");
    EXPECT_EQ(s.description, "An example scale");
    EXPECT_EQ(s.count, 6);
    ASSERT_EQ(s.degrees.size(), 6u);

    struct Expected
    {
        int kind;
        double cents;
        int numerator, denominator;
        const char* text;
    };
    const Expected expected[] = {
        { 0, 100.0, 1, 1, " 100.0" },
        { 1, 701.95500086538743, 3, 2, " 3/2 perfect fifth" },
        { 0, 700.0, 1, 1, "700.0 cents, tempered" },
        { 0, -50.0, 1, 1, "-50." },
        { 1, 386.31371386483481, 5, 4, "5/4/3" },
        { 1, 1200.0, 2, 1, " 2" },
    };
    for (size_t i = 0; i < 6; ++i)
    {
        const ScaleDegree& d = s.degrees[i];
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(d.kind, expected[i].kind);
        EXPECT_NEAR(d.cents, expected[i].cents, 1e-9);
        EXPECT_EQ(d.numerator, expected[i].numerator);
        EXPECT_EQ(d.denominator, expected[i].denominator);
        EXPECT_EQ(d.text, expected[i].text);
        EXPECT_EQ(d.value, d.cents * 0.0008333333333333334 + 1.0);
    }
}

TEST(ScalaScale, BlankDescriptionAndLineEndings)
{
    const ScaleDefinition lf = parseScale("!c\n\n 2\n150.0\n2/1\n");
    EXPECT_EQ(lf.description, "");
    EXPECT_EQ(lf.count, 2);
    for (const char* text : { "!c\r\n\r\n 2\r\n150.0\r\n2/1\r\n", "!c\r\r 2\r150.0\r2/1\r", "!c\n\n 2\n150.0\n2/1" })
    {
        const ScaleDefinition other = parseScale(text);
        EXPECT_EQ(other.description, "");
        ASSERT_EQ(other.degrees.size(), 2u);
        EXPECT_EQ(other.degrees[0].text, "150.0");
        EXPECT_EQ(other.degrees[1].value, lf.degrees[1].value);
    }
}

TEST(ScalaScale, DefaultScaleText)
{
    EXPECT_EQ(std::string(defaultScaleText).size(), 248u);
    const ScaleDefinition s = parseScale(defaultScaleText);
    EXPECT_EQ(s.description, "12 Tone Equal Temperament | ED2-12 - Equal division of harmonic 2 into 12 parts");
    ASSERT_EQ(s.count, 12);
    EXPECT_EQ(s.degrees[0].cents, 100.0);
    EXPECT_EQ(s.degrees[11].value, 2.0);
}

TEST(ScalaScale, Errors)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "Incomplete SCL content. Only able to read 0 lines of data. Found content up to reading header." },
        { "! only\n! comments\n",
          "Incomplete SCL content. Only able to read 2 lines of data. Found content up to reading header." },
        { "desc\n", "Incomplete SCL content. Only able to read 1 lines of data. Found content up to reading scale count." },
        { "desc\n! no count\n",
          "Incomplete SCL content. Only able to read 2 lines of data. Found content up to reading scale count." },
        { "desc\n 0\n", "Invalid SCL note count." },
        { "desc\n -3\n", "Invalid SCL note count." },
        { "desc\n twelve\n", "Invalid SCL note count." },
        { "desc\n 99999999999\n", "Invalid SCL note count." },
        { "desc\n 5\n100.0\n200.0\n300.0\n2/1\n",
          "Read fewer notes than count in file. Count = 5 notes. Array size = 4" },
        { "! a\ndesc\n 3\n!\n100.0\n200.0\n3/0\n", "Invalid tone in SCL file.Line 7. Line is '3/0'." },
        { "d\n1\n0/5\n", "Invalid tone in SCL file.Line 3. Line is '0/5'." },
        { "d\n1\n-3/2\n", "Invalid tone in SCL file.Line 3. Line is '-3/2'." },
        { "d\n1\n3/-2\n", "Invalid tone in SCL file.Line 3. Line is '3/-2'." },
        { "d\n1\n0\n", "Invalid tone in SCL file.Line 3. Line is '0'." },
        { "d\n1\nfifth\n", "Invalid tone in SCL file.Line 3. Line is 'fifth'." },
        { "d\n1\n   \n", "Invalid tone in SCL file.Line 3. Line is '   '." },
        { "d\n1\n4294967299/2\n", "Invalid tone in SCL file.Line 3. Line is '4294967299/2'." },
        { "d\n1\n3/2147483648\n", "Invalid tone in SCL file.Line 3. Line is '3/2147483648'." },
        { "d\n1\n1e999.\n", "Invalid tone in SCL file.Line 3. Line is '1e999.'." },
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(errorOf(scaleOnly, text), message) << "text: " << text;
}

// ---------------------------------------------------------------------------
// Keyboard mappings

TEST(ScalaMapping, ParsesHeaderAndKeys)
{
    const KeyMapping k = parseKeyMapping(twelveKeyMapping);
    EXPECT_EQ(k.count, 12);
    EXPECT_EQ(k.firstNote, 0);
    EXPECT_EQ(k.lastNote, 127);
    EXPECT_EQ(k.middleNote, 60);
    EXPECT_EQ(k.referenceNote, 69);
    EXPECT_EQ(k.referenceFrequency, 440.0);
    EXPECT_EQ(k.referencePitch, 440.0 * 0.1223122058550857);
    EXPECT_EQ(k.octaveDegrees, 12);
    EXPECT_EQ(k.keys, (std::vector<int32_t>{ 0, 1, 2, -1, 4, 5, 6, 7, 8, 9, 10, 11 }));
}

TEST(ScalaMapping, LinearMappingIgnoresWhatFollows)
{
    const KeyMapping k = parseKeyMapping("0\r\n0\r\n127\r\n60.5\r\n69\r\n432.25\r\n0\r\nanything!\r\n-1\r\n");
    EXPECT_EQ(k.count, 0);
    EXPECT_EQ(k.middleNote, 60); // a period in a whole-number line is read up to it
    EXPECT_EQ(k.referenceFrequency, 432.25);
    EXPECT_TRUE(k.keys.empty());

    const KeyMapping trailing = parseKeyMapping("2\n0\n127\n60\n69\n440\n0\n0\n1\nnot read\n");
    EXPECT_EQ(trailing.keys, (std::vector<int32_t>{ 0, 1 }));
}

TEST(ScalaMapping, Errors)
{
    const std::string header = "12\n0\n127\n60\n69\n440.0\n12\n";
    const std::pair<std::string, std::string> cases[] = {
        { "12\n0\n127\n60 !\n", "Invalid line 4. line='60 !'. Bad character is '!/33'" },
        { "12\n0\n127\n\n", std::string("Invalid line 4. line=''. Bad character is '") + '\0' + "/0'" },
        { "1\t2\n", "Invalid line 1. line='1\t2'. Bad character is '\t/9'" },
        { "! map\n-1\n", "Invalid line 2. line='-1'. Bad character is '-/45'" },
        { "12 \xC3\xA9\n", "Invalid line 1. line='12 \xC3\xA9'. Bad character is '\xC3/-61'" },
        { "", "Incomplete KBM stream. Only able to read 0 lines. Read up to map size." },
        { "! comment\n", "Incomplete KBM stream. Only able to read 1 lines. Read up to map size." },
        { "12\n", "Incomplete KBM stream. Only able to read 1 lines. Read up to first midi note." },
        { "12\n0\n", "Incomplete KBM stream. Only able to read 2 lines. Read up to last midi note." },
        { "12\n0\n127\n", "Incomplete KBM stream. Only able to read 3 lines. Read up to scale zero note." },
        { "12\n0\n127\n60\n", "Incomplete KBM stream. Only able to read 4 lines. Read up to scale reference note." },
        { "12\n0\n127\n60\n69\n",
          "Incomplete KBM stream. Only able to read 5 lines. Read up to scale reference frequency." },
        { "12\n0\n127\n60\n69\n440\n", "Incomplete KBM stream. Only able to read 6 lines. Read up to scale degree." },
        { "3\n0\n127\n60\n69\n440\n0\n0\n1\n",
          "Different number of keys than mapping file indicates. Count is 3 and we parsed 2 keys." },
        { "x\n0\n127\n60\n69\n440\n0\n0\n",
          "Different number of keys than mapping file indicates. Count is -1 and we parsed 1 keys." },
        { "99999999999\n", "Invalid line 1. line='99999999999'. Number is out of range." },
        { header + "2147483648\n", "Invalid line 8. line='2147483648'. Number is out of range." },
        { "0\n0\n127\n60\n69\n.\n0\n", "Invalid line 6. line='.'. Reference frequency is not a number." },
        { "0\n0\n127\n60\n69\n   \n0\n", "Invalid line 6. line='   '. Reference frequency is not a number." },
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(errorOf(mappingOnly, text), message) << "text: " << text;

    // The largest whole number still fits.
    EXPECT_EQ(parseKeyMapping("1\n0\n127\n60\n69\n440\n0\n2147483647\n").keys[0], 2147483647);
}

// ---------------------------------------------------------------------------
// Tables

TEST(ScalaTable, DefaultScaleAndMappingGiveTwelveToneKeys)
{
    const KeyMapping k = makeDefaultKeyMapping();
    EXPECT_EQ(k.count, 0);
    EXPECT_EQ(k.lastNote, 127);
    EXPECT_EQ(k.middleNote, 60);
    EXPECT_EQ(k.referenceNote, 60);
    EXPECT_EQ(k.referencePitch, 32.0);

    const TuningTable t = computeTuningTable(parseScale(defaultScaleText), k);
    for (int key = 0; key < 128; ++key)
    {
        EXPECT_NEAR(t.frequencyRatio[256 + key] * 8.17579891564371, 8.17579891564371 * std::exp2(key / 12.0),
                    1e-11 * std::exp2(key / 12.0))
            << key;
        EXPECT_EQ(t.scalePosition[256 + key], key % 12) << key;
    }
    const synth_tuning_table_t slot = makeSlotTable(t);
    EXPECT_EQ(slot.note[0], 1);
    EXPECT_EQ(slot.fraction[0], 0);
    for (int key = 1; key < 128; ++key)
    {
        const bool exact = slot.note[key] == key && slot.fraction[key] == 0;
        const bool below = slot.note[key] == key - 1 && slot.fraction[key] == 16383;
        EXPECT_TRUE(exact || below) << key << ": " << (int) slot.note[key] << "/" << slot.fraction[key];
    }
}

TEST(ScalaTable, ReferenceKeySoundsItsFrequency)
{
    const TuningTable t = computeTuningTable(equalScale(12), parseKeyMapping("0\n0\n127\n60\n69\n440\n0\n"));
    EXPECT_EQ(t.logPitch[256 + 69], std::log(440.0 * 0.1223122058550857) * 1.4426950408889634);
    EXPECT_NEAR(t.frequencyRatio[256 + 69] * 8.17579891564371, 440.0, 1e-9);
    EXPECT_EQ(t.scalePosition[256 + 69], 9);
    EXPECT_EQ(t.scalePosition[256 + 60], 0);
    const synth_tuning_table_t slot = makeSlotTable(t);
    EXPECT_NEAR(slot.note[69] * 16384.0 + slot.fraction[69], 69 * 16384.0, 1.0);
}

TEST(ScalaTable, UnmappedKeysAreInterpolated)
{
    TuningTable t = computeTuningTable(equalScale(12), parseKeyMapping(twelveKeyMapping));
    const double refOct = std::log(440.0 * 0.1223122058550857) * 1.4426950408889634;
    for (int key = 63; key < 128; key += 12)
    {
        EXPECT_EQ(t.scalePosition[256 + key], -1);
        EXPECT_EQ(t.logPitch[256 + key], refOct - 1.0);
    }
    interpolateSkippedKeys(t);
    for (int key = 3; key < 128; key += 12)
    {
        const int i = 256 + key;
        EXPECT_EQ(t.scalePosition[i], -1);
        EXPECT_DOUBLE_EQ(t.logPitch[i], (t.logPitch[i - 1] + t.logPitch[i + 1]) / 2) << key;
        EXPECT_DOUBLE_EQ(t.frequencyRatio[i], std::exp2(t.logPitch[i])) << key;
    }
    const synth_tuning_table_t slot = makeSlotTable(t);
    EXPECT_NEAR(slot.note[63] + slot.fraction[63] / 16384.0, 63.0, 1e-3);
}

TEST(ScalaTable, InterpolationHoldsTheOnlyMappedNeighbour)
{
    // Every map position unmapped: only the reference entry carries a pitch.
    TuningTable t = computeTuningTable(equalScale(12), parseKeyMapping("1\n0\n127\n60\n69\n440\n0\nx\n"));
    interpolateSkippedKeys(t);
    const double refOct = t.logPitch[256 + 69];
    for (int i = 1; i <= 510; ++i)
        ASSERT_EQ(t.logPitch[i], refOct) << i;
    const synth_tuning_table_t slot = makeSlotTable(t);
    for (int key = 0; key < 128; ++key)
        EXPECT_NEAR(slot.note[key] + slot.fraction[key] / 16384.0, 69.0, 1e-3);
}

TEST(ScalaTable, Errors)
{
    ScaleDefinition empty;
    EXPECT_EQ(tableError(empty, makeDefaultKeyMapping()),
              "Unable to tune to a scale with no notes. Your scale provided 0 notes.");

    KeyMapping octave12 = makeDefaultKeyMapping();
    octave12.octaveDegrees = 12;
    EXPECT_EQ(tableError(equalScale(7), octave12), "Unable to apply mapping of size 12 to smaller scale of size 7");

    // A 0 Hz reference cannot carry unmapped keys (their interpolation would
    // run between infinities); a negative one has no pitch at all.
    EXPECT_EQ(tableError(equalScale(12), parseKeyMapping("2\n0\n127\n60\n60\n0\n0\n0\nx\n")),
              "Unable to tune to a reference frequency of 0 Hz.");
    EXPECT_EQ(tableError(equalScale(12), parseKeyMapping("0\n0\n127\n60\n60\nx\n0\n")),
              "Unable to tune to a reference frequency of -1 Hz.");
    KeyMapping infinite = makeDefaultKeyMapping();
    infinite.referencePitch = std::numeric_limits<double>::infinity();
    EXPECT_NE(tableError(equalScale(12), infinite), "(no error)");
    KeyMapping shortKeys = parseKeyMapping(twelveKeyMapping);
    shortKeys.keys.pop_back();
    EXPECT_EQ(tableError(equalScale(12), shortKeys),
              "Different number of keys than mapping file indicates. Count is 12 and we parsed 11 keys.");
}

TEST(ScalaTable, ZeroHertzWithEveryKeyMappedClampsToTheLowestNote)
{
    const TuningTable t = computeTuningTable(equalScale(12), parseKeyMapping("0\n0\n127\n60\n69\n0\n0\n"));
    const synth_tuning_table_t slot = makeSlotTable(t);
    for (int key = 0; key < 128; ++key)
    {
        EXPECT_EQ(slot.note[key], 1);
        EXPECT_EQ(slot.fraction[key], 0);
    }
}

TEST(ScalaTable, CraftedNotesStayBoundedAndInRange)
{
    struct Case
    {
        int32_t middle, reference, mapSize;
    };
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        { 0, big, 0 }, { small, big, 0 }, { big, small, 0 }, { 0, big, 1 }, { big, small, 3 }, { 60, 60, 0 },
    };
    const ScaleDefinition oneDegree = parseScale("d\n1\n2/1\n");
    for (const Case& c : cases)
    {
        KeyMapping k = linearMapping(c.middle, c.reference, 440.0);
        k.count = c.mapSize;
        k.keys.assign((size_t) c.mapSize, big);
        if (c.mapSize > 0)
            k.keys[0] = -1;
        TuningTable t = computeTuningTable(oneDegree, k);
        interpolateSkippedKeys(t);
        const synth_tuning_table_t slot = makeSlotTable(t);
        for (int key = 0; key < 128; ++key)
        {
            ASSERT_GE(slot.note[key], 1);
            ASSERT_LE(slot.note[key], 127);
            ASSERT_LE(slot.fraction[key], 16383);
        }
    }
}

TEST(ScalaTable, ReferenceOutsideTheMapWraps)
{
    // White keys of a 12-tone octave, seven per octave: the reference key 69
    // lies past the end of the map and plays the second round's third degree (E).
    const KeyMapping k = parseKeyMapping("7\n0\n127\n60\n69\n440\n12\n0\n2\n4\n5\n7\n9\n11\n");
    const TuningTable t = computeTuningTable(equalScale(12), k);
    const double refOct = t.logPitch[256 + 69];
    EXPECT_NEAR(t.logPitch[256 + 68], refOct - 2.0 / 12, 1e-12); // D
    EXPECT_NEAR(t.logPitch[256 + 67], refOct - 4.0 / 12, 1e-12); // C
    EXPECT_NEAR(t.logPitch[256 + 60], refOct - 16.0 / 12, 1e-12); // the tonic an octave lower
    EXPECT_NEAR(t.logPitch[256 + 70], refOct + 1.0 / 12, 1e-12); // F
    EXPECT_EQ(t.scalePosition[256 + 69], 4);

    // Without an octave degree each round moves by the map size.
    const KeyMapping plain = parseKeyMapping("3\n0\n127\n60\n65\n440\n0\n0\n1\n2\n");
    const TuningTable u = computeTuningTable(equalScale(12), plain);
    EXPECT_NEAR(u.logPitch[256 + 66], u.logPitch[256 + 65] + 1.0 / 12, 1e-12);
    EXPECT_NEAR(u.logPitch[256 + 64], u.logPitch[256 + 65] - 1.0 / 12, 1e-12);
}

TEST(ScalaTable, OctaveDegreeKeyBeyondTheScaleContinuesUpward)
{
    // Key 15 of a 12-degree scale: degree 3 one period up.
    const KeyMapping k = parseKeyMapping("2\n0\n127\n60\n60\n440\n12\n0\n15\n");
    const TuningTable t = computeTuningTable(equalScale(12), k);
    EXPECT_EQ(t.scalePosition[256 + 61], 3);
    EXPECT_NEAR(t.logPitch[256 + 61] - t.logPitch[256 + 60], 1.0 + 3.0 / 12, 1e-12);
}

TEST(ScalaTable, SlotTableClampsEveryValue)
{
    TuningTable t{};
    const double special[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               0.0, -1.0, 1e300, 1e-300 };
    const int expected[] = { 1, 127, 1, 1, 127, 1 };
    for (int i = 0; i < 6; ++i)
        t.frequencyRatio[256 + i] = special[i];
    const synth_tuning_table_t slot = makeSlotTable(t);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(slot.note[i], expected[i]) << i;
        EXPECT_EQ(slot.fraction[i], 0) << i;
    }
}
