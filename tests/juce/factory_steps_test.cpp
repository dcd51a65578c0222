// A retriggered or stolen voice never jumps. Every factory sound is played
// through the processor and each voice's own output is taken as it leaves the
// voice: in mono mode (the program's start mode) key 60 is played four times,
// each time again while the release of the last still rings; in poly mode 24
// keys are held 40 ms apart, so that the 17th to the 24th each steal a
// ringing voice. Each note on a voice that still rings is measured against
// the same sound's fresh notes (voices starting from silence) and against the
// sound ringing after them.
//
// The step of sample i is the larger of |x[i] - x[i-1]| on the two channels.
// Around a note (from one engine block before it to 20 ms after) the largest
// step is taken, absolute and relative to the local signal: the step over the
// mean step of the 3 ms before it or of the 3 ms after it, whichever is
// larger, so that a step stands out only when it stands out from both sides
// (the first step of an attack does not, a jump in a ringing sound does). A
// jump is a step that stands out on both counts: larger than the sound's own
// steps, and larger against its surroundings than the sound's own steps are
// against theirs. NORVA_STEPS_DETAIL=1 prints every note's figures.
//
// The render takes the voices one after another (a test's voice render), as
// the engine does for every class that is not grouped; a grouped class (the
// string resonator, the reed, the snare, the granular processor) then draws
// other, equally random, noise values. Sounds are played from three seeds of
// the shared random table, each chosen here, so every run hears the same
// notes.
#include "processor_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kDeviceBlock = 240;
constexpr int kPrerollMs = 500;  // the start-up mute and fade-in
constexpr int kWindowBefore = 48; // one engine block
constexpr int kWindowAfter = 960; // 20 ms
constexpr int kLocalHalf = 144;   // 3 ms
constexpr int kSoundCount = 71;

constexpr int ms(double t) { return (int) (t * 48.0); }

struct Note
{
    int at; // device sample, counted after the pre-roll
    int key;
    int velocity; // 0: note off
};

// Mono: key 60 four times, each again in the release of the last, at
// velocities 100, 100, 64 and 127. Poly: keys 48 to 71 held 40 ms apart.
// Odd sample offsets put the notes at other places in the engine's blocks.
std::vector<Note> monoNotes()
{
    return { { ms(10), 60, 100 },      { ms(250), 60, 0 }, { ms(330) + 17, 60, 100 }, { ms(500), 60, 0 },
             { ms(560) + 29, 60, 64 }, { ms(700), 60, 0 }, { ms(760) + 41, 60, 127 }, { ms(950), 60, 0 } };
}

std::vector<Note> polyNotes()
{
    std::vector<Note> v;
    for (int i = 0; i < 24; ++i)
        v.push_back({ ms(10 + 40.0 * i) + 7 * i, 48 + i, 100 });
    return v;
}

// Each voice's output as it leaves the voice, in engine samples since the
// prepare, and the engine sample at which each of its notes began.
struct VoiceTap
{
    NorvaProcessor* processor = nullptr;
    std::vector<float> left[SYNTH_VOICE_COUNT], right[SYNTH_VOICE_COUNT];
    std::vector<int> onsets[SYNTH_VOICE_COUNT];
    int32_t noteOnTime[SYNTH_VOICE_COUNT];
    size_t length = 0;
    size_t written = 0; // samples rendered

    explicit VoiceTap(size_t samples) : length(samples)
    {
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        {
            left[v].assign(samples, 0.0f);
            right[v].assign(samples, 0.0f);
            noteOnTime[v] = -1;
        }
    }

    static bool render(void* user, synth_voice_t* voice, const synth_voice_input_t* input, const float* inLeft,
                       const float* inRight, float* outLeft, float* outRight, float gain, uint8_t* patch,
                       bool fading, uint32_t blockCounter, const synth_tuning_t* tuning, float* meters,
                       uint8_t monitor)
    {
        auto& self = *static_cast<VoiceTap*>(user);
        const bool faded = NorvaProcessor::engineVoiceRender(nullptr, voice, input, inLeft, inRight, outLeft, outRight,
                                                             gain, patch, fading, blockCounter, tuning, meters,
                                                             monitor);
        const int v = (int) (voice - self.processor->engine.voices);
        const size_t at = (size_t) blockCounter * SYNTH_BLOCK_SIZE;
        if (input->held_count != 0 && input->note_on_time != self.noteOnTime[v])
        {
            self.noteOnTime[v] = input->note_on_time;
            self.onsets[v].push_back((int) at);
        }
        self.written = std::max(self.written, std::min(self.length, at + SYNTH_BLOCK_SIZE));
        for (int i = 0; i < SYNTH_BLOCK_SIZE && at + (size_t) i < self.length; ++i)
        {
            self.left[v][at + (size_t) i] = outLeft[i];
            self.right[v][at + (size_t) i] = outRight[i];
        }
        return faded;
    }
};

