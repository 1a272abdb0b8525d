// Common entity properties and their DXF groups, sub-entity sequences, and the helpers shared
// by the entity files.
#include "entity_internal.h"

#include "../database_internal.h"
#include "../dxf/proxy_graphics.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbmatch.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"

#include <cmath>
#include <cwchar>

// Registers the entity, curve and match-properties classes and implements the properties every
// entity shares: layer, linetype, colour, linetype scale, lineweight, transparency, visibility and
// the paper-space flag, with their DXF groups and DWG fields. The host_detail helpers parse tag
// values and set the filer error on failure, convert between an OCS and world coordinates, and
// file an object into a DWG filer as its DXF tags. DXF output appends the tags an entity kept
// unread (host_residual) after its own groups, so a save writes back what a load could not
// interpret. HostSequenceOwner holds sub-entities either as database ids or, while its owner has
// no database, as pending pointers that adopt later moves into the database.
HOST_RX_DEFINE(AcDbEntity, AcDbObject, 0, 0, 0, nullptr, nullptr, nullptr)
HOST_RX_DEFINE(AcDbCurve, AcDbEntity, 0, 0, 0, nullptr, nullptr, nullptr)
HOST_RX_DEFINE(AcDbMatchProperties, AcRxObject, 0, 0, 0, nullptr, nullptr, nullptr)

using namespace host_detail;

