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
    std::vector<uint8_t> m = { 0xF0, 0x7E, device, 0x08, 0x01, program };
    char field[16] = {};
    std::strncpy(field, name, sizeof field);
    m.insert(m.end(), field, field + 16);
    for (int k = 0; k < 128; ++k)
    {
        m.push_back((uint8_t) (table.note[k] & 0x7F));
        m.push_back((uint8_t) ((table.fraction[k] >> 7) & 0x7F));
        m.push_back((uint8_t) (table.fraction[k] & 0x7F));
    }
    m.push_back(0x00); // checksum, not checked
    m.push_back(0xF7);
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
