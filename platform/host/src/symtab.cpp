// Symbol tables and records: lookup by name, adding records, iteration and DXF filing.
#include "platform/host/dbsymtb.h"

#include "database_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string_view>

// Registers runtime classes for symbol tables and their records, giving the concrete kinds DXF
// names and factories, and then implements them. Each table keeps its record ids in the order they
// were added in records_, and also keeps a by_name_ index keyed by the case-folded name, where
// each bucket holds the ids whose names fold alike. A record's setName, or a name group read from
// DXF, passes the old name to tell_owner, so the owning table can move the id to its new bucket.
// Records file a shared header and hand the groups of their own kind to read_record_tag and
// write_record_tags. Iterators are built over a copy of the id list taken when they are created.
HOST_RX_DEFINE(AcDbSymbolTableRecord, AcDbObject, 0, 0, 0, nullptr, nullptr, nullptr)
HOST_RX_DEFINE(AcDbBlockTableRecord, AcDbSymbolTableRecord, 0, 0, 0, L"BLOCK_RECORD", nullptr, []() -> AcRxObject* { return new AcDbBlockTableRecord(); })
HOST_RX_DEFINE(AcDbLayerTableRecord, AcDbSymbolTableRecord, 0, 0, 0, L"LAYER", nullptr, []() -> AcRxObject* { return new AcDbLayerTableRecord(); })
HOST_RX_DEFINE(AcDbTextStyleTableRecord, AcDbSymbolTableRecord, 0, 0, 0, L"STYLE", nullptr, []() -> AcRxObject* { return new AcDbTextStyleTableRecord(); })
HOST_RX_DEFINE(AcDbLinetypeTableRecord, AcDbSymbolTableRecord, 0, 0, 0, L"LTYPE", nullptr, []() -> AcRxObject* { return new AcDbLinetypeTableRecord(); })
HOST_RX_DEFINE(AcDbRegAppTableRecord, AcDbSymbolTableRecord, 0, 0, 0, L"APPID", nullptr, []() -> AcRxObject* { return new AcDbRegAppTableRecord(); })
HOST_RX_DEFINE(AcDbSymbolTable, AcDbObject, 0, 0, 0, L"TABLE", nullptr, []() -> AcRxObject* { return new AcDbSymbolTable(); })
HOST_RX_DEFINE(AcDbBlockTable, AcDbSymbolTable, 0, 0, 0, nullptr, nullptr, nullptr)
HOST_RX_DEFINE(AcDbLayerTable, AcDbSymbolTable, 0, 0, 0, nullptr, nullptr, nullptr)
HOST_RX_DEFINE(AcDbTextStyleTable, AcDbSymbolTable, 0, 0, 0, nullptr, nullptr, nullptr)
HOST_RX_DEFINE(AcDbLinetypeTable, AcDbSymbolTable, 0, 0, 0, nullptr, nullptr, nullptr)
HOST_RX_DEFINE(AcDbRegAppTable, AcDbSymbolTable, 0, 0, 0, nullptr, nullptr, nullptr)

