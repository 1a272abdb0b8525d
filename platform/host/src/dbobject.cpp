// Objects: ids, owners, the open/close protocol, erase and extended data.
#include "platform/host/dbmain.h"

#include "database_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/win/codepage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// Keeps each object's place in the drawing and its open state, and writes to the database's shared
// counters when objects change. An id points at a slot shared with its database. Objects are
// opened through acdbOpenAcDbObject, which calls host_open. A write ends at close or
// downgradeOpen. Opening for write, closing a writer and downgrading all call note_object_change,
// which raises the database's `changes` and may clear kept plan boxes or raise `graphics_gen`.
// Extended data is kept per application as owned resbuf chains and copied in and out.
HOST_RX_DEFINE(AcDbObject, AcRxObject, 0, 0, 0, nullptr, nullptr, nullptr)

const AcDbObjectId AcDbObjectId::kNull;

AcDbHandle::AcDbHandle(const ACHAR* hex) {
    // Null or empty text leaves v_ untouched, and so does any character that is not a hex digit.
    if (!hex || !*hex) return;
    std::uint64_t v = 0;
    for (const ACHAR* p = hex; *p; ++p) {
        int d;
        if (*p >= L'0' && *p <= L'9') d = *p - L'0';
        else if (*p >= L'a' && *p <= L'f') d = *p - L'a' + 10;
        else if (*p >= L'A' && *p <= L'F') d = *p - L'A' + 10;
        else return;
        // Checked before the shift, so the number would not overflow. Only significant digits
        // count: leading zeros never set the top nibble, so "0001F" parses to 0x1F, but a 17th
        // significant digit stops the parse.
        if (v >> 60) return;   // more than 16 digits
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    v_ = v;
}
bool AcDbHandle::getIntoAsciiBuffer(ACHAR* buf, size_t bufLen) const {
    if (!buf || bufLen == 0) return false;
    // 16 hex digits plus the terminator always fit in 20 wide characters.
    wchar_t tmp[20];
    std::swprintf(tmp, 20, L"%llX", static_cast<unsigned long long>(v_));
    // The buffer must hold the digits and the terminator. For example, handle 0x1F needs bufLen of
    // at least 3.
    if (std::wcslen(tmp) + 1 > bufLen) return false;
    std::wcscpy(buf, tmp);
    return true;
}

bool AcDbObjectId::isValid() const { return stub_ && stub_->object; }
bool AcDbObjectId::isErased() const { return stub_ && stub_->object && stub_->object->isErased(); }
AcDbHandle AcDbObjectId::handle() const { return stub_ ? AcDbHandle(stub_->handle) : AcDbHandle(); }
AcDbDatabase* AcDbObjectId::database() const { return stub_ ? stub_->db : nullptr; }
AcRxClass* AcDbObjectId::objectClass() const { return isValid() ? stub_->object->isA() : nullptr; }

Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id) {
    // The old id is written even for a null id, so name[0] is filled before the error is returned.
    name[0] = id.asOldId();
    name[1] = 0;
    return id.isNull() ? Acad::eNullObjectId : Acad::eOk;
}
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
    id.setFromOldId(name[0]);
    return id.isNull() ? Acad::eInvalidAdsName : Acad::eOk;
}

// An inverted box marks "empty": the first addPoint sets both corners to that point.
AcDbExtents::AcDbExtents() : min_(1e300, 1e300, 1e300), max_(-1e300, -1e300, -1e300) {}
void AcDbExtents::addPoint(const AcGePoint3d& p) {
    for (int i = 0; i < 3; ++i) {
        if (p[i] < min_[i]) min_[i] = p[i];
        if (p[i] > max_[i]) max_[i] = p[i];
    }
}
void AcDbExtents::addExt(const AcDbExtents& e) {
    if (e.is_empty()) return;
    addPoint(e.min_);
    addPoint(e.max_);
}
// Bits 0, 1 and 2 of i choose max or min for x, y and z, which gives the eight corners. The result
// is the axis-aligned box around the moved corners, so a rotation can make it larger than the
// shape it holds.
void AcDbExtents::transformBy(const AcGeMatrix3d& m) {
    if (is_empty()) return;
    AcDbExtents out;
    for (int i = 0; i < 8; ++i) {
        AcGePoint3d p((i & 1) ? max_.x : min_.x, (i & 2) ? max_.y : min_.y, (i & 4) ? max_.z : min_.z);
        out.addPoint(p.transformBy(m));
    }
    *this = out;
}

AcDbObject::AcDbObject() = default;
AcDbObject::~AcDbObject() {
    for (auto& [app, rb] : xdata_) acutRelRb(rb);
}

AcDbObjectId AcDbObject::objectId() const { return AcDbObjectId(stub_); }
Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) { owner_ = owner; return Acad::eOk; }
AcDbDatabase* AcDbObject::database() const { return stub_ ? stub_->db : nullptr; }
void AcDbObject::getAcDbHandle(AcDbHandle& h) const { h = stub_ ? AcDbHandle(stub_->handle) : AcDbHandle(); }

