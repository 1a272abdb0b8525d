// The micro-region method of the equal-hour curves: no grid; the boundaries of every step's shadows
// divide the plane into regions under an unchanging set of shadows, each region's sunlight comes
// from one inside point, and per level the regions below it merge into the curves.
#include "equal_hour_internal.h"
#include "step_shadows.h"
#include "watched_jobs.h"

#include "insolar/analysis/equal_hour.h"
#include "insolar/analysis/grid_engine.h"
#include "insolar/analysis/reference_note.h"

#include "insolar/core/elapsed_time.h"
#include "insolar/core/parallel_periods.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/network_threads.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"
#include "platform/host/memory_policy.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

namespace insolar::analysis {

namespace {

/// The smallest step of the method (minutes): finer steps only multiply the micro-regions.
constexpr int kMinMicroStep = 6;

/// Ends the progress meter when it goes out of scope, on every way out.
struct StatusBar {
    StatusBar(const wchar_t* label, int high) { acedSetStatusBarProgressMeter(label, 0, high); }
    ~StatusBar() { acedRestoreStatusBar(); }
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;
};

double round_half_away(double v) { return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

/// The host's regions of one step's shadows united into one; null when an outline gives no
/// region or a union fails.
std::unique_ptr<AcDbRegion> unite_outlines(const StepShadows& step) {
    std::unique_ptr<AcDbRegion> united;
    for (const auto& outline : step.outlines) {
        std::unique_ptr<AcDbRegion> region(outline->AsRegion());
        if (!region) return nullptr;
        if (!united) {
            united = std::move(region);
            continue;
        }
        if (united->booleanOper(AcDb::kBoolUnite, region.get()) != Acad::eOk) return nullptr;
    }
    return united;
}

/// Seconds of wall time since `from`, and `from` moved to now.
double lap(std::chrono::steady_clock::time_point& from) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - from).count();
    from = now;
    return seconds;
}

/// Prints the time taken since `started` ("共耗时" wall time, rounded to whole seconds).
void print_time(std::chrono::steady_clock::time_point started) {
    acutPrintf(L"\n共耗时%ld秒", insolar::core::RoundedSeconds(std::chrono::steady_clock::now() - started));
}

/// Regions found by a search of `curves`, outer boundaries included when `with_outer`. False when
/// the search failed. Touches nothing of the host: it may run on any thread.
bool find_regions(TDPtrList<QVGeCurveSegment>& curves, bool with_outer, TDPtrList<QVGeRegion>& found) {
    try {
        TSearchRegionFromCurve search(with_outer);
        search.InitStart(curves);
        while (QVGeRegion* r = search.SearchRegions()) found.Append(r);
        return true;
    } catch (...) {
        return false;
    }
}

/// As find_regions, with the message printed when the search failed.
bool search_regions(TDPtrList<QVGeCurveSegment>& curves, bool with_outer, TDPtrList<QVGeRegion>& found) {
    if (find_regions(curves, with_outer, found)) return true;
    acutPrintf(L"\n发生例外情况!");
    return false;
}

/// Gives each micro-region the outer boundaries of the parts of the division nested in it
/// without touching it (`found[outside[k]]`) as its holes: a part belongs to the smallest region
/// that holds its first vertex strictly inside.
void nest_parts(TDPtrList<QVGeRegion>& found, const std::vector<int>& outside, TDPtrList<XBaseRegion>& micro) {
    struct Part {
        QVGePoly2D boundary;
        TADSGePoint3d first;
        int parent = -1;
        double parent_area = 0;
    };
    std::vector<Part> parts;
    for (int o : outside) {
        QVGePoly2D boundary(1);
        found[o]->CenterPoly2D(boundary);
        if (boundary.Length() < 3) continue;
        const TADSGePoint3d first = static_cast<const QVGePoly2D&>(boundary)[0];
        parts.push_back({std::move(boundary), first});
    }
    if (parts.empty()) return;
    // The regions in order, each one's box read once and its area only where a part's first
    // vertex lies strictly inside the box.
    for (int i = 0; i < micro.Length(); ++i) {
        XBaseRegion* region = micro[i];
        TADSGePoint3d min, max;
        if (!region->GetExtend(min, max)) continue;
        double area = -1;
        for (Part& part : parts) {
            const TADSGePoint3d& first = part.first;
            if (first.x <= min.x || first.x >= max.x || first.y <= min.y || first.y >= max.y) continue;
            if (area < 0) area = std::fabs(region->SignedArea());
            if (part.parent >= 0 && area >= part.parent_area) continue;
            if (PtInPoly2D(first, *region) == 3) part.parent = i, part.parent_area = area;
        }
    }
    for (Part& part : parts)
        if (part.parent >= 0) micro[part.parent]->Holes.push_back(std::move(part.boundary));
}

/// A zero-filled array of a trivial type in a mapping of its own, backed by 2 MiB pages where the
/// system lends them: a fresh heap array of some megabytes faults page by page, which costs more
/// than filling it.
template <class T>
class PagedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit PagedArray(std::size_t count) : count_(count) {
        if (count_ == 0) return;
        data_ = static_cast<T*>(platform::host::allocate_large_array(count_ * sizeof(T)));
        if (!data_) throw std::bad_alloc();
    }
    ~PagedArray() { platform::host::free_large_array(data_, count_ * sizeof(T)); }
    PagedArray(const PagedArray&) = delete;
    PagedArray& operator=(const PagedArray&) = delete;
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    std::size_t count_;
    T* data_ = nullptr;
};

