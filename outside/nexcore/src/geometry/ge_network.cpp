// Networks of curves: splitting at crossings, removing repeats, and tracing the regions and outer
// outlines they enclose. End points are snapped into clusters (any two within the tolerance share
// one node), and faces are traced on the planar graph by turning at each node to the neighbouring
// edge in angular order, so near-coincident ends cannot leave gaps.
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"

#include "ge_internal.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/network_threads.h"
#include "platform/host/acstatus.h"
#include "platform/host/memory_policy.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <type_traits>
#include <thread>

using namespace nexcore::geo;

namespace {
/// The large arrays of a network pass: in 2 MiB pages of their own from a few megabytes on.
template <class T>
using Array = std::vector<T, platform::host::LargeArrayAllocator<T>>;
using Segs = Array<QVGeCurveSegment>;

std::atomic<int> g_network_threads{1};

/// Runs work(chunk, begin, end) for `chunks` consecutive runs of the `count` items, on up to
/// NetworkThreads() threads (the calling one too) that take the next run as they finish one. An
/// exception of a run is thrown on once every thread is joined.
template <class F>
void in_chunks(std::size_t count, std::size_t chunks, F work) {
    chunks = std::max<std::size_t>(1, std::min(chunks, count));
    const std::size_t threads =
        std::min<std::size_t>(chunks, static_cast<std::size_t>(std::clamp(g_network_threads.load(), 1, 256)));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failed;
    std::mutex failing;
    auto run = [&] {
        for (std::size_t c; (c = next++) < chunks;) {
            try {
                work(c, count * c / chunks, count * (c + 1) / chunks);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failing);
                if (!failed) failed = std::current_exception();
                next = chunks;
            }
        }
    };
    Array<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(run);
    run();
    for (std::thread& t : pool) t.join();
    if (failed) std::rethrow_exception(failed);
}

/// How many runs a pass of `count` items is cut into: a few a thread, one when threads would not pay.
std::size_t chunk_count(std::size_t count) {
    const int threads = g_network_threads.load();
    return threads > 1 && count >= 4096 ? static_cast<std::size_t>(threads) * 4 : 1;
}

Segs take_all(TDPtrList<QVGeCurveSegment>& list) {
    Segs out;
    out.reserve(static_cast<std::size_t>(list.Length()));
    for (int i = 0; i < list.Length(); ++i) {
        // The cursor of the list makes walking it in order linear; the const access starts over.
        const QVGeCurveSegment& s = *list[i];
        if (s.Is(QVGeCurveSegment::kCircle)) {
            // A full circle becomes two half arcs, so every curve has two distinct ends.
            TADSGePoint3d c = s.Center();
            double r = s.Radius();
            TADSGePoint3d e(c.x + r, c.y, c.z), w(c.x - r, c.y, c.z);
            out.emplace_back(e, w, std::numbers::pi);
            out.emplace_back(w, e, std::numbers::pi);
        } else {
            out.push_back(s);
        }
    }
    return out;
}

void give_back(TDPtrList<QVGeCurveSegment>& list, const Segs& segs) {
    list.Reset();
    for (const QVGeCurveSegment& s : segs) list.Append(new QVGeCurveSegment(s));
}

struct Box {
    double x0, y0, x1, y1;
};

Box box_of(const QVGeCurveSegment& s, double pad) {
    TADSGePoint3d lo = MinPoint(s.StartPoint(), s.EndPoint()), hi = MaxPoint(s.StartPoint(), s.EndPoint());
    if (!s.Is(QVGeCurveSegment::kLine)) {
        TADSGePoint3d c = s.Center();
        double r = s.Radius();
        lo = MinPoint(lo, TADSGePoint3d(c.x - r, c.y - r, 0));
        hi = MaxPoint(hi, TADSGePoint3d(c.x + r, c.y + r, 0));
    }
    return {lo.x - pad, lo.y - pad, hi.x + pad, hi.y + pad};
}

/// Boxes listed by the cells of a uniform grid that they touch, so that the boxes near one are
/// found without testing every box whose x range meets it. The cells are squares from the lower
/// left corner of all boxes; the items of cell c are items[start[c]] .. items[start[c + 1] - 1],
/// in ascending box index.
class CellIndex {
public:
    /// `side`: the cells' side; 0 takes the median of the boxes' larger sides. The cells are made
    /// larger when there would be more than a few per box.
    explicit CellIndex(const Array<Box>& boxes, double side = 0) : boxes_(boxes) {
        if (boxes.empty()) return;
        x0_ = boxes[0].x0, y0_ = boxes[0].y0;
        double x1 = boxes[0].x1, y1 = boxes[0].y1;
        for (const Box& b : boxes) {
            x0_ = std::min(x0_, b.x0), y0_ = std::min(y0_, b.y0);
            x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
        }
        if (side <= 0) {
            Array<double> sizes;
            sizes.reserve(boxes.size());
            for (const Box& b : boxes) sizes.push_back(std::max(b.x1 - b.x0, b.y1 - b.y0));
            std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
            side = sizes[sizes.size() / 2];
        }
        const double w = x1 - x0_, h = y1 - y0_, most = 2.0 * static_cast<double>(boxes.size()) + 16;
        if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(side)) {
            columns_ = rows_ = 1, side_ = 1;
        } else {
            side = std::max({side, w / 4096, h / 4096, 1e-9});
            while ((w / side + 1) * (h / side + 1) > most) side *= 1.5;
            side_ = side;
            columns_ = static_cast<int>(w / side) + 1, rows_ = static_cast<int>(h / side) + 1;
        }
        // Long slanting boxes among small ones would each fill many cells and meet one another in
        // all of them: then the index is not made (see usable()).
        double listed = 0;
        for (const Box& b : boxes) {
            listed += (static_cast<double>(column(b.x1) - column(b.x0)) + 1) * (static_cast<double>(row(b.y1) - row(b.y0)) + 1);
            if (listed > 8.0 * static_cast<double>(boxes.size()) + 1024) return;
        }
        start_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) + 1, 0);
        for (const Box& b : boxes) each_cell(b, [&](std::size_t c) { ++start_[c + 1]; });
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        items_.resize(start_.back());
        Array<std::size_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t k = 0; k < boxes.size(); ++k) each_cell(boxes[k], [&](std::size_t c) { items_[fill[c]++] = k; });
    }
    /// Calls visit(i, j), i < j, once for every two boxes that overlap (their edges included) in
    /// the cells `from_cell` to `to_cell` - 1: in the cell that holds the lower left corner of
    /// their overlap.
    template <class F>
    void each_overlap(std::size_t from_cell, std::size_t to_cell, F visit) const {
        for (std::size_t c = from_cell; c < to_cell && c + 1 < start_.size(); ++c) {
            const std::size_t from = start_[c], to = start_[c + 1];
            for (std::size_t x = from; x < to; ++x) {
                const std::size_t i = items_[x];
                const Box& a = boxes_[i];
                for (std::size_t y = x + 1; y < to; ++y) {
                    const std::size_t j = items_[y];
                    const Box& b = boxes_[j];
                    if (b.x0 > a.x1 || a.x0 > b.x1 || b.y0 > a.y1 || a.y0 > b.y1) continue;
                    if (cell(std::max(a.x0, b.x0), std::max(a.y0, b.y0)) == c) visit(i, j);
                }
            }
        }
    }
    std::size_t cells() const { return start_.empty() ? 0 : start_.size() - 1; }
    /// The number of cells under `b`.
    double cells_under(const Box& b) const {
        return (static_cast<double>(column(b.x1) - column(b.x0)) + 1) * (static_cast<double>(row(b.y1) - row(b.y0)) + 1);
    }
    /// False when the boxes would fill too many cells for the index to pay (it is then empty).
    bool usable() const { return !start_.empty() || boxes_.empty(); }
    /// Calls visit(k) for the boxes listed in the cells that `b` touches (a box in several of them
    /// comes once per cell).
    template <class F>
    void each_near(const Box& b, F visit) const {
        if (start_.empty()) return;
        each_cell(b, [&](std::size_t c) {
            for (std::size_t x = start_[c]; x < start_[c + 1]; ++x) visit(items_[x]);
        });
    }

