// Outlines filed through the DWG-style filer, split at two of their points, and handed to the host
// as polylines.
#include "nexcore/ge_poly.h"

#include "nexcore/kernel_globals.h"
#include "platform/host/dbents.h"
#include "platform/host/dbfiler.h"

#include <cmath>
#include <memory>

namespace {

/// Most nodes an outline record may claim: a count beyond it is damage, not data.
constexpr std::int32_t kMaxFiledNodes = 1000000;

bool same_in_plan(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    return std::hypot(a.x - b.x, a.y - b.y) <= VskGeLib::g_distZero;
}

/// Where `p` lies on the closed outline: segment index and whether it is that segment's start
/// node. False when it is on no segment.
bool locate(const QVGePoly2D& poly, const TADSGePoint3d& p, int& segment, bool& atNode) {
    const int n = poly.TotalSegments();
    for (int i = 0; i < n; ++i) {
        if (same_in_plan(poly[i], p)) {
            segment = i;
            atNode = true;
            return true;
        }
    }
    for (int i = 0; i < n; ++i) {
        QVGeCurveSegment seg;
        if (poly.Nth(i, seg) != RTNORM) continue;
        QVGeDirectionCurve walk(seg);
        TADSGePoint3d q = walk.NearPoint(p);
        if (same_in_plan(q, p)) {
            segment = i;
            atNode = false;
            return true;
        }
    }
    return false;
}

/// The node list of the closed outline with `p` inserted on segment `segment` (unless it is a
/// node): the index of p's node in the result.
int insert_node(QVGePoly2D& nodes, const TADSGePoint3d& p, int segment, bool atNode) {
    if (atNode) return segment;
    QVGeCurveSegment seg;
    nodes.Nth(segment, seg);
    QVGeDirectionCurve head(seg), tail(seg);
    TADSGePoint3d at(p.x, p.y, seg.StartPoint().z);
    head.SetPoints(seg.StartPoint(), at);
    tail.SetPoints(at, seg.EndPoint());
    QVGePoly2D out(nodes.GetFlag());
    for (int i = 0; i < nodes.Length(); ++i) {
        if (i == segment) {
            out.AppendNode(*nodes[i], head.GetArcAngle(), nodes.GetVisible(i));
            out.AppendNode(at, tail.GetArcAngle(), nodes.GetVisible(i));
        } else {
            out.AppendNode(*nodes[i], nodes.GetArc(i), nodes.GetVisible(i));
        }
    }
    nodes = out;
    return segment + 1;
}

/// The open run of the closed outline from node `from` to node `to`, forward.
void run(const QVGePoly2D& nodes, int from, int to, QVGePoly2D& out) {
    out = QVGePoly2D(0);
    const int n = nodes.Length();
    for (int i = from;; i = (i + 1) % n) {
        out.AppendNode(nodes[i], i == to ? 0.0 : nodes.GetArc(i), nodes.GetVisible(i));
        if (i == to) break;
    }
}

}  // namespace

AcDbCurve* QVGePoly2D::AsAcDbCurve() const {
    if (Length() < 2) return nullptr;
    auto pl = std::make_unique<AcDbPolyline>(static_cast<unsigned>(Length()));
    for (int i = 0; i < Length(); ++i) {
        const TADSGePoint3d& p = (*this)[i];
        pl->addVertexAt(pl->numVerts(), AcGePoint2d(p.x, p.y), GetBulge(i));
    }
    pl->setElevation((*this)[0].z);
    pl->setClosed(IsClosed());
    return pl.release();
}

namespace VskExport2 {

Acad::ErrorStatus WritePoly2D(AcDbDwgFiler* filer, const QVGePoly2D& poly) {
    filer->writeInt32(poly.GetFlag());
    filer->writeInt32(poly.Length());
    for (int i = 0; i < poly.Length(); ++i) {
        filer->writePoint3d(poly[i]);
        filer->writeDouble(poly.GetArc(i));
        filer->writeInt16(static_cast<std::int16_t>(poly.GetVisible(i)));
    }
    return filer->filerStatus();
}

Acad::ErrorStatus ReadPoly2D(AcDbDwgFiler* filer, QVGePoly2D& poly) {
    poly.Reset();
    std::int32_t flag = 0, count = 0;
    filer->readInt32(&flag);
    filer->readInt32(&count);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    if (count < 0 || count > kMaxFiledNodes) return Acad::eFilerError;
    QVGePoly2D read(flag);
    for (std::int32_t i = 0; i < count; ++i) {
        AcGePoint3d p;
        double arc = 0;
        std::int16_t visible = 1;
        filer->readPoint3d(&p);
        filer->readDouble(&arc);
        filer->readInt16(&visible);
        if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        read.AppendNode(TADSGePoint3d(p), arc, visible);
    }
    poly = read;
    return Acad::eOk;
}

int SplitPoly2D(const QVGePoly2D& poly, const TADSGePoint3d& a, const TADSGePoint3d& b, QVGePoly2D& first,
                QVGePoly2D& second) {
    first = QVGePoly2D(0);
    second = QVGePoly2D(0);
    if (!poly.IsClosed() || poly.Length() < 2 || same_in_plan(a, b)) return 0;
    QVGePoly2D nodes = poly;
    int sa = 0, sb = 0;
    bool na = false, nb = false;
    if (!locate(nodes, a, sa, na)) return 0;
    int ia = insert_node(nodes, a, sa, na);
    if (!locate(nodes, b, sb, nb)) return 0;
    int ib = insert_node(nodes, b, sb, nb);
    if (ib <= ia && !nb) ++ia;   // b went in before a's node
    run(nodes, ia, ib, first);
    run(nodes, ib, ia, second);
    return 1;
}

}  // namespace VskExport2
