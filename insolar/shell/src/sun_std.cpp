// Sunlight standards and their colour legends.
#include "insolar/shell/sun_std.h"

#include "kernel_bridge.h"

namespace {

/// The host's ByLayer colour, returned when no legend row applies.
constexpr std::int32_t kColorByLayer = 256;
constexpr std::int32_t kDefaultRows = 8;
constexpr std::int32_t kDefaultCategories = 5;

void copy_table(TSqTable<int>& to, const TSqTable<int>& from) {
    to.Clear();
    for (std::int32_t i = 0; i < from.GetLength(); ++i) to.AddTail(from.GetAt(i));
}

}  // namespace

// ---- TColorTable --------------------------------------------------------------------------------

TColorTable::TColorTable() : TSqTable<TColorMap>(0, 10) {
    for (std::int32_t i = 0; i < kDefaultRows; ++i) AddTail(TColorMap{static_cast<double>(i), i + 1});
    for (std::int32_t i = 1; i <= kDefaultCategories; ++i) CategoryColors.AddTail(i);
}

TColorTable::TColorTable(const TColorTable& other) : TSqTable<TColorMap>(0, 10) { copy_rows(other); }

TColorTable& TColorTable::operator=(const TColorTable& other) {
    if (this != &other) copy_rows(other);
    return *this;
}

void TColorTable::copy_rows(const TColorTable& other) {
    Clear();
    for (std::int32_t i = 0; i < other.GetLength(); ++i) AddTail(other.GetAt(i));
    copy_table(CategoryColors, other.CategoryColors);
}

std::int32_t TColorTable::GetColorIndex(double hours) const {
    const double zero = insolar::shell::detail::zero_tolerance();
    for (std::int32_t i = GetLength() - 1; i >= 0; --i)
        if (hours - GetAt(i).Hours >= -zero) return GetAt(i).Color;
    return kColorByLayer;
}

bool TColorTable::Search(const TColorMap& row, std::int32_t low, std::int32_t high) {
    if (IsEmpty()) {
        MoveTo(0);
        return false;
    }
    if (high < 0 || high >= GetLength()) high = GetLength() - 1;
    if (low < 0) low = 0;
    // Narrow [low, high] to the first row whose threshold is not below the row's.
    std::int32_t first = low;
    std::int32_t last = high + 1;
    while (first < last) {
        const std::int32_t mid = first + (last - first) / 2;
        if (GetAt(mid).Hours < row.Hours) first = mid + 1;
        else last = mid;
    }
    MoveTo(first);
    return first <= high && GetAt(first).Hours == row.Hours;
}

bool TColorTable::InsertSorted(const TColorMap& row, bool allow_equal) {
    if (Search(row, 0, -1)) {
        if (!allow_equal) return false;
        while (!IsOut() && GetCurData().Hours == row.Hours) MoveToNext();
    }
    InsertCur(row);
    return true;
}

void TColorTable::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << GetLength();
        for (std::int32_t i = 0; i < GetLength(); ++i) ar << GetAt(i).Color << GetAt(i).Hours;
        ar << CategoryColors.GetLength();
        for (std::int32_t i = 0; i < CategoryColors.GetLength(); ++i) ar << CategoryColors.GetAt(i);
        return;
    }
    Clear();
    CategoryColors.Clear();
    // Rows are appended as they arrive: a damaged count runs into the end of the archive, which
    // throws, before it can allocate more than the file holds.
    std::int32_t rows = 0;
    ar >> rows;
    for (std::int32_t i = 0; i < rows; ++i) {
        TColorMap row;
        ar >> row.Color >> row.Hours;
        AddTail(row);
    }
    std::int32_t categories = 0;
    ar >> categories;
    for (std::int32_t i = 0; i < categories; ++i) {
        int color = 0;
        ar >> color;
        CategoryColors.AddTail(color);
    }
}

// ---- TSunStdSet ---------------------------------------------------------------------------------

IMPLEMENT_SERIAL(TSunStdSet, CObject, 1)

TSunStdSet::TSunStdSet() { SetDefaults(); }

TSunStdSet::TSunStdSet(const TSunStdSet& other) : CObject() { CopyFrom(other); }

void TSunStdSet::SetDefaults() {
    Name = L"上海标准";
    WinMethod = 1;
    LimitWidth = 0;
    MaxWidth = 2400;
    MinWidth = 1200;
    EffectiveRule = 0;
    MinWallAngle = 0;
    StatMethod = 1;
    StartHour = 9;
    StartMinute = 0;
    EndHour = 15;
    EndMinute = 0;
    Interval = 10;
    Date = TSunDate();
    Date.Month = 12;
    Date.Day = 22;
    OtherMinMinutes = 0;
    TimeBasis = 0;
    AccumRule = 0;
    LongestMinMinutes = 0;
    AccumAtLeast = 0;
    AccumAtLeastMinutes = 60;
}

void TSunStdSet::CopyFrom(const TSunStdSet& other) {
    if (this == &other) return;
    Name = other.Name;
    WinMethod = other.WinMethod;
    LimitWidth = other.LimitWidth;
    MaxWidth = other.MaxWidth;
    MinWidth = other.MinWidth;
    EffectiveRule = other.EffectiveRule;
    MinWallAngle = other.MinWallAngle;
    StatMethod = other.StatMethod;
    StartHour = other.StartHour;
    StartMinute = other.StartMinute;
    EndHour = other.EndHour;
    EndMinute = other.EndMinute;
    Interval = other.Interval;
    Date = other.Date;
    OtherMinMinutes = other.OtherMinMinutes;
    TimeBasis = other.TimeBasis;
    AccumRule = other.AccumRule;
    LongestMinMinutes = other.LongestMinMinutes;
    // A copy keeps its source's legend: a new standard made from an old one shows the same colours.
    ColorTable = other.ColorTable;
    AccumAtLeast = other.AccumAtLeast;
    AccumAtLeastMinutes = other.AccumAtLeastMinutes;
}

void TSunStdSet::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << Name << WinMethod << LimitWidth << MaxWidth << MinWidth << EffectiveRule << MinWallAngle
           << StatMethod << StartHour << StartMinute << EndHour << EndMinute << Interval;
        Date.Serialize(ar);
        ar << OtherMinMinutes << TimeBasis << AccumRule << LongestMinMinutes;
        ColorTable.Serialize(ar);
        ar << AccumAtLeast << AccumAtLeastMinutes;
        return;
    }
    std::int32_t version = 0;
    ar >> version;
    if (version > kVersion) {
        insolar::shell::detail::message_box(L"不能识别的日照分析标准!");
        CString detail;
        detail.Format(L"sunlight standard of record version %d (this program reads up to %d)", version, kVersion);
        throw new CArchiveException(CArchiveException::badSchema, ar.m_strFileName, detail);
    }
    if (version <= 0) return;
    ar >> Name >> WinMethod >> LimitWidth >> MaxWidth >> MinWidth >> EffectiveRule >> MinWallAngle >> StatMethod
        >> StartHour >> StartMinute >> EndHour >> EndMinute >> Interval;
    Date.Serialize(ar);
    if (version >= 2) ar >> OtherMinMinutes;
    if (version >= 3) ar >> TimeBasis;
    if (version >= 4) ar >> AccumRule >> LongestMinMinutes;
    if (version >= 5) ColorTable.Serialize(ar);
    if (version >= 6) ar >> AccumAtLeast >> AccumAtLeastMinutes;
}