namespace host_detail {

// A false answer comes with eInvalidDxfCode set on the filer, which is what makes read_tags stop
// instead of passing the tag on to the common groups or the residual list.
bool real(AcDbDxfFiler* f, const DxfTag& t, double& out) {
    if (host_parse_double(t.value, out)) return true;
    f->setError(Acad::eInvalidDxfCode, L"group %d: \"%ls\" is not a number", t.code, wide(t.value).c_str());
    return false;
}
bool integer(AcDbDxfFiler* f, const DxfTag& t, std::int64_t& out) {
    if (host_parse_int(t.value, out)) return true;
    f->setError(Acad::eInvalidDxfCode, L"group %d: \"%ls\" is not an integer", t.code, wide(t.value).c_str());
    return false;
}

// The z-axis normal is the identity OCS, so the point is returned unchanged without building a
// matrix; wcs_to_ocs below is the inverse mapping with the same shortcut.
AcGePoint3d ocs_to_wcs(const AcGePoint3d& p, const AcGeVector3d& normal) {
    if (normal.isEqualTo(AcGeVector3d::kZAxis)) return p;
    AcGePoint3d q = p;
    return q.transformBy(AcGeMatrix3d::planeToWorld(normal));
}
AcGePoint3d wcs_to_ocs(const AcGePoint3d& p, const AcGeVector3d& normal) {
    if (normal.isEqualTo(AcGeVector3d::kZAxis)) return p;
    AcGePoint3d q = p;
    return q.transformBy(AcGeMatrix3d::worldToPlane(normal));
}
// Only x and y of the direction in the OCS plane count. atan2 answers in (-pi, pi], and negatives
// are lifted by 2 pi so the result lies in [0, 2 pi): an OCS direction (0, -1) gives -pi/2,
// returned as 3 pi/2.
double ocs_angle(const AcGeVector3d& dir, const AcGeVector3d& normal) {
    AcGeVector3d d = dir;
    if (!normal.isEqualTo(AcGeVector3d::kZAxis)) d.transformBy(AcGeMatrix3d::worldToPlane(normal));
    double a = std::atan2(d.y, d.x);
    return a < 0 ? a + 2 * kPi : a;
}
// Inverse of ocs_angle: the unit vector at angle a in the OCS plane, mapped to world. For the z
// normal, a = pi/2 gives (0, 1, 0).
AcGeVector3d ocs_direction(double a, const AcGeVector3d& normal) {
    AcGeVector3d d(std::cos(a), std::sin(a), 0);
    if (!normal.isEqualTo(AcGeVector3d::kZAxis)) d.transformBy(AcGeMatrix3d::planeToWorld(normal));
    return d;
}
void write_normal(AcDbDxfFiler* f, const AcGeVector3d& n) {
    if (!n.isEqualTo(AcGeVector3d::kZAxis)) f->writeVector3d(210, n);
}
// For a matrix that is not uniformly scaled and orthogonal, false is returned with the normal and
// scale left as they were.
bool transform_normal(const AcGeMatrix3d& m, AcGeVector3d& normal, double* scale) {
    if (!m.isUniScaledOrtho()) return false;
    AcGeVector3d n = normal;
    n.transformBy(m);
    if (m.det() < 0) { /* a mirror keeps the normal's side: the vector transform already flips it */ }
    // The transformed normal has picked up the matrix's scale, so it is made unit length again.
    normal = n.normalize();
    if (scale) *scale = m.scale();
    return true;
}

// Stops at the object's own first failure; the entity's residual tags follow verbatim, and the
// answer is the filer status after all writes.
Acad::ErrorStatus dxf_out_all(const AcDbObject* o, AcDbDxfFiler* f) {
    Acad::ErrorStatus es = o->dxfOutFields(f);
    if (es != Acad::eOk) return es;
    if (auto* e = AcDbEntity::cast(o))
        for (const DxfTag& t : e->host_residual) f->writeTag(t);
    return f->filerStatus();
}

// Stream layout: an int32 tag count, then an int16 group code and a string value per tag; then an
// int32 child count, then per child its class name and its own tag block in the same form.
Acad::ErrorStatus dwg_out_via_dxf(const AcDbObject* o, AcDbDwgFiler* f) {
    // An object not yet in a database borrows the DWG filer's database for the DXF filer.
    AcDbDxfFiler dxf(o->database() ? o->database() : f->database());
    Acad::ErrorStatus es = dxf_out_all(o, &dxf);
    if (es != Acad::eOk) return es;
    auto put_tags = [&](const std::vector<DxfTag>& tags) {
        f->writeInt32(static_cast<std::int32_t>(tags.size()));
        for (const DxfTag& t : tags) {
            f->writeInt16(static_cast<std::int16_t>(t.code));
            f->writeString(wide(t.value));
        }
    };
    put_tags(dxf.tags());
    // Only sequence owners have children; any other object writes a zero count, which
    // dwg_in_via_dxf reads back as no children.
    const auto* owner = dynamic_cast<const HostSequenceOwner*>(o);
    std::vector<AcDbEntity*> kids = owner ? owner->host_children() : std::vector<AcDbEntity*>();
    f->writeInt32(static_cast<std::int32_t>(kids.size()));
    for (AcDbEntity* k : kids) {
        f->writeString(k->isA()->name());
        AcDbDxfFiler kd(dxf.database());
        // A child that fails to file returns its status at once, with the tags written so far left
        // in the stream.
        if (Acad::ErrorStatus ks = dxf_out_all(k, &kd); ks != Acad::eOk) return ks;
        put_tags(kd.tags());
    }
    return f->filerStatus();
}

// Reads the layout dwg_out_via_dxf writes; a negative count or a failed read at any point answers
// eFilerError.
Acad::ErrorStatus dwg_in_via_dxf(AcDbObject* o, AcDbDwgFiler* f) {
    auto get_tags = [&](std::vector<DxfTag>& tags) {
        std::int32_t n = 0;
        if (f->readInt32(&n) != Acad::eOk || n < 0) return false;
        for (std::int32_t i = 0; i < n; ++i) {
            std::int16_t code = 0;
            std::wstring v;
            if (f->readInt16(&code) != Acad::eOk || f->readString(v) != Acad::eOk) return false;
            tags.push_back({code, platform::win::narrow(v), 0});
        }
        return true;
    };
    std::vector<DxfTag> tags;
    if (!get_tags(tags)) return Acad::eFilerError;
    AcDbDxfFiler dxf(o->database() ? o->database() : f->database());
    // The tags came from dxf_out_all, which writes subclass markers such as 100 AcDbEntity, so the
    // filer is told they are present.
    dxf.set_tags(std::move(tags), /*hasSubclassMarkers=*/true);
    Acad::ErrorStatus es = o->dxfInFields(&dxf);
    if (es != Acad::eOk) return es;
    std::int32_t nkids = 0;
    if (f->readInt32(&nkids) != Acad::eOk || nkids < 0) return Acad::eFilerError;
    auto* owner = dynamic_cast<HostSequenceOwner*>(o);
    for (std::int32_t i = 0; i < nkids; ++i) {
        std::wstring cls;
        std::vector<DxfTag> kt;
        if (f->readString(cls) != Acad::eOk || !get_tags(kt)) return Acad::eFilerError;
        // The child is looked up by the class name stored before its tags. An unknown name or a
        // class that does not make an entity skips the child, but its tags are already consumed,
        // so the stream stays aligned for the next one.
        auto* c = AcRxClass::cast(acrxClassDictionary->at(cls.c_str()));
        auto* kid = c ? AcDbEntity::cast(c->create()) : nullptr;
        if (!kid) continue;
        AcDbDxfFiler kd(dxf.database());
        kd.set_tags(std::move(kt), true);
        kid->dxfInFields(&kd);
        // The child is attached according to the owner's kind; one that fits no kind, or an owner
        // that is not a sequence owner, has the child deleted.
        if (owner) {
            if (auto* r = AcDbBlockReference::cast(o)) r->appendAttribute(AcDbAttribute::cast(kid));
            else if (auto* p = AcDb2dPolyline::cast(o)) p->appendVertex(AcDb2dVertex::cast(kid));
            else if (auto* p3 = AcDb3dPolyline::cast(o)) p3->appendVertex(AcDb3dPolylineVertex::cast(kid));
            else if (auto* m = AcDbPolyFaceMesh::cast(o)) {
                // A polyface mesh takes both vertices and face records; anything else is deleted.
                if (auto* v = AcDbPolyFaceMeshVertex::cast(kid)) m->appendVertex(v);
                else if (auto* fr = AcDbFaceRecord::cast(kid)) m->appendFaceRecord(fr);
                else delete kid;
            } else delete kid;
        } else {
            delete kid;
        }
    }
    return f->filerStatus();
}

}  // namespace host_detail