namespace {
std::wstring wide(const std::string& s) { return platform::win::widen(s); }
// Record names are matched without regard to case. Names are mostly ASCII and tables are looked up
// for every entity drawn, so ASCII letters are folded here rather than through the locale's table.
wchar_t fold(wchar_t c) {
    // Only A to Z are shifted below 0x80: L'Q' (0x51) becomes L'q' (0x71), while digits and
    // punctuation pass through unchanged.
    if (c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
    // Other characters go through towlower, so the result depends on the current C locale.
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}
// Builds the key for by_name_. For example, "Layer1" and "LAYER1" both give "layer1" and land in
// the same bucket.
std::wstring folded(std::wstring_view name) {
    std::wstring f(name);
    for (wchar_t& c : f) c = fold(c);
    return f;
}
// Folding maps one character to one character, so names of different lengths can never match, and
// the length test ends early without allocating.
bool same_folded(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}
// Symbol table records report name_. Any other object found in a table's lists is named through
// host_object_name.
std::wstring record_name(const AcDbObject* o) {
    if (auto* rec = AcDbSymbolTableRecord::cast(o)) return rec->name();
    return host_object_name(o);
}
/// Tells the table that holds `rec` (in a database) that its name was `old_name`.
void tell_owner(const AcDbSymbolTableRecord* rec, const std::wstring& old_name) {
    AcDbObjectId id = rec->objectId(), owner = rec->ownerId();
    // Nothing is reported for a record with a null id, a name that has not changed, or no valid
    // owner.
    if (id.isNull() || rec->name() == old_name || !owner.isValid()) return;
    // Only an owner that is a symbol table is told. It moves the id from the bucket of the old
    // name to the bucket of the current name.
    if (auto* table = AcDbSymbolTable::cast(owner.stub()->object)) table->host_record_renamed(id, old_name);
}
bool valid_symbol_name(const ACHAR* n) {
    // Null and empty names are refused.
    if (!n || !*n) return false;
    for (const ACHAR* p = n; *p; ++p)
        if (std::wcschr(L"<>/\\\":;?*|,=`", *p) || *p < 32) return false;
    return true;
}
}  // namespace

// --- records -------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTableRecord::getName(ACHAR*& name) const {
    assertReadEnabled();
    // The caller owns the copy that host_strdup returns.
    name = host_strdup(name_.c_str());
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTableRecord::getName(const ACHAR*& name) const {
    assertReadEnabled();
    // The pointer refers into name_, so it stays valid only until the name changes or the record
    // is destroyed.
    name = name_.c_str();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name) {
    // Model and paper space names start with '*', which users may not type but the host uses.
    bool special = name && name[0] == L'*' && valid_symbol_name(name + 1);
    // A null or empty name fails both checks. A name is refused before the record is required to
    // be open for write.
    if (!special && !valid_symbol_name(name)) return Acad::eInvalidSymbolTableName;
    assertWriteEnabled();
    // The old name is kept so that tell_owner can find the bucket it was filed under after name_
    // changes.
    std::wstring old = std::move(name_);
    name_ = name;
    tell_owner(this, old);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::dxfInFields(AcDbDxfFiler* f) {
    // residual_ is cleared so that reading a record a second time does not write back unknown
    // groups left from the first read.
    residual_.clear();
    // old tracks the name currently filed in the owner's index. It moves on after each group 2, so
    // a second name group is re-filed from the first one.
    std::wstring old = name_;
    while (const DxfTag* t = f->next_tag()) {
        // The subclass markers for the base and for this kind are not kept, because dxfOutFields
        // writes them itself.
        if (t->code == 100 && (t->value == "AcDbSymbolTableRecord" ||
                               (record_subclass() && t->value == platform::win::narrow(record_subclass()))))
            continue;
        if (t->code == 2) { name_ = wide(t->value); tell_owner(this, old); old = name_; continue; }
        if (t->code == 70) {
            std::int64_t v;
            // A flags group that is not an integer stops the read with eInvalidDxfCode.
            if (!host_parse_int(t->value, v)) return Acad::eInvalidDxfCode;
            // The parsed value is narrowed to 16 bits.
            flags_ = static_cast<std::int16_t>(v);
            continue;
        }
        // Groups of this kind are taken by the subclass. The filer status is checked only for the
        // groups it declines.
        if (read_record_tag(*t, f)) continue;
        if (f->filerStatus() != Acad::eOk) return f->filerStatus();
        // Groups that no code recognises are kept in the order read, and dxfOutFields writes them
        // back after everything else.
        residual_.push_back(*t);
    }
    // If name_ is still empty after all groups, the read is refused with eMissingDxfField.
    return name_.empty() ? Acad::eMissingDxfField : f->filerStatus();
}
Acad::ErrorStatus AcDbSymbolTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    // Groups are written in this order: subclass markers, name, flags, the groups of this kind,
    // and then the kept unknown groups.
    f->writeString(100, L"AcDbSymbolTableRecord");
    if (record_subclass()) f->writeString(100, record_subclass());
    f->writeString(2, name_);
    f->writeInt16(70, flags_);
    write_record_tags(f);
    for (const DxfTag& t : residual_) f->writeTag(t);
    return f->filerStatus();
}

AcDbBlockTableRecord::AcDbBlockTableRecord() = default;
bool AcDbBlockTableRecord::read_record_tag(const DxfTag& t, AcDbDxfFiler* f) {
    // The handle is resolved to an id through the filer.
    if (t.code == 340) { layout_ = f->id_from_handle(t.value); return true; }
    return false;
}
void AcDbBlockTableRecord::write_record_tags(AcDbDxfFiler* f) const {
    // Group 340 is written only when a layout is linked. isLayout uses the same null test.
    if (!layout_.isNull()) f->writeObjectId(340, layout_);
}
bool AcDbBlockTableRecord::isLayout() const { return !layout_.isNull(); }
bool AcDbBlockTableRecord::hasAttributeDefinitions() const {
    for (const AcDbObjectId& id : entities_) {
        // Erased entities are skipped. Entities whose class cannot be found are passed over by the
        // null test on objectClass.
        if (id.isErased()) continue;
        if (id.objectClass() && id.objectClass()->isDerivedFrom(AcDbAttributeDefinition::desc())) return true;
    }
    return false;
}
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* ent) {
    AcDbObjectId id;
    return appendAcDbEntity(id, ent);
}
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent) {
    // These checks all return before addAcDbObject is called, so on any of them the entity is not
    // added.
    if (!ent) return Acad::eNullEntityPointer;
    AcDbDatabase* db = database();
    if (!db) return Acad::eNotInDatabase;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    Acad::ErrorStatus es = db->addAcDbObject(id, ent);
    if (es != Acad::eOk) return es;
    ent->setOwnerId(objectId());
    // Entities appended to the record named ACDB_PAPER_SPACE are marked as paper space.
    ent->host_set_paper_space(name() == ACDB_PAPER_SPACE);
    // The order of entities_ is the order that iterators walk.
    entities_.push_back(id);
    // Sub-entities that the entity carries (attributes, vertices) join the database with it.
    if (auto* ref = AcDbBlockReference::cast(ent)) ref->host_adopt_pending();
    if (auto* poly = AcDb2dPolyline::cast(ent)) poly->host_adopt_pending();
    if (auto* poly = AcDb3dPolyline::cast(ent)) poly->host_adopt_pending();
    if (auto* poly = AcDbPolyFaceMesh::cast(ent)) poly->host_adopt_pending();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning,
                                                   bool skipDeleted) const {
    // The iterator copies entities_ when it is made, so entities appended later are not seen
    // through it. The caller deletes the iterator.
    it = new AcDbBlockTableRecordIterator(entities_, skipDeleted);
    it->start(atBeginning, skipDeleted);
    return Acad::eOk;
}

AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids, bool skipDeleted)
    : ids_(std::move(ids)), skip_deleted_(skipDeleted) {}
void AcDbBlockTableRecordIterator::skip(bool forward) {
    // Erased or unresolvable ids are passed only when skip_deleted_ is set. The loop stops at
    // either end, leaving pos_ at -1 or at the size.
    while (pos_ >= 0 && pos_ < static_cast<std::ptrdiff_t>(ids_.size()) && skip_deleted_ &&
           (ids_[static_cast<size_t>(pos_)].isErased() || !ids_[static_cast<size_t>(pos_)].isValid()))
        pos_ += forward ? 1 : -1;
}
void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
    skip_deleted_ = skipDeleted;
    // A backward start on an empty list gives -1, so done() is true at once.
    pos_ = atBeginning ? 0 : static_cast<std::ptrdiff_t>(ids_.size()) - 1;
    skip(atBeginning);
}
bool AcDbBlockTableRecordIterator::done() const { return pos_ < 0 || pos_ >= static_cast<std::ptrdiff_t>(ids_.size()); }
void AcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
    skip_deleted_ = skipDeleted;
    // Each step may change the skip mode before moving by one and skipping in the same direction.
    pos_ += forward ? 1 : -1;
    skip(forward);
}
Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& id) const {
    // Past either end, no id is written and eInvalidIndex is returned.
    if (done()) return Acad::eInvalidIndex;
    id = ids_[static_cast<size_t>(pos_)];
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& ent, AcDb::OpenMode mode, bool openErased) const {
    // ent is cleared first, so it stays null when the call fails.
    ent = nullptr;
    if (done()) return Acad::eInvalidIndex;
    return acdbOpenObject(ent, ids_[static_cast<size_t>(pos_)], mode, openErased);
}

