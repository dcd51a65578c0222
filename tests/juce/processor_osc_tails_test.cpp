// Every oscillator type ends after its note: at its defaults, alone in a
// patch, key 48, a 300 ms note. The types that shape their own amplitude
// (the struck and plucked models, the wind models) are not ended by the
// velocity envelope; a model resting at a DC offset or sounding again after
// the key went up keeps its voice rendering for ever and leaves an offset in
// the mix. Each row prints the time from key-up to the voice's release and
// the largest sample of the last second of the tail; NORVA_OSC_TAILS_FULL=1
// renders the whole 30 s tail of every type (by default a type's render
// stops one second after its voice was released: with no voice left, the
// mix is exactly silent from there on, and the test holds that second to 0).
#include "processor_fixture.h"

#include "base/random_table.h"
#include "patch/catalogue.h"
#include "patch/default_patch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using norva::test::Harness;

namespace
{
constexpr int kKey = 48, kNoteMs = 300, kTailMs = 30000, kDeviceBlock = 480;

// The empty patch with one oscillator of `type` at the catalogue's defaults,
// played from the keys, the general reverb bypassed.
metapatch_patch_t oscPatch(uint8_t type)
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    uint8_t* b = p.slot(METAPATCH_SECTION_OSC, 0);
    b[0] = type;
    if (const metapatch_module_type_t* t = metapatch_slot_type(p, METAPATCH_SECTION_OSC, 0))
        for (uint64_t k = 1; k < t->param_count; ++k)
            b[k] = t->params[k].default_value;
    p.slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_REVERB)[0] = 1;
    return p;
}

struct TailRow
{
    double releasedMs = -1.0; // from key-up; -1: never within the tail
    float notePeak = 0.0f;    // while the key is held
    float lastSecond = 0.0f;  // largest |sample| of the last rendered second
    bool full = false;        // the whole 30 s tail rendered
};

// The engine behind the processor at 48 kHz, two voices in poly mode, the
// output stage left out.
struct TailRig
{
    Harness h{ false };

    TailRig()
    {
        h.p().outputStage = NorvaProcessor::OutputStage::never;
        h.withDocument([](synth_document_t& d) {
            d.polyMode = 1;
            d.polyphony = 2;
        });
    }

    float block()
    {
        h.run(kDeviceBlock);
        float m = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            const float* s = h.buffer.getReadPointer(c);
            for (int i = 0; i < kDeviceBlock; ++i)
                m = std::max(m, std::fabs(s[i]));
        }
        return m;
    }

    TailRow play(uint8_t type, bool full)
    {
        const metapatch_patch_t p = oscPatch(type);
        h.withDocument([&](synth_document_t& d) { d.currentPatch = p; });
        h.prepare(48000.0, kDeviceBlock);
        synth_random_generator_set_state(44);
        synth_random_table_preload({}, synth_random_table_size);
        constexpr int blocksPerSecond = 48000 / kDeviceBlock;
        for (int b = 0; b < 60 * blocksPerSecond / 100; ++b) // 600 ms: the input fade-in
            block();
        TailRow row;
        h.send(juce::MidiMessage::noteOn(1, kKey, (juce::uint8) 100), 0);
        for (int b = 0; b < kNoteMs * blocksPerSecond / 1000; ++b)
            row.notePeak = std::max(row.notePeak, block());
        int v = 0;
        while (v < SYNTH_VOICE_COUNT - 1 && h.p().engine.voice_notes[v] != kKey)
            ++v;
        h.send(juce::MidiMessage::noteOff(1, kKey), 0);
        const int tailBlocks = kTailMs * blocksPerSecond / 1000;
        int releasedBlock = -1;
        for (int b = 0; b < tailBlocks; ++b)
        {
            const float m = block();
            if (b >= tailBlocks - blocksPerSecond || (releasedBlock >= 0 && b > releasedBlock))
                row.lastSecond = std::max(row.lastSecond, m);
            if (releasedBlock < 0 && !h.p().engine.voice_active[v])
            {
                releasedBlock = b;
                row.releasedMs = (double) (b + 1) * kDeviceBlock / 48.0;
            }
            if (!full && releasedBlock >= 0 && b >= releasedBlock + blocksPerSecond)
                return row;
        }
        row.full = true;
        return row;
    }
};
} // namespace

TEST(ProcessorOscTails, EveryOscillatorTypeEndsAfterItsNote)
{
    const char* env = std::getenv("NORVA_OSC_TAILS_FULL");
    const bool full = env != nullptr && env[0] == '1';
    TailRig rig;
    std::printf("[ osc tails ] type  name                       note peak  released after key-up  last second\n");
    for (int type = 1; type <= 52; ++type)
    {
        const metapatch_module_type_t& t = metapatch_osc_types[type];
        SCOPED_TRACE(t.label);
        const TailRow row = rig.play((uint8_t) type, full);
        char released[32];
        if (row.releasedMs >= 0.0)
            std::snprintf(released, sizeof released, "%9.2f s", row.releasedMs / 1000.0);
        else
            std::snprintf(released, sizeof released, "%11s", "never");
        std::printf("[ osc tails ] %4d  %-26s %9.2e  %21s  %11.3g%s\n", type, t.label, (double) row.notePeak, released,
                    (double) row.lastSecond, row.full ? "" : " (1 s after the release)");
        EXPECT_GT(row.notePeak, 1e-3f) << "the note sounds";
        EXPECT_GE(row.releasedMs, 0.0) << "the voice ends";
        EXPECT_LT(row.lastSecond, 1e-6f);
    }
}
