// A patch-level check of the modulators: the simple LFO mapped to the sine
// oscillator's fine pitch, rendered through the processor into a WAV file
// and read back; the vibrato's rate and depth are measured from the
// instantaneous frequency between zero crossings.
#include "processor_fixture.h"

#include "patch/default_patch.h"

#include "base/tables.h"

#include <cmath>

using norva::test::Harness;

namespace
{
// Instantaneous frequency per period: (time of the period's middle, Hz).
std::vector<std::pair<double, double>> periods(const std::vector<float>& x, double rate, size_t from)
{
    std::vector<std::pair<double, double>> f;
    double last = -1.0;
    for (size_t i = from + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (last >= 0.0)
                f.emplace_back(0.5 * (t + last) / rate, rate / (t - last));
            last = t;
        }
    return f;
}

std::vector<float> writeAndReadWav(const std::vector<float>& samples, double rate)
{
    const juce::File file = juce::File::createTempFile(".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), rate, 1, 32, {}, 0));
        EXPECT_NE(writer, nullptr);
        if (writer == nullptr)
            return {};
        const float* channels[1] = {samples.data()};
        writer->writeFromFloatArrays(channels, 1, (int) samples.size());
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(file), true));
    std::vector<float> back;
    if (reader != nullptr)
    {
        juce::AudioBuffer<float> b(1, (int) reader->lengthInSamples);
        reader->read(&b, 0, (int) reader->lengthInSamples, 0, true, false);
        back.assign(b.getReadPointer(0), b.getReadPointer(0) + b.getNumSamples());
    }
    file.deleteFile();
    return back;
}
} // namespace

TEST(ProcessorVibrato, LfoOnFinePitchGivesTheExpectedRateAndDepth)
{
    // MOD1 is the simple LFO at rate 64 (a sine); mapping 4 sends it to
    // oscillator 1's fine pitch (destination index 2) at amount 80: the fine
    // byte moves by 127 * 0.25 around 64, +-0.496 semitone.
    constexpr uint8_t amount = 80;
    Harness h(false);
    // The default patch (a sine), whatever the factory bank holds in slot 0.
    h.withDocument([](synth_document_t& d) { metapatch_make_empty_patch(&d.currentPatch); });
    h.withDocument([&](synth_document_t& d) {
        uint8_t* b = d.currentPatch.bytes;
        uint8_t* mod1 = b + 288;
        mod1[0] = 1;
        mod1[1] = 64;
        // The general reverb bypassed: its wet copies would blur the zero
        // crossings. No other mapping moves the pitch.
        b[METAPATCH_GENERAL_REVERB * METAPATCH_GENERAL_STRIDE] = 1;
        std::memset(b + 608 + 2 * METAPATCH_MAPPING_STRIDE, 0, METAPATCH_MAPPING_STRIDE);
        uint8_t* map = b + 608 + 3 * METAPATCH_MAPPING_STRIDE;
        const uint8_t bytes[11] = {SYNTH_SOURCE_MODULATOR_1, 8, 2, amount, 0, 127, 64, 0, 127, 0, 64};
        std::memcpy(map, bytes, sizeof bytes);
    });
    const double rate = 48000.0;
    h.prepare(rate, 480);
    h.runMs(300);
    h.send(juce::MidiMessage::noteOn(1, 69, (uint8_t) 100), 0);
    std::vector<float> left;
    for (int b = 0; b < 400; ++b) // 4 s
    {
        h.run(480);
        left.insert(left.end(), h.buffer.getReadPointer(0), h.buffer.getReadPointer(0) + 480);
    }
    const std::vector<float> wav = writeAndReadWav(left, rate);
    ASSERT_EQ(wav.size(), left.size());

    const auto f = periods(wav, rate, (size_t) (0.3 * rate));
    ASSERT_GT(f.size(), 1000u) << "the note sounds";
    // Depth: half the swing of the instantaneous pitch in cents around 440 Hz.
    double lo = 1e9, hi = -1e9, mean = 0.0;
    for (const auto& p : f)
    {
        const double c = 1200.0 * std::log2(p.second / 440.0);
        lo = std::min(lo, c);
        hi = std::max(hi, c);
        mean += c;
    }
    mean /= (double) f.size();
    const double depth = 100.0 * (127.0 * (amount / 64.0 - 1.0)) / 64.0;
    EXPECT_NEAR((hi - lo) / 2.0, depth, 2.0) << lo << " .. " << hi;
    EXPECT_NEAR(mean, 0.0, 3.0); // per-period samples weigh the high side slightly more
    // Rate: upward crossings of the pitch through its mean, first to last.
    double first = -1.0, last = -1.0;
    int cycles = -1;
    for (size_t i = 1; i < f.size(); ++i)
    {
        const double a = 1200.0 * std::log2(f[i - 1].second / 440.0) - mean;
        const double b = 1200.0 * std::log2(f[i].second / 440.0) - mean;
        if (a < 0.0 && b >= 0.0)
        {
            const double t = f[i - 1].first + (f[i].first - f[i - 1].first) * (-a / (b - a));
            if (first < 0.0)
                first = t;
            last = t;
            ++cycles;
        }
    }
    ASSERT_GT(cycles, 5);
    const double measured = cycles / (last - first);
    const double expected =
        synth_dsp_rate_table_read(synth_dsp_lfo_rate_table, (uint32_t) (0.5f * 65535.0f)) * 1000.0 / 4294967296.0;
    EXPECT_NEAR(measured, expected, expected * 0.01) << measured << " Hz";
}