private:
    int column(double x) const {
        const double f = (x - x0_) / side_;
        if (!(f >= 0)) return 0;
        return f >= columns_ ? columns_ - 1 : static_cast<int>(f);
    }
    int row(double y) const {
        const double f = (y - y0_) / side_;
        if (!(f >= 0)) return 0;
        return f >= rows_ ? rows_ - 1 : static_cast<int>(f);
    }
    std::size_t cell(double x, double y) const {
        return static_cast<std::size_t>(row(y)) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column(x));
    }
    template <class F>
    void each_cell(const Box& b, F f) const {
        const int c0 = column(b.x0), c1 = column(b.x1), r0 = row(b.y0), r1 = row(b.y1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                f(static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c));
    }
    const Array<Box>& boxes_;
    double x0_ = 0, y0_ = 0, side_ = 1;
    int columns_ = 0, rows_ = 0;
    Array<std::size_t> start_, items_;
};

/// Parameter (0..1 along the run) of a point known to lie on the segment's line or circle.
double param_of(const QVGeCurveSegment& s, const TADSGePoint3d& p) {
    if (s.Is(QVGeCurveSegment::kLine)) {
        double dx = s.EndPoint().x - s.StartPoint().x, dy = s.EndPoint().y - s.StartPoint().y;
        double l2 = dx * dx + dy * dy;
        return l2 > 0 ? ((p.x - s.StartPoint().x) * dx + (p.y - s.StartPoint().y) * dy) / l2 : 0;
    }
    TADSGePoint3d c = s.Center();
    double a0 = plan_angle(c, s.StartPoint()), a = plan_angle(c, p), arc = s.GetArcAngle();
    double d = arc >= 0 ? wrap_2pi(a - a0) : wrap_2pi(a0 - a);
    // Points just before the start wrap round to almost 2pi: take them as negative.
    if (d > std::fabs(arc) && d - std::fabs(arc) > kTwoPi - d) d -= kTwoPi;
    return d / std::fabs(arc);
}

/// Plan distance from p to the segment.
double dist_to(const QVGeCurveSegment& s, const TADSGePoint3d& p) {
    double t = std::clamp(param_of(s, p), 0.0, 1.0);
    if (s.Is(QVGeCurveSegment::kLine)) return plan_dist(p, s.PointAt(t));
    double on = std::fabs(plan_dist(s.Center(), p) - s.Radius());
    double tr = param_of(s, p);
    if (tr >= 0 && tr <= 1) return on;
    return std::min(plan_dist(p, s.StartPoint()), plan_dist(p, s.EndPoint()));
}

/// At most two points, kept in place (no allocation per pair of curves).
struct TwoPoints {
    TADSGePoint3d at[2];
    int n = 0;
    void push_back(const TADSGePoint3d& p) { at[n++] = p; }
    template <class... A>
    void emplace_back(A&&... a) {
        at[n++] = TADSGePoint3d(std::forward<A>(a)...);
    }
    const TADSGePoint3d* begin() const { return at; }
    const TADSGePoint3d* end() const { return at + n; }
};

/// Crossing points of the lines or circles carrying a and b (candidates; callers filter).
TwoPoints carrier_crossings(const QVGeCurveSegment& a, const QVGeCurveSegment& b) {
    TwoPoints pts;
    bool la = a.Is(QVGeCurveSegment::kLine), lb = b.Is(QVGeCurveSegment::kLine);
    if (la && lb) {
        TADSGePoint3d at;
        if (QVGeLine(a.StartPoint(), a.EndPoint()).Intersection(QVGeLine(b.StartPoint(), b.EndPoint()), at)) pts.push_back(at);
    } else if (la || lb) {
        const QVGeCurveSegment& line = la ? a : b;
        const QVGeCurveSegment& arc = la ? b : a;
        TADSGePoint3d p1, p2;
        int n = QVGeLine(line.StartPoint(), line.EndPoint()).Intersection(QVGeCircle(arc.Center(), arc.Radius()), p1, p2);
        if (n >= 1) pts.push_back(p1);
        if (n == 2) pts.push_back(p2);
    } else {
        TADSGePoint3d c1 = a.Center(), c2 = b.Center();
        double r1 = a.Radius(), r2 = b.Radius(), d = plan_dist(c1, c2);
        if (d > 0 && d <= r1 + r2 && d >= std::fabs(r1 - r2)) {
            double x = (d * d + r1 * r1 - r2 * r2) / (2 * d);
            double h = std::sqrt(std::max(0.0, r1 * r1 - x * x));
            double ux = (c2.x - c1.x) / d, uy = (c2.y - c1.y) / d;
            pts.emplace_back(c1.x + ux * x - uy * h, c1.y + uy * x + ux * h, c1.z);
            if (h > 0) pts.emplace_back(c1.x + ux * x + uy * h, c1.y + uy * x - ux * h, c1.z);
        }
    }
    return pts;
}

/// The piece of s between parameters t0 and t1.
QVGeCurveSegment piece_of(const QVGeCurveSegment& s, double t0, double t1) {
    return QVGeCurveSegment(s.PointAt(t0), s.PointAt(t1), s.GetArcAngle() * (t1 - t0), s.IsVisible());
}

