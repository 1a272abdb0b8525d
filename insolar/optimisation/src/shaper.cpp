// The envelope search's model: window groups, units cut from the outlines, the shade windows have
// before the project, and the levels of each unit with their cached shadows.
#include "insolar/optimisation/shaper.h"

#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/ge_region.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/wcstring.h"
#include "platform/mfc/ui/common_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

/// Slack of the minute comparisons of requirements.
constexpr double kMinuteSlack = 0.00001;

// Holds the search that is current for the whole process. TShaper's constructor saves the old
// value and its destructor puts it back, so an inner search restores the outer one when it ends.
TShaper*& current_shaper() {
    static TShaper* current = nullptr;
    return current;
}

// Levels, groups and candidates find their search through this. Calling them while no TShaper
// exists trips the assert.
TShaper& shaper() {
    TShaper* s = TShaper::GetCurrent();
    assert(s && "the levels and candidates need a current search");
    return *s;
}

}  // namespace

// ---- window groups and shadow lists ------------------------------------------------------------

bool TWinGroup::IsSatisfied(TTimeList& lit) const {
    // Checks two requirements, each with slack. The first is a minute total, applied only when
    // above zero: with 120 minutes, a Measure of 119.99999 still passes. The second is a range
    // that one single lit segment must cover whole. A group with neither requirement accepts any
    // list.
    if (m_minutes > kMinuteSlack && TShaper::Measure(lit) < m_minutes - kMinuteSlack) return false;
    if (m_range.End - m_range.Start > kMinuteSlack) {
        for (const TTimeSeg* s = lit.GetFirst(); s; s = lit.GetNext(s))
            if (s->Covers(m_range)) return true;
        return false;
    }
    return true;
}

// Runs from the first segment's start to the last one's end, so any gaps between them fall inside
// the span. An empty list gives {0, 0}, which CalcWindowShadow widens by only half a step.
void TShadowTime::GetSpan(TTimeSeg& span) {
    if (IsEmpty()) {
        span = TTimeSeg{0, 0};
        return;
    }
    span.Start = GetFirst()->Start;
    span.End = GetLast()->End;
}

// ---- levels ------------------------------------------------------------------------------------

bool TShapeGeneDesc::operator>(const TShapeGeneDesc& other) const {
    // Heights within g_distZero of each other are neither greater nor less under these two
    // operators.
    return m_height - other.m_height > VskGeLib::g_distZero;
}

bool TShapeGeneDesc::operator<(const TShapeGeneDesc& other) const {
    return m_height - other.m_height < -VskGeLib::g_distZero;
}

// Rounds to the nearest whole floor. With 3000 per floor, 10400 gives (10400 + 1500) / 3000 =
// 3.97, so 3 floors; 10500 gives exactly 4.
int TShapeGeneDesc::GetFloors() const {
    const double floor = shaper().m_floorHeight;
    return static_cast<int>((m_height + floor / 2) / floor);
}

// Walks the list in order and returns the first list for the window, or null when this level casts
// no shadow on it.
TShadowTime* TShapeGeneDesc::FindShadow(std::int32_t window) {
    for (TShadowTime* const* p = m_shadows.GetFirst(); p; p = m_shadows.GetNext(p))
        if (*p && (*p)->m_window == window) return *p;
    return nullptr;
}

namespace {

/// Casts unit `unit`'s block at `height` on window `window` within `range`; the periods go to a
/// new list the caller owns.
TShadowTime* cast_shadow(TShaper& s, std::int32_t unit, std::int32_t window, double height, const TTimeSeg& range) {
    // Works on a copy of the analysis parameters and narrows only the minutes. The unit's building
    // is shared between casts: each cast sets its elevation and height, and they stay at the last
    // cast's values.
    TSunAnaParam p = s.m_param;
    p.StartMinute = range.Start;
    p.EndMinute = range.End;
    TSunBuilding* block = s.m_unitModel.Buildings[unit];
    block->Elevation = s.m_unitGroups[unit].m_baseElevation;
    block->Height = height;
    auto* shadow = new TShadowTime(window);
    block->GetWindowShadePeriods(p, *s.m_windows[window], *shadow);
    return shadow;
}

}  // namespace

