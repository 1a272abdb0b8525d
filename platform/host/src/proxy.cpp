// Objects and entities kept as read.
#include "platform/host/dbproxy.h"

#include "database_internal.h"

HOST_RX_DEFINE(AcDbProxyEntity, AcDbEntity, 0, 0, 0, L"ACAD_PROXY_ENTITY", nullptr, nullptr)
HOST_RX_DEFINE(AcDbProxyObject, AcDbObject, 0, 0, 0, L"ACAD_PROXY_OBJECT", nullptr, nullptr)

std::wstring host_object_name(const AcDbObject* obj) {
    auto* p = AcDbProxyObject::cast(obj);
    return p ? p->host_name : std::wstring();
}
