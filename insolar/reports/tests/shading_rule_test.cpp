// The shading decision over the two configuration flags, with stubbed test answers: which tests
// run and what they decide.
#include "insolar/reports/shading_rule.h"

#include <gtest/gtest.h>

namespace {

using insolar::reports::ShadingRuleOf;
using insolar::reports::SubjectShadesObject;

TEST(ShadingRule, FlagsPickTheTestsThatDecide) {
    struct Case {
        const char* name;
        bool advanced, limit_range;   // configuration flags 8 and 0x20
        bool range, shadow;           // the stubbed answers
        bool shades;
        int range_calls, shadow_calls;
    };
    const Case cases[] = {
        // Advanced: the range test alone decides, whatever the shadow test would say.
        {"advanced, range yes", true, false, true, false, true, 1, 0},
        {"advanced, range no", true, false, false, true, false, 1, 0},
        {"advanced wins over the limit", true, true, false, true, false, 1, 0},
        {"advanced and limit, range yes", true, true, true, false, true, 1, 0},
        // Limited range: both must pass; a failed range test skips the shadow test.
        {"limit, both yes", false, true, true, true, true, 1, 1},
        {"limit, range no", false, true, false, true, false, 1, 0},
        {"limit, shadow no", false, true, true, false, false, 1, 1},
        // Neither flag: the shadow test alone.
        {"plain, shadow yes", false, false, false, true, true, 0, 1},
        {"plain, shadow no", false, false, true, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int range_calls = 0, shadow_calls = 0;
        const bool shades = SubjectShadesObject(
            ShadingRuleOf(c.advanced, c.limit_range), [&] { ++range_calls; return c.range; },
            [&] { ++shadow_calls; return c.shadow; });
        EXPECT_EQ(shades, c.shades);
        EXPECT_EQ(range_calls, c.range_calls);
        EXPECT_EQ(shadow_calls, c.shadow_calls);
    }
}

}  // namespace
