#pragma once
// Database-resident objects and entities: ids, owners, the open/close protocol, erase, extended
// data, filing and the common properties of entities.
#include "platform/host/dbfiler.h"
#include "platform/host/dbid.h"
#include "platform/host/gegeom.h"
#include "platform/host/resbuf.h"
#include "platform/host/rxobject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AcGiWorldDraw;
class AcGiViewportDraw;
class AcDbEntity;

namespace AcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
enum Visibility { kVisible = 0, kInvisible = 1 };
enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
enum BoolOperType { kBoolUnite = 0, kBoolIntersect = 1, kBoolSubtract = 2 };
enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
enum Poly3dType { k3dSimplePoly = 0, k3dQuadSplinePoly = 1, k3dCubicSplinePoly = 2 };
enum Vertex2dType { k2dVertex = 0, k2dSplineCtlVertex = 1, k2dSplineFitVertex = 2, k2dCurveFitVertex = 3 };
enum Vertex3dType { k3dSimpleVertex = 0, k3dControlVertex = 1, k3dFitVertex = 2 };
enum LineWeight { kLnWt000 = 0, kLnWtByLayer = -1, kLnWtByBlock = -2, kLnWtByLwDefault = -3 };
enum UnitsValue { kUnitsUndefined = 0, kUnitsInches = 1, kUnitsFeet = 2, kUnitsMillimeters = 4,
                  kUnitsCentimeters = 5, kUnitsMeters = 6, kUnitsKilometers = 7 };
enum Intersect { kOnBothOperands = 0, kExtendThis = 1, kExtendArg = 2, kExtendBoth = 3 };
enum OsnapMode { kOsModeEnd = 1, kOsModeMid = 2, kOsModeCen = 3, kOsModeNode = 4, kOsModeQuad = 5,
                 kOsModeIns = 7, kOsModePerp = 8, kOsModeTan = 9, kOsModeNear = 10 };
}  // namespace AcDb

/// A colour: an ACI index (0 ByBlock, 1..255, 256 ByLayer), optionally with a true colour.
class AcCmColor {
public:
    AcCmColor() = default;
    std::int16_t colorIndex() const { return index_; }
    Acad::ErrorStatus setColorIndex(std::int16_t i) { index_ = i; rgb_ = -1; return Acad::eOk; }
    bool isByLayer() const { return index_ == 256; }
    bool isByBlock() const { return index_ == 0; }
    void setByLayer() { setColorIndex(256); }
    void setByBlock() { setColorIndex(0); }
    /// 0xRRGGBB, or -1 when only the index is set.
    std::int32_t trueColor() const { return rgb_; }
    void setTrueColor(std::int32_t rgb) { rgb_ = rgb; }

private:
    std::int16_t index_ = 256;
    std::int32_t rgb_ = -1;
};

class AcDbExtents {
public:
    AcDbExtents();
    AcDbExtents(const AcGePoint3d& mn, const AcGePoint3d& mx) : min_(mn), max_(mx) {}
    const AcGePoint3d& minPoint() const { return min_; }
    const AcGePoint3d& maxPoint() const { return max_; }
    void set(const AcGePoint3d& mn, const AcGePoint3d& mx) { min_ = mn; max_ = mx; }
    void addPoint(const AcGePoint3d& p);
    void addExt(const AcDbExtents& e);
    bool is_empty() const { return min_.x > max_.x; }
    void transformBy(const AcGeMatrix3d& m);

private:
    AcGePoint3d min_, max_;
};

typedef AcArray<void*> AcDbVoidPtrArray;
typedef AcArray<AcGePoint3d> AcGePoint3dArray;

