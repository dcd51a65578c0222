#include "base/midi_message.h"
#include "tuning/tuning_slot.h"

#include <gtest/gtest.h>

TEST(MidiMessageLength, EveryStatusByte)
{
    for (int b = 0; b < 256; ++b)
    {
        int expected = 1;
        if (b >= 0xF0)
            expected = (b == 0xF0 || b == 0xF7) ? 0 : b == 0xF2 ? 3 : (b == 0xF1 || b == 0xF3) ? 2 : 1;
        else if (b >= 0x80)
        {
            const int hi = b >> 4;
            expected = (hi == 0xC || hi == 0xD) ? 2 : 3;
        }
        EXPECT_EQ(synth_midi_message_length((uint8_t) b), expected) << "status " << b;
    }
}

TEST(TuningDefaultTable, IsIdentity)
{
    for (int k = 0; k < 128; ++k)
    {
        EXPECT_EQ(synth_tuning_default_table.note[k], k);
        EXPECT_EQ(synth_tuning_default_table.fraction[k], 0);
    }
    EXPECT_EQ(synth_tuning_pitch(synth_tuning_default_table.note, synth_tuning_default_table.fraction, 69), 69.0f);
}