/// A hash of grid cells and of pairs of node ids.
struct PairHash {
    std::size_t operator()(const std::pair<long long, long long>& c) const {
        unsigned long long h = static_cast<unsigned long long>(c.first) * 0x9E3779B97F4A7C15ULL +
                               static_cast<unsigned long long>(c.second);
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

/// True when p and q lie within tol of each other in plan: plan_dist(p, q) <= tol, the distance
/// worked out only when neither coordinate alone is further apart (it is never less than either).
bool within(const TADSGePoint3d& p, const TADSGePoint3d& q, double tol) {
    if (std::fabs(p.x - q.x) > tol || std::fabs(p.y - q.y) > tol) return false;
    return plan_dist(p, q) <= tol;
}

/// Clusters of points: any two within tol end up in one cluster. The points are binned in a grid
/// of cell size tol, each cell's points chained through `next_` from the cell's slot in an
/// open-addressing table. A point at the very place (in plan) of one in the chain of its cell joins
/// that one's cluster and stays out of the chain: its neighbours are that point's.
class PointClusters {
public:
    explicit PointClusters(double tol, std::size_t expected = 0) : tol_(tol > 0 ? tol : 1e-12) {
        pts_.reserve(expected);
        parent_.reserve(expected);
        next_.reserve(expected);
    }
    int add(const TADSGePoint3d& p) {
        int id = static_cast<int>(pts_.size());
        pts_.push_back(p);
        parent_.push_back(id);
        if (2 * (used_ + 1) > slots_.size()) grow();
        auto cx = cell(p.x), cy = cell(p.y);
        Slot& own = slots_[find(cx, cy)];
        for (int other = own.head; other >= 0; other = next_[static_cast<std::size_t>(other)]) {
            const TADSGePoint3d& q = pts_[static_cast<std::size_t>(other)];
            if (q.x == p.x && q.y == p.y) {
                parent_[static_cast<std::size_t>(id)] = root(other);
                next_.push_back(-1);
                return id;
            }
        }
        for (long long i = cx - 1; i <= cx + 1; ++i)
            for (long long j = cy - 1; j <= cy + 1; ++j) {
                const Slot& slot = slots_[find(i, j)];
                if (slot.head < 0) continue;
                for (int other = slot.head; other >= 0; other = next_[static_cast<std::size_t>(other)])
                    if (within(pts_[static_cast<std::size_t>(other)], p, tol_)) unite(other, id);
            }
        Slot& home = slots_[find(cx, cy)];
        if (home.head < 0) home.x = cx, home.y = cy, ++used_;
        next_.push_back(home.head);
        home.head = id;
        return id;
    }
    int root(int i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    const TADSGePoint3d& point(int i) { return pts_[root(i)]; }
    /// One more than the largest point id.
    int size() const { return static_cast<int>(pts_.size()); }

private:
    struct Slot {
        long long x = 0, y = 0;
        int head = -1;   // -1: free
    };
    long long cell(double v) const { return static_cast<long long>(std::floor(v / tol_)); }
    /// The slot of cell (x, y), or the free slot where it would go.
    std::size_t find(long long x, long long y) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = PairHash()({x, y}) & mask;
        while (slots_[at].head >= 0 && (slots_[at].x != x || slots_[at].y != y)) at = (at + 1) & mask;
        return at;
    }
    void grow() {
        Array<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.head >= 0) slots_[find(s.x, s.y)] = s;
    }
    void unite(int a, int b) {
        a = root(a);
        b = root(b);
        if (a != b) parent_[std::max(a, b)] = std::min(a, b);   // the earliest point represents
    }
    double tol_;
    Array<TADSGePoint3d> pts_;
    Array<int> parent_, next_;
    Array<Slot> slots_;
    std::size_t used_ = 0;
};

/// Ids of the ends of a network whose ends are snapped already (split_network's pieces: the ends
/// at one place in plan are one point, and ends at different places lie further apart than the
/// tolerance): the clusters that PointClusters would form there, found by one look-up a point
/// instead of one a neighbouring cell. The first point of a place stands for it.
class PlaceIds {
public:
    explicit PlaceIds(std::size_t expected) {
        root_.reserve(expected);
        std::size_t size = 64;
        while (size < 2 * expected) size *= 2;
        slots_.resize(size);
    }
    int add(const TADSGePoint3d& p) {
        const int id = static_cast<int>(root_.size());
        if (2 * (used_ + 1) > slots_.size()) grow();
        Slot& slot = slots_[find(p.x, p.y)];
        if (slot.id < 0) {
            slot = {p.x, p.y, id};
            ++used_;
        }
        root_.push_back(slot.id);
        return id;
    }
    int root(int i) const { return root_[static_cast<std::size_t>(i)]; }
    /// One more than the largest point id.
    int size() const { return static_cast<int>(root_.size()); }
    /// The hash of a place, as the slots are found by it (the high bits are free for other uses).
    static std::size_t hash(const TADSGePoint3d& p) { return PairHash()({bits(p.x), bits(p.y)}) >> 32; }

private:
    struct Slot {
        double x = 0, y = 0;
        int id = -1;   // -1: free
    };
    static long long bits(double v) {
        long long b;
        v += 0.0;   // -0 and 0 are one place
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    /// The slot of the place (x, y), or the free slot where it would go.
    std::size_t find(double x, double y) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = PairHash()({bits(x), bits(y)}) & mask;
        while (slots_[at].id >= 0 && !(slots_[at].x == x && slots_[at].y == y)) at = (at + 1) & mask;
        return at;
    }
    void grow() {
        Array<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.id >= 0) slots_[find(s.x, s.y)] = s;
    }
    Array<int> root_;
    Array<Slot> slots_;
    std::size_t used_ = 0;
};

/// For every one of `n` points (point(i)), the index of the first point at its place in plan, as
/// PlaceIds gives it. With network threads the places are shared out by their hash: each run finds
/// the first points of its share, walking the points in order.
template <class At>
Array<int> first_at_place(std::size_t n, At point) {
    Array<int> first(n);
    const std::size_t chunks = chunk_count(n);
    // One table of point ids, at most half full, cut into as many ranges as runs: a place goes to the
    // range of its home slot and is probed for within that range alone.
    std::size_t shares = 1, size = 64;
    while (shares < static_cast<std::size_t>(std::clamp(g_network_threads.load(), 1, 256))) shares *= 2;
    while (size < 2 * n || size < 64 * shares) size *= 2;
    const std::size_t range = size / shares;
    Array<unsigned> home;
    Array<std::size_t> per_share(shares, 0);
    if (chunks > 1) {
        home.resize(n);
        Array<Array<std::size_t>> counts(chunks, Array<std::size_t>(shares, 0));
        in_chunks(n, chunks, [&](std::size_t chunk, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                home[i] = static_cast<unsigned>(PlaceIds::hash(point(i)) & (size - 1));
                ++counts[chunk][home[i] / range];
            }
        });
        for (const auto& c : counts)
            for (std::size_t s = 0; s < shares; ++s) per_share[s] += c[s];
    }
    // A range that could fill (places crowding into one share) has the points walked on one thread.
    const bool side_by_side = chunks > 1 && *std::max_element(per_share.begin(), per_share.end()) < range / 2 + 1;
    if (!side_by_side) {
        PlaceIds ids(n);
        for (std::size_t i = 0; i < n; ++i) first[i] = ids.root(ids.add(point(i)));
        return first;
    }
    Array<int> slots(size, -1);
    in_chunks(shares, shares, [&](std::size_t, std::size_t own, std::size_t) {
        const std::size_t lo = own * range;
        for (std::size_t i = 0; i < n; ++i) {
            if (home[i] / range != own) continue;
            const TADSGePoint3d& p = point(i);
            std::size_t at = home[i];
            for (;;) {
                const int id = slots[at];
                if (id < 0) {
                    slots[at] = first[i] = static_cast<int>(i);
                    break;
                }
                const TADSGePoint3d& q = point(static_cast<std::size_t>(id));
                if (q.x == p.x && q.y == p.y) {
                    first[i] = id;
                    break;
                }
                at = lo + (at + 1 - lo) % range;
            }
        }
    });
    return first;
}

/// item(i) of every i < n that keep(i) accepts, in order: counted and copied in runs side by side.
template <class T, class Keep, class Item>
Array<T> kept_in_order(std::size_t n, Keep keep, Item item) {
    const std::size_t chunks = chunk_count(n);
    Array<std::size_t> start(chunks + 1, 0);
    in_chunks(n, chunks, [&](std::size_t chunk, std::size_t from, std::size_t to) {
        std::size_t count = 0;
        for (std::size_t i = from; i < to; ++i) count += keep(i) ? 1 : 0;
        start[chunk + 1] = count;
    });
    for (std::size_t c = 0; c < chunks; ++c) start[c + 1] += start[c];
    Array<T> out;
    out.reserve(start[chunks]);
    if (chunks <= 1) {
        for (std::size_t i = 0; i < n; ++i)
            if (keep(i)) out.push_back(item(i));
        return out;
    }
    // Every item is made in its place: the array takes the right size before the runs fill it.
    out.resize(start[chunks]);
    in_chunks(n, chunks, [&](std::size_t chunk, std::size_t from, std::size_t to) {
        std::size_t at = start[chunk];
        for (std::size_t i = from; i < to; ++i)
            if (keep(i)) out[at++] = item(i);
    });
    return out;
}

/// The position of every index in `order` (a permutation).
Array<std::size_t> ranks(const Array<std::size_t>& order) {
    Array<std::size_t> rank(order.size());
    for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
    return rank;
}

/// The runs one after the other.
Segs joined(Array<Segs>& runs) {
    if (runs.size() == 1) return std::move(runs[0]);
    Array<std::size_t> start(runs.size() + 1, 0);
    for (std::size_t r = 0; r < runs.size(); ++r) start[r + 1] = start[r] + runs[r].size();
    Segs out(start.back());
    in_chunks(runs.size(), runs.size(), [&](std::size_t, std::size_t r, std::size_t) {
        std::copy(runs[r].begin(), runs[r].end(), out.begin() + static_cast<std::ptrdiff_t>(start[r]));
        Segs().swap(runs[r]);
    });
    return out;
}

