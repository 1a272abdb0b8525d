/*
 * Declares the host's entity classes on top of the AcDbObject/AcDbEntity base from dbmain.h.
 * Curves share AcDbCurve's virtual queries (closed, start and end points, point at distance, area,
 * closest point), and each subclass overrides only the ones it has geometry for. Entities that own
 * a run of sub-entities (2D and 3D polylines, polyface meshes, block references) also inherit
 * HostSequenceOwner. It holds those children as pending pointers until the owner joins a database
 * and as ids afterwards, and their iterators walk a snapshot taken from host_children(). Inline
 * setters call assertWriteEnabled() before changing a field, normals are stored as unit vectors,
 * and several classes keep DxfTag lists so that tags they do not model survive a DXF read and
 * write.
 */
#pragma once
// The host's entities: lines, arcs, circles, polylines, faces, texts, block references with
// attributes, points, rays, leaders and hatches.
#include "platform/host/dbmain.h"

#include <string>
#include <vector>

// Only declared here, so AcDbBlockReference::open_block() can return a pointer to it without this
// header needing its definition.
class AcDbBlockTableRecord;

/// Iterates the sub-entities of an entity (vertices of a polyline, attributes of a reference).
class AcDbObjectIterator {
public:
    // Together with done() and step() this gives the usual loop: start(), then test done() and
    // call step() until it reports true; start(true) begins from the other end for backward walks.
    void start(bool atEnd = false);
    bool done() const;
    // skipDeleted defaults to true, so a plain step() passes over erased sub-entities unless the
    // caller asks otherwise.
    void step(bool backwards = false, bool skipDeleted = true);
    AcDbObjectId objectId() const;
    /// The sub-entity itself (valid while its owner is open); for owners outside a database this
    /// is the only access.
    AcDbEntity* entity() const;
    bool seek(AcDbObjectId id);
    // Takes the vector by value and moves it into ents_, so the iterator walks its own snapshot:
    // sub-entities appended to the owner after the iterator was made are not visited.
    AcDbObjectIterator(std::vector<AcDbEntity*> ents) : ents_(std::move(ents)) {}

private:
    // Raw pointers: the iterator owns the vector but not the entities, so deleting the iterator
    // frees none of them.
    std::vector<AcDbEntity*> ents_;
    // Index into ents_; it starts at the first entry until start(), step() or seek() moves it.
    std::ptrdiff_t pos_ = 0;
};

/// Entities that own a sequence of sub-entities closed by SEQEND (polylines, block references).
class HostSequenceOwner {
public:
    // Not virtual, so a sequence owner must be deleted through its entity type (each derived class
    // declares its own destructor), never through a HostSequenceOwner pointer.
    ~HostSequenceOwner();
    /// The sub-entities in order (database objects once the owner is in a database).
    std::vector<AcDbEntity*> host_children() const;
    // Returns the live vector, not a copy: edits made through it change the owner's sequence
    // directly, without the write check that the entity setters perform.
    std::vector<AcDbObjectId>& host_child_ids() { return child_ids_; }
    // Handle of the SEQEND that closes the sequence; host_seqend_extra below carries the rest of
    // that SEQEND's tags.
    AcDbHandle host_seqend_handle;
    std::vector<DxfTag> host_seqend_extra;   // SEQEND tags past its handle and owner

protected:
    /// Adds a sub-entity owned by `owner`: into the database when the owner is in one.
    Acad::ErrorStatus host_append_child(AcDbEntity* owner, AcDbEntity* child, AcDbObjectId* id);
    // Each subclass calls this through host_adopt_pending() with `this`; the owner is passed
    // separately because HostSequenceOwner does not derive from AcDbEntity and cannot name itself
    // as one.
    void adopt(AcDbEntity* owner);
    void take_children_from(HostSequenceOwner& other);
    // Ids in sequence order once the children are database objects; before that the children sit
    // in pending_.
    std::vector<AcDbObjectId> child_ids_;
    std::vector<AcDbEntity*> pending_;   // owned until the owner joins a database
};

// Per-axis scale factors, all 1 by default, used by AcDbBlockReference for its scale.
class AcGeScale3d {
public:
    double sx = 1, sy = 1, sz = 1;
    AcGeScale3d() = default;
    // Not explicit, so a plain double converts implicitly: passing 2.0 where an AcGeScale3d is
    // expected gives (2, 2, 2), a uniform scale.
    AcGeScale3d(double f) : sx(f), sy(f), sz(f) {}
    AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
};

// Base of the curve entities; the virtual queries below are answered per subclass, and a subclass
// that does not override one gets this base answer.
class AcDbCurve : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbCurve);
    // Open by default; AcDbCircle always answers true, AcDbPolyline reads closed_, and
    // AcDb2dPolyline and AcDb3dPolyline test bit 1 of their flags. AcDbArc and AcDbLeader keep
    // this false.
    virtual bool isClosed() const { return false; }
    virtual Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const;
    // AcDbRay overrides only the start point, so its end point query falls through to this base
    // version.
    virtual Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const;
    /// The point at distance `dist` along the curve from its start: lines, arcs and lightweight
    /// polylines. eInvalidInput when `dist` is negative or beyond the curve's length (by more
    /// than 1e-9 of it); eNotApplicable for other curves.
    virtual Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const;
    /// Area enclosed (closed curves; open ones as if closed by a chord).
    virtual Acad::ErrorStatus getArea(double& area) const;
    /// The point of the curve nearest `givenPnt`: lines (in space), arcs, circles and polylines
    /// (light, 2D: measured along their normal; 3D: in space). Extending the curve is not
    /// supported (eNotImplementedYet); other curves answer eNotApplicable.
    virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPnt, AcGePoint3d& pointOnCurve,
                                                bool extend = false) const;
};

