#pragma once
// Estimated processing load of a patch on the hardware budget, in percent.
#include "patch/catalogue.h"

// Sum of the slots' costs (constant per type or the type's cost function), scaled by 1 / 0.94.
// A null patch gives 100.
float metapatch_estimate_load(const metapatch_patch_t* patch);