// Every write counts toward `changes`. What happens next depends on the object. A model-space
// entity clears its own box. An attribute under a model-space insert clears its own box and the
// insert's box. Anything else that draws raises `graphics_gen`, which makes every kept box stale:
// for example a line inside a block definition, whose owner is not an entity, or a layer record.
void note_object_change(AcDbObject* obj) {
    AcDbStub* stub = obj->host_stub();
    if (!stub || !stub->db) return;
    ++stub->db->host_impl().changes;
    // Dictionaries and registered applications draw nothing.
    if (AcDbDictionary::cast(obj) || AcDbRegAppTable::cast(obj) || AcDbRegAppTableRecord::cast(obj)) return;
    // Objects outside a database returned early above, so `stub->db` is set here.
    const AcDbObjectId model = stub->db->modelSpaceId();
    if (AcDbEntity::cast(obj)) {
        stub->box_gen = 0;
        AcDbObjectId owner = obj->ownerId();
        if (owner.isNull() || owner == model) return;   // not placed yet, or in model space
        // An attribute, vertex or sequence end: its owner draws it.
        AcDbStub* up = owner.stub();
        if (up && up->object && AcDbEntity::cast(up->object)) {
            // A nested entity, such as a vertex, changes how its owner draws, so the owner's kept
            // box is cleared as well.
            up->box_gen = 0;
            AcDbObjectId above = up->object->ownerId();
            if (above.isNull() || above == model) return;
        }
    } else if (obj->objectId() == model) {
        return;   // entities added to or taken from model space are noted themselves
    }
    ++stub->db->host_impl().graphics_gen;
}

namespace {
/// An entity opened for write may change: the graphics read with it, and the plan box
/// selections keep of it, no longer hold.
void drop_kept_graphics(AcDbObject* obj) {
    // The proxy graphics read for the entity can no longer be trusted once it may change.
    if (auto* e = AcDbEntity::cast(obj)) e->host_proxy_graphics.clear();
    note_object_change(obj);
}
}  // namespace

