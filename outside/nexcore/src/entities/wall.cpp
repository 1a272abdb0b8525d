// Walls: data, filing, plans and models with openings, relations to segments and division; the
// opening symbol.
#include "nexcore/wall.h"

#include "entities_internal.h"

#include "nexcore/ge_helpers.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/selection.h"

#include "platform/host/dbsymtb.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double kChordStep = std::numbers::pi / 36;   // 5 degrees of arc per face of an arc wall
constexpr std::int16_t kRecordVersion = 1;             // side widths, usage and outer sides filed
// Bits of external_: the wall as a whole, then side 0, then side 1.
constexpr std::int32_t kOuterWall = 1, kOuterSide0 = 2, kOuterSide1 = 4;

/// The point at distance `t` along `c` from its start and the unit normal to the left of the run
/// there (plan). `t` may lie beyond the ends.
void frame_at(const QVGeCurveSegment& c, double t, TADSGePoint3d& at, AcGeVector3d& left) {
    const TADSGePoint3d& s = c.StartPoint();
    if (c.Is(QVGeCurveSegment::kLine)) {
        AcGeVector3d u = c.Direction();
        at = TADSGePoint3d(s.x + u.x * t, s.y + u.y * t, s.z);
        // The left normal is the run direction turned a quarter turn anticlockwise.
        left = AcGeVector3d(-u.y, u.x, 0);
        return;
    }
    TADSGePoint3d m = c.Center();
    double r = c.Radius(), sign = c.GetArcAngle() >= 0 ? 1 : -1;
    // On an arc, distance t turns the radius by t / r radians in the arc's sense: radius 10 and t
    // 5 give 0.5 rad past the start. Beyond the ends the same circle is followed further.
    double a = std::atan2(s.y - m.y, s.x - m.x) + sign * t / r;
    at = TADSGePoint3d(m.x + r * std::cos(a), m.y + r * std::sin(a), s.z);
    AcGeVector3d tangent(-std::sin(a) * sign, std::cos(a) * sign, 0);
    left = AcGeVector3d(-tangent.y, tangent.x, 0);
}

TADSGePoint3d point_at(const QVGeCurveSegment& c, double t, double off = 0) {
    TADSGePoint3d p;
    AcGeVector3d left;
    frame_at(c, t, p, left);
    // A positive `off` moves to the left of the run, a negative one to the right.
    return TADSGePoint3d(p.x + left.x * off, p.y + left.y * off, p.z);
}

/// Distance along `c` from its start to the projection of `p` (negative before the start).
double station_of(const QVGeCurveSegment& c, const TADSGePoint3d& p) {
    return QVGeDirectionCurve(c).PathDistance(p, /*on_curve=*/0);
}

/// The part of `c` from distance t0 to t1 along it.
QVGeCurveSegment sub_curve(const QVGeCurveSegment& c, double t0, double t1) {
    double len = c.GetLength();
    // The part keeps the share of the sweep that its length has: a quarter-turn arc cut to its
    // middle half sweeps an eighth of a turn.
    double arc = c.Is(QVGeCurveSegment::kLine) || len <= 0 ? 0 : c.GetArcAngle() * (t1 - t0) / len;
    return QVGeCurveSegment(point_at(c, t0), point_at(c, t1), arc);
}

/// `c` moved sideways by `d` (positive to the left of its run). False for an arc that would turn
/// inside out.
bool offset_curve(const QVGeCurveSegment& c, double d, QVGeCurveSegment& out) {
    if (!c.Is(QVGeCurveSegment::kLine)) {
        // Moving left shrinks an anticlockwise arc and grows a clockwise one: radius 5 moved 6
        // inward leaves −1, and the call fails.
        double r = c.Radius() - (c.GetArcAngle() >= 0 ? d : -d);
        if (r <= VskGeLib::g_distZero) return false;
    }
    double len = c.GetLength();
    // The ends are found by point_at, so the offset keeps the base's sweep angle.
    out = QVGeCurveSegment(point_at(c, 0, d), point_at(c, len, d), c.GetArcAngle());
    return true;
}

void draw_curve(QVGiDrawStreamBase& s, const QVGeCurveSegment& c) {
    if (c.Is(QVGeCurveSegment::kLine)) {
        s.Line(c.StartPoint(), c.EndPoint());
        return;
    }
    TADSGePoint3d m = c.Center();
    const TADSGePoint3d& st = c.StartPoint();
    // The arc is given by its centre, radius, start angle and signed sweep.
    s.Arc(m, c.Radius(), std::atan2(st.y - m.y, st.x - m.x), c.GetArcAngle());
}

