#pragma once
// Shared pieces of the macro-oscillator tests: the members with the bytes
// their pitch test uses, rendering, and a fundamental-frequency estimate.
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace norva::test {

struct ZarniMember
{
    uint8_t type;
    const char* name;
    bool pitched;
    // Bytes set for the pitch test (a clear fundamental).
    std::vector<std::pair<int, uint8_t>> pitch_bytes;
};

inline const std::vector<ZarniMember>& zarni_members()
{
    static const std::vector<ZarniMember> members = {
        {32, "sub", true, {}},
        {33, "csaw", true, {}},
        {34, "morph", true, {}},
        {35, "sawsqr", true, {}},
        {36, "fold", true, {}},
        {37, "sync", true, {}},
        {38, "x3", true, {{4, 64}, {5, 64}}},
        {39, "sawswarm", true, {{4, 0}, {5, 0}}},
        {40, "sawcomb", true, {}},
        {41, "buzz", true, {{5, 0}}},
        {42, "vosm", true, {}},
        {43, "vowl", true, {}},
        {44, "vfof", true, {}},
        {45, "harm", true, {}},
        {46, "fm", true, {}},
        {48, "zpdf", true, {}},
        {49, "wtbl", true, {}},
        {50, "wmap", true, {}},
        {51, "wlin", true, {}},
        {52, "wtx4", true, {{5, 105}}}, // chord 13: voices 5, 7 and 12 semitones up
    };
    return members;
}

inline std::vector<float> zarni_render(OscHarness& h, int blocks)
{
    std::vector<float> y;
    EXPECT_TRUE(h.render(blocks, &y));
    return y;
}

// Frequency of the component near `expected` Hz: the phase advance of a
// Hann-windowed n-point correlation at `expected` between two windows d
// samples apart (by default unambiguous within +-5 Hz, neighbours more than
// 12 Hz away leaking below -50 dB; shorter windows for a note that dies fast).
inline double zarni_fundamental_hz(const std::vector<float>& y, size_t start, double expected, size_t n = 16384,
    size_t d = 4800)
{
    if (y.size() < start + d + n)
        return 0.0;
    auto correlate = [&](size_t at) {
        std::complex<double> s = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * (double) i / (double) n);
            s += w * (double) y[at + i] * std::polar(1.0, -2.0 * M_PI * expected * (double) i / 48000.0);
        }
        return s;
    };
    const std::complex<double> a = correlate(start), b = correlate(start + d);
    const double turn = std::arg(b / a * std::polar(1.0, -2.0 * M_PI * expected * (double) d / 48000.0));
    return expected + turn * 48000.0 / (2.0 * M_PI * (double) d);
}

} // namespace norva::test
