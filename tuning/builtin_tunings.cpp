#include "tuning/builtin_tunings.h"

#include <cstring>

namespace
{
enum : uint8_t
{
    nonWestern,
    wellTemperament,
    meantone,
    justIntonation,
    nonOctave,
    equalTemperament,
};

// Reads a degree list written as in the tuning's documentation: whitespace
// separated, "n/d" a ratio degree, a plain integer a value degree (cents x
// 163.84, fraction dropped). The stated count must match the list, checked
// when the table is constant-initialised.
constexpr synth_tuning_scale_t scale(int statedCount, const char* degrees)
{
    synth_tuning_scale_t s{};
    int count = 0;
    const char* p = degrees;
    for (;;)
    {
        while (*p == ' ')
            ++p;
        if (*p == 0)
            break;
        int64_t a = 0, b = 0;
        bool ratio = false;
        if (*p < '0' || *p > '9')
            throw "degree list: digit expected";
        while (*p >= '0' && *p <= '9')
            a = a * 10 + (*p++ - '0');
        if (*p == '/')
        {
            ratio = true;
            ++p;
            if (*p < '0' || *p > '9')
                throw "degree list: denominator expected";
            while (*p >= '0' && *p <= '9')
                b = b * 10 + (*p++ - '0');
            if (a == 0 || b == 0 || a > 65535 || b > 65535)
                throw "degree list: ratio out of range";
        }
        if (*p != ' ' && *p != 0)
            throw "degree list: bad character";
        if (count == synth_tuning_max_degrees)
            throw "degree list: too many degrees";
        s.degree[count++] = ratio ? synth_tuning_degree_ratio((uint16_t) a, (uint16_t) b)
                                  : synth_tuning_degree_value((int32_t) a);
    }
    if (count != statedCount)
        throw "degree list: count differs from the stated count";
    s.count = (uint8_t) count;
    return s;
}

constexpr synth_builtin_tuning_t scaleTuning(uint8_t section, const char* label, const char* name, int count,
                                             const char* degrees)
{
    return { section, label, name, SYNTH_TUNING_KIND_SCALE, 0, scale(count, degrees) };
}

constexpr synth_builtin_tuning_t edoTuning(const char* label, const char* name, uint32_t divisions)
{
    return { equalTemperament, label, name, SYNTH_TUNING_KIND_EDO, divisions, synth_tuning_scale_t{} };
}

constexpr const char* shruti22 = "256/243 16/15 10/9 9/8 32/27 6/5 5/4 81/64 4/3 27/20 45/32 729/512 3/2 128/81 "
                                 "8/5 5/3 27/16 16/9 9/5 15/8 243/128 2/1";
} // namespace

const char* const synth_builtin_tuning_sections[synth_builtin_tuning_section_count] = {
    "Non-Western", "Well Temperament", "Meantone", "Just Intonation", "Non-Octave", "Equal Temperament",
};

