// Host parameters: table order, identifiers, names, steps, normalisation,
// truncating quantisation, texts and parsing, and the change callback.
#include "processor_fixture.h"

#include "patch/formatters.h"

#include <memory>
#include <thread>

using norva::test::Harness;

namespace
{
uint8_t& byteOf(NorvaProcessor& p, int index)
{
    const metapatch_param_coords_t c = synth_host_param_coords[index];
    return p.document.currentPatch.slot(c.section, c.slot)[c.param];
}
} // namespace

TEST(ProcessorParameters, ThirtyThreeInTableOrder)
{
    Harness h;
    NorvaProcessor& p = h.p();
    const char* names[SYNTH_HOST_PARAM_COUNT] = {
        "Timbre",       "Color",        "Chaos",        "Position",     "Geometry",     "Material",
        "Decay",        "Pitch (semitones)", "Resonate", "Drive",       "Body",         "Space",
        "Morph",        "Source 2",     "FX 1",         "FX 2",         "Timbre Alt",   "Color Alt",
        "Chaos Alt",    "Position Alt", "Geometry Alt", "Material Alt", "Decay Alt",    "Pitch (fine)",
        "Resonate Alt", "Drive Alt",    "Body Alt",     "Space Alt",    "Volume",       "Source 2 Alt",
        "FX 1 Alt",     "FX 2 Alt",     "Tuning",
    };
    const auto& params = p.getParameters();
    ASSERT_EQ(SYNTH_HOST_PARAM_COUNT, params.size());
    for (int i = 0; i < SYNTH_HOST_PARAM_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        auto* param = dynamic_cast<NOEAudioParameter*>(params[i]);
        ASSERT_NE(nullptr, param);
        EXPECT_EQ(param, p.hostParameters[i]);
        EXPECT_EQ(i, param->getParameterIndex());
        const auto c = synth_host_param_coords[i];
        EXPECT_EQ(juce::String::formatted("Param%d_%d_%d", c.section, c.slot, c.param), param->getParameterID());
        EXPECT_EQ(juce::String(names[i]), param->getName(100));
        const bool tuning = i == 32;
        EXPECT_EQ(tuning ? 10 : 128, param->getNumSteps());
        EXPECT_EQ(tuning, param->isDiscrete());
        EXPECT_FALSE(param->isBoolean());
        EXPECT_EQ("", param->getLabel());
        EXPECT_EQ(&byteOf(p, i), param->byte);
    }
    EXPECT_EQ(-1, synth_host_param_index({ 0, 6, 15 }));
    EXPECT_EQ(32, synth_host_param_index({ 0, 0, 6 }));
}

TEST(ProcessorParameters, NamesShortenWithoutSuffix)
{
    Harness h;
    NOEAudioParameter& alt = *h.p().hostParameters[16];
    EXPECT_EQ("Timbre Alt", alt.getName(100));
    EXPECT_EQ("Timbre Alt", alt.getName(10));
    EXPECT_EQ("Timbre", alt.getName(9));
    EXPECT_EQ("Timbre", alt.getName(8));
    EXPECT_EQ("Timbr", alt.getName(5));
    EXPECT_EQ("", alt.getName(0));
    EXPECT_EQ("", alt.getName(-3));
}

TEST(ProcessorParameters, NormaliseAndQuantiseByTruncation)
{
    Harness h;
    NorvaProcessor& p = h.p();
    NOEAudioParameter& macro = *p.hostParameters[0];
    const struct
    {
        float value;
        uint8_t byte;
    } writes[] = { { 1.0f, 127 }, { -0.5f, 0 }, { 2.0f, 127 }, { std::nanf(""), 0 }, { 0.5f, 63 }, { 0.999f, 126 } };
    for (const auto& w : writes)
    {
        macro.setValue(w.value);
        EXPECT_EQ(w.byte, byteOf(p, 0)) << w.value;
    }
    byteOf(p, 0) = 127;
    EXPECT_EQ(1.0f, macro.getValue());

    // Single-precision truncation loses one step for these bytes.
    for (uint8_t b : { 9, 13, 18, 26, 36, 52, 72, 104 })
    {
        byteOf(p, 0) = b;
        const float v = macro.getValue();
        EXPECT_EQ((float) b * (1.0f / 127.0f), v);
        macro.setValue(v);
        EXPECT_EQ(b - 1, byteOf(p, 0)) << (int) b;
    }

    EXPECT_EQ(64.0f * (1.0f / 127.0f), p.hostParameters[7]->getDefaultValue());
    EXPECT_EQ(64.0f * (1.0f / 127.0f), p.hostParameters[23]->getDefaultValue());
    EXPECT_EQ(0.0f, p.hostParameters[28]->getDefaultValue()) << "Volume";
    EXPECT_EQ(0.0f, p.hostParameters[12]->getDefaultValue()) << "Morph";
    EXPECT_EQ(0.0f, p.hostParameters[32]->getDefaultValue()) << "Tuning";
}