/// The ids of the entities of the block that owns `e`, read when the call is made.
std::vector<AcDbObjectId> owner_entities(const AcDbEntity* e) {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecord* owner = nullptr;
    // A wall outside any block, or a block that cannot be opened, gives no ids.
    if (e->ownerId().isNull() || acdbOpenObject(owner, e->ownerId(), AcDb::kForRead) != Acad::eOk) return ids;
    ids = owner->host_entities();
    owner->close();
    return ids;
}

/// Calls `fn` with each opening symbol of `wall`'s block that refers to it, opened for write.
void for_each_symbol(const TDbWall* wall, const std::function<void(TDbOpening*)>& fn) {
    // An entity without an id has no symbols that refer to it.
    AcDbObjectId self = wall->objectId();
    if (self.isNull()) return;
    for (AcDbObjectId id : owner_entities(wall)) {
        // The wall itself is skipped. Every other entity is opened for write, tested and closed
        // again.
        if (id == self) continue;
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (auto* op = TDbOpening::cast(e); op && op->refObject == self) fn(op);
        e->close();
    }
}

/// Whether `p` lies in the plan body of `w` (its sides grown by `tol`).
bool body_contains(const TWallData& w, const TADSGePoint3d& p, double tol) {
    const QVGeCurveSegment& base = w.GetBaseCurve();
    // The body runs from width 0 on the negative side of the base to width 1 on the positive side,
    // and lengthwise from start to end, all widened by `tol`.
    double t = station_of(base, p), d = base.GetDist2Me(p);
    return t >= -tol && t <= base.GetLength() + tol && d >= -w.GetWidth(0) - tol && d <= w.GetWidth(1) + tol;
}

}  // namespace

// --- TWallData --------------------------------------------------------------------------------

TWallData::TWallData(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc) {
    SetBaseCurve(QVGeCurveSegment(start, end, arc));
}

// Each accessor calls OnReadData or OnWriteData before it touches the members.
const QVGeCurveSegment& TWallData::GetBaseCurve() const { OnReadData(); return base_; }

void TWallData::SetBaseCurve(const QVGeCurveSegment& curve) {
    OnWriteData();
    // A full circle is rejected and the wall keeps its old curve. Otherwise the bulge is kept in
    // step and the start's height sets the elevation.
    if (curve.Is(QVGeCurveSegment::kCircle)) return;
    base_ = curve;
    bulge_ = curve.GetBulge();
    SetElevation(curve.StartPoint().z);
}

QVGeCurveSegment TWallData::GetRunCurve() const {
    QVGeCurveSegment c = GetBaseCurve();
    // The stored base is not changed; only this copy is turned when the reversed flag is set.
    if (flags_ & kReversed) c.Reverse();
    return c;
}

double TWallData::GetElevation() const { OnReadData(); return base_.StartPoint().z; }

void TWallData::SetElevation(double z) { OnWriteData(); base_.SetElevation(z); }

double TWallData::GetHeight() const { OnReadData(); return height_; }

void TWallData::SetHeight(double height) { OnWriteData(); height_ = height; }

double TWallData::GetWidth(int side) const {
    OnReadData();
    // Side indices other than 0 and 1 read as 0, and setting them is ignored.
    return side == 0 || side == 1 ? width_[side] : 0.0;
}

void TWallData::SetWidth(int side, double width) {
    OnWriteData();
    if (side == 0 || side == 1) width_[side] = width;
}

std::int32_t TWallData::GetWallFlag() const { OnReadData(); return flags_; }

void TWallData::SetWallFlag(std::int32_t flag) {
    OnWriteData();
    // The end bits cannot be changed here: they are taken from the current flags. SetFlagData
    // replaces all bits.
    flags_ = (flag & ~kEndFlag) | (flags_ & kEndFlag);
}

void TWallData::SetFlagData(std::int32_t flag) { OnWriteData(); flags_ = flag; }

std::int32_t TWallData::GetUsageFlag() const { OnReadData(); return usage_; }

void TWallData::SetUsageFlag(std::int32_t usage) { OnWriteData(); usage_ = usage; }