// Returns false when the unit's range for this window is empty or when this level leaves the
// window lit. InitialPass stops walking down a ladder at the first false. From the top level, the
// padded span becomes the range for every lower level. Example: step 10 and shade 600 to 700
// within 540 to 900 give a range of 595 to 705. If there is no shade, the range becomes {540, 5},
// which is inverted and so later refused by GetUnitRange.
bool TShapeGeneDesc::CalcWindowShadow(std::int32_t unit, std::int32_t window, bool first) {
    TShaper& s = shaper();
    TTimeSeg range;
    if (!s.GetUnitRange(unit, window, range)) return false;
    TShadowTime* shadow = cast_shadow(s, unit, window, m_height, range);
    if (first) {
        // A lower block on the same plan shadows the window only inside the taller one's shadow.
        TTimeSeg span;
        shadow->GetSpan(span);
        const TTimeSeg whole = s.WholeMinutePeriod();
        const double half = s.m_param.Step / 2.0;
        s.m_unitGroups[unit].m_ranges[window] =
            TTimeSeg{std::max(whole.Start, span.Start - half), std::min(whole.End, span.End + half)};
    }
    if (!shadow->IsEmpty()) {
        m_shadows.AddTail(shadow);
        return true;
    }
    delete shadow;
    return false;
}

// Serves levels added after the initial pass. Empty lists are deleted, so m_shadows only ever
// holds non-empty ones, which TrimLowLevels and Update rely on.
void TShapeGeneDesc::CalcShadows(std::int32_t unit, TShapeGeneDesc* neighbour) {
    TShaper& s = shaper();
    for (std::int32_t j = 0; j < s.m_windows.GetLength(); ++j) {
        if (neighbour && !neighbour->FindShadow(j)) continue;   // the taller block leaves it lit
        TTimeSeg range;
        if (!s.GetUnitRange(unit, j, range)) continue;
        TShadowTime* shadow = cast_shadow(s, unit, j, m_height, range);
        if (shadow->IsEmpty()) delete shadow;
        else m_shadows.AddTail(shadow);
    }
}

// The window count is read here, so m_windows must be filled before groups are made, as InitUnits
// does. Each range starts as the whole minute period; CalcWindowShadow narrows it later.
TShapeGeneDescGroup::TShapeGeneDescGroup() : TPDList<TShapeGeneDesc>(0) {
    if (TShaper* s = TShaper::GetCurrent()) {
        const std::int32_t n = s->m_windows.GetLength();
        m_ranges.SetLength(n, false);
        const TTimeSeg whole = s->WholeMinutePeriod();
        for (std::int32_t j = 0; j < n; ++j) m_ranges[j] = whole;
    }
}

// Clamps the height to the group's minimum and snaps anything within half a floor of the maximum
// up to it. With a maximum of 30000 and floors of 3000, 28600 becomes 30000 (-1400 > -1500), but
// 28400 stays.
TShapeGeneDesc* TShapeGeneDescGroup::FindOrCreate(std::int32_t unit, double x) {
    const double floor = shaper().m_floorHeight;
    x = std::max(x, m_minHeight);
    if (x - m_maxHeight > -floor / 2) x = m_maxHeight;
    TShapeGeneDesc key(x);
    if (Search(key, 0, -1)) return GetCurData();
    // Not found: the search left the cursor on the next higher level, or past the end, and the new
    // level goes there, so the ladder stays in order. At the minimum height it shadows nothing by
    // definition; elsewhere only what the next higher level shadows needs a look.
    TShapeGeneDesc* neighbour = IsOut() ? nullptr : GetCurData();
    auto* level = new TShapeGeneDesc(x);
    if (std::fabs(x - m_minHeight) > VskGeLib::g_fZero) level->CalcShadows(unit, neighbour);
    InsertCur(level);
    return level;
}

// Takes the highest level with no shadows as the new minimum and removes the head k times, which
// drops every level below it. Level 0 never has a shadow cast (InitialPass stops at k = 1), so
// some level usually qualifies.
void TShapeGeneDescGroup::TrimLowLevels() {
    for (std::int32_t k = GetLastIndex(); k >= 0; --k) {
        TShapeGeneDesc* level = (*this)[k];
        if (!level || !level->m_shadows.IsEmpty()) continue;
        m_minHeight = level->m_height;
        for (std::int32_t below = 0; below < k; ++below) {
            MoveToFirst();
            DelCur();
        }
        return;
    }
}

