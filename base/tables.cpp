#include "base/tables.h"

// Clock ticks at 24 per quarter note: 4/1, 3/1, 2/1, 1/1, 1/2, 1/2T, 1/4,
// 1/4T, 1/8, 1/8T, 1/16, 1/16T, 1/32, 1/32T.
const uint64_t synth_dsp_tempo_division_table[14] = {384, 288, 192, 96, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2};