/// An edge of a micro-region as VskExport2::ExplodePoly2D would make it: its ends, arc value and
/// visibility, without the curve's own fields; and the region it comes from.
struct FlatEdge {
    TADSGePoint3d start, end;
    double arc = 0;
    int visible = 1;
    std::uint32_t owner = 0;
    /// As the curve made of it would say: QVGeCurveSegment is straight without an arc value or
    /// without a chord.
    bool straight() const { return arc == 0 || std::hypot(end.x - start.x, end.y - start.y) == 0; }
};

/// Straight edges by their two ends in a fixed order (lower end first): equal when the ends are
/// the very same points, either way round.
struct EdgeKey {
    const TADSGePoint3d* lo;
    const TADSGePoint3d* hi;

    static bool less(const TADSGePoint3d& p, const TADSGePoint3d& q) {
        return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : p.z < q.z;
    }
    static bool same(const TADSGePoint3d& p, const TADSGePoint3d& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }

    explicit EdgeKey(const FlatEdge& e) {
        const bool forward = !less(e.end, e.start);
        lo = forward ? &e.start : &e.end;
        hi = forward ? &e.end : &e.start;
    }
    bool operator==(const EdgeKey& o) const { return same(*lo, *o.lo) && same(*hi, *o.hi); }
    /// Never 0. Equal keys hash alike: -0 and +0 are one coordinate.
    std::uint64_t hash() const {
        auto mix = [](double v, std::uint64_t h) {
            std::uint64_t b;
            v += 0.0;
            std::memcpy(&b, &v, sizeof b);
            h ^= b + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
            return h;
        };
        std::uint64_t h = 0;
        for (double v : {lo->x, lo->y, lo->z, hi->x, hi->y, hi->z}) h = mix(v, h);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        return h | 1;
    }
};

/// The edges of every region (its outline, then its holes) in one array: region i's are
/// edges[first[i]] .. edges[last[i] - 1]. Each region's nodes are walked once, the regions in
/// slices side by side. The straight edges with the very same ends (either way round) are linked
/// in rings by `same`: same[k] is the next edge of k's ring, k itself for an edge with no copy
/// (and for every edge with an arc).
struct RegionEdges {
    std::vector<std::size_t> first, last;
    std::size_t total;
    PagedArray<FlatEdge> edges;
    PagedArray<std::size_t> same;

