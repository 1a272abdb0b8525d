// The angle texts of the sun rays and the longest-first order of their periods.
#include "insolar/analysis/window_rays.h"
#include "insolar/core/win_sunlight.h"

#include "nexcore/ge_point.h"
#include "nexcore/tdptrlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::wstring angle(double degrees) {
    return std::wstring(static_cast<const wchar_t*>(insolar::analysis::SunAngleText(degrees * M_PI / 180)));
}

TEST(SunAngleText, WholeDegreesTowardZeroAndUnsignedMinutes) {
    EXPECT_EQ(angle(-0.5), L"-0度30分");
    EXPECT_EQ(angle(-30.5), L"-30度30分");
    EXPECT_EQ(angle(12.25), L"12度15分");
    EXPECT_EQ(angle(0), L"0度0分");
    EXPECT_EQ(angle(44.9999999), L"45度0分");   // within the tolerance of a whole degree
    // Minutes that round to 60 carry into the degree, either sign.
    EXPECT_EQ(angle(30.996), L"31度0分");
    EXPECT_EQ(angle(-30.996), L"-31度0分");
    EXPECT_EQ(angle(-0.9999), L"-1度0分");
}

TEST(ComparePeriodLength, LongestFirstAndNearlyEqualLengthsKeepTheirOrder) {
    TDPtrList<TADSGePoint3d> periods;
    periods.Append(new TADSGePoint3d(600, 630, 1));
    periods.Append(new TADSGePoint3d(700, 760, 2));
    periods.Append(new TADSGePoint3d(540, 570.0000005, 3));
    periods.Append(new TADSGePoint3d(800, 860, 4));
    periods.QuickSort(ComparePeriodLength);
    const double order[] = {2, 4, 1, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(periods[i]->z, order[i]) << i;
}

}  // namespace
