#pragma once
// The envelope search's model: the proposed outlines cut into square units, each a block whose
// height the search chooses; the protected windows with the shade they have before the project
// and the groups that state what each needs; and, per unit, the ladder of admissible heights
// ("levels"), each caching the shadow periods its block casts on every window it shadows, so that
// judging a candidate is merging cached periods rather than casting shadows.
//
// Lengths are drawing units, times minutes of the day. The search lives on the command's stack;
// its passes (TShaper::Evolve) run on a worker thread that reaches the command thread only through
// the progress panel's update queue and running flag.
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/optimisation/cal_max_shape_dlg.h"

#include "nexcore/genetic.h"
#include "nexcore/tarray.h"
#include "nexcore/tlist.h"
#include "nexcore/tpdlist.h"
#include "nexcore/tsptable.h"
#include "platform/host/acarray.h"
#include "platform/host/dbid.h"

#include <cstdint>
#include <memory>
#include <vector>

class TShaper;
class TWinSunlightInfo;

/// A group of windows (their numbers in the search's window table) and what each must keep:
/// at least the required minutes (when above 0.00001) and, when the range is longer than
/// 0.00001, one lit period that holds the whole range.
class TWinGroup : public TList<std::int32_t> {
public:
    TWinGroup() = default;
    /// True when `lit` meets the group's requirement (minutes by the current standard's measure).
    bool IsSatisfied(TTimeList& lit) const;

    /// Groups keep their order in a list sorted by the objects.
    bool operator>(const TWinGroup&) const { return false; }
    bool operator<(const TWinGroup&) const { return false; }

    double m_minutes = 0;
    TTimeSeg m_range;
};

/// The periods in which one window lies in the shadow of one unit block at one height.
class TShadowTime : public TTimeList {
public:
    explicit TShadowTime(std::int32_t window = 0) : m_window(window) {}
    /// [start of the first period, end of the last]; [0, 0] for an empty list.
    void GetSpan(TTimeSeg& span);

    bool operator>(const TShadowTime& other) const { return m_window > other.m_window; }
    bool operator<(const TShadowTime& other) const { return m_window < other.m_window; }

    std::int32_t m_window;
};

/// One level of a unit: a height, how many genes use it, and the shadows its block casts, one
/// entry per window it shadows (in window order; windows it leaves in the sun have none).
class TShapeGeneDesc {
public:
    explicit TShapeGeneDesc(double height = 0) : m_height(height) {}
    TShapeGeneDesc(const TShapeGeneDesc&) = delete;
    TShapeGeneDesc& operator=(const TShapeGeneDesc&) = delete;

    /// Casts unit `unit`'s block at this height on window `window` within the unit's range for
    /// it. With `first` (the unit's highest level) the range narrows to the shadow's span plus
    /// half a step each side. False, keeping nothing, when the range is empty or the block casts
    /// no shadow there; true with the periods kept.
    bool CalcWindowShadow(std::int32_t unit, std::int32_t window, bool first);
    /// Casts the shadows of a new level of unit `unit` on every window whose range is not empty;
    /// with `neighbour` (the next higher level) only on the windows that it shadows.
    void CalcShadows(std::int32_t unit, TShapeGeneDesc* neighbour);
    /// This level's shadow on window `window`, or null.
    TShadowTime* FindShadow(std::int32_t window);
    /// The height in whole floors, rounded.
    int GetFloors() const;

    /// Heights within VskGeLib::g_distZero count as one level.
    bool operator>(const TShapeGeneDesc& other) const;
    bool operator<(const TShapeGeneDesc& other) const;

    int m_refCount = 0;
    double m_height = 0;
    TPDList<TShadowTime> m_shadows;
};

/// The levels of one unit, ascending by height, with the unit's limits and, per window, the range
/// of the day in which its block can shadow that window at all.
class TShapeGeneDescGroup : public TPDList<TShapeGeneDesc> {
public:
    /// No levels; one range per window of the current search, the analysis period cut to whole
    /// minutes (none without a current search).
    TShapeGeneDescGroup();
    ~TShapeGeneDescGroup() override = default;

