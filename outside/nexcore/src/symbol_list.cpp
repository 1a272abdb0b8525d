// Name lists of the current drawing: symbol-table names through the host's wildcard matching, and
// material references found by their AVE_MATERIAL name.
#include "nexcore/symbol_list.h"

#include "nexcore/object_ptr.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/ssget.h"

#include <cstring>
#include <cwctype>
#include <memory>
#include <string>

namespace {

std::wstring upper(std::wstring s) {
    // Upper-cases each character so "layer" selects the same table as "LAYER".
    for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

/// Appends the matching names of the table that `open` opens for reading; the count appended.
template <class Table, class Open>
int collect(TSymbolStringList& list, Open open, const std::wstring& pattern) {
    Table* table = nullptr;
    // The table is opened for reading and closed at the end; each record is closed inside the
    // loop.
    if (open(table) != Acad::eOk || !table) return 0;
    int count = 0;
    AcDbSymbolTableIterator* it = nullptr;
    if (table->newIterator(it) == Acad::eOk && it) {
        for (; !it->done(); it->step()) {
            AcDbSymbolTableRecord* record = nullptr;
            // Records that fail to open are skipped and not counted.
            if (it->getRecord(record, AcDb::kForRead) != Acad::eOk || !record) continue;
            const ACHAR* name = nullptr;
            if (record->getName(name) == Acad::eOk && name &&
                (pattern.empty() || acutWcMatch(name, pattern.c_str()) == RTNORM)) {
                list.AddString(TACString(name));
                ++count;
            }
            record->close();
        }
        delete it;
    }
    table->close();
    return count;
}

}  // namespace

int TSymbolStringList::Init(const wchar_t* table, const char* pattern) {
    // The list is reset first, so it holds only this call's names; an unknown table name returns 0
    // and leaves the list empty.
    Reset();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !table) return 0;
    const std::wstring which = upper(table);
    const std::wstring wild = pattern ? TACString(pattern).Wide() : std::wstring();
    if (which == L"LAYER")
        return collect<AcDbLayerTable>(*this, [&](AcDbLayerTable*& t) { return db->getLayerTable(t, AcDb::kForRead); }, wild);
    if (which == L"STYLE")
        return collect<AcDbTextStyleTable>(*this, [&](AcDbTextStyleTable*& t) { return db->getTextStyleTable(t, AcDb::kForRead); },
                                           wild);
    if (which == L"LTYPE")
        return collect<AcDbLinetypeTable>(*this, [&](AcDbLinetypeTable*& t) { return db->getLinetypeTable(t, AcDb::kForRead); },
                                          wild);
    return 0;
}

void TSymbolStringList::SortByName() {
    // Null entries compare as empty strings, so they sort ahead of named ones.
    QuickSort([](const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); });
}

// Returns the block record's entity ids in iteration order, or an empty vector when the record
// cannot be opened or no iterator is created.
std::vector<AcDbObjectId> BlockEntityIds(AcDbObjectId block) {
    std::vector<AcDbObjectId> ids;
    TAcDbBlockTableRecPtr record(block);
    if (!record) return ids;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (record->newIterator(it) != Acad::eOk || !it) return ids;
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getEntityId(id) == Acad::eOk) ids.push_back(id);
    }
    delete it;
    return ids;
}

AcDbObjectId MaterialName2IdFromBlock(AcDbObjectId block, const char* name) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || block.isNull() || !name) return AcDbObjectId();
    AcDbObjectId material_block;
    {
        AcDbBlockTable* table = nullptr;
        if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
        // Material references are inserts of the "RM_SDB" block; when the drawing lacks it, no
        // entity can match.
        if (table->getAt(L"RM_SDB", material_block) != Acad::eOk) material_block = AcDbObjectId();
        table->close();
    }
    if (material_block.isNull()) return AcDbObjectId();
    for (AcDbObjectId id : BlockEntityIds(block)) {
        TAcDbObjectPtr object(id);
        // Entities that fail to open or are not block references are skipped.
        auto* ref = !object ? nullptr : AcDbBlockReference::cast(object.get());
        if (!ref || ref->blockTableRecord() != material_block) continue;
        std::unique_ptr<resbuf, decltype(&acutRelRb)> data(ref->xData(L"AVE_MATERIAL"), &acutRelRb);
        // The first resbuf of the xdata is skipped, and only the first 1000-type string after it
        // is compared with name; the break ends the scan after that comparison, so later strings
        // are never checked.
        for (const resbuf* r = data ? data->rbnext : nullptr; r; r = r->rbnext) {
            if (r->restype != 1000) continue;
            if (nexcore::compare_ansi(TACString(r->resval.rstring ? r->resval.rstring : L""), name, true) == 0) return id;
            break;
        }
    }
    // A null id means no material reference in the block carried the requested name.
    return AcDbObjectId();
}