bool AcDbLayerTableRecord::read_record_tag(const DxfTag& t, AcDbDxfFiler*) {
    std::int64_t v;
    switch (t.code) {
    case 62:
        // An unparsable value is declined, so dxfInFields keeps the group in residual_ and writes
        // it back as it was read.
        if (!host_parse_int(t.value, v)) return false;
        // Group 62 holds the colour index, and a negative sign means the layer is off. For
        // example, -5 reads as off with index 5, and 7 reads as on with index 7.
        off_ = v < 0;
        color_.setColorIndex(static_cast<std::int16_t>(v < 0 ? -v : v));
        return true;
    case 6: linetype_ = wide(t.value); return true;
    case 290:
        if (!host_parse_int(t.value, v)) return false;
        // Any non-zero value means the layer plots.
        plot_ = v != 0;
        return true;
    default: return false;
    }
}
void AcDbLayerTableRecord::write_record_tags(AcDbDxfFiler* f) const {
    // The sign is put back on writing, so a layer that is off with index 5 writes -5.
    f->writeInt16(62, static_cast<std::int16_t>(off_ ? -color_.colorIndex() : color_.colorIndex()));
    f->writeString(6, linetype_);
    // Plotting is the default, so group 290 is written only for a layer that does not plot.
    if (!plot_) f->writeInt16(290, 0);
}
AcDbObjectId AcDbLayerTableRecord::linetypeObjectId() const {
    AcDbDatabase* db = database();
    // A record outside a database has no table to look in and yields a null id.
    if (!db) return AcDbObjectId();
    AcDbLinetypeTable* t = nullptr;
    AcDbObjectId id;
    // getAt clears id before searching, so a linetype name that is not found also yields a null
    // id.
    if (db->getLinetypeTable(t, AcDb::kForRead) == Acad::eOk) { (void)t->getAt(linetype_.c_str(), id); t->close(); }
    return id;
}

bool AcDbTextStyleTableRecord::read_record_tag(const DxfTag& t, AcDbDxfFiler*) {
    double d;
    std::int64_t v;
    switch (t.code) {
    case 40: if (!host_parse_double(t.value, d)) return false; size_ = d; return true;
    case 41: if (!host_parse_double(t.value, d)) return false; xscale_ = d; return true;
    // Group 50 holds the oblique angle in degrees and is kept in radians. For example, 15 becomes
    // about 0.2618.
    case 50: if (!host_parse_double(t.value, d)) return false; oblique_ = d * 3.14159265358979323846 / 180; return true;
    case 42: if (!host_parse_double(t.value, d)) return false; prior_ = d; return true;
    case 71: if (!host_parse_int(t.value, v)) return false; gen_flags_ = static_cast<std::uint8_t>(v); return true;
    case 3: file_ = wide(t.value); return true;
    case 4: bigfont_ = wide(t.value); return true;
    default: return false;
    }
}
void AcDbTextStyleTableRecord::write_record_tags(AcDbDxfFiler* f) const {
    f->writeDouble(40, size_);
    f->writeDouble(41, xscale_);
    // The angle is converted back to degrees for the file. Reading does not depend on this group
    // order, because it switches on each code.
    f->writeDouble(50, oblique_ * 180 / 3.14159265358979323846);
    f->writeInt16(71, gen_flags_);
    f->writeDouble(42, prior_);
    f->writeString(3, file_);
    f->writeString(4, bigfont_);
}

bool AcDbLinetypeTableRecord::read_record_tag(const DxfTag& t, AcDbDxfFiler*) {
    // Group 3 counts as the description only until the first pattern group has been kept. A later
    // group 3 becomes part of the pattern.
    if (t.code == 3 && pattern_.empty()) { comments_ = wide(t.value); return true; }
    // The pattern (72 alignment, 73 dash count, 40 length, then 49/74/75/340/46/50/44/45/9 per
    // dash) is kept in order as read.
    pattern_.push_back(t);
    // Every other group is accepted, so a linetype record never adds anything to residual_.
    return true;
}
void AcDbLinetypeTableRecord::write_record_tags(AcDbDxfFiler* f) const {
    f->writeString(3, comments_);
    // A record with no pattern read still writes the pattern header: alignment 65, no dashes and a
    // total length of 0.
    if (pattern_.empty()) {
        f->writeInt16(72, 65);
        f->writeInt16(73, 0);
        f->writeDouble(40, 0.0);
    }
    for (const DxfTag& t : pattern_) f->writeTag(t);
}

