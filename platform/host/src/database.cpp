// The drawing database: handle slots, tables, dictionaries, header variables and the working
// database accessor.
#include "platform/host/dbdatabase.h"
#include "platform/host/db_changes.h"

#include "database_internal.h"
#include "dxf/dxf_internal.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/id32.h"
#include "platform/win/codepage.h"
#include "platform/win/regular_file.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <mutex>

// Keeps each drawing's objects behind stubs keyed by a 64-bit handle, with a creation-order list
// that the object count and teardown follow. A process-wide table hands out 32-bit numbers for
// stubs, which the automation layer uses and clear unhooks for this drawing. Table and dictionary
// accessors open records through ids held in the Impl; header variables are stored as tag lists by
// name and read back with parsing and defaults. The file methods write or read DXF through the
// host's DXF functions and record failures in last_error.
HOST_RX_DEFINE(AcDbDatabase, AcRxObject, 0, 0, 0, nullptr, nullptr, nullptr)

AcDbHostApplicationServices* acdbHostApplicationServices() {
    // One services object for the process, made on first call.
    static AcDbHostApplicationServices services;
    return &services;
}

// Returns the existing stub for a handle or makes one with no object; stubs is the lookup, order
// the creation sequence.
AcDbStub* AcDbDatabase::Impl::stub_for(std::uint64_t handle) {
    auto it = stubs.find(handle);
    if (it != stubs.end()) return it->second;
    AcDbStub* raw = &slots.emplace_back(AcDbStub{self, handle, nullptr});
    stubs.emplace(handle, raw);
    order.push_back(raw);
    // Reading a handle at or above next_handle moves next_handle past it, so loading handle 42
    // with next_handle 10 sets it to 43 and new_stub does not reuse a loaded handle.
    if (handle >= next_handle && handle < kLastHandle) next_handle = handle + 1;
    return raw;
}
// The loop ends only when a free handle is found; each stub it skips is already in use.
AcDbStub* AcDbDatabase::Impl::new_stub() {
    while (stubs.count(next_handle)) {
        // Handles never wrap to 0: past the last one, the lowest free handle is given out.
        if (next_handle < kLastHandle) ++next_handle;
        else for (next_handle = 1; stubs.count(next_handle);) ++next_handle;
    }
    return stub_for(next_handle);
}
// Binds an object to its stub, resets box_gen and counts a change, which host_change_count
// reports.
void AcDbDatabase::Impl::attach(AcDbStub* stub, AcDbObject* obj) {
    stub->object = obj;
    stub->box_gen = 0;
    ++changes;
    obj->host_attach(stub);
}
// Linear search by exact name; null when absent, which host_set_header turns into a new entry.
HostHeaderVar* AcDbDatabase::Impl::header_var(const std::string& name) {
    for (auto& v : header)
        if (v.name == name) return &v;
    return nullptr;
}
namespace {

/// The slots behind the 32-bit numbers of every open drawing: number n is entry n - 1.
struct Id32Table {
    // Guards slots together with every drawing's id32 map, since id32_of and clear change both
    // together.
    std::mutex lock;
    // Entries of a cleared drawing become null but are not removed, so numbers are not reused and
    // a stale number gives an id with no stub.
    std::vector<AcDbStub*> slots;
};
Id32Table& id32_table() {
    static Id32Table t;
    return t;
}

}  // namespace

// A stub keeps the first number it was given: the drawing's id32 map is checked before a slot is
// appended, so the first stub numbered gets 1, the next new one 2. A stub without a database, or a
// table already at INT32_MAX entries, gives 0.
std::int32_t platform::host::id32_of(AcDbObjectId id) {
    AcDbStub* stub = id.stub();
    if (!stub || !stub->db) return 0;
    Id32Table& t = id32_table();
    std::lock_guard guard(t.lock);
    auto& mine = stub->db->host_impl().id32;
    if (auto it = mine.find(stub); it != mine.end()) return it->second;
    if (t.slots.size() >= static_cast<size_t>(INT32_MAX)) return 0;
    t.slots.push_back(stub);
    auto number = static_cast<std::int32_t>(t.slots.size());
    mine.emplace(stub, number);
    return number;
}

