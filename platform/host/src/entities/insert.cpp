// INSERT: block references, their transform, attributes, drawing and explosion.
#include "entity_internal.h"

#include "../database_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace host_detail;

// Registers the INSERT class and implements block references, filing their DWG form through DXF
// tags. Position, scale, rotation and normal, together with the block's origin, make up
// blockTransform, which maps block-definition coordinates to world. The block is kept both as an
// id and as a name, and the id is looked up from the name on demand, so a reference read from DXF,
// which carries only the name, finds its block once a database is at hand. Attributes are
// sub-entities held through HostSequenceOwner. Transforming the reference transforms them too,
// while drawing and exploding walk the block's entities under blockTransform.
HOST_RX_DEFINE(AcDbBlockReference, AcDbEntity, 0, 0, 0, L"INSERT", nullptr, []() -> AcRxObject* { return new AcDbBlockReference(); })
HOST_DWG_VIA_DXF(AcDbBlockReference)

AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId btr) : block_(btr), pos_(position) {
    // The name is cached only when the id already resolves to a block table record.
    if (auto* r = AcDbBlockTableRecord::cast(btr.isValid() ? btr.stub()->object : nullptr)) block_name_ = r->name();
}
AcDbBlockReference::~AcDbBlockReference() = default;

// Hands back the object in memory through its id's stub, without an open, so nothing has to be
// closed; null when the id does not resolve.
AcDbBlockTableRecord* AcDbBlockReference::open_block() const {
    AcDbObjectId id = blockTableRecord();
    return AcDbBlockTableRecord::cast(id.isValid() ? id.stub()->object : nullptr);
}
AcDbObjectId AcDbBlockReference::blockTableRecord() const {
    // The lookup runs only while the id is null and a name is known; a failed lookup leaves the id
    // null and is tried again on the next call.
    if (block_.isNull() && !block_name_.empty()) {
        AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
        AcDbBlockTable* bt = nullptr;
        if (db && db->getBlockTable(bt, AcDb::kForRead) == Acad::eOk) {
            (void)bt->getAt(block_name_.c_str(), block_);
            bt->close();
        }
    }
    return block_;
}
Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId id) {
    // Ids that do not resolve to a block table record are refused; the name is updated with the id
    // so DXF output matches it.
    auto* r = AcDbBlockTableRecord::cast(id.isValid() ? id.stub()->object : nullptr);
    if (!r) return Acad::eInvalidInput;
    assertWriteEnabled();
    block_ = id;
    block_name_ = r->name();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& s) {
    // A zero factor would make the transform singular; negative factors are allowed.
    if (s.sx == 0 || s.sy == 0 || s.sz == 0) return Acad::eInvalidInput;
    assertWriteEnabled();
    scale_ = s;
    return Acad::eOk;
}
AcGeMatrix3d AcDbBlockReference::blockTransform() const {
    AcGePoint3d origin;
    if (AcDbBlockTableRecord* b = open_block()) origin = b->origin();
    AcGeMatrix3d scale;
    scale.entry[0][0] = scale_.sx;
    scale.entry[1][1] = scale_.sy;
    scale.entry[2][2] = scale_.sz;
    // Applied right to left: shift the block origin to zero, scale, rotate about the OCS z axis,
    // map the OCS to world, move to the position. Origin (1,0,0), scale 2, no rotation, z normal,
    // position (10,0,0): block point (2,0,0) becomes (1,0,0), then (2,0,0), then (12,0,0).
    AcGeMatrix3d m = AcGeMatrix3d::translation(pos_.asVector()) * AcGeMatrix3d::planeToWorld(normal_) *
                     AcGeMatrix3d::rotation(rotation_, AcGeVector3d::kZAxis) * scale *
                     AcGeMatrix3d::translation(-origin.asVector());
    return m;
}
Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbAttribute* a) { return host_append_child(this, a, nullptr); }
Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& id, AcDbAttribute* a) { return host_append_child(this, a, &id); }
// Only ids recorded as this reference's children are accepted; pending attributes have no id and
// cannot be opened this way.
Acad::ErrorStatus AcDbBlockReference::openAttribute(AcDbAttribute*& attr, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    attr = nullptr;
    if (std::find(child_ids_.begin(), child_ids_.end(), id) == child_ids_.end()) return Acad::eInvalidInput;
    return acdbOpenObject(attr, id, mode, openErased);
}

