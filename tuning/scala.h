#pragma once
// Scala scale (.scl) and keyboard mapping (.kbm) files, and the 512-entry
// frequency table built from the two. Every failure throws Tunings::TuningError;
// nothing is returned partially. Numbers are read in the "C" locale whatever
// the user's locale.
#include "tuning/tuning_slot.h"

#include <cstdint>
#include <exception>
#include <istream>
#include <string>
#include <vector>

namespace Tunings
{
class TuningError : public std::exception
{
public:
    explicit TuningError(std::string message) : message(std::move(message)) {}
    ~TuningError() override = default;
    const char* what() const noexcept override { return message.c_str(); }

    // The whole message; it may hold a NUL byte (the empty-line mapping error
    // quotes the character with code 0), where what() stops.
    const std::string& getMessage() const noexcept { return message; }

private:
    std::string message;
};

// One pitch line of a scale.
struct ScaleDegree
{
    int32_t kind = 1;         // 0 cents, 1 ratio or integer
    double cents = 0.0;       // pitch above the tonic in cents
    int32_t denominator = 1;  // 1 for cents lines and integers
    int32_t numerator = 1;    // 1 for cents lines
    std::string text = "1/1"; // the line as read
    double value = 1.0;       // cents / 1200 + 1: octaves above the tonic, plus one
};

struct ScaleDefinition
{
    std::string description;
    int32_t count = 0;                // pitch lines announced
    std::vector<ScaleDegree> degrees; // in file order; the last is the period
};

struct KeyMapping
{
    int32_t count = 0;                // map size; 0 = linear mapping
    int32_t firstNote = 0;            // read, not used by the table
    int32_t lastNote = 0;             // read, not used by the table
    int32_t middleNote = 0;           // key of the scale's tonic
    int32_t referenceNote = 0;        // key whose frequency is given
    double referenceFrequency = 0.0;  // hertz
    double referencePitch = 0.0;      // referenceFrequency / 8.17579891564371 Hz (MIDI note 0)
    int32_t octaveDegrees = 0;        // degree taken as the formal octave; 0 = the scale's period
    std::vector<int32_t> keys;        // per map position the degree it plays; -1 = unmapped
};

// Entry i stands for MIDI note i - 256; entries 256..383 are the keys 0..127.
struct TuningTable
{
    double frequencyRatio[512]; // frequency / 8.17579891564371 Hz
    double logPitch[512];       // log2 of frequencyRatio
    int32_t scalePosition[512]; // tone of the scale (0 = tonic), -1 = unmapped
};

// The scale used when only a mapping is given: 12-tone equal temperament.
extern const char* const defaultScaleText;

ScaleDefinition parseScale(const std::string& text);
KeyMapping parseKeyMapping(const std::string& text);

// Linear mapping, tonic on key 60 at its 12-tone equal-tempered frequency.
KeyMapping makeDefaultKeyMapping();

TuningTable computeTuningTable(const ScaleDefinition& scale, const KeyMapping& mapping);

// Gives every unmapped entry the pitch interpolated (in log pitch) between its
// nearest mapped neighbours; scalePosition stays -1.
void interpolateSkippedKeys(TuningTable& table);

// The 128 keys of the table as a slot table (the payload of a table definition).
synth_tuning_table_t makeSlotTable(const TuningTable& table);

// Reads one line ended by LF, CR or CR LF (terminator consumed, not stored).
// A last line without terminator is still returned; a text ending in a
// terminator yields no extra empty line.
std::istream& readLine(std::istream& stream, std::string& line);

// A decimal number at the start of the text (leading white space skipped,
// reading stops at the first character that does not belong to it); 0 when
// nothing can be read. A magnitude beyond double range gives +-infinity.
double parseDouble(const std::string& text);
} // namespace Tunings