void TWallData::SetExternal(int on) {
    OnWriteData();
    external_ = on ? external_ | kOuterWall : external_ & ~kOuterWall;
}

void TWallData::SetExternal(int side, int on) {
    OnWriteData();
    if (side != 0 && side != 1) return;
    std::int32_t bit = side == 0 ? kOuterSide0 : kOuterSide1;
    external_ = on ? external_ | bit : external_ & ~bit;
}

int TWallData::IsExternal() const { OnReadData(); return (external_ & kOuterWall) ? 1 : 0; }

int TWallData::IsExternal(int side) const {
    OnReadData();
    if (side != 0 && side != 1) return 0;
    return (external_ & (side == 0 ? kOuterSide0 : kOuterSide1)) ? 1 : 0;
}

const std::vector<TWallOpening>& TWallData::GetOpenings() const { OnReadData(); return openings_; }

void TWallData::SetOpenings(const std::vector<TWallOpening>& openings) { OnWriteData(); openings_ = openings; }

int TWallData::IsTermAt(int) const { return 1; }

// Maps a filed opening kind to the kind TOpeningData uses. Unknown kinds give 0, and GetOpenings
// skips them.
int TOpeningData::KindOf(int filedKind) {
    switch (filedKind) {
    case TWallOpening::kWindow: return kWindow;
    case TWallOpening::kDoor: return kDoor;
    case TWallOpening::kBayWindow: return kBayWindow;
    case TWallOpening::kHighWindow: return kHighWindow;
    case TWallOpening::kCornerWindow: return kCornerWindow;
    case TWallOpening::kDoorWindow: return kDoorWindow;
    default: return 0;
    }
}

// Appends to `list` without clearing it and returns how many entries were added.
int TWallData::GetOpenings(std::vector<TOpeningData>& list, int) const {
    OnReadData();
    const QVGeCurveSegment run = base_;
    const double z = base_.StartPoint().z;
    int added = 0;
    for (const TWallOpening& op : openings_) {
        TOpeningData d;
        d.kind = TOpeningData::KindOf(op.kind);
        if (!d.kind) continue;
        d.width = op.width;
        d.height = op.height;
        // The station is the opening's middle: offset 100 and width 90 give 145.
        d.station = op.offset + op.width / 2;
        TADSGePoint3d at;
        AcGeVector3d left;
        frame_at(run, d.station, at, left);
        d.position = TADSGePoint3d(at.x, at.y, z + op.sill);
        d.angle = std::atan2(-left.x, left.y);   // the run direction is the left normal turned back
        if (d.kind == TOpeningData::kDoorWindow) {
            d.winHeight = op.winHeight;
            // The window part of a door-window is placed at its own offset along the run and at
            // its own sill.
            TADSGePoint3d w = point_at(run, op.winOffset);
            d.winPosition = TADSGePoint3d(w.x, w.y, z + op.winSill);
        }
        list.push_back(d);
        ++added;
    }
    return added;
}

void TWallData::SortOpening(std::vector<TOpeningData>& list) {
    // The sort is stable, so openings at the same station keep their order.
    std::stable_sort(list.begin(), list.end(),
                     [](const TOpeningData& a, const TOpeningData& b) { return a.station < b.station; });
}

// Side 0 lies width 0 plus `grow` to the right of the base, and side 1 lies width 1 plus `grow` to
// the left. With `along` false, side 1 is reversed, so side 0 and then side 1 trace the body as a
// loop. `top` lifts both sides to the top of the wall. Fails on a zero-length base or on an arc
// that would turn inside out.
bool TWallData::GetSideCurve(QVGeCurveSegment& side0, QVGeCurveSegment& side1, double grow, int top,
                             bool along) const {
    OnReadData();
    if (base_.GetLength() <= VskGeLib::g_distZero) return false;
    QVGeCurveSegment a, b;
    if (!offset_curve(base_, -(width_[0] + grow), a) || !offset_curve(base_, width_[1] + grow, b)) return false;
    if (top) {
        a.SetElevation(base_.StartPoint().z + height_);
        b.SetElevation(base_.StartPoint().z + height_);
    }
    if (!along) b.Reverse();
    side0 = a;
    side1 = b;
    return true;
}