// Plays the notes on the slot's sound from a fresh processor.
std::unique_ptr<VoiceTap> render(int slot, bool poly, uint64_t seed, const std::vector<Note>& notes, int length)
{
    const std::unique_ptr<NorvaProcessor> processor = norva::test::factoryProcessor(slot, poly, seed, kRate, kDeviceBlock);
    NorvaProcessor& p = *processor;
    const int preroll = ms(kPrerollMs);
    auto tap = std::make_unique<VoiceTap>((size_t) (preroll + length + ms(10)));
    tap->processor = &p;
    p.voiceRender = &VoiceTap::render;
    p.voiceRenderUser = tap.get();
    juce::AudioBuffer<float> buffer(2, kDeviceBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    size_t next = 0;
    for (int start = -preroll; start < length; start += kDeviceBlock)
    {
        buffer.clear();
        midi.clear();
        for (; next < notes.size() && notes[next].at < start + kDeviceBlock; ++next)
        {
            const Note& e = notes[next];
            const int pos = std::max(0, e.at - start);
            if (e.velocity > 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, e.key, (juce::uint8) e.velocity), pos);
            else
                midi.addEvent(juce::MidiMessage::noteOff(1, e.key), pos);
        }
        p.processBlock(buffer, midi);
    }
    p.releaseResources();
    return tap;
}

struct Step
{
    double absolute = 0.0; // the largest step
    double relative = 0.0; // the largest step against its surroundings
    int at = -1;           // where the largest absolute step lies
};

Step larger(const Step& a, const Step& b)
{
    Step m = b.absolute > a.absolute ? b : a;
    m.relative = std::max(a.relative, b.relative);
    return m;
}

// Steps below this (-60 dB) are not weighed against their surroundings:
// the rounding of a decaying tail has no surroundings worth the name.
constexpr double kFloor = 1e-3;

struct Signal
{
    std::vector<double> step, mean;

    Signal(const std::vector<float>& l, const std::vector<float>& r)
    {
        const int n = (int) l.size();
        step.assign((size_t) n, 0.0);
        for (int i = 1; i < n; ++i)
            step[(size_t) i] = std::max(std::fabs((double) l[(size_t) i] - l[(size_t) i - 1]),
                                        std::fabs((double) r[(size_t) i] - r[(size_t) i - 1]));
        // Running sums: the mean step of the kLocalHalf steps before i and
        // of those after it, and the larger of the two.
        std::vector<double> prefix((size_t) n + 1, 0.0);
        for (int i = 0; i < n; ++i)
            prefix[(size_t) i + 1] = prefix[(size_t) i] + step[(size_t) i];
        const auto sum = [&](int a, int b) { return prefix[(size_t) b] - prefix[(size_t) a]; }; // steps a..b-1
        mean.assign((size_t) n, 0.0);
        for (int i = 1; i < n; ++i)
        {
            const int a = std::max(1, i - kLocalHalf), b = std::min(n, i + 1 + kLocalHalf);
            const double before = i > a ? sum(a, i) / (i - a) : 0.0;
            const double after = b > i + 1 ? sum(i + 1, b) / (b - i - 1) : 0.0;
            mean[(size_t) i] = std::max(before, after);
        }
    }

    Step largest(int from, int to) const
    {
        from = std::max(from, 1);
        to = std::min(to, (int) step.size());
        Step best;
        for (int i = from; i < to; ++i)
        {
            const double x = step[(size_t) i];
            if (x > best.absolute)
            {
                best.absolute = x;
                best.at = i;
            }
            if (x >= kFloor)
                best.relative = std::max(best.relative, mean[(size_t) i] > 0.0 ? x / mean[(size_t) i] : 1e9);
        }
        return best;
    }
};

struct Figures
{
    Step fresh;  // notes on a silent voice
    Step repeat; // notes on a voice still ringing
    Step ring;   // each voice ringing after its first note, up to its second
};

