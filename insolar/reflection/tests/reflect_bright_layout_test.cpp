// The brightness chart's measures: the hours across from the span, the 1000 Cd/m2 steps up from
// the largest brightness, and the sizes from the print scale.
#include "insolar/reflection/reflect_bright.h"

#include <gtest/gtest.h>

namespace {

// Each row expects width as hours × hour_width and height as steps × step_height, e.g. 8 × 14 =
// 112 and 5 × 10.5 = 52.5; steps come in fives, so 12345 needs 15 and exactly 5000 already needs
// 10.
TEST(BrightChartLayout, HoursStepsAndSizes) {
    // start and end are minutes of the day, so 510 to 960 runs 08:30 to 16:00; every size scales
    // with print_scale, 3.5 text at scale 1 becoming 350 at 100.
    struct Case {
        const char* name;
        int start, end;
        double max_brightness, print_scale;
        int first_hour, hours, steps;
        double text, hour_width, step_height, width, height;
    } cases[] = {
        {"08:30 to 16:00: hours 8 to 16", 510, 960, 100, 1, 8, 8, 5, 3.5, 14, 10.5, 112, 52.5},
        {"ending 16:10: one more hour", 510, 970, 100, 1, 8, 9, 5, 3.5, 14, 10.5, 126, 52.5},
        {"a whole hour each way", 540, 900, 100, 1, 9, 6, 5, 3.5, 14, 10.5, 84, 52.5},
        {"no sample: 0 to 5000", 510, 960, 0, 1, 8, 8, 5, 3.5, 14, 10.5, 112, 52.5},
        {"5000 begins the next five", 510, 960, 5000, 1, 8, 8, 10, 3.5, 14, 10.5, 112, 105},
        {"4999.9 does not", 510, 960, 4999.9, 1, 8, 8, 5, 3.5, 14, 10.5, 112, 52.5},
        {"12345 gives 15 steps", 510, 960, 12345, 1, 8, 8, 15, 3.5, 14, 10.5, 112, 157.5},
        {"print scale 100", 510, 960, 100, 100, 8, 8, 5, 350, 1400, 1050, 11200, 5250},
    };
    for (const Case& c : cases) {
        // One loop checks every row, so the trace tags each failure with its row's name.
        SCOPED_TRACE(c.name);
        const auto l = insolar::reflection::LayoutBrightChart(c.start, c.end, c.max_brightness, c.print_scale);
        EXPECT_EQ(l.first_hour, c.first_hour);
        EXPECT_EQ(l.hours, c.hours);
        EXPECT_EQ(l.steps, c.steps);
        // EXPECT_DOUBLE_EQ allows only four ulps, so each size must come out as the table's exact
        // product.
        EXPECT_DOUBLE_EQ(l.text_height, c.text);
        EXPECT_DOUBLE_EQ(l.hour_width, c.hour_width);
        EXPECT_DOUBLE_EQ(l.step_height, c.step_height);
        EXPECT_DOUBLE_EQ(l.width(), c.width);
        EXPECT_DOUBLE_EQ(l.height(), c.height);
    }
}

}  // namespace