QVGeCurveSegment TWallData::OffsetGeomCenter(double offset, int top) const {
    OnReadData();
    QVGeCurveSegment c;
    // The body's middle lies (width 1 − width 0) / 2 to the left of the base: widths 100 and 200
    // put it 50 to the left. If the offset fails, the base itself is used.
    if (!offset_curve(base_, (width_[1] - width_[0]) / 2 + offset, c)) c = base_;
    if (top) c.SetElevation(base_.StartPoint().z + height_);
    return c;
}

bool TWallData::IsWallValid() const {
    OnReadData();
    const double tol = VskGeLib::_DIST_SNAP;
    double len = base_.GetLength();
    // Each test is a negated positive condition, so NaN values fail them too.
    if (!(len > tol) || !(height_ > 0) || !(width_[0] >= 0) || !(width_[1] >= 0) || !(width_[0] + width_[1] > 0))
        return false;
    QVGeCurveSegment s0, s1;
    if (!GetSideCurve(s0, s1)) return false;
    // Each opening must have a size, fit within the length up to the snap tolerance, and not start
    // below the floor.
    for (const TWallOpening& op : openings_)
        if (!(op.width > 0) || !(op.height > 0) || op.offset < -tol || op.offset + op.width > len + tol || op.sill < 0)
            return false;
    return true;
}

// One routine writes and reads. Locals carry start, end, width 0 and elevation through the stream,
// and they are written back into the members only on reading, after all fields.
void TWallData::FileWallData(TFieldStream& s) {
    AcGePoint3d start = base_.StartPoint(), end = base_.EndPoint();
    double width = width_[0], elevation = start.z;
    s.Point(10, start);
    s.Point(11, end);
    s.Real(42, bulge_);
    s.Real(40, width);
    s.Real(38, elevation);
    s.Real(41, height_);
    s.Long(90, flags_);
    s.Count(91, openings_);
    for (auto& op : openings_) {
        s.Real(43, op.offset);
        s.Real(44, op.width);
        s.Real(45, op.sill);
        s.Real(46, op.height);
        s.Int(92, op.kind);
        if (op.kind == TWallOpening::kDoorWindow) {
            s.Real(47, op.winOffset);
            s.Real(48, op.winSill);
            s.Real(49, op.winHeight);
        }
    }
    // Fields added with side widths. A record without them has one width, centred on the base.
    bool current = s.Has(71);
    if (current) {
        std::int16_t version = kRecordVersion;
        s.Short(71, version);
        s.Real(141, width_[1]);
        s.Long(93, usage_);
        s.Long(94, external_);
    }
    if (!s.IsReading()) return;
    if (current) {
        width_[0] = width;
    } else {
        // A record without the newer fields has one total width, split evenly: 240 gives 120 on
        // each side. Usage and outer flags are cleared.
        width_[0] = width_[1] = width / 2;
        usage_ = external_ = 0;
    }
    start.z = end.z = elevation;
    // The bulge becomes the sweep angle: bulge 1 gives 4 × atan 1 = π, a half circle. Both ends
    // take the filed elevation.
    base_ = QVGeCurveSegment(start, end, 4 * std::atan(bulge_));
}

void TWallData::TransformWallData(const AcGeMatrix3d& m) {
    AcGePoint3d s = base_.StartPoint(), e = base_.EndPoint();
    s.transformBy(m);
    e.transformBy(m);
    // A mirroring matrix swaps left and right: the arc turns the other way, and the side widths
    // and outer-side bits trade places. The whole-wall outer bit stays.
    if (m.det() < 0) {
        bulge_ = -bulge_;
        std::swap(width_[0], width_[1]);
        bool o0 = external_ & kOuterSide0, o1 = external_ & kOuterSide1;
        external_ = (external_ & kOuterWall) | (o1 ? kOuterSide0 : 0) | (o0 ? kOuterSide1 : 0);
    }
    // The end takes the start's height, so the base stays level.
    e.z = s.z;
    base_ = QVGeCurveSegment(s, e, base_.Is(QVGeCurveSegment::kLine) ? 0 : (m.det() < 0 ? -1 : 1) * base_.GetArcAngle());
}

// --- TDbWall ----------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbWall, TDbCurveEntity, 0, 0, 1, VSK_WALL, NEXCORE)

TDbWall::TDbWall(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc) : TWallData(start, end, arc) {
    // The global setting, read at construction, starts the wall reversed.
    if (g_bRevWallFlag) SetFlagData(GetWallFlag() | kReversed);
}

const wchar_t* TDbWall::GetDefaultLayer() const { return LAY_WALL; }

