// Objects and entities kept as read.
#include "platform/host/dbproxy.h"

#include "database_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"
#include "platform/win/codepage.h"

HOST_RX_DEFINE(AcDbProxyEntity, AcDbEntity, 0, 0, 0, L"ACAD_PROXY_ENTITY", nullptr, nullptr)
HOST_RX_DEFINE(AcDbProxyObject, AcDbObject, 0, 0, 0, L"ACAD_PROXY_OBJECT", nullptr, nullptr)

std::wstring host_object_name(const AcDbObject* obj) {
    auto* p = AcDbProxyObject::cast(obj);
    return p ? p->host_name : std::wstring();
}

bool AcDbProxyEntity::subWorldDraw(AcGiWorldDraw* wd) {
    // Every kind of dimension keeps its lines, arrows and text in an anonymous block ("*D12")
    // named by group 2, in world coordinates: drawing that block draws the dimension.
    if (dxf_name_.find(L"DIMENSION") == std::wstring::npos || host_records.empty()) return true;
    AcDbDatabase* db = wd->database() ? wd->database() : database();
    if (!db) return true;
    std::wstring block;
    for (const DxfTag& t : host_records.front())
        if (t.code == 2) {
            block = platform::win::widen(t.value);
            break;
        }
    AcDbBlockTable* blocks = nullptr;
    AcDbObjectId id;
    if (block.empty() || db->getBlockTable(blocks, AcDb::kForRead) != Acad::eOk) return true;
    (void)blocks->getAt(block.c_str(), id);
    blocks->close();
    auto* btr = AcDbBlockTableRecord::cast(id.isValid() ? id.stub()->object : nullptr);
    if (!btr) return true;
    for (const AcDbObjectId& e : btr->host_entities())
        if (auto* ent = AcDbEntity::cast(e.isValid() && !e.isErased() ? e.stub()->object : nullptr))
            wd->geometry().draw(ent);
    return true;
}