class AcDbObject : public AcRxObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbObject);
    AcDbObject();
    ~AcDbObject() override;
    AcDbObject(const AcDbObject&) = delete;
    AcDbObject& operator=(const AcDbObject&) = delete;

    AcDbObjectId objectId() const;
    AcDbObjectId ownerId() const { return owner_; }
    virtual Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
    AcDbDatabase* database() const;
    void getAcDbHandle(AcDbHandle& h) const;
    AcDbHandle objectHandle() const { AcDbHandle h; getAcDbHandle(h); return h; }

    /// Ends one opening. For an object not in a database it does nothing: whoever made it (or
    /// the entity that took it over, as a polyline its vertices) deletes it.
    Acad::ErrorStatus close();
    Acad::ErrorStatus cancel() { return close(); }
    Acad::ErrorStatus upgradeOpen();
    Acad::ErrorStatus downgradeOpen();
    bool isReadEnabled() const;
    bool isWriteEnabled() const;
    bool isNotifyEnabled() const { return false; }
    bool isNewObject() const { return new_; }
    bool isErased() const { return erased_; }
    bool isModified() const { return modified_; }
    /// Report a fault of the caller (object not open as needed) on stderr; the call continues.
    void assertReadEnabled() const;
    void assertWriteEnabled(bool autoUndo = true, bool recordModified = true);
    void assertNotifyEnabled() const {}
    Acad::ErrorStatus erase(bool erasing = true);

    /// A copy of the extended data: of one application (headed by its 1001 item) or, with null,
    /// of all. Null when there is none. The caller frees it with acutRelRb.
    resbuf* xData(const ACHAR* regappName = nullptr) const;
    /// Sets extended data: each application's part (from its 1001 item) replaces that
    /// application's data; a 1001 item alone removes it. eInvalidResBuf when the list does not
    /// start with 1001 or holds a code outside 1000..1071.
    Acad::ErrorStatus setXData(const resbuf* xdata);
    AcDbObjectId extensionDictionary() const { return xdict_; }
    Acad::ErrorStatus createExtensionDictionary();

    virtual Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer);
    virtual Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const;
    virtual Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer);
    virtual Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const;
    /// A copy through the DWG filer, not in any database, with the same extended data.
    AcRxObject* clone() const override;
    /// Called when an opening for write ends.
    virtual void subClose() {}

    // Our own: state kept for the database and the DXF writer.
    void host_attach(AcDbStub* stub) { stub_ = stub; new_ = stub != nullptr; }
    AcDbStub* host_stub() const { return stub_; }
    std::vector<DxfTag>& host_app_groups() { return app_groups_; }
    const std::vector<DxfTag>& host_app_groups() const { return app_groups_; }
    void host_set_xdict(AcDbObjectId id) { xdict_ = id; }
    /// Opening bookkeeping for acdbOpenObject.
    Acad::ErrorStatus host_open(AcDb::OpenMode mode);
    void host_force_closed() { readers_ = 0; writer_ = false; }
    void host_set_erased(bool e) { erased_ = e; }

private:
    AcDbStub* stub_ = nullptr;
    AcDbObjectId owner_;
    AcDbObjectId xdict_;
    int readers_ = 0;
    bool writer_ = false;
    bool erased_ = false;
    bool new_ = false;
    bool modified_ = false;
    std::vector<std::pair<std::wstring, resbuf*>> xdata_;
    std::vector<DxfTag> app_groups_;   // 102 groups other than the extension dictionary, as read
};

/// Opens the object of `id`. Fails with eNullObjectId, eUnknownHandle (no object behind the id),
/// eWasErased (erased and !openErased), eWasOpenForWrite / eWasOpenForRead (conflicting opening)
/// or eNotThatKindOfClass (typed forms).
Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                 bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
template <class T>
Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    obj = nullptr;
    AcDbObject* o = nullptr;
    Acad::ErrorStatus es = acdbOpenAcDbObject(o, id, mode, openErased);
    if (es != Acad::eOk) return es;
    obj = T::cast(o);
    if (!obj) { o->close(); return Acad::eNotThatKindOfClass; }
    return Acad::eOk;
}

