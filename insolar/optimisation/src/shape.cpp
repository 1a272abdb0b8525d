// Candidates of the envelope search, their order, and the search's passes.
#include "insolar/optimisation/shape.h"

#include "nexcore/kernel_globals.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <vector>

namespace {

/// Slack of the window checks.
constexpr double kMinuteSlack = 0.00001;
/// Floor-area ratios closer than this count as equal.
constexpr double kRatioSlack = 0.01;

TShaper& shaper() {
    TShaper* s = TShaper::GetCurrent();
    assert(s && "candidates need a current search");
    return *s;
}

int whole_floors(double height, double floor) { return static_cast<int>((height + floor / 2) / floor); }

}  // namespace

// ---- genes -------------------------------------------------------------------------------------

TShapeGene::TShapeGene(std::int32_t unit, double height)
    : m_desc(shaper().m_unitGroups[unit].FindOrCreate(unit, height)) {
    ++m_desc->m_refCount;
}

TShapeGene::TShapeGene(TShapeGeneDesc* desc) : m_desc(desc) { ++m_desc->m_refCount; }

TShapeGene::TShapeGene(const TShapeGene& other) : TGAGene(other), m_desc(other.m_desc) { ++m_desc->m_refCount; }

TShapeGene::~TShapeGene() { --m_desc->m_refCount; }

// ---- candidates --------------------------------------------------------------------------------

void TShape::CollectShadows(std::int32_t window, TTimeList& out) {
    for (std::int32_t i = 0; i < GetLength(); ++i)
        if (TShadowTime* shadow = Gene(i).m_desc->FindShadow(window)) out.Merge(*shadow);
}

void TShape::Evaluate() {
    TShaper& s = shaper();
    m_satisfied = 0;
    m_worsened = 0;
    const std::int32_t windows = s.m_windows.GetLength();
    const std::int32_t units = GetLength();

    // The shadows of every gene's level, gathered per window in gene order (as CollectShadows
    // merges them) in one walk over the levels' lists.
    std::vector<TTimeList> shadows(static_cast<std::size_t>(windows));
    for (std::int32_t i = 0; i < units; ++i) {
        TPDList<TShadowTime>& list = Gene(i).m_desc->m_shadows;
        for (TShadowTime* const* p = list.GetFirst(); p; p = list.GetNext(p))
            if (*p && (*p)->m_window >= 0 && (*p)->m_window < windows)
                shadows[static_cast<std::size_t>((*p)->m_window)].Merge(**p);
    }
    for (std::int32_t i = 0; i < windows; ++i) {
        TTimeList lit(s.BaseSunlight(i));   // the analysis period less the shade before the project
        const double before = s.BaseMeasure(i);
        lit.Subtract(shadows[static_cast<std::size_t>(i)]);
        if (s.IsWindowSatisfied(i, lit)) {
            ++m_satisfied;
        } else if (s.m_allowWorsening == 0) {
            if (TShaper::Measure(lit) < before - kMinuteSlack) ++m_worsened;
        }
    }

    double volume = 0, floor_area = 0, sum = 0;
    for (std::int32_t i = 0; i < units; ++i) {
        const double area = s.m_unitGroups[i].m_area;
        const double h = Gene(i).Height();
        volume += area * h;
        floor_area += Gene(i).m_desc->GetFloors() * area;
        sum += h;
    }
    m_volume = volume;
    // A site without area has no ratio to speak of (rather than an infinite one).
    m_ratio = s.m_siteArea > 0 ? floor_area / s.m_siteArea : 0;
    m_deviation = 0;
    if (units > 0) {
        const double mean = sum / units;
        double squares = 0;
        for (std::int32_t i = 0; i < units; ++i) squares += (Gene(i).Height() - mean) * (Gene(i).Height() - mean);
        m_deviation = std::sqrt(squares / units);
    }
}

TGAIndividual* TShape::Mutate() {
    TShaper& s = shaper();
    std::mt19937& random = s.Random();
    auto* child = new TShape;
    for (std::int32_t i = 0; i < GetLength(); ++i) {
        TShapeGene& gene = Gene(i);
        const unsigned r = random() % 100;
        const int d = whole_floors(s.m_unitGroups[i].m_maxHeight, s.m_floorHeight);
        if (r >= 8 || d <= 0) {
            // Kept; a unit without a whole floor has nowhere to move.
            child->AddTail(new TShapeGene(gene));
            continue;
        }
        const int c = static_cast<int>(random() % static_cast<unsigned>(d));
        child->AddTail(new TShapeGene(i, gene.Height() + (c - d / 2) * s.m_floorHeight));
    }
    child->Evaluate();
    return child;
}

bool TShape::IsBetter(const TGAIndividual& other) const { return other.IsWorse(*this); }