TEST(ProcessorParameters, TextsAndParsing)
{
    Harness h;
    NorvaProcessor& p = h.p();
    NOEAudioParameter& tuning = *p.hostParameters[32];
    EXPECT_EQ("Tuning 4", tuning.getText(0.5f, 0));
    EXPECT_EQ("Tun", tuning.getText(0.5f, 3));
    EXPECT_EQ("", tuning.getText(0.5f, -1));
    EXPECT_EQ("Global", tuning.getText(0.0f, 200));
    EXPECT_EQ("None", tuning.getText(1.0f, 200));
    EXPECT_EQ(4.0f / 9.0f, tuning.getValueForText("Tuning 4"));
    tuning.setValue(tuning.getValueForText("Tuning 4"));
    EXPECT_EQ(4, byteOf(p, 32));
    EXPECT_EQ(tuning.getValue(), tuning.getValueForText("tuning 4")) << "labels compare case-sensitively";
    EXPECT_EQ(4.0f / 9.0f, tuning.getValueForText("no such label"));

    NOEAudioParameter& macro = *p.hostParameters[0];
    char expected[128] = {};
    const auto patch = p.copyCurrentPatch();
    metapatch_format_macro(expected, 128, 63, synth_host_param_coords[0], &patch);
    EXPECT_EQ(juce::String::fromUTF8(expected), macro.getText(0.5f, 0));
    byteOf(p, 0) = 40;
    EXPECT_EQ(macro.getValue(), macro.getValueForText("99")) << "continuous texts are not parsed";

    char fine[128] = {};
    metapatch_format_pitch_fine(fine, 128, 127, synth_host_param_coords[23], &patch);
    EXPECT_EQ(juce::String::fromUTF8(fine), p.hostParameters[23]->getText(1.0f, 500));
}

TEST(ProcessorParameters, HostChangesReachTheListenerOnTheMessageThread)
{
    Harness h;
    NorvaProcessor& p = h.p();
    std::vector<metapatch_param_coords_t> heard;
    std::vector<bool> deliveringFlag;
    p.parameterListener = [&](metapatch_param_coords_t c) {
        EXPECT_TRUE(juce::MessageManager::existsAndIsCurrentThread());
        heard.push_back(c);
        deliveringFlag.push_back(p.hostChangeDelivering[synth_host_param_index(c)]);
    };

    // On the message thread: before setValue returns, flag set during the call.
    p.hostParameters[3]->setValue(0.75f);
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(synth_host_param_coords[3], heard[0]);
    EXPECT_TRUE(deliveringFlag[0]);
    EXPECT_FALSE(p.hostChangeDelivering[3]);

    // The same value again: nothing.
    p.hostParameters[3]->setValue(0.75f);
    EXPECT_EQ(1u, heard.size());

    // From another thread: delivered later, once, with the same coordinates.
    std::thread host([&] {
        p.hostParameters[5]->setValue(0.25f);
        p.hostParameters[5]->setValue(0.3f);
    });
    host.join();
    EXPECT_EQ(1u, heard.size());
    p.deliverPendingNotifications();
    ASSERT_EQ(2u, heard.size());
    EXPECT_EQ(synth_host_param_coords[5], heard[1]);
    p.deliverPendingNotifications();
    EXPECT_EQ(2u, heard.size());

    // Delivery tests for the listener only when it runs.
    std::thread late([&] { p.hostParameters[6]->setValue(1.0f); });
    late.join();
    p.parameterListener = nullptr;
    p.deliverPendingNotifications();
    EXPECT_EQ(2u, heard.size());
}

