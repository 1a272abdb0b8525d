// The entity base: draw streams, field streams over the two filers, and the common behaviour of
// the kernel's entities.
#include "nexcore/entity_base.h"

#include "platform/host/osnap.h"

#include "entities_internal.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"
#include "platform/host/resbuf.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Returns the point at angle a on the circle, at the centre's z.
AcGePoint3d arc_point(const AcGePoint3d& c, double r, double a) {
    return {c.x + r * std::cos(a), c.y + r * std::sin(a), c.z};
}

}  // namespace

// --- Draw streams -----------------------------------------------------------------------------

void QVGiDrawStreamBase::Polyline(const std::vector<AcGePoint3d>& points, bool closed) {
    // Zero or one point draws nothing.
    if (points.size() < 2) return;
    if (clips_.empty()) {
        DoPolyline(points, closed);
        return;
    }
    // Under clips, each segment is clipped on its own and its pieces come out as separate
    // two-point polylines. A closed run adds the segment from the last point to the first.
    for (size_t i = 0; i + 1 < points.size(); ++i) ClippedSegment(points[i], points[i + 1]);
    if (closed) ClippedSegment(points.back(), points.front());
}

void QVGiDrawStreamBase::Arc(const AcGePoint3d& center, double radius, double startAngle, double sweep) {
    // !(radius > 0) also rejects a NaN radius.
    if (!(radius > 0) || sweep == 0) return;
    if (clips_.empty()) {
        DoArc(center, radius, startAngle, sweep);
        return;
    }
    // Under a clip the arc becomes chords of at most 5 degrees, and at least 2, so that it can be
    // cut like a polyline. A quarter circle gives 18 chords.
    int n = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 36))));
    std::vector<AcGePoint3d> pts;
    for (int i = 0; i <= n; ++i) pts.push_back(arc_point(center, radius, startAngle + sweep * i / n));
    Polyline(pts);
}

void QVGiDrawStreamBase::Circle(const AcGePoint3d& center, double radius) { Arc(center, radius, 0, 2 * kPi); }

void QVGiDrawStreamBase::Text(const AcGePoint3d& position, const std::wstring& text, double height,
                              double rotation, int hmode, int vmode, double widthFactor, const std::wstring& style) {
    if (text.empty() || !(height > 0)) return;
    // Texts are kept or dropped whole by their position alone; they are never cut.
    if (!Shows(position)) return;
    DoText(position, text, height, rotation, hmode, vmode, widthFactor, style);
}

void QVGiDrawStreamBase::Face(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2,
                              const AcGePoint3d& p3, int hiddenEdges) {
    // Only the four edge bits are passed on. Faces bypass the clips.
    DoFace({p0, p1, p2, p3}, hiddenEdges & 15);
}

void QVGiDrawStreamBase::PushClip(const AcGePoint3d& min, const AcGePoint3d& max) {
    // The corners are sorted so that either pair of opposite corners gives the same box. The empty
    // ring marks a rectangle, and flag 1 keeps its inside.
    clips_.push_back({std::min(min.x, max.x), std::min(min.y, max.y), std::max(min.x, max.x), std::max(min.y, max.y), {}, 1});
}

void QVGiDrawStreamBase::PushClip(const std::vector<AcGePoint3d>& ring, int flag) {
    // A nonzero flag keeps what lies inside the ring; zero keeps what lies outside it.
    Clip c{0, 0, 0, 0, ring, flag != 0 ? 1 : 0};
    if (ring.size() < 3) c = {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL, {}, 1};   // clips nothing
    clips_.push_back(std::move(c));
}

void QVGiDrawStreamBase::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
}

namespace {

// Where `p` lies against the ring in plan: -1 outside, 0 on an edge (within `tol`), 1 inside.
int ring_side(const std::vector<AcGePoint3d>& ring, const AcGePoint3d& p, double tol) {
    bool inside = false;
    // Each edge is first tested for the point lying on it. After that, an even-odd ray cast to the
    // right toggles inside at each crossing. The division by dy only runs when a.y and b.y lie on
    // opposite sides of p.y, so dy is never zero there.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const AcGePoint3d &a = ring[j], &b = ring[i];
        double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // p is projected on edge a-b and the projection clamped to the segment, which gives the
        // edge's nearest point.
        double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        if (std::hypot(a.x + dx * t - p.x, a.y + dy * t - p.y) <= tol) return 0;
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * dx / dy) inside = !inside;
    }
    return inside ? 1 : -1;
}

// Points this close to a clip polygon's edge count as on it: rounding of the coordinates' size.
double ring_tolerance(const std::vector<AcGePoint3d>& ring) {
    double size = 0;
    for (const auto& p : ring) size = std::max({size, std::fabs(p.x), std::fabs(p.y)});
    // A ring reaching 50000 gives 5e-5, and small rings keep at least 1e-9.
    return std::max(size, 1.0) * 1e-9;
}

}  // namespace

bool QVGiDrawStreamBase::Shows(const AcGePoint3d& p) const {
    for (const Clip& c : clips_) {
        if (c.ring.empty()) {
            // The box bounds are inclusive.
            if (p.x < c.x0 || p.x > c.x1 || p.y < c.y0 || p.y > c.y1) return false;
            continue;
        }
        int side = ring_side(c.ring, p, ring_tolerance(c.ring));
        // A point on a ring's edge (side 0) shows under either flag.
        if (c.flag ? side < 0 : side > 0) return false;
    }
    return true;
}