// Raises m_minHeight to the highest shadowless level but never lowers it. It then drops every
// level that no gene references; genes count themselves through m_refCount.
void TShapeGeneDescGroup::Update() {
    for (std::int32_t k = GetLastIndex(); k >= 0; --k) {
        TShapeGeneDesc* level = (*this)[k];
        if (!level || !level->m_shadows.IsEmpty()) continue;
        if (level->m_height > m_minHeight) m_minHeight = level->m_height;
        break;
    }
    MoveToFirst();
    while (!IsOut()) {
        TShapeGeneDesc* level = GetCurData();
        if (level && level->m_refCount < 1) {
            DelCur();   // the previous item becomes current (none at the head)
            // Both branches leave the cursor on the item that followed the deleted one, so no item
            // is skipped.
            if (IsOut()) MoveToFirst();
            else MoveToNext();
        } else {
            MoveToNext();
        }
    }
}

// ---- the search --------------------------------------------------------------------------------

TShaper* TShaper::GetCurrent() { return current_shaper(); }

// A generation of -1 marks the initial pass as still due, which Evolve tests for.
TShaper::TShaper() {
    m_prevShaper = current_shaper();
    current_shaper() = this;
    SetGeneration(-1);
    m_dlg.Open();
}

// Restoring the previous search assumes searches end in the reverse order they began.
TShaper::~TShaper() {
    current_shaper() = m_prevShaper;
    // Genes hold their levels: the candidates go before the unit groups.
    ReleaseAll();
}

// Drops the fractional minutes: 540.5 to 900.7 becomes 540 to 900.
TTimeSeg TShaper::WholeMinutePeriod() const {
    return TTimeSeg{std::trunc(m_param.StartMinute), std::trunc(m_param.EndMinute)};
}

// Uses the longest effective period when the current standard's StatMethod is nonzero. Otherwise,
// including when there is no current standard, it uses the total effective time.
double TShaper::Measure(TTimeList& lit) {
    const TSunStdSet* rules = GetCurSunStd();
    return rules && rules->StatMethod ? lit.GetLongestEffective() : lit.GetTotalEffective();
}

// Stores, per window, the existing shade: the full analysis period less the lit periods. It clears
// the base caches so that PrepareBaseSunlight rebuilds them from the new shades.
void TShaper::CalcExistingShade(TSunBuildingEx& existing) {
    m_dlg.ShowStatus(L"计算原先日照时间...");
    const std::int32_t n = m_windows.GetLength();
    m_dlg.ResetProgress(n);
    m_shades.SetLength(n, false);
    for (std::int32_t i = 0; i < n; ++i) {
        TTimeList lit;
        existing.GetWindowSunPeriods(m_param, *m_windows[i], lit);
        auto* shade = new TTimeList;
        shade->AddTail(TTimeSeg{m_param.StartMinute, m_param.EndMinute});
        shade->Subtract(lit);
        m_shades[i] = shade;
        m_dlg.StepProgress();
    }
    base_lit_.clear();
    base_measure_.clear();
}