// --- tables --------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErased) const {
    // id is cleared first, so every failure returns a null id.
    id.setNull();
    if (!name) return Acad::eInvalidInput;
    const std::wstring_view wanted(name);
    // The bucket can hold several ids, for example an erased record and a live record with the
    // same name.
    auto bucket = by_name_.find(folded(wanted));
    if (bucket == by_name_.end()) return Acad::eKeyNotFound;
    for (const AcDbObjectId& r : bucket->second) {
        AcDbObject* o = r.stub() ? r.stub()->object : nullptr;
        // Ids with no object are skipped, and erased records are skipped too unless getErased is
        // set.
        if (!o || (o->isErased() && !getErased)) continue;
        // The record's current name is compared again before the id is returned.
        if (same_folded(record_name(o), wanted)) { id = r; return Acad::eOk; }
    }
    return Acad::eKeyNotFound;
}
void AcDbSymbolTable::host_add_record(AcDbObjectId id) {
    // The id always goes into records_, but it is indexed only when it resolves to an object.
    records_.push_back(id);
    if (AcDbObject* o = id.isValid() ? id.stub()->object : nullptr) by_name_[folded(record_name(o))].push_back(id);
}
void AcDbSymbolTable::host_record_renamed(AcDbObjectId id, const std::wstring& old_name) {
    size_t filed = 0;
    if (auto bucket = by_name_.find(folded(old_name)); bucket != by_name_.end()) {
        // std::erase returns how many copies of id were removed from the old bucket. An empty
        // bucket is then dropped.
        filed = std::erase(bucket->second, id);
        if (bucket->second.empty()) by_name_.erase(bucket);
    }
    // An id that was neither filed under the old name nor listed in records_ belongs to another
    // table and is left out of the index.
    if (!filed && std::find(records_.begin(), records_.end(), id) == records_.end()) return;   // not ours
    // The id is filed again under the record's current name, read back from the object.
    if (AcDbObject* o = id.isValid() ? id.stub()->object : nullptr) by_name_[folded(record_name(o))].push_back(id);
}
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode,
                                         bool openErased) const {
    rec = nullptr;
    AcDbObjectId id;
    // openErased controls both whether an erased record is found and whether it is opened.
    Acad::ErrorStatus es = getAt(name, id, openErased);
    return es == Acad::eOk ? acdbOpenObject(rec, id, mode, openErased) : es;
}
// Erased records do not count, so the name of an erased record reads as free.
bool AcDbSymbolTable::has(const ACHAR* name) const { AcDbObjectId id; return getAt(name, id) == Acad::eOk; }
bool AcDbSymbolTable::has(AcDbObjectId id) const {
    // This scans records_ in order instead of using the name index.
    for (const AcDbObjectId& r : records_)
        if (r == id && !r.isErased()) return true;
    return false;
}
namespace {
/// Whether a new block's name asks the table to name it anonymously ("*U", in any case).
bool is_anonymous_request(std::wstring_view name) { return name == L"*U" || name == L"*u"; }
/// n of an anonymous block name "*Un" (any case), 0 for other names.
long anonymous_number(std::wstring_view name) {
    // For example, "*U12" gives 12 and "*u7" gives 7, while "*U", "*D3" and "*U1a" give 0.
    if (name.size() < 3 || name[0] != L'*' || (name[1] != L'U' && name[1] != L'u')) return 0;
    long n = 0;
    for (wchar_t c : name.substr(2)) {
        // The bound stops n before ten times it could overflow a 32-bit long. Names with longer
        // digit runs count as 0.
        if (c < L'0' || c > L'9' || n > 100000000) return 0;
        n = n * 10 + (c - L'0');
    }
    return n;
}
}  // namespace

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* rec) {
    AcDbObjectId id;
    return add(id, rec);
}
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* rec) {
    if (!rec) return Acad::eNullObjectPointer;
    // An empty name is refused before the table is required to be open for write.
    if (rec->name().empty()) return Acad::eInvalidSymbolTableName;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    if (auto* block = AcDbBlockTableRecord::cast(rec); block && is_anonymous_request(rec->name())) {
        // "*U" asks for an anonymous block: it is named "*U" and the next number after every
        // anonymous name the table has used (erased records included, so that a name is never
        // given twice in a session), and flagged anonymous (BLOCK group 70 bit 1).
        long last = 0;
        // For example, with *U1, *U4 and an erased *U7 in records_, the new block becomes *U8.
        for (const AcDbObjectId& r : records_) {
            AcDbObject* o = r.stub() ? r.stub()->object : nullptr;
            if (o) last = std::max(last, anonymous_number(record_name(o)));
        }
        const std::wstring name = L"*U" + std::to_wstring(last + 1);
        // rec has no id yet, so this rename reports to no table.
        if (Acad::ErrorStatus es = rec->setName(name.c_str()); es != Acad::eOk) return es;
        rec->host_set_flags(static_cast<std::int16_t>(rec->host_flags() | 1));
        block->host_block_flags = static_cast<std::int16_t>(block->host_block_flags | 1);
    }
    // The duplicate test goes through has(), so it ignores case and erased records.
    if (has(rec->name().c_str())) return Acad::eDuplicateRecordName;
    AcDbDatabase* db = database();
    if (!db) return Acad::eNotInDatabase;
    Acad::ErrorStatus es = db->addAcDbObject(id, rec);
    if (es != Acad::eOk) return es;
    // The owner is set before indexing. The index key is read from the record object itself.
    rec->setOwnerId(objectId());
    host_add_record(id);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& it, bool atBeginning, bool skipDeleted) const {
    // Like block record iterators, this one works on a copy of records_ taken now.
    it = new AcDbSymbolTableIterator(records_, skipDeleted);
    it->start(atBeginning, skipDeleted);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTable::dxfInFields(AcDbDxfFiler* f) {
    // Records are added by the loader; the table header holds the name, count and extras.
    while (const DxfTag* t = f->next_tag()) {
        // The table's own name is kept separately from the names of its records.
        if (t->code == 2) table_name_ = wide(t->value);
        else if (t->code == 70 || (t->code == 100 && t->value == "AcDbSymbolTable")) continue;
        // A table's owner is no object; the writer puts that group itself. It comes after the table's
        // name, so it reaches here, and older saves repeated it after the count on every round trip.
        else if (t->code == 330 && t->value == "0") continue;
        else host_extra.push_back(*t);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSymbolTable::dxfOutFields(AcDbDxfFiler* f) const {
    f->writeString(100, L"AcDbSymbolTable");
    // Group 70 counts only records that resolve and are not erased, not the size of records_, and
    // the count is held in 16 bits.
    std::int16_t n = 0;
    for (const AcDbObjectId& r : records_)
        if (r.isValid() && !r.isErased()) ++n;
    f->writeInt16(70, n);
    // Extra header groups kept while reading follow the count.
    for (const DxfTag& t : host_extra) f->writeTag(t);
    return f->filerStatus();
}

AcDbSymbolTableIterator::AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipDeleted)
    : ids_(std::move(ids)), skip_deleted_(skipDeleted) {}
void AcDbSymbolTableIterator::skip(bool forward) {
    // Unlike the block record iterator, this one always skips ids that no longer resolve. Erased
    // records are skipped only when skip_deleted_ is set.
    while (pos_ >= 0 && pos_ < static_cast<std::ptrdiff_t>(ids_.size()) &&
           (!ids_[static_cast<size_t>(pos_)].isValid() || (skip_deleted_ && ids_[static_cast<size_t>(pos_)].isErased())))
        pos_ += forward ? 1 : -1;
}
void AcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
    skip_deleted_ = skipDeleted;
    // A backward start on an empty list gives -1, so done() is true at once.
    pos_ = atBeginning ? 0 : static_cast<std::ptrdiff_t>(ids_.size()) - 1;
    skip(atBeginning);
}
bool AcDbSymbolTableIterator::done() const { return pos_ < 0 || pos_ >= static_cast<std::ptrdiff_t>(ids_.size()); }
void AcDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
    skip_deleted_ = skipDeleted;
    // The skip mode may change on each step before moving.
    pos_ += forward ? 1 : -1;
    skip(forward);
}
Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
    if (done()) return Acad::eInvalidIndex;
    id = ids_[static_cast<size_t>(pos_)];
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode, bool openErased) const {
    // rec is cleared first, so it stays null when the call fails.
    rec = nullptr;
    if (done()) return Acad::eInvalidIndex;
    return acdbOpenObject(rec, ids_[static_cast<size_t>(pos_)], mode, openErased);
}

// Returns RTNORM once the name is added to the registered application table of the working
// database. It returns RTERROR when there is no working database, the name is invalid, the table
// cannot be opened, the name exists in any case, or the add fails.
int acdbRegApp(const ACHAR* appName) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !valid_symbol_name(appName)) return RTERROR;
    AcDbRegAppTable* t = nullptr;
    if (db->getRegAppTable(t, AcDb::kForWrite) != Acad::eOk) return RTERROR;
    // The table is closed on every return path.
    if (t->has(appName)) { t->close(); return RTERROR; }
    auto* rec = new AcDbRegAppTableRecord();
    rec->setName(appName);
    Acad::ErrorStatus es = t->add(rec);
    t->close();
    // On failure the new record is deleted here. On success it is closed instead.
    if (es != Acad::eOk) { delete rec; return RTERROR; }
    rec->close();
    return RTNORM;
}