TEST(ProcessorParameters, EditorNotificationNeverWritesTheByte)
{
    Harness h;
    NorvaProcessor& p = h.p();
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        int values = 0, gestures = 0;
        float last = -1.0f;
        void parameterValueChanged(int, float v) override
        {
            ++values;
            last = v;
        }
        void parameterGestureChanged(int, bool) override { ++gestures; }
    } listener;
    p.hostParameters[9]->addListener(&listener);
    int listenerCalls = 0;
    p.parameterListener = [&](metapatch_param_coords_t) { ++listenerCalls; };
    for (uint8_t b : { 9, 13, 18, 26, 36, 52, 72, 104 })
    {
        byteOf(p, 9) = b;
        for (int edit = 0; edit < 3; ++edit)
        {
            p.beginHostGesture(synth_host_param_coords[9]);
            EXPECT_TRUE(p.gestureActive[9]);
            p.notifyHostOfChange(synth_host_param_coords[9]);
            p.endHostGesture(synth_host_param_coords[9]);
            EXPECT_FALSE(p.gestureActive[9]);
        }
        EXPECT_EQ(b, byteOf(p, 9));
        EXPECT_EQ((float) b * (1.0f / 127.0f), listener.last);
    }
    EXPECT_EQ(24, listener.values);
    EXPECT_EQ(48, listener.gestures);
    EXPECT_EQ(0, listenerCalls) << "the editor's own change is not reported back to it";
    p.notifyHostOfChange({ 1, 0, 0 }); // not a host parameter: nothing
    EXPECT_EQ(24, listener.values);
    p.hostParameters[9]->removeListener(&listener);
}

namespace juce
{
// JUCE's own dispatch step of the message loop (not in a public header).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Runs the message loop until `done` holds (a hang here is the failure).
template <typename Predicate>
void runMessageLoopUntil(Predicate done)
{
    while (!done())
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// Runs the message loop until everything posted before this call has been
// delivered: the queue is first in, first out, so a marker posted now comes last.
void flushMessageQueue()
{
    auto reached = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([reached] { *reached = true; });
    runMessageLoopUntil([&] { return *reached; });
}
} // namespace

TEST(ProcessorNotifications, TimerDeliversAndNothingOutlivesTheProcessor)
{
    int heard = 0, broadcasts = 0;
    struct Listener : juce::ChangeListener
    {
        int* count;
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++*count; }
    } listener;
    listener.count = &broadcasts;
    {
        Harness h;
        NorvaProcessor& p = h.p();
        p.parameterListener = [&](metapatch_param_coords_t) { ++heard; };
        p.tuningBroadcaster.addChangeListener(&listener);
        std::thread([&] { p.hostParameters[2]->setValue(0.5f); }).join();
        h.prepare(48000.0, 48);
        uint8_t groups[] = { 60, 61, 0, 0 };
        h.runWith(norva::test::singleNoteChange(0, groups, 4), 0, 48); // a broadcast from the audio path
        h.run(48);
        runMessageLoopUntil([&] { return heard >= 1 && broadcasts >= 1; });
        flushMessageQueue();
        EXPECT_EQ(1, heard) << "the message thread's timer delivers the host change";
        EXPECT_EQ(1, broadcasts) << "and turns the audio thread's flag into the broadcast";

        // Requests still pending when the processor goes away (JUCE's "reset to
        // default state" deletes it) must not reach a deleted processor.
        std::thread([&] { p.hostParameters[3]->setValue(0.5f); }).join();
        h.runWith(norva::test::singleNoteChange(0, groups, 4), 0, 48);
        h.run(48);
        p.tuningBroadcaster.sendChangeMessage();
        p.tuningBroadcaster.removeChangeListener(&listener);
        p.tuningBroadcaster.addChangeListener(&listener);
    }
    flushMessageQueue();
    EXPECT_EQ(1, heard);
    EXPECT_EQ(1, broadcasts);
}
