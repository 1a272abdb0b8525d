// Grips of the building sunlight jig: markers, the grip list as the document's point filter, and
// the edit grips of the subject outlines with the moves they make (heights, vertices, edges, the
// whole outline).
#include "insolar/model/valid_sun_grips.h"

#include "insolar/model/valid_sunlight.h"

#include "nexcore/arch_entities.h"
#include "nexcore/entity_base.h"
#include "nexcore/ge_poly.h"
#include "nexcore/view.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/docman.h"
#include "platform/host/gi.h"
#include "platform/host/resbuf.h"

#include <cmath>

namespace {

/// Colour of a hot grip and of the others (the host's red and blue).
constexpr int kHotColor = 1, kColdColor = 5;
/// Radius of the ring drawn about the cursor over a grip.
constexpr double kCursorRing = 0.1;

// Returns the four corners of the grip's square, HalfSize out from its centre at the grip's z, in
// the order top-left, bottom-left, bottom-right, top-right. For example, a centre of (10,10) with
// HalfSize 2 gives (8,12), (8,8), (12,8), (12,12). Both drawers join corner i to corner (i+1) % 4,
// which closes the square.
std::array<AcGePoint3d, 4> square(const TDbGripPoint& g) {
    const double s = g.HalfSize;
    return {AcGePoint3d(g.x - s, g.y + s, g.z), AcGePoint3d(g.x - s, g.y - s, g.z), AcGePoint3d(g.x + s, g.y - s, g.z),
            AcGePoint3d(g.x + s, g.y + s, g.z)};
}

}  // namespace

// --- TDbGripPoint -------------------------------------------------------------------------------

bool TDbGripPoint::IsHit(const AcGePoint3d& p) const { return std::hypot(p.x - x, p.y - y) <= HalfSize; }

// The square is drawn as four two-point polylines in the hot or cold colour. Returning true, even
// with no draw context, tells the host that no per-viewport drawing follows.
bool TDbGripPoint::subWorldDraw(AcGiWorldDraw* wd) {
    if (!wd) return true;
    wd->subEntityTraits().setColor(static_cast<std::uint16_t>(Hot ? kHotColor : kColdColor));
    const auto c = square(*this);
    for (size_t i = 0; i < 4; ++i) {
        // For i = 3 the side runs from the last corner back to corner 0.
        const AcGePoint3d side[2] = {c[i], c[(i + 1) % 4]};
        wd->geometry().polyline(2, side);
    }
    return true;
}

// Leaves the stream set to the grip's colour; DrawGrips puts the caller's colour back after all
// grips are drawn.
void TDbGripPoint::DrawToStream(QVGiDrawStreamBase& stream) const {
    stream.SetColor(Hot ? kHotColor : kColdColor);
    const auto c = square(*this);
    for (size_t i = 0; i < 4; ++i) stream.Line(c[i], c[(i + 1) % 4]);
}

// Returns the index of the first grip in [first, last] whose IsHit accepts p, or -1. IsHit tests a
// plan circle of radius HalfSize and ignores z, so the corners of the drawn square lie just
// outside it. A negative or too-large last means the end of the table, and a negative first means
// 0. With 5 grips, (0, -1) scans indices 0 to 4.
int FindHit(const TTable<TDbGripPoint*>& grips, const AcGePoint3d& p, int first, int last) {
    const int n = grips.GetLength();
    if (last < 0 || last >= n) last = n - 1;
    // Walked from item to item: on a linked table each index would walk from the cursor again.
    int i = first < 0 ? 0 : first;
    // A first at or past the length already fails i <= last, so it yields -1; null entries are
    // skipped.
    for (TDbGripPoint* const* g = grips.GetAtPointer(i); g && i <= last; g = grips.GetNext(g), ++i)
        if (*g && (*g)->IsHit(p)) return i;
    return -1;
}

// --- TDbGripInputFilter -------------------------------------------------------------------------

TDbGripInputFilter::~TDbGripInputFilter() {
    // The filter is revoked from its document before the grips go, so the document stops calling
    // processInputPoint on it before it is destroyed.
    Revoke();
    ClearGrips();
}

