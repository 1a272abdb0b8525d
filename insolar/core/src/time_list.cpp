// Period algebra and the sunlight totals of the current standard.
#include "insolar/core/time_list.h"

#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/kernel_globals.h"
#include "platform/strfmt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {
constexpr wchar_t kSeparator = L'～';  // U+FF5E between the two clock times of a period
constexpr int kSegTextLength = 11;     // "HH:MM～HH:MM"
// Minimums of the standard are whole minutes compared with this slack.
constexpr double kMinuteSlack = 0.001;

double duration(const TTimeSeg& s) { return s.End - s.Start; }

// The durations of the list, longest first; equal durations keep list order.
std::vector<double> durations_descending(TTimeList& list) {
    std::vector<double> d;
    d.reserve(list.GetLength());
    for (list.MoveToFirst(); !list.IsOut(); list.MoveToNext()) d.push_back(duration(list.GetCurData()));
    std::stable_sort(d.begin(), d.end(), std::greater<>{});
    return d;
}
}  // namespace

// The separator splits the text into two clock times, each read by CDegree and multiplied by 60,
// the inverse of the division in Format. Text without a separator yields the empty period {0, 0}.
TTimeSeg TTimeSeg::Parse(const CString& text) {
    const int at = text.Find(kSeparator);
    if (at < 0) return {0, 0};
    const CString left = text.Mid(0, at);
    const CString right = text.Mid(at + 1);
    return {CDegree(left.GetString()).GetValue() * 60.0, CDegree(right.GetString()).GetValue() * 60.0};
}

void TTimeSeg::Format(const TTimeSeg& seg, CString& out) {
    out += CDegree(seg.Start / 60.0).FormatTime(false);
    out += kSeparator;
    out += CDegree(seg.End / 60.0).FormatTime(false);
}

// Periods that only touch count as overlapping, so s = {60, 120} and n = {120, 180} widen s in
// place to {60, 180}. Disjoint periods leave s unchanged.
bool TTimeSeg::MergeIfOverlap(TTimeSeg& s, const TTimeSeg& n) {
    if (n.Start > s.End || s.Start > n.End) return false;
    s.Start = std::min(s.Start, n.Start);
    s.End = std::max(s.End, n.End);
    return true;
}

// out is written even when the result is false. Touching or disjoint periods give a length of zero
// or less, which returns false.
bool TTimeSeg::Intersect(const TTimeSeg& a, const TTimeSeg& b, TTimeSeg& out) {
    out.Start = std::max(a.Start, b.Start);
    out.End = std::min(a.End, b.End);
    return out.End - out.Start > 0;
}

// A p that misses or only touches n passes n through whole. Otherwise up to two remnants are
// appended: n = {60, 180} and p = {100, 120} give {60, 100} and {120, 180}. A p covering n appends
// nothing.
void TTimeSeg::Subtract(const TTimeSeg& n, const TTimeSeg& p, TTimeList& out) {
    if (p.Start >= n.End || n.Start >= p.End) {
        out.AddTail(n);
        return;
    }
    if (p.Start - n.Start > 0) out.AddTail({n.Start, p.Start});
    if (n.End - p.End > 0) out.AddTail({p.End, n.End});
}

// Periods are read from fixed 11-character slots, each followed by one separator character, so pos
// steps by 12. This matches the commas that Format writes, and the last slot is cut to the
// characters left.
TTimeList::TTimeList(const CString& text) {
    const int length = text.GetLength();
    for (int pos = 0; pos < length; pos += kSegTextLength + 1)
        AddTail(TTimeSeg::Parse(text.Mid(pos, std::min(kSegTextLength, length - pos))));
}

// SetLength gives this list the other's length, then each element is copied by index.
TTimeList& TTimeList::operator=(const TTimeList& other) {
    if (this == &other) return *this;
    SetLength(other.GetLength(), false);
    std::int32_t i = 0;
    for (MoveToFirst(); !IsOut(); MoveToNext()) SetCurData(other.GetAt(i++));
    return *this;
}

// Each point's x and y become the start and end of a period, clipped to a and b respectively.
void TTimeList::InitClipped(TDPtrList<TADSGePoint3d>& periods, double a, double b) {
    Clear();
    for (int i = 0; i < periods.Length(); ++i) {
        const TADSGePoint3d* p = periods[i];
        AddTail({std::max(a, p->x), std::min(b, p->y)});
    }
}

// Text is appended to out, which is not cleared first.
void TTimeList::Format(CString& out) {
    bool first = true;
    for (MoveToFirst(); !IsOut(); MoveToNext()) {
        if (!first) out += L',';
        first = false;
        TTimeSeg::Format(GetCurData(), out);
    }
}

// Each stored period that overlaps the growing s is absorbed into it and deleted. The widened
// period is then appended and the list is re-sorted ascending.
void TTimeList::MergeSeg(const TTimeSeg& seg) {
    TTimeSeg s = seg;
    for (MoveToFirst(); !IsOut(); MoveToNext())
        if (TTimeSeg::MergeIfOverlap(s, GetCurData())) DelCur();
    AddTail(s);
    Arrange(/*ascending=*/true);
}

