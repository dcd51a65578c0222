#pragma once
// Tuning slot names: the characters a name may keep, and the filter that the
// slot writer and the state restore both apply.
#include <cstdint>

// UTF-8. Letters, digits, punctuation, space and the degree sign (the only
// character outside ASCII). Shared by every place that stores a slot name.
inline constexpr char tuningNameCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    "-_+()[]{}!.;,:=$*%@#&\"'\xC2\xB0/\\?| ";

// True when the Unicode code point is one of tuningNameCharacters.
bool synth_tuning_name_character_allowed(uint32_t codepoint);

// Fills a slot's 16-byte name field from UTF-8 text: removes every character
// not in tuningNameCharacters (malformed UTF-8 bytes included), trims spaces at
// both ends, keeps at most 16 characters, then stores as many whole characters
// as fit in 15 bytes followed by NUL; the rest of the field is zeroed.
// A character that would be cut by the 15-byte limit is dropped whole.
// A null text gives an empty name.
void synth_tuning_filter_name(const char* utf8, char out[16]);
