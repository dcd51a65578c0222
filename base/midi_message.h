#pragma once
#include <cstdint>

// Length of a MIDI message (status byte included) from its first byte:
// 3 for 0x8n, 0x9n, 0xAn, 0xBn, 0xEn and song position; 2 for 0xCn, 0xDn,
// time code quarter frame and song select; 0 for the SysEx bytes 0xF0 and
// 0xF7; 1 for everything else, data bytes included.
int synth_midi_message_length(uint8_t status);
