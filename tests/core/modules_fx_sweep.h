#pragma once
// Shared checks of the time-based and filtering effects: the random sweep
// (hostile bytes and inputs through the module harness) and small signal
// helpers for measuring rendered responses.
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <vector>

namespace norva::test::fx {

// Blocks of the random sweep per class: short in CTest, 10^5 with
// NORVA_LONG_SWEEP=1.
int sweep_blocks();

// Random parameter bytes (bit 7 included, modulated slots with random values)
// redrawn every 64 blocks, over ordinary input (sines and noise within +-1):
// every output sample finite and within +-8.
::testing::AssertionResult sweep_ordinary(uint8_t type, int blocks, uint32_t seed);
// The same over hostile input: NaN, infinities, +-10 and huge values mixed
// into sine and noise: every output sample finite.
::testing::AssertionResult sweep_hostile(uint8_t type, int blocks, uint32_t seed);

// Feeds the given mono signal into both buses, blocks in order.
void feed_signal(FxHarness& h, const std::vector<float>* main, const std::vector<float>* aux = nullptr);

// sin(2 pi f n / 48000) * a, n samples.
std::vector<float> sine(double hz, double amplitude, size_t n);

// Complex amplitude of frequency hz in x[start, start + n), n a whole number
// of periods for a clean reading.
std::complex<double> tone(const std::vector<float>& x, size_t start, size_t n, double hz);

} // namespace norva::test::fx
