// Household order of windows, world-to-object and world-to-user conversions, and the pick of one
// object among several under the pick box.
#include "insolar/core/pick_one.h"
#include "insolar/core/ucs_convert.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/core/window_order.h"

#include "sun_host_fixture.h"

#include "nexcore/guards.h"

#include "platform/host/aced.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <numbers>

namespace {

// Folds any comparator result to -1, 0 or 1, so only the sign is checked; sign(-7) gives 0 - 1 =
// -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareHousehold, NumericPrefixesThenLabelOrder) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int expected;   // sign
        const char* note;
    } cases[] = {
        {L"", L"", 0, "both empty"},
        {nullptr, L"", 0, "null counts as empty"},
        {L"2-101", L"10-101", -1, "prefixes compare as numbers, not as text"},
        {L"10-101", L"2-101", 1, "the same the other way"},
        {L"03-1", L"3-1", 0, "leading zeros do not count"},
        {L"3-2", L"3-10", -1, "equal prefixes: the suffixes by label order"},
        {L"3-B", L"3-a", 1, "suffix letters ignore case"},
        {L"A-1", L"B-1", -1, "a prefix with a letter: the whole texts"},
        {L"12", L"3", 1, "no dash: the whole texts by label order"},
        {L"3-1", L"31", -1, "one without a dash: the whole texts"},
        {L"99999999999999999999-1", L"100000000000000000000-1", -1, "prefixes too long for an int"},
        {L"5-1-2", L"5-1-10", -1, "only the first dash splits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        // Each case is run both ways, so swapping the arguments must flip the sign, and a case
        // expecting 0 must give 0 both ways.
        EXPECT_EQ(sign(CompareHousehold(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(CompareHousehold(c.b, c.a)), -c.expected);
    }
}

// The three table orders over one set of windows; equal keys keep the list's order.
TEST(WindowOrder, TableSortOrders) {
    // One input row; the first letter of `id` names the window in the order strings below.
    struct Window {
        const char* id;
        int floor, window;
        const wchar_t* household;
    } windows[] = {
        {"a", 2, 1, L"10-101"}, {"b", 2, 1, L"2-101"}, {"c", 1, 3, L"2-101"}, {"d", 1, 1, L"3-10"},
        {"e", 1, 1, L"3-2"},    {"f", 1, 1, L"3-2"},   {"g", 10, 2, L"A-1"},
    };
    using Compare = int (*)(const TWinSunlightInfo*, const TWinSunlightInfo*);
    struct Case {
        const char* name;
        Compare compare;
        const char* expected;
    } cases[] = {
        {"floor-household-window", TWinSunlightInfo::CompareFloorHouseholdWindow, "cefdbag"},
        {"window-floor-household", TWinSunlightInfo::CompareWindowFloorHousehold, "efdbagc"},
        {"household-window-floor", TWinSunlightInfo::CompareHouseholdWindowFloor, "bcefdag"},
    };
    // The list is rebuilt for each order, so every sort starts from the table's order; e and f
    // have equal keys, and each expected string keeps e before f.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<TWinSunlightInfo> list;
        // Maps each pointer back to its letter, since sorting reorders the pointers.
        std::map<const TWinSunlightInfo*, char> ids;
        for (const auto& w : windows) {
            auto* info = new TWinSunlightInfo();
            info->FloorNo = w.floor;
            info->WindowNo = w.window;
            info->Household = w.household;
            ids[info] = w.id[0];
            list.Append(info);
        }
        // Floor-household-window traced: floor 1 holds c (2-101), e and f (3-2) and d (3-10); 2 <
        // 3 by prefix, then suffix 2 < 10, giving "cefd"; floor 2 puts b (2-101) before a
        // (10-101); g is on floor 10.
        list.QuickSort(c.compare);
        std::string order;
        for (int i = 0; i < list.Length(); ++i) order += ids[list[i]];
        EXPECT_EQ(order, c.expected);
        // Comparing an element with itself must give 0.
        EXPECT_EQ(c.compare(list[4], list[4]), 0);
    }
}

TEST(CoordinateConversion, WorldToObjectSystem) {
    struct Case {
        const char* name;
        TADSGePoint3d point, normal;
        int displacement;
        // Facing south traced: x = (0,0,1) × (0,-1,0) = (1,0,0) and y = N × x = (0,0,1), so (600,
        // 0, 3750) maps to (600, 3750) with z = 0.
        TADSGePoint3d expected;
    } cases[] = {
        {"up is the world", {1, 2, 3}, {0, 0, 1}, 0, {1, 2, 3}},
        {"down mirrors x", {1, 2, 3}, {0, 0, -1}, 0, {-1, 2, -3}},
        // Arbitrary-axis rule: object x = Wz x N, y = N x x.
        {"facing south", {600, 0, 3750}, {0, -1, 0}, 0, {600, 3750, 0}},
        {"facing east", {5000, 500, 1000}, {1, 0, 0}, 0, {500, 1000, 5000}},
        {"unnormalised normal", {5000, 500, 1000}, {7, 0, 0}, 0, {500, 1000, 5000}},
        {"vector", {0, 0, 1}, {1, 0, 0}, 1, {0, 1, 0}},
        {"zero normal gives the origin", {1, 2, 3}, {0, 0, 0}, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TADSGePoint3d got = WcsToOcs(c.point, c.normal, c.displacement);
        // Each coordinate is checked on its own within 1e-9.
        EXPECT_NEAR(got.x, c.expected.x, 1e-9);
        EXPECT_NEAR(got.y, c.expected.y, 1e-9);
        EXPECT_NEAR(got.z, c.expected.z, 1e-9);
    }
}

TEST(CoordinateConversion, WorldAnglesInTheIdentityUserSystem) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        double angle, expected;
    } cases[] = {{0, 0}, {pi / 2, pi / 2}, {-pi / 2, 1.5 * pi}, {2.5 * pi, 0.5 * pi}, {pi, pi}};
    // Angles come back in [0, 2π): -π/2 becomes 1.5π and 2.5π becomes 0.5π.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(WcsAngleToUcs(c.angle), c.expected, 1e-12);
    }
}