// A straight segment between two 3D points, with thickness and an extrusion normal.
class AcDbLine : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbLine);
    AcDbLine() = default;
    // Leaves thickness at 0 and the normal at the world Z axis.
    AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : start_(start), end_(end) {}
    AcGePoint3d startPoint() const { return start_; }
    AcGePoint3d endPoint() const { return end_; }
    // Like every inline setter in this file, checks that the object is open for write before
    // storing.
    Acad::ErrorStatus setStartPoint(const AcGePoint3d& p) { assertWriteEnabled(); start_ = p; return Acad::eOk; }
    Acad::ErrorStatus setEndPoint(const AcGePoint3d& p) { assertWriteEnabled(); end_ = p; return Acad::eOk; }
    double thickness() const { return thickness_; }
    Acad::ErrorStatus setThickness(double t) { assertWriteEnabled(); thickness_ = t; return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    // Stores n.normal(), the unit vector, so normal_ keeps unit length: passing (0, 0, 5) stores
    // (0, 0, 1). The other entities' setNormal work the same way.
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    // Copies the stored point and always reports eOk; no geometry is computed.
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override { p = start_; return Acad::eOk; }
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override { p = end_; return Acad::eOk; }
    // Overrides the curve version; per AcDbCurve's contract, distances outside the line's length
    // answer eInvalidInput.
    Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const override;
    /// The line projected along `direction` onto `plane`: a new line the caller owns.
    /// eInvalidInput when the direction runs parallel to the plane.
    Acad::ErrorStatus getProjectedCurve(const AcGePlane& plane, const AcGeVector3d& direction, AcDbCurve*& projected) const;
    // DXF and DWG filing each come as a read and write pair; the matching In and Out members of a
    // class must stay in step field for field.
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    // The protected sub* members are the entity hooks for transforming, measuring extents and
    // drawing; each class supplies its own.
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    // Both default to the origin, so a default-built line has zero length.
    AcGePoint3d start_, end_;
    double thickness_ = 0;
    // Defaults to the world Z axis; kept unit length by setNormal.
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};

// A full circle given by centre, unit normal and radius.
class AcDbCircle : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbCircle);
    AcDbCircle() = default;
    // Normalizes `normal` like setNormal, but the radius goes straight into radius_ without
    // passing through the out-of-line setRadius.
    AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius)
        : center_(center), normal_(normal.normal()), radius_(radius) {}
    AcGePoint3d center() const { return center_; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& c) { assertWriteEnabled(); center_ = c; return Acad::eOk; }
    double radius() const { return radius_; }
    Acad::ErrorStatus setRadius(double r);
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    double thickness() const { return thickness_; }
    Acad::ErrorStatus setThickness(double t) { assertWriteEnabled(); thickness_ = t; return Acad::eOk; }
    // Always closed, so curve code treats a circle as an enclosed outline.
    bool isClosed() const override { return true; }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    // A full circle starts and ends at the same point, so the end point simply repeats the start
    // point.
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override { return getStartPoint(p); }
    // Overrides the curve area for the circle's own geometry.
    Acad::ErrorStatus getArea(double& a) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;
    // Protected rather than private, unlike the other curves' fields, so a subclass can reach them
    // without the write-checking setters.
    AcGePoint3d center_;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
    double radius_ = 0;
    double thickness_ = 0;
};

/// Angles in radians, counter-clockwise about the normal from the object x axis.
class AcDbArc : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbArc);
    AcDbArc() = default;
    // This form leaves normal_ at the world Z axis; use the next constructor for an arc in another
    // plane.
    AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle)
        : center_(center), radius_(radius), start_(startAngle), end_(endAngle) {}
    // Normalizes the normal as setNormal does; radius and angles are stored as given.
    AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle, double endAngle)
        : center_(center), normal_(normal.normal()), radius_(radius), start_(startAngle), end_(endAngle) {}
    AcGePoint3d center() const { return center_; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& c) { assertWriteEnabled(); center_ = c; return Acad::eOk; }
    double radius() const { return radius_; }
    Acad::ErrorStatus setRadius(double r);
    double startAngle() const { return start_; }
    double endAngle() const { return end_; }
    // Stores the angle as given with no reduction into one turn: setStartAngle(7.0) keeps 7.0, not
    // 7.0 - 2π.
    Acad::ErrorStatus setStartAngle(double a) { assertWriteEnabled(); start_ = a; return Acad::eOk; }
    Acad::ErrorStatus setEndAngle(double a) { assertWriteEnabled(); end_ = a; return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    double thickness() const { return thickness_; }
    Acad::ErrorStatus setThickness(double t) { assertWriteEnabled(); thickness_ = t; return Acad::eOk; }
    // Start and end points are worked out from centre, radius, angles and normal in the
    // out-of-line bodies.
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    // Lines, arcs and lightweight polylines are the curves that answer this query; others get
    // eNotApplicable from the base.
    Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;
    /// The point at `angle` on the arc's circle.
    AcGePoint3d host_point_at(double angle) const;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    AcGePoint3d center_;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
    // All zero by default, so a default-built arc has no radius and no sweep.
    double radius_ = 0, start_ = 0, end_ = 0, thickness_ = 0;
};