// --- AcDbEntity ----------------------------------------------------------------------------------

ACHAR* AcDbEntity::layer() const { return host_strdup(layer_.c_str()); }
// The stored name is resolved in the entity's database or, without one, the working database. With
// no database at all a null id is returned; the lookup's status is not checked.
AcDbObjectId AcDbEntity::layerId() const {
    AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
    AcDbObjectId id;
    if (!db) return id;
    AcDbLayerTable* t = nullptr;
    if (db->getLayerTable(t, AcDb::kForRead) == Acad::eOk) { (void)t->getAt(layer_.c_str(), id); t->close(); }
    return id;
}
// With a database whose layer table opens, the name must exist (eKeyNotFound otherwise) and the
// record's own spelling is stored. Without a database, or when the table or record cannot be
// opened, the name is stored as given.
Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* name, bool, bool) {
    if (!name || !*name) return Acad::eInvalidInput;
    AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
    if (db) {
        AcDbLayerTable* t = nullptr;
        AcDbObjectId id;
        if (db->getLayerTable(t, AcDb::kForRead) == Acad::eOk) {
            Acad::ErrorStatus es = t->getAt(name, id);
            t->close();
            if (es != Acad::eOk) return Acad::eKeyNotFound;
            AcDbLayerTableRecord* rec = nullptr;
            if (acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk) {
                assertWriteEnabled();
                layer_ = rec->name();   // the record's spelling
                rec->close();
                return Acad::eOk;
            }
        }
    }
    assertWriteEnabled();
    layer_ = name;
    return Acad::eOk;
}
// A failed open is returned unchanged and leaves layer_ untouched.
Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId id, bool, bool) {
    AcDbLayerTableRecord* rec = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(rec, id, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    assertWriteEnabled();
    layer_ = rec->name();
    rec->close();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setColorIndex(std::int16_t index, bool) {
    // Indices outside 0..257 are refused, e.g. -1 or 300 give eInvalidInput.
    if (index < 0 || index > 257) return Acad::eInvalidInput;
    assertWriteEnabled();
    color_.setColorIndex(index);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setColor(const AcCmColor& c, bool) { assertWriteEnabled(); color_ = c; return Acad::eOk; }
ACHAR* AcDbEntity::linetype() const { return host_strdup(linetype_.c_str()); }
Acad::ErrorStatus AcDbEntity::setLinetype(const ACHAR* name, bool) {
    if (!name || !*name) return Acad::eInvalidInput;
    assertWriteEnabled();
    linetype_ = name;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setLinetypeScale(double s, bool) {
    // Zero and negative scales are refused.
    if (s <= 0) return Acad::eInvalidInput;
    assertWriteEnabled();
    ltscale_ = s;
    return Acad::eOk;
}
// Any visibility other than kVisible is stored as invisible.
Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility v, bool) { assertWriteEnabled(); visible_ = v == AcDb::kVisible; return Acad::eOk; }
Acad::ErrorStatus AcDbEntity::setLineWeight(AcDb::LineWeight w, bool) { assertWriteEnabled(); lineweight_ = static_cast<std::int16_t>(w); return Acad::eOk; }
// Copies seven properties; the paper-space flag, proxy graphics and residual tags stay as they
// were.
Acad::ErrorStatus AcDbEntity::setPropertiesFrom(const AcDbEntity* o, bool) {
    if (!o) return Acad::eNullEntityPointer;
    assertWriteEnabled();
    layer_ = o->layer_;
    linetype_ = o->linetype_;
    color_ = o->color_;
    ltscale_ = o->ltscale_;
    lineweight_ = o->lineweight_;
    transparency_ = o->transparency_;
    visible_ = o->visible_;
    return Acad::eOk;
}
// A null argument falls back to the entity's own database, then the working one. Layer "0",
// ByLayer linetype and a default colour are set first, so they remain when no database is found;
// with one, the current layer's name and current colour replace them. Linetype, linetype scale and
// lineweight are not taken from the database.
void AcDbEntity::setDatabaseDefaults(AcDbDatabase* db) {
    if (!db) db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
    layer_ = L"0";
    linetype_ = L"ByLayer";
    color_ = AcCmColor();
    if (!db) return;
    AcDbLayerTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, db->clayer(), AcDb::kForRead) == Acad::eOk) { layer_ = rec->name(); rec->close(); }
    color_ = db->cecolor();
}

// Answers true for each group it owns even when the value does not parse; the property is then
// left unchanged and the tag is not kept as residual.
bool AcDbEntity::host_read_common(const DxfTag& t) {
    std::int64_t v;
    double d;
    switch (t.code) {
    case 8: layer_ = wide(t.value); return true;
    case 6: linetype_ = wide(t.value); return true;
    case 62: if (host_parse_int(t.value, v)) color_.setColorIndex(static_cast<std::int16_t>(v)); return true;
    case 420: if (host_parse_int(t.value, v)) color_.setTrueColor(static_cast<std::int32_t>(v)); return true;
    case 440: if (host_parse_int(t.value, v)) transparency_ = static_cast<std::int32_t>(v); return true;
    // Group 60 is 0 for visible, so any non-zero value hides the entity.
    case 60: if (host_parse_int(t.value, v)) visible_ = v == 0; return true;
    case 67: if (host_parse_int(t.value, v)) paper_space_ = v != 0; return true;
    // A scale of zero or less is ignored, matching what setLinetypeScale refuses.
    case 48: if (host_parse_double(t.value, d) && d > 0) ltscale_ = d; return true;
    case 370: if (host_parse_int(t.value, v)) lineweight_ = static_cast<std::int16_t>(v); return true;
    // These groups are taken and dropped; in dxfInFields the proxy-graphics groups 92, 160 and 310
    // are gathered before this is reached.
    case 347: case 348: case 390: case 284: case 430: case 92: case 160: case 310: return true;   // material, plot style, proxy graphics
    default: return false;
    }
}

Acad::ErrorStatus AcDbEntity::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // Cleared first so that reading again without graphics does not keep the graphics of an
    // earlier read.
    host_proxy_graphics.clear();
    // Without an AcDbEntity subclass marker none of the common groups are read.
    if (!f->atSubclassData(L"AcDbEntity")) return f->filerStatus();
    std::vector<std::uint8_t> graphics;
    std::int64_t graphics_size = -1;
    bool graphics_ok = true;
    // Only tags this loop takes are consumed: it stops at the next subclass marker or at the first
    // group neither it nor host_read_common knows, leaving that tag for the subclass reader.
    while (const DxfTag* t = f->peek()) {
        // Groups 92 and 160 both give the declared byte count, and any failed parse clears
        // graphics_ok. A count of 8 with 310 chunks totalling 8 bytes is kept; chunks totalling 6
        // bytes are dropped.
        if (t->code == 92 || t->code == 160) graphics_ok = host_parse_int(t->value, graphics_size) && graphics_ok;
        else if (t->code == 310) graphics_ok = platform::host::append_hex_chunk(graphics, t->value) && graphics_ok;
        else if (t->code == 100 || !host_read_common(*t)) break;
        f->next_tag();
    }
    // Graphics whose count or records do not add up are left out: the next save draws them anew.
    if (graphics_ok && graphics_size == static_cast<std::int64_t>(graphics.size()) &&
        platform::host::proxy_graphics_well_formed(graphics))
        host_proxy_graphics = std::move(graphics);
    return f->filerStatus();
}
// Defaults are left out: 67 only in paper space, 6 unless ByLayer (compared case-insensitively),
// 62 unless 256, 420 only for a non-negative true colour, 370 unless -1, 48 unless 1.0, 60 only
// when hidden and 440 only when non-negative. The layer is always written.
Acad::ErrorStatus AcDbEntity::dxfOutFields(AcDbDxfFiler* f) const {
    Acad::ErrorStatus es = AcDbObject::dxfOutFields(f);
    if (es != Acad::eOk) return es;
    f->writeString(100, L"AcDbEntity");
    if (paper_space_) f->writeInt16(67, 1);
    f->writeString(8, layer_);
    if (wcscasecmp(linetype_.c_str(), L"ByLayer") != 0) f->writeString(6, linetype_);
    if (color_.colorIndex() != 256) f->writeInt16(62, color_.colorIndex());
    if (color_.trueColor() >= 0) f->writeInt32(420, color_.trueColor());
    if (lineweight_ != -1) f->writeInt16(370, lineweight_);
    if (ltscale_ != 1.0) f->writeDouble(48, ltscale_);
    if (!visible_) f->writeInt16(60, 1);
    if (transparency_ >= 0) f->writeInt32(440, transparency_);
    return f->filerStatus();
}
// A fixed field order that dwgInFields reads back in exactly the same sequence.
Acad::ErrorStatus AcDbEntity::dwgOutFields(AcDbDwgFiler* f) const {
    Acad::ErrorStatus es = AcDbObject::dwgOutFields(f);
    if (es != Acad::eOk) return es;
    f->writeString(layer_);
    f->writeString(linetype_);
    f->writeInt16(color_.colorIndex());
    f->writeInt32(color_.trueColor());
    f->writeDouble(ltscale_);
    f->writeInt16(lineweight_);
    f->writeInt32(transparency_);
    f->writeBool(visible_);
    f->writeBool(paper_space_);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbEntity::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    // Colour is read into locals starting at 256 and -1 and applied only after every field is
    // read, index first and then true colour.
    std::int16_t ci = 256;
    std::int32_t rgb = -1;
    f->readString(layer_);
    f->readString(linetype_);
    f->readInt16(&ci);
    f->readInt32(&rgb);
    f->readDouble(&ltscale_);
    f->readInt16(&lineweight_);
    f->readInt32(&transparency_);
    f->readBool(&visible_);
    f->readBool(&paper_space_);
    color_.setColorIndex(ci);
    color_.setTrueColor(rgb);
    return f->filerStatus();
}