/// Calls visit(chunk, a, b) for every two boxes that overlap (edges included), a the one earlier in
/// `order` (the boxes by their left sides), in `chunks` runs side by side on the network threads:
/// through a grid of cells, or where that does not pay by a sweep along the order.
template <class F>
void each_overlap_in_runs(const Array<Box>& boxes, const Array<std::size_t>& order, std::size_t chunks,
                          F visit) {
    const Array<std::size_t> rank = ranks(order);
    const CellIndex grid(boxes);
    if (grid.usable()) {
        in_chunks(grid.cells(), chunks, [&](std::size_t chunk, std::size_t from, std::size_t to) {
            grid.each_overlap(from, to, [&](std::size_t i, std::size_t j) {
                const std::size_t a = rank[i] < rank[j] ? i : j;
                visit(chunk, a, a == i ? j : i);
            });
        });
        return;
    }
    // The boxes in the order, side by side in memory: the sweep reads them one after the other.
    Array<Box> sorted(order.size());
    in_chunks(order.size(), chunk_count(order.size()), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t oi = from; oi < to; ++oi) sorted[oi] = boxes[order[oi]];
    });
    in_chunks(order.size(), chunks, [&](std::size_t chunk, std::size_t from, std::size_t to) {
        for (std::size_t oi = from; oi < to; ++oi) {
            const Box& a = sorted[oi];
            for (std::size_t oj = oi + 1; oj < sorted.size(); ++oj) {
                const Box& b = sorted[oj];
                if (b.x0 > a.x1) break;
                if (b.y0 > a.y1 || b.y1 < a.y0) continue;
                visit(chunk, order[oi], order[oj]);
            }
        }
    });
}

/// The pieces of every curve of `in` between its cuts (parameters, any order), pieces no longer
/// than `tol` left out.
Segs cut_at(const Segs& in, Array<Array<double>>& cuts, double tol) {
    const std::size_t chunks = chunk_count(in.size());
    Array<Segs> runs(chunks);
    in_chunks(in.size(), chunks, [&](std::size_t chunk, std::size_t from, std::size_t to) {
        Segs& pieces = runs[chunk];
        std::size_t most = to - from;
        for (std::size_t k = from; k < to; ++k) most += cuts[k].size();
        pieces.reserve(most);
        for (std::size_t k = from; k < to; ++k) {
            Array<double>& t = cuts[k];
            t.push_back(0);
            t.push_back(1);
            std::sort(t.begin(), t.end());
            for (std::size_t i = 0; i + 1 < t.size(); ++i)
                if ((t[i + 1] - t[i]) * in[k].GetLength() > tol) pieces.push_back(piece_of(in[k], t[i], t[i + 1]));
        }
    });
    return joined(runs);
}

/// Keeps the first point of each place (in plan) of `points`, in their order, and true; false,
/// with `points` as they were, when two points at one place differ in height (or in the sign of a
/// zero).
bool distinct_places(Array<TADSGePoint3d>& points) {
    const Array<int> first = first_at_place(points.size(), [&](std::size_t i) -> const TADSGePoint3d& { return points[i]; });
    // Which one stands for a place would matter: a height or a sign of zero apart.
    std::atomic<bool> mixed{false};
    in_chunks(points.size(), chunk_count(points.size()), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && !mixed; ++i) {
            const TADSGePoint3d &p = points[i], &q = points[static_cast<std::size_t>(first[i])];
            if (!(q.z == p.z) || std::signbit(q.x) != std::signbit(p.x) || std::signbit(q.y) != std::signbit(p.y)) mixed = true;
        }
    });
    if (mixed) return false;
    Array<TADSGePoint3d> kept = kept_in_order<TADSGePoint3d>(
        points.size(), [&](std::size_t i) { return first[i] == static_cast<int>(i); },
        [&](std::size_t i) -> const TADSGePoint3d& { return points[i]; });
    points.swap(kept);
    return true;
}

/// Cuts every piece at the nodes (ends of pieces) that lie within tol of its run, the new ends taking
/// the nodes' own points. Crossings and touching ends cut their curves, but a node can still come to
/// lie beside a curve without meeting it: where a line leaves a flat run of chords almost
/// tangentially it passes within tol of the next vertices, and snapping moves ends by up to tol. A
/// curve left running past such a node would overlap or cross the pieces ending there, and the faces
/// traced on either side would leak into each other.
Segs cut_at_nodes(Segs in, double tol) {
    Array<TADSGePoint3d> nodes(2 * in.size());
    in_chunks(in.size(), chunk_count(in.size()), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) nodes[2 * k] = in[k].StartPoint(), nodes[2 * k + 1] = in[k].EndPoint();
    });
    // The nodes once each place (in plan); a piece takes its nodes in the order of x, then y.
    auto by_x = [](const TADSGePoint3d& a, const TADSGePoint3d& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    if (!distinct_places(nodes)) {
        // Two heights at one place: the first of the sorted run stands for it.
        std::sort(nodes.begin(), nodes.end(), by_x);
        nodes.erase(std::unique(nodes.begin(), nodes.end(),
                                [](const TADSGePoint3d& a, const TADSGePoint3d& b) { return a.x == b.x && a.y == b.y; }),
                    nodes.end());
    }
    // The nodes by cells of about the pieces' size; a piece's nodes are read from the cells under
    // its box and taken in the nodes' order.
    Array<Box> points;
    points.reserve(nodes.size());
    for (const TADSGePoint3d& p : nodes) points.push_back({p.x, p.y, p.x, p.y});
    double side = 0;
    {
        Array<double> sizes;
        sizes.reserve(in.size());
        for (const QVGeCurveSegment& s : in) {
            const Box b = box_of(s, tol);
            sizes.push_back(std::max(b.x1 - b.x0, b.y1 - b.y0));
        }
        if (!sizes.empty()) {
            std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
            side = sizes[sizes.size() / 2];
        }
    }
    std::optional<CellIndex> cells;
    cells.emplace(points, side);
    // Long slanting pieces would read many cells: then the nodes in order of x, each piece reading
    // the strip under its box.
    double read = 0;
    for (const QVGeCurveSegment& s : in) read += cells->cells_under(box_of(s, tol));
    const bool strips = read > 8.0 * static_cast<double>(in.size() + nodes.size()) + 1024;
    if (strips) std::sort(nodes.begin(), nodes.end(), by_x);
    const std::size_t chunks = chunk_count(in.size());
    Array<Segs> runs(chunks);
    in_chunks(in.size(), chunks, [&](std::size_t chunk, std::size_t first, std::size_t last) {
        Array<std::size_t> near;
        Segs& out = runs[chunk];
        out.reserve(last - first);
        Array<std::pair<double, TADSGePoint3d>> cuts;
        for (std::size_t at_piece = first; at_piece < last; ++at_piece) {
            const QVGeCurveSegment& s = in[at_piece];
            const Box box = box_of(s, tol);
            const double len = s.GetLength();
            cuts.clear();
            near.clear();
            if (strips) {
                auto at = std::lower_bound(nodes.begin(), nodes.end(), TADSGePoint3d(box.x0, -HUGE_VAL, 0), by_x);
                for (; at != nodes.end() && at->x <= box.x1; ++at)
                    if (at->y >= box.y0 && at->y <= box.y1) near.push_back(static_cast<std::size_t>(at - nodes.begin()));
            } else {
                cells->each_near(box, [&](std::size_t k) {
                    const TADSGePoint3d& p = nodes[k];
                    if (p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1) near.push_back(k);
                });
                std::sort(near.begin(), near.end(), [&](std::size_t a, std::size_t b) { return by_x(nodes[a], nodes[b]); });
            }
            for (std::size_t k : near) {
                const TADSGePoint3d& p = nodes[k];
                if (plan_dist(p, s.StartPoint()) <= tol || plan_dist(p, s.EndPoint()) <= tol || dist_to(s, p) > tol) continue;
                const double t = param_of(s, p);
                if (t * len > tol && (1 - t) * len > tol) cuts.emplace_back(t, p);
            }
            if (cuts.empty()) {
                out.push_back(s);
                continue;
            }
            std::sort(cuts.begin(), cuts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            double t0 = 0;
            TADSGePoint3d from = s.StartPoint();
            cuts.emplace_back(1.0, s.EndPoint());
            for (const auto& [t, p] : cuts) {
                if (plan_dist(from, p) > tol) {
                    out.emplace_back(from, p, s.GetArcAngle() * (t - t0), s.IsVisible());
                    from = p;
                    t0 = t;
                }
            }
        }
    });
    // What the pieces are read from goes first: the joined pieces may take its place.
    cells.reset();
    Array<Box>().swap(points);
    Segs().swap(in);
    Array<TADSGePoint3d>().swap(nodes);
    return joined(runs);
}

/// The cluster of every point of `points` as PointClusters gives it: the index of its cluster's
/// earliest point. The clusters are the connected parts of the relation "within tol", so they and
/// their earliest points do not depend on the order in which the close pairs are found: with
/// network threads the points are clustered in strips of cell columns side by side, each strip
/// with the column just before it, and the strips' clusters are then joined.
Array<int> cluster_roots(const Array<TADSGePoint3d>& points, double tol) {
    const std::size_t n = points.size();
    Array<int> root(n);
    const std::size_t chunks = chunk_count(n);
    if (chunks <= 1) {
        PointClusters clusters(tol, n);
        for (const TADSGePoint3d& p : points) clusters.add(p);
        for (std::size_t i = 0; i < n; ++i) root[i] = clusters.root(static_cast<int>(i));
        return root;
    }
    // Columns as PointClusters bins them.
    const double side = tol > 0 ? tol : 1e-12;
    Array<long long> columns(n);
    in_chunks(n, chunks, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) columns[i] = static_cast<long long>(std::floor(points[i].x / side));
    });
    // The strips start at columns spread over a sample of the points.
    std::vector<long long> sample;
    for (std::size_t i = 0; i < n; i += 64) sample.push_back(columns[i]);
    std::sort(sample.begin(), sample.end());
    const std::size_t wanted = static_cast<std::size_t>(std::clamp(g_network_threads.load(), 1, 256)) * 2;
    std::vector<long long> starts;   // strip s > 0 starts at column starts[s - 1]
    for (std::size_t s = 1; s < wanted; ++s) {
        const long long c = sample[sample.size() * s / wanted];
        if ((starts.empty() || c > starts.back()) && c > sample.front()) starts.push_back(c);
    }
    const std::size_t strips = starts.size() + 1;
    // Each point's parent: the earliest point of its cluster within its own strip (a point of the
    // column before the strip may be one). Close pairs across a strip's first column are found by
    // that strip and joined afterwards.
    std::vector<std::vector<std::pair<int, int>>> across(strips);
    in_chunks(strips, strips, [&](std::size_t, std::size_t s, std::size_t) {
        const long long lo = s == 0 ? std::numeric_limits<long long>::min() : starts[s - 1];
        const long long hi = s + 1 == strips ? std::numeric_limits<long long>::max() : starts[s];
        auto own = [&](long long c) { return c >= lo && (s + 1 == strips || c < hi); };
        std::vector<int> ids;
        for (std::size_t i = 0; i < n; ++i)
            if (own(columns[i]) || (s > 0 && columns[i] == lo - 1)) ids.push_back(static_cast<int>(i));
        PointClusters local(tol, ids.size());
        for (int id : ids) local.add(points[static_cast<std::size_t>(id)]);
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const int g = ids[k], r = ids[static_cast<std::size_t>(local.root(static_cast<int>(k)))];
            if (own(columns[static_cast<std::size_t>(g)])) root[static_cast<std::size_t>(g)] = r;
            else if (r != g) across[s].emplace_back(g, r);
        }
    });
    // Every parent is an earlier point (or the point itself): joined by the earlier root.
    auto find = [&](int i) {
        while (root[static_cast<std::size_t>(i)] != i) i = root[static_cast<std::size_t>(i)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(i)])];
        return i;
    };
    for (const auto& pairs : across)
        for (const auto& [a, b] : pairs) {
            const int ra = find(a), rb = find(b);
            if (ra != rb) root[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
        }
    for (std::size_t i = 0; i < n; ++i) root[i] = root[static_cast<std::size_t>(root[i])];
    return root;
}

