// Run-time classes: derivation checks and the table of classes creatable by name.
#include "platform/mfc/object.h"

#include "platform/win/codepage.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct ClassTable {
    std::mutex mutex;
    std::vector<CRuntimeClass*> classes;
};

ClassTable& class_table() {
    static ClassTable table;  // built on first use, so registration order across files is free
    return table;
}

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(const char* class_name) {
    if (!class_name) return nullptr;
    auto& t = class_table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Newest registration first: a reloaded plug-in's class replaces a stale one of that name.
    for (auto it = t.classes.rbegin(); it != t.classes.rend(); ++it)
        if (std::strcmp((*it)->m_lpszClassName, class_name) == 0) return *it;
    return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(const wchar_t* class_name) {
    if (!class_name) return nullptr;
    return FromName(platform::win::narrow(class_name).c_str());
}

namespace platform::mfc {

ClassRegistration::ClassRegistration(CRuntimeClass* cls) : cls_(cls) {
    auto& t = class_table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.classes.push_back(cls);
}

ClassRegistration::~ClassRegistration() {
    auto& t = class_table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = std::find(t.classes.begin(), t.classes.end(), cls_);
    if (it != t.classes.end()) t.classes.erase(it);
}

}  // namespace platform::mfc