// Only a computed point near a grip is acted on: the point is handed back unchanged, a ring is
// drawn about it, and the osnap glyph and that grip's tooltip are shown. A point that hits no grip
// leaves the output untouched.
Acad::ErrorStatus TDbGripInputFilter::processInputPoint(const AcEdInputPoint& input, AcEdInputPointFilterResult& output) {
    if (!input.pointComputed()) return Acad::eOk;
    const AcGePoint3d& p = input.computedPoint();
    const int i = FindHit(Grips, p, 0, -1);
    if (i < 0) return Acad::eOk;
    output.setNewPoint(p);   // the cursor stays where it is: the grip only shows that it is there
    if (AcGiViewportDraw* vd = input.drawContext())
        vd->geometry().circle(p, kCursorRing, AcGeVector3d::kZAxis);
    output.setDisplayOsnapGlyph(true);
    // Tooltips run parallel to Grips, because AddGrip appends to both and ClearGrips empties both.
    // Index i therefore picks the hit grip's own tooltip.
    output.setNewTooltipString(Tooltips.GetAt(i).GetString());
    return Acad::eOk;
}

// Records the hit index as HotGrip and marks that grip hot so that it draws in kHotColor. A miss
// sets HotGrip to -1, and Hot flags set by earlier hits stay as they are.
int TDbGripInputFilter::HitGrip(const AcGePoint3d& p) {
    HotGrip = FindHit(Grips, p, 0, -1);
    if (HotGrip >= 0) Grips.GetAt(HotGrip)->Hot = 1;
    return HotGrip;
}

// Copies the hot grip's position into p. When HotGrip is -1, out of range or names a null entry,
// it returns -1 and leaves p as it was.
int TDbGripInputFilter::GetHotGrip(AcGePoint3d& p) const {
    if (HotGrip < 0 || HotGrip >= Grips.GetLength() || !Grips.GetAt(HotGrip)) return -1;
    p = *Grips.GetAt(HotGrip);
    return HotGrip;
}

// Appending the grip and its tooltip together keeps the two tables the same length, with matching
// indices.
void TDbGripInputFilter::AddGrip(const AcGePoint3d& p, const CString& tooltip) {
    Grips.AddTail(new TDbGripPoint(p));
    Tooltips.AddTail(tooltip);
}

// HotGrip is reset as well, so an old index cannot name a grip of the next list.
void TDbGripInputFilter::ClearGrips() {
    Grips.Clear();
    Tooltips.Clear();
    HotGrip = -1;
}

// Gives null for any index outside the table.
const TDbGripPoint* TDbGripInputFilter::GripAt(int i) const {
    return i >= 0 && i < Grips.GetLength() ? Grips.GetAt(i) : nullptr;
}

// The half size comes from the host's GRIPSIZE variable in pixels, falling back to
// kDefaultGripPixels when the variable cannot be read as a short, and is converted to drawing
// units. Each grip takes this size before it is drawn, so FindHit later tests the same size that
// is shown.
void TDbGripInputFilter::DrawGrips(QVGiDrawStreamBase& stream) {
    int pixels = kDefaultGripPixels;
    resbuf rb{};
    if (acedGetVar(L"GRIPSIZE", &rb) == RTNORM && rb.restype == RTSHORT) pixels = rb.resval.rint;
    const double half = VskExport::PixelToWcs(pixels);
    const int keep = stream.GetColor();
    for (TDbGripPoint* const* item = Grips.GetFirst(); item; item = Grips.GetNext(item)) {
        TDbGripPoint* g = *item;
        if (!g) continue;
        // A non-positive conversion keeps each grip's earlier HalfSize.
        if (half > 0) g->HalfSize = half;
        g->DrawToStream(stream);
    }
    stream.SetColor(keep);
}

// Document is set only once registration succeeds, so Revoke later addresses the same document it
// was registered with.
bool TDbGripInputFilter::Register() {
    AcApDocument* doc = curDoc();
    if (!doc) return false;
    if (doc->inputPointManager()->registerPointFilter(this) != Acad::eOk) return false;
    Document = doc;
    return true;
}

// The filter is revoked only while it is the document's current filter, so a filter registered
// after it is not removed. Document is cleared either way, which makes a second call do nothing.
void TDbGripInputFilter::Revoke() {
    if (Document && Document->inputPointManager()->currentPointFilter() == this)
        Document->inputPointManager()->revokePointFilter();
    Document = nullptr;
}

// --- The edit grips of the subject ----------------------------------------------------------------

namespace {

/// The average of an outline's vertices, at z.
AcGePoint3d vertex_average(const QVGePoly2D& outline, double z) {
    // Averages the vertex x and y values: (0,0), (4,0), (4,4), (0,4) gives (2,2,z). An empty
    // outline gives (0,0,z).
    double x = 0, y = 0;
    const int n = outline.Length();
    for (int i = 0; i < n; ++i) {
        x += outline[i].x;
        y += outline[i].y;
    }
    return n ? AcGePoint3d(x / n, y / n, z) : AcGePoint3d(0, 0, z);
}

/// A slab of the outline at its base, to ask for grips and moves.
void slab_of(const QVGePoly2D& outline, double base, TDbSlab& slab) {
    slab.SetOutline(outline);
    slab.SetElevation(base);
}

}  // namespace