/// Splits every segment where another crosses or touches it, and snaps the ends together.
Segs split_network(const Segs& in, double tol) {
    Array<Array<double>> cuts(in.size());
    Array<Box> boxes;
    boxes.reserve(in.size());
    for (const QVGeCurveSegment& s : in) boxes.push_back(box_of(s, tol));
    Array<std::size_t> order(in.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].x0 < boxes[b].x0; });
    // A point beyond a curve's box (widened by tol) and a further tol is farther than tol from it.
    // The parameter where p cuts curve k; -1 where it does not.
    const double margin = 2 * tol;
    auto cut_param = [&](std::size_t k, const TADSGePoint3d& p) {
        const Box& box = boxes[k];
        if (p.x < box.x0 - margin || p.x > box.x1 + margin || p.y < box.y0 - margin || p.y > box.y1 + margin) return -1.0;
        const QVGeCurveSegment& s = in[k];
        if (dist_to(s, p) > tol) return -1.0;
        double t = param_of(s, p);
        double len = s.GetLength();
        if (len <= 0 || t * len <= tol || (1 - t) * len <= tol) return -1.0;   // at an end already
        return t;
    };
    // Every two curves whose boxes overlap, the one earlier in the order by the boxes' left sides
    // first (the crossings are worked out from that one).
    // The cells' overlaps in runs side by side, each run's cuts kept apart and added afterwards
    // (a curve's cuts are sorted before use, so their order does not matter).
    const std::size_t chunks = chunk_count(in.size());
    Array<Array<std::pair<std::size_t, double>>> found(chunks);
    each_overlap_in_runs(boxes, order, chunks, [&](std::size_t chunk, std::size_t a, std::size_t b) {
        Array<std::pair<std::size_t, double>>& own = found[chunk];
        auto cut = [&](std::size_t k, const TADSGePoint3d& p) {
            const double t = cut_param(k, p);
            if (t >= 0) own.emplace_back(k, t);
        };
        {
            for (const TADSGePoint3d& p : carrier_crossings(in[a], in[b])) {
                if (dist_to(in[a], p) > tol || dist_to(in[b], p) > tol) continue;
                cut(a, p);
                cut(b, p);
            }
            // Ends lying on the other curve: T-junctions and overlaps.
            for (const TADSGePoint3d& p : {in[b].StartPoint(), in[b].EndPoint()}) cut(a, p);
            for (const TADSGePoint3d& p : {in[a].StartPoint(), in[a].EndPoint()}) cut(b, p);
        }
    });
    for (const auto& own : found)
        for (const auto& [k, t] : own) cuts[k].push_back(t);
    Segs pieces = cut_at(in, cuts, tol);
    cuts = {};
    // Snap the ends: every end takes the point of its cluster, each piece made again in its place
    // (those that shrink to a point are then left out).
    {
        // The ends are points 2k and 2k + 1, as they would be added one by one.
        Array<TADSGePoint3d> ends(2 * pieces.size());
        const std::size_t chunks_of_pieces = chunk_count(pieces.size());
        in_chunks(pieces.size(), chunks_of_pieces, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) ends[2 * k] = pieces[k].StartPoint(), ends[2 * k + 1] = pieces[k].EndPoint();
        });
        const Array<int> root = cluster_roots(ends, tol);
        std::atomic<bool> shrank{false};
        in_chunks(pieces.size(), chunks_of_pieces, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                const int a = root[2 * k], b = root[2 * k + 1];
                if (a == b) {
                    shrank = true;
                    continue;
                }
                pieces[k] = QVGeCurveSegment(ends[static_cast<std::size_t>(a)], ends[static_cast<std::size_t>(b)],
                                             pieces[k].GetArcAngle(), pieces[k].IsVisible());
            }
        });
        if (shrank) {
            std::size_t at = 0;
            for (std::size_t k = 0; k < pieces.size(); ++k)
                if (root[2 * k] != root[2 * k + 1]) {
                    if (at != k) pieces[at] = pieces[k];
                    ++at;
                }
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(at), pieces.end());
        }
    }
    return cut_at_nodes(std::move(pieces), tol);
}

bool same_curve(const QVGeCurveSegment& a, const QVGeCurveSegment& b, double tol) {
    if (a.Is(QVGeCurveSegment::kLine) != b.Is(QVGeCurveSegment::kLine)) return false;
    if (a.StartPoint().Distance(b.StartPoint()) <= tol && a.EndPoint().Distance(b.EndPoint()) <= tol)
        return a.Is(QVGeCurveSegment::kLine) || a.MidPoint().Distance(b.MidPoint()) <= tol;
    if (a.StartPoint().Distance(b.EndPoint()) <= tol && a.EndPoint().Distance(b.StartPoint()) <= tol)
        return a.Is(QVGeCurveSegment::kLine) || a.MidPoint().Distance(b.MidPoint()) <= tol;
    return false;
}