// The pieces of a-b that every clip lets through: Liang-Barsky for rectangles; for polygons the
// segment is cut where it crosses an edge and each piece is judged by its middle.
void QVGiDrawStreamBase::ClippedSegment(const AcGePoint3d& a, const AcGePoint3d& b) {
    // keep holds the intervals of t, for a + t·(b − a) with t in [0,1], that are still visible
    // after each clip in turn.
    std::vector<std::pair<double, double>> keep{{0.0, 1.0}};
    const double dx = b.x - a.x, dy = b.y - a.y;
    const AcGeVector3d d = b - a;
    for (const Clip& c : clips_) {
        std::vector<std::pair<double, double>> next;
        if (c.ring.empty()) {
            // An inverted box lets nothing through.
            if (c.x0 > c.x1 || c.y0 > c.y1) return;
            double t0 = 0, t1 = 1;
            const double p[4] = {-dx, dx, -dy, dy};
            const double q[4] = {a.x - c.x0, c.x1 - a.x, a.y - c.y0, c.y1 - a.y};
            for (int i = 0; i < 4; ++i) {
                // A segment parallel to a box side lies wholly outside it when q < 0.
                if (p[i] == 0) {
                    if (q[i] < 0) return;
                    continue;
                }
                // Entering sides raise t0 and leaving sides lower t1. Example: (0,0) to (10,0)
                // against x from 2 to 5 gives t0 = −2/−10 = 0.2 and t1 = 5/10 = 0.5, so (2,0) to
                // (5,0) survives.
                double t = q[i] / p[i];
                if (p[i] < 0) t0 = std::max(t0, t);
                else t1 = std::min(t1, t);
                if (t0 > t1) return;
            }
            for (auto [s, e] : keep)
                if (std::max(s, t0) <= std::min(e, t1)) next.push_back({std::max(s, t0), std::min(e, t1)});
        } else {
            std::vector<double> cuts{0.0, 1.0};
            for (size_t i = 0, j = c.ring.size() - 1; i < c.ring.size(); j = i++) {
                const AcGePoint3d &p = c.ring[j], &q = c.ring[i];
                double ex = q.x - p.x, ey = q.y - p.y, den = dx * ey - dy * ex;
                if (den == 0) continue;
                // t is the crossing's place along the segment and u its place along edge p-q. Only
                // crossings strictly inside the segment and on the edge become cut points.
                double t = ((p.x - a.x) * ey - (p.y - a.y) * ex) / den;
                double u = ((p.x - a.x) * dy - (p.y - a.y) * dx) / den;
                if (t > 0 && t < 1 && u >= 0 && u <= 1) cuts.push_back(t);
            }
            std::sort(cuts.begin(), cuts.end());
            const double tol = ring_tolerance(c.ring);
            for (size_t k = 0; k + 1 < cuts.size(); ++k) {
                double s = cuts[k], e = cuts[k + 1];
                if (!(e > s)) continue;
                // No edge crosses inside a piece, so the piece's middle decides for all of it.
                int side = ring_side(c.ring, a + d * ((s + e) / 2), tol);
                if (c.flag ? side < 0 : side > 0) continue;
                for (auto [ks, ke] : keep)
                    if (std::max(s, ks) < std::min(e, ke)) next.push_back({std::max(s, ks), std::min(e, ke)});
            }
        }
        keep = std::move(next);
        // Once nothing is left, no later clip can add anything back.
        if (keep.empty()) return;
    }
    std::sort(keep.begin(), keep.end());
    // Pieces that touch join again, so that a segment no clip cuts stays one line.
    std::vector<std::pair<double, double>> joined;
    for (auto piece : keep) {
        // Pieces that meet are joined: [0, 0.4] and [0.4, 1] become the single line [0, 1].
        if (!joined.empty() && piece.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, piece.second);
        else
            joined.push_back(piece);
    }
    for (auto [s, e] : joined) DoPolyline({a + d * s, a + d * e}, false);
}

void QVGiExplodeDrawBase::Adopt(AcDbEntity* e) {
    // Properties come from the exploded entity first. The stream's colour (unless 256) and its
    // layer (unless null) then override them.
    if (source_) e->setPropertiesFrom(source_);
    if (GetColor() != 256) e->setColorIndex(static_cast<std::int16_t>(GetColor()));
    if (!GetLayer().isNull()) e->setLayer(GetLayer());
    OnEntity(e);
}

void QVGiExplodeDrawBase::DoPolyline(const std::vector<AcGePoint3d>& pts, bool closed) {
    // Two open points become a line. A run at one z becomes a lightweight polyline at that
    // elevation, and a run with varying z becomes separate lines. The z values are compared
    // exactly.
    if (pts.size() == 2 && !closed) {
        Adopt(new AcDbLine(pts[0], pts[1]));
        return;
    }
    bool flat = std::all_of(pts.begin(), pts.end(), [&](const AcGePoint3d& p) { return p.z == pts[0].z; });
    if (flat) {
        auto* pl = new AcDbPolyline(static_cast<unsigned>(pts.size()));
        for (const auto& p : pts) pl->addVertexAt(pl->numVerts(), AcGePoint2d(p.x, p.y));
        pl->setElevation(pts[0].z);
        pl->setClosed(closed);
        Adopt(pl);
        return;
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i) Adopt(new AcDbLine(pts[i], pts[i + 1]));
    if (closed) Adopt(new AcDbLine(pts.back(), pts.front()));
}