// 0, negatives and numbers beyond the table give a null id.
AcDbObjectId platform::host::object_id_of(std::int32_t number) {
    Id32Table& t = id32_table();
    std::lock_guard guard(t.lock);
    if (number <= 0 || static_cast<size_t>(number) > t.slots.size()) return AcDbObjectId();
    return AcDbObjectId(t.slots[static_cast<size_t>(number) - 1]);
}

// The numbers are unhooked first, under the table lock, so no 32-bit number keeps pointing at a
// stub about to go; objects are then deleted in creation order before the stub storage is dropped.
void AcDbDatabase::Impl::clear() {
    {
        Id32Table& t = id32_table();
        std::lock_guard guard(t.lock);
        for (auto& [stub, number] : id32) t.slots[static_cast<size_t>(number) - 1] = nullptr;
        id32.clear();
    }
    for (AcDbStub* s : order) {
        delete s->object;
        s->object = nullptr;
    }
    stubs.clear();
    order.clear();
    proxies_read.clear();
    slots.clear();
    // Handles start again at 1 for the next load.
    next_handle = 1;
    block_table = layer_table = style_table = ltype_table = appid_table = nod = AcDbObjectId();
    tables.clear();
    header.clear();
    classes.clear();
    objects.clear();
    extra_sections.clear();
}

// Each database gets a distinct serial from a process-wide counter.
AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : impl_(std::make_unique<Impl>()) {
    static std::atomic<std::uint64_t> next_serial{0};
    serial_ = ++next_serial;
    impl_->self = this;
    // Without the default drawing the database is left empty, the state in which readDxfFile
    // accepts it.
    if (!buildDefaultDrawing) return;
    auto loaded = platform::host::load_dxf(*this, host_new_drawing_template(), "<new drawing>");
    if (!loaded) {   // the built-in template is ours: failing to read it is a bug
        std::fprintf(stderr, "cadhost: new drawing template: %s\n", loaded.error().message.c_str());
        std::abort();
    }
    // New drawings are set to millimetres after the template loads, replacing any $INSUNITS the
    // template carries.
    setInsunits(AcDb::kUnitsMillimeters);
}
AcDbDatabase::~AcDbDatabase() {
    // The working database is reset first so the services object does not keep pointing at a
    // destroyed database.
    if (acdbHostApplicationServices()->workingDatabase() == this)
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    impl_->clear();
}

namespace {
// A null stored id gives eKeyNotFound instead of an open attempt; the out pointer is nulled first
// either way.
template <class T>
Acad::ErrorStatus open_table(AcDbObjectId id, T*& t, AcDb::OpenMode mode) {
    t = nullptr;
    if (id.isNull()) return Acad::eKeyNotFound;
    return acdbOpenObject(t, id, mode);
}
// The result stays null when the table cannot be opened or getAt does not fill it, since getAt's
// status is ignored.
AcDbObjectId record_id(AcDbObjectId tableId, const ACHAR* name) {
    AcDbSymbolTable* t = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(t, tableId, AcDb::kForRead) != Acad::eOk) return id;
    (void)t->getAt(name, id);
    t->close();
    return id;
}
// Empty on failure, which setClayer and setTextstyle take as an unknown record.
std::wstring record_name(AcDbObjectId id) {
    AcDbSymbolTableRecord* r = nullptr;
    if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) return L"";
    std::wstring n = r->name();
    r->close();
    return n;
}
}  // namespace

Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode m) { return open_table(impl_->block_table, t, m); }
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode m) { return open_table(impl_->layer_table, t, m); }
Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& t, AcDb::OpenMode m) { return open_table(impl_->style_table, t, m); }
Acad::ErrorStatus AcDbDatabase::getLinetypeTable(AcDbLinetypeTable*& t, AcDb::OpenMode m) { return open_table(impl_->ltype_table, t, m); }
Acad::ErrorStatus AcDbDatabase::getRegAppTable(AcDbRegAppTable*& t, AcDb::OpenMode m) { return open_table(impl_->appid_table, t, m); }
AcDbObjectId AcDbDatabase::blockTableId() const { return impl_->block_table; }
AcDbObjectId AcDbDatabase::layerTableId() const { return impl_->layer_table; }
AcDbObjectId AcDbDatabase::textStyleTableId() const { return impl_->style_table; }
AcDbObjectId AcDbDatabase::linetypeTableId() const { return impl_->ltype_table; }
AcDbObjectId AcDbDatabase::regAppTableId() const { return impl_->appid_table; }
// These look the record up by name on each call, so they give a null id when the record is
// missing.
AcDbObjectId AcDbDatabase::byLayerLinetype() const { return record_id(impl_->ltype_table, L"ByLayer"); }
AcDbObjectId AcDbDatabase::continuousLinetype() const { return record_id(impl_->ltype_table, L"Continuous"); }
AcDbObjectId AcDbDatabase::layerZero() const { return record_id(impl_->layer_table, L"0"); }
AcDbObjectId AcDbDatabase::modelSpaceId() const { return record_id(impl_->block_table, ACDB_MODEL_SPACE); }
AcDbObjectId AcDbDatabase::paperSpaceId() const { return record_id(impl_->block_table, ACDB_PAPER_SPACE); }

AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const { return impl_->nod; }
Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& d, AcDb::OpenMode m) {
    return open_table(impl_->nod, d, m);
}
// Looks up ACAD_GROUP in the named objects dictionary on each call; null when either is missing,
// which getGroupDictionary turns into eKeyNotFound.
AcDbObjectId AcDbDatabase::groupDictionaryId() const {
    AcDbDictionary* nod = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(nod, impl_->nod, AcDb::kForRead) != Acad::eOk) return id;
    (void)nod->getAt(L"ACAD_GROUP", id);
    nod->close();
    return id;
}
Acad::ErrorStatus AcDbDatabase::getGroupDictionary(AcDbDictionary*& d, AcDb::OpenMode m) {
    return open_table(groupDictionaryId(), d, m);
}

// An object already carrying a stub is refused, so one object is not placed in two slots.
Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* obj) {
    if (!obj) return Acad::eNullObjectPointer;
    if (obj->host_stub()) return Acad::eAlreadyInDb;
    AcDbStub* stub = impl_->new_stub();
    impl_->attach(stub, obj);
    obj->host_open(AcDb::kForWrite);   // a new object stays open for write until closed
    id = AcDbObjectId(stub);
    // Only objects that are not entities, tables or table records go on the objects list.
    if (!AcDbEntity::cast(obj) && !AcDbSymbolTableRecord::cast(obj) && !AcDbSymbolTable::cast(obj))
        impl_->objects.push_back(id);
    return Acad::eOk;
}

// With createIfNotFound an unknown handle gets a fresh stub with no object, so later lookups of
// that handle return the same stub.
Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& h,
                                                std::uint32_t) {
    id.setNull();
    if (h.isNull()) return Acad::eNullHandle;
    auto it = impl_->stubs.find(h.value());
    if (it != impl_->stubs.end()) { id = AcDbObjectId(it->second); return Acad::eOk; }
    if (!createIfNotFound) return Acad::eUnknownHandle;
    id = AcDbObjectId(impl_->stub_for(h.value()));
    return Acad::eOk;
}
// Counts every stub made, including ones created by handle that have no object yet.
std::int32_t AcDbDatabase::approxNumObjects() const { return static_cast<std::int32_t>(impl_->order.size()); }
// The next handle new_stub will try.
AcDbHandle AcDbDatabase::handseed() const { return AcDbHandle(impl_->next_handle); }

// --- header variables ----------------------------------------------------------------------------

const HostHeaderVar* AcDbDatabase::host_header(const std::string& name) const {
    for (const auto& v : impl_->header)
        if (v.name == name) return &v;
    return nullptr;
}
// Replaces the whole tag list with one tag; a new name is appended at the end of the header list.
void AcDbDatabase::host_set_header(const std::string& name, int code, const std::string& value) {
    HostHeaderVar* v = impl_->header_var(name);
    if (!v) { impl_->header.push_back({name, {}}); v = &impl_->header.back(); }
    v->tags = {DxfTag{code, value, 0}};
}
const std::string& AcDbDatabase::host_last_error() const { return impl_->last_error; }

