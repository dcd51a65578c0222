#include <gtest/gtest.h>

namespace norva { extern int core_library_anchor; }

TEST(CoreLibrary, Links)
{
    EXPECT_EQ(norva::core_library_anchor, 0);
}