/// A curve by its two end clusters, the lower first, and its place in the list: sorted, the curves
/// that share both ends come together in their order.
struct EndPairKey {
    int a, b;
    std::size_t k;
    bool operator<(const EndPairKey& o) const { return a != o.a ? a < o.a : b != o.b ? b < o.b : k < o.k; }
};

/// The curves of `in` (those `take` accepts) grouped by their two end clusters (either way round):
/// calls group(members) once a group with its curves' indices, ascending.
inline const QVGeCurveSegment& segment_of(const QVGeCurveSegment& s) { return s; }
inline const QVGeCurveSegment& segment_of(const QVGeCurveSegment* s) { return *s; }

template <class Seq, class Take, class Group>
void for_each_end_group(const Seq& in, double tol, Take take, Group group) {
    PointClusters clusters(tol, 2 * in.size());
    Array<std::pair<int, int>> ends;
    ends.reserve(in.size());
    for (const auto& item : in) {
        const QVGeCurveSegment& s = segment_of(item);
        ends.emplace_back(clusters.add(s.StartPoint()), clusters.add(s.EndPoint()));
    }
    Array<EndPairKey> keyed;
    keyed.reserve(in.size());
    for (std::size_t k = 0; k < in.size(); ++k) {
        if (!take(k)) continue;
        int a = clusters.root(ends[k].first), b = clusters.root(ends[k].second);
        keyed.push_back({std::min(a, b), std::max(a, b), k});
    }
    // By the lower end first: a counting sort, which keeps the curves in order, then each run of
    // one lower end (a node's few curves) sorted on its own.
    {
        Array<std::size_t> first(static_cast<std::size_t>(clusters.size()) + 1, 0);
        for (const EndPairKey& e : keyed) ++first[static_cast<std::size_t>(e.a) + 1];
        for (std::size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
        Array<EndPairKey> by_a(keyed.size());
        for (const EndPairKey& e : keyed) by_a[first[static_cast<std::size_t>(e.a)]++] = e;
        keyed.swap(by_a);
        for (std::size_t i = 0; i < keyed.size();) {
            std::size_t j = i + 1;
            while (j < keyed.size() && keyed[j].a == keyed[i].a) ++j;
            if (j - i > 1) std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(i), keyed.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t j = i;
        members.clear();
        for (; j < keyed.size() && keyed[j].a == keyed[i].a && keyed[j].b == keyed[i].b; ++j) members.push_back(keyed[j].k);
        group(members);
        i = j;
    }
}

/// The curves of `in` without repeats (kept: the first of each); ends are matched through point
/// clusters, so that only curves sharing both ends are compared. `snapped`: the ends of `in` are
/// snapped already (split_network's pieces), so that ends match by their place alone.
Segs remove_dups(Segs in, double tol, bool drop_short, bool snapped = false) {
    const std::size_t n = in.size();
    const std::size_t chunks = chunk_count(n);
    // The ends are points 2k and 2k + 1, each known by the earliest point of its cluster (of its
    // place, when snapped).
    Array<int> end_id;
    if (snapped) {
        end_id = first_at_place(2 * n, [&](std::size_t i) -> const TADSGePoint3d& {
            return i % 2 == 0 ? in[i / 2].StartPoint() : in[i / 2].EndPoint();
        });
    } else {
        Array<TADSGePoint3d> ends(2 * n);
        in_chunks(n, chunks, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) ends[2 * k] = in[k].StartPoint(), ends[2 * k + 1] = in[k].EndPoint();
        });
        end_id = cluster_roots(ends, tol);
    }
    // The curves that share both end clusters form a group; of each group the first curve is kept
    // and every later one that repeats none kept before it. The groups are shared out by their
    // ends' hash, each share's curves sorted by their ends and then their order.
    const std::size_t shares = chunks > 1 ? static_cast<std::size_t>(std::clamp(g_network_threads.load(), 1, 256)) : 1;
    Array<char> keep(n, 0);
    in_chunks(shares, shares, [&](std::size_t, std::size_t own, std::size_t) {
        Array<EndPairKey> keyed;
        for (std::size_t k = 0; k < n; ++k) {
            const int ra = end_id[2 * k], rb = end_id[2 * k + 1];
            const int a = std::min(ra, rb), b = std::max(ra, rb);
            if (shares > 1 && PairHash()({a, b}) % shares != own) continue;
            if (drop_short && !(in[k].GetLength() > tol)) continue;
            keyed.push_back({a, b, k});
        }
        std::sort(keyed.begin(), keyed.end());
        Array<std::size_t> kept;
        for (std::size_t i = 0; i < keyed.size();) {
            kept.clear();
            std::size_t j = i;
            for (; j < keyed.size() && keyed[j].a == keyed[i].a && keyed[j].b == keyed[i].b; ++j) {
                const std::size_t k = keyed[j].k;
                bool dup = false;
                for (std::size_t m : kept)
                    if (same_curve(in[k], in[m], tol)) {
                        dup = true;
                        break;
                    }
                if (dup) continue;
                kept.push_back(k);
                keep[k] = 1;
            }
            i = j;
        }
    });
    // The kept curves move up in place.
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!keep[k]) continue;
        if (at != k) in[at] = in[k];
        ++at;
    }
    in.erase(in.begin() + static_cast<std::ptrdiff_t>(at), in.end());
    return in;
}

/// Cuts straight pieces where a collinear piece that overlaps them ends.
Segs split_overlaps(const Segs& in, double tol) {
    Array<Array<double>> cuts(in.size());
    Array<Box> boxes;
    boxes.reserve(in.size());
    for (const QVGeCurveSegment& s : in) boxes.push_back(box_of(s, tol));
    Array<std::size_t> order(in.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].x0 < boxes[b].x0; });
    // Both ends of b lie on the line through a.
    auto off_line = [](const QVGeCurveSegment& a, const TADSGePoint3d& p) {
        const TADSGePoint3d &s0 = a.StartPoint(), &s1 = a.EndPoint();
        const double dx = s1.x - s0.x, dy = s1.y - s0.y, len = std::hypot(dx, dy);
        return len > 0 ? std::fabs(dx * (p.y - s0.y) - dy * (p.x - s0.x)) / len : plan_dist(s0, p);
    };
    auto collinear = [&](const QVGeCurveSegment& a, const QVGeCurveSegment& b) {
        return a.Is(QVGeCurveSegment::kLine) && b.Is(QVGeCurveSegment::kLine) && off_line(a, b.StartPoint()) <= tol &&
               off_line(a, b.EndPoint()) <= tol;
    };
    // The cut parameter of p on curve k; -1 where it does not cut it.
    auto cut_param = [&](std::size_t k, const TADSGePoint3d& p) {
        const QVGeCurveSegment& s = in[k];
        double t = param_of(s, p), len = s.GetLength();
        return len > 0 && t * len > tol && (1 - t) * len > tol ? t : -1.0;
    };
    // Every two curves whose boxes overlap, the one earlier in the order by the boxes' left sides
    // first (collinearity is judged from its line), in runs side by side, each run's cuts kept
    // apart and added afterwards (a curve's cuts are sorted before use).
    const std::size_t chunks = chunk_count(in.size());
    std::vector<std::vector<std::pair<std::size_t, double>>> found(chunks);
    each_overlap_in_runs(boxes, order, chunks, [&](std::size_t chunk, std::size_t a, std::size_t b) {
        // Either may be the longer one: each end that lies on the other cuts it.
        if (!collinear(in[a], in[b])) return;
        auto cut = [&](std::size_t k, const TADSGePoint3d& p) {
            if (const double t = cut_param(k, p); t >= 0) found[chunk].emplace_back(k, t);
        };
        for (const TADSGePoint3d& p : {in[b].StartPoint(), in[b].EndPoint()})
            if (dist_to(in[a], p) <= tol) cut(a, p);
        for (const TADSGePoint3d& p : {in[a].StartPoint(), in[a].EndPoint()})
            if (dist_to(in[b], p) <= tol) cut(b, p);
    });
    for (const auto& own : found)
        for (const auto& [k, t] : own) cuts[k].push_back(t);
    return cut_at(in, cuts, tol);
}