namespace {
// The first tag's value, or the default when the variable is absent or has no tags.
std::string header_text(const AcDbDatabase& db, const char* name, const char* dflt) {
    const HostHeaderVar* v = db.host_header(name);
    return v && !v->tags.empty() ? v->tags[0].value : dflt;
}
// Text that does not parse falls back to the default, so an absent $TEXTSIZE reads as 2.5.
double header_real(const AcDbDatabase& db, const char* name, double dflt) {
    double d;
    return host_parse_double(header_text(db, name, ""), d) ? d : dflt;
}
std::int64_t header_int(const AcDbDatabase& db, const char* name, std::int64_t dflt) {
    std::int64_t v;
    return host_parse_int(header_text(db, name, ""), v) ? v : dflt;
}
}  // namespace

// A $CLAYER naming a layer that no longer exists falls back to layer 0.
AcDbObjectId AcDbDatabase::clayer() const {
    AcDbObjectId id = record_id(impl_->layer_table, platform::win::widen(header_text(*this, "$CLAYER", "0")).c_str());
    return id.isNull() ? layerZero() : id;
}
Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layerId) {
    std::wstring n = record_name(layerId);
    if (n.empty()) return Acad::eKeyNotFound;
    // Stored under group code 8 as narrow text.
    host_set_header("$CLAYER", 8, platform::win::narrow(n));
    return Acad::eOk;
}
AcDbObjectId AcDbDatabase::textstyle() const {
    return record_id(impl_->style_table, platform::win::widen(header_text(*this, "$TEXTSTYLE", "Standard")).c_str());
}
Acad::ErrorStatus AcDbDatabase::setTextstyle(AcDbObjectId styleId) {
    std::wstring n = record_name(styleId);
    if (n.empty()) return Acad::eKeyNotFound;
    host_set_header("$TEXTSTYLE", 7, platform::win::narrow(n));
    return Acad::eOk;
}
AcDbObjectId AcDbDatabase::celtype() const {
    return record_id(impl_->ltype_table, platform::win::widen(header_text(*this, "$CELTYPE", "ByLayer")).c_str());
}
AcCmColor AcDbDatabase::cecolor() const {
    AcCmColor c;
    // An absent $CECOLOR gives 256, the ByLayer index.
    c.setColorIndex(static_cast<std::int16_t>(header_int(*this, "$CECOLOR", 256)));
    return c;
}
Acad::ErrorStatus AcDbDatabase::setCecolor(const AcCmColor& c) {
    host_set_header("$CECOLOR", 62, std::to_string(c.colorIndex()));
    return Acad::eOk;
}
std::int16_t AcDbDatabase::luprec() const { return static_cast<std::int16_t>(header_int(*this, "$LUPREC", 4)); }
Acad::ErrorStatus AcDbDatabase::setLuprec(std::int16_t v) {
    // Only 0 to 8 are stored; any other value leaves the header unchanged.
    if (v < 0 || v > 8) return Acad::eInvalidInput;
    host_set_header("$LUPREC", 70, std::to_string(v));
    return Acad::eOk;
}
std::int16_t AcDbDatabase::lunits() const { return static_cast<std::int16_t>(header_int(*this, "$LUNITS", 2)); }
AcDb::UnitsValue AcDbDatabase::insunits() const {
    return static_cast<AcDb::UnitsValue>(header_int(*this, "$INSUNITS", AcDb::kUnitsUndefined));
}
Acad::ErrorStatus AcDbDatabase::setInsunits(AcDb::UnitsValue u) {
    host_set_header("$INSUNITS", 70, std::to_string(static_cast<int>(u)));
    return Acad::eOk;
}
double AcDbDatabase::thickness() const { return header_real(*this, "$THICKNESS", 0.0); }
Acad::ErrorStatus AcDbDatabase::setThickness(double v) {
    if (!std::isfinite(v)) return Acad::eInvalidInput;
    host_set_header("$THICKNESS", 40, host_format_double(v));
    return Acad::eOk;
}
double AcDbDatabase::elevation() const { return header_real(*this, "$ELEVATION", 0.0); }
Acad::ErrorStatus AcDbDatabase::setElevation(double v) {
    if (!std::isfinite(v)) return Acad::eInvalidInput;
    host_set_header("$ELEVATION", 40, host_format_double(v));
    return Acad::eOk;
}
double AcDbDatabase::textsize() const { return header_real(*this, "$TEXTSIZE", 2.5); }
Acad::ErrorStatus AcDbDatabase::setTextsize(double v) {
    // NaN fails v > 0, so it is rejected along with zero and negatives.
    if (!(v > 0) || !std::isfinite(v)) return Acad::eInvalidInput;
    host_set_header("$TEXTSIZE", 40, host_format_double(v));
    return Acad::eOk;
}
double AcDbDatabase::ltscale() const { return header_real(*this, "$LTSCALE", 1.0); }
std::int16_t AcDbDatabase::attmode() const { return static_cast<std::int16_t>(header_int(*this, "$ATTMODE", 1)); }
// Any non-zero stored value reads as 1.
std::int16_t AcDbDatabase::saveproxygraphics() const {
    return header_int(*this, "$PROXYGRAPHICS", 1) == 0 ? 0 : 1;
}
Acad::ErrorStatus AcDbDatabase::setSaveproxygraphics(std::int16_t v) {
    if (v != 0 && v != 1) return Acad::eInvalidInput;
    host_set_header("$PROXYGRAPHICS", 70, std::to_string(v));
    return Acad::eOk;
}

