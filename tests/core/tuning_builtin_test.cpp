#include "tuning/builtin_tunings.h"
#include "tuning/tuning_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
synth_tuning_table_t tableOf(int index)
{
    synth_tuning_table_t t;
    synth_tuning_build_table(synth_builtin_tuning_definition(synth_builtin_tunings[index]), t);
    return t;
}

double pitch(const synth_tuning_table_t& t, int k)
{
    return t.note[k] + t.fraction[k] / 16384.0;
}

int indexOf(const char* label)
{
    for (int i = 0; i < synth_builtin_tuning_count; ++i)
        if (std::strcmp(synth_builtin_tunings[i].label, label) == 0)
            return i;
    ADD_FAILURE() << "no built-in tuning " << label;
    return 0;
}
} // namespace

TEST(BuiltinTunings, EntriesInMenuOrder)
{
    // Label, stored name, and degree count (kind 4) or divisions (kind 5), in menu order.
    struct Entry
    {
        const char* label;
        const char* name;
        int kind, count;
    };
    const Entry entries[] = {
        { "Pelog", "Pelog", 4, 7 },
        { "Raga Bageshri", "Raga Bageshri", 4, 7 },
        { "Raga Bhairavi", "Raga Bhairavi", 4, 8 },
        { "Raga Kafi", "Raga Kafi", 4, 7 },
        { "Raga Todi", "Raga Todi", 4, 7 },
        { "Raga Yaman", "Raga Yaman", 4, 7 },
        { "22 Shruti", "22 Shruti", 4, 22 },
        { "Hirajoshi", "Hirajoshi", 4, 22 },
        { "Bach-Kellner", "Bach-Kellner", 4, 12 },
        { "Werckmeister III", "WerckmeisterIII", 4, 12 },
        { "Kirnberger III", "Kirnberger III", 4, 12 },
        { "Vallotti/Young", "Vallotti/Young", 4, 12 },
        { "Neidhardt III", "Neidhardt III", 4, 12 },
        { "1/4 comma", "Meantone 1/4c", 4, 12 },
        { "1/3 comma (Salinas)", "Meantone 1/3c", 4, 12 },
        { "1/5 comma (Verheijen)", "Meantone 1/5c", 4, 12 },
        { "1/6 comma (tritonic)", "Meantone 1/6c", 4, 12 },
        { "2/7 comma (Zarlino)", "Meantone 2/7c", 4, 12 },
        { "Pythagorean", "Pythagorean", 4, 12 },
        { "Zarlino", "Zarlino", 4, 11 },
        { "Harmonic scale", "Harmonic scale", 4, 12 },
        { "7-limit tritone", "7-limit tritone", 4, 12 },
        { "Fokker", "Fokker", 4, 12 },
        { "SuperJust", "SuperJust", 4, 12 },
        { "Centaur", "Centaur", 4, 12 },
        { "Centaura", "Centaura", 4, 12 },
        { "Centaura subh.", "Centaura subh.", 4, 12 },
        { "Natural Harm. 16", "NaturalHarm.16", 4, 16 },
        { "Alpha scale", "Alpha scale", 4, 9 },
        { "Beta scale", "Beta scale", 4, 11 },
        { "Bohlen-Pierce equal", "BohlenPierceEql", 4, 13 },
        { "Bohlen-Pierce just", "Bohln-Prc.Just", 4, 13 },
        { "Pentatonic (5edo)", "Pentatonic", 5, 5 },
        { "Whole-tone (6edo)", "Whole-tone", 5, 6 },
        { "Heptatonic (7edo)", "Heptatonic", 5, 7 },
        { "19edo", "19edo", 5, 19 },
        { "31edo", "31edo", 5, 31 },
        { "53edo", "53edo", 5, 53 },
    };
    static_assert(std::size(entries) == synth_builtin_tuning_count);

    int perSection[synth_builtin_tuning_section_count] = {};
    int lastSection = 0, scales = 0, totalDegrees = 0;
    for (int i = 0; i < synth_builtin_tuning_count; ++i)
    {
        const synth_builtin_tuning_t& b = synth_builtin_tunings[i];
        SCOPED_TRACE(entries[i].label);
        ASSERT_NE(b.label, nullptr);
        EXPECT_STREQ(b.label, entries[i].label);
        EXPECT_STREQ(b.name, entries[i].name);
        EXPECT_EQ(b.kind, entries[i].kind);
        ASSERT_LT(b.section, synth_builtin_tuning_section_count);
        EXPECT_GE(b.section, lastSection);
        lastSection = b.section;
        ++perSection[b.section];
        if (b.kind == SYNTH_TUNING_KIND_SCALE)
        {
            ++scales;
            totalDegrees += b.scale.count;
            EXPECT_EQ(b.scale.count, entries[i].count);
            EXPECT_EQ(b.divisions, 0u);
            for (int d = b.scale.count; d < synth_tuning_max_degrees; ++d)
            {
                EXPECT_EQ(b.scale.degree[d].value, 0) << "unused degree " << d;
                EXPECT_EQ(b.scale.degree[d].is_ratio, 0) << "unused degree " << d;
            }
        }
        else
            EXPECT_EQ((int) b.divisions, entries[i].count);

        // The stored name survives the slot writer unchanged.
        char filtered[16];
        synth_tuning_filter_name(b.name, filtered);
        EXPECT_STREQ(filtered, b.name);
    }
    EXPECT_EQ(scales, 32);
    EXPECT_EQ(totalDegrees, 7 * 5 + 8 + 22 * 2 + 12 * 18 + 11 * 2 + 16 + 9 + 13 * 2);
    const int expectedPerSection[] = { 8, 5, 5, 10, 4, 6 };
    for (int s = 0; s < synth_builtin_tuning_section_count; ++s)
        EXPECT_EQ(perSection[s], expectedPerSection[s]) << synth_builtin_tuning_sections[s];

    const char* const headers[] = { "Non-Western", "Well Temperament", "Meantone", "Just Intonation", "Non-Octave",
                                    "Equal Temperament" };
    for (int s = 0; s < synth_builtin_tuning_section_count; ++s)
        EXPECT_STREQ(synth_builtin_tuning_sections[s], headers[s]);
}

