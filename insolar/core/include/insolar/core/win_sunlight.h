#pragma once
// One analysed sunlight window or analysis point, read from a _SUNWD or _SUNPT block reference,
// with the points it is tested from and the lit periods and texts the analyses store in it.
#include "nexcore/ge_point.h"
#include "nexcore/selection.h"
#include "nexcore/wcstring.h"

struct TTimeSeg;

class TWinSunlightInfo {
public:
    /// Reads floor and window number, household, position, direction and size from the block
    /// reference `reference` (empty: a record of zeros); `readXData` non-zero also reads the
    /// building name.
    explicit TWinSunlightInfo(TEntitySet reference = TEntitySet(), int readXData = 0);
    TWinSunlightInfo(const TWinSunlightInfo&) = delete;
    TWinSunlightInfo& operator=(const TWinSunlightInfo&) = delete;

    /// The point SunWinOffset in front of the centre, from which the window is tested.
    TADSGePoint3d GetTestPoint() const;
    /// The points half the effective width either side of the test point: `first` toward
    /// rotation - pi, `second` toward rotation.
    void GetSidePoints(TADSGePoint3d& first, TADSGePoint3d& second) const;
    /// The width within the current standard's limits (when it limits widths).
    double GetEffectiveWidth() const;
    /// Appends new points to `out` (which owns them): under the current standard's full-window
    /// rule the point half the effective width from the test point toward the rotation, then the
    /// one toward the rotation - pi; otherwise the test point alone. With `raise` the points lie
    /// the window's height higher.
    void GetSamplePoints(TDPtrList<TADSGePoint3d>& out, bool raise) const;

    /// The window's orientation time window in minutes; true when it is longer than 0.
    bool GetFacingPeriod(TTimeSeg& out) const;
    /// Appends a copy of every stored period (x = start, y = end minute) to `out`.
    void CopyPeriods(TDPtrList<TADSGePoint3d>& out) const;
    /// Appends every stored period cut to the orientation time window, when longer than 0.001
    /// minute after the cut.
    void GetPeriodsInFacing(TDPtrList<TADSGePoint3d>& out) const;
    /// Appends the periods that make up the longest continuous effective sunlight inside the
    /// orientation time window.
    void GetLongestPeriodsInFacing(TDPtrList<TADSGePoint3d>& out);
    /// Total / longest continuous effective sunlight of the stored periods, minutes.
    double GetTotalSunTime();
    double GetLongestSunTime();
    /// The same, counting only the parts inside the orientation time window.
    double GetTotalSunTimeInFacing();
    double GetLongestSunTimeInFacing();
    /// "HH:MM～HH:MM" per stored period (inside the orientation window when `inFacing`), joined by
    /// "\r\n"; "0" when there is none.
    void FormatSunPeriods(TWCString& out, bool inFacing);

    /// Sort orders of the window tables, for TDPtrList::QuickSort: negative when `a` comes first.
    /// "层号-户号-窗位": floor, household, window number.
    static int CompareFloorHouseholdWindow(const TWinSunlightInfo* a, const TWinSunlightInfo* b);
    /// "窗位-层号-户号": window number, floor, household.
    static int CompareWindowFloorHousehold(const TWinSunlightInfo* a, const TWinSunlightInfo* b);
    /// "户号-窗位-层号": household, window number, floor.
    static int CompareHouseholdWindowFloor(const TWinSunlightInfo* a, const TWinSunlightInfo* b);

    /// Window records keep their order when a table of them is sorted.
    bool operator>(const TWinSunlightInfo&) const { return false; }
    bool operator<(const TWinSunlightInfo&) const { return false; }

    int FloorNo = 0;
    int WindowNo = 0;
    TADSGePoint3d Center;
    double Rotation = 0;   // radians; the window faces rotation - pi/2
    double Width = 0;
    double Height = 0;
    TADSGePointList Periods;   // x = start minute, y = end minute
    TWCStringList TotalTexts;
    TWCStringList PeriodTexts;
    TWCStringList LongestTexts;
    TEntitySet Insert;
    TWCString BuildingName{256};
    TWCString Household{256};
};

/// Sort order of periods (x = start, y = end minute), longest first: 0 when their lengths differ
/// by less than 1e-6 minute, -1 when `a` is longer, else 1.
int ComparePeriodLength(const TADSGePoint3d* a, const TADSGePoint3d* b);
