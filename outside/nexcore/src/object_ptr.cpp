// Scoped openings of database objects.
#include "nexcore/object_ptr.h"

#include "nexcore/kernel_globals.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"

#include <cwctype>
#include <string>

// The ads_name is turned into an id first. If that fails, status_ keeps the failure and nothing is
// opened.
TAcDbObjectPtr::TAcDbObjectPtr(const ads_name name, int write) {
    AcDbObjectId id;
    status_ = acdbGetObjectId(id, name);
    if (status_ == Acad::eOk) Open(id, write);
}

// Any object already held is closed first, so one wrapper holds at most one opening. On failure
// object_ is null, and the status is both kept and returned.
Acad::ErrorStatus TAcDbObjectPtr::Open(AcDbObjectId id, int write, bool open_erased) {
    Close();
    status_ = acdbOpenObject(object_, id, write ? AcDb::kForWrite : AcDb::kForRead, open_erased);
    if (status_ != Acad::eOk) object_ = nullptr;
    return status_;
}

void TAcDbObjectPtr::Close() {
    if (object_) object_->close();
    // object_ is nulled after close, so a second call does nothing.
    object_ = nullptr;
}

namespace {
/// Opens the table of `db` whose DXF name is `table` (any case) for read; null when unknown.
AcDbSymbolTable* open_table(AcDbDatabase* db, const wchar_t* table) {
    // The name is upper-cased, so "layer" matches "LAYER". A null name gives empty text, which
    // matches no table.
    std::wstring t = table ? table : L"";
    for (wchar_t& c : t) c = static_cast<wchar_t>(std::towupper(c));
    AcDbSymbolTable* out = nullptr;
    // The table pointer is kept only when its open succeeded; otherwise the result stays null.
    auto take = [&out](auto* typed, Acad::ErrorStatus es) {
        if (es == Acad::eOk) out = typed;
    };
    if (t == L"APPID") {
        AcDbRegAppTable* x = nullptr;
        take(x, db->getRegAppTable(x, AcDb::kForRead));
    } else if (t == L"LAYER") {
        AcDbLayerTable* x = nullptr;
        take(x, db->getLayerTable(x, AcDb::kForRead));
    } else if (t == L"STYLE") {
        AcDbTextStyleTable* x = nullptr;
        take(x, db->getTextStyleTable(x, AcDb::kForRead));
    } else if (t == L"LTYPE") {
        AcDbLinetypeTable* x = nullptr;
        take(x, db->getLinetypeTable(x, AcDb::kForRead));
    } else if (t == L"BLOCK_RECORD" || t == L"BLOCK") {
        AcDbBlockTable* x = nullptr;
        take(x, db->getBlockTable(x, AcDb::kForRead));
    }
    return out;
}
}  // namespace

// The name is looked up in the current database's table, and the table is closed right after the
// lookup. Any failure leaves record_ null; id_ is set once the lookup succeeds, even if the record
// then fails to open.
TSymbolTableRecord::TSymbolTableRecord(const wchar_t* table, const wchar_t* name, int write) {
    AcDbDatabase* db = nexcore::current_database();
    if (!db || !name || !*name) return;
    AcDbSymbolTable* t = open_table(db, table);
    if (!t) return;
    Acad::ErrorStatus es = t->getAt(name, id_);
    t->close();
    if (es != Acad::eOk) return;
    if (acdbOpenObject(record_, id_, write ? AcDb::kForWrite : AcDb::kForRead) != Acad::eOk) record_ = nullptr;
}

void TSymbolTableRecord::Close() {
    if (record_) record_->close();
    record_ = nullptr;
}

TAcDbBlockTableRecPtr::TAcDbBlockTableRecPtr(AcDbObjectId id, int write) : id_(id) { open(write); }

// The name is resolved through the block table, which is closed before open() opens the record. A
// failed lookup leaves id_ null and nothing open.
TAcDbBlockTableRecPtr::TAcDbBlockTableRecPtr(const wchar_t* name, int write) {
    AcDbDatabase* db = nexcore::current_database();
    if (!db || !name || !*name) return;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
    const Acad::ErrorStatus es = table->getAt(name, id_);
    table->close();
    if (es == Acad::eOk) open(write);
}

void TAcDbBlockTableRecPtr::open(int write) {
    // A null id leaves record_ unopened.
    if (id_.isNull()) return;
    if (acdbOpenObject(record_, id_, write ? AcDb::kForWrite : AcDb::kForRead) != Acad::eOk) record_ = nullptr;
}

void TAcDbBlockTableRecPtr::Close() {
    if (record_) record_->close();
    record_ = nullptr;
}