// A single point with thickness and a normal.
class AcDbPoint : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbPoint);
    AcDbPoint() = default;
    // Explicit, so a bare AcGePoint3d is never converted to a point entity by accident.
    explicit AcDbPoint(const AcGePoint3d& p) : pos_(p) {}
    AcGePoint3d position() const { return pos_; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { assertWriteEnabled(); pos_ = p; return Acad::eOk; }
    double thickness() const { return thickness_; }
    Acad::ErrorStatus setThickness(double t) { assertWriteEnabled(); thickness_ = t; return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    AcGePoint3d pos_;
    double thickness_ = 0;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};

// A half-infinite line from a base point along a unit direction.
class AcDbRay : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbRay);
    AcGePoint3d basePoint() const { return base_; }
    // Returns void, unlike most setters in this file, so it has no status to check.
    void setBasePoint(const AcGePoint3d& p) { assertWriteEnabled(); base_ = p; }
    AcGeVector3d unitDir() const { return dir_; }
    // Normalizes the vector: passing (3, 4, 0) stores (0.6, 0.8, 0).
    void setUnitDir(const AcGeVector3d& v) { assertWriteEnabled(); dir_ = v.normal(); }
    // One unit from the base along the direction: base (1, 1, 0) with direction (1, 0, 0) gives
    // (2, 1, 0).
    AcGePoint3d secondPoint() const { return base_ + dir_; }
    // Only the direction towards `p` is kept, not its distance: with base (1, 1, 0),
    // setSecondPoint((5, 1, 0)) stores direction (1, 0, 0), and secondPoint() then returns (2, 1,
    // 0), not (5, 1, 0).
    void setSecondPoint(const AcGePoint3d& p) { setUnitDir(p - base_); }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override { p = base_; return Acad::eOk; }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    AcGePoint3d base_;
    // Defaults to the world X axis, so a default ray points along +X from the origin.
    AcGeVector3d dir_ = AcGeVector3d::kXAxis;
};

/// A 3D face with three or four corners and per-edge visibility.
class AcDbFace : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbFace);
    AcDbFace() = default;
    // The four edge flags map onto the bits of invisible_; false for edge i sets its bit.
    AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3,
             bool e0vis = true, bool e1vis = true, bool e2vis = true, bool e3vis = true);
    AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2,
             bool e0vis = true, bool e1vis = true, bool e2vis = true, bool e3vis = true);
    // The index addresses one of the four slots in p_, from 0 to 3.
    Acad::ErrorStatus getVertexAt(std::uint16_t index, AcGePoint3d& p) const;
    Acad::ErrorStatus setVertexAt(std::uint16_t index, const AcGePoint3d& p);
    Acad::ErrorStatus isEdgeVisibleAt(std::uint16_t index, bool& visible) const;
    // Per the bit rule of invisible_, hiding edges 0 and 2 leaves invisible_ at 5 (bits of value 1
    // and 4).
    Acad::ErrorStatus makeEdgeVisibleAt(std::uint16_t index);
    Acad::ErrorStatus makeEdgeInvisibleAt(std::uint16_t index);
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    // Four slots even for a three-corner face.
    AcGePoint3d p_[4];
    std::int16_t invisible_ = 0;   // bit i: edge i hidden
};

/// The filled 2D solid (DXF SOLID): corners in drawing order 0, 1, 3, 2.
class AcDbSolid : public AcDbEntity {
public:
    // A filled outline of three or four corners with thickness and normal.
    ACRX_DECLARE_MEMBERS(AcDbSolid);
    AcDbSolid() = default;
    AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3);
    AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2);
    // Indexes follow storage order 0 to 3, not drawing order; the fourth point (index 3) is drawn
    // third.
    Acad::ErrorStatus getPointAt(std::uint16_t index, AcGePoint3d& p) const;
    Acad::ErrorStatus setPointAt(std::uint16_t index, const AcGePoint3d& p);
    double thickness() const { return thickness_; }
    Acad::ErrorStatus setThickness(double t) { assertWriteEnabled(); thickness_ = t; return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    AcGePoint3d p_[4];   // in the object coordinate system of normal_
    // Extrusion along normal_; 0 gives a flat solid.
    double thickness_ = 0;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};

// Declared for AcDbPolyline::convertTo, which produces one.
class AcDb2dPolyline;

/// Lightweight polyline: 2D vertices with bulges and widths in the plane of its normal at its
/// elevation.
class AcDbPolyline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyline);
    AcDbPolyline() = default;
    // Only reserves capacity: after AcDbPolyline(5), numVerts() is still 0 until vertices are
    // added.
    explicit AcDbPolyline(unsigned int numVerts) { verts_.reserve(numVerts); }
    // Counts the stored vertices; a closed polyline has as many segments as vertices, an open one
    // one fewer.
    unsigned int numVerts() const { return static_cast<unsigned int>(verts_.size()); }
    /// Inserts before `index` (numVerts() appends); eInvalidIndex beyond that.
    Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.,
                                  double startWidth = -1., double endWidth = -1.);
    // Indexes run from 0 to numVerts() - 1; the segment data (bulge, widths) of vertex i describes
    // the segment from vertex i to the next.
    Acad::ErrorStatus removeVertexAt(unsigned int index);
    // The 2D point as stored, in the plane of the normal, without elevation or normal applied.
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
    /// The vertex in world coordinates (elevation and normal applied).
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;
    Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
    // The bulge of vertex i shapes the segment that starts there: 0 is straight, 1 a
    // counter-clockwise half circle.
    Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
    Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
    Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
    Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
    // Reads closed_ alone; vertex count plays no part.
    bool isClosed() const override { return closed_; }
    // Returns void, unlike setThickness or setNormal, so it reports no status.
    void setClosed(bool c) { assertWriteEnabled(); closed_ = c; }
    double elevation() const { return elevation_; }
    void setElevation(double e) { assertWriteEnabled(); elevation_ = e; }
    double thickness() const { return thickness_; }
    Acad::ErrorStatus setThickness(double t) { assertWriteEnabled(); thickness_ = t; return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    // Always eOk; reports const_width_ as stored, without consulting the per-vertex widths.
    Acad::ErrorStatus getConstantWidth(double& w) const { w = const_width_; return Acad::eOk; }
    Acad::ErrorStatus setConstantWidth(double w);
    bool isOnlyLines() const;
    // The negation of isOnlyLines(), so it costs the same walk over the vertices each call.
    bool hasBulges() const { return !isOnlyLines(); }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    // Walks the segments from the start, lines and bulged arcs alike, within the tolerance stated
    // on AcDbCurve.
    Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const override;
    Acad::ErrorStatus getArea(double& area) const override;
    /// A new 2D polyline with the same vertices and properties. With transferId and a polyline
    /// in a database, the new one takes this one's place (same handle) and this one is deleted
    /// by the caller.
    Acad::ErrorStatus convertTo(AcDb2dPolyline*& out, bool transferId = true) const;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    // AcDbPolyline and AcDbBlockReference are the classes here that supply subExplode.
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& out) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    // Per-vertex data: 2D point, bulge of the outgoing segment, and its start and end widths, all
    // zero by default.
    struct Vertex { AcGePoint2d pt; double bulge = 0, sw = 0, ew = 0; };
    std::vector<Vertex> verts_;
    bool closed_ = false;
    // Has no accessor in this class; only its out-of-line members read or change it.
    bool plinegen_ = false;
    // elevation_ places the vertex plane along normal_; const_width_ is what getConstantWidth
    // reports.
    double elevation_ = 0, thickness_ = 0, const_width_ = 0;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};

