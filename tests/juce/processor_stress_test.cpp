// The audio path allocates nothing, and the document survives an editor
// thread (pushes, edits, undo, redo, restores, bank loads) running against
// the audio thread's program changes, tuning dumps and single-note changes.
// Run the second test in the thread-sanitizer build.
#include "processor_fixture.h"

#include "support/alloc_counter.h"
#include "tools/common/heap_calls.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using norva::test::Harness;

namespace
{
// A long, varied MIDI stream for one device block of n samples.
void fillBlock(juce::MidiBuffer& midi, std::mt19937& rng, int n, int block)
{
    std::uniform_int_distribution<int> pos(0, n - 1), key(36, 96), vel(1, 127), cc(0, 127);
    for (int e = 0; e < 6; ++e)
    {
        const int k = key(rng);
        midi.addEvent(juce::MidiMessage::noteOn(1 + (e & 1), k, (uint8_t) vel(rng)), pos(rng));
        midi.addEvent(juce::MidiMessage::noteOff(1 + (e & 1), key(rng)), pos(rng));
    }
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, cc(rng)), pos(rng));
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, (block & 8) ? 127 : 0), pos(rng));
    midi.addEvent(juce::MidiMessage::pitchWheel(1, cc(rng) * 128), pos(rng));
    midi.addEvent(juce::MidiMessage::channelPressureChange(1, cc(rng)), pos(rng));
    midi.addEvent(juce::MidiMessage::midiClock(), pos(rng));
    if (block % 50 == 7)
        midi.addEvent(juce::MidiMessage::programChange(1, block % 100), pos(rng));
    if (block % 40 == 3)
    {
        uint8_t data[384];
        for (int i = 0; i < 384; ++i)
            data[i] = (uint8_t) ((i * 7 + block) & 0x7F);
        midi.addEvent(norva::test::bulkDump((uint8_t) (block % 8), "Stress", data), pos(rng));
    }
    if (block % 30 == 5)
    {
        const uint8_t groups[] = { 60, 61, 1, 2, 62, 63, 3, 4 };
        midi.addEvent(norva::test::singleNoteChange((uint8_t) (block % 8), groups, 8), pos(rng));
    }
    if (block % 200 == 100)
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 127, 0), 0); // poly mode
    if (block % 200 == 0)
        midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
}
} // namespace

TEST(ProcessorAudioPath, NoHeapAllocationOverALongMidiStream)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE(rate);
        Harness h;
        h.render->output = norva::test::TestRender::whileHeld;
        h.prepare(rate, 256);
        std::mt19937 rng(7);
        size_t allocations = 0;
        for (int block = 0; block < 1500; ++block)
        {
            fillBlock(h.midi, rng, 256, block);
            if (block % 100 == 50)
                h.p().documentLock.lock(); // requests park instead of waiting
            {
                norva::test::AllocationCounter counter;
                norva::tools::heap_calls_begin(); // malloc and free as well
                h.p().processBlock(h.buffer, h.midi);
                allocations += counter.count() + counter.deallocations() + norva::tools::heap_calls_end();
            }
            if (block % 100 == 50)
                h.p().documentLock.unlock();
            h.midi.clear();
        }
        EXPECT_EQ(0u, allocations);
        EXPECT_GT(h.p().undoRing.count, 10u);
        EXPECT_EQ(0u, h.p().droppedRequests.load());
    }
}

TEST(ProcessorStress, EditorThreadAgainstAudioThread)
{
    Harness h;
    NorvaProcessor& p = h.p();
    h.prepare(48000.0, 128);
    std::atomic<bool> stop{ false };
    std::atomic<int> audioBlocks{ 0 };

    juce::MemoryBlock state;
    p.getStateInformation(state);

    // No request may be dropped. A device paces its callbacks while this loop
    // would run hundreds of blocks while the editor thread is descheduled with
    // the lock held, so the order is made explicit: while the audio side has
    // requests parked, it waits for the lock to come free before its next
    // block, and the editor side waits for it without a time limit. At most
    // two blocks then park requests before the audio side gets the lock.
    p.documentLock.set_patience(std::chrono::hours(24));
    std::thread audio([&] {
        std::mt19937 rng(11);
        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        midi.ensureSize(8192);
        for (int block = 0; !stop.load(std::memory_order_relaxed) || block < 200; ++block)
        {
            if (p.documentLock.audio_waiting())
            {
                while (!p.documentLock.try_lock())
                    std::this_thread::yield();
                p.documentLock.unlock();
            }
            buffer.clear();
            fillBlock(midi, rng, 128, block);
            p.processBlock(buffer, midi);
            midi.clear();
            audioBlocks.fetch_add(1, std::memory_order_relaxed);
        }
    });

    std::mt19937 rng(5);
    synth_feedback_frame_t frame;
    for (int i = 0; i < 400 || audioBlocks.load(std::memory_order_relaxed) < 200; ++i)
    {
        switch (i % 9)
        {
        case 0:
        {
            p.documentLock.lock();
            synth_undo_push(p.undoRing, p.document);
            p.document.currentPatch.bytes[rng() % METAPATCH_MODULE_BYTES] = (uint8_t) (rng() & 0x7F);
            p.document.masterVolume = (uint8_t) (rng() & 0xFF);
            p.documentLock.unlock();
            break;
        }
        case 1: p.undo(); break;
        case 2: p.redo(); break;
        case 3: p.loadPatch(rng() % SYNTH_BANK_SIZE); break;
        case 4: p.hostParameters[rng() % SYNTH_HOST_PARAM_COUNT]->setValue((float) (rng() % 1000) / 1000.0f); break;
        case 5: p.readFeedbackSnapshot(frame); break;
        case 6: p.setStateInformation(state.getData(), (int) state.getSize()); break;
        case 7: p.deliverPendingNotifications(); break;
        case 8:
            p.requestPatchChange();
            (void) p.getProgramName((int) (rng() % SYNTH_BANK_SIZE));
            (void) p.getCurrentPatchName();
            break;
        }
    }
    stop = true;
    audio.join();
    p.documentLock.set_patience(synth_document_lock_t::defaultPatience);
    p.deliverPendingNotifications();
    EXPECT_LE(p.undoRing.count, SYNTH_UNDO_MAX_ENTRIES);
    EXPECT_LT(p.document.bankIndex, (uint64_t) SYNTH_BANK_SIZE);
    EXPECT_EQ(0u, p.droppedRequests.load());
}
