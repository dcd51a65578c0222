#include "tuning/scala.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace Tunings
{
const char* const defaultScaleText = "! 12 Tone Equal Temperament.scl\n"
                                     "!\n"
                                     "12 Tone Equal Temperament | ED2-12 - Equal division of harmonic 2 into 12 parts\n"
                                     " 12\n"
                                     "!\n"
                                     " 100.00000\n"
                                     " 200.00000\n"
                                     " 300.00000\n"
                                     " 400.00000\n"
                                     " 500.00000\n"
                                     " 600.00000\n"
                                     " 700.00000\n"
                                     " 800.00000\n"
                                     " 900.00000\n"
                                     " 1000.00000\n"
                                     " 1100.00000\n"
                                     " 2/1\n";

namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whole-number reading of a line: leading white space, an optional sign,
// decimal digits up to the first other character; 0 without digits. False
// when the number does not fit 32 bits.
bool readInt(const char* s, const char* end, int32_t& out)
{
    while (s < end && isSpace(*s))
        ++s;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-'))
        negative = *s++ == '-';
    int64_t v = 0;
    while (s < end && isDigit(*s))
    {
        v = v * 10 + (*s++ - '0');
        if (v > (int64_t) std::numeric_limits<int32_t>::max() + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        return false;
    out = (int32_t) v;
    return true;
}

bool readInt(const std::string& text, int32_t& out)
{
    return readInt(text.data(), text.data() + text.size(), out);
}

// Decimal number at the start of the text, independent of any locale: white
// space, sign, digits with an optional period and fraction, an optional
// exponent (only when digits follow it). False when no digit was found.
bool readDouble(const std::string& text, double& out)
{
    const char* s = text.data();
    const char* const end = s + text.size();
    while (s < end && isSpace(*s))
        ++s;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-'))
        negative = *s++ == '-';
    const char* const start = s;
    int integerDigits = 0, leadingZeros = 0, fractionDigits = 0;
    bool significant = false;
    while (s < end && isDigit(*s))
    {
        if (*s != '0')
            significant = true;
        if (significant)
            ++integerDigits;
        ++s;
    }
    const bool hasInteger = s > start;
    if (s < end && *s == '.')
    {
        ++s;
        while (s < end && isDigit(*s))
        {
            if (*s != '0')
                significant = true;
            else if (!significant)
                ++leadingZeros;
            ++fractionDigits;
            ++s;
        }
    }
    if (!hasInteger && fractionDigits == 0)
        return false;
    int64_t exponent = 0;
    if (s < end && (*s == 'e' || *s == 'E'))
    {
        const char* e = s + 1;
        bool negativeExponent = false;
        if (e < end && (*e == '+' || *e == '-'))
            negativeExponent = *e++ == '-';
        if (e < end && isDigit(*e))
        {
            while (e < end && isDigit(*e))
            {
                if (exponent < 100000)
                    exponent = exponent * 10 + (*e - '0');
                ++e;
            }
            if (negativeExponent)
                exponent = -exponent;
            s = e;
        }
    }
    double v = 0.0;
    const auto result = std::from_chars(start, s, v, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Decimal magnitude of the number decides between overflow and underflow.
        const int64_t magnitude = (integerDigits > 0 ? integerDigits : -leadingZeros) + exponent;
        v = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    else if (result.ec != std::errc())
        v = 0.0;
    out = negative ? -v : v;
    return true;
}

std::string invalidToneMessage(int lineNumber, const std::string& line)
{
    return "Invalid tone in SCL file.Line " + std::to_string(lineNumber) + ". Line is '" + line + "'.";
}

std::string invalidLinePrefix(int lineNumber, const std::string& line)
{
    return "Invalid line " + std::to_string(lineNumber) + ". line='" + line + "'. ";
}

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Adds delta to w n times in turn, as a running sum would. Past a few
// thousand periods every key lies far outside the audible range, so the rest
// is added as one product to keep the work bounded.
double addRepeatedly(double w, double delta, int64_t n)
{
    constexpr int64_t exactSteps = 4096;
    const int64_t steps = std::min(n, exactSteps);
    for (int64_t i = 0; i < steps; ++i)
        w = w + delta;
    if (n > steps)
        w = w + (double) (n - steps) * delta;
    return w;
}
} // namespace

std::istream& readLine(std::istream& stream, std::string& line)
{
    line.clear();
    std::istream::sentry ok(stream, true);
    if (!ok)
        return stream;
    std::streambuf* buffer = stream.rdbuf();
    for (;;)
    {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
        {
            stream.setstate(line.empty() ? (std::ios::eofbit | std::ios::failbit) : std::ios::eofbit);
            return stream;
        }
        if (c == '\n')
            return stream;
        if (c == '\r')
        {
            if (buffer->sgetc() == '\n')
                buffer->sbumpc();
            return stream;
        }
        line.push_back((char) c);
    }
}

double parseDouble(const std::string& text)
{
    double v = 0.0;
    return readDouble(text, v) ? v : 0.0;
}

ScaleDefinition parseScale(const std::string& text)
{
    enum Phase
    {
        header,
        noteCount,
        notes
    };
    ScaleDefinition scale;
    Phase phase = header;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (readLine(in, line))
    {
        ++lineNumber;
        if (!line.empty() && line[0] == '!')
            continue;
        switch (phase)
        {
        case header:
            scale.description = line;
            phase = noteCount;
            break;
        case noteCount:
        {
            int32_t count = 0;
            if (!readInt(line, count) || count < 1)
                throw TuningError("Invalid SCL note count.");
            scale.count = count;
            phase = notes;
            break;
        }
        case notes:
        {
            if ((int64_t) scale.degrees.size() >= scale.count || line.empty())
                break;
            ScaleDegree degree;
            degree.text = line;
            if (line.find('.') != std::string::npos)
            {
                degree.kind = 0;
                degree.cents = parseDouble(line);
                // An overflowing number would carry infinities into the table.
                if (!std::isfinite(degree.cents))
                    throw TuningError(invalidToneMessage(lineNumber, line));
            }
            else
            {
                degree.kind = 1;
                int32_t numerator = 0, denominator = 1;
                bool inRange;
                const size_t slash = line.find('/');
                if (slash != std::string::npos)
                    inRange = readInt(line.data(), line.data() + slash, numerator)
                              && readInt(line.data() + slash + 1, line.data() + line.size(), denominator);
                else
                    inRange = readInt(line, numerator);
                // Zero, negative or oversized terms have no logarithm to take.
                if (!inRange || numerator <= 0 || denominator <= 0)
                    throw TuningError(invalidToneMessage(lineNumber, line));
                degree.numerator = numerator;
                degree.denominator = denominator;
                degree.cents = std::log((double) numerator / (double) denominator) * 1731.2340490667561;
            }
            degree.value = degree.cents * 0.0008333333333333334 + 1.0;
            scale.degrees.push_back(std::move(degree));
            break;
        }
        }
    }

    if (phase != notes)
        throw TuningError("Incomplete SCL content. Only able to read " + std::to_string(lineNumber)
                          + " lines of data. Found content up to "
                          + (phase == header ? "reading header." : "reading scale count."));
    if ((int64_t) scale.degrees.size() != scale.count)
        throw TuningError("Read fewer notes than count in file. Count = " + std::to_string(scale.count)
                          + " notes. Array size = " + std::to_string(scale.degrees.size()));
    return scale;
}

KeyMapping parseKeyMapping(const std::string& text)
{
    static const char* const stateNames[7] = {
        "map size.",
        "first midi note.",
        "last midi note.",
        "scale zero note.",
        "scale reference note.",
        "scale reference frequency.",
        "scale degree.",
    };
    constexpr int keysState = 7, completeState = 8;

    KeyMapping mapping;
    int state = 0;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (readLine(in, line))
    {
        ++lineNumber;
        if (!line.empty() && line[0] == '!')
            continue;
        if (state == completeState)
            continue;

        int32_t value = 0;
        double frequency = 0.0;
        if (line == "x")
        {
            value = -1;
            frequency = -1.0;
        }
        else
        {
            // Only spaces, digits and periods; an empty line reports the character with code 0.
            const auto badCharacter = [&](char c) {
                std::string message = invalidLinePrefix(lineNumber, line) + "Bad character is '";
                message.push_back(c);
                message += "/" + std::to_string((int) (signed char) c) + "'";
                return TuningError(message);
            };
            if (line.empty())
                throw badCharacter('\0');
            for (const char c : line)
                if (!(c == ' ' || isDigit(c) || c == '.' || c == '\r' || c == '\n'))
                    throw badCharacter(c);
            if (state == 5)
            {
                if (!readDouble(line, frequency) || !std::isfinite(frequency))
                    throw TuningError(invalidLinePrefix(lineNumber, line) + "Reference frequency is not a number.");
            }
            else if (!readInt(line, value))
                throw TuningError(invalidLinePrefix(lineNumber, line) + "Number is out of range.");
        }

        switch (state)
        {
        case 0: mapping.count = value; break;
        case 1: mapping.firstNote = value; break;
        case 2: mapping.lastNote = value; break;
        case 3: mapping.middleNote = value; break;
        case 4: mapping.referenceNote = value; break;
        case 5:
            mapping.referenceFrequency = frequency;
            mapping.referencePitch = frequency * 0.1223122058550857;
            break;
        case 6: mapping.octaveDegrees = value; break;
        default: mapping.keys.push_back(value); break;
        }
        if (state < keysState)
            ++state;
        else if ((int64_t) mapping.keys.size() == mapping.count)
            state = completeState;
        if (state == keysState && mapping.count == 0)
            state = completeState;
    }

    if (state < keysState)
        throw TuningError("Incomplete KBM stream. Only able to read " + std::to_string(lineNumber)
                          + " lines. Read up to " + stateNames[state]);
    if ((int64_t) mapping.keys.size() != mapping.count)
        throw TuningError("Different number of keys than mapping file indicates. Count is "
                          + std::to_string(mapping.count) + " and we parsed " + std::to_string(mapping.keys.size())
                          + " keys.");
    return mapping;
}

KeyMapping makeDefaultKeyMapping()
{
    KeyMapping mapping;
    mapping.count = 0;
    mapping.firstNote = 0;
    mapping.lastNote = 127;
    mapping.middleNote = 60;
    mapping.referenceNote = 60;
    mapping.referenceFrequency = 261.62556530059874;
    mapping.referencePitch = 32.0;
    mapping.octaveDegrees = 0;
    return mapping;
}

TuningTable computeTuningTable(const ScaleDefinition& scale, const KeyMapping& mapping)
{
    const int64_t c = scale.count;
    if (c < 1)
        throw TuningError("Unable to tune to a scale with no notes. Your scale provided " + std::to_string(scale.count)
                          + " notes.");
    if ((int64_t) scale.degrees.size() < c)
        throw TuningError("Read fewer notes than count in file. Count = " + std::to_string(scale.count)
                          + " notes. Array size = " + std::to_string(scale.degrees.size()));
    if (mapping.octaveDegrees > c)
        throw TuningError("Unable to apply mapping of size " + std::to_string(mapping.octaveDegrees)
                          + " to smaller scale of size " + std::to_string(scale.count));
    const int64_t n = mapping.count > 0 ? mapping.count : 0;
    if (n > 0 && (int64_t) mapping.keys.size() != n)
        throw TuningError("Different number of keys than mapping file indicates. Count is "
                          + std::to_string(mapping.count) + " and we parsed " + std::to_string(mapping.keys.size())
                          + " keys.");

    // A negative or non-numeric reference has no logarithm; a 0 Hz one is only
    // usable while no key needs interpolating between -infinities.
    const bool hasUnmappedKeys = n > 0 && std::any_of(mapping.keys.begin(), mapping.keys.end(), [](int32_t k) { return k < 0; });
    if (!std::isfinite(mapping.referencePitch) || mapping.referencePitch < 0.0
        || (mapping.referencePitch == 0.0 && hasUnmappedKeys))
    {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << mapping.referenceFrequency;
        throw TuningError("Unable to tune to a reference frequency of " + text.str() + " Hz.");
    }

    auto v = [&](int64_t i) { return scale.degrees[(size_t) i].value; };
    const double period = v(c - 1) - 1.0;
    const double refOct = std::log(mapping.referencePitch) * 1.4426950408889634;
    const bool octaveMode = n > 0 && mapping.octaveDegrees > 0 && mapping.octaveDegrees != n;

    // Tone of the reference key and its pitch above the tonic (octaves). A
    // reference outside the map wraps like every other key, one map repetition
    // per round.
    int64_t t = (int64_t) mapping.referenceNote - mapping.middleNote;
    double w = 0.0;
    if (n > 0)
    {
        const int64_t rounds = floorDiv(t, n);
        const int64_t key = mapping.keys[(size_t) (t - rounds * n)];
        if (octaveMode)
        {
            t = key;
            w = -(double) rounds * period;
        }
        else
            t = rounds * n + key;
    }
    if (t < 0)
    {
        const int64_t steps = (-t + c - 1) / c;
        t += steps * c;
        w = addRepeatedly(w, period, steps);
    }
    else if (t > c)
    {
        const int64_t steps = (t - 1) / c;
        t -= steps * c;
        w = addRepeatedly(w, -period, steps);
    }
    double off = 0.0;
    if (t != 0)
        off = (v(t - 1) - 1.0) - w;
    else if (w != 0.0)
        off = -w;
    const int64_t referenceTone = t;

    TuningTable table;
    const int64_t referenceEntry = 256 + (int64_t) mapping.referenceNote;
    for (int64_t i = 0; i < 512; ++i)
    {
        double logPitch;
        int32_t position;
        if (i == referenceEntry)
        {
            logPitch = refOct;
            position = (int32_t) (referenceTone % c);
        }
        else
        {
            const int64_t d = i - 256 - mapping.middleNote;
            int64_t j = 0, q = 0;
            bool mapped = true;
            if (n == 0)
            {
                const int64_t a = d - 1;
                q = floorDiv(a, c);
                j = a - q * c;
            }
            else
            {
                const int64_t rounds = floorDiv(d, n);
                const int64_t key = mapping.keys[(size_t) (d - rounds * n)];
                if (key < 0)
                    mapped = false;
                else if (octaveMode)
                {
                    if (key == 0)
                    {
                        j = mapping.octaveDegrees - 1;
                        q = rounds - 1;
                    }
                    else
                    {
                        // A degree beyond the scale continues into the next periods.
                        j = key - 1;
                        q = rounds + j / c;
                        j = j % c;
                    }
                }
                else
                {
                    const int64_t a = rounds * n + key - 1;
                    q = floorDiv(a, c);
                    j = a - q * c;
                }
            }
            if (mapped)
            {
                logPitch = period * (double) q + (v(j) - off) + (refOct - 1.0);
                position = (int32_t) ((j + 1) % c);
            }
            else
            {
                logPitch = refOct - 1.0;
                position = -1;
            }
        }
        table.logPitch[i] = logPitch;
        table.frequencyRatio[i] = std::exp2(logPitch);
        table.scalePosition[i] = position;
    }
    return table;
}

void interpolateSkippedKeys(TuningTable& table)
{
    // Nearest mapped entry at or below / at or above each index.
    int below[512], above[512];
    int last = -1;
    for (int i = 0; i < 512; ++i)
    {
        if (table.scalePosition[i] >= 0)
            last = i;
        below[i] = last;
    }
    last = -1;
    for (int i = 511; i >= 0; --i)
    {
        if (table.scalePosition[i] >= 0)
            last = i;
        above[i] = last;
    }

    for (int k = 1; k <= 510; ++k)
    {
        if (table.scalePosition[k] >= 0)
            continue;
        const int lo = below[k], hi = above[k];
        if (lo < 0 && hi < 0)
            continue; // nothing mapped at all: keep the reference-based value
        double logPitch;
        if (lo < 0)
            logPitch = table.logPitch[hi]; // unmapped to the bottom: hold the nearest mapped pitch
        else if (hi < 0)
            logPitch = table.logPitch[lo];
        else
        {
            const float f = (float) (k - lo) / (float) (hi - lo);
            logPitch = table.logPitch[lo] + (table.logPitch[hi] - table.logPitch[lo]) * f;
        }
        table.logPitch[k] = logPitch;
        table.frequencyRatio[k] = std::exp2(logPitch);
    }
}

synth_tuning_table_t makeSlotTable(const TuningTable& table)
{
    synth_tuning_table_t out;
    for (int k = 0; k < 128; ++k)
    {
        const double frequency = table.frequencyRatio[256 + k] * 8.17579891564371;
        float x;
        if (!(frequency > 0.0))
            x = 1.0f; // silence, a negative or NaN ratio: the lowest note
        else if (frequency > (double) FLT_MAX)
            x = 127.0f;
        else
            x = 12.0f * std::log2((float) frequency) - 36.376316f;
        if (x > 127.0f)
            x = 127.0f;
        if (!(x >= 1.0f))
            x = 1.0f;
        const int note = (int) x;
        out.note[k] = (uint8_t) note;
        out.fraction[k] = (uint16_t) (int) ((x - (float) note) * 16384.0f);
    }
    return out;
}
} // namespace Tunings