// A vertex of a 2D polyline; its position is in the owning polyline's object coordinates, not
// world coordinates.
class AcDb2dVertex : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDb2dVertex);
    AcDb2dVertex() = default;
    // Widths default to 0 here, unlike AcDbPolyline::addVertexAt, whose defaults are -1.
    AcDb2dVertex(const AcGePoint3d& pos, double bulge = 0, double startWidth = 0, double endWidth = 0)
        : pos_(pos), bulge_(bulge), sw_(startWidth), ew_(endWidth) {}
    AcGePoint3d position() const { return pos_; }   // object coordinates of the polyline
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { assertWriteEnabled(); pos_ = p; return Acad::eOk; }
    double bulge() const { return bulge_; }
    Acad::ErrorStatus setBulge(double b) { assertWriteEnabled(); bulge_ = b; return Acad::eOk; }
    // Read-only here: this class declares no setter for either width.
    double startWidth() const { return sw_; }
    double endWidth() const { return ew_; }
    // Worked out in the out-of-line body rather than kept as a separate field.
    AcDb::Vertex2dType vertexType() const;
    std::int16_t host_flags = 0;   // DXF group 70
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

private:
    AcGePoint3d pos_;
    double bulge_ = 0, sw_ = 0, ew_ = 0;
};

// A 2D polyline whose vertices are AcDb2dVertex sub-entities held through HostSequenceOwner.
class AcDb2dPolyline : public AcDbCurve, public HostSequenceOwner {
public:
    ACRX_DECLARE_MEMBERS(AcDb2dPolyline);
    AcDb2dPolyline() = default;
    AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation = 0,
                   bool closed = false, double defStartWidth = 0, double defEndWidth = 0,
                   const AcGeDoubleArray* bulges = nullptr);
    // Declared with override because AcDbCurve's destructor is virtual; the sequence part is torn
    // down by ~HostSequenceOwner.
    ~AcDb2dPolyline() override;
    /// Adds a vertex; the polyline takes it over (see HostSequenceOwner).
    Acad::ErrorStatus appendVertex(AcDb2dVertex* v);
    // This form also reports the vertex's object id through `id`.
    Acad::ErrorStatus appendVertex(AcDbObjectId& id, AcDb2dVertex* v);
    // Returns a new iterator the caller must delete, built over a snapshot of the current
    // vertices.
    AcDbObjectIterator* vertexIterator() const { return new AcDbObjectIterator(host_children()); }
    AcDb::Poly2dType polyType() const;
    // Changing the type is done out of line, since it can affect the fit vertices.
    Acad::ErrorStatus setPolyType(AcDb::Poly2dType t);
    /// Spline fit: the control vertices stay and fit vertices are generated (quadratic or cubic
    /// B-spline per $SPLINETYPE, segments per $SPLINESEGS).
    Acad::ErrorStatus splineFit();
    // The same as splineFit() but with type and segment count given instead of read from the
    // header variables.
    Acad::ErrorStatus splineFit(AcDb::Poly2dType splineType, std::int16_t numSegs);
    Acad::ErrorStatus straighten();
    // Bit 1 of flags_ is the closed flag; the other bits are kept untouched by makeClosed and
    // makeOpen.
    bool isClosed() const override { return (flags_ & 1) != 0; }
    // Sets only bit 1: flags_ 4 becomes 5 and isClosed() turns true.
    Acad::ErrorStatus makeClosed() { assertWriteEnabled(); flags_ |= 1; return Acad::eOk; }
    Acad::ErrorStatus makeOpen() { assertWriteEnabled(); flags_ &= ~1; return Acad::eOk; }
    double elevation() const { return elevation_; }
    Acad::ErrorStatus setElevation(double e) { assertWriteEnabled(); elevation_ = e; return Acad::eOk; }
    double thickness() const { return thickness_; }
    Acad::ErrorStatus setThickness(double t) { assertWriteEnabled(); thickness_ = t; return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    /// World coordinates of the vertices that are drawn (fit vertices of a fitted curve, else all
    /// but the spline frame).
    std::vector<AcGePoint3d> host_drawn_points(std::vector<double>* bulges = nullptr) const;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;
    // Hands the pending vertices to the database under this polyline, once it is in one.
    void host_adopt_pending() { adopt(this); }
    // The raw flag word, closed bit included.
    std::int16_t host_poly_flags() const { return flags_; }

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    // 0 by default, so a new 2D polyline is open.
    std::int16_t flags_ = 0;
    std::int16_t curve_type_ = 0;   // group 75
    // Default start and end widths for vertices, 0 unless the constructor gets others.
    double elevation_ = 0, thickness_ = 0, default_sw_ = 0, default_ew_ = 0;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};