/// Faces of the planar graph of split, snapped, de-duplicated segments (ends meet by their place
/// alone): every closed walk that keeps its face on the left. Bounded faces run counter-clockwise,
/// the outer boundary of each connected part clockwise. Dangling edges are pruned first.
std::vector<QVGePoly2D> trace_faces(const Segs& segs) {
    // The ends are points 2k and 2k + 1; a node is the first end at its place.
    const Array<int> place = first_at_place(2 * segs.size(), [&](std::size_t i) -> const TADSGePoint3d& {
        return i % 2 == 0 ? segs[i / 2].StartPoint() : segs[i / 2].EndPoint();
    });
    struct Edge {
        int from, to;
        const QVGeCurveSegment* seg;
        bool forward;
        bool alive = true;
    };
    Array<Edge> edges(segs.size());
    in_chunks(segs.size(), chunk_count(segs.size()), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            const int a = place[2 * k], b = place[2 * k + 1];
            edges[k] = Edge{a, b, &segs[k], true, a != b};
        }
    });
    // Prune dangling edges until every node has at least two.
    Array<int> degree(place.size(), 0);
    for (const Edge& e : edges)
        if (e.alive) ++degree[e.from], ++degree[e.to];
    for (bool changed = true; changed;) {
        changed = false;
        for (Edge& e : edges)
            if (e.alive && (degree[e.from] < 2 || degree[e.to] < 2)) {
                e.alive = false;
                --degree[e.from];
                --degree[e.to];
                changed = true;
            }
    }
    // Half-edges: 2k runs edge k forward, 2k + 1 backward.
    struct Half {
        int from, to;
        double angle, curvature;
    };
    Array<Half> halves(edges.size() * 2);
    // The half-edges leaving each node (by cluster id; nodes are visited in ascending id), in one
    // array: node n's are around[first[n]] .. around[first[n + 1] - 1], by ascending half-edge
    // before they are sorted by angle.
    const std::size_t nodes = place.size();
    Array<int> first(nodes + 1, 0);
    for (const Edge& e : edges)
        if (e.alive) ++first[static_cast<std::size_t>(e.from) + 1], ++first[static_cast<std::size_t>(e.to) + 1];
    for (std::size_t n = 0; n < nodes; ++n) first[n + 1] += first[n];
    Array<int> around(static_cast<std::size_t>(first[nodes]));
    {
        // The directions side by side, then the lists in half-edge order.
        in_chunks(edges.size(), chunk_count(edges.size()), [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                if (!edges[k].alive) continue;
                const QVGeCurveSegment& s = *edges[k].seg;
                for (int dir = 0; dir < 2; ++dir) {
                    AcGeVector3d t = dir == 0 ? s.Tangent(false) : -s.Tangent(true);
                    double k_sign = s.Is(QVGeCurveSegment::kLine) ? 0 : (s.GetArcAngle() > 0 ? 1 : -1) * (dir == 0 ? 1 : -1);
                    double angle = std::atan2(t.y, t.x);
                    if (angle < 0) angle += kTwoPi;
                    halves[2 * k + static_cast<std::size_t>(dir)] =
                        Half{dir == 0 ? edges[k].from : edges[k].to, dir == 0 ? edges[k].to : edges[k].from, angle,
                             s.Is(QVGeCurveSegment::kLine) ? 0 : k_sign / s.Radius()};
                }
            }
        });
        Array<int> fill(first.begin(), first.end() - 1);
        for (std::size_t k = 0; k < edges.size(); ++k) {
            if (!edges[k].alive) continue;
            for (int dir = 0; dir < 2; ++dir) {
                const int id = static_cast<int>(2 * k) + dir;
                around[static_cast<std::size_t>(fill[static_cast<std::size_t>(halves[static_cast<std::size_t>(id)].from)]++)] = id;
            }
        }
    }
    constexpr double kAngleTie = 1e-9;
    Array<int> slot(halves.size(), 0);   // half-edge -> position around its node
    // Each node's half-edges sorted on their own, the nodes in runs side by side.
    in_chunks(nodes, chunk_count(nodes), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t n = from; n < to; ++n) {
            int* const list = around.data() + first[n];
            const int size = first[n + 1] - first[n];
            std::sort(list, list + size, [&](int a, int b) {
                if (std::fabs(halves[a].angle - halves[b].angle) > kAngleTie) return halves[a].angle < halves[b].angle;
                return halves[a].curvature < halves[b].curvature;   // curving left counts as further round
            });
            for (int i = 0; i < size; ++i) slot[list[i]] = i;
        }
    });
    // The walks first, as runs of half-edges; the outlines are built once their number is known.
    // The half-edge after each: at the far node, the next edge clockwise from the way back.
    Array<int> after(halves.size(), -1);
    in_chunks(around.size(), chunk_count(around.size()), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const int h = around[i];
            const std::size_t far = static_cast<std::size_t>(halves[static_cast<std::size_t>(h)].to);
            const int size = first[far + 1] - first[far];
            after[static_cast<std::size_t>(h)] = around[static_cast<std::size_t>(first[far] + (slot[h ^ 1] + size - 1) % size)];
        }
    });
    Array<char> used(halves.size(), 0);
    Array<int> walked;
    walked.reserve(around.size());
    Array<std::pair<std::size_t, std::size_t>> walks;   // [first, last) in walked
    for (const int start : around) {
        if (used[start]) continue;
        const std::size_t from = walked.size();
        int h = start;
        std::size_t guard = 0;
        while (!used[h] && guard++ <= halves.size()) {
            used[h] = 1;
            walked.push_back(h);
            h = after[static_cast<std::size_t>(h)];
        }
        if (h == start && walked.size() - from >= 2) walks.emplace_back(from, walked.size());
        else walked.resize(from);
    }
    // Each face's outline on its own, the faces in runs side by side.
    std::vector<QVGePoly2D> faces(walks.size());
    in_chunks(walks.size(), chunk_count(walks.size()), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t f = from; f < to; ++f) {
            faces[f].SetFlag(1);
            for (std::size_t i = walks[f].first; i < walks[f].second; ++i) {
                const int h = walked[i];
                const Edge& e = edges[static_cast<std::size_t>(h / 2)];
                const bool fwd = h % 2 == 0;
                const double arc = e.seg->GetArcAngle();
                faces[f].AppendNode(fwd ? e.seg->StartPoint() : e.seg->EndPoint(), fwd ? arc : -arc, e.seg->IsVisible());
            }
        }
    });
    return faces;
}

Segs prepared(TDPtrList<QVGeCurveSegment>& curves, double tol) {
    return remove_dups(split_network(take_all(curves), tol), tol, true, /*snapped=*/true);
}

/// Outer outlines (counter-clockwise) of the connected parts of a prepared network.
std::vector<QVGePoly2D> outer_outlines(const Segs& segs) {
    std::vector<QVGePoly2D> out;
    for (QVGePoly2D& f : trace_faces(segs))
        if (f.SignedArea() < 0) {
            f.Reverse();
            out.push_back(std::move(f));
        }
    return out;
}
}  // namespace

void nexcore::geo::SetNetworkThreads(int threads) { g_network_threads = std::max(1, threads); }
int nexcore::geo::NetworkThreads() { return g_network_threads.load(); }

int TdRemoveDupCurves(TDPtrList<QVGeCurveSegment>& curves, int drop_short, int overlaps) {
    const double tol = VskGeLib::g_distZero;
    Segs all = take_all(curves);
    Segs kept = remove_dups(overlaps ? split_overlaps(all, tol) : all, tol, drop_short != 0);
    int removed = static_cast<int>(all.size()) - static_cast<int>(kept.size());
    give_back(curves, kept);
    return removed;
}