namespace {
/// The segments of `list` in order, taken before a loop that changes this list (which may be it).
std::vector<TTimeSeg> segments_of(const TTimeList& list) {
    std::vector<TTimeSeg> out;
    out.reserve(static_cast<std::size_t>(list.GetLength()));
    for (const TTimeSeg* s = list.GetFirst(); s; s = list.GetNext(s)) out.push_back(*s);
    return out;
}
}  // namespace

// The snapshot lets other be this same list while MergeSeg edits it.
void TTimeList::Merge(TTimeList& other) {
    for (const TTimeSeg& s : segments_of(other)) MergeSeg(s);
}

// The remnants of every period are collected in rest, then the list is rebuilt from rest.
void TTimeList::SubtractSeg(const TTimeSeg& p) {
    TTimeList rest;
    for (MoveToFirst(); !IsOut(); MoveToNext()) TTimeSeg::Subtract(GetCurData(), p, rest);
    Clear();
    Conbine(rest, 0);
}

void TTimeList::Subtract(TTimeList& other) {
    for (const TTimeSeg& s : segments_of(other)) SubtractSeg(s);
}

// The list must already be ascending and free of overlaps. With {60, 120} and {180, 240}, start 0
// and end 300, out receives {0, 60}, {120, 180} and {240, 300}.
void TTimeList::GetComplement(double start, double end, TTimeList& out) {
    double cur = start;
    for (MoveToFirst(); !IsOut(); MoveToNext()) {
        const TTimeSeg& s = GetCurData();
        if (s.Start - cur > 0) out.AddTail({cur, s.Start});
        cur = s.End;
    }
    if (end - cur > 0) out.AddTail({cur, end});
}

// If the longest period falls short of LongestMinMinutes, the total is 0. Otherwise the longest
// periods are summed, two of them for AccumRule 1, three for rule 2 and all for any other rule,
// and only those reaching OtherMinMinutes count. With minimums 60 and 30 and rule 1, durations 90,
// 40, 20 and 50 give 90 + 50 = 140.
double TTimeList::GetTotalEffective() {
    if (GetLength() == 0) return 0;
    const TSunStdSet& std_set = *GetCurSunStd();
    const std::vector<double> d = durations_descending(*this);
    if (d[0] - std_set.LongestMinMinutes < -kMinuteSlack) return 0;
    std::size_t count = d.size();
    if (std_set.AccumRule == 1) count = std::min<std::size_t>(count, 2);
    else if (std_set.AccumRule == 2) count = std::min<std::size_t>(count, 3);
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (d[i] - std_set.OtherMinMinutes > -kMinuteSlack) sum += d[i];
    return sum;
}

// When AccumAtLeast is on, every period of at least AccumAtLeastMinutes is summed. If nothing
// qualifies, the single longest period is returned instead.
double TTimeList::GetLongestEffective() {
    if (GetLength() == 0) return 0;
    const TSunStdSet& std_set = *GetCurSunStd();
    if (std_set.AccumAtLeast && std_set.AccumAtLeastMinutes > 0) {
        double sum = 0;
        for (MoveToFirst(); !IsOut(); MoveToNext()) {
            const double d = duration(GetCurData());
            if (d - std_set.AccumAtLeastMinutes >= -VskGeLib::g_fZero) sum += d;
        }
        if (sum > VskGeLib::g_fZero) return sum;
    }
    double longest = 0;
    for (MoveToFirst(); !IsOut(); MoveToNext()) longest = std::max(longest, duration(GetCurData()));
    return longest;
}

// The periods are chosen as in GetLongestEffective. Each one is appended as a newly allocated
// point with x as start, y as end and z as 0. Among equal longest periods the first one wins.
void TTimeList::GetLongestSegments(TDPtrList<TADSGePoint3d>& out) {
    if (GetLength() == 0) return;
    const TSunStdSet& std_set = *GetCurSunStd();
    if (std_set.AccumAtLeast && std_set.AccumAtLeastMinutes > 0) {
        bool any = false;
        for (MoveToFirst(); !IsOut(); MoveToNext()) {
            const TTimeSeg& s = GetCurData();
            if (duration(s) - std_set.AccumAtLeastMinutes >= -VskGeLib::g_fZero) {
                out.Append(new TADSGePoint3d(s.Start, s.End, 0));
                any = true;
            }
        }
        if (any) return;
    }
    double longest = 0;
    TTimeSeg best;
    for (MoveToFirst(); !IsOut(); MoveToNext()) {
        if (duration(GetCurData()) > longest) {
            longest = duration(GetCurData());
            best = GetCurData();
        }
    }
    if (longest > VskGeLib::g_fZero) out.Append(new TADSGePoint3d(best.Start, best.End, 0));
}

// The list is emptied but not deleted.
void DestroyTimeSegList(TTimeList* list) {
    if (list) list->Clear();
}

// The negated comparisons also reject NaN inputs.
Result<void> CheckTimeSteps(double startMinute, double endMinute, double stepMinutes) {
    if (!(stepMinutes > 0))
        return platform::fail(platform::strf("时间步长须大于0，现为%g分钟", stepMinutes));
    if (!(endMinute >= startMinute))
        return platform::fail(platform::strf("结束时刻%g早于开始时刻%g（当日分钟数）", endMinute, startMinute));
    return {};
}