// A vertex of a 3D polyline, placed in world space.
class AcDb3dPolylineVertex : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDb3dPolylineVertex);
    AcDb3dPolylineVertex() = default;
    explicit AcDb3dPolylineVertex(const AcGePoint3d& p) : pos_(p) {}
    AcGePoint3d position() const { return pos_; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { assertWriteEnabled(); pos_ = p; return Acad::eOk; }
    // Starts at 32 rather than 0, unlike AcDb2dVertex::host_flags, so a vertex built in code
    // carries that value until changed.
    std::int16_t host_flags = 32;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

private:
    AcGePoint3d pos_;
};

// A 3D polyline whose vertices are AcDb3dPolylineVertex sub-entities held through
// HostSequenceOwner.
class AcDb3dPolyline : public AcDbCurve, public HostSequenceOwner {
public:
    ACRX_DECLARE_MEMBERS(AcDb3dPolyline);
    AcDb3dPolyline() = default;
    // Builds one vertex per point of `vertices`; `closed` sets bit 1 of flags_.
    AcDb3dPolyline(AcDb::Poly3dType type, const AcGePoint3dArray& vertices, bool closed = false);
    ~AcDb3dPolyline() override;
    // The polyline takes the vertex over, as with AcDb2dPolyline::appendVertex.
    Acad::ErrorStatus appendVertex(AcDb3dPolylineVertex* v);
    Acad::ErrorStatus appendVertex(AcDbObjectId& id, AcDb3dPolylineVertex* v);
    // Returns a new iterator the caller must delete; it walks every child, fit and frame vertices
    // alike.
    AcDbObjectIterator* vertexIterator() const { return new AcDbObjectIterator(host_children()); }
    bool isClosed() const override { return (flags_ & 1) != 0; }
    // flags_ starts at 8, so makeClosed() makes it 9 and makeOpen() returns it to 8; other bits
    // stay as they were.
    Acad::ErrorStatus makeClosed() { assertWriteEnabled(); flags_ |= 1; return Acad::eOk; }
    Acad::ErrorStatus makeOpen() { assertWriteEnabled(); flags_ &= ~1; return Acad::eOk; }
    /// Type 1 or 2: the vertices become the control frame of a quadratic or cubic B-spline whose
    /// points (8 per span) are appended as fit vertices; type 0 on a simple polyline changes
    /// nothing. eInvalidInput on a polyline fitted already, eDegenerateGeometry with too few vertices.
    Acad::ErrorStatus convertToPolyType(AcDb::Poly3dType type);
    /// The drawn vertices: the fit vertices of a fitted polyline, else all.
    std::vector<AcGePoint3d> host_points() const;
    // Answered from the vertices out of line; a polyline with no vertices has no point to give.
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;
    // Hands the pending vertices to the database under this polyline, once it is in one.
    void host_adopt_pending() { adopt(this); }

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    // Starts at 8 rather than 0; bit 1 is clear, so a new 3D polyline is open.
    std::int16_t flags_ = 8;
    std::int16_t curve_type_ = 0;   // 5 quadratic, 6 cubic when fitted
};

// A corner point of a polyface mesh, numbered from 1 in the order it was appended.
class AcDbPolyFaceMeshVertex : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyFaceMeshVertex);
    AcDbPolyFaceMeshVertex() = default;
    explicit AcDbPolyFaceMeshVertex(const AcGePoint3d& p) : pos_(p) {}
    AcGePoint3d position() const { return pos_; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { assertWriteEnabled(); pos_ = p; return Acad::eOk; }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

private:
    // World position of the vertex.
    AcGePoint3d pos_;
};

/// A face of a polyface mesh: up to four 1-based vertex indexes; a negative index hides the
/// edge that starts at it, 0 means no vertex.
class AcDbFaceRecord : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbFaceRecord);
    AcDbFaceRecord() = default;
    // Stores the four indexes as given: AcDbFaceRecord(1, -2, 3, 0) is a triangle over vertices 1,
    // 2 and 3 whose edge starting at vertex 2 is hidden.
    AcDbFaceRecord(std::int16_t v0, std::int16_t v1, std::int16_t v2, std::int16_t v3) : idx_{v0, v1, v2, v3} {}
    // faceIndex picks one of the four slots 0 to 3; the returned value keeps its sign, so hidden
    // edges read back negative.
    Acad::ErrorStatus getVertexAt(std::uint16_t faceIndex, std::int16_t& vtxIndex) const;
    Acad::ErrorStatus setVertexAt(std::uint16_t faceIndex, std::int16_t vtxIndex);
    // Answers from the sign of the stored index at that slot.
    Acad::ErrorStatus isEdgeVisibleAt(std::uint16_t faceIndex, bool& visible) const;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

private:
    // All zero by default: a record with no vertices.
    std::int16_t idx_[4] = {0, 0, 0, 0};
};

// A polyface mesh whose vertices and face records both hang off one HostSequenceOwner sequence.
class AcDbPolyFaceMesh : public AcDbEntity, public HostSequenceOwner {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyFaceMesh);
    // Declared with override because AcDbEntity's destructor is virtual; the sequence part is torn
    // down by ~HostSequenceOwner.
    ~AcDbPolyFaceMesh() override;
    // Vertices must come before the face records that name them, since records refer to vertices
    // by their 1-based order.
    Acad::ErrorStatus appendVertex(AcDbPolyFaceMeshVertex* v);
    Acad::ErrorStatus appendFaceRecord(AcDbFaceRecord* f);
    // Walks host_children(), the mesh's whole sequence, and returns a new iterator the caller must
    // delete.
    AcDbObjectIterator* vertexIterator() const { return new AcDbObjectIterator(host_children()); }
    // Counts are 16-bit, matching the 16-bit indexes a face record stores.
    std::int16_t numVertices() const;
    std::int16_t numFaces() const;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;
    void host_adopt_pending() { adopt(this); }

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;
};

