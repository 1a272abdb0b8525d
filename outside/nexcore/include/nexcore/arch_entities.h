#pragma once
// The kernel's architectural entities: slab buildings, balconies, columns, and the roof and ground
// entities made of 3D faces (walls: wall.h). Plans draw at the base elevation; models (mode 3) are
// closed sets of 3D faces.
#include "nexcore/entity_base.h"

#include <array>
#include <cmath>
#include <vector>

class QVGePoly2D;

/// One vertex of a plan outline; `bulge` is the tangent of a quarter of the arc's angle to the
/// next vertex (0: straight, positive: counter-clockwise), as in host polylines.
struct TBulgeVertex {
    double x = 0, y = 0, bulge = 0;
    bool operator==(const TBulgeVertex&) const = default;
};
using TBulgeOutline = std::vector<TBulgeVertex>;

/// The kernel outline of `outline` (closed, at elevation `z`), and back: arc values are
/// 4·atan(bulge).
void OutlineToPoly(const TBulgeOutline& outline, double z, QVGePoly2D& out);
TBulgeOutline PolyToOutline(const QVGePoly2D& poly);

/// Area of a closed outline with arcs (positive when counter-clockwise); two vertices joined by
/// arcs (a circle as two half arcs) enclose the area of their arcs, fewer than two none.
double OutlineArea(const TBulgeOutline& outline);
/// Length of a closed outline with arcs.
double OutlinePerimeter(const TBulgeOutline& outline);
/// The outline with each arc replaced by chords no longer than 5 degrees of arc, at height `z`.
std::vector<AcGePoint3d> FlattenOutline(const TBulgeOutline& outline, bool closed, double z);

/// A slab building (DXF VSK_SLAB): a closed outline extruded from `elevation` (group 148) by
/// `thickness` (group 149).
class TDbSlab : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbSlab);
    TDbSlab() = default;
    TDbSlab(const TBulgeOutline& outline, double elevation, double thickness);

    const TBulgeOutline& GetOutline() const { assertReadEnabled(); return outline_; }
    void SetOutline(const TBulgeOutline& outline) { assertWriteEnabled(); outline_ = outline; }
    /// The outline as a kernel polyline at the slab's elevation; `SetOutline` takes one back.
    void GetOutline(QVGePoly2D& out) const { OutlineToPoly(GetOutline(), elevation_, out); }
    void SetOutline(const QVGePoly2D& poly) { SetOutline(PolyToOutline(poly)); }
    double GetElevation() const { assertReadEnabled(); return elevation_; }
    void SetElevation(double z) { assertWriteEnabled(); elevation_ = z; }
    double GetThickness() const { assertReadEnabled(); return thickness_; }
    void SetThickness(double t) { assertWriteEnabled(); thickness_ = t; }
    const TWCString& GetName() const { return name_; }
    void SetSubText(const wchar_t* text) override { assertWriteEnabled(); name_ = text ? text : L""; }

    /// Two or more vertices (two joined by arcs, as a circle) and an outline that encloses an area.
    bool IsValid() const override;
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;
    int GetTips(std::vector<TObjInfoUnit>& tips) const override;
    TWCString GetGripText(int index) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbSlab"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnap, AcDbIntArray& geom) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

private:
    TBulgeOutline outline_;
    double elevation_ = 0, thickness_ = 0;
    TWCString name_;
};

