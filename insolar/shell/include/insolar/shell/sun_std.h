#pragma once
// Sunlight standards: the rule set that windows and points are judged by, with the colour legend
// of sunlight hours. Standards travel in sunSet.dat as versioned records (versions 1 to 6).
#include "insolar/shell/sun_date.h"
#include "nexcore/tsqtable.h"
#include "platform/mfc/afx.h"

#include <cstdint>

/// One legend row: from `Hours` hours of sunlight on, the host colour index `Color` (1-255).
struct TColorMap {
    double Hours = 0;
    std::int32_t Color = 0;
};
// Legend rows are ordered and matched by their threshold alone.
inline bool operator==(const TColorMap& a, const TColorMap& b) { return a.Hours == b.Hours; }
inline bool operator<(const TColorMap& a, const TColorMap& b) { return a.Hours < b.Hours; }
inline bool operator>(const TColorMap& a, const TColorMap& b) { return a.Hours > b.Hours; }

/// The colour legend of a standard: rows in ascending order of hours, and five category colours
/// that are stored and carried along but not read by any lookup.
class TColorTable : public TSqTable<TColorMap> {
public:
    /// The default legend: i hours give colour i + 1 for i = 0..7; categories 1..5.
    TColorTable();
    TColorTable(const TColorTable& other);
    TColorTable& operator=(const TColorTable& other);
    ~TColorTable() override = default;

    /// The colour of the last row whose threshold is reached (hours - threshold >= minus the
    /// kernel's zero tolerance); 256 (ByLayer) when none is, or the legend is empty.
    std::int32_t GetColorIndex(double hours) const;

    /// Binary search of the thresholds between rows `low` and `high` (a `high` below 0 or past the
    /// end means the last row). Leaves the cursor on the equal row or where the row belongs (0 in
    /// an empty table); true when an equal threshold was found.
    bool Search(const TColorMap& row, std::int32_t low, std::int32_t high);
    /// Inserts `row` in ascending order. An equal threshold refuses the row (false) unless
    /// `allow_equal`, in which case it goes after the equal rows.
    bool InsertSorted(const TColorMap& row, bool allow_equal);

    /// Row count, then each row's colour (int32) and hours (double); then the category count and
    /// each category colour (int32). Loading replaces both tables.
    void Serialize(CArchive& ar);

    TSqTable<int> CategoryColors{0, 10};

private:
    void copy_rows(const TColorTable& other);
};

/// One sunlight standard.
class TSunStdSet : public CObject {
    DECLARE_SERIAL(TSunStdSet)
public:
    /// The record version written; loading reads 1 to this.
    static constexpr std::int32_t kVersion = 6;

    /// The defaults of SetDefaults, with the default legend.
    TSunStdSet();
    /// A copy of `other`, legend included.
    TSunStdSet(const TSunStdSet& other);
    ~TSunStdSet() override = default;

    /// Every field to its default ("上海标准", full window, longest continuous sunlight, 9:00 to
    /// 15:00 every 10 minutes on 12月22日 of the current year...). The legend is left as it is.
    void SetDefaults();
    /// Copies every field of `other`, the legend included.
    void CopyFrom(const TSunStdSet& other);

    /// The versioned record. Loading a version above 6 shows "不能识别的日照分析标准!" and throws
    /// CArchiveException* (badSchema): its fields cannot be followed, so nothing after it in the
    /// stream can be trusted. A version of 0 or less reads nothing more. Fields that an older
    /// version lacks keep their defaults.
    void Serialize(CArchive& ar) override;

    CString Name;
    std::int32_t WinMethod = 1;
    std::int32_t LimitWidth = 0;
    double MaxWidth = 2400;
    double MinWidth = 1200;
    std::int32_t EffectiveRule = 0;
    std::int32_t MinWallAngle = 0;
    std::int32_t StatMethod = 1;
    std::int32_t StartHour = 9;
    std::int32_t StartMinute = 0;
    std::int32_t EndHour = 15;
    std::int32_t EndMinute = 0;
    std::int32_t Interval = 10;
    TSunDate Date;
    std::int32_t OtherMinMinutes = 0;
    std::int32_t TimeBasis = 0;
    std::int32_t AccumRule = 0;
    std::int32_t LongestMinMinutes = 0;
    TColorTable ColorTable;
    std::int32_t AccumAtLeast = 0;
    std::int32_t AccumAtLeastMinutes = 60;
};
