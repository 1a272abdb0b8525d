#pragma once
// Regions: planar faces bounded by loops of straight and circular edges, with booleans. In DXF a
// region is a REGION entity holding ACIS SAT text.
#include "platform/host/dbents.h"

#include <vector>

class AcDbRegion : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbRegion);

    /// One closed loop in the region's plane coordinates: vertices and the bulge of the edge that
    /// starts at each (0 straight).
    struct Loop {
        std::vector<AcGePoint2d> points;
        std::vector<double> bulges;
    };
    /// A face: its outer loop (counter-clockwise) and holes (clockwise).
    struct Face {
        Loop outer;
        std::vector<Loop> holes;
    };

    /// One region per closed curve of `curveSegments` (closed polylines, circles, closed 2D
    /// polylines). Curves that are open or not planar give eInvalidInput; made regions are new and
    /// owned by the caller.
    static Acad::ErrorStatus createFromCurves(const AcDbVoidPtrArray& curveSegments, AcDbVoidPtrArray& regions);
    /// Unites, intersects or subtracts `other` into this region; `other` is left empty. Both must
    /// lie in one plane (eInvalidInput otherwise). Circular edges are flattened by the operation, to
    /// within a millionth of the operands' size; when either has them, parts and gaps of the result
    /// narrower than twice that are taken away (what flattening one arc twice leaves), so that
    /// each connected piece is one face.
    Acad::ErrorStatus booleanOper(AcDb::BoolOperType operation, AcDbRegion* other);
    bool isNull() const { return faces_.empty(); }
    Acad::ErrorStatus getArea(double& area) const;
    Acad::ErrorStatus getPerimeter(double& perimeter) const;
    AcGeVector3d normal() const { return normal_; }
    /// Distance of the plane from the origin along the normal.
    double elevation() const { return elevation_; }

    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

    const std::vector<Face>& host_faces() const { return faces_; }
    /// Sets the plane and the faces, outer loops counter-clockwise and holes clockwise. A vertex
    /// within 1e-6 (the tolerance of the region's SAT text) of the one before it is dropped, so no
    /// edge is shorter; a loop left without area goes, and a face with its outer loop.
    void host_set(const AcGeVector3d& normal, double elevation, std::vector<Face> faces);
    /// The ACIS SAT text (lines) describing the region, and its reader.
    std::vector<std::string> host_sat() const;
    bool host_read_sat(const std::vector<std::string>& lines);
    /// Unites every region of `others` into this one, as booleanOper(kBoolUnite, other) on each in
    /// turn would, but in one operation over all of them that lie in this region's plane
    /// coordinates (the others, and all while this region is empty, go one at a time): the cost
    /// grows with their total size, not with its square. Arcs are flattened and the result cleaned
    /// as booleanOper does. Gives per region eOk (united, left empty) or booleanOper's error (left
    /// as it was); when the one operation fails, every region in it gets its error.
    std::vector<Acad::ErrorStatus> host_unite(const std::vector<AcDbRegion*>& others);

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& out) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    std::vector<Face> faces_;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
    double elevation_ = 0;
};