TEST(BuiltinTunings, DegreeSpotChecks)
{
    struct Check
    {
        const char* label;
        int degree;
        bool isRatio;
        int32_t value;         // value degrees
        uint16_t numerator, denominator;
    };
    const Check checks[] = {
        { "Pelog", 0, false, 19660, 0, 0 },
        { "Pelog", 6, false, 199065, 0, 0 },
        { "Werckmeister III", 1, false, 31490, 0, 0 },
        { "Werckmeister III", 10, true, 0, 2349, 1250 },
        { "2/7 comma (Zarlino)", 5, true, 0, 1129, 810 },
        { "Vallotti/Young", 9, false, 163840, 0, 0 },
        { "Centaura", 0, true, 0, 33, 2 },
        { "Pythagorean", 10, true, 0, 4096, 2187 },
        { "Alpha scale", 8, false, 115015, 0, 0 },
        { "Bohlen-Pierce equal", 12, true, 0, 3, 1 },
        { "Bohlen-Pierce just", 0, true, 0, 27, 25 },
        { "Natural Harm. 16", 14, true, 0, 31, 16 },
    };
    for (const Check& c : checks)
    {
        const synth_tuning_degree_t& d = synth_builtin_tunings[indexOf(c.label)].scale.degree[c.degree];
        SCOPED_TRACE(std::string(c.label) + " degree " + std::to_string(c.degree));
        EXPECT_EQ(d.is_ratio != 0, c.isRatio);
        if (c.isRatio)
        {
            EXPECT_EQ(d.numerator, c.numerator);
            EXPECT_EQ(d.denominator, c.denominator);
        }
        else
            EXPECT_EQ(d.value, c.value);
    }
    // Hirajoshi carries the 22 Shruti degrees.
    EXPECT_EQ(std::memcmp(&synth_builtin_tunings[indexOf("Hirajoshi")].scale,
                          &synth_builtin_tunings[indexOf("22 Shruti")].scale, sizeof(synth_tuning_scale_t)),
              0);
}

TEST(BuiltinTunings, EveryEntryPutsA4On440)
{
    for (int i = 0; i < synth_builtin_tuning_count; ++i)
    {
        const synth_tuning_table_t t = tableOf(i);
        EXPECT_EQ(t.note[69], 69) << synth_builtin_tunings[i].label;
        EXPECT_EQ(t.fraction[69], 0) << synth_builtin_tunings[i].label;
        const synth_tuning_definition_t d = synth_builtin_tuning_definition(synth_builtin_tunings[i]);
        EXPECT_EQ(d.kind, synth_builtin_tunings[i].kind);
        EXPECT_EQ(d.reference_frequency, 440000u);
        EXPECT_EQ(d.reference_note, 69);
        EXPECT_EQ(d.middle_note, 60);
    }
}

TEST(BuiltinTunings, NamedScales)
{
    const synth_tuning_table_t pythagorean = tableOf(indexOf("Pythagorean"));
    EXPECT_EQ(pythagorean.note[60], 59);
    EXPECT_EQ(pythagorean.fraction[60], 15423);
    EXPECT_EQ(pythagorean.note[72], 71);
    EXPECT_EQ(pythagorean.fraction[72], 15423);
    EXPECT_NEAR(pitch(pythagorean, 61) - pitch(pythagorean, 60), 12 * std::log2(256.0 / 243), 1.0 / 8192);

    EXPECT_EQ(std::memcmp(&static_cast<const synth_tuning_table_t&>(tableOf(indexOf("Hirajoshi"))),
                          &static_cast<const synth_tuning_table_t&>(tableOf(indexOf("22 Shruti"))),
                          sizeof(synth_tuning_table_t)),
              0);

    const synth_tuning_table_t pentatonic = tableOf(indexOf("Pentatonic (5edo)"));
    for (int k = 45; k < 90; ++k)
        EXPECT_NEAR(pitch(pentatonic, k + 1) - pitch(pentatonic, k), 2.4, 1.0 / 8192) << k;

    const synth_tuning_table_t wholeTone = tableOf(indexOf("Whole-tone (6edo)"));
    EXPECT_EQ(wholeTone.note[60], 51);
    EXPECT_EQ(wholeTone.fraction[60], 0);
    EXPECT_EQ(pitch(wholeTone, 70), 71.0);

    // Bohlen-Pierce just repeats every 13 keys at 3/1.
    const synth_tuning_table_t bp = tableOf(indexOf("Bohlen-Pierce just"));
    for (int k = 40; k + 13 < 80; ++k)
        EXPECT_NEAR(pitch(bp, k + 13) - pitch(bp, k), 12 * std::log2(3.0), 2.0 / 16384) << k;

    // Centaura's first degree is 33/2: the key above the tonic sounds 48.5 semitones higher.
    const synth_tuning_table_t centaura = tableOf(indexOf("Centaura"));
    EXPECT_NEAR(pitch(centaura, 61) - pitch(centaura, 60), 12 * std::log2(16.5), 2.0 / 16384);

    // Zarlino has 11 degrees: its tonic recurs every 11 keys.
    const synth_tuning_table_t zarlino = tableOf(indexOf("Zarlino"));
    EXPECT_NEAR(pitch(zarlino, 71) - pitch(zarlino, 60), 12.0, 2.0 / 16384);
}