class AcDbEntity : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbEntity);
    AcDbEntity() = default;

    /// The layer name as a new heap string (free with acutDelBuffer / acdbFree).
    ACHAR* layer() const;
    const std::wstring& layer_name() const { return layer_; }
    AcDbObjectId layerId() const;
    /// By name: eKeyNotFound when the entity's (or the working) database has no such layer.
    Acad::ErrorStatus setLayer(const ACHAR* name, bool doSubents = true, bool allowHiddenLayer = false);
    Acad::ErrorStatus setLayer(AcDbObjectId id, bool doSubents = true, bool allowHiddenLayer = false);
    std::int16_t colorIndex() const { return color_.colorIndex(); }
    Acad::ErrorStatus setColorIndex(std::int16_t index, bool doSubents = true);
    AcCmColor color() const { return color_; }
    Acad::ErrorStatus setColor(const AcCmColor& c, bool doSubents = true);
    ACHAR* linetype() const;
    const std::wstring& linetype_name() const { return linetype_; }
    Acad::ErrorStatus setLinetype(const ACHAR* name, bool doSubents = true);
    double linetypeScale() const { return ltscale_; }
    Acad::ErrorStatus setLinetypeScale(double s, bool doSubents = true);
    AcDb::Visibility visibility() const { return visible_ ? AcDb::kVisible : AcDb::kInvisible; }
    Acad::ErrorStatus setVisibility(AcDb::Visibility v, bool doSubents = true);
    AcDb::LineWeight lineWeight() const { return static_cast<AcDb::LineWeight>(lineweight_); }
    Acad::ErrorStatus setLineWeight(AcDb::LineWeight w, bool doSubents = true);
    /// Copies layer, colour, linetype, visibility and line weight of `other`.
    Acad::ErrorStatus setPropertiesFrom(const AcDbEntity* other, bool doSubents = true);
    /// Layer "0", colour ByLayer... with CLAYER of `db` when given.
    void setDatabaseDefaults(AcDbDatabase* db = nullptr);
    AcDbObjectId blockId() const { return ownerId(); }

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) { assertWriteEnabled(); return subTransformBy(m); }
    Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const { return subGetGeomExtents(ext); }
    /// Simpler entities making up this one, new and not in a database; the caller owns them.
    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const { return subExplode(entitySet); }
    bool worldDraw(AcGiWorldDraw* wd) { return subWorldDraw(wd); }
    void viewportDraw(AcGiViewportDraw* vd) { subViewportDraw(vd); }
    /// Intersection points with `other`. Lines, arcs, circles, rays and polylines take part
    /// (pieces of lines may be extended as `type` says); other kinds give eNotApplicable.
    Acad::ErrorStatus intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                    std::intptr_t thisGsMarker = 0, std::intptr_t otherGsMarker = 0) const;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnap, AcDbIntArray& geom) const {
        return subGetGripPoints(pts, osnap, geom);
    }
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
        return subMoveGripPointsAt(indices, offset);
    }
    /// Object snap points of `osnapMode` for a cursor at `pickPoint` (world), appended to
    /// `snapPoints`. Only AcDb::kOsModeNear answers: see platform/host/osnap.h for what each kind
    /// gives. Other modes, and entities that cannot snap, append nothing and answer eOk.
    Acad::ErrorStatus getOsnapPoints(AcDb::OsnapMode osnapMode, std::intptr_t gsSelectionMark,
                                     const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                     const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                     AcDbIntArray& geomIds) const {
        return subGetOsnapPoints(osnapMode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
    }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    // Our own: entities in a paper-space layout (DXF group 67).
    bool host_in_paper_space() const { return paper_space_; }
    void host_set_paper_space(bool p) { paper_space_ = p; }
    /// Applies one common AcDbEntity group (8, 6, 62, 60, 67, 48, 370, 420, 440...); false for others.
    bool host_read_common(const DxfTag& t);
    /// Groups of the entity's own data that the host does not model (an MTEXT's background
    /// fill, an attribute's embedded text...), kept as read and written after the modelled ones.
    std::vector<DxfTag> host_residual;
    /// Proxy graphics read with the entity (its AcDbEntity groups 92/160 and 310), written back
    /// while it stays unchanged: opening it for write drops them, and the next save draws anew.
    std::vector<std::uint8_t> host_proxy_graphics;

protected:
    virtual Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m);
    virtual Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const;
    virtual Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const;
    virtual bool subWorldDraw(AcGiWorldDraw* wd);
    virtual void subViewportDraw(AcGiViewportDraw* vd);
    virtual Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnap, AcDbIntArray& geom) const;
    virtual Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
    /// The host's own entities answer by kind here; any other entity through the snap hook
    /// (platform::host::set_osnap_hook) when one is installed.
    virtual Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode osnapMode, std::intptr_t gsSelectionMark,
                                                const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                                const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                                AcDbIntArray& geomIds) const;

private:
    std::wstring layer_ = L"0";
    std::wstring linetype_ = L"ByLayer";
    AcCmColor color_;
    double ltscale_ = 1.0;
    std::int16_t lineweight_ = -1;
    std::int32_t transparency_ = -1;   // group 440, -1 when absent
    bool visible_ = true;
    bool paper_space_ = false;
};
