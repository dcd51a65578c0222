#include "tuning/tuning_slot.h"

namespace
{
constexpr synth_tuning_table_t makeIdentity()
{
    synth_tuning_table_t t{};
    for (int k = 0; k < 128; ++k)
    {
        t.note[k] = (uint8_t) k;
        t.fraction[k] = 0;
    }
    return t;
}
} // namespace

const synth_tuning_table_t synth_tuning_default_table = makeIdentity();
