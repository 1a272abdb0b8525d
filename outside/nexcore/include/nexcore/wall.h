#pragma once
// The kernel's walls: TWallData (base curve, two side widths, elevation, height, flags, outer
// sides, openings), the wall entity TDbWall (DXF VSK_WALL) with its relations to a segment and its
// division, and the opening symbol TDbOpening (DXF VSK_OPENING).
//
// Sides: side 0 lies right of the base curve's run, side 1 left of it (QVGeCurveSegment::GetDist2Me
// is negative on side 0). The wall's body reaches GetWidth (0) to the right and GetWidth (1) to the
// left of the base curve; its elevation is the height of the base curve.
#include "nexcore/arch_entities.h"
#include "nexcore/ge_curve.h"

#include <cstdint>
#include <vector>

class TPickEntSet;

/// One opening of a wall, measured along the base curve from its start (arc length on arcs); the
/// sill is measured up from the wall's elevation.
struct TWallOpening {
    /// Kinds as filed. Drawings made before the bay, high, corner and door-window kinds hold only
    /// kWindow and kDoor, which keep their numbers.
    static constexpr int kWindow = 0, kDoor = 1, kBayWindow = 2, kHighWindow = 3, kCornerWindow = 4,
                         kDoorWindow = 5;
    double offset = 0, width = 0, sill = 0, height = 0;
    int kind = kWindow;
    /// The window part of a kDoorWindow opening (filed for that kind only): the distance of its
    /// middle along the base curve, its sill above the wall's elevation and its height.
    double winOffset = 0, winSill = 0, winHeight = 0;
    bool operator==(const TWallOpening&) const = default;
};

/// An opening as the wall lists it for building models (TWallData::GetOpenings): in the kernel's
/// numbering of opening kinds, placed in the drawing.
///
/// | kind | opening                          | TWallOpening kind |
/// |------|----------------------------------|-------------------|
/// | 1    | window (follows an arc wall)     | kWindow           |
/// | 2    | door                             | kDoor             |
/// | 3    | bay window (straight, on a chord)| kBayWindow        |
/// | 4    | high window                      | kHighWindow       |
/// | 5    | corner window                    | kCornerWindow     |
/// | 6    | door with a window part          | kDoorWindow       |
class TOpeningData {
public:
    static constexpr int kWindow = 1, kDoor = 2, kBayWindow = 3, kHighWindow = 4, kCornerWindow = 5,
                         kDoorWindow = 6;
    /// The kernel's kind of a filed opening kind; 0 for a kind it does not know.
    static int KindOf(int filedKind);

    int kind = kWindow;
    double width = 0, height = 0;
    /// Direction of the wall's run at the opening's middle (radians, plan).
    double angle = 0;
    /// The middle of the opening on the base curve, at its sill (the wall's elevation + sill).
    TADSGePoint3d position;
    /// Distance of the middle along the base curve from its start: the wall's order of openings.
    double station = 0;
    /// Kind 6: the height of the window part and its middle on the base curve, at its sill.
    double winHeight = 0;
    TADSGePoint3d winPosition;
    const TADSGePoint3d& GetWinPos() const { return kind == kDoorWindow ? winPosition : position; }
};

/// A wall's geometry and flags.
class TWallData {
public:
    /// Wall flag bits. kReversed: the wall runs against its base curve (its faces turn the other
    /// way); kEndFlag: the free ends are marked; kCurtainWall: the wall is glass.
    static constexpr std::int32_t kReversed = 0x2;
    static constexpr std::int32_t kEndFlag = 0x80;
    static constexpr std::int32_t kCurtainWall = 0x800;

    TWallData() = default;
    /// A wall on the segment from `start` to `end` with the included angle `arc` (0 straight,
    /// positive counter-clockwise); its elevation is the start's height. Widths 100 on each side,
    /// height 3000.
    TWallData(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc = 0);
    TWallData(const TWallData&) = default;
    TWallData& operator=(const TWallData&) = default;
    virtual ~TWallData() = default;

