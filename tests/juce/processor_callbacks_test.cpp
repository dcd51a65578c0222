// Engine callbacks through real MIDI bytes (program change, tuning dumps,
// single-note changes, MIDI mode), requests parked while the document is
// busy, host programs and the saved state through the processor.
#include "processor_fixture.h"

#include <thread>

using norva::test::Harness;

namespace
{
struct Counts : juce::ChangeListener
{
    explicit Counts(NorvaProcessor& proc) : p(proc)
    {
        p.tuningBroadcaster.addChangeListener(this);
        p.patchReplacedBroadcaster.addChangeListener(this);
        p.bankChangedBroadcaster.addChangeListener(this);
    }
    ~Counts() override
    {
        p.tuningBroadcaster.removeChangeListener(this);
        p.patchReplacedBroadcaster.removeChangeListener(this);
        p.bankChangedBroadcaster.removeChangeListener(this);
    }
    void changeListenerCallback(juce::ChangeBroadcaster* b) override
    {
        tuning += b == &p.tuningBroadcaster;
        patch += b == &p.patchReplacedBroadcaster;
        bank += b == &p.bankChangedBroadcaster;
    }
    void collect()
    {
        p.deliverPendingNotifications();
        p.tuningBroadcaster.dispatchPendingMessages();
        p.patchReplacedBroadcaster.dispatchPendingMessages();
        p.bankChangedBroadcaster.dispatchPendingMessages();
    }
    NorvaProcessor& p;
    int tuning = 0, patch = 0, bank = 0;
};

struct Fixture
{
    Harness h;
    Counts counts{ h.p() };
    Fixture()
    {
        h.prepare(48000.0, 48);
        h.runMs(5);
    }
};

void fillNoChange(uint8_t* data)
{
    std::memset(data, 0x7F, 384);
}
} // namespace

TEST(ProcessorCallbacks, BulkDumpFillsASlotAfterOneSnapshot)
{
    Fixture f;
    uint8_t data[384];
    fillNoChange(data);
    data[3 * 60] = 61;
    data[3 * 60 + 1] = 0x10;
    data[3 * 60 + 2] = 0x20;
    f.h.runWith(norva::test::bulkDump(2, "ABCDEFGHIJKLMNOP", data), 0, 48);
    const synth_tuning_t& t = f.h.p().document.tunings[2];
    EXPECT_EQ(61, t.note[60]);
    EXPECT_EQ((0x10 << 7) | 0x20, t.fraction[60]);
    EXPECT_EQ(59, t.note[59]) << "7F 7F 7F keeps the key";
    EXPECT_STREQ("ABCDEFGHIJKLMNO", t.name);
    EXPECT_EQ(1u, f.h.p().undoRing.count);
    f.counts.collect();
    EXPECT_EQ(1, f.counts.tuning);

    // All groups 7F 7F 7F: tables unchanged, but an undo step, a new name and a broadcast.
    fillNoChange(data);
    f.h.runWith(norva::test::bulkDump(2, "Ab\x01\x1f" "cd", data), 0, 48);
    EXPECT_EQ(61, f.h.p().document.tunings[2].note[60]);
    EXPECT_STREQ("Abcd", f.h.p().document.tunings[2].name) << "control characters never reach the document";
    EXPECT_EQ(2u, f.h.p().undoRing.count);
    f.counts.collect();
    EXPECT_EQ(2, f.counts.tuning);

    // Program 8 and above: nothing at all.
    data[0] = 5;
    f.h.runWith(norva::test::bulkDump(8, "X", data), 0, 48);
    EXPECT_EQ(2u, f.h.p().undoRing.count);
    f.counts.collect();
    EXPECT_EQ(2, f.counts.tuning);

    // The active tuning follows at the next audio block (global slot 2).
    f.h.withDocument([](synth_document_t& d) { d.globalTuningIndex = 2; });
    f.h.run(48);
    EXPECT_EQ(2u, f.h.p().activeTuningIndex.load());
    EXPECT_EQ(61, f.h.p().engine.tuning_note[60]);
    f.h.p().resolveActiveTuning();
    EXPECT_STREQ("Abcd", f.h.p().activeTuningName.load());
}