/// Single-line text. Position and alignment point are in world coordinates.
class AcDbText : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbText);
    AcDbText() = default;
    AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style = AcDbObjectId::kNull,
             double height = 0, double rotation = 0);
    AcGePoint3d position() const { return pos_; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { assertWriteEnabled(); pos_ = p; return Acad::eOk; }
    AcGePoint3d alignmentPoint() const { return align_; }
    // Also sets has_align_, so the point is written back even while the alignment modes stay at
    // their default.
    Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& p) { assertWriteEnabled(); align_ = p; has_align_ = true; return Acad::eOk; }
    // True only when both modes are 0; any other mode makes host_anchor() use the alignment point.
    bool isDefaultAlignment() const { return hmode_ == 0 && vmode_ == 0; }
    double height() const { return height_; }
    Acad::ErrorStatus setHeight(double h);
    double widthFactor() const { return width_; }
    Acad::ErrorStatus setWidthFactor(double w);
    double rotation() const { return rotation_; }
    Acad::ErrorStatus setRotation(double r) { assertWriteEnabled(); rotation_ = r; return Acad::eOk; }
    double oblique() const { return oblique_; }
    Acad::ErrorStatus setOblique(double o) { assertWriteEnabled(); oblique_ = o; return Acad::eOk; }
    /// A heap copy of the text (free with acutDelBuffer / acdbFree).
    ACHAR* textString() const;
    // Points into text_, valid until the text is next changed or the object goes away.
    const ACHAR* textStringConst() const { return text_.c_str(); }
    Acad::ErrorStatus setTextString(const ACHAR* s);
    // The text style is kept by name in style_; the id is looked up out of line.
    AcDbObjectId textStyle() const;
    Acad::ErrorStatus setTextStyle(AcDbObjectId id);
    // The style name as stored, "Standard" unless set or read otherwise.
    const std::wstring& style_name() const { return style_; }
    AcDb::TextHorzMode horizontalMode() const { return static_cast<AcDb::TextHorzMode>(hmode_); }
    // Stores the enum as a 16-bit code; horizontalMode() casts it back.
    Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode m) { assertWriteEnabled(); hmode_ = m; return Acad::eOk; }
    AcDb::TextVertMode verticalMode() const { return static_cast<AcDb::TextVertMode>(vmode_); }
    Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode m) { assertWriteEnabled(); vmode_ = m; return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    double thickness() const { return thickness_; }
    Acad::ErrorStatus setThickness(double t) { assertWriteEnabled(); thickness_ = t; return Acad::eOk; }
    // Bits 2 and 4 of gen_ are the mirror flags: gen_ 6 answers true to both.
    bool isMirroredInX() const { return (gen_ & 2) != 0; }
    bool isMirroredInY() const { return (gen_ & 4) != 0; }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;
    /// The point the text is laid out from: the alignment point unless left/baseline aligned.
    AcGePoint3d host_anchor() const { return isDefaultAlignment() ? pos_ : align_; }

protected:
    /// Shared by TEXT, ATTRIB and ATTDEF: the AcDbText tags. `attrib` selects the vertical
    /// alignment code (74 for attributes, 73 for text).
    bool read_text_tag(const DxfTag& t, bool attrib);
    // Writes the tags that read_text_tag reads, so the three classes share one layout.
    void write_text_tags(AcDbDxfFiler* f) const;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;
    // Protected so attribute and attribute definition code can reach the text fields directly.
    AcGePoint3d pos_, align_;
    // Defaults: height 2.5, width factor 1, no rotation, oblique angle or thickness.
    double height_ = 2.5, width_ = 1, rotation_ = 0, oblique_ = 0, thickness_ = 0;
    std::wstring text_, style_ = L"Standard";
    // gen_ holds the mirror bits; hmode_ and vmode_ hold the alignment codes.
    std::int16_t gen_ = 0, hmode_ = 0, vmode_ = 0;
    bool has_align_ = false;   // group 11 present: written back even for left-aligned text
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
};

// Text that defines an attribute of a block: tag, prompt and flags on top of AcDbText.
class AcDbAttributeDefinition : public AcDbText {
public:
    ACRX_DECLARE_MEMBERS(AcDbAttributeDefinition);
    AcDbAttributeDefinition() = default;
    AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                            const ACHAR* prompt, AcDbObjectId style = AcDbObjectId::kNull);
    const ACHAR* tagConst() const { return tag_.c_str(); }
    // Returns a heap copy the caller must free, unlike tagConst(), which points into tag_.
    ACHAR* tag() const { return host_strdup(tag_.c_str()); }
    Acad::ErrorStatus setTag(const ACHAR* t);
    const ACHAR* promptConst() const { return prompt_.c_str(); }
    ACHAR* prompt() const { return host_strdup(prompt_.c_str()); }
    // A null prompt is stored as an empty string.
    Acad::ErrorStatus setPrompt(const ACHAR* p) { assertWriteEnabled(); prompt_ = p ? p : L""; return Acad::eOk; }
    bool isInvisible() const { return (flags_ & 1) != 0; }
    // Changes only bit 1: flags_ 10 with true becomes 11, and with false back to 10.
    Acad::ErrorStatus setInvisible(bool v) { assertWriteEnabled(); flags_ = v ? (flags_ | 1) : (flags_ & ~1); return Acad::eOk; }
    // Constant, verifiable and preset are bits 2, 4 and 8; this class has no setters for them.
    bool isConstant() const { return (flags_ & 2) != 0; }
    bool isVerifiable() const { return (flags_ & 4) != 0; }
    bool isPreset() const { return (flags_ & 8) != 0; }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

private:
    // Tag and prompt text as stored; the default value is the inherited text_.
    std::wstring tag_, prompt_;
    std::int16_t flags_ = 0;
};