int QVGiExplodeDraw::m_bFullExplode = 0;

void QVGiExplodeDraw::DoPolyline(const std::vector<AcGePoint3d>& pts, bool closed) {
    // Without full explode, or with fewer than 2 points, runs keep their shape; with it, every
    // segment becomes a line of its own.
    if (!m_bFullExplode || pts.size() < 2) {
        QVGiExplodeDrawBase::DoPolyline(pts, closed);
        return;
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i) QVGiExplodeDrawBase::DoPolyline({pts[i], pts[i + 1]}, false);
    // The closing segment is added only for 3 or more points, because two points already form that
    // segment.
    if (closed && pts.size() > 2) QVGiExplodeDrawBase::DoPolyline({pts.back(), pts.front()}, false);
}

void QVGiExplodeDrawBase::DoArc(const AcGePoint3d& c, double r, double start, double sweep) {
    // A sweep within 1e-12 of a full turn becomes a circle.
    if (std::fabs(sweep) >= 2 * kPi - 1e-12) {
        Adopt(new AcDbCircle(c, AcGeVector3d::kZAxis, r));
        return;
    }
    // Arcs run counter-clockwise from the start angle to the end angle, so a negative sweep starts
    // at its far end: start 90° with sweep −30° gives 60° to 90°.
    double a0 = sweep > 0 ? start : start + sweep;
    double a1 = a0 + std::fabs(sweep);
    Adopt(new AcDbArc(c, r, a0, a1));
}

void QVGiExplodeDrawBase::DoText(const AcGePoint3d& pos, const std::wstring& text, double height, double rotation,
                                 int hmode, int vmode, double widthFactor, const std::wstring& style) {
    auto* t = new AcDbText(pos, text.c_str(), AcDbObjectId::kNull, height, rotation);
    t->setWidthFactor(widthFactor);
    // Any alignment other than the default takes the given position as its alignment point.
    if (hmode != 0 || vmode != 0) {
        t->setHorizontalMode(static_cast<AcDb::TextHorzMode>(hmode));
        t->setVerticalMode(static_cast<AcDb::TextVertMode>(vmode));
        t->setAlignmentPoint(pos);
    }
    if (!style.empty()) {
        // The style is looked up in the source entity's database, or else in the working one. A
        // name that is not found leaves the default style.
        AcDbDatabase* db = source_ && source_->database() ? source_->database()
                                                          : acdbHostApplicationServices()->workingDatabase();
        AcDbTextStyleTable* styles = nullptr;
        if (db && db->getTextStyleTable(styles, AcDb::kForRead) == Acad::eOk) {
            AcDbObjectId id;
            if (styles->getAt(style.c_str(), id) == Acad::eOk) t->setTextStyle(id);
            styles->close();
        }
    }
    Adopt(t);
}

void QVGiExplodeDrawBase::DoFace(const std::array<AcGePoint3d, 4>& c, int hidden) {
    // A set hidden bit i makes edge i invisible. AcDbFace takes visibility flags, hence the
    // negation.
    Adopt(new AcDbFace(c[0], c[1], c[2], c[3], !(hidden & 1), !(hidden & 2), !(hidden & 4), !(hidden & 8)));
}

double TextWidth(const std::wstring& text, double height, double widthFactor) {
    // As the host measures and plots texts: half-width Latin, full-width Chinese.
    return platform::host::text_advance(text) * height * widthFactor;
}

namespace {
/// The stream's layer for one primitive and the entity's own after it, so that parts an entity
/// puts on another layer (the texts of arrows and notes) plot and copy on that layer, as they
/// explode.
class LayerFor {
public:
    LayerFor(AcGiWorldDraw* wd, AcDbObjectId layer)
        : traits_(wd->subEntityTraits()), id_(traits_.layerId()), name_(traits_.layer_name()), set_(!layer.isNull()) {
        if (set_) traits_.setLayer(layer);
    }
    ~LayerFor() {
        if (!set_) return;
        traits_.setLayer(id_);
        traits_.set_layer_name(name_);
    }
    LayerFor(const LayerFor&) = delete;
    LayerFor& operator=(const LayerFor&) = delete;

private:
    AcGiSubEntityTraits& traits_;
    AcDbObjectId id_;
    std::wstring name_;
    bool set_;
};
}  // namespace

void QVGiWorldDrawStream::ApplyColor() {
    // Colour 256 leaves the traits' colour as it is.
    if (GetColor() != 256) wd_->subEntityTraits().setColor(static_cast<std::uint16_t>(GetColor()));
}

void QVGiWorldDrawStream::DoPolyline(const std::vector<AcGePoint3d>& pts, bool closed) {
    const LayerFor layer(wd_, GetLayer());
    // The colour is saved and put back afterwards, so one primitive's colour does not carry over
    // to the next.
    std::uint16_t keep = wd_->subEntityTraits().color();
    ApplyColor();
    std::vector<AcGePoint3d> p = pts;
    // The graphics polyline has no closed flag, so a closed run repeats its first point.
    if (closed) p.push_back(pts.front());
    wd_->geometry().polyline(static_cast<std::uint32_t>(p.size()), p.data());
    wd_->subEntityTraits().setColor(keep);
}

