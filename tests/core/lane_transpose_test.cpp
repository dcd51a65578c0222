// Rows set side by side in vector lanes and back: every count of rows, every
// width, each value where it belongs, the lanes past the rows silent, and no
// row written back beyond the count.
#include "engine/lane_transpose.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(LaneTranspose, RowsGoIntoLanesAndBackForEveryCount)
{
    float rows[SYNTH_LANES][48];
    for (int l = 0; l < SYNTH_LANES; ++l)
        for (int j = 0; j < 48; ++j)
            rows[l][j] = (float) (l * 100 + j) + 0.25f;
    const float* from[SYNTH_LANES];
    for (int l = 0; l < SYNTH_LANES; ++l)
        from[l] = rows[l];
    for (int count = 1; count <= SYNTH_LANES; ++count)
        for (int width = (count + 3) / 4 * 4; width <= SYNTH_LANES; width += 4)
        {
            SCOPED_TRACE(testing::Message() << count << " rows, width " << width);
            alignas(32) float lanes[48][SYNTH_LANES];
            for (auto& sample : lanes)
                for (float& x : sample)
                    x = -7.0f; // what the lanes past the width keep
            synth_to_lanes(lanes, from, count, width);
            for (int j = 0; j < 48; ++j)
                for (int l = 0; l < SYNTH_LANES; ++l)
                {
                    const float expected = l < count ? rows[l][j] : l < width ? 0.0f : -7.0f;
                    ASSERT_EQ(lanes[j][l], expected) << "sample " << j << " lane " << l;
                }
            // Back, each lane changed so that a row read from a wrong lane shows.
            for (int j = 0; j < 48; ++j)
                for (int l = 0; l < SYNTH_LANES; ++l)
                    lanes[j][l] = -lanes[j][l];
            float back[SYNTH_LANES][48];
            std::memset(back, 0, sizeof back);
            float* to[SYNTH_LANES];
            for (int l = 0; l < SYNTH_LANES; ++l)
                to[l] = back[l];
            synth_from_lanes(to, lanes, count);
            for (int l = 0; l < SYNTH_LANES; ++l)
                for (int j = 0; j < 48; ++j)
                    ASSERT_EQ(back[l][j], l < count ? -rows[l][j] : 0.0f) << "row " << l << " sample " << j;
        }
}

} // namespace