// An attribute value held by a block reference; text fields come from AcDbText.
class AcDbAttribute : public AcDbText {
public:
    ACRX_DECLARE_MEMBERS(AcDbAttribute);
    AcDbAttribute() = default;
    AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                  AcDbObjectId style = AcDbObjectId::kNull);
    const ACHAR* tagConst() const { return tag_.c_str(); }
    // Returns a heap copy the caller must free, unlike tagConst().
    ACHAR* tag() const { return host_strdup(tag_.c_str()); }
    Acad::ErrorStatus setTag(const ACHAR* t);
    bool isInvisible() const { return (flags_ & 1) != 0; }
    // Changes only bit 1, as in AcDbAttributeDefinition.
    Acad::ErrorStatus setInvisible(bool v) { assertWriteEnabled(); flags_ = v ? (flags_ | 1) : (flags_ & ~1); return Acad::eOk; }
    bool isConstant() const { return (flags_ & 2) != 0; }
    /// Takes tag, flags, style, height, alignment and the default text of `def`, placed by
    /// `blockTransform` (the reference's block transform).
    Acad::ErrorStatus setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& blockTransform);
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    // Overrides drawing only; transforming and extents come from AcDbText.
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    std::wstring tag_;
    // Its own flag word, separate from the definition's: bit 1 invisible, bit 2 constant.
    std::int16_t flags_ = 0;
};

/// Block reference (INSERT) with its attributes.
class AcDbBlockReference : public AcDbEntity, public HostSequenceOwner {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockReference);
    AcDbBlockReference() = default;
    AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);
    // Declared with override because AcDbEntity's destructor is virtual; the sequence part is torn
    // down by ~HostSequenceOwner.
    ~AcDbBlockReference() override;
    // Answered out of line from block_, with block_name_ kept for references read before their
    // block.
    AcDbObjectId blockTableRecord() const;
    Acad::ErrorStatus setBlockTableRecord(AcDbObjectId id);
    AcGePoint3d position() const { return pos_; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { assertWriteEnabled(); pos_ = p; return Acad::eOk; }
    // Returns a copy; change it through setScaleFactors.
    AcGeScale3d scaleFactors() const { return scale_; }
    Acad::ErrorStatus setScaleFactors(const AcGeScale3d& s);
    double rotation() const { return rotation_; }
    Acad::ErrorStatus setRotation(double r) { assertWriteEnabled(); rotation_ = r; return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    /// Block coordinates (relative to the block's origin) to world coordinates.
    AcGeMatrix3d blockTransform() const;
    /// Adds an attribute; the reference takes it over.
    Acad::ErrorStatus appendAttribute(AcDbAttribute* attr);
    // This form also reports the attribute's object id through `id`.
    Acad::ErrorStatus appendAttribute(AcDbObjectId& id, AcDbAttribute* attr);
    // Returns a new iterator the caller must delete, over a snapshot of the current attributes.
    AcDbObjectIterator* attributeIterator() const { return new AcDbObjectIterator(host_children()); }
    Acad::ErrorStatus openAttribute(AcDbAttribute*& attr, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
    const std::wstring& host_block_name() const { return block_name_; }
    // Hands the pending attributes to the database under this reference, once it is in one.
    void host_adopt_pending() { adopt(this); }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& out) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    AcDbBlockTableRecord* open_block() const;   // internal pointer, null when unresolved
    // Mutable, so const members may update the id.
    mutable AcDbObjectId block_;
    std::wstring block_name_;   // kept for references read before their block
    AcGePoint3d pos_;
    // Defaults to (1, 1, 1), no scaling.
    AcGeScale3d scale_;
    double rotation_ = 0;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
    std::vector<DxfTag> array_tags_;   // 70/71/44/45 column and row counts, kept as read
};

/// Multi-line text: contents with inline formatting codes, wrapped to `width` (0: no wrap).
class AcDbMText : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbMText);
    // The values run 1 to 9 row by row, top to bottom: kMiddleCenter is 5, kBottomRight 9.
    enum AttachmentPoint { kTopLeft = 1, kTopCenter, kTopRight, kMiddleLeft, kMiddleCenter, kMiddleRight,
                           kBottomLeft, kBottomCenter, kBottomRight };
    AcGePoint3d location() const { return loc_; }
    Acad::ErrorStatus setLocation(const AcGePoint3d& p) { assertWriteEnabled(); loc_ = p; return Acad::eOk; }
    // Returns a heap copy the caller must free; contents_text() gives a reference instead.
    ACHAR* contents() const { return host_strdup(contents_.c_str()); }
    const std::wstring& contents_text() const { return contents_; }
    // A null pointer stores an empty string; the result is the stored length in characters, so
    // L"AB" returns 2 and null returns 0.
    std::int32_t setContents(const ACHAR* s) { assertWriteEnabled(); contents_ = s ? s : L""; return static_cast<std::int32_t>(contents_.size()); }
    /// The text without formatting codes, paragraphs separated by newlines.
    std::wstring host_plain_text() const;
    double textHeight() const { return height_; }
    Acad::ErrorStatus setTextHeight(double h);
    double width() const { return width_; }
    // Stored as given with no check; 0 means no wrapping.
    Acad::ErrorStatus setWidth(double w) { assertWriteEnabled(); width_ = w; return Acad::eOk; }
    // Casts the stored 16-bit code back to the enum without range checking.
    AttachmentPoint attachment() const { return static_cast<AttachmentPoint>(attach_); }
    Acad::ErrorStatus setAttachment(AttachmentPoint a) { assertWriteEnabled(); attach_ = static_cast<std::int16_t>(a); return Acad::eOk; }
    // There is no rotation field; the value is worked out from the stored fields in the
    // out-of-line body.
    double rotation() const;
    Acad::ErrorStatus setRotation(double r);
    AcGeVector3d direction() const { return dir_; }
    // Normalizes the direction, as setNormal does for the normal.
    Acad::ErrorStatus setDirection(const AcGeVector3d& d) { assertWriteEnabled(); dir_ = d.normal(); return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    AcDbObjectId textStyle() const;
    Acad::ErrorStatus setTextStyle(AcDbObjectId id);
    double lineSpacingFactor() const { return spacing_; }
    // Stored as given; the factor scales the gap between lines.
    Acad::ErrorStatus setLineSpacingFactor(double f) { assertWriteEnabled(); spacing_ = f; return Acad::eOk; }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    AcGePoint3d loc_;
    AcGeVector3d dir_ = AcGeVector3d::kXAxis, normal_ = AcGeVector3d::kZAxis;
    double height_ = 2.5, width_ = 0, spacing_ = 1;
    // attach_ 1 is kTopLeft; drawdir_ and spacing_style_ have no accessors here.
    std::int16_t attach_ = 1, drawdir_ = 1, spacing_style_ = 0;
    // Tracks whether the spacing factor was present in the data read.
    bool has_spacing_ = false;
    std::wstring contents_, style_ = L"Standard";
};