Acad::ErrorStatus AcDbBlockReference::dxfInFields(AcDbDxfFiler* f) {
    AcGePoint3d ocs;
    // The insertion point is read into an OCS point and converted only after all tags, because
    // group 210 may follow group 10.
    Acad::ErrorStatus es = read_tags(this, f, [&](const DxfTag& t) {
        switch (t.code) {
        // A new name clears the id so that blockTableRecord resolves it again.
        case 2: block_name_ = wide(t.value); block_.setNull(); return true;
        case 10: case 20: case 30: return coord(f, t, 10, ocs);
        case 41: return real(f, t, scale_.sx);
        case 42: return real(f, t, scale_.sy);
        case 43: return real(f, t, scale_.sz);
        case 50: { double d; if (!real(f, t, d)) return false; rotation_ = rad(d); return true; }
        case 210: case 220: case 230: return coord(f, t, 210, normal_);
        // The attributes-follow flag is dropped; dxfOutFields writes it from the actual children.
        case 66: return true;
        // Column and row counts and spacings are kept verbatim and written back unchanged.
        case 70: case 71: case 44: case 45: array_tags_.push_back(t); return true;
        default: return false;
        }
    });
    normal_.normalize();
    // A zero normal falls back to the z axis before the point is converted.
    if (normal_.isZeroLength()) normal_ = AcGeVector3d::kZAxis;
    pos_ = ocs_to_wcs(ocs, normal_);
    // A reference without group 2 is refused even when every tag parsed.
    if (es == Acad::eOk && block_name_.empty()) return Acad::eMissingDxfField;
    return es;
}
Acad::ErrorStatus AcDbBlockReference::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbBlockReference");
    if (!host_children().empty()) f->writeInt16(66, 1);
    std::wstring name = block_name_;
    // The resolved block's current name is preferred over the cached one.
    if (AcDbBlockTableRecord* b = open_block()) name = b->name();
    f->writeString(2, name);
    f->writePoint3d(10, wcs_to_ocs(pos_, normal_));
    if (scale_.sx != 1) f->writeDouble(41, scale_.sx);
    if (scale_.sy != 1) f->writeDouble(42, scale_.sy);
    if (scale_.sz != 1) f->writeDouble(43, scale_.sz);
    if (rotation_ != 0) f->writeDouble(50, deg(rotation_));
    for (const DxfTag& t : array_tags_) f->writeTag(t);
    write_normal(f, normal_);
    return f->filerStatus();
}
// The rotation's x direction and the normal both go through m, so the rotation can be measured
// again in the new OCS. Non-uniform or degenerate matrices give eNotApplicable and leave the
// reference unchanged.
Acad::ErrorStatus AcDbBlockReference::subTransformBy(const AcGeMatrix3d& m) {
    AcGeVector3d x = ocs_direction(rotation_, normal_);
    AcGeVector3d n = normal_;
    n.transformBy(m);
    x.transformBy(m);
    if (n.isZeroLength() || x.isZeroLength()) return Acad::eNotApplicable;
    double s = m.scale();
    bool uniform = m.isUniScaledOrtho();
    if (!uniform) return Acad::eNotApplicable;
    normal_ = n.normalize();
    if (m.det() < 0) { normal_ = -normal_; scale_.sz = -scale_.sz; }
    pos_.transformBy(m);
    // Measured only after the normal is updated, so the angle is relative to the new OCS.
    rotation_ = ocs_angle(x, normal_);
    // Each factor is multiplied by the matrix's uniform scale, keeping its sign.
    scale_.sx *= s;
    scale_.sy *= s;
    scale_.sz *= s;
    // Attributes follow the reference; change_child opens each one for write whatever state it was
    // in.
    for (AcDbEntity* a : host_children()) change_child(a, [&](AcDbEntity* c) { c->transformBy(m); });
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::subGetGeomExtents(AcDbExtents& e) const { return AcDbEntity::subGetGeomExtents(e); }
// Copies each block entity through blockTransform and appends it to out. Entities on layer "0"
// take the reference's layer, attribute definitions and copies whose transform fails are left out,
// and the reference's own attributes are not included.
Acad::ErrorStatus AcDbBlockReference::subExplode(AcDbVoidPtrArray& out) const {
    AcDbBlockTableRecord* b = open_block();
    if (!b) return Acad::eInvalidInput;
    AcGeMatrix3d xf = blockTransform();
    for (const AcDbObjectId& id : b->host_entities()) {
        auto* src = AcDbEntity::cast(id.isValid() && !id.isErased() ? id.stub()->object : nullptr);
        if (!src || AcDbAttributeDefinition::cast(src)) continue;   // attribute definitions stay in the block
        auto* copy = AcDbEntity::cast(src->clone());
        if (!copy) continue;
        if (copy->transformBy(xf) != Acad::eOk) { delete copy; continue; }
        if (copy->layer_name() == L"0") copy->setLayer(layer_name().c_str());
        out.append(copy);
    }
    return Acad::eOk;
}
bool AcDbBlockReference::subWorldDraw(AcGiWorldDraw* wd) {
    // A block that (through others) refers to itself is drawn once per path, not forever.
    thread_local std::vector<const AcDbBlockTableRecord*> drawing;
    // A block already being drawn on this thread is skipped, so a cycle ends after one pass along
    // each path.
    AcDbBlockTableRecord* b = open_block();
    if (b && std::find(drawing.begin(), drawing.end(), b) != drawing.end()) b = nullptr;
    if (b) {
        drawing.push_back(b);
        wd->geometry().pushModelTransform(blockTransform());
        for (const AcDbObjectId& id : b->host_entities()) {
            auto* e = AcDbEntity::cast(id.isValid() && !id.isErased() ? id.stub()->object : nullptr);
            if (!e) continue;
            // Constant attribute definitions are drawn as part of the block; others are not.
            if (auto* def = AcDbAttributeDefinition::cast(e); def && !def->isConstant()) continue;
            wd->geometry().draw(e);
        }
        wd->geometry().popModelTransform();
        drawing.pop_back();
    }
    // Attributes are drawn after the model transform is popped, so in world coordinates, and even
    // when the block was skipped.
    for (AcDbEntity* a : host_children()) wd->geometry().draw(a);
    return true;
}