    /// The level for height `x` of unit `unit`: x is raised to the minimum height and, within half
    /// a floor of the maximum, becomes the maximum; an existing level within g_distZero is
    /// returned, else a new one (reference count 0) is inserted in order, with its shadows cast
    /// (none at the minimum height).
    TShapeGeneDesc* FindOrCreate(std::int32_t unit, double x);
    /// After the first shadows: the highest level that shadows nothing gives the minimum height
    /// and every level below it goes.
    void TrimLowLevels();
    /// After a generation: the minimum height rises to the highest level that shadows nothing,
    /// and levels no gene uses go.
    void Update();

    double m_minHeight = 0;
    double m_maxHeight = 0;
    double m_baseElevation = 0;
    double m_area = 0;
    TArray<TTimeSeg> m_ranges;
};

/// The search: population of candidates (TShape), model, tables and settings. Constructing it
/// makes it the current search and opens the progress panel; destroying it puts the previous
/// search back.
class TShaper : public TGAPopulation {
public:
    TShaper();
    ~TShaper() override;
    TShaper(const TShaper&) = delete;
    TShaper& operator=(const TShaper&) = delete;

    /// The current search, or null.
    static TShaper* GetCurrent();

    /// Fills the shade table: per window, the analysis period minus what `existing` leaves lit.
    void CalcExistingShade(TSunBuildingEx& existing);
    /// Cuts every outline of `outlines` (height, base elevation) into square units of side
    /// `gridSize` and makes their unit groups. False, with no unit, after the message box
    /// "网格数太少!" when fewer than two units result, or with a message naming the grid size when
    /// an outline would need more cells than the cut allows.
    bool InitUnits(TDPtrList<TSunBuilding>& outlines, double gridSize);
    /// Unit `unit`'s range for window `window`; true when it is longer than 0.
    bool GetUnitRange(std::int32_t unit, std::int32_t window, TTimeSeg& out) const;
    /// Whether window `window` with the lit periods `lit` meets the first group that lists it, or
    /// the default requirement when none does.
    bool IsWindowSatisfied(std::int32_t window, TTimeList& lit);

    /// The measure of lit periods under the current standard: longest continuous effective
    /// sunlight when its statistics rule is set, else total effective sunlight.
    static double Measure(TTimeList& lit);
    /// The analysis period cut to whole minutes.
    TTimeSeg WholeMinutePeriod() const;

    /// The progress panel's window goes; the candidates stay.
    void Clear() override;
    /// The running flag (a progress check: a paused search waits here).
    bool CanContinue() override;
    void StepProgress() override;
    /// One pass: the first call builds the levels, casts their shadows and seeds the population
    /// (generation 0 afterwards); every later call runs one generation. A pass stopped through
    /// the running flag leaves the generation counter where it was.
    bool Evolve() override;

    /// What a candidate's window check starts from, per window: the analysis period minus the
    /// shade table's entry, and its measure. Made on first use; the shade table must be complete.
    TTimeList& BaseSunlight(std::int32_t window);
    double BaseMeasure(std::int32_t window);

    TSunBuildingEx m_unitModel{true};
    TShaper* m_prevShaper = nullptr;
    CCalMaxShapeDlg m_dlg;
    double m_maxHeight = 0;
    double m_maxVolume = 0;
    double m_floorHeight = 3000;
    double m_gridSize = 0;
    double m_totalArea = 0;
    double m_siteArea = 0;
    TSPTable<TWinSunlightInfo> m_windows{0, 10};
    TSPTable<TTimeList> m_shades{0, 10};
    TPDList<TWinGroup> m_groups;
    int m_defaultMinutes = 0;
    TSunAnaParam m_param;
    AcArray<AcDbObjectId> m_slabIds{0, 8};
    TArray<TShapeGeneDescGroup> m_unitGroups;
    int m_budget = 1000000;
    int m_ratioMode = 0;
    int m_allowWorsening = 1;
    double m_maxRatio = 0;
    double m_minRatio = 0;
    int m_autoSave = 0;
    /// The outline each unit was cut from, by unit.
    std::vector<std::int32_t> m_unitOutline;

private:
    bool InitialPass();
    bool GenerationPass();
    void PrepareBaseSunlight();

    std::vector<std::unique_ptr<TTimeList>> base_lit_;
    std::vector<double> base_measure_;
};
