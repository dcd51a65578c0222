#pragma once
// MIDI Tuning Standard bulk dumps as a file holds them, for the import tests.
#include "tuning/tuning_slot.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tuning_test
{
// F0 7E device 08 01 program name[16] 128 x (note, fraction high, fraction low) checksum F7.
inline std::vector<uint8_t> bulkDump(const synth_tuning_table_t& table, const char* name, uint8_t program = 0,
                                     uint8_t device = 0x7F)
{
    std::vector<uint8_t> m(408, 0);
    m[0] = 0xF0;
    m[1] = 0x7E;
    m[2] = device;
    m[3] = 0x08;
    m[4] = 0x01;
    m[5] = program;
    for (size_t i = 0; i < 16 && name[i] != 0; ++i)
        m[6 + i] = (uint8_t) name[i];
    for (size_t k = 0; k < 128; ++k)
    {
        m[22 + 3 * k] = (uint8_t) (table.note[k] & 0x7F);
        m[23 + 3 * k] = (uint8_t) ((table.fraction[k] >> 7) & 0x7F);
        m[24 + 3 * k] = (uint8_t) (table.fraction[k] & 0x7F);
    }
    m[406] = 0x00; // checksum, not checked
    m[407] = 0xF7;
    return m;
}

// Every key one semitone up with a fraction that tells the keys apart.
inline synth_tuning_table_t shiftedTable(int shift = 1)
{
    synth_tuning_table_t t{};
    for (int k = 0; k < 128; ++k)
    {
        t.note[k] = (uint8_t) ((k + shift) & 0x7F);
        t.fraction[k] = (uint16_t) (k * 97 % 16384);
    }
    return t;
}

inline std::string asText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
} // namespace tuning_test