// The base entity cannot be transformed; entity kinds that support it supply their own.
Acad::ErrorStatus AcDbEntity::subTransformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }
// Draws the entity into a recorder and adds every primitive point to the extents; text also adds
// the corners of its box. A recorder that reports it is exhausted, or nothing drawn, gives
// eInvalidExtents.
Acad::ErrorStatus AcDbEntity::subGetGeomExtents(AcDbExtents& ext) const {
    // Extents of whatever the entity draws.
    platform::host::GiRecorder rec(database());
    rec.draw_entity(const_cast<AcDbEntity*>(this));
    if (rec.exhausted()) return Acad::eInvalidExtents;
    AcDbExtents e;
    for (const auto& p : rec.primitives()) {
        for (const auto& q : p.points) e.addPoint(q);
        if (p.kind == platform::host::GiPrimitive::Kind::Text)
            for (const AcGePoint3d& c : platform::host::text_box(p)) e.addPoint(c);   // its glyphs' box
    }
    if (e.is_empty()) return Acad::eInvalidExtents;
    ext = e;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::subExplode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }
// Drawing nothing and answering true means no viewport-dependent drawing is asked for.
bool AcDbEntity::subWorldDraw(AcGiWorldDraw*) { return true; }
void AcDbEntity::subViewportDraw(AcGiViewportDraw*) {}
Acad::ErrorStatus AcDbEntity::subGetGripPoints(AcGePoint3dArray&, AcDbIntArray&, AcDbIntArray&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbEntity::subMoveGripPointsAt(const AcDbIntArray&, const AcGeVector3d&) { return Acad::eNotApplicable; }

// The base curve answers eNotApplicable to every query.
Acad::ErrorStatus AcDbCurve::getStartPoint(AcGePoint3d&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getPointAtDist(double, AcGePoint3d&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getEndPoint(AcGePoint3d&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getArea(double&) const { return Acad::eNotApplicable; }

// --- sub-entity sequences ------------------------------------------------------------------------

HostSequenceOwner::~HostSequenceOwner() {
    // Only pending children, which have no database yet, are owned and deleted here; children
    // already added are left to the database.
    for (AcDbEntity* e : pending_) delete e;
}
// Database children come first in append order, skipping invalid or erased ids and objects that
// are not entities; pending children follow.
std::vector<AcDbEntity*> HostSequenceOwner::host_children() const {
    std::vector<AcDbEntity*> out;
    for (const AcDbObjectId& id : child_ids_)
        if (id.isValid() && !id.isErased())
            if (auto* e = AcDbEntity::cast(id.stub()->object)) out.push_back(e);
    out.insert(out.end(), pending_.begin(), pending_.end());
    return out;
}
// When the owner is in a database the child is added, owned by the owner and its id recorded.
// Otherwise it joins the pending list and the id is set null. adopt closes each child it adds;
// this path does not.
Acad::ErrorStatus HostSequenceOwner::host_append_child(AcDbEntity* owner, AcDbEntity* child, AcDbObjectId* id) {
    if (!child) return Acad::eNullEntityPointer;
    if (AcDbDatabase* db = owner->database()) {
        AcDbObjectId cid;
        Acad::ErrorStatus es = db->addAcDbObject(cid, child);
        if (es != Acad::eOk) return es;
        child->setOwnerId(owner->objectId());
        child_ids_.push_back(cid);
        if (id) *id = cid;
        return Acad::eOk;
    }
    pending_.push_back(child);
    if (id) id->setNull();
    return Acad::eOk;
}
// Does nothing while the owner has no database, so the pending children wait. The list is swapped
// out first, so a failed add deletes only that child and the list is left empty; added children
// take the owner's paper-space flag.
void HostSequenceOwner::adopt(AcDbEntity* owner) {
    AcDbDatabase* db = owner->database();
    if (!db) return;
    std::vector<AcDbEntity*> p;
    p.swap(pending_);
    for (AcDbEntity* e : p) {
        AcDbObjectId id;
        if (db->addAcDbObject(id, e) != Acad::eOk) { delete e; continue; }
        e->setOwnerId(owner->objectId());
        e->host_set_paper_space(owner->host_in_paper_space());
        e->close();
        child_ids_.push_back(id);
    }
}

// pos_ is signed, so an empty list started at its end gives -1 and done() is true at once.
void AcDbObjectIterator::start(bool atEnd) { pos_ = atEnd ? static_cast<std::ptrdiff_t>(ents_.size()) - 1 : 0; }
bool AcDbObjectIterator::done() const { return pos_ < 0 || pos_ >= static_cast<std::ptrdiff_t>(ents_.size()); }
// Stepping back past the first entity gives -1, which done() reports as finished.
void AcDbObjectIterator::step(bool backwards, bool) { pos_ += backwards ? -1 : 1; }
// Past either end the answer is a null id, and entity() below answers nullptr.
AcDbObjectId AcDbObjectIterator::objectId() const { return done() ? AcDbObjectId() : ents_[static_cast<size_t>(pos_)]->objectId(); }
AcDbEntity* AcDbObjectIterator::entity() const { return done() ? nullptr : ents_[static_cast<size_t>(pos_)]; }
// Linear search for the first entity with this id; on a miss the position is left unchanged.
bool AcDbObjectIterator::seek(AcDbObjectId id) {
    for (size_t i = 0; i < ents_.size(); ++i)
        if (ents_[i]->objectId() == id) { pos_ = static_cast<std::ptrdiff_t>(i); return true; }
    return false;
}