void QVGiWorldDrawStream::DoArc(const AcGePoint3d& c, double r, double start, double sweep) {
    const LayerFor layer(wd_, GetLayer());
    std::uint16_t keep = wd_->subEntityTraits().color();
    ApplyColor();
    if (std::fabs(sweep) >= 2 * kPi - 1e-12) wd_->geometry().circle(c, r, AcGeVector3d::kZAxis);
    else wd_->geometry().circularArc(c, r, AcGeVector3d::kZAxis, AcGeVector3d(std::cos(start), std::sin(start), 0), sweep);
    wd_->subEntityTraits().setColor(keep);
}

void QVGiWorldDrawStream::DoText(const AcGePoint3d& pos, const std::wstring& text, double height, double rotation,
                                 int hmode, int vmode, double widthFactor, const std::wstring& style) {
    const LayerFor layer(wd_, GetLayer());
    std::uint16_t keep = wd_->subEntityTraits().color();
    ApplyColor();
    // The graphics take the start of the baseline: move the alignment point there.
    AcGeVector3d dir(std::cos(rotation), std::sin(rotation), 0), up(-dir.y, dir.x, 0);
    double w = TextWidth(text, height, widthFactor);
    double dx = 0, dy = 0;
    // Example: kTextMid with width 10 and height 2 gives dx = −5 and dy = −1, so the baseline
    // starts 5 back and 1 down from the given point. kTextMid centres both ways, and kTextBottom
    // raises the baseline by 0.2 of the height.
    if (hmode == AcDb::kTextCenter || hmode == AcDb::kTextMid) dx = -w / 2;
    else if (hmode == AcDb::kTextRight) dx = -w;
    if (hmode == AcDb::kTextMid || vmode == AcDb::kTextVertMid) dy = -height / 2;
    else if (vmode == AcDb::kTextTop) dy = -height;
    else if (vmode == AcDb::kTextBottom) dy = height * 0.2;
    AcGePoint3d start = pos + dir * dx + up * dy;
    // The style goes with the text, so that plain copies keep its fonts.
    AcGiTextStyle look;
    look.setTextSize(height);
    look.setXScale(widthFactor);
    if (!style.empty()) look.setStyleName(style.c_str());
    wd_->geometry().text(start, AcGeVector3d::kZAxis, dir, text.c_str(), static_cast<std::int32_t>(text.size()),
                         /*raw=*/false, look);
    wd_->subEntityTraits().setColor(keep);
}

void QVGiWorldDrawStream::DoFace(const std::array<AcGePoint3d, 4>& c, int hidden) {
    // With no hidden edges, the face is drawn as one closed outline of 3 or 4 points.
    if (!hidden) {
        std::vector<AcGePoint3d> pts{c[0], c[1], c[2]};
        if (!c[3].isEqualTo(c[2])) pts.push_back(c[3]);
        DoPolyline(pts, true);
        return;
    }
    // As the host draws a 3DFACE: each visible edge of non-zero length.
    for (int i = 0; i < 4; ++i) {
        const AcGePoint3d &a = c[i], &b = c[(i + 1) % 4];
        if (!(hidden & (1 << i)) && !a.isEqualTo(b)) DoPolyline({a, b}, false);
    }
}

void QVGiScreenDrawStream::DoPolyline(const std::vector<AcGePoint3d>& pts, bool closed) {
    // The base reads the stream colour in ApplyColor, so the highlight is swapped in for the call
    // and the old colour put back after it.
    int keep = GetColor();
    SetColor(highlight_);
    QVGiWorldDrawStream::DoPolyline(pts, closed);
    SetColor(keep);
}
void QVGiScreenDrawStream::DoArc(const AcGePoint3d& c, double r, double start, double sweep) {
    int keep = GetColor();
    SetColor(highlight_);
    QVGiWorldDrawStream::DoArc(c, r, start, sweep);
    SetColor(keep);
}
void QVGiScreenDrawStream::DoText(const AcGePoint3d& pos, const std::wstring& text, double height, double rotation,
                                  int hmode, int vmode, double widthFactor, const std::wstring& style) {
    int keep = GetColor();
    SetColor(highlight_);
    QVGiWorldDrawStream::DoText(pos, text, height, rotation, hmode, vmode, widthFactor, style);
    SetColor(keep);
}
void QVGiScreenDrawStream::DoFace(const std::array<AcGePoint3d, 4>& c, int hidden) {
    int keep = GetColor();
    SetColor(highlight_);
    QVGiWorldDrawStream::DoFace(c, hidden);
    SetColor(keep);
}

// --- Field streams ----------------------------------------------------------------------------

void TFieldStream::Flag(int code, bool& v) {
    // Booleans travel as a short 0 or 1; on reading, any nonzero short is true.
    std::int16_t s = v ? 1 : 0;
    Short(code, s);
    v = s != 0;
}

void TFieldStream::Int(int code, int& v) {
    std::int32_t l = v;
    Long(code, l);
    v = l;
}

void TFieldStream::Text(int code, TWCString& v) {
    std::wstring s = v.c_str();
    Text(code, s);
    // Only reading assigns back, so writing leaves the TWCString untouched.
    if (IsReading()) v = s.c_str();
}