TEST(ProcessorCallbacks, SingleNoteChangesWithoutUndo)
{
    Fixture f;
    const uint8_t groups[] = { 60, 62, 0x01, 0x02, 61, 127, 127, 127, 62, 63, 0, 0 };
    f.h.runWith(norva::test::singleNoteChange(3, groups, 3), 0, 48); // length 4: nothing
    EXPECT_EQ(60, f.h.p().document.tunings[3].note[60]);
    f.counts.collect();
    EXPECT_EQ(1, f.counts.tuning) << "still broadcast";
    f.h.runWith(norva::test::singleNoteChange(3, groups, 8), 0, 48); // length 9: two groups
    const synth_tuning_t& t = f.h.p().document.tunings[3];
    EXPECT_EQ(62, t.note[60]);
    EXPECT_EQ((1 << 7) | 2, t.fraction[60]);
    EXPECT_EQ(61, t.note[61]) << "7F 7F 7F is skipped";
    EXPECT_EQ(62, t.note[62]) << "only two groups";
    EXPECT_EQ(0u, f.h.p().undoRing.count);
    f.h.runWith(norva::test::singleNoteChange(9, groups, 12), 0, 48);
    f.counts.collect();
    EXPECT_EQ(2, f.counts.tuning) << "program 9: no broadcast";
}

TEST(ProcessorCallbacks, RequestsWaitWhileTheDocumentIsBusy)
{
    Fixture f;
    NorvaProcessor& p = f.h.p();
    uint8_t data[384];
    fillNoChange(data);
    data[0] = 12;
    const uint8_t groups[] = { 1, 40, 0, 0 };
    // Another thread holds the lock over a whole audio block.
    p.documentLock.lock();
    f.h.send(juce::MidiMessage::programChange(1, 7), 0);
    f.h.send(norva::test::bulkDump(1, "Parked", data), 1);
    f.h.send(norva::test::singleNoteChange(1, groups, 4), 2);
    f.h.run(48);
    const auto bankIndex = p.document.bankIndex;
    const auto count = p.undoRing.count;
    const auto note0 = p.document.tunings[1].note[0];
    p.documentLock.unlock();
    EXPECT_EQ(0u, bankIndex);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(0, note0);
    // The next engine block applies the program change; what came after it
    // waits for its swap, then goes in order.
    const uint64_t swapsBefore = p.patchSwapsDone;
    f.h.run(48);
    EXPECT_EQ(7u, p.document.bankIndex);
    for (int b = 0; b < 100 && p.midiTimeline.keptMessages() > 0; ++b)
        f.h.run(48);
    EXPECT_EQ(2u, p.undoRing.count);
    EXPECT_EQ(12, p.document.tunings[1].note[0]);
    EXPECT_EQ(40, p.document.tunings[1].note[1]);
    EXPECT_STREQ("Parked", p.document.tunings[1].name);
    EXPECT_EQ(0u, p.droppedRequests.load());
    EXPECT_EQ(swapsBefore + 1, p.patchSwapsDone) << "and the patch change that the program change asked for";
}