// For each outline, appends points and tooltips in step. In HeightMode there is one grip per
// outline at its vertex average. Otherwise it appends the slab's grips, with tooltips split at the
// vertex count, then one last grip at the vertex average. MoveEditGrip decodes indices by this
// same order: c slab grips plus 1 per outline.
int TDbValidSunlight::GetEditGrips(AcGePoint3dArray& points, TTable<CString>& tooltips) const {
    for (int i = 0; i < Outlines.Length(); ++i) {
        const QVGePoly2D& outline = Outlines[i];
        // Extrusions hold (base, height), as AddSubject stores them.
        const double base = Extrusions[i].x;
        if (HeightMode) {
            points.append(vertex_average(outline, base));
            tooltips.AddTail(CString(L"调整建筑高度"));
            continue;
        }
        TDbSlab slab;
        slab_of(outline, base, slab);
        AcGePoint3dArray grips;
        AcDbIntArray osnap, geom;
        slab.getGripPoints(grips, osnap, geom);
        const int v = outline.Length();
        // If the slab of a 4-vertex outline gives 8 grips, grips 0 to 3 get the first tooltip and
        // grips 4 to 7 the second.
        for (int k = 0; k < grips.length(); ++k) {
            points.append(grips[k]);
            tooltips.AddTail(CString(k < v ? L"移动顶点" : L"移动边"));
        }
        points.append(vertex_average(outline, base));
        tooltips.AddTail(CString(L"移动建筑"));
    }
    return points.length();
}

// Rebuilds the filter from scratch and pairs points with tooltips by index, stopping at the
// shorter list.
void TDbValidSunlight::FillGripFilter(TDbGripInputFilter& filter) const {
    filter.ClearGrips();
    AcGePoint3dArray points;
    TDualPtrList<CString> tooltips;
    GetEditGrips(points, tooltips);
    const CString* tip = tooltips.GetFirst();
    for (int i = 0; i < points.length() && tip; ++i, tip = tooltips.GetNext(tip)) filter.AddGrip(points[i], *tip);
}

// k is an index in GetEditGrips' order. In HeightMode, k is the outline index and p.x is taken as
// the new height, not as a position. Every successful move sets RecomputeNext so that the next
// DrawPlan evaluates again.
bool TDbValidSunlight::MoveEditGrip(int k, const AcGePoint3d& p) {
    if (k < 0) return false;
    if (HeightMode) {
        if (k >= Extrusions.Length()) return false;
        Extrusions[k]->y = p.x;
        RecomputeNext = 1;
        return true;
    }
    // a is the first index of outline i's block. For outlines with 8 and 6 slab grips, k 0 to 7
    // are slab grips of outline 0, 8 moves outline 0, 9 to 14 are slab grips of outline 1 and 15
    // moves outline 1.
    int a = 0;
    for (int i = 0; i < Outlines.Length(); ++i) {
        QVGePoly2D& outline = *Outlines[i];
        const double base = Extrusions[i]->x;
        TDbSlab slab;
        slab_of(outline, base, slab);
        AcGePoint3dArray grips;
        AcDbIntArray osnap, geom;
        slab.getGripPoints(grips, osnap, geom);
        const int c = grips.length();
        // The slab moves only grip j, by the offset from that grip to p. Its outline is then read
        // back and flattened to elevation 0, as all stored outlines are.
        if (k < a + c) {
            const int j = k - a;
            AcDbIntArray which;
            which.append(j);
            // A failed move leaves the stored outline unchanged.
            if (slab.moveGripPointsAt(which, p - grips[j]) != Acad::eOk) return false;
            QVGePoly2D moved(1);
            slab.GetOutline(moved);
            moved.SetElevation(0);
            outline = moved;
            RecomputeNext = 1;
            return true;
        }
        if (k == a + c) {
            // The whole outline follows the grip in plan; outlines stay at elevation 0.
            const AcGePoint3d from = vertex_average(outline, 0);
            // A translation from the vertex average to p in plan: an average of (2,2) with p at
            // (5,7,3) moves by (3,5,0).
            const AcGeMatrix3d move = TADSGePoint3d(from).GetMoveMatrix(TADSGePoint3d(p.x, p.y, 0));
            outline.TransformBy(move);
            outline.SetElevation(0);
            RecomputeNext = 1;
            return true;
        }
        a += c + 1;
    }
    // A k past every outline's block moves nothing.
    return false;
}
