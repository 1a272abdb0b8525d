// The elapsed time the analysis commands print ("共耗时N秒") rounds to the nearest second.
#include "insolar/core/elapsed_time.h"

#include <gtest/gtest.h>

namespace {

TEST(RoundedSeconds, RoundsToTheNearestWholeSecond) {
    using std::chrono::milliseconds;
    struct Case {
        milliseconds elapsed;
        long seconds;
    } cases[] = {
        {milliseconds(0), 0},        {milliseconds(499), 0},     {milliseconds(500), 1},
        {milliseconds(1490), 1},     {milliseconds(1530), 2},    {milliseconds(2999), 3},
        {milliseconds(3400), 3},     {milliseconds(59500), 60},  {milliseconds(3'600'400), 3600},
    };
    for (const Case& c : cases) EXPECT_EQ(insolar::core::RoundedSeconds(c.elapsed), c.seconds) << c.elapsed.count() << " ms";
    // Finer clocks round the same way.
    EXPECT_EQ(insolar::core::RoundedSeconds(std::chrono::nanoseconds(1'529'999'999)), 2);
    EXPECT_EQ(insolar::core::RoundedSeconds(std::chrono::microseconds(1'499'999)), 1);
}

}  // namespace