/// A balcony (DXF VSK_BALCONY): a closed outline, the slab's elevation and thickness, the
/// girder under it, and the rail: its height above the slab, its width (drawn in plan inside the
/// outline) and the edges that carry it (edge i runs from vertex i to the next; an edge without
/// a rail, as along a wall, gets none in plan or model). A new balcony has a rail on every edge.
class TDbBalcony : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbBalcony);
    TDbBalcony() = default;
    const TBulgeOutline& GetOutline() const { assertReadEnabled(); return outline_; }
    /// A new outline; the rails of edges beyond its last edge are dropped.
    void SetOutline(const TBulgeOutline& outline);
    void GetOutline(QVGePoly2D& out) const { OutlineToPoly(GetOutline(), elevation_, out); }
    void SetOutline(const QVGePoly2D& poly) { SetOutline(PolyToOutline(poly)); }
    double GetElevation() const { assertReadEnabled(); return elevation_; }
    void SetElevation(double z) { assertWriteEnabled(); elevation_ = z; }
    double GetSlabThickness() const { assertReadEnabled(); return slab_; }
    void SetSlabThickness(double t) { assertWriteEnabled(); slab_ = t; }
    double GetRailHeight() const { assertReadEnabled(); return rail_; }
    void SetRailHeight(double h) { assertWriteEnabled(); rail_ = h; }
    double GetRailWidth() const { assertReadEnabled(); return rail_width_; }
    void SetRailWidth(double w) { assertWriteEnabled(); rail_width_ = w; }
    /// Depth of the girder below the slab (0: none).
    double GetGirderThickness() const { assertReadEnabled(); return girder_; }
    void SetGirderThickness(double t) { assertWriteEnabled(); girder_ = t; }
    /// Whether edge `edge` carries a rail; edges outside the outline carry none.
    bool GetRailAt(int edge) const;
    /// Puts a rail on edge `edge` or takes it off; an edge outside the outline is ignored.
    void SetRailAt(int edge, bool on);
    /// The layer the balcony refers to: the ground layer under balconies the sunlight commands
    /// draw. Written directly; filed by its name.
    AcDbObjectId m_refLayerId;
    /// The referenced layer: m_refLayerId, or, for a balcony read from a file, the layer of the
    /// name it was filed with in the balcony's drawing (null when that drawing lacks it).
    AcDbObjectId GetRefLayerId() const;

    /// Three or more vertices, or two joined by an arc (a round balcony) that enclose an area.
    bool IsValid() const override {
        return outline_.size() >= 3 || (outline_.size() == 2 && std::fabs(OutlineArea(outline_)) > 1e-9);
    }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbBalcony"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;

private:
    TBulgeOutline outline_;
    double elevation_ = 0, slab_ = 100, rail_ = 1100, rail_width_ = 0, girder_ = 0;
    std::vector<std::int16_t> rails_;   // one per edge: 1 rail, 0 none
    std::wstring ref_layer_name_;       // as read, kept until the id is set
};

/// A column (DXF VSK_COLUMN): a rectangle of `width` by `depth` about `center`, turned by
/// `rotation`, from `elevation` up by `height`.
class TDbColumn : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbColumn);
    AcGePoint3d center;
    double width = 400, depth = 400, rotation = 0, elevation = 0, height = 3000;
    /// The four plan corners, counter-clockwise.
    TBulgeOutline GetOutline() const;
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbColumn"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};

/// A set of 3D faces (three or four corners each; a triangle repeats its third corner): the
/// common form of roofs, landforms and dormers. Plans draw the edges; models are the faces.
class TDbFaceSet : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbFaceSet);
    using Face = std::array<AcGePoint3d, 4>;
    const std::vector<Face>& GetFaces() const { assertReadEnabled(); return faces_; }
    void SetFaces(const std::vector<Face>& faces) { assertWriteEnabled(); faces_ = faces; }
    void AddFace(const Face& face) { assertWriteEnabled(); faces_.push_back(face); }
    bool IsValid() const override { return !faces_.empty(); }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;

private:
    std::vector<Face> faces_;
};

#define NEXCORE_FACE_SET(NAME)                                              \
    class NAME : public TDbFaceSet {                                        \
    public:                                                                 \
        ACRX_DECLARE_MEMBERS(NAME);                                         \
                                                                            \
    protected:                                                              \
        const wchar_t* SubclassName() const override { return L## #NAME; } \
    };
NEXCORE_FACE_SET(TDbSlopeRoof)   // VSK_SLOPEROOF
NEXCORE_FACE_SET(TDbMountRoof)   // VSK_MOUNTROOF
NEXCORE_FACE_SET(TDbCuspRoof)    // VSK_CUSPROOF
NEXCORE_FACE_SET(TDbDualRoof)    // VSK_DUALROOF
NEXCORE_FACE_SET(TDbLandform)    // VSK_LANDFORM
NEXCORE_FACE_SET(TDbDormer)      // VSK_DORMER
#undef NEXCORE_FACE_SET