bool TShape::IsWorse(const TGAIndividual& o) const {
    const TShape& other = static_cast<const TShape&>(o);
    const TShaper& s = shaper();
    auto plain = [&]() {
        if (m_worsened > other.m_worsened) return true;
        if (m_worsened < other.m_worsened) return false;
        if (m_satisfied < other.m_satisfied) return true;
        if (m_satisfied > other.m_satisfied) return false;
        const double diff = m_ratio - other.m_ratio;
        if (diff < -kRatioSlack) return true;
        if (diff < kRatioSlack) return m_deviation > other.m_deviation;
        return false;
    };
    if (s.m_ratioMode == 0) return plain();
    if (s.m_ratioMode != 1) return false;
    const double zero = VskGeLib::g_fZero;
    auto in_range = [&](double r) { return r - s.m_minRatio >= -zero && r - s.m_maxRatio <= zero; };
    const bool mine = in_range(m_ratio), theirs = in_range(other.m_ratio);
    if (mine && theirs) return plain();
    if (mine != theirs) return theirs;
    const double middle = (s.m_minRatio + s.m_maxRatio) / 2;
    const double f = std::fabs(m_ratio - middle) - std::fabs(other.m_ratio - middle);
    if (f > zero) return true;
    if (f < -zero) return false;
    if (m_worsened > other.m_worsened) return true;
    if (m_worsened == other.m_worsened) {
        if (m_satisfied < other.m_satisfied) return true;
        if (m_satisfied == other.m_satisfied) return m_deviation > other.m_deviation;
    }
    return false;
}

// ---- passes ------------------------------------------------------------------------------------

bool TShaper::Evolve() {
    PrepareBaseSunlight();   // made here, before any candidate reads it
    return GetGeneration() < 0 ? InitialPass() : GenerationPass();
}

bool TShaper::InitialPass() {
    const std::int32_t windows = m_windows.GetLength();
    const std::int32_t units = m_unitGroups.GetLength();
    const double floor = m_floorHeight;

    // The ladder: as many levels as the budget allows shadows for, in whole floors.
    const long long work = static_cast<long long>(windows) * units;
    const int max_floors = whole_floors(m_maxHeight, floor);
    long long levels = work > 0 ? m_budget / work : max_floors;
    double step = floor;
    if (levels < 1) levels = 1;   // even a tight budget casts one level besides the lowest
    if (levels < max_floors)
        step = floor * static_cast<int>((max_floors + (levels + 1) / 2.0) / static_cast<double>(levels));
    else
        levels = std::max(max_floors, 1);

    m_dlg.ShowStatus(L"初始化单元...");
    m_dlg.ResetProgress(static_cast<int>(std::min<long long>(work, 0x7fffffff)));
    for (std::int32_t i = 0; i < units; ++i) {
        TShapeGeneDescGroup& group = m_unitGroups[i];
        group.Clear();
        for (int k = 0; k * step <= group.m_maxHeight - floor / 2; ++k) group.AddTail(new TShapeGeneDesc(k * step));
        group.AddTail(new TShapeGeneDesc(group.m_maxHeight));
    }

    // Shadows: each window from each unit's top level down to the first level that leaves it lit.
    for (std::int32_t j = 0; j < windows; ++j) {
        for (std::int32_t i = 0; i < units; ++i) {
            if (!CanContinue()) return false;
            TShapeGeneDescGroup& group = m_unitGroups[i];
            const std::int32_t top = group.GetLastIndex();
            for (std::int32_t k = top; k >= 1; --k)
                if (!group[k]->CalcWindowShadow(i, j, /*first=*/k == top)) break;
            StepProgress();
        }
    }
    for (std::int32_t i = 0; i < units; ++i) m_unitGroups[i].TrimLowLevels();

    // Seeds: candidate k puts every unit on its k-th level (wrapping), so candidate 0 has every
    // unit at its minimum height and the others climb the ladders together.
    const int seeds = static_cast<int>(levels) + 1;
    m_dlg.ShowStatus(L"初始化建筑个体...");
    m_dlg.ResetProgress(seeds);
    for (int k = 0; k < seeds; ++k) {
        if (!CanContinue()) return false;
        auto candidate = std::make_unique<TShape>();
        for (std::int32_t i = 0; i < units; ++i) {
            TShapeGeneDescGroup& group = m_unitGroups[i];
            candidate->AddTail(new TShapeGene(group[k % group.GetLength()]));
        }
        candidate->Evaluate();
        Append(candidate.release());
        StepProgress();
    }
    SetGeneration(0);
    return true;
}

bool TShaper::GenerationPass() {
    wchar_t text[64];
    std::swprintf(text, 64, L"正在进行第%d次优化...", GetGeneration() + 1);
    m_dlg.ShowStatus(text);
    if (TShape* best = static_cast<TShape*>(GetLength() > 0 ? (*this)[0] : nullptr)) {
        m_dlg.ShowVolume(best->m_volume);
        m_dlg.ShowFloorAreaRatio(best->m_ratio);
    }
    m_dlg.ShowPopulationSize(GetLength());
    m_dlg.ResetProgress(ChildrenPerGeneration());
    const bool done = TGAPopulation::Evolve();
    for (std::int32_t i = 0; i < m_unitGroups.GetLength(); ++i) m_unitGroups[i].Update();
    return done;
}