TEST(ProcessorPrograms, SelectRenameAndGuardAfterRestore)
{
    Harness h;
    NorvaProcessor& p = h.p();
    Counts counts(p);
    EXPECT_EQ(0, p.getCurrentProgram());
    p.setCurrentProgram(5);
    EXPECT_EQ(5, p.getCurrentProgram());
    EXPECT_EQ(1u, p.undoRing.count);
    EXPECT_TRUE(p.isPatchChangePending());

    // Selecting the current index keeps an edited current patch.
    h.withDocument([](synth_document_t& d) { d.currentPatch.bytes[100] = 99; });
    p.setCurrentProgram(5);
    EXPECT_EQ(99, p.document.currentPatch.bytes[100]);
    for (int bad : { 200, -1, 1000 })
    {
        p.setCurrentProgram(bad);
        EXPECT_EQ(5, p.getCurrentProgram());
        EXPECT_EQ("", p.getProgramName(bad));
    }

    // Program names: the current index reads the current patch's name.
    h.withDocument([](synth_document_t& d) { std::strcpy(d.currentPatch.name(), "Edited"); });
    EXPECT_EQ("Edited", p.getProgramName(5));
    EXPECT_EQ(juce::String(p.document.bank[4].name()), p.getProgramName(4));
    EXPECT_EQ(juce::String(p.document.bank[6].name()), p.getProgramName(6));

    p.changeProgramName(5, "Bright Pad 2");
    EXPECT_STREQ("Bright Pad 2", p.document.bank[5].name());
    EXPECT_STREQ("Bright Pad 2", p.document.currentPatch.name());
    p.changeProgramName(6, juce::String::fromUTF8("A \xe2\x80\x93 B"));
    EXPECT_STREQ("A  B", p.document.bank[6].name());
    const std::string before7 = p.document.bank[7].name();
    p.changeProgramName(7, "~~~~");
    EXPECT_EQ(before7, p.document.bank[7].name()) << "only disallowed characters: unchanged";
    p.changeProgramName(8, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ("ABCDEFGHIJKLMNOP", p.document.bank[8].name());
    EXPECT_EQ(1u, p.undoRing.count) << "renaming takes no undo step";

    // Within a second of a state restore program selection is ignored.
    juce::MemoryBlock state;
    p.getStateInformation(state);
    p.setStateInformation(state.getData(), (int) state.getSize());
    p.setCurrentProgram(9);
    EXPECT_EQ(5, p.getCurrentProgram());
    p.lastStateRestoreTime -= 1000;
    p.setCurrentProgram(9);
    EXPECT_EQ(9, p.getCurrentProgram());
}

TEST(ProcessorState, RoundTripThroughAFreshProcessorWhilePlaying)
{
    Harness a;
    a.prepare(48000.0, 48);
    a.withDocument([](synth_document_t& d) {
        d.internalClockTempo = 133;
        d.polyphony = 7;
        d.masterVolume = 200;
        d.bankIndex = 3;
        d.currentPatch = d.bank[3];
        std::memset(d.bank[3].name(), 0, METAPATCH_NAME_SIZE);
        std::strcpy(d.bank[3].name(), "Saved");
        d.tunings[4].note[10] = 11;
        std::strcpy(d.tunings[4].name, "Slot");
        d.midiMapping.bendRange = 12;
    });
    juce::MemoryBlock state;
    a.p().getStateInformation(state);
    ASSERT_GT(state.getSize(), 8u);
    EXPECT_EQ(0, std::memcmp(state.getData(), "VC2!", 4));

    Harness b;
    b.prepare(48000.0, 48);
    b.runMs(5);
    b.p().setStateInformation(state.getData(), (int) state.getSize());
    b.run(48);
    {
        const auto* x = reinterpret_cast<const uint8_t*>(&a.p().document);
        const auto* y = reinterpret_cast<const uint8_t*>(&b.p().document);
        size_t firstDifference = sizeof(synth_document_t);
        for (size_t i = 0; i < sizeof(synth_document_t); ++i)
            if (x[i] != y[i])
            {
                firstDifference = i;
                break;
            }
        EXPECT_EQ(sizeof(synth_document_t), firstDifference) << "the restored document differs";
    }
    EXPECT_EQ(133u, b.p().tempoWord.load());
    EXPECT_EQ(7u, b.p().engine.polyphony);
    EXPECT_EQ(12, b.p().engine.midi_mapping->bendRange);

    // A damaged blob changes nothing.
    const synth_document_t before = b.p().document;
    const char junk[] = "VC2!\x05\x00\x00\x00<Nope/>";
    b.p().setStateInformation(junk, (int) sizeof junk);
    EXPECT_EQ(0, std::memcmp(&before, &b.p().document, sizeof before));
}