int TdSpecialRemoveDupCurve(TDPtrList<QVGeCurveSegment>& curves) {
    const double tol = VskGeLib::g_distZero;
    // Without full circles (which the copy splits in two) the repeated curves leave the list where
    // they stand and the others stay as they are: no copy of the whole list.
    std::vector<const QVGeCurveSegment*> items;
    items.reserve(static_cast<std::size_t>(curves.Length()));
    bool plain = true;
    curves.ForEachItem([&](const QVGeCurveSegment* s) {
        plain = plain && s && !s->Is(QVGeCurveSegment::kCircle);
        items.push_back(s);
    });
    if (plain) {
        std::vector<char> repeated(items.size(), 0);
        for_each_end_group(
            items, tol, [](std::size_t) { return true; },
            [&](const std::vector<std::size_t>& list) {
                for (std::size_t i = 0; i < list.size(); ++i)
                    for (std::size_t j = i + 1; j < list.size(); ++j)
                        if (same_curve(*items[list[i]], *items[list[j]], tol)) repeated[list[i]] = repeated[list[j]] = 1;
            });
        int removed = 0, at = 0;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (!repeated[k]) {
                ++at;
                continue;
            }
            curves[at];   // makes it current
            curves.RemoveCur();
            ++removed;
        }
        return removed;
    }
    Segs all = take_all(curves);
    std::vector<char> shared(all.size(), 0);
    for_each_end_group(
        all, tol, [](std::size_t) { return true; },
        [&](const std::vector<std::size_t>& list) {
            for (std::size_t i = 0; i < list.size(); ++i)
                for (std::size_t j = i + 1; j < list.size(); ++j)
                    if (same_curve(all[list[i]], all[list[j]], tol)) shared[list[i]] = shared[list[j]] = 1;
        });
    Segs kept;
    for (std::size_t k = 0; k < all.size(); ++k)
        if (!shared[k]) kept.push_back(all[k]);
    give_back(curves, kept);
    return static_cast<int>(all.size() - kept.size());
}

void VskExport2::ExplodePoly2D(const QVGePoly2D& poly, TDPtrList<QVGeCurveSegment>& out) {
    // The nodes are walked once (reading one by index walks from the head), then segment i runs
    // from node i to node i + 1 as Nth gives it.
    const int total = poly.TotalSegments();
    if (total <= 0) return;
    std::vector<const TADSGePoint3d*> nodes;
    nodes.reserve(static_cast<std::size_t>(poly.Length()));
    poly.ForEachItem([&](const TADSGePoint3d* p) { nodes.push_back(p); });
    const std::size_t n = nodes.size();
    for (int i = 0; i < total; ++i) {
        const TADSGePoint3d* a = nodes[static_cast<std::size_t>(i)];
        const TADSGePoint3d* b = nodes[(static_cast<std::size_t>(i) + 1) % n];
        if (!a || !b) continue;
        out.Append(new QVGeCurveSegment(*a, *b, poly.GetArc(i), poly.GetVisible(i)));
    }
}

int VskExport2::IntersectCurves(TDPtrList<QVGeCurveSegment>& curves, double tolerance) {
    Segs split = split_network(take_all(curves), tolerance > 0 ? tolerance : VskGeLib::g_distZero);
    give_back(curves, split);
    return static_cast<int>(split.size());
}

int VskExport2::SearchOutRegions(TDPtrList<QVGeCurveSegment>& curves, TDPtrList<QVGePoly2D>& out) {
    const double tol = VskGeLib::g_distZero;
    int n = 0;
    for (QVGePoly2D& f : outer_outlines(prepared(curves, tol))) {
        out.Append(new QVGePoly2D(f));
        ++n;
    }
    return n;
}

int VskSubExport::SearchOutline(TDPtrList<QVGeCurveSegment>& curves, TDPtrList<QVGePoly2D>& out) {
    const double tol = VskGeLib::g_distZero;
    std::vector<QVGePoly2D> outer = outer_outlines(prepared(curves, tol));
    // A part lying inside another part's outline is covered by it.
    int n = 0;
    for (std::size_t i = 0; i < outer.size(); ++i) {
        QVGeCurveSegment first;
        outer[i].Nth(0, first);
        TADSGePoint3d probe = first.MidPoint();
        bool covered = false;
        for (std::size_t j = 0; j < outer.size() && !covered; ++j)
            covered = j != i && std::fabs(outer[j].SignedArea()) > std::fabs(outer[i].SignedArea()) &&
                      PtInPoly2D(probe, outer[j]) == 3;
        if (covered) continue;
        out.Append(new QVGePoly2D(outer[i]));
        ++n;
    }
    return n > 0 ? RTNORM : RTERROR;
}

TSearchRegionFromCurve::TSearchRegionFromCurve(bool with_outer) : with_outer_(with_outer) {}
TSearchRegionFromCurve::~TSearchRegionFromCurve() = default;

void TSearchRegionFromCurve::InitStart(TDPtrList<QVGeCurveSegment>& curves) {
    const double tol = VskGeLib::g_distZero;
    regions_.clear();
    next_ = 0;
    std::vector<QVGePoly2D> faces = trace_faces(prepared(curves, tol));
    if (with_outer_) {
        regions_ = std::move(faces);
        return;
    }
    regions_.reserve(faces.size());
    for (QVGePoly2D& f : faces)
        if (f.SignedArea() > 0) regions_.push_back(std::move(f));
}

QVGeRegion* TSearchRegionFromCurve::SearchRegions() {
    if (next_ >= regions_.size()) return nullptr;
    return new QVGeRegion(std::move(regions_[next_++]));
}

int GetOutsideRegions1(TDPtrList<QVGeRegion>& regions, std::vector<int>& indices) {
    int n = 0;
    for (int i = 0; i < regions.Length(); ++i)
        if (regions[i]->Area() < 0) {
            indices.push_back(i);
            ++n;
        }
    return n;
}

namespace {
/// The vertices of a closed outline from its lowest-leftmost vertex, counter-clockwise.
std::vector<TADSGePoint3d> canonical_ring(const QVGePoly2D& poly) {
    std::vector<TADSGePoint3d> v;
    v.reserve(static_cast<std::size_t>(poly.Length()));
    poly.ForEachItem([&](const TADSGePoint3d* p) { v.push_back(*p); });
    if (poly.SignedArea() < 0) std::reverse(v.begin(), v.end());
    auto lowest = std::min_element(v.begin(), v.end(), [](const TADSGePoint3d& a, const TADSGePoint3d& b) {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
    });
    std::rotate(v.begin(), lowest, v.end());
    return v;
}
}  // namespace

int RemoveDupRegions(TDPtrList<QVGeRegion>& regions) {
    const double tol = VskGeLib::g_distZero;
    std::vector<std::vector<TADSGePoint3d>> kept;
    // The kept rings by their vertex count and the x of their first vertex: a ring can repeat
    // only one whose first vertex lies within the tolerance, so only those within a little more
    // than it in x are compared.
    std::multimap<std::pair<std::size_t, double>, std::size_t> by_first;
    int removed = 0;
    for (int i = 0; i < regions.Length();) {
        std::vector<TADSGePoint3d> ring = canonical_ring(regions[i]->Outline());
        const double x = ring.empty() ? 0.0 : ring.front().x;
        const double reach = 2 * tol + 1e-9 * std::fabs(x);
        bool dup = false;
        for (auto at = by_first.lower_bound({ring.size(), x - reach});
             !dup && at != by_first.end() && at->first.first == ring.size() && at->first.second <= x + reach; ++at) {
            const std::vector<TADSGePoint3d>& k = kept[at->second];
            dup = true;
            for (std::size_t j = 0; j < k.size() && dup; ++j) dup = plan_dist(k[j], ring[j]) <= tol;
        }
        if (dup) {
            regions[i];   // makes it current
            regions.RemoveCur();
            ++removed;
            continue;
        }
        by_first.emplace(std::make_pair(ring.size(), x), kept.size());
        kept.push_back(std::move(ring));
        ++i;
    }
    return removed;
}
