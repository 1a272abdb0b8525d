#pragma once
// Periods of one day in minutes after midnight (540.0 is 9:00) and lists of them: period texts
// "09:00～10:30", clipping, union, difference, complement, and the totals of the current
// sunlight standard (total effective and longest continuous effective sunlight).
#include "nexcore/ge_point.h"
#include "nexcore/tdualptrlist.h"
#include "platform/mfc/afx.h"
#include "platform/result.h"

/// One period; nothing keeps Start at or below End (a period clipped to a window it does not meet
/// has a negative duration, which the totals never count).
struct TTimeSeg {
    double Start = 0;
    double End = 0;

    /// The period of a text "HH:MM～HH:MM" (clock times read at fixed character positions); 0 to 0
    /// when the text holds no "～".
    static TTimeSeg Parse(const CString& text);
    /// Appends the period text of `seg` to `out` (minutes rounded to the nearest minute).
    static void Format(const TTimeSeg& seg, CString& out);
    /// False when n lies wholly before or after s; otherwise widens s over n and returns true.
    /// Touching periods overlap.
    static bool MergeIfOverlap(TTimeSeg& s, const TTimeSeg& n);
    /// out = the common part of a and b (written in every case); true when it is longer than 0.
    static bool Intersect(const TTimeSeg& a, const TTimeSeg& b, TTimeSeg& out);
    /// Appends n minus p to out: n unchanged when they do not overlap, else the non-empty left and
    /// right remainders.
    static void Subtract(const TTimeSeg& n, const TTimeSeg& p, class TTimeList& out);

    /// True when both ends of `range` lie in this period (0.00001 minute of slack at each end).
    bool Covers(const TTimeSeg& range) const {
        constexpr double kSlack = 0.00001;
        return Start - range.Start < kSlack && End - range.Start > -kSlack && Start - range.End < kSlack &&
               End - range.End > -kSlack;
    }

    /// Order of the list sort: by Start alone.
    bool operator>(const TTimeSeg& other) const { return Start > other.Start; }
    bool operator<(const TTimeSeg& other) const { return Start < other.Start; }
};

/// A two-way list of periods. The time-step loops produce it sorted and disjoint, and MergeSeg
/// keeps it so; the totals do not require it.
class TTimeList : public TDualPtrList<TTimeSeg> {
public:
    TTimeList() = default;
    TTimeList(const TTimeList& other) : TDualPtrList<TTimeSeg>(other) {}
    /// One period per eleven-character item; items are separated by exactly one character.
    explicit TTimeList(const CString& text);
    ~TTimeList() override = default;
    /// Copy: takes the other's length, then copies every period in order.
    TTimeList& operator=(const TTimeList& other);

    /// Replaces the contents by one period per point (x = start, y = end) clipped to a .. b: max(a,
    /// x) .. min(b, y). Periods the clip empties stay in the list.
    void InitClipped(TDPtrList<TADSGePoint3d>& periods, double a, double b);
    /// Appends every period text, "," between items.
    void Format(CString& out);

    /// Unites s with every period it overlaps, appends the result and sorts ascending by Start.
    void MergeSeg(const TTimeSeg& s);
    /// MergeSeg of every period of other, in order.
    void Merge(TTimeList& other);
    /// Replaces every period by itself minus p.
    void SubtractSeg(const TTimeSeg& p);
    /// SubtractSeg of every period of other, in order.
    void Subtract(TTimeList& other);
    /// Appends to out the gaps of this sorted, disjoint list inside start .. end.
    void GetComplement(double start, double end, TTimeList& out);

    /// Total effective sunlight in minutes under the current standard (longest-period minimum,
    /// other-period minimum, how many of the longest periods count); 0 for an empty list.
    double GetTotalEffective();
    /// Longest continuous effective sunlight in minutes under the current standard: the sum of the
    /// periods of at least AccumAtLeastMinutes when that option is set and the sum is positive,
    /// else the longest period; 0 for an empty list.
    double GetLongestEffective();
    /// Appends, as new points (start, end, 0) owned by `out`, the periods that GetLongestEffective
    /// counted.
    void GetLongestSegments(TDPtrList<TADSGePoint3d>& out);

    /// Period lists keep their order when a table of them is sorted by the objects.
    bool operator>(const TTimeList&) const { return false; }
    bool operator<(const TTimeList&) const { return false; }
};

/// The clean-up of a period list: frees every period of `list` in place and leaves it empty and
/// usable (its own destructor still runs later). Null does nothing. Lists free their periods
/// themselves, so code here needs no call to it.
void DestroyTimeSegList(TTimeList* list);

/// Checks a time-step range before a loop walks it: fails with a message naming the values when
/// the step is not positive or the end lies before the start (minutes after midnight).
[[nodiscard]] Result<void> CheckTimeSteps(double startMinute, double endMinute, double stepMinutes);