// Two lines cross at (5, 0): a along the x axis, b along x = 5; at (2, 0) only a is near, at (5,
// 3) only b.
class PickOne : public sun_test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        a_ = add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
        b_ = add(new AcDbLine(AcGePoint3d(5, -5, 0), AcGePoint3d(5, 5, 0)));
        add(new AcDbCircle(AcGePoint3d(5, 0, 0), AcGeVector3d::kZAxis, 1));   // filtered out
        // Group code 0 is the entity type, so only LINE entities can be picked and the circle
        // never is.
        filter_.Append(0, L"LINE");
    }
    AcDbObjectId a_, b_;
    TRBList filter_;
};

// Which object is taken, by the answers to the point prompt and the questions.
TEST_F(PickOne, TakesTheConfirmedObject) {
    struct Case {
        const char* name;
        // Each line of the script answers the next prompt in turn.
        const char* script;
        int rc;
        // Which of the fixture's lines the pick must return.
        int taken;   // 0 none, 1 a, 2 b
        const char* printed;
    } cases[] = {
        {"the only one under the box", "2,0\n", RTNORM, 1, nullptr},
        {"yes to the first of two", "5,0\nY\n", RTNORM, 1, nullptr},
        {"no, then yes", "5,0\nN\nY\n", RTNORM, 2, nullptr},
        {"Enter takes the default yes", "5,0\n\n", RTNORM, 1, nullptr},
        {"a miss asks again", "50,50\n2,0\n", RTNORM, 1, "选择无效, 重新选择!"},
        {"declining both asks again", "5,0\nN\nN\n5,3\n", RTNORM, 2, "请重新选择!"},
        {"cancel at a question", "5,0\n@ESC\n", RTCAN, 0, nullptr},
        {"cancel at the point", "@ESC\n", RTCAN, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.script);
        // Snaps are turned off before every pick; the check after the pick requires OSMODE to be
        // back at this 0.
        ASSERT_EQ(SetSysVarInt(L"OSMODE", 0), RTNORM);
        TEntitySet picked;
        // Seeded with -1 so that a taken case can show the pick wrote the point.
        double point[3] = {-1, -1, -1};
        EXPECT_EQ(PickOneObject(0.5, L"\n选择对象:", filter_, nullptr, point, picked), c.rc);
        if (c.taken) {
            EXPECT_EQ(picked.ObjectId(), c.taken == 1 ? a_ : b_);
            EXPECT_NE(point[0], -1);
        } else {
            // On cancel nothing is selected.
            EXPECT_TRUE(!picked);
        }
        if (c.printed) {
            // The printed text is streamed into the failure message, so a missing message shows
            // what was printed instead.
            EXPECT_NE(printed().find(c.printed), std::string::npos) << printed();
        }
        resbuf rb{};
        ASSERT_EQ(acedGetVar(L"OSMODE", &rb), RTNORM);
        EXPECT_EQ(rb.resval.rint, 0);   // the pick's snap modes are gone
    }
}

}  // namespace
