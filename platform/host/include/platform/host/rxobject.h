#pragma once
// Run-time classes: every host object knows its class (desc/isA), can be tested (isKindOf) and
// cast; plug-ins register their own classes at load with newAcRxClass and remove them at unload.
// Classes are found by name in the system registry's "ClassDictionary".
#include "platform/host/acstatus.h"

#include <cstdint>
#include <map>
#include <string>

typedef wchar_t ACHAR;
class AcRxClass;

class AcRxObject {
public:
    virtual ~AcRxObject();
    static AcRxClass* desc();
    static AcRxObject* cast(const AcRxObject* p) { return const_cast<AcRxObject*>(p); }
    virtual AcRxClass* isA() const;
    bool isKindOf(const AcRxClass* cls) const;
    /// A copy of the object; null when the class cannot be copied.
    virtual AcRxObject* clone() const;
    /// The protocol extension object that `protocolClass` has on this object's class (or a parent).
    AcRxObject* queryX(const AcRxClass* protocolClass) const;
    AcRxObject* x(const AcRxClass* protocolClass) const { return queryX(protocolClass); }
};

typedef AcRxObject* (*AcRxPseudoConstructor)();

class AcRxClass : public AcRxObject {
public:
    static AcRxClass* desc();
    static AcRxClass* cast(const AcRxObject* p);
    AcRxClass* isA() const override;

    const ACHAR* name() const { return name_.c_str(); }
    const ACHAR* dxfName() const { return dxf_name_.c_str(); }
    const ACHAR* appName() const { return app_name_.c_str(); }
    AcRxClass* myParent() const { return parent_; }
    int proxyFlags() const { return proxy_flags_; }
    int dwgVersion() const { return dwg_version_; }
    int maintenanceVersion() const { return maint_version_; }
    /// A new object of this class from its factory; null without one.
    AcRxObject* create() const { return ctor_ ? ctor_() : nullptr; }
    bool isDerivedFrom(const AcRxClass* other) const;

    /// Protocol extensions: `ext` is attached for `protocolClass`; the class does not own it.
    AcRxObject* addX(AcRxClass* protocolClass, AcRxObject* ext);
    AcRxObject* getX(const AcRxClass* protocolClass) const;
    AcRxObject* delX(AcRxClass* protocolClass);
    AcRxObject* queryX(const AcRxClass* protocolClass) const;

    // Our own: used by the registry functions below.
    AcRxClass(const ACHAR* name, const ACHAR* parentName, int dwgVer, int maintVer, int proxyFlags,
              AcRxPseudoConstructor ctor, const ACHAR* dxfName, const ACHAR* appName);
    const std::wstring& parent_name() const { return parent_name_; }
    void set_parent(AcRxClass* p) { parent_ = p; }

private:
    std::wstring name_, parent_name_, dxf_name_, app_name_;
    AcRxClass* parent_ = nullptr;
    int dwg_version_ = 0, maint_version_ = 0, proxy_flags_ = 0;
    AcRxPseudoConstructor ctor_ = nullptr;
    std::map<const AcRxClass*, AcRxObject*> extensions_;
};

/// A string-keyed dictionary of run-time objects (the system registry and the class dictionary).
class AcRxDictionary : public AcRxObject {
public:
    static AcRxClass* desc();
    static AcRxDictionary* cast(const AcRxObject* p);
    AcRxClass* isA() const override;
    AcRxObject* at(const ACHAR* key) const;
    /// Stores `obj` under `key`; returns the object it replaced, or null.
    AcRxObject* atPut(const ACHAR* key, AcRxObject* obj);
    AcRxObject* remove(const ACHAR* key);
    bool has(const ACHAR* key) const { return at(key) != nullptr; }
    std::uint32_t numEntries() const { return static_cast<std::uint32_t>(map_.size()); }
    const std::map<std::wstring, AcRxObject*>& entries() const { return map_; }

private:
    std::map<std::wstring, AcRxObject*> map_;
};

/// The system registry; it holds "ClassDictionary".
AcRxDictionary* acrxSysRegistry();
AcRxDictionary* host_class_dictionary();
#define acrxClassDictionary host_class_dictionary()

/// Creates and registers a class. The parent is looked up by name now and again by
/// acrxBuildClassHierarchy. When a class of that name exists, it is returned unchanged.
AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int dwgVersion = 0,
                        int maintenanceVersion = 0, int proxyFlags = 0,
                        AcRxPseudoConstructor pseudoConstructor = nullptr,
                        const ACHAR* dxfName = nullptr, const ACHAR* appName = nullptr);
/// Unregisters and deletes a class created with newAcRxClass.
void deleteAcRxClass(AcRxClass* cls);
/// Links every registered class to its parent by name.
void acrxBuildClassHierarchy();
/// Stops the host with a message (a fatal fault of a plug-in).
[[noreturn]] void acrx_abort(const ACHAR* format, ...);

/// The class registered with DXF name `dxfName` (case-sensitive, as DXF writes it), or null.
AcRxClass* host_class_by_dxf_name(const std::wstring& dxfName);

// Declaration and definition helpers for run-time classes.
#define ACRX_DECLARE_MEMBERS(CLASS)                      \
    static AcRxClass* desc();                            \
    static CLASS* cast(const AcRxObject* inPtr) {        \
        return (inPtr && inPtr->isKindOf(CLASS::desc())) \
                   ? static_cast<CLASS*>(const_cast<AcRxObject*>(inPtr)) : nullptr; \
    }                                                    \
    AcRxClass* isA() const override;                     \
    static AcRxClass* gpDesc;                            \
    static void rxInit()

/// Defines desc/isA/rxInit for a class registered under `DXFNAME` with factory `CLASS::create_new`
/// when CONS is non-zero.
#define HOST_RX_DEFINE(CLASS, PARENT, DWGVER, MAINTVER, PROXY, DXFNAME, APP, CTOR)            \
    AcRxClass* CLASS::gpDesc = nullptr;                                                     \
    AcRxClass* CLASS::desc() {                                                              \
        if (!gpDesc) rxInit();                                                              \
        return gpDesc;                                                                      \
    }                                                                                       \
    AcRxClass* CLASS::isA() const { return CLASS::desc(); }                                 \
    void CLASS::rxInit() {                                                                  \
        if (gpDesc) return;                                                                 \
        PARENT::desc();                                                                     \
        gpDesc = newAcRxClass(L## #CLASS, L## #PARENT, DWGVER, MAINTVER, PROXY, CTOR,       \
                              DXFNAME, APP);                                                \
    }

#define ACRX_NO_CONS_DEFINE_MEMBERS(CLASS, PARENT) \
    HOST_RX_DEFINE(CLASS, PARENT, 0, 0, 0, nullptr, nullptr, nullptr)
#define ACRX_CONS_DEFINE_MEMBERS(CLASS, PARENT, VERNO) \
    HOST_RX_DEFINE(CLASS, PARENT, 0, 0, 0, nullptr, nullptr, []() -> AcRxObject* { return new CLASS(); })
#define ACRX_DXF_DEFINE_MEMBERS(CLASS, PARENT, DWGVER, MAINTVER, PROXY, DXFNAME, APP)        \
    HOST_RX_DEFINE(CLASS, PARENT, DWGVER, MAINTVER, PROXY, L## #DXFNAME, L## #APP,            \
                   []() -> AcRxObject* { return new CLASS(); })
