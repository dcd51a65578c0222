#pragma once
// Linear reads at many cells of one table or buffer:
// out[n] = t[cells[n]] + (t[cells[n] + 1] - t[cells[n]]) * fractions[n].
// On machines with AVX2 the cells are fetched eight at a time by gather
// loads, which the compiler does not emit for such loops by itself; the
// values are the same either way. Every cells[n] + 1 must lie in the table.
#include <cstdint>

void synth_dsp_lerp_reads(const float* table, const int32_t* cells, const float* fractions, float* out, int count);
