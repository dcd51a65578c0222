// Every test starts from the same random values: the program seeds its random
// table from the system's entropy, which would make a render that draws noise
// differ from run to run, and a test that passes on one seed fail on another.
#include "base/random_table.h"

#include <gtest/gtest.h>

namespace
{
class FixedRandomSeed final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        synth_random_generator_set_state(0x2F6A5C3D1B09ull);
        // Refills the table from the generator just set, as at start-up.
        synth_random_table_init();
    }
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FixedRandomSeed);
} // namespace