// Stored exactly as published, quirks included: "Hirajoshi" carries the 22
// Shruti degrees, and the first degree of "Centaura" is 33/2.
constinit const synth_builtin_tuning_t synth_builtin_tunings[synth_builtin_tuning_count] = {
    scaleTuning(nonWestern, "Pelog", "Pelog", 7, "19660 44236 88473 109772 128614 155648 199065"),
    scaleTuning(nonWestern, "Raga Bageshri", "Raga Bageshri", 7, "10/9 32/27 4/3 3/2 5/3 16/9 2/1"),
    scaleTuning(nonWestern, "Raga Bhairavi", "Raga Bhairavi", 8, "16/15 9/8 6/5 27/20 3/2 8/5 9/5 2/1"),
    scaleTuning(nonWestern, "Raga Kafi", "Raga Kafi", 7, "9/8 32/27 4/3 3/2 5/3 16/9 2/1"),
    scaleTuning(nonWestern, "Raga Todi", "Raga Todi", 7, "256/243 32/27 45/32 3/2 128/81 15/8 2/1"),
    scaleTuning(nonWestern, "Raga Yaman", "Raga Yaman", 7, "9/8 5/4 45/32 3/2 27/16 15/8 2/1"),
    scaleTuning(nonWestern, "22 Shruti", "22 Shruti", 22, shruti22),
    scaleTuning(nonWestern, "Hirajoshi", "Hirajoshi", 22, shruti22),

    scaleTuning(wellTemperament, "Bach-Kellner", "Bach-Kellner", 12,
                "14794 31883 48201 63750 81608 96387 114245 129794 146112 163201 178765 2/1"),
    scaleTuning(wellTemperament, "Werckmeister III", "WerckmeisterIII", 12,
                "256/243 31490 32/27 783/625 4/3 1024/729 114049 128/81 1044/625 16/9 2349/1250 2/1"),
    scaleTuning(wellTemperament, "Kirnberger III", "Kirnberger III", 12,
                "256/243 31653 32/27 5/4 4/3 45/32 114130 128/81 145768 16/9 15/8 2/1"),
    scaleTuning(wellTemperament, "Vallotti/Young", "Vallotti/Young", 12,
                "15417 32129 48824 64258 82247 97026 114360 130433 146489 163840 178618 2/1"),
    scaleTuning(wellTemperament, "Neidhardt III", "Neidhardt III", 12,
                "15745 32129 48824 64569 4/3 97665 114360 130433 146489 163512 179585 2/1"),

    scaleTuning(meantone, "1/4 comma", "Meantone 1/4c", 12,
                "12451 31653 50839 5/4 82477 94945 114130 25/16 145768 164954 177422 2/1"),
    scaleTuning(meantone, "1/3 comma (Salinas)", "Meantone 1/3c", 12,
                "10403 31064 6/5 62111 82771 25/18 113836 124239 5/3 165543 175947 2/1"),
    scaleTuning(meantone, "1/5 comma (Verheijen)", "Meantone 1/5c", 12,
                "13697 31997 50298 63995 82296 95993 114311 127991 146309 164610 15/8 2/1"),
    scaleTuning(meantone, "1/6 comma (tritonic)", "Meantone 1/6c", 12,
                "14516 32227 49954 64471 82182 45/32 114425 128942 146653 164380 178896 2/1"),
    scaleTuning(meantone, "2/7 comma (Zarlino)", "Meantone 2/7c", 12,
                "25/24 31391 51216 62783 82608 1129/810 113999 125583 145391 165216 176799 2/1"),

    scaleTuning(justIntonation, "Pythagorean", "Pythagorean", 12,
                "256/243 9/8 32/27 81/64 4/3 1024/729 3/2 128/81 27/16 16/9 4096/2187 2/1"),
    scaleTuning(justIntonation, "Zarlino", "Zarlino", 11, "25/24 9/8 32/27 5/4 4/3 3/2 25/16 5/3 16/9 15/8 2/1"),
    scaleTuning(justIntonation, "Harmonic scale", "Harmonic scale", 12,
                "17/16 9/8 19/16 5/4 21/16 11/8 3/2 13/8 27/16 7/4 15/8 2/1"),
    scaleTuning(justIntonation, "7-limit tritone", "7-limit tritone", 12,
                "16/15 9/8 6/5 5/4 4/3 7/5 3/2 8/5 5/3 9/5 15/8 2/1"),
    scaleTuning(justIntonation, "Fokker", "Fokker", 12, "15/14 9/8 7/6 5/4 4/3 45/32 3/2 45/28 5/3 7/4 15/8 2/1"),
    scaleTuning(justIntonation, "SuperJust", "SuperJust", 12, "17/16 9/8 6/5 5/4 4/3 11/8 3/2 13/8 5/3 7/4 15/8 2/1"),
    scaleTuning(justIntonation, "Centaur", "Centaur", 12, "21/20 9/8 7/6 5/4 4/3 7/5 3/2 14/9 5/3 7/4 15/8 2/1"),
    scaleTuning(justIntonation, "Centaura", "Centaura", 12, "33/2 9/8 7/6 5/4 4/3 11/8 3/2 14/9 5/3 7/4 15/8 2/1"),
    scaleTuning(justIntonation, "Centaura subh.", "Centaura subh.", 12,
                "15/14 10/9 40/33 5/4 4/3 10/7 3/2 45/28 5/3 20/11 15/8 2/1"),
    scaleTuning(justIntonation, "Natural Harm. 16", "NaturalHarm.16", 16,
                "17/16 9/8 19/16 5/4 21/16 11/8 23/16 3/2 25/16 13/8 27/16 7/4 29/16 15/8 31/16 2/1"),

    scaleTuning(nonOctave, "Alpha scale", "Alpha scale", 9, "12779 25559 38338 51118 63897 76677 89456 102236 115015"),
    scaleTuning(nonOctave, "Beta scale", "Beta scale", 11,
                "10452 20905 31358 41811 52264 62717 73170 83623 94076 104529 114982"),
    scaleTuning(nonOctave, "Bohlen-Pierce equal", "BohlenPierceEql", 13,
                "23970 47940 71911 95881 119852 143822 167793 191763 215734 239704 263675 287645 3/1"),
    scaleTuning(nonOctave, "Bohlen-Pierce just", "Bohln-Prc.Just", 13,
                "27/25 25/21 9/7 7/5 75/49 5/3 9/5 49/25 15/7 7/3 63/25 25/9 3/1"),

    edoTuning("Pentatonic (5edo)", "Pentatonic", 5),
    edoTuning("Whole-tone (6edo)", "Whole-tone", 6),
    edoTuning("Heptatonic (7edo)", "Heptatonic", 7),
    edoTuning("19edo", "19edo", 19),
    edoTuning("31edo", "31edo", 31),
    edoTuning("53edo", "53edo", 53),
};

synth_tuning_definition_t synth_builtin_tuning_definition(const synth_builtin_tuning_t& tuning)
{
    if (tuning.kind == SYNTH_TUNING_KIND_EDO)
        return synth_tuning_definition_edo(tuning.divisions);
    return synth_tuning_definition_scale(tuning.scale);
}