namespace nexcore::entities {

// DXF values are single lines: texts escape backslashes and line breaks.
std::wstring dxf_escape(const std::wstring& s) {
    // The text a\b followed by a line break becomes a\\b\n, and dxf_unescape turns that back into
    // the original.
    std::wstring out;
    for (wchar_t c : s) {
        if (c == L'\\') out += L"\\\\";
        else if (c == L'\n') out += L"\\n";
        else if (c == L'\r') out += L"\\r";
        else out += c;
    }
    return out;
}

std::wstring dxf_unescape(const std::wstring& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash followed by any other character yields that character, and a lone trailing
        // backslash stays as it is.
        if (s[i] == L'\\' && i + 1 < s.size()) {
            wchar_t n = s[++i];
            out += n == L'n' ? L'\n' : n == L'r' ? L'\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

namespace {
template <class Record>
std::wstring record_name_of(AcDbObjectId id) {
    // A null id, or one that fails to open, gives an empty name. An opened record is closed before
    // returning.
    if (id.isNull()) return L"";
    Record* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return L"";
    const ACHAR* name = nullptr;
    rec->getName(name);
    std::wstring out = name ? name : L"";
    rec->close();
    return out;
}

template <class Table>
AcDbObjectId record_id_of(AcDbDatabase* db, Acad::ErrorStatus (AcDbDatabase::*get)(Table*&, AcDb::OpenMode),
                          const std::wstring& name) {
    // A null database or an empty name gives the null id without opening the table.
    if (!db || name.empty()) return AcDbObjectId();
    Table* table = nullptr;
    if ((db->*get)(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    AcDbObjectId id;
    table->getAt(name.c_str(), id);
    // The table is closed whatever getAt returned.
    table->close();
    return id;
}
}  // namespace

std::wstring style_name_of(AcDbObjectId id) { return record_name_of<AcDbTextStyleTableRecord>(id); }

AcDbObjectId style_id_of(AcDbDatabase* db, const std::wstring& name) {
    return record_id_of(db, &AcDbDatabase::getTextStyleTable, name);
}

std::wstring layer_name_of(AcDbObjectId id) { return record_name_of<AcDbLayerTableRecord>(id); }

AcDbObjectId layer_id_of(AcDbDatabase* db, const std::wstring& name) {
    return record_id_of(db, &AcDbDatabase::getLayerTable, name);
}

}  // namespace nexcore::entities

namespace {

using nexcore::entities::dxf_escape;
using nexcore::entities::dxf_unescape;

class DwgOut : public TFieldStream {
public:
    explicit DwgOut(AcDbDwgFiler* f) : f_(f) {}
    bool IsReading() const override { return false; }
    // DWG fields are positional: the group codes are ignored, and only the order of calls ties
    // writing to reading.
    void Real(int, double& v) override { f_->writeDouble(v); }
    void Short(int, std::int16_t& v) override { f_->writeInt16(v); }
    void Long(int, std::int32_t& v) override { f_->writeInt32(v); }
    void Text(int, std::wstring& v) override { f_->writeString(v); }
    void Point(int, AcGePoint3d& p) override { f_->writePoint3d(p); }
    void Id(int, AcDbObjectId& id) override { f_->writeSoftPointerId(id); }

private:
    AcDbDwgFiler* f_;
};

class DwgIn : public TFieldStream {
public:
    explicit DwgIn(AcDbDwgFiler* f) : f_(f) {}
    bool IsReading() const override { return true; }
    // Any failed read marks the stream failed, and FileDwgIn reports it through Ok().
    void Real(int, double& v) override { Check(f_->readDouble(&v)); }
    void Short(int, std::int16_t& v) override { Check(f_->readInt16(&v)); }
    void Long(int, std::int32_t& v) override { Check(f_->readInt32(&v)); }
    void Text(int, std::wstring& v) override { Check(f_->readString(v)); }
    void Point(int, AcGePoint3d& p) override { Check(f_->readPoint3d(&p)); }
    void Id(int, AcDbObjectId& id) override {
        AcDbSoftPointerId read;
        Check(f_->readSoftPointerId(&read));
        // The id changes only while every read so far has succeeded.
        if (Ok()) id = read;
    }

private:
    void Check(Acad::ErrorStatus es) { if (es != Acad::eOk) Fail(); }
    AcDbDwgFiler* f_;
};

class DxfOut : public TFieldStream {
public:
    explicit DxfOut(AcDbDxfFiler* f) : f_(f) {}
    bool IsReading() const override { return false; }
    void Real(int code, double& v) override { f_->writeDouble(code, v); }
    void Short(int code, std::int16_t& v) override { f_->writeInt16(code, v); }
    void Long(int code, std::int32_t& v) override { f_->writeInt32(code, v); }
    // Texts are escaped on the way out and unescaped by DxfIn.
    void Text(int code, std::wstring& v) override { f_->writeString(code, dxf_escape(v)); }
    void Point(int code, AcGePoint3d& p) override { f_->writePoint3d(code, p); }
    void Id(int code, AcDbObjectId& id) override { f_->writeObjectId(code, id); }

private:
    AcDbDxfFiler* f_;
};

class DxfIn : public TFieldStream {
public:
    explicit DxfIn(AcDbDxfFiler* f) : f_(f) {}
    bool IsReading() const override { return true; }
    void Real(int code, double& v) override {
        // Each read takes the next group. A wrong code or kind fails the stream, and the value
        // keeps what it held.
        if (Next(code, HostValueKind::Real)) v = rb_.resval.rreal;
    }
    void Short(int code, std::int16_t& v) override {
        if (Next(code, HostValueKind::Short)) v = rb_.resval.rint;
    }
    void Long(int code, std::int32_t& v) override {
        if (Next(code, HostValueKind::Long)) v = rb_.resval.rlong;
    }
    void Text(int code, std::wstring& v) override {
        if (Next(code, HostValueKind::String)) v = dxf_unescape(rb_.resval.rstring ? rb_.resval.rstring : L"");
        // The string is copied and its buffer freed at once.
        Release();
    }
    void Point(int code, AcGePoint3d& p) override {
        if (Next(code, HostValueKind::Point)) p.set(rb_.resval.rpoint[0], rb_.resval.rpoint[1], rb_.resval.rpoint[2]);
    }
    void Id(int code, AcDbObjectId& id) override {
        if (Next(code, HostValueKind::Ename)) id.setFromOldId(rb_.resval.rlname[0]);
    }
    bool Has(int code) const override {
        const DxfTag* t = f_->peek();
        // Looks at the next group without consuming it; this gives false once the stream has
        // failed.
        return Ok() && t && t->code == code;
    }
    // Frees any buffer still held from the last group read.
    ~DxfIn() override { Release(); }

private:
    bool Next(int code, HostValueKind kind) {
        Release();
        // After a failure no further group is read, so all later fields keep their values.
        if (!Ok()) return false;
        rb_ = resbuf{};
        if (f_->readResBuf(&rb_) != Acad::eOk) {
            Fail();
            return false;
        }
        // A text or binary value read in place of the one asked for is freed all the same.
        held_ = host_value_kind(rb_.restype);
        // Both the group's code and the kind of value that code carries must match what was asked
        // for.
        if (rb_.restype != code || host_value_kind(code) != kind) {
            Fail();
            return false;
        }
        return true;
    }
    void Release() {
        // held_ records which member of the union owns a buffer, so only a string or binary value
        // is freed, and only once.
        if (held_ == HostValueKind::String) acdbFree(rb_.resval.rstring);
        if (held_ == HostValueKind::Binary) acdbFree(rb_.resval.rbinary.buf);
        held_ = HostValueKind::None;
    }
    AcDbDxfFiler* f_;
    resbuf rb_{};
    HostValueKind held_ = HostValueKind::None;
};

}  // namespace

// --- TEntityBase ------------------------------------------------------------------------------

int TEntityBase::GetTips(std::vector<TObjInfoUnit>& tips) const {
    const AcDbEntity* e = Entity();
    // Supplies one tip, the layer name, which derived tips start from.
    tips.emplace_back(L"图层", e->layer_name().c_str());
    return 1;
}

TWCString TEntityBase::GetGripText(int) const { return TWCString(); }

void TEntityBase::SetSubText(const wchar_t*) {}

const wchar_t* TEntityBase::GetDefaultLayer() const { return L"0"; }
void TEntityBase::SetSubText(int index, const wchar_t* text) {
    // Only index 0 maps to the single-text form; other indices do nothing.
    if (index == 0) SetSubText(text);
}

namespace {
class ExtentsStream : public QVGiDrawStreamBase {
public:
    AcDbExtents ext;

protected:
    void DoPolyline(const std::vector<AcGePoint3d>& pts, bool) override {
        // Every vertex counts, and the closing flag adds no new point.
        for (const auto& p : pts) ext.addPoint(p);
    }
    void DoArc(const AcGePoint3d& c, double r, double start, double sweep) override {
        // Arcs are sampled at n + 1 points, at least 5, so the box catches an arc's bulge as well
        // as its ends, to within a 5-degree chord.
        int n = std::max(4, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 36))));
        for (int i = 0; i <= n; ++i) ext.addPoint(arc_point(c, r, start + sweep * i / n));
    }
    void DoText(const AcGePoint3d& pos, const std::wstring& text, double height, double rotation, int hmode,
                int vmode, double widthFactor, const std::wstring&) override {
        double w = TextWidth(text, height, widthFactor);
        // The text box starts from the baseline point worked out as in the world draw, then spans
        // w along the text and height upwards.
        double dx = (hmode == AcDb::kTextCenter || hmode == AcDb::kTextMid) ? -w / 2 : hmode == AcDb::kTextRight ? -w : 0;
        double dy = (hmode == AcDb::kTextMid || vmode == AcDb::kTextVertMid) ? -height / 2 : vmode == AcDb::kTextTop ? -height : 0;
        AcGeVector3d dir(std::cos(rotation), std::sin(rotation), 0), up(-dir.y, dir.x, 0);
        AcGePoint3d o = pos + dir * dx + up * dy;
        for (auto p : {o, o + dir * w, o + up * height, o + dir * w + up * height}) ext.addPoint(p);
    }
    void DoFace(const std::array<AcGePoint3d, 4>& c, int) override {
        for (const auto& p : c) ext.addPoint(p);
    }
};
}  // namespace

int TEntityBase::GetExtents2d(AcGePoint3d& lowerLeft, AcGePoint3d& upperRight) const {
    ExtentsStream s;
    ExplodeOrDraw2d(s);
    // Returns 0 when the plan draws nothing. The corners' z values are set to 0.
    if (s.ext.is_empty()) return 0;
    lowerLeft.set(s.ext.minPoint().x, s.ext.minPoint().y, 0);
    upperRight.set(s.ext.maxPoint().x, s.ext.maxPoint().y, 0);
    return 1;
}

void TEntityBase::SetPScale(double scale) {
    // Non-positive, infinite or NaN scales are ignored.
    if (scale > 0 && std::isfinite(scale)) pscale_ = scale;
}

void TEntityBase::UnionScale(double factor) {
    if (factor > 0 && std::isfinite(factor)) pscale_ *= factor;
}

int TEntityBase::InitLayer(const wchar_t* name) {
    AcDbEntity* e = Entity();
    AcDbDatabase* db = e->database();
    // Returns 0 when ::InitLayer gives a null id; otherwise 1 only if the entity accepts the
    // layer.
    if (::InitLayer(name, 1, db).isNull()) return 0;
    return e->setLayer(name) == Acad::eOk ? 1 : 0;
}

AcDbObjectId TEntityBase::AddToMSpace(int close, AcDbDatabase* db) {
    return VskExport::AddToModelSpace(Entity(), close, db);
}

// --- TDbEntity --------------------------------------------------------------------------------

ACRX_NO_CONS_DEFINE_MEMBERS(TDbEntity, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(TDbCurveEntity, AcDbCurve)
ACRX_NO_CONS_DEFINE_MEMBERS(TDbBlockInsert, AcDbBlockReference)

QVGiWorldViewportDraw::QVGiWorldViewportDraw(AcGiViewportDraw* vd) : QVGiWorldDrawStream(vd), vd_(vd) {}

Acad::ErrorStatus TEntityBase::FileDwgOut(AcDbDwgFiler* filer) const {
    DwgOut out(filer);
    auto* self = const_cast<TEntityBase*>(this);
    // The print scale comes before the subclass fields in both filers, under code 140. The
    // out-streams only read the values they are given, hence the const_cast.
    out.Real(140, self->pscale_);
    self->FileFields(out);
    return filer->filerStatus();
}

Acad::ErrorStatus TEntityBase::FileDwgIn(AcDbDwgFiler* filer) {
    DwgIn in(filer);
    in.Real(140, pscale_);
    FileFields(in);
    // A read failure anywhere maps to eFilerError.
    return in.Ok() ? Acad::eOk : Acad::eFilerError;
}

Acad::ErrorStatus TEntityBase::FileDxfOut(AcDbDxfFiler* filer) const {
    // The subclass marker comes before the fields, and FileDxfIn checks it with atSubclassData
    // before reading.
    filer->writeString(100, SubclassName());
    DxfOut out(filer);
    auto* self = const_cast<TEntityBase*>(this);
    out.Real(140, self->pscale_);
    self->FileFields(out);
    return filer->filerStatus();
}

Acad::ErrorStatus TEntityBase::FileDxfIn(AcDbDxfFiler* filer) {
    if (!filer->atSubclassData(SubclassName())) return Acad::eBadDxfSequence;
    DxfIn in(filer);
    in.Real(140, pscale_);
    FileFields(in);
    if (!in.Ok()) {
        // Reports the broken sequence on the filer, with the subclass name.
        filer->setError(Acad::eBadDxfSequence, L"%ls: unexpected group", SubclassName());
        return Acad::eBadDxfSequence;
    }
    return Acad::eOk;
}

void TEntityBase::DrawPlan(AcGiWorldDraw* wd) const {
    QVGiWorldDrawStream s(wd);
    ExplodeOrDraw2d(s);
}

Acad::ErrorStatus TEntityBase::ExplodePlan(AcDbVoidPtrArray& entitySet) const {
    // The entity itself is passed as the source whose properties each exploded piece copies.
    QVGiExplodeDraw s(entitySet, Entity());
    ExplodeOrDraw2d(s);
    return Acad::eOk;
}

Acad::ErrorStatus TEntityBase::PlanAndModelExtents(AcDbExtents& ext) const {
    ExtentsStream s;
    // The extents cover both the model and the plan.
    ExplodeOrDraw3d(s);
    ExplodeOrDraw2d(s);
    if (s.ext.is_empty()) return Acad::eInvalidExtents;
    ext = s.ext;
    return Acad::eOk;
}

// Entities without their own transform refuse it.
Acad::ErrorStatus TEntityBase::TransformPoints(const AcGeMatrix3d&) { return Acad::eNotApplicable; }

Acad::ErrorStatus TDbEntity::dwgOutFields(AcDbDwgFiler* filer) const {
    // The host's own fields go first and the kernel's after them; the reading methods follow the
    // same order.
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    return es != Acad::eOk ? es : FileDwgOut(filer);
}

Acad::ErrorStatus TDbEntity::dwgInFields(AcDbDwgFiler* filer) {
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    return es != Acad::eOk ? es : FileDwgIn(filer);
}

Acad::ErrorStatus TDbEntity::dxfOutFields(AcDbDxfFiler* filer) const {
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    return es != Acad::eOk ? es : FileDxfOut(filer);
}

Acad::ErrorStatus TDbEntity::dxfInFields(AcDbDxfFiler* filer) {
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer);
    return es != Acad::eOk ? es : FileDxfIn(filer);
}

bool TDbEntity::subWorldDraw(AcGiWorldDraw* wd) {
    DrawPlan(wd);
    return true;
}

Acad::ErrorStatus TDbEntity::subExplode(AcDbVoidPtrArray& entitySet) const { return ExplodePlan(entitySet); }

Acad::ErrorStatus TDbEntity::subGetGeomExtents(AcDbExtents& ext) const { return PlanAndModelExtents(ext); }

Acad::ErrorStatus TDbEntity::subTransformBy(const AcGeMatrix3d& m) { return TransformPoints(m); }

// --- TDbCurveEntity ---------------------------------------------------------------------------

Acad::ErrorStatus TDbCurveEntity::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    return es != Acad::eOk ? es : FileDwgOut(filer);
}

