#include "tuning/tuning_definition.h"
#include "tuning/tuning_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
synth_tuning_table_t build(const synth_tuning_definition_t& d)
{
    synth_tuning_table_t t;
    std::memset(&t, 0xAB, sizeof(t));
    synth_tuning_build_table(d, t);
    return t;
}

bool isIdentity(const synth_tuning_table_t& t)
{
    return std::memcmp(&t, &synth_tuning_default_table, sizeof(t)) == 0;
}

double pitch(const synth_tuning_table_t& t, int k)
{
    return t.note[k] + t.fraction[k] / 16384.0;
}

synth_tuning_scale_t valueScale(std::initializer_list<int32_t> values)
{
    synth_tuning_scale_t s{};
    for (int32_t v : values)
        s.degree[s.count++] = synth_tuning_degree_value(v);
    return s;
}

synth_tuning_definition_t withKind(uint8_t kind)
{
    synth_tuning_definition_t d = synth_tuning_definition_edo(12);
    d.kind = kind;
    return d;
}
} // namespace

TEST(TuningSlotWriter, KindsReproduceTheIdentityTable)
{
    struct Case
    {
        const char* what;
        synth_tuning_definition_t definition;
    };
    const int8_t zeroCents[12] = {};
    const Case cases[] = {
        { "default", synth_tuning_definition_default() },
        { "unknown kind 6", withKind(6) },
        { "unknown kind 255", withKind(255) },
        { "equal reference 440 Hz", synth_tuning_definition_equal_reference(440000) },
        { "pitch classes, no offsets", synth_tuning_definition_pitch_class_cents(zeroCents) },
        { "table of the identity", synth_tuning_definition_table(synth_tuning_default_table) },
        { "12 divisions", synth_tuning_definition_edo(12) },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(isIdentity(build(c.definition))) << c.what;
}

TEST(TuningSlotWriter, KeyValuesByKind)
{
    synth_tuning_definition_t shiftedReference = synth_tuning_definition_equal_reference(440000);
    shiftedReference.reference_note = 57; // A3 at 440 Hz: everything an octave up
    int8_t cents[12] = {};
    cents[0] = 50;
    cents[11] = -128;
    synth_tuning_definition_t edo6At60 = synth_tuning_definition_edo(6);
    edo6At60.reference_note = 60;

    struct Case
    {
        const char* what;
        synth_tuning_definition_t definition;
        int key, note, fraction;
    };
    const Case cases[] = {
        { "432 Hz", synth_tuning_definition_equal_reference(432000), 69, 68, 11179 },
        { "432 Hz, key 0 clamps", synth_tuning_definition_equal_reference(432000), 0, 0, 0 },
        { "1 Hz, key 0", synth_tuning_definition_equal_reference(1000), 0, 0, 0 },
        { "1 Hz, key 105", synth_tuning_definition_equal_reference(1000), 105, 0, 0 },
        { "0 Hz", synth_tuning_definition_equal_reference(0), 127, 0, 0 },
        { "15999 Hz, top clamps", synth_tuning_definition_equal_reference(15999000), 127, 127, 0 },
        { "reference on 57", shiftedReference, 60, 72, 0 },
        { "cents +50 on C", synth_tuning_definition_pitch_class_cents(cents), 60, 60, 8192 },
        { "cents on C leave C#", synth_tuning_definition_pitch_class_cents(cents), 61, 61, 0 },
        { "one-degree scale of 2 semitones, key 70", synth_tuning_definition_scale(valueScale({ 32768 })), 70, 71, 0 },
        { "one-degree scale of 2 semitones, key 60", synth_tuning_definition_scale(valueScale({ 32768 })), 60, 51, 0 },
        { "scale without degrees", synth_tuning_definition_scale(valueScale({})), 69, 0, 0 },
        { "0 divisions", synth_tuning_definition_edo(0), 69, 0, 0 },
        { "6 divisions", synth_tuning_definition_edo(6), 60, 51, 0 },
        { "6 divisions, reference 60", edo6At60, 61, 71, 0 },
        { "53 divisions", synth_tuning_definition_edo(53), 70, 69, 3709 },
    };
    for (const Case& c : cases)
    {
        const synth_tuning_table_t t = build(c.definition);
        EXPECT_EQ(t.note[c.key], c.note) << c.what;
        EXPECT_EQ(t.fraction[c.key], c.fraction) << c.what;
    }

    // Pitch class B at -128 cents lies 1.28 semitones below its key.
    EXPECT_NEAR(pitch(build(synth_tuning_definition_pitch_class_cents(cents)), 71), 69.72, 1e-3);
}

TEST(TuningSlotWriter, EqualReferenceShiftsEveryKey)
{
    const synth_tuning_table_t t = build(synth_tuning_definition_equal_reference(432000));
    for (int k = 1; k < 128; ++k)
        EXPECT_NEAR(pitch(t, k), k - 0.3177, 1e-3) << "key " << k;
}

TEST(TuningSlotWriter, EqualDivisionSteps)
{
    const synth_tuning_table_t t = build(synth_tuning_definition_edo(53));
    for (int k = 20; k < 127; ++k)
    {
        const long units = (long) t.note[k + 1] * 16384 + t.fraction[k + 1] - ((long) t.note[k] * 16384 + t.fraction[k]);
        EXPECT_NEAR(units, 12.0 / 53 * 16384, 1.0) << "key " << k;
    }
}

TEST(TuningSlotWriter, TwelveDegreeScaleSitsTonicOnMiddleNote)
{
    synth_tuning_scale_t s{};
    for (int i = 1; i <= 11; ++i)
        s.degree[i - 1] = synth_tuning_degree_value(i * 16384); // i semitones
    s.degree[11] = synth_tuning_degree_ratio(2, 1);
    s.count = 12;
    const synth_tuning_table_t t = build(synth_tuning_definition_scale(s));
    EXPECT_EQ(t.note[69], 69);
    EXPECT_EQ(t.fraction[69], 0);
    EXPECT_NEAR(pitch(t, 72) - pitch(t, 60), 12.0, 1.0 / 16384);
    for (int k = 1; k < 128; ++k)
        EXPECT_NEAR(pitch(t, k), k, 2.0 / 16384) << "key " << k;
}

TEST(TuningSlotWriter, ScaleRatioWithZeroTermIsTheTonic)
{
    synth_tuning_scale_t s{};
    s.degree[0] = synth_tuning_degree_ratio(0, 5);
    s.degree[1] = synth_tuning_degree_ratio(2, 1);
    s.count = 2;
    const synth_tuning_table_t t = build(synth_tuning_definition_scale(s));
    // Tones 0 and 1 both sit on the tonic pitch, then the octave follows.
    synth_tuning_definition_t d = synth_tuning_definition_scale(s);
    d.reference_note = 60;
    const synth_tuning_table_t u = build(d);
    EXPECT_EQ(pitch(u, 60), 69.0);
    EXPECT_EQ(pitch(u, 61), 69.0);
    EXPECT_EQ(pitch(u, 62), 81.0);
    EXPECT_EQ(pitch(t, 69), 69.0);
}

TEST(TuningSlotWriter, TablePayloadIsTakenUnchanged)
{
    synth_tuning_table_t in = synth_tuning_default_table;
    in.note[5] = 200;
    in.fraction[6] = 20000;
    EXPECT_EQ(std::memcmp(&in, &static_cast<const synth_tuning_table_t&>(build(synth_tuning_definition_table(in))), sizeof(in)), 0);
}

TEST(TuningSlotWriter, ReferenceNoteAboveTheKeyboardStaysInTheTable)
{
    // A half-semitone scale with its reference key at 200: the walk down
    // reaches key 127 at 69 - 73 / 2 semitones and writes nothing beyond.
    synth_tuning_definition_t d = synth_tuning_definition_scale(valueScale({ 8192 }));
    d.reference_note = 200;
    const synth_tuning_table_t t = build(d);
    EXPECT_EQ(pitch(t, 127), 32.5);
    EXPECT_EQ(pitch(t, 126), 32.0);
    EXPECT_EQ(pitch(t, 64), 1.0);
    EXPECT_EQ(pitch(t, 0), 0.0);
}

TEST(TuningSlotWriter, DegreeCountAbove47ReadsOnly47)
{
    synth_tuning_scale_t s{};
    for (int i = 0; i < synth_tuning_max_degrees; ++i)
        s.degree[i] = synth_tuning_degree_value((i + 1) * 4096);
    s.count = synth_tuning_max_degrees;
    synth_tuning_definition_t full = synth_tuning_definition_scale(s);
    synth_tuning_definition_t over = full;
    over.payload[offsetof(synth_tuning_scale_t, count)] = 255;
    // Bytes after the degree array must not count as degrees.
    for (size_t i = sizeof(synth_tuning_scale_t); i < sizeof(over.payload); ++i)
        over.payload[i] = 0x7F;
    const synth_tuning_table_t a = build(full), b = build(over);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}

TEST(TuningSlotWriter, WriteSlotStoresTableAndFilteredName)
{
    synth_tuning_t slot;
    std::memset(&slot, 0x55, sizeof(slot));
    synth_tuning_write_slot(slot, synth_tuning_definition_equal_reference(432000), "A4=432Hz");
    EXPECT_STREQ(slot.name, "A4=432Hz");
    EXPECT_EQ(slot.note[69], 68);
    EXPECT_EQ(slot.fraction[69], 11179);

    synth_tuning_write_slot(slot, synth_tuning_definition_default(), nullptr);
    EXPECT_STREQ(slot.name, "");
    EXPECT_EQ(std::memcmp(slot.note, synth_tuning_default_table.note, sizeof(slot.note)), 0);
    EXPECT_EQ(std::memcmp(slot.fraction, synth_tuning_default_table.fraction, sizeof(slot.fraction)), 0);
}

TEST(TuningSlotWriter, SlotIndexRule)
{
    EXPECT_EQ(synth_tuning_slot_index(0), 0u);
    EXPECT_EQ(synth_tuning_slot_index(7), 7u);
    EXPECT_EQ(synth_tuning_slot_index(8), 0u);
    EXPECT_EQ(synth_tuning_slot_index(~0ull), 0u);
}

TEST(TuningSlotWriter, DefinitionsCarryTheStandardReference)
{
    const synth_tuning_definition_t defs[] = {
        synth_tuning_definition_default(), synth_tuning_definition_table(synth_tuning_default_table),
        synth_tuning_definition_edo(5), synth_tuning_definition_scale(valueScale({ 1 })),
    };
    for (const auto& d : defs)
    {
        EXPECT_EQ(d.reference_frequency, 440000u);
        EXPECT_EQ(d.reference_note, 69);
        EXPECT_EQ(d.middle_note, 60);
    }
    // "None (12edo)" and the reference-tone dialog carry the identity table in the payload.
    EXPECT_EQ(std::memcmp(synth_tuning_definition_default().payload, &synth_tuning_default_table, 384), 0);
    EXPECT_EQ(std::memcmp(synth_tuning_definition_equal_reference(1).payload, &synth_tuning_default_table, 384), 0);
}

// ---------------------------------------------------------------------------
// Name filter

TEST(TuningName, FilterTrimAndCut)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        { "  My<Tuning>~ ", "MyTuning" },
        { "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO" },         // 16 characters keep 15
        { "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO" },     // 20 keep 15
        { "Meantone 1/4c", "Meantone 1/4c" },
        { "a b  c", "a b  c" },                            // inner spaces stay
        { "<>~^`\t", "" },                                 // nothing survives
        { "   ", "" },
        { "", "" },
        { "caf\xC3\xA9", "caf" },                          // a letter outside the set
        { "90\xC2\xB0 turn", "90\xC2\xB0 turn" },          // the degree sign stays
        { "ABCDEFGHIJKLMN\xC2\xB0", "ABCDEFGHIJKLMN" },    // cut at 15 bytes drops it whole
        { "ABCDEFGHIJKLM\xC2\xB0X", "ABCDEFGHIJKLM\xC2\xB0" },
        { "AB\xC2\xB0\xC2\xB0\xC2\xB0\xC2\xB0\xC2\xB0\xC2\xB0\xC2\xB0", "AB\xC2\xB0\xC2\xB0\xC2\xB0\xC2\xB0\xC2\xB0\xC2\xB0" },
        { "bad\xB0\xC2utf\xFF" "8", "badutf8" },           // malformed bytes are removed
        { "\xE0\x82\xB0x", "x" },                          // overlong encoding of the degree sign
        { "ABCDEFGHIJKLMN OP", "ABCDEFGHIJKLMN " },        // trimmed before the cut
        { "A                    B", "A              " },
    };
    for (const Case& c : cases)
    {
        char out[16];
        std::memset(out, 0x7F, sizeof(out));
        synth_tuning_filter_name(c.in, out);
        EXPECT_EQ(std::string(out), c.out) << "input '" << c.in << "'";
        for (size_t i = std::strlen(out); i < 16; ++i)
            EXPECT_EQ(out[i], 0) << "input '" << c.in << "' byte " << i;
    }
}

TEST(TuningName, CharacterSet)
{
    const std::string ascii = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_+()[]{}!.;,:=$*%#&\"'/\\?|@ ";
    for (char c : ascii)
        EXPECT_TRUE(synth_tuning_name_character_allowed((unsigned char) c)) << c;
    EXPECT_TRUE(synth_tuning_name_character_allowed(0xB0));
    int allowed = 0;
    for (uint32_t cp = 0; cp < 0x800; ++cp)
        allowed += synth_tuning_name_character_allowed(cp);
    EXPECT_EQ(allowed, (int) ascii.size() + 1);
    EXPECT_EQ(sizeof(tuningNameCharacters) - 1, ascii.size() + 2); // the degree sign takes two bytes
}
