#pragma once
// Helpers shared by the kernel's entity files: outline arcs, prisms and the
// triangulation of plan polygons.
#include "nexcore/arch_entities.h"

#include <string>
#include <vector>

namespace nexcore::entities {

/// The arc of the outline segment from `a` to `b` with `bulge`: centre, radius, start angle and
/// sweep (signed). False for a straight segment.
bool bulge_arc(const TBulgeVertex& a, const TBulgeVertex& b, AcGePoint3d& center, double& radius,
               double& start, double& sweep);
/// Draws an outline with true arcs at height z.
void draw_outline(QVGiDrawStreamBase& s, const TBulgeOutline& outline, bool closed, double z);
/// Triangles (index triples) of a simple polygon given as a ring in XY, either direction.
std::vector<std::array<int, 3>> triangulate(const std::vector<AcGePoint3d>& ring);
/// The closed faces of a prism over `ring` (no repeated closing point) from z0 to z1: bottom,
/// top and sides, each facing outwards.
void prism_faces(QVGiDrawStreamBase& s, std::vector<AcGePoint3d> ring, double z0, double z1);
/// The name of the text style `id` (empty for a null or unknown id).
std::wstring style_name_of(AcDbObjectId id);
/// The text style `name` of `db`, or the null id.
AcDbObjectId style_id_of(AcDbDatabase* db, const std::wstring& name);
/// The name of the layer `id` (empty for a null or unknown id).
std::wstring layer_name_of(AcDbObjectId id);
/// The layer `name` of `db`, or the null id.
AcDbObjectId layer_id_of(AcDbDatabase* db, const std::wstring& name);
/// Files an outline as a count (group `countCode`) and vertices (10 and 42).
void file_outline(TFieldStream& s, int countCode, TBulgeOutline& outline);
/// Moves an outline's vertices by a transform that keeps the XY plane (bulges flip for mirrors).
void transform_outline(TBulgeOutline& outline, const AcGeMatrix3d& m);
/// Moves a point and the plan direction `angle` at it by `m`.
void transform_placement(AcGePoint3d& point, double& angle, const AcGeMatrix3d& m);
/// The host's snap hook for the kernel's entities: the nearest point of the plan they draw (mode
/// kOsModeNear; other modes give nothing). False for entities that are not the kernel's.
bool nearest_plan_snap(const AcDbEntity& entity, AcDb::OsnapMode mode, const AcGePoint3d& pick,
                       const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints);

/// Adds the kernel's edit command VSKEDIT to the group "NEXCORE".
void register_edit_command();

}  // namespace nexcore::entities
