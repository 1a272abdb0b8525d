#pragma once
// 3D models of drawing entities as 3D faces: what the analyses take of slabs, walls, balconies,
// roofs, landforms, polyface meshes, thick closed polylines and circles.
#include "platform/host/dbmain.h"

class AcDbEntity;

/// Settings and counters of one model collection.
class TMasterProperties {
public:
    /// Segments per full circle when a thick circle becomes faces.
    int m_nCircleSegments = 72;
    /// Bodies (3DSOLID) met so far that gave no faces.
    int m_nSkippedSolids = 0;
};

namespace VskExport2 {
/// Appends to `out` the primitives of `entity`'s 3D model, moved by `xform` when given: 3D faces
/// (AcDbFace) for the kernel's model entities, polyface meshes, 3D faces, and closed polylines
/// and circles with thickness. A 3DSOLID is kept as it is and gives nothing: it is counted in
/// `props` and the command line says how many were skipped. Returns the number appended; the
/// caller frees them with VskExport::ReleaseEntSet.
int InitModel(TMasterProperties& props, const AcDbEntity* entity, const AcGeMatrix3d* xform, AcDbVoidPtrArray& out);
}  // namespace VskExport2

namespace VskExport {
/// Deletes the entities of `set` (made by InitModel or an explode, not in a database) and
/// empties it.
void ReleaseEntSet(AcDbVoidPtrArray& set);
}  // namespace VskExport