    /// The base curve (line or arc) at the wall's elevation, as stored.
    const QVGeCurveSegment& GetBaseCurve() const;
    /// Takes `curve` as the base curve; its start's height becomes the elevation. A full circle is
    /// refused (the wall keeps its curve).
    void SetBaseCurve(const QVGeCurveSegment& curve);
    /// The base curve in the wall's own direction: reversed when bit kReversed is set.
    QVGeCurveSegment GetRunCurve() const;

    double GetElevation() const;
    void SetElevation(double z);
    double GetHeight() const;
    void SetHeight(double height);
    /// Width of side 0 (right of the base curve) or 1 (left); other sides give 0 and set nothing.
    double GetWidth(int side) const;
    void SetWidth(int side, double width);

    std::int32_t GetWallFlag() const;
    /// Sets the wall's kind and direction bits; the end flag kEndFlag keeps its state.
    void SetWallFlag(std::int32_t flag);
    /// Sets the whole flag word as given, the end flag included.
    void SetFlagData(std::int32_t flag);
    /// The kernel's usage mark of the wall (2: a preview that never joins a drawing).
    std::int32_t GetUsageFlag() const;
    void SetUsageFlag(std::int32_t usage);
    /// Outer wall: the wall stands in the building's envelope.
    void SetExternal(int on);
    /// Outer side: side 0 or 1 faces outwards.
    void SetExternal(int side, int on);
    int IsExternal() const;
    int IsExternal(int side) const;

    const std::vector<TWallOpening>& GetOpenings() const;
    void SetOpenings(const std::vector<TWallOpening>& openings);
    /// Appends the wall's openings to `list` as placed openings, in filed order; `reserved` is 0.
    /// Openings of a kind the kernel does not know are left out. Returns the count appended.
    int GetOpenings(std::vector<TOpeningData>& list, int reserved) const;
    /// Puts `list` in the order of the openings along the wall's run (by station).
    static void SortOpening(std::vector<TOpeningData>& list);

    /// Non-zero when no other wall's body touches end 0 (start of the base curve) or 1 (its end).
    /// A wall outside a drawing has free ends.
    virtual int IsTermAt(int end) const;

    /// The two side curves, each running as the base curve does (with `along` false side 1 runs
    /// back, so that side 0, an end, side 1 and the other end make the outline), both widths grown
    /// by `grow`, at the elevation (`top` 0) or at the top (`top` non-zero). False, curves
    /// untouched, when a side would turn an arc inside out or the base has no length.
    bool GetSideCurve(QVGeCurveSegment& side0, QVGeCurveSegment& side1, double grow = 0.0, int top = 0,
                      bool along = true) const;
    /// The centre line between the two sides, moved by `offset` towards side 1, at the elevation
    /// (`top` 0) or the top. Where the offset would turn an arc inside out, the base curve.
    QVGeCurveSegment OffsetGeomCenter(double offset, int top) const;

    /// Faults of the data: a negative width or none at all, no height, a base without length, a
    /// side turned inside out, an opening outside the wall. True when there is none.
    bool IsWallValid() const;

protected:
    /// The entity protocol: TDbWall checks that it is open for reading or writing.
    virtual void OnReadData() const {}
    virtual void OnWriteData() {}

    /// Fields as DXF and DWG filers take them; records written before side widths, usage and
    /// outer sides (one width centred on the base) read as two equal halves.
    void FileWallData(TFieldStream& s);
    /// Moves the base curve by `m`; a mirror swaps the sides.
    void TransformWallData(const AcGeMatrix3d& m);

private:
    QVGeCurveSegment base_;
    double bulge_ = 0;   // the arc as filed (tan of a quarter of it), kept so that filing is exact
    double width_[2] = {100, 100};
    double height_ = 3000;
    std::int32_t flags_ = 0;
    std::int32_t usage_ = 0;
    std::int32_t external_ = 0;   // bit 0 outer wall, bit 1 side 0 outer, bit 2 side 1 outer
    std::vector<TWallOpening> openings_;
};