Acad::ErrorStatus TDbWall::getStartPoint(AcGePoint3d& p) const {
    assertReadEnabled();
    p = GetBaseCurve().StartPoint();
    return Acad::eOk;
}

Acad::ErrorStatus TDbWall::getEndPoint(AcGePoint3d& p) const {
    assertReadEnabled();
    p = GetBaseCurve().EndPoint();
    return Acad::eOk;
}

Acad::ErrorStatus TDbWall::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& onCurve, bool extend) const {
    assertReadEnabled();
    // Extending the curve is not supported, and a zero-length wall is reported as degenerate.
    if (extend) return Acad::eNotImplementedYet;
    const QVGeCurveSegment& base = GetBaseCurve();
    if (!(base.GetLength() > 0)) return Acad::eDegenerateGeometry;
    TADSGePoint3d p = QVGeDirectionCurve(base).NearPoint(TADSGePoint3d(given));
    // The answer lies at the wall's elevation, whatever the height of the given point.
    p.z = GetElevation();
    onCurve = p;
    return Acad::eOk;
}

TBulgeOutline TDbWall::GetOutline() const {
    QVGeCurveSegment s0, s1;
    if (!GetSideCurve(s0, s1, 0.0, 0, /*along=*/false)) return {};
    // Four vertices in order: side 0 start, side 0 end, side 1 start, side 1 end. Only each side's
    // start vertex carries its bulge, because the caps between the sides are straight.
    return {{s0.StartPoint().x, s0.StartPoint().y, s0.GetBulge()},
            {s0.EndPoint().x, s0.EndPoint().y, 0},
            {s1.StartPoint().x, s1.StartPoint().y, s1.GetBulge()},
            {s1.EndPoint().x, s1.EndPoint().y, 0}};
}

Acad::ErrorStatus TDbWall::TransformPoints(const AcGeMatrix3d& m) {
    TransformWallData(m);
    return Acad::eOk;
}

int TDbWall::OnExplodeOrDraw(QVGiDrawStreamBase& s, int mode) const {
    // The host draws, explodes and measures entities without opening them: a plain copy of the
    // data is read instead of the entity.
    return DrawWall(TWallData(*this), s, mode);
}