Figures measure(int slot, bool poly, uint64_t seed)
{
    const std::vector<Note> notes = poly ? polyNotes() : monoNotes();
    const int length = poly ? ms(10 + 40.0 * 24 + 60) : ms(1000);
    const std::unique_ptr<VoiceTap> tap = render(slot, poly, seed, notes, length);
    const bool detail = std::getenv("NORVA_STEPS_DETAIL") != nullptr;
    Figures f;
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        const std::vector<int>& onsets = tap->onsets[v];
        if (onsets.empty())
            continue;
        const Signal s(tap->left[v], tap->right[v]);
        for (size_t k = 0; k < onsets.size(); ++k)
        {
            const Step st = s.largest(onsets[k] - kWindowBefore, onsets[k] + kWindowAfter);
            if (detail)
                std::printf("  voice %d note %zu at sample %d: %.5f (x%.1f) at %+d\n", v, k, onsets[k], st.absolute,
                            st.relative, st.at - onsets[k]);
            if (k > 0)
            {
                f.repeat = larger(f.repeat, st);
                continue;
            }
            f.fresh = larger(f.fresh, st);
            // The voice ringing after its first note, up to its next one (later,
            // an echo could bring back what a retrigger did).
            const int end = onsets.size() > 1 ? onsets[1] - kWindowBefore : (int) tap->written;
            f.ring = larger(f.ring, s.largest(onsets[0] + kWindowAfter, end));
        }
    }
    return f;
}

struct Case
{
    int slot;
    bool poly;
};

void PrintTo(const Case& c, std::ostream* os) { *os << (c.poly ? "poly" : "mono") << " slot " << c.slot; }

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s_slot%02d", info.param.poly ? "poly" : "mono", info.param.slot);
    return buf;
}

std::vector<Case> allCases()
{
    std::vector<Case> v;
    for (int poly = 0; poly < 2; ++poly)
        for (int slot = 0; slot < kSoundCount; ++slot)
            v.push_back({ slot, poly != 0 });
    return v;
}

class FactorySteps : public ::testing::TestWithParam<Case>
{
};

// A jump: a step more than twice the largest the sound makes at a fresh note
// or ringing, that also stands out from its surroundings more than four
// times as much as any of the sound's own steps does from theirs. Whatever
// its surroundings, no step of a retriggered or stolen voice reaches eight
// times the sound's own: a note on a ringing voice starts as a fresh one does.
constexpr double kLargerBy = 2.0, kStandsOutBy = 4.0, kAtMostOwnBy = 8.0;

TEST_P(FactorySteps, ARetriggeredOrStolenVoiceDoesNotJump)
{
    norva::test::ensureMessageManager();
    const Case c = GetParam();
    const uint64_t seeds[] = { 0x5EED0001ull, 0x5EED0002ull, 0x5EED0003ull };
    for (uint64_t seed : seeds)
    {
        const Figures f = measure(c.slot, c.poly, seed);
        std::printf("[steps] %s slot %2d seed %llx fresh %.5f x%.1f repeat %.5f x%.1f ring %.5f x%.1f\n",
                    c.poly ? "poly" : "mono", c.slot, (unsigned long long) seed, f.fresh.absolute, f.fresh.relative,
                    f.repeat.absolute, f.repeat.relative, f.ring.absolute, f.ring.relative);
        const double own = std::max({ f.fresh.absolute, f.ring.absolute, kFloor });
        const double ownRelative = std::max({ f.fresh.relative, f.ring.relative, 1.0 });
        const bool jumps = f.repeat.absolute > kLargerBy * own && f.repeat.relative > kStandsOutBy * ownRelative;
        const char* what = c.poly ? "a stolen voice" : "a retriggered voice";
        std::printf("[steps] %s slot %2d seed %llx step %.1f times the sound's own\n", c.poly ? "poly" : "mono", c.slot,
                    (unsigned long long) seed, f.repeat.absolute / own);
        EXPECT_FALSE(jumps) << what << " of slot " << c.slot << " jumps by " << f.repeat.absolute << " ("
                            << f.repeat.relative << " times its surroundings), seed " << std::hex << seed;
        EXPECT_LT(f.repeat.absolute / own, kAtMostOwnBy)
            << what << " of slot " << c.slot << " steps by " << f.repeat.absolute << ", the sound's own largest step "
            << own << ", seed " << std::hex << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Factory, FactorySteps, ::testing::ValuesIn(allCases()), caseName);

} // namespace