/// Leader: a polyline path with an optional arrow head at its first vertex.
class AcDbLeader : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbLeader);
    // Returns int, so a count past INT_MAX would not fit.
    int numVertices() const { return static_cast<int>(verts_.size()); }
    // Always returns true; no limit is checked.
    bool appendVertex(const AcGePoint3d& p) { assertWriteEnabled(); verts_.push_back(p); return true; }
    // Uses at(), so an index out of range throws std::out_of_range; a negative index converts to a
    // huge size_t and throws as well.
    AcGePoint3d vertexAt(int i) const { return verts_.at(static_cast<size_t>(i)); }
    bool setVertexAt(int i, const AcGePoint3d& p);
    bool hasArrowHead() const { return arrow_; }
    void enableArrowHead() { assertWriteEnabled(); arrow_ = true; }
    void disableArrowHead() { assertWriteEnabled(); arrow_ = false; }
    // Read-only here: this class declares no setNormal.
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    std::vector<AcGePoint3d> verts_;
    std::wstring dimstyle_ = L"Standard";
    // The arrow head is on by default.
    bool arrow_ = true;
    // Kept as read and written; this class gives them no accessors.
    std::int16_t path_type_ = 0, creation_ = 3;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
    std::vector<DxfTag> extra_;   // 40/41/74/75/76... and 340/211/212/213 as read
};

/// Hatch with polyline boundary loops (line and arc segments with bulges), solid or patterned.
class AcDbHatch : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbHatch);
    enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
    // Loop types are bit flags that may combine: kExternal | kOutermost is 17.
    enum HatchLoopType { kDefault = 0, kExternal = 1, kPolyline = 2, kDerived = 4, kTextbox = 8, kOutermost = 0x10 };
    Acad::ErrorStatus setPattern(HatchPatternType type, const ACHAR* name);
    const ACHAR* patternName() const { return pattern_.c_str(); }
    bool isSolidFill() const { return solid_; }
    double elevation() const { return elevation_; }
    Acad::ErrorStatus setElevation(double e) { assertWriteEnabled(); elevation_ = e; return Acad::eOk; }
    AcGeVector3d normal() const { return normal_; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n) { assertWriteEnabled(); normal_ = n.normal(); return Acad::eOk; }
    // Always false: this hatch keeps no link to boundary objects.
    bool associative() const { return false; }
    /// Adds a polyline loop (object coordinates); bulges may be empty (all straight).
    Acad::ErrorStatus appendLoop(std::int32_t loopType, const AcGePoint2dArray& vertices, const AcGeDoubleArray& bulges);
    // Counts loops added with appendLoop or read from DXF.
    int numLoops() const { return static_cast<int>(loops_.size()); }
    Acad::ErrorStatus getLoopAt(int index, std::int32_t& loopType, AcGePoint2dArray& vertices, AcGeDoubleArray& bulges) const;
    // Does nothing and always returns eOk; its argument is ignored.
    Acad::ErrorStatus evaluateHatch(bool = false) { return Acad::eOk; }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& e) const override;
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    // A loop defaults to type 2 (kPolyline) and closed; bulges may be shorter than pts, down to
    // empty for straight segments.
    struct Loop { std::int32_t type = 2; std::vector<AcGePoint2d> pts; std::vector<double> bulges; bool closed = true; };
    std::vector<Loop> loops_;
    // "SOLID" by default, matching solid_ true and pattern_type_ 1 (kPreDefined).
    std::wstring pattern_ = L"SOLID";
    bool solid_ = true;
    std::int16_t pattern_type_ = 1, style_ = 0;
    double elevation_ = 0;
    AcGeVector3d normal_ = AcGeVector3d::kZAxis;
    std::vector<DxfTag> pattern_tags_;   // 52/41/77/78 and pattern lines, as read
    // Kept as read so they can be written back unchanged.
    std::vector<DxfTag> tail_tags_;      // seed points and gradient data, as read
};

/// Bulge helpers for polylines: the arc from p0 to p1 with bulge b (tan of a quarter of the
/// included angle, positive counter-clockwise) as centre, radius and angles.
struct HostBulgeArc {
    AcGePoint2d center;
    // Radians; the arc runs counter-clockwise from start to end.
    double radius = 0, start = 0, end = 0;   // counter-clockwise from start to end
};
// Fills `arc` and reports success through its result.
bool host_bulge_to_arc(const AcGePoint2d& p0, const AcGePoint2d& p1, double bulge, HostBulgeArc& arc);
/// Signed area of a closed bulged outline (counter-clockwise positive).
double host_bulged_area(const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges);
