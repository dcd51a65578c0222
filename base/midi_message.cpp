#include "base/midi_message.h"

int synth_midi_message_length(uint8_t status)
{
    if (status >= 0xF0)
    {
        switch (status)
        {
            case 0xF0: case 0xF7: return 0;
            case 0xF2: return 3;
            case 0xF1: case 0xF3: return 2;
            default: return 1;
        }
    }
    switch (status >> 4)
    {
        case 0x8: case 0x9: case 0xA: case 0xB: case 0xE: return 3;
        case 0xC: case 0xD: return 2;
        default: return 1;
    }
}
