// The run-time class registry: class objects, protocol extensions and the system registry.
#include "platform/host/rxobject.h"

#include "dxf/dxf_internal.h"
#include "platform/win/codepage.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>

namespace {
AcRxDictionary& system_registry() {
    // Built once on first use and never deleted; its "ClassDictionary" entry holds every
    // registered class by name.
    static AcRxDictionary* reg = [] {
        auto* r = new AcRxDictionary();
        r->atPut(L"ClassDictionary", new AcRxDictionary());
        return r;
    }();
    return *reg;
}
// Registers the new class under its own name, replacing any entry with that name.
AcRxClass* make_root_class(const ACHAR* name, const ACHAR* parent) {
    auto* cls = new AcRxClass(name, parent, 0, 0, 0, nullptr, nullptr, nullptr);
    host_class_dictionary()->atPut(name, cls);
    return cls;
}
}  // namespace

AcRxDictionary* acrxSysRegistry() { return &system_registry(); }
// The "ClassDictionary" entry is placed by system_registry and taken here to be a dictionary.
AcRxDictionary* host_class_dictionary() {
    return static_cast<AcRxDictionary*>(system_registry().at(L"ClassDictionary"));
}

AcRxObject::~AcRxObject() = default;
AcRxClass* AcRxObject::desc() {
    static AcRxClass* c = make_root_class(L"AcRxObject", L"");
    return c;
}
AcRxClass* AcRxObject::isA() const { return AcRxObject::desc(); }
// True for the object's own class and each ancestor along the parent links.
bool AcRxObject::isKindOf(const AcRxClass* cls) const {
    const AcRxClass* mine = isA();
    return mine && mine->isDerivedFrom(cls);
}
AcRxObject* AcRxObject::clone() const { return nullptr; }
// Looks in the object's class first, then up through its parents, via AcRxClass::queryX.
AcRxObject* AcRxObject::queryX(const AcRxClass* protocolClass) const {
    const AcRxClass* cls = isA();
    return cls ? cls->queryX(protocolClass) : nullptr;
}

AcRxClass* AcRxClass::desc() {
    static AcRxClass* c = [] {
        // AcRxObject is registered first so the constructor below finds "AcRxObject" as its
        // parent.
        AcRxObject::desc();
        return make_root_class(L"AcRxClass", L"AcRxObject");
    }();
    return c;
}
AcRxClass* AcRxClass::cast(const AcRxObject* p) {
    // Class objects are tested by their C++ type: cast runs while class objects are being made.
    return dynamic_cast<AcRxClass*>(const_cast<AcRxObject*>(p));
}
AcRxClass* AcRxClass::isA() const { return AcRxClass::desc(); }

AcRxClass::AcRxClass(const ACHAR* name, const ACHAR* parentName, int dwgVer, int maintVer, int proxyFlags,
                     AcRxPseudoConstructor ctor, const ACHAR* dxfName, const ACHAR* appName)
    : name_(name ? name : L""), parent_name_(parentName ? parentName : L""),
      dxf_name_(dxfName ? dxfName : L""), app_name_(appName ? appName : L""),
      dwg_version_(dwgVer), maint_version_(maintVer), proxy_flags_(proxyFlags), ctor_(ctor) {
    // The parent is linked only if it is already registered; otherwise acrxBuildClassHierarchy
    // links it later by name.
    if (!parent_name_.empty())
        parent_ = AcRxClass::cast(host_class_dictionary()->at(parent_name_.c_str()));
}
bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
    // A class counts as derived from itself.
    for (const AcRxClass* c = this; c; c = c->parent_)
        if (c == other) return true;
    return false;
}
// Replaces the extension for that protocol and returns the previous one, or null, for the caller
// to deal with.
AcRxObject* AcRxClass::addX(AcRxClass* protocolClass, AcRxObject* ext) {
    AcRxObject* old = getX(protocolClass);
    extensions_[protocolClass] = ext;
    return old;
}
AcRxObject* AcRxClass::getX(const AcRxClass* protocolClass) const {
    auto it = extensions_.find(protocolClass);
    return it == extensions_.end() ? nullptr : it->second;
}
AcRxObject* AcRxClass::delX(AcRxClass* protocolClass) {
    AcRxObject* old = getX(protocolClass);
    extensions_.erase(protocolClass);
    return old;
}
// The nearest class wins, so an extension added to a subclass hides one on its parent.
AcRxObject* AcRxClass::queryX(const AcRxClass* protocolClass) const {
    for (const AcRxClass* c = this; c; c = c->parent_)
        if (AcRxObject* x = c->getX(protocolClass)) return x;
    return nullptr;
}