// Mode 3 draws the 3D model; any other mode draws the plan. Returns 0 when there is nothing to
// draw.
int TDbWall::DrawWall(const TWallData& w, QVGiDrawStreamBase& s, int mode) {
    const QVGeCurveSegment& base = w.GetBaseCurve();
    double len = base.GetLength();
    if (!(len > 0)) return 0;
    QVGeCurveSegment side[2];
    // Without usable sides, the plan shows only the base curve.
    bool sides = w.GetWidth(0) >= 0 && w.GetWidth(1) >= 0 && w.GetSideCurve(side[0], side[1]);
    if (mode != 3) {
        if (!sides) {
            draw_curve(s, base);
            return 1;
        }
        int color = s.GetColor();
        for (int k = 0; k < 2; ++k) {
            // An outer side is drawn in kOuterSideColor, and the stream's colour is restored after
            // each side.
            if (w.IsExternal(k)) s.SetColor(kOuterSideColor);
            draw_curve(s, side[k]);
            s.SetColor(color);
        }
        s.Line(side[0].StartPoint(), side[1].StartPoint());
        s.Line(side[0].EndPoint(), side[1].EndPoint());
        // Openings: a line across the wall at each jamb and the sash (or threshold) along the base.
        for (const TWallOpening& op : w.GetOpenings()) {
            // Openings are clipped to the wall: offset −10 and width 50 on a 30-long wall become 0
            // to 30. An opening that misses the wall entirely is skipped.
            double a = std::max(0.0, op.offset), b = std::min(len, op.offset + op.width);
            if (!(b > a)) continue;
            for (double t : {a, b}) s.Line(point_at(base, t, -w.GetWidth(0)), point_at(base, t, w.GetWidth(1)));
            draw_curve(s, sub_curve(base, a, b));
        }
        return 1;
    }
    if (!sides || !(w.GetHeight() > 0)) return 0;
    // The model: the wall cut into cells by the stations of the arc's chords and the openings' jambs
    // and by the heights of sills and heads; cells inside an opening are holes. Every face between
    // a solid cell and a hole or the outside is drawn, facing out of the solid.
    const double z0 = w.GetElevation(), z1 = z0 + w.GetHeight();
    std::vector<double> ts{0, len}, zs{z0, z1};
    if (!base.Is(QVGeCurveSegment::kLine)) {
        // An arc gets one chord per 5 degrees or less: a quarter turn gives 18 chords and 17 inner
        // stations.
        int n = std::max(1, static_cast<int>(std::ceil(std::fabs(base.GetArcAngle()) / kChordStep)));
        for (int i = 1; i < n; ++i) ts.push_back(len * i / n);
    }
    struct Hole { double t0, t1, zlo, zhi; };
    std::vector<Hole> holes;
    for (const TWallOpening& op : w.GetOpenings()) {
        // Holes are clipped to the wall's length and height, and any hole left empty is dropped.
        Hole h{std::max(0.0, op.offset), std::min(len, op.offset + op.width), std::max(z0, z0 + op.sill),
               std::min(z1, z0 + op.sill + op.height)};
        if (!(h.t1 > h.t0) || !(h.zhi > h.zlo)) continue;
        holes.push_back(h);
        ts.insert(ts.end(), {h.t0, h.t1});
        zs.insert(zs.end(), {h.zlo, h.zhi});
    }
    auto unique_sorted = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        // Values within a relative 1e-9 of the previous value merge, so coincident jambs or sills
        // make no sliver cells.
        v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return b - a <= 1e-9 * std::max(1.0, std::fabs(b)); }),
                v.end());
    };
    unique_sorted(ts);
    unique_sorted(zs);
    const int nt = static_cast<int>(ts.size()) - 1, nz = static_cast<int>(zs.size()) - 1;
    // A cell is solid unless its midpoint lies inside a hole. Indices outside the grid count as
    // not solid, so a hole at the wall's edge gets no reveal toward the outside.
    auto solid = [&](int i, int k) {
        if (i < 0 || i >= nt || k < 0 || k >= nz) return false;
        double t = (ts[i] + ts[i + 1]) / 2, z = (zs[k] + zs[k + 1]) / 2;
        for (const Hole& h : holes)
            if (t > h.t0 && t < h.t1 && z > h.zlo && z < h.zhi) return false;
        return true;
    };
    // Side 0 lies at −width 0, right of the run; side 1 at +width 1.
    const double off[2] = {-w.GetWidth(0), w.GetWidth(1)};
    auto P = [&](int side_, int i, double z) {
        TADSGePoint3d p = point_at(base, ts[i], off[side_]);
        p.z = z;
        return p;
    };
    // A face across the wall at station i from z a to z b, facing forward (+1) or back (-1).
    auto cross = [&](int i, double a, double b, int facing) {
        if (facing > 0) s.Face(P(0, i, a), P(1, i, a), P(1, i, b), P(0, i, b));
        else s.Face(P(0, i, a), P(0, i, b), P(1, i, b), P(1, i, a));
    };
    // A face across the wall at height z from station i to i + 1, facing up (+1) or down (-1).
    auto level = [&](int i, double z, int facing) {
        if (facing > 0) s.Face(P(0, i, z), P(0, i + 1, z), P(1, i + 1, z), P(1, i, z));
        else s.Face(P(0, i, z), P(1, i, z), P(1, i + 1, z), P(0, i + 1, z));
    };
    for (int i = 0; i < nt; ++i)
        for (int k = 0; k < nz; ++k) {
            double a = zs[k], b = zs[k + 1];
            if (solid(i, k)) {
                s.Face(P(0, i, a), P(0, i + 1, a), P(0, i + 1, b), P(0, i, b));   // side 0, facing right
                s.Face(P(1, i, a), P(1, i, b), P(1, i + 1, b), P(1, i + 1, a));   // side 1, facing left
                if (k == 0) level(i, a, -1);
                if (k == nz - 1) level(i, b, +1);
                // End faces close the wall at the first and last stations.
                if (i == 0) cross(0, a, b, -1);
                if (i == nt - 1) cross(nt, a, b, +1);
                continue;
            }
            // A hole: the reveals towards the solid cells around it.
            if (solid(i - 1, k)) cross(i, a, b, +1);
            // Each reveal faces out of the solid neighbour into the hole: toward a cell before it,
            // forward at station i; toward one after it, back at i + 1; toward one below, up;
            // toward one above, down.
            if (solid(i + 1, k)) cross(i + 1, a, b, -1);
            if (solid(i, k - 1)) level(i, a, +1);
            if (solid(i, k + 1)) level(i, b, -1);
        }
    return 1;
}