Acad::ErrorStatus AcDbObject::host_open(AcDb::OpenMode mode) {
    constexpr int kMaxReaders = 256;
    // A writer needs the object to be fully closed. Readers only need no writer to be present, up
    // to 256 at once.
    if (mode == AcDb::kForWrite) {
        if (writer_) return Acad::eWasOpenForWrite;
        if (readers_ > 0) return Acad::eWasOpenForRead;
        writer_ = true;
        drop_kept_graphics(this);
        return Acad::eOk;
    }
    if (writer_) return Acad::eWasOpenForWrite;
    if (readers_ >= kMaxReaders) return Acad::eAtMaxReaders;
    ++readers_;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::close() {
    // Nothing is counted for an object outside a database.
    if (!stub_) return Acad::eOk;   // not in a database: its creator (or owner) deletes it
    if (writer_) {
        writer_ = false;
        new_ = false;
        // subClose runs before note_object_change, so the counters are raised after the object's
        // own close work.
        subClose();
        note_object_change(this);
    } else if (readers_ > 0) {
        --readers_;
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::upgradeOpen() {
    if (writer_) return Acad::eWasOpenForWrite;
    // Upgrading works with zero readers or one. The single reader's count moves over to the
    // writer.
    if (readers_ > 1) return Acad::eHadMultipleReaders;
    readers_ = 0;
    writer_ = true;
    drop_kept_graphics(this);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::downgradeOpen() {
    if (!writer_) return Acad::eNotOpenForWrite;
    writer_ = false;
    // The writer becomes the only reader, so one more close is needed.
    readers_ = 1;
    // The writing ends here as it would at a close: what was kept of it before no longer holds.
    note_object_change(this);
    return Acad::eOk;
}
// An object not in a database is always treated as open.
bool AcDbObject::isReadEnabled() const { return !stub_ || readers_ > 0 || writer_; }
bool AcDbObject::isWriteEnabled() const { return !stub_ || writer_; }
void AcDbObject::assertReadEnabled() const {
    if (!isReadEnabled())
        std::fprintf(stderr, "cadhost: object %llX is read without being open\n",
                     static_cast<unsigned long long>(stub_->handle));
}
// This only logs; the change still goes ahead. `recordModified` sets modified_ even when the
// object is not open.
void AcDbObject::assertWriteEnabled(bool, bool recordModified) {
    if (!isWriteEnabled())
        std::fprintf(stderr, "cadhost: object %llX is changed without being open for write\n",
                     static_cast<unsigned long long>(stub_->handle));
    if (recordModified) modified_ = true;
}
Acad::ErrorStatus AcDbObject::erase(bool erasing) {
    if (!stub_) return Acad::eNotInDatabase;
    if (!writer_) return Acad::eNotOpenForWrite;
    // Erasing twice gives eWasErased. Unerasing a live object does nothing and succeeds.
    if (erased_ == erasing) return erasing ? Acad::eWasErased : Acad::eOk;
    erased_ = erasing;
    return Acad::eOk;
}

// A null name gathers every application's data into one chain. Names match without regard to case.
// The caller owns the copy and releases it with acutRelRb, as clone does.
resbuf* AcDbObject::xData(const ACHAR* regappName) const {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const auto& [app, rb] : xdata_) {
        if (regappName && wcscasecmp(app.c_str(), regappName) != 0) continue;
        resbuf* copy = host_copy_chain(rb);
        (tail ? tail->rbnext : head) = copy;
        // Walks to the end of the copied chain so the next application's copy is linked after it.
        for (tail = copy; tail && tail->rbnext; tail = tail->rbnext) {}
    }
    return head;
}

Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata) {
    if (!xdata) return Acad::eOk;
    // The whole chain is checked before anything changes. It must start with a non-empty 1001
    // application name, and every code must be in 1000..1071 with a known value kind.
    if (xdata->restype != 1001 || !xdata->resval.rstring || !*xdata->resval.rstring) return Acad::eInvalidResBuf;
    for (const resbuf* r = xdata; r; r = r->rbnext)
        if (r->restype < 1000 || r->restype > 1071 || host_value_kind(r->restype) == HostValueKind::None)
            return Acad::eInvalidResBuf;
    assertWriteEnabled();
    const resbuf* r = xdata;
    // The chain is split at each 1001. For example, [1001 "A", 1040 1.0, 1001 "B"] replaces A's
    // data with the 1040 value and removes B's data, because B's name stands alone.
    while (r) {
        const resbuf* start = r;
        const resbuf* end = r->rbnext;
        while (end && end->restype != 1001) end = end->rbnext;
        std::wstring app = start->resval.rstring ? start->resval.rstring : L"";
        // Copy [start, end).
        resbuf* head = nullptr;
        resbuf* tail = nullptr;
        for (const resbuf* p = start; p != end; p = p->rbnext) {
            resbuf* c = host_copy_rb(p);
            (tail ? tail->rbnext : head) = c;
            tail = c;
        }
        auto it = xdata_.begin();
        for (; it != xdata_.end(); ++it)
            if (wcscasecmp(it->first.c_str(), app.c_str()) == 0) break;
        // `head` is never null here, since the group always holds at least its 1001 start.
        if (!head->rbnext) {   // application name alone: remove its data
            acutRelRb(head);
            if (it != xdata_.end()) { acutRelRb(it->second); xdata_.erase(it); }
        } else if (it != xdata_.end()) {
            acutRelRb(it->second);
            it->second = head;
        } else {
            // New applications are added after existing ones, so xData returns them in the order
            // they were first set.
            xdata_.emplace_back(app, head);
        }
        r = end;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::createExtensionDictionary() {
    if (!xdict_.isNull()) return Acad::eAlreadyInDb;
    return Acad::eNotImplementedYet;
}

// The base class stores no fields of its own; it only reports the filer's status.
Acad::ErrorStatus AcDbObject::dwgInFields(AcDbDwgFiler* filer) { return filer->filerStatus(); }
Acad::ErrorStatus AcDbObject::dwgOutFields(AcDbDwgFiler* filer) const { return filer->filerStatus(); }
Acad::ErrorStatus AcDbObject::dxfInFields(AcDbDxfFiler* filer) { return filer->filerStatus(); }
Acad::ErrorStatus AcDbObject::dxfOutFields(AcDbDxfFiler* filer) const { return filer->filerStatus(); }

// Makes a new instance of the same runtime class and moves the fields through a copy filer,
// writing them out and then reading them back. If any step fails, the partial copy is deleted and
// null is returned. Extended data is copied separately, since the filer round trip does not carry
// it.
AcRxObject* AcDbObject::clone() const {
    AcRxClass* cls = isA();
    AcRxObject* made = cls ? cls->create() : nullptr;
    auto* copy = AcDbObject::cast(made);
    if (!copy) { delete made; return nullptr; }
    AcDbDwgFiler filer(AcDb::kCopyFiler, database());
    if (dwgOutFields(&filer) != Acad::eOk) { delete copy; return nullptr; }
    filer.seek_start();
    if (copy->dwgInFields(&filer) != Acad::eOk) { delete copy; return nullptr; }
    if (resbuf* xd = xData()) { copy->setXData(xd); acutRelRb(xd); }
    return copy;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    // `obj` is cleared first, so it stays null on every failure.
    obj = nullptr;
    if (id.isNull()) return Acad::eNullObjectId;
    AcDbObject* o = id.stub()->object;
    // The slot exists but holds no object: a handle that was referenced but never loaded.
    if (!o) return Acad::eUnknownHandle;
    if (o->isErased() && !openErased) return Acad::eWasErased;
    Acad::ErrorStatus es = o->host_open(mode);
    if (es != Acad::eOk) return es;
    obj = o;
    return Acad::eOk;
}
Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    return acdbOpenAcDbObject(obj, id, mode, openErased);
}
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    return acdbOpenObject(ent, id, mode, openErased);
}