    /// Where each region's edges start, and past the last region's the count of all.
    static std::vector<std::size_t> starts(const std::vector<const XBaseRegion*>& regions) {
        std::vector<std::size_t> at(regions.size() + 1, 0);
        for (std::size_t i = 0; i < regions.size(); ++i) {
            std::size_t count = static_cast<std::size_t>(std::max(regions[i]->TotalSegments(), 0));
            for (const QVGePoly2D& hole : regions[i]->Holes) count += static_cast<std::size_t>(std::max(hole.TotalSegments(), 0));
            at[i + 1] = at[i] + count;
        }
        return at;
    }

    RegionEdges(const std::vector<const XBaseRegion*>& regions, int threads)
        : first(starts(regions)), total(first.back()), edges(total), same(total) {
        const std::size_t n = regions.size();
        last.assign(n, 0);
        // The hash of each straight edge; 0 for an edge with an arc or one that no region filled.
        PagedArray<std::uint64_t> hashes(total);
        const std::size_t slices = std::min<std::size_t>(n, 256);
        const int workers = std::max(1, std::min(threads, static_cast<int>(std::max<std::size_t>(slices, 1))));
        detail::watched_jobs(
            slices, workers,
            [&](int, std::size_t slice) {
                std::vector<const TADSGePoint3d*> nodes;
                for (std::size_t i = n * slice / slices; i < n * (slice + 1) / slices; ++i) {
                    std::size_t at = first[i];
                    auto explode = [&](const QVGePoly2D& poly) {
                        const int count = poly.TotalSegments();
                        if (count <= 0) return;
                        nodes.clear();
                        poly.ForEachItem([&](const TADSGePoint3d* p) { nodes.push_back(p); });
                        for (int k = 0; k < count; ++k) {
                            const TADSGePoint3d* a = nodes[static_cast<std::size_t>(k)];
                            const TADSGePoint3d* b = nodes[(static_cast<std::size_t>(k) + 1) % nodes.size()];
                            if (a && b)
                                edges[at++] = FlatEdge{*a, *b, poly.GetArc(k), poly.GetVisible(k), static_cast<std::uint32_t>(i)};
                        }
                    };
                    explode(*regions[i]);
                    for (const QVGePoly2D& hole : regions[i]->Holes) explode(hole);
                    last[i] = at;
                    for (std::size_t k = first[i]; k < first[i + 1]; ++k) {
                        same[k] = k;
                        if (k < at && edges[k].straight()) hashes[k] = EdgeKey(edges[k]).hash();
                    }
                }
            },
            [] { return true; });
        // The rings, a share of the hashes a thread, each share in a table of its own.
        const std::size_t shares = static_cast<std::size_t>(workers);
        detail::watched_jobs(
            shares, workers,
            [&](int, std::size_t share) {
                std::size_t count = 0;
                for (std::size_t k = 0; k < total; ++k) count += hashes[k] != 0 && hashes[k] % shares == share;
                std::size_t size = 64;
                while (size < 2 * count) size *= 2;
                // Edge k + 1 in a slot; 0 is a free slot.
                PagedArray<std::size_t> slots(size);
                for (std::size_t k = 0; k < total; ++k) {
                    if (hashes[k] == 0 || hashes[k] % shares != share) continue;
                    const EdgeKey key(edges[k]);
                    std::size_t at = static_cast<std::size_t>(hashes[k] >> 7) & (size - 1);
                    for (; slots[at] != 0; at = (at + 1) & (size - 1))
                        if (EdgeKey(edges[slots[at] - 1]) == key) break;
                    if (slots[at] == 0) {
                        slots[at] = k + 1;
                        continue;
                    }
                    const std::size_t head = slots[at] - 1;
                    same[k] = same[head];
                    same[head] = k;
                }
            },
            [] { return true; });
    }
};

