#pragma once
// Obstructions of the analysis model held as 3D faces: walls, roofs, dormers, terrain and other
// 3D models, and buildings turned into faces.
#include "nexcore/ge_face.h"
#include "nexcore/wcstring.h"

#include <memory>
#include <vector>

class TEntitySet;
namespace insolar::core {
class FaceRayIndex;
}
class TSunBuilding;

/// An obstruction: an owning list of faces with the _INSOLAR names and a box of extents.
class TShadowSource final : public TDPtrList<QVGe3DFace> {
public:
    /// No faces, empty texts, flag 0, unbounded extents.
    TShadowSource();
    ~TShadowSource();

    /// Faces of an extruded building: one side face per outline segment (arcs as chords of
    /// SunDivPrec) and the triangulated top; no bottom.
    void InitFromOutline(const TSunBuilding& building);
    /// Faces of one drawing entity (see the table in shadow_source.cpp); `readXData` non-zero also
    /// reads name, group and handle.
    void InitFromEntity(TEntitySet entity, int readXData);
    /// Extents of all faces; unbounded without faces.
    void UpdateExtents();
    /// Non-zero when the ray from `point` toward the sun meets a face; 0 without faces or with the
    /// sun at or below the horizon.
    int IsPointShaded(const TADSGePoint3d& point, const TADSGePoint3d& sunVector);
    /// Indexes the faces by their boxes, so that IsPointShaded tests exactly only the faces a ray
    /// may meet (same answers). The index holds until the faces change: InitFromOutline,
    /// InitFromEntity, UpdateExtents and Scale drop it; whoever changes the faces otherwise calls
    /// DropFaceIndex. Building it is not thread-safe; asking an indexed source is as safe as
    /// asking one without.
    void BuildFaceIndex();
    void DropFaceIndex();
    /// The plan outline of all faces; 1 when found.
    int GetPlanOutline(QVGePoly2D& out);
    /// The shadow outline on the plane z = `height` for light direction `light`, at elevation 0;
    /// 1 when found.
    int GetShadow(QVGePoly2D& out, const TADSGePoint3d& light, double height);
    /// Lowest and highest z of the faces; 0 without faces.
    double GetMinZ();
    double GetMaxZ();
    /// Multiplies every vertex by `factor`.
    void Scale(double factor);

    TWCString Name;
    TWCString Group;
    TWCString Handle;
    int Balcony = 0;
    TADSGePoint3d ExtMin;
    TADSGePoint3d ExtMax;

private:
    std::unique_ptr<insolar::core::FaceRayIndex> faceIndex_;
};