Acad::ErrorStatus TDbCurveEntity::dwgInFields(AcDbDwgFiler* filer) {
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    return es != Acad::eOk ? es : FileDwgIn(filer);
}

Acad::ErrorStatus TDbCurveEntity::dxfOutFields(AcDbDxfFiler* filer) const {
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    return es != Acad::eOk ? es : FileDxfOut(filer);
}

Acad::ErrorStatus TDbCurveEntity::dxfInFields(AcDbDxfFiler* filer) {
    assertWriteEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfInFields(filer);
    return es != Acad::eOk ? es : FileDxfIn(filer);
}

bool TDbCurveEntity::subWorldDraw(AcGiWorldDraw* wd) {
    DrawPlan(wd);
    return true;
}

void TDbCurveEntity::subViewportDraw(AcGiViewportDraw* vd) { DrawPlan(vd); }

Acad::ErrorStatus TDbCurveEntity::subExplode(AcDbVoidPtrArray& entitySet) const { return ExplodePlan(entitySet); }

Acad::ErrorStatus TDbCurveEntity::subGetGeomExtents(AcDbExtents& ext) const { return PlanAndModelExtents(ext); }

Acad::ErrorStatus TDbCurveEntity::subTransformBy(const AcGeMatrix3d& m) { return TransformPoints(m); }