/// The edges of the regions `which` (their outlines, then their holes, region by region) into
/// `out` as curves, less the straight ones that come more than once at the very same ends (either
/// way round), all their copies: the edges that two of the regions share. The regions are faces of
/// one division, whose nodes are either one point or further apart than the distance tolerance,
/// so these are the straight edges that removing repeated curves would take out of the whole
/// list; the rest goes on to it. Only the curves that remain are made.
void shared_edges_left_out(const std::vector<int>& which, const RegionEdges& regions, TDPtrList<QVGeCurveSegment>& out) {
    std::vector<char> chosen(regions.last.size(), 0);
    for (int i : which) chosen[static_cast<std::size_t>(i)] = 1;
    for (int i : which) {
        const std::size_t r = static_cast<std::size_t>(i);
        for (std::size_t k = regions.first[r]; k < regions.last[r]; ++k) {
            bool repeated = false;
            for (std::size_t j = regions.same[k]; j != k && !repeated; j = regions.same[j])
                repeated = chosen[regions.edges[j].owner] != 0;
            if (repeated) continue;
            const FlatEdge& e = regions.edges[k];
            out.Append(new QVGeCurveSegment(e.start, e.end, e.arc, e.visible));
        }
    }
}

/// The minutes of sunlight of the patterns of shaded steps met so far (bit k of a pattern: step k
/// shades the point): the periods depend on nothing else, and most micro-regions share their
/// pattern with others. One a thread.
class SunlightByPattern {
public:
    explicit SunlightByPattern(std::size_t words) : words_(words) {}

    /// The minutes of `pattern` (words_ words), from `compute(pattern)` the first time it is met.
    template <class Compute>
    double Get(const std::uint64_t* pattern, const Compute& compute) {
        if (2 * (count_ + 1) > values_.size()) grow();
        std::size_t at = slot(pattern);
        if (!used_[at]) {
            used_[at] = 1;
            std::copy(pattern, pattern + words_, keys_.begin() + static_cast<std::ptrdiff_t>(at * words_));
            values_[at] = compute(pattern);
            ++count_;
        }
        return values_[at];
    }

private:
    std::size_t words_;
    std::size_t count_ = 0;
    std::vector<std::uint64_t> keys_;
    std::vector<double> values_;
    std::vector<char> used_;

    /// The slot that holds `pattern`, or the free slot where it goes.
    std::size_t slot(const std::uint64_t* pattern) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL;
        for (std::size_t w = 0; w < words_; ++w) {
            h ^= pattern[w];
            h *= 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
        }
        const std::size_t mask = values_.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(h) & mask;; at = (at + 1) & mask)
            if (!used_[at] || std::equal(pattern, pattern + words_, keys_.begin() + static_cast<std::ptrdiff_t>(at * words_)))
                return at;
    }
    void grow() {
        std::vector<std::uint64_t> keys;
        std::vector<double> values;
        std::vector<char> used;
        keys.swap(keys_), values.swap(values_), used.swap(used_);
        const std::size_t size = std::max<std::size_t>(64, 2 * values.size());
        keys_.assign(size * words_, 0);
        values_.assign(size, 0);
        used_.assign(size, 0);
        for (std::size_t k = 0; k < used.size(); ++k) {
            if (!used[k]) continue;
            const std::size_t at = slot(&keys[k * words_]);
            used_[at] = 1;
            std::copy(keys.begin() + static_cast<std::ptrdiff_t>(k * words_),
                      keys.begin() + static_cast<std::ptrdiff_t>((k + 1) * words_),
                      keys_.begin() + static_cast<std::ptrdiff_t>(at * words_));
            values_[at] = values[k];
        }
    }
};

/// Where the note goes: the lower left corner of the results, the box of the curves drawn for every
/// level (`curves`), or of the buildings' plan outlines when no level drew any; the origin when
/// there is neither.
AcGePoint3d note_corner(const std::vector<const QVGePoly2D*>& curves, TDPtrList<QVGePoly2D>& outlines) {
    bool found = false;
    TADSGePoint3d lo, hi;
    auto take = [&](const QVGePoly2D& outline) {
        TADSGePoint3d a, b;
        if (!outline.GetExtend(a, b)) return;
        lo = found ? MinPoint(lo, a) : a;
        hi = found ? MaxPoint(hi, b) : b;
        found = true;
    };
    for (const QVGePoly2D* curve : curves)
        if (curve) take(*curve);
    if (!found)
        for (int i = 0; i < outlines.Length(); ++i)
            if (const QVGePoly2D* outline = outlines[i]) take(*outline);
    return found ? AcGePoint3d(lo.x, lo.y, lo.z) : AcGePoint3d(0, 0, 0);
}

}  // namespace