// --- files ---------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbDatabase::saveAs(const ACHAR* fileName) { return dxfOut(fileName); }
// Without bakAndRename, or when the target does not exist yet, the drawing is written straight to
// the file.
Acad::ErrorStatus AcDbDatabase::saveAs(const ACHAR* fileName, bool bakAndRename) {
    namespace fs = std::filesystem;
    if (!fileName) return Acad::eInvalidInput;
    const fs::path target = platform::win::narrow(fileName);
    std::error_code ec;
    if (!bakAndRename || !fs::exists(target, ec)) return dxfOut(fileName);
    // The new drawing is complete on disk before the old one moves aside, and the old one comes
    // back when the last rename fails.
    const fs::path fresh = fs::path(target).concat(".new");
    // Written beside the target, so plan.dxf is first written as plan.dxf.new and the old file
    // later becomes plan.bak.
    auto r = platform::host::write_dxf_file(*this, fresh.string());
    if (!r) { impl_->last_error = r.error().message; return Acad::eFileAccessErr; }
    const fs::path backup = fs::path(target).replace_extension(".bak");
    fs::rename(target, backup, ec);
    if (ec) {
        impl_->last_error = backup.string() + ": " + ec.message();
        // The old file is still in place here, so only the new copy is removed.
        fs::remove(fresh, ec);
        return Acad::eFileAccessErr;
    }
    fs::rename(fresh, target, ec);
    if (ec) {
        impl_->last_error = target.string() + ": " + ec.message();
        std::error_code ignored;
        fs::rename(backup, target, ignored);
        fs::remove(fresh, ignored);
        return Acad::eFileAccessErr;
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDatabase::dxfOut(const ACHAR* fileName, int, int, bool) {
    if (!fileName) return Acad::eInvalidInput;
    auto r = platform::host::write_dxf_file(*this, platform::win::narrow(fileName));
    if (!r) { impl_->last_error = r.error().message; return Acad::eFileAccessErr; }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDatabase::readDxfFile(const ACHAR* fileName) {
    if (!fileName) return Acad::eInvalidInput;
    // Reading is refused once the database holds any stub.
    if (!impl_->order.empty()) return Acad::eInvalidContext;
    std::string path = platform::win::narrow(fileName);
    auto opened = platform::win::open_regular_file(path);
    if (!opened) { impl_->last_error = opened.error().message; return Acad::eFileNotFound; }
    std::FILE* f = *opened;
    platform::host::FileText text;
    (void)text.read(f);   // as before, a read error leaves the text short
    std::fclose(f);
    auto r = platform::host::load_dxf(*this, text.view(), path);
    if (!r) {
        std::string msg = r.error().message;
        // Everything read so far is discarded, leaving the database empty so another read is
        // allowed.
        impl_->clear();
        impl_->last_error = msg;
        return Acad::eDxfReadAborted;
    }
    return Acad::eOk;
}

// Copies the whole drawing by writing it to DXF text and reading that back into a new database,
// which the caller owns.
Acad::ErrorStatus AcDbDatabase::wblock(AcDbDatabase*& out) {
    out = nullptr;
    auto text = platform::host::write_dxf_text(*this);
    if (!text) { impl_->last_error = text.error().message; return Acad::eInvalidInput; }
    auto copy = platform::host::read_dxf_text(*text, "<wblock>");
    if (!copy) { impl_->last_error = copy.error().message; return Acad::eInvalidInput; }
    out = copy->release();
    return Acad::eOk;
}

// Layers missing here are created from the source entity's layer, copying its colour and off
// state; if the source layer cannot be read, a record with just the name is made. Entities that
// cannot be opened or cloned are skipped, and only appended copies go into clones, after whatever
// it already holds.
Acad::ErrorStatus AcDbDatabase::wblockCloneObjects(const AcDbObjectIdArray& ids, AcDbObjectId owner,
                                                   AcDbObjectIdArray& clones) {
    AcDbBlockTableRecord* block = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(block, owner, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    AcDbLayerTable* layers = nullptr;
    // Without a writable layer table, copies are still made but no layers are added.
    if (getLayerTable(layers, AcDb::kForWrite) != Acad::eOk) layers = nullptr;
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        auto* copy = AcDbEntity::cast(e->clone());
        const std::wstring layer = e->layer_name();
        AcDbLayerTableRecord* source_layer = nullptr;
        if (layers && !layers->has(layer.c_str()) && e->database()) {
            AcDbLayerTable* from = nullptr;
            if (e->database()->getLayerTable(from, AcDb::kForRead) == Acad::eOk) {
                AcDbSymbolTableRecord* rec = nullptr;
                if (from->getAt(layer.c_str(), rec, AcDb::kForRead) == Acad::eOk) source_layer = AcDbLayerTableRecord::cast(rec);
                from->close();
            }
            auto* made = new AcDbLayerTableRecord();
            made->setName(layer.c_str());
            if (source_layer) {
                made->setColor(source_layer->color());
                made->setIsOff(source_layer->isOff());
            }
            if (layers->add(made) == Acad::eOk) made->close();
            else delete made;
        }
        if (source_layer) source_layer->close();
        e->close();
        if (!copy) continue;
        AcDbObjectId made_id;
        // Clones are appended even when their layer could not be added.
        if (block->appendAcDbEntity(made_id, copy) == Acad::eOk) {
            copy->close();
            clones.append(made_id);
        } else {
            delete copy;
        }
    }
    if (layers) layers->close();
    block->close();
    return Acad::eOk;
}

// Builds a new default drawing and puts a copy of each entity into its model space; entities that
// cannot be opened or cloned are skipped.
Acad::ErrorStatus AcDbDatabase::wblock(AcDbDatabase*& out, const AcDbObjectIdArray& ids, const AcGePoint3d& base) {
    out = new AcDbDatabase(true);
    AcDbBlockTable* bt = nullptr;
    if (out->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) { delete out; out = nullptr; return Acad::eInvalidInput; }
    AcDbBlockTableRecord* ms = nullptr;
    Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
    bt->close();
    if (es != Acad::eOk) { delete out; out = nullptr; return es; }
    // Moves base onto the origin, so with base (10,5,0) a point at (12,5,0) ends at (2,0,0).
    AcGeMatrix3d move = AcGeMatrix3d::translation(AcGePoint3d::kOrigin - base);
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        auto* copy = AcDbEntity::cast(e->clone());
        e->close();
        if (!copy) continue;
        copy->transformBy(move);
        if (ms->appendAcDbEntity(copy) == Acad::eOk) copy->close();
        else delete copy;
    }
    ms->close();
    return Acad::eOk;
}

// 0 for a null database; otherwise the count that attach raises.
std::uint64_t host_change_count(const AcDbDatabase* db) { return db ? db->host_impl().changes : 0; }
