// The models that take the level themselves come to rest at exactly 0 once
// their note is over, across keys and their two controls: the kick and the
// snare after a strike (their filters' rounded steps used to freeze on a
// level), the plucked string and the flute once the envelope has closed (the
// string rang for a minute at its least damping, the flute's bore held -1).
#include "base/random_table.h"
#include "engine/dsp_factories.h"
#include "support/module_harness.h"
#include "tools/common/osc_note_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr uint8_t kPluk = 16, kFlut = 19, kKick = 24, kSnar = 26;

TEST(ZarniRest, EveryNoteEndsAtExactlyZero)
{
    constexpr int kNoteBlocks = 300, kRestBlocks = 5000, kLastBlocks = 500; // 1 ms blocks
    for (const uint8_t type : {kPluk, kFlut, kKick, kSnar})
        for (const float key : {24.0f, 36.0f, 48.0f, 60.0f, 84.0f})
            for (const uint8_t a : {0, 64, 127})
                for (const uint8_t b : {0, 127})
                {
                    SCOPED_TRACE(::testing::Message() << "type " << (int) type << " key " << key << " bytes " << (int) a
                                                      << ", " << (int) b);
                    synth_random_generator_set_state(7);
                    synth_random_table_init();
                    // Built directly: the harness's checks of every block
                    // would cost more than the model over 5 s.
                    uint8_t record[20];
                    norva::test::module_default_record(METAPATCH_SECTION_OSC, type, record);
                    record[4] = a;
                    record[5] = b;
                    norva::gen::OscNoteRig rig(record, key, 0.0f);
                    struct alignas(SYNTH_OBJECT_ALIGN) Slot
                    {
                        unsigned char bytes[SYNTH_OSC_OBJECT_BYTES];
                    };
                    auto slot = std::make_unique<Slot>();
                    auto scratch = std::make_unique<Slot[]>(SYNTH_OSC_SCRATCH_BYTES / sizeof(Slot) + 1);
                    synth_dsp_osc* osc = synth_dsp_create_osc(type, slot->bytes, scratch.get());
                    ASSERT_NE(osc, nullptr);
                    float note = 0.0f, rest = 0.0f;
                    for (int k = 0; k < kNoteBlocks + kRestBlocks; ++k)
                    {
                        const bool held = k < kNoteBlocks;
                        rig.c.level = held ? 0.8f : 0.0f;
                        rig.c.gate = held;
                        rig.c.retrigger = k == 0;
                        osc->render(&rig.c);
                        for (const float x : rig.out)
                        {
                            if (held)
                                note = std::max(note, std::fabs(x));
                            else if (k >= kNoteBlocks + kRestBlocks - kLastBlocks)
                                rest = std::max(rest, std::fabs(x));
                        }
                    }
                    osc->~synth_dsp_osc();
                    EXPECT_GT(note, 0.0f);
                    EXPECT_EQ(rest, 0.0f);
                }
}

} // namespace