detail::MicroRegionTimes& detail::micro_region_times() {
    static MicroRegionTimes times;
    return times;
}

void DrawMicroRegionCurves(TDPtrList<double>& levels, TDPtrList<QVGePoly2D>& outlines,
                           TDPtrList<TADSGePoint3d>& pairs, TDPtrList<TShadowSource>& obstructions,
                           const EqualHourSettings& s, AcDbObjectId layer) {
    const int step = std::max(s.step, kMinMicroStep);
    if (auto checked = CheckTimeSteps(s.start, s.end, step); !checked) {
        acutPrintf(L"\n%s", platform::win::widen(checked.error().message).c_str());
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    detail::MicroRegionTimes& times = detail::micro_region_times();
    times = {};
    auto mark = started;
    const int count = (s.end - s.start) / step + 1;

    std::vector<ShadowCaster> casters;
    for (int i = 0; i < outlines.Length() && i < pairs.Length(); ++i)
        casters.push_back({outlines[i], pairs[i]->x, pairs[i]->y});
    const SunPlace sun{s.longitude, s.latitude, s.declination};

    // Pass 1: the shadows of every step; their united boundaries (or, where a union fails, their
    // own segments) go into the pool that divides the plane.
    // The steps are found side by side, each into its own slot, and joined in time order.
    TStepShadowStore store;
    store.steps.resize(static_cast<std::size_t>(count));
    TDPtrList<QVGeCurveSegment> pool;
    std::vector<std::unique_ptr<AcDbRegion>> step_regions;
    bool every_step_united = true, sun_always_up = true;
    acutPrintf(L"\n ");
    {
        struct Step {
            std::unique_ptr<AcDbRegion> united;
            TDPtrList<QVGeCurveSegment> curves;
        };
        std::vector<Step> found(static_cast<std::size_t>(count));
        const int threads = insolar::core::EffectiveThreadCount(detail::grid_threads(), static_cast<std::size_t>(count));
        // A shadow reads its obstruction's faces by index, moving the list's cursor: every further
        // thread reads copies of its own.
        std::vector<TDPtrList<TShadowSource>> own(static_cast<std::size_t>(std::max(threads - 1, 0)));
        for (TDPtrList<TShadowSource>& copies : own)
            for (int o = 0; o < obstructions.Length(); ++o) {
                const TShadowSource* source = obstructions[o];
                std::unique_ptr<TShadowSource> copy;
                if (source) {
                    copy = std::make_unique<TShadowSource>();
                    source->ForEachItem([&](const QVGe3DFace* f) { copy->Append(f ? new QVGe3DFace(*f) : nullptr); });
                }
                copies.Append(copy.release());
            }
        auto job = [&](int worker, std::size_t k) {
            const double minute = s.start + static_cast<double>(k) * step;
            StepShadows& shadows = store.steps[k];
            shadows.Compute(minute, sun, casters, worker == 0 ? obstructions : own[static_cast<std::size_t>(worker - 1)],
                            s.height);
            Step& at = found[k];
            if (std::unique_ptr<AcDbRegion> united = unite_outlines(shadows); united && !united->isNull()) {
                VskExport2::Region2Curves(*united, at.curves);
                at.united = std::move(united);
            } else {
                for (const auto& outline : shadows.outlines) VskExport2::ExplodePoly2D(*outline, at.curves);
            }
        };
        // In slices of one step a thread: the break is tested and the meter moved step by step
        // before each slice.
        StatusBar bar(L"阴影轮廓", s.end - s.start);
        for (int from = 0; from < count; from += threads) {
            const int to = std::min(count, from + threads);
            for (int k = from; k < to; ++k) {
                if (acedUsrBrk()) return;
                acedSetStatusBarProgressMeterPos(k * step);
            }
            detail::watched_jobs(
                static_cast<std::size_t>(to - from), to - from,
                [&](int worker, std::size_t i) { job(worker, static_cast<std::size_t>(from) + i); }, [] { return true; });
        }
        for (int k = 0; k < count; ++k) {
            Step& at = found[static_cast<std::size_t>(k)];
            sun_always_up = sun_always_up && store.steps[static_cast<std::size_t>(k)].sun_up;
            pool.AppendList(at.curves);
            if (at.united) step_regions.push_back(std::move(at.united));
            else every_step_united = false;
        }
    }

    times.shadows = lap(mark);

    // One level of the whole period: the places with less are those in any shadow at any step. A
    // step with the sun down leaves every place short of it, so then the division decides.
    const bool full_period = levels.Length() == 1 && sun_always_up &&
                             round_half_away(*levels[0] * 60) == static_cast<double>(s.end - s.start);
    if (full_period && every_step_united && !step_regions.empty()) {
        {
            StatusBar bar(L"合并轮廓", static_cast<int>(step_regions.size()));
            for (std::size_t i = 1; i < step_regions.size() && every_step_united; ++i) {
                acedSetStatusBarProgressMeterPos(static_cast<int>(i));
                if (acedUsrBrk()) return;
                every_step_united = step_regions[0]->booleanOper(AcDb::kBoolUnite, step_regions[i].get()) == Acad::eOk;
            }
        }
        if (every_step_united) {
            step_regions[0]->setLayer(layer);
            if (!VskExport::AddToModelSpace(step_regions[0].get(), /*close=*/1).isNull()) step_regions[0].release();
            print_time(started);
            return;
        }
    }

    // The division of the plane by the pool, its passes on every core.
    TPushValue<int> echo(VskGeLib::g_bEchoSearch, 1);
    std::optional<nexcore::geo::NetworkThreadsScope> network_threads;
    network_threads.emplace(insolar::core::EffectiveThreadCount(detail::grid_threads(), static_cast<std::size_t>(1) << 20));
    TdRemoveDupCurves(pool, /*drop_short=*/0, /*overlaps=*/1);
    acutPrintf(L"\n划分微区...");
    TDPtrList<QVGeRegion> found;
    if (!search_regions(pool, /*with_outer=*/true, found)) return;
    std::vector<int> outside;
    GetOutsideRegions1(found, outside);
    // The micro-regions take their outlines over from the search's regions (only the outer
    // boundaries are read again).
    std::vector<char> is_outside(static_cast<std::size_t>(found.Length()), 0);
    for (int i : outside) is_outside[static_cast<std::size_t>(i)] = 1;
    TDPtrList<XBaseRegion> micro;
    for (int i = 0; i < found.Length(); ++i)
        if (!is_outside[static_cast<std::size_t>(i)]) micro.Append(new XBaseRegion(found[i]->TakeOutline()));
    if (!full_period) nest_parts(found, outside, micro);
    times.micro_regions = micro.Length();
    network_threads.reset();
    times.division = lap(mark);
    if (full_period) {
        for (int i : outside) {
            QVGePoly2D boundary(1);
            found[i]->CenterPoly2D(boundary);
            boundary.Reverse();
            boundary.Make(LAY_SUN_SHADOW);
        }
        print_time(started);
        return;
    }

    // The sunlight of every micro-region, from one point strictly inside it, on every core: the
    // regions in runs taken by the threads as they come free, the break tested and the meter moved
    // on the calling thread.
    const int n = micro.Length();
    std::vector<const XBaseRegion*> regions;
    regions.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) regions.push_back(micro[i]);
    const int threads = insolar::core::EffectiveThreadCount(detail::grid_threads(), static_cast<std::size_t>(n));
    // The point tests move the outlines' cursors: every further thread reads copies of its own,
    // made by that thread before its first test.
    std::vector<TStepShadowStore> copies(static_cast<std::size_t>(std::max(threads - 1, 0)));
    // Minutes of sunlight of each region; NaN where no inside point was found.
    std::vector<double> sunlight(static_cast<std::size_t>(n), std::nan(""));
    acutPrintf(L"\n求阴影次数...");
    {
        StatusBar bar(L"计算微区的日照时间", n);
        const int update = std::max(1, n / 100);
        const std::size_t words = (store.steps.size() + 63) / 64;
        // The minutes of a pattern of shaded steps, as the periods of those steps give them.
        auto minutes_of = [&](const std::uint64_t* shaded) {
            LitPeriods periods(s.start, s.end, step);
            for (std::size_t k = 0; k < store.steps.size(); ++k)
                periods.Add(store.steps[k].minute, ((shaded[k >> 6] >> (k & 63)) & 1) != 0);
            TTimeList list;
            periods.Finish(list);
            return s.rule == 1 ? list.GetLongestEffective() : list.GetTotalEffective();
        };
        std::vector<SunlightByPattern> memo(static_cast<std::size_t>(threads), SunlightByPattern(words));
        // A job takes a run of regions and tests their inside points step by step: one step's
        // shadows at a time stay in the cache.
        constexpr std::size_t kRun = 64;
        std::vector<std::vector<TADSGePoint3d>> points(static_cast<std::size_t>(threads));
        std::vector<std::vector<std::size_t>> which(static_cast<std::size_t>(threads));
        std::vector<std::vector<std::uint64_t>> patterns(static_cast<std::size_t>(threads));
        auto job = [&](int worker, std::size_t first, std::size_t last) {
            const std::size_t w = static_cast<std::size_t>(worker);
            if (worker > 0) {
                TStepShadowStore& copy = copies[w - 1];
                if (copy.steps.size() != store.steps.size()) {
                    copy.steps.clear();
                    copy.steps.reserve(store.steps.size());
                    for (const StepShadows& shadows : store.steps) copy.steps.push_back(shadows.Copy());
                }
            }
            const TStepShadowStore& own = worker == 0 ? store : copies[w - 1];
            std::vector<TADSGePoint3d>& at = points[w];
            std::vector<std::size_t>& held = which[w];
            at.clear();
            held.clear();
            for (std::size_t i = first; i < last; ++i) {
                TADSGePoint3d p;
                if (!regions[i]->GetInsidePoint(p)) continue;
                p.z = 0;
                at.push_back(p);
                held.push_back(i);
            }
            std::vector<std::uint64_t>& shaded = patterns[w];
            shaded.assign(at.size() * words, 0);
            for (std::size_t k = 0; k < own.steps.size(); ++k) {
                const StepShadows& shadows = own.steps[k];
                const std::uint64_t bit = std::uint64_t{1} << (k & 63);
                std::uint64_t* word = shaded.data() + (k >> 6);
                for (std::size_t j = 0; j < at.size(); ++j)
                    if (shadows.Shades(at[j])) word[j * words] |= bit;
            }
            for (std::size_t j = 0; j < at.size(); ++j)
                sunlight[held[j]] = memo[w].Get(shaded.data() + j * words, minutes_of);
        };
        // The break is tested and the meter moved once a hundredth of the regions, as the runs
        // are done (and the tests left over once all are).
        const std::size_t total = static_cast<std::size_t>(n);
        const std::size_t slices = (total + static_cast<std::size_t>(update) - 1) / static_cast<std::size_t>(update);
        std::atomic<std::size_t> done{0};
        std::size_t tested = 0;
        auto watch = [&] {
            const std::size_t reached = done.load();
            for (; tested < slices && tested * static_cast<std::size_t>(update) <= reached; ++tested) {
                if (acedUsrBrk()) return false;
                acedSetStatusBarProgressMeterPos(static_cast<int>(tested) * update);
            }
            return true;
        };
        const std::size_t runs = (total + kRun - 1) / kRun;
        const bool finished = detail::watched_jobs(
            runs, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), runs)),
            [&](int worker, std::size_t r) {
                const std::size_t first = r * kRun, last = std::min(total, first + kRun);
                job(worker, first, last);
                done += last - first;
            },
            watch);
        if (!finished) return;
        for (; tested < slices; ++tested) {
            if (acedUsrBrk()) return;
            acedSetStatusBarProgressMeterPos(static_cast<int>(tested) * update);
        }
    }
    std::vector<std::vector<int>> below(static_cast<std::size_t>(levels.Length()));
    for (int i = 0; i < n; ++i) {
        const double minutes = sunlight[static_cast<std::size_t>(i)];
        if (std::isnan(minutes)) continue;
        for (int l = 0; l < levels.Length(); ++l)
            if (*levels[l] * 60 - 1e-6 > minutes) below[static_cast<std::size_t>(l)].push_back(i);
    }

    times.sunlight = lap(mark);

    // Per level, the micro-regions below it merge into polygons: their shared edges go, and the
    // outlines of their unions remain. The levels are merged side by side (at most four at a time:
    // each holds the edges of all its micro-regions), then drawn in order.
    acutPrintf(L"\n合并微区...\n");
    struct Merged {
        std::vector<QVGePoly2D> polygons;
        bool failed = false;
    };
    std::vector<Merged> merges(static_cast<std::size_t>(levels.Length()));
    const RegionEdges region_edges(regions, threads);
    // The searches of the levels spread their passes over the cores as well.
    const nexcore::geo::NetworkThreadsScope merge_threads(threads);
    detail::watched_jobs(
        merges.size(), std::min(4, insolar::core::EffectiveThreadCount(detail::grid_threads(), merges.size())),
        [&](int, std::size_t l) {
            // The holes' edges go with the region: they cancel against the nested parts that are
            // below the level as well, and outline the others.
            TDPtrList<QVGeCurveSegment> edges;
            shared_edges_left_out(below[l], region_edges, edges);
            TdSpecialRemoveDupCurve(edges);
            TDPtrList<QVGeRegion> merged;
            if (!find_regions(edges, /*with_outer=*/false, merged)) {
                merges[l].failed = true;
                return;
            }
            RemoveDupRegions(merged);
            for (int i = 0; i < merged.Length(); ++i) {
                QVGePoly2D polygon(1);
                merged[i]->CenterPoly2D(polygon);
                polygon.Compress(true);
                merges[l].polygons.push_back(std::move(polygon));
            }
        },
        [] { return true; });
    const TSunStdSet* standard = GetCurSunStd();
    std::vector<const QVGePoly2D*> drawn;
    for (int l = 0; l < levels.Length(); ++l) {
        const double level = *levels[l];
        const Merged& merged = merges[static_cast<std::size_t>(l)];
        if (merged.failed) {
            acutPrintf(L"\n发生例外情况!");
            return;
        }
        TPickEntSet group;
        for (const QVGePoly2D& polygon : merged.polygons) {
            auto pline = std::make_unique<AcDbPolyline>();
            if (!VskExport2::PolyConvert(polygon, pline.get())) continue;
            pline->setColorIndex(static_cast<std::int16_t>(standard ? standard->ColorTable.GetColorIndex(level) : 256));
            pline->setLayer(layer);
            const AcDbObjectId id = VskExport::AddToModelSpace(pline.get(), /*close=*/0);
            if (id.isNull()) continue;
            AcDbPolyline* added = pline.release();
            WriteEqualHourAttribute(*added, level, s.rule);
            added->close();
            group += TEntitySet(id);
            drawn.push_back(&polygon);
        }
        group.MakeUnnamedGroup();
    }
    times.merge = lap(mark);
    print_time(started);
    // Beside the analysed area, as the fitting method writes it at its grid's corner: its top left
    // at the lower left corner of the curves drawn (of the buildings when none was). Not at the
    // origin: on a site in survey coordinates that would stretch the drawing's extents thousands of
    // kilometres, and near the origin the note would lie on a building.
    AddReferenceNote(note_corner(drawn, outlines), /*attachment=*/1, /*pageWidth=*/100);
}

}  // namespace insolar::analysis
