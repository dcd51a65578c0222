// The tuning slot operations of the processor: one undo step each, the slot
// index rule, and the global tuning reaching the active tuning.
#include "processor_fixture.h"
#include "tuning/builtin_tunings.h"

#include <cstring>

using norva::test::Harness;

namespace
{
bool isPlain(const synth_tuning_t& slot)
{
    return std::memcmp(slot.note, synth_tuning_default_table.note, sizeof slot.note) == 0 &&
           std::memcmp(slot.fraction, synth_tuning_default_table.fraction, sizeof slot.fraction) == 0;
}
} // namespace

TEST(ProcessorTuningSlots, EachOperationIsOneUndoStep)
{
    Harness h;
    NorvaProcessor& p = h.p();
    struct Case
    {
        const char* what;
        std::function<void()> run;
        int slot;          // the slot written, -1 for none
        const char* name;  // its name afterwards
        int key69Note, key69Fraction;
    };
    const Case cases[] = {
        { "reference tone 432 Hz on slot 3", [&] { p.applyTuning(2, "A4=432Hz", synth_tuning_definition_equal_reference(432000)); },
          2, "A4=432Hz", 68, 11179 },
        { "slot index 9 writes slot 1", [&] { p.applyTuning(9, "  My<Tuning>~ ", synth_tuning_definition_equal_reference(432000)); },
          0, "MyTuning", 68, 11179 },
        { "a 16-character name keeps 15", [&] { p.applyTuning(7, "ABCDEFGHIJKLMNOP", synth_tuning_definition_edo(12)); },
          7, "ABCDEFGHIJKLMNO", 69, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint64_t before = p.undoRing.count;
        c.run();
        EXPECT_EQ(before + 1, p.undoRing.count);
        const synth_tuning_t& slot = p.document.tunings[c.slot];
        EXPECT_STREQ(c.name, slot.name);
        EXPECT_EQ(c.key69Note, slot.note[69]);
        EXPECT_EQ(c.key69Fraction, slot.fraction[69]);
    }

    // None (12edo) on a named slot: the plain table, no name.
    const uint64_t before = p.undoRing.count;
    p.resetTuning(2);
    EXPECT_EQ(before + 1, p.undoRing.count);
    EXPECT_TRUE(isPlain(p.document.tunings[2]));
    EXPECT_STREQ("", p.document.tunings[2].name);
    p.undo();
    EXPECT_STREQ("A4=432Hz", p.document.tunings[2].name);
    EXPECT_EQ(68, p.document.tunings[2].note[69]);
}

TEST(ProcessorTuningSlots, GlobalTuningMakesThePatchPlayTheSlot)
{
    Harness h;
    NorvaProcessor& p = h.p();
    h.withDocument([](synth_document_t& d) { d.currentPatch.bytes[6] = 0; }); // the patch plays the global slot
    p.applyTuning(3, "Pelog", synth_builtin_tuning_definition(synth_builtin_tunings[0]));
    p.resolveActiveTuning();
    EXPECT_EQ(0u, p.activeTuningIndex.load());

    const uint64_t before = p.undoRing.count;
    p.setGlobalTuning(3);
    EXPECT_EQ(before + 1, p.undoRing.count);
    EXPECT_EQ(3u, p.document.globalTuningIndex);
    EXPECT_EQ(3u, p.activeTuningIndex.load());
    EXPECT_STREQ("Pelog", p.activeTuningName.load());

    p.setGlobalTuning(8); // out of range: nothing, no undo step
    EXPECT_EQ(before + 1, p.undoRing.count);
    EXPECT_EQ(3u, p.document.globalTuningIndex);

    p.undo();
    EXPECT_EQ(0u, p.document.globalTuningIndex);
    EXPECT_EQ(0u, p.activeTuningIndex.load());
}