namespace nexcore::entities {
namespace {
/// Keeps the point nearest a cursor (in XY) of what an entity draws as its plan.
class NearestStream : public QVGiDrawStreamBase {
public:
    explicit NearestStream(const AcGePoint3d& pick) : pick_(pick) {}
    bool found() const { return found_; }
    const AcGePoint3d& best() const { return best_; }

protected:
    void DoPolyline(const std::vector<AcGePoint3d>& points, bool closed) override {
        // A single point is offered as it is; otherwise the nearest point of each segment is
        // offered.
        if (points.size() == 1) Offer(points.front());
        for (size_t i = 0; i + 1 < points.size(); ++i) Offer(platform::host::nearest_on_segment(points[i], points[i + 1], pick_));
        if (closed && points.size() > 2) Offer(platform::host::nearest_on_segment(points.back(), points.front(), pick_));
    }
    void DoArc(const AcGePoint3d& center, double radius, double startAngle, double sweep) override {
        Offer(platform::host::nearest_on_arc(center, radius, startAngle, sweep, pick_));
    }
    void DoText(const AcGePoint3d& position, const std::wstring&, double, double, int, int, double,
                const std::wstring&) override {
        // A text offers only its position.
        Offer(position);
    }
    void DoFace(const std::array<AcGePoint3d, 4>& corners, int) override {
        DoPolyline({corners[0], corners[1], corners[2], corners[3]}, /*closed=*/true);
    }

private:
    void Offer(const AcGePoint3d& p) {
        double d = std::hypot(p.x - pick_.x, p.y - pick_.y);
        // The first point is always taken and after that only strictly closer ones, so a tie keeps
        // the earlier point.
        if (!found_ || d < distance_) {
            found_ = true;
            distance_ = d;
            best_ = p;
        }
    }
    AcGePoint3d pick_;
    AcGePoint3d best_;
    double distance_ = 0;
    bool found_ = false;
};
}  // namespace

bool nearest_plan_snap(const AcDbEntity& entity, AcDb::OsnapMode mode, const AcGePoint3d& pick, const AcGeMatrix3d&,
                       AcGePoint3dArray& snapPoints) {
    // Entities not of the kernel give false. Kernel entities give true for every mode, but add a
    // point only for kOsModeNear and only when their plan drew something.
    auto* base = dynamic_cast<const TEntityBase*>(&entity);
    if (!base) return false;
    if (mode != AcDb::kOsModeNear) return true;
    NearestStream stream(pick);
    base->ExplodeOrDraw2d(stream);
    if (stream.found()) snapPoints.append(stream.best());
    return true;
}
}  // namespace nexcore::entities
// --- Clip lists -------------------------------------------------------------------------------

int VeskoCmdReactor::s_bLayerChanged = 0;

void VeskoCmdReactor::UpdateCorners() {}

void VeskoCmdReactor::ResetAll() {}

void VeskoCmdReactor::UpdateClip(const TDbEntity& entity) {
    // Collects the model-space entities of the kernel, other than this one, that act as clippers
    // (IsMeClip) and that this entity accepts (IsClipMe).
    std::vector<AcDbObjectId> ids;
    AcDbDatabase* db = entity.database();
    AcDbBlockTableRecord* ms = nullptr;
    if (db && acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
        const AcDbObjectId self = entity.objectId();
        for (AcDbObjectId id : ms->host_entities()) {
            if (id == self) continue;
            AcDbObject* obj = nullptr;
            if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) continue;
            if (auto* other = dynamic_cast<TEntityBase*>(obj); other && other->IsMeClip() && entity.IsClipMe(other))
                ids.push_back(id);
            // Each opened object is closed whether or not it matched.
            obj->close();
        }
        ms->close();
    }
    // The list is set even when it is empty, as when the entity has no database.
    entity.SetClipList(std::move(ids));
}