AcRxClass* AcRxDictionary::desc() {
    static AcRxClass* c = [] {
        AcRxObject::desc();
        return make_root_class(L"AcRxDictionary", L"AcRxObject");
    }();
    return c;
}
AcRxDictionary* AcRxDictionary::cast(const AcRxObject* p) {
    return dynamic_cast<AcRxDictionary*>(const_cast<AcRxObject*>(p));
}
AcRxClass* AcRxDictionary::isA() const { return AcRxDictionary::desc(); }
AcRxObject* AcRxDictionary::at(const ACHAR* key) const {
    // A null key finds nothing.
    if (!key) return nullptr;
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
}
// The replaced object is returned, not deleted, so the caller keeps charge of it.
AcRxObject* AcRxDictionary::atPut(const ACHAR* key, AcRxObject* obj) {
    AcRxObject* old = at(key);
    map_[key] = obj;
    return old;
}
AcRxObject* AcRxDictionary::remove(const ACHAR* key) {
    AcRxObject* old = at(key);
    if (key) map_.erase(key);
    return old;
}

namespace {
// Guards the class dictionary in the functions that follow; one mutex for the whole process.
std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
}  // namespace

AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int dwgVersion,
                        int maintenanceVersion, int proxyFlags, AcRxPseudoConstructor ctor,
                        const ACHAR* dxfName, const ACHAR* appName) {
    if (!className) return nullptr;
    // A plug-in class may name a host class that nothing has asked for yet.
    if (parentClassName && *parentClassName && !host_class_dictionary()->at(parentClassName))
        platform::host::register_host_classes();
    std::lock_guard lock(registry_mutex());
    // A name already registered returns the existing class and the new arguments are dropped.
    if (auto* existing = AcRxClass::cast(host_class_dictionary()->at(className))) return existing;
    auto* cls = new AcRxClass(className, parentClassName, dwgVersion, maintenanceVersion, proxyFlags,
                              ctor, dxfName, appName);
    host_class_dictionary()->atPut(className, cls);
    return cls;
}

void deleteAcRxClass(AcRxClass* cls) {
    if (!cls) return;
    {
        std::lock_guard lock(registry_mutex());
        auto* dict = host_class_dictionary();
        // The entry is removed only if it is this very object, so a class of the same name
        // registered by another call stays.
        if (dict->at(cls->name()) == cls) dict->remove(cls->name());
        for (auto& [name, obj] : dict->entries())
            if (auto* c = AcRxClass::cast(obj); c && c->myParent() == cls) c->set_parent(nullptr);
    }
    delete cls;
}

// Relinks every class to the parent its name gives; a class whose parent is not registered ends
// with no parent.
void acrxBuildClassHierarchy() {
    std::lock_guard lock(registry_mutex());
    auto* dict = host_class_dictionary();
    for (auto& [name, obj] : dict->entries()) {
        auto* c = AcRxClass::cast(obj);
        if (!c || c->parent_name().empty()) continue;
        c->set_parent(AcRxClass::cast(dict->at(c->parent_name().c_str())));
    }
}

// Scans the classes in turn and returns the first with that DXF name; an empty name matches none.
AcRxClass* host_class_by_dxf_name(const std::wstring& dxfName) {
    if (dxfName.empty()) return nullptr;
    std::lock_guard lock(registry_mutex());
    for (auto& [name, obj] : host_class_dictionary()->entries())
        if (auto* c = AcRxClass::cast(obj); c && dxfName == c->dxfName()) return c;
    return nullptr;
}

void acrx_abort(const ACHAR* format, ...) {
    wchar_t buf[1024];
    va_list ap;
    va_start(ap, format);
    // The message is cut to 1023 wide characters; the process then aborts and this never returns.
    std::vswprintf(buf, sizeof buf / sizeof buf[0], format ? format : L"", ap);
    va_end(ap);
    std::fprintf(stderr, "cadhost: fatal: %s\n", platform::win::narrow(buf).c_str());
    std::abort();
}