/// A wall (DXF VSK_WALL). Plans draw both sides (an outer side in colour kOuterSideColor), the ends
/// and the openings; models are closed sets of 3D faces with the openings cut through. As a curve
/// it is its base curve: its ends and its closest point are the base curve's.
class TDbWall : public TDbCurveEntity, public TWallData {
public:
    ACRX_DECLARE_MEMBERS(TDbWall);
    /// Colour index of an outer side in plans.
    static constexpr int kOuterSideColor = 4;

    TDbWall() = default;
    explicit TDbWall(const TWallData& data) : TWallData(data) {}
    /// A wall from `start` to `end` with the included angle `arc`; with g_bRevWallFlag set its wall
    /// flag gets kReversed.
    TDbWall(const TADSGePoint3d& start, const TADSGePoint3d& end, double arc);

    const TWallData& GetData() const { assertReadEnabled(); return *this; }
    void SetData(const TWallData& data) { assertWriteEnabled(); static_cast<TWallData&>(*this) = data; }
    /// The wall's plan outline (both sides and the ends), closed.
    TBulgeOutline GetOutline() const;
    bool IsValid() const override { return IsWallValid(); }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;
    const wchar_t* GetDefaultLayer() const override;
    int IsTermAt(int end) const override;

    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    /// The point of the base curve nearest `givenPnt` in plan, at the wall's elevation; extending
    /// is not supported (eNotImplementedYet), a base without length answers eDegenerateGeometry.
    Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPnt, AcGePoint3d& pointOnCurve,
                                        bool extend = false) const override;

    /// Moves the wall to elevation `z` (`relative` non-zero: by `z`), with its openings and the
    /// opening symbols that refer to it.
    void ChangeElevation(double z, int relative);
    /// How `segment` meets the wall in plan: 3 it runs along the wall inside its body, 2 it crosses
    /// the base curve through an opening, 1 it crosses the base curve elsewhere (an end of either
    /// included), 0 otherwise or when the wall is not valid.
    int PosRelationWith(const QVGeCurveSegment& segment) const;
    /// Divides the wall where `segment` crosses its base curve and returns the number of crossing
    /// points (0 to 2) in `p1` and `p2`. The wall keeps the first part; each further part becomes a
    /// new wall beside it in its drawing, with the height, widths, flags, properties, extended data
    /// and the openings of that part, added to `newWalls`. Crossings at an end or inside an opening
    /// divide nothing; a wall outside a drawing is not divided. 0 for a wall that is not valid or a
    /// segment along it.
    int Divide(const QVGeCurveSegment& segment, TADSGePoint3d& p1, TADSGePoint3d& p2, TPickEntSet& newWalls);

protected:
    void OnReadData() const override { assertReadEnabled(); }
    void OnWriteData() override { assertWriteEnabled(); }
    void FileFields(TFieldStream& s) override { FileWallData(s); }
    const wchar_t* SubclassName() const override { return L"TDbWall"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;

private:
    static int DrawWall(const TWallData& w, QVGiDrawStreamBase& s, int mode);
};

/// The plan symbol of an opening (DXF VSK_OPENING), referring to the object it belongs to (a wall):
/// a rectangle `width` by `depth` about `position` along `angle`, with the sash line of a window
/// or the leaf and swing of a door. `position` lies on the base curve, at the opening's sill.
class TDbOpening : public TDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TDbOpening);
    /// The object the opening belongs to (null: none).
    AcDbObjectId refObject;
    AcGePoint3d position;
    double angle = 0, width = 1000, height = 1500, depth = 200;
    int kind = 0;   // 0 window, 1 door

    bool IsValid() const override { return width > 0 && height > 0 && depth >= 0; }
    int OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const override;

protected:
    void FileFields(TFieldStream& s) override;
    const wchar_t* SubclassName() const override { return L"TDbOpening"; }
    Acad::ErrorStatus TransformPoints(const AcGeMatrix3d& m) override;
};