// Cuts each outline into grid pieces, and each piece becomes a unit with its outline's height and
// base. Example: a 100 m square at a 5 m grid needs 20 x 20 = 400 cells, far under the cap. With
// gridSize 0 or below, the check is skipped. Fewer than two units resets the model and returns
// false.
bool TShaper::InitUnits(TDPtrList<TSunBuilding>& outlines, double gridSize) {
    m_dlg.ShowWindowCount(m_windows.GetLength());
    m_gridSize = gridSize;
    m_maxHeight = 0;
    m_maxVolume = 0;
    constexpr long kMaxCells = 1000000;   // the cut's own cap
    TDPtrList<QVGeRegion2D> pieces;
    std::vector<std::int32_t> piece_outline;
    for (std::int32_t i = 0; i < outlines.Length(); ++i) {
        TSunBuilding* outline = outlines[i];
        if (!outline) continue;
        TADSGePoint3d lo, hi;
        if (gridSize > 0 && outline->Outline.GetExtend(lo, hi)) {
            const double cells = std::ceil((hi.x - lo.x) / gridSize) * std::ceil((hi.y - lo.y) / gridSize);
            if (cells > static_cast<double>(kMaxCells)) {
                wchar_t text[256];
                std::swprintf(text, 256, L"\n网格尺寸%g过小: 轮廓%d需要%.0f个网格, 超过上限%ld个。", gridSize, i + 1, cells,
                              kMaxCells);
                VskGeLib::adsout << text;
                return false;
            }
        }
        const std::int32_t before = pieces.Length();
        VskSubExport::CutPoly2D(outline->Outline, gridSize, pieces, kMaxCells);
        // Records the source outline of each new piece, so piece k maps to piece_outline[k].
        for (std::int32_t k = before; k < pieces.Length(); ++k) piece_outline.push_back(i);
        m_maxHeight = std::max(m_maxHeight, outline->Height);
        // Only closed outlines add to m_maxVolume; open ones still raise m_maxHeight.
        if (outline->Outline.IsClosed()) m_maxVolume += outline->Height * std::fabs(outline->Outline.SignedArea());
    }
    m_dlg.ShowMaxFloors(static_cast<int>((m_maxHeight + m_floorHeight / 2) / m_floorHeight));

    // Every piece of the cut is a region of one outer outline: that outline is the unit.
    m_unitModel.Buildings.Reset();
    m_unitOutline.clear();
    for (std::int32_t k = 0; k < pieces.Length(); ++k) {
        QVGeRegion2D* piece = pieces[k];
        QVGePoly2D* loop = piece ? piece->GetOutline(0) : nullptr;
        // Pieces without an outer loop are skipped, and m_unitOutline stays in step with
        // Buildings.
        if (!loop) continue;
        auto* unit = new TSunBuilding;
        unit->Outline = *loop;
        m_unitModel.Buildings.Append(unit);
        m_unitOutline.push_back(piece_outline[static_cast<std::size_t>(k)]);
    }
    const std::int32_t n = m_unitModel.Buildings.Length();
    if (n < 2) {
        m_unitModel.Buildings.Reset();
        m_unitOutline.clear();
        AfxMessageBox(L"网格数太少!", MB_OK);
        return false;
    }
    m_dlg.ShowUnitCount(n);
    m_slabIds.setLogicalLength(n);
    // Shrinking to zero first discards the previous run's groups before the n new ones are made.
    m_unitGroups.SetLength(0, false);
    m_unitGroups.SetLength(n, false);
    for (std::int32_t k = 0; k < n; ++k) {
        TSunBuilding* unit = m_unitModel.Buildings[k];
        const TSunBuilding* outline = outlines[m_unitOutline[static_cast<std::size_t>(k)]];
        TShapeGeneDescGroup& group = m_unitGroups[k];
        group.m_area = std::fabs(unit->Outline.SignedArea());
        group.m_maxHeight = outline->Height;
        group.m_baseElevation = outline->Elevation;
        unit->Elevation = outline->Elevation;
        unit->Height = outline->Height;
        unit->UpdateExtents();
    }
    return true;
}

// An empty or inverted range returns false, which is how a unit that cannot shade a window is
// skipped.
bool TShaper::GetUnitRange(std::int32_t unit, std::int32_t window, TTimeSeg& out) const {
    out = m_unitGroups[unit].m_ranges[window];
    return out.End - out.Start > 0;
}

// The first group that lists the window decides. A window in no group needs m_defaultMinutes of
// Measure, less the slack.
bool TShaper::IsWindowSatisfied(std::int32_t window, TTimeList& lit) {
    for (TWinGroup* const* g = m_groups.GetFirst(); g; g = m_groups.GetNext(g))
        if (*g && (*g)->Find(window, 0, -1) >= 0) return (*g)->IsSatisfied(lit);
    return Measure(lit) >= m_defaultMinutes - kMinuteSlack;
}

// Rebuilds only when the cache size differs from the window count, or after CalcExistingShade
// clears it. Windows without a shade entry count the whole period as lit.
void TShaper::PrepareBaseSunlight() {
    const std::int32_t n = m_windows.GetLength();
    if (static_cast<std::int32_t>(base_lit_.size()) == n) return;
    base_lit_.clear();
    base_measure_.clear();
    const TTimeSeg whole = WholeMinutePeriod();
    for (std::int32_t i = 0; i < n; ++i) {
        auto lit = std::make_unique<TTimeList>();
        lit->AddTail(whole);
        if (i < m_shades.GetLength() && m_shades[i]) lit->Subtract(*m_shades[i]);
        base_measure_.push_back(Measure(*lit));
        base_lit_.push_back(std::move(lit));
    }
}

// The window index is not range-checked here.
TTimeList& TShaper::BaseSunlight(std::int32_t window) {
    PrepareBaseSunlight();
    return *base_lit_[static_cast<std::size_t>(window)];
}

double TShaper::BaseMeasure(std::int32_t window) {
    PrepareBaseSunlight();
    return base_measure_[static_cast<std::size_t>(window)];
}

void TShaper::Clear() {
    if (m_dlg.m_hWnd) m_dlg.DestroyWindow();
}

// The search goes on while the dialog reports running. InitialPass checks before each unit and
// window pair and before each seed.
bool TShaper::CanContinue() { return m_dlg.IsRunning(); }

void TShaper::StepProgress() { m_dlg.StepProgress(); }
