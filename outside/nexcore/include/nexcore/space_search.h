#pragma once
// The space that a building's walls enclose, for models made from floor plans: the union of the
// wall bodies (with the corners where walls meet filled), whose outer face is the building's
// outline, and the walls that stand on that face.
#include "nexcore/ge_poly.h"
#include "nexcore/wall.h"

#include "platform/host/dbid.h"

#include <memory>
#include <vector>

/// A wall bounding a space: a copy of the wall's data and the wall it came from.
class TAecWallSegment : public TWallData {
public:
    TAecWallSegment(const TWallData& data, AcDbObjectId wall) : TWallData(data), m_wallId(wall) {}
    AcDbObjectId GetWallId() const { return m_wallId; }
    /// The whole thickness of the wall (both sides).
    double GetWidth() const { return TWallData::GetWidth(0) + TWallData::GetWidth(1); }
    using TWallData::GetWidth;
    const QVGeCurveSegment& GetCurve() const { return GetBaseCurve(); }

private:
    AcDbObjectId m_wallId;
};

/// An enclosed space: its outer outline and the walls that bound it, in the order they were given.
class TAecSpaceCell {
public:
    std::vector<TAecWallSegment> Walls;

    /// The outer face of the bounding walls: the outline of the union of the wall bodies (arcs in
    /// chords), counter-clockwise, closed, at the walls' lowest elevation. `flags` and `reserved`
    /// are 0. False, `out` untouched, when the cell has none.
    bool InternalPoly2D(QVGePoly2D& out, int flags, int reserved) const;
    /// The outline along the base curves of the walls (arcs kept), counter-clockwise, closed. False
    /// when the base curves enclose nothing.
    bool CenterPoly2D(QVGePoly2D& out) const;

private:
    friend class TSearchSpaceFromWall;
    QVGePoly2D outer_{1};
    std::vector<QVGeCurveSegment> bases_;
};

/// Finds the space that walls (and columns) enclose: InitStart, then SearchSpaces.
class TSearchSpaceFromWall {
public:
    TSearchSpaceFromWall() = default;
    TSearchSpaceFromWall(const TSearchSpaceFromWall&) = delete;
    TSearchSpaceFromWall& operator=(const TSearchSpaceFromWall&) = delete;

    /// Reads the walls (VSK_WALL, VSK_CURTAIN_WALL) and the columns (VSK_COLUMN) of any database.
    /// Ids that are neither are ignored. Throws std::runtime_error, naming the wall's handle, when
    /// a wall cannot be opened or its geometry is not valid.
    void InitStart(const AcDbObjectIdArray& walls, const AcDbObjectIdArray& columns);
    /// The space the walls enclose (the search keeps it), or null when they enclose none. With
    /// separate buildings, the one of largest area. A second call gives null.
    TAecSpaceCell* SearchSpaces();
    /// Marks the walls of the space found as outer walls, with their side on the outer face as
    /// the outer side (in the cell's copies; the drawing is not changed).
    void UpdateWallFlags();

private:
    std::vector<TAecWallSegment> walls_;
    std::vector<QVGePoly2D> columns_;
    std::unique_ptr<TAecSpaceCell> cell_;
    bool searched_ = false;
};