// An end is free (1) unless it lies in the body of another valid wall of the same block; then the
// result is 0.
int TDbWall::IsTermAt(int end) const {
    const QVGeCurveSegment& base = GetBaseCurve();
    TADSGePoint3d p = end == 0 ? base.StartPoint() : base.EndPoint();
    AcDbObjectId self = objectId();
    for (AcDbObjectId id : owner_entities(this)) {
        if (id == self) continue;
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
        const TDbWall* other = TDbWall::cast(e);
        bool touches = other && other->IsWallValid() && body_contains(*other, p, VskGeLib::_DIST_SNAP);
        e->close();
        if (touches) return 0;
    }
    return 1;
}

void TDbWall::ChangeElevation(double z, int relative) {
    assertWriteEnabled();
    // `relative` adds `z` to the current elevation: from 100, z 300 gives 400 when relative and
    // 300 when not.
    double from = GetElevation(), to = relative ? from + z : z;
    SetElevation(to);
    // The wall's opening symbols move by the same amount, so they stay on it.
    for_each_symbol(this, [&](TDbOpening* op) { op->position.z += to - from; });
}

// Returns 0 for no relation, 3 when the segment runs along inside the body, 2 when it meets the
// base inside an opening, and 1 when it meets the base elsewhere. An invalid wall, or a segment no
// longer than the snap tolerance, gives 0.
int TDbWall::PosRelationWith(const QVGeCurveSegment& segment) const {
    if (!IsWallValid() || !(segment.GetLength() > VskGeLib::_DIST_SNAP)) return 0;
    const QVGeCurveSegment& base = GetBaseCurve();
    const double tol = VskGeLib::_DIST_SNAP, len = base.GetLength();
    // Along: the segment's ends and middle lie inside the body's width and it overlaps the wall
    // lengthwise.
    double w0 = GetWidth(0), w1 = GetWidth(1);
    bool within = true;
    double lo = 1e300, hi = -1e300;
    for (const TADSGePoint3d& p : {segment.StartPoint(), segment.MidPoint(), segment.EndPoint()}) {
        double d = base.GetDist2Me(p), t = station_of(base, p);
        within = within && d >= -w0 - tol && d <= w1 + tol;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    // "Along" needs all three points within the width and more than the tolerance of overlap
    // between their stations and the wall's length.
    if (within && std::min(hi, len) - std::max(lo, 0.0) > tol) return 3;
    TADSGePoint3d p[2];
    int n = base.Intersection(segment, p[0], p[1]);
    if (n == 0) return 0;
    for (int k = 0; k < n; ++k) {
        double t = station_of(base, p[k]);
        for (const TWallOpening& op : GetOpenings())
            if (t > op.offset + tol && t < op.offset + op.width - tol) return 2;
    }
    return 1;
}

// Cuts the wall where `segment` crosses its base, except inside an opening or at the ends, and
// returns the intersection count with the points in p1 and p2. This wall keeps the first piece.
// Each further piece is a clone added to the same block and listed in newWalls.
int TDbWall::Divide(const QVGeCurveSegment& segment, TADSGePoint3d& p1, TADSGePoint3d& p2, TPickEntSet& newWalls) {
    int relation = PosRelationWith(segment);
    if (relation != 1 && relation != 2) return 0;
    const QVGeCurveSegment base = GetBaseCurve();
    const double tol = VskGeLib::_DIST_SNAP, len = base.GetLength();
    int n = base.Intersection(segment, p1, p2);
    std::vector<double> cuts;
    for (int k = 0; k < n; ++k) {
        double t = station_of(base, k == 0 ? p1 : p2);
        bool in_opening = false;
        for (const TWallOpening& op : GetOpenings()) in_opening |= t > op.offset - tol && t < op.offset + op.width + tol;
        if (t > tol && t < len - tol && !in_opening) cuts.push_back(t);
    }
    std::sort(cuts.begin(), cuts.end());
    // Cuts closer together than the tolerance merge into one.
    cuts.erase(std::unique(cuts.begin(), cuts.end(), [&](double a, double b) { return b - a <= tol; }), cuts.end());
    // Without a cut, or without an owning block, nothing changes.
    if (cuts.empty() || ownerId().isNull()) return n;

    std::vector<double> ends{0};
    ends.insert(ends.end(), cuts.begin(), cuts.end());
    ends.push_back(len);
    // An opening goes to the part that holds its middle, with its offset made relative to that
    // part's start. Example: with the first part 400 long, an opening at 500 of width 100 goes to
    // the second part with offset 100.
    auto part_of = [&](const std::vector<TWallOpening>& all, double a, double b) {
        std::vector<TWallOpening> mine;
        for (TWallOpening op : all) {
            double mid = op.offset + op.width / 2;
            if (mid < a || mid >= b) continue;
            op.offset -= a;
            mine.push_back(op);
        }
        return mine;
    };
    const std::vector<TWallOpening> openings = GetOpenings();
    std::vector<AcDbObjectId> parts{objectId()};
    for (size_t i = 1; i + 1 < ends.size(); ++i) {
        AcRxObject* copy = clone();
        auto* part = TDbWall::cast(copy);
        if (!part) {
            delete copy;
            break;
        }
        part->SetBaseCurve(sub_curve(base, ends[i], ends[i + 1]));
        // The last part's upper bound is len + 1, so an opening whose middle falls exactly at the
        // end is kept.
        part->SetOpenings(part_of(openings, ends[i], i + 2 == ends.size() ? len + 1 : ends[i + 1]));
        AcDbBlockTableRecord* owner = nullptr;
        AcDbObjectId id;
        if (acdbOpenObject(owner, ownerId(), AcDb::kForWrite) != Acad::eOk) {
            delete part;
            break;
        }
        Acad::ErrorStatus es = owner->appendAcDbEntity(id, part);
        owner->close();
        if (es != Acad::eOk) {
            delete part;
            break;
        }
        // The part is closed once the block owns it; only parts that were appended reach `parts`
        // and newWalls.
        part->close();
        parts.push_back(id);
        newWalls += TEntitySet(id);
    }
    // This wall keeps the first part; opening symbols follow the part they lie in.
    double first_end = parts.size() > 1 ? ends[1] : len;
    for_each_symbol(this, [&](TDbOpening* op) {
        double t = station_of(base, op->position);
        // Searching from the last part down, a symbol goes to the last part that starts at or
        // before its station. Symbols before the first cut stay on this wall.
        for (size_t i = parts.size(); i-- > 1;)
            if (t >= ends[i]) {
                op->refObject = parts[i];
                break;
            }
    });
    // This wall is cut down last, after the clones and the symbols have used the uncut base.
    SetBaseCurve(sub_curve(base, 0, first_end));
    SetOpenings(part_of(openings, 0, parts.size() > 1 ? first_end : len + 1));
    return n;
}

// --- TDbOpening -------------------------------------------------------------------------------

ACRX_DXF_DEFINE_MEMBERS(TDbOpening, TDbEntity, 0, 0, 1, VSK_OPENING, NEXCORE)

int TDbOpening::OnExplodeOrDraw(QVGiDrawStreamBase& s, int) const {
    if (!(width > 0)) return 0;
    // u runs along the wall at `angle` and n across it; the outline is width by depth, centred on
    // the position.
    AcGeVector3d u(std::cos(angle), std::sin(angle), 0), n(-u.y, u.x, 0);
    double hw = width / 2, hd = depth / 2;
    AcGePoint3d a = position - u * hw - n * hd, b = position + u * hw - n * hd, c = position + u * hw + n * hd,
                d = position - u * hw + n * hd;
    s.Polyline({a, b, c, d}, true);
    // Kind 1 is drawn as a door; any other kind as a window line along the middle.
    if (kind == 1) {
        // A door: the leaf standing open at the first jamb and its swing.
        AcGePoint3d hinge = position - u * hw + n * hd;
        s.Line(hinge, hinge + n * width);
        s.Arc(hinge, width, angle, std::numbers::pi / 2);
    } else {
        s.Line(position - u * hw, position + u * hw);
    }
    return 1;
}

// Writes and reads in the same order: the referenced wall, the placement, the sizes and the kind.
void TDbOpening::FileFields(TFieldStream& s) {
    s.Id(340, refObject);
    s.Point(10, position);
    s.Real(50, angle);
    s.Real(40, width);
    s.Real(41, height);
    s.Real(43, depth);
    s.Int(90, kind);
}

Acad::ErrorStatus TDbOpening::TransformPoints(const AcGeMatrix3d& m) {
    nexcore::entities::transform_placement(position, angle, m);
    return Acad::eOk;
}
