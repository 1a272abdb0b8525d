#pragma once
// CObject and run-time class information: the class name, base class and serial schema of each
// class that declares itself DYNAMIC, DYNCREATE or SERIAL, so that IsKindOf works and an archive
// can store an object by class name and create it again when reading.
#include "platform/mfc/win_types.h"

class CArchive;
class CObject;

/// Schema flag: the class reads several schemas, and asks the archive which one it is reading.
inline constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                    // 0xFFFF for classes that cannot be serialized
    CObject* (*m_pfnCreateObject)();   // nullptr unless DYNCREATE or SERIAL
    CRuntimeClass* m_pBaseClass;

    /// A new object of this class, or nullptr when the class cannot be created dynamically.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    BOOL IsSerializable() const { return m_wSchema != 0xFFFF; }

    /// The registered serializable or creatable class of that name, or nullptr.
    static CRuntimeClass* FromName(const char* class_name);
    static CRuntimeClass* FromName(const wchar_t* class_name);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    /// Reads or writes the object's fields; the base does nothing.
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}

    BOOL IsKindOf(const CRuntimeClass* cls) const;
    BOOL IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

namespace platform::mfc {

/// Keeps a run-time class findable by name (CRuntimeClass::FromName, archive loading) while it
/// lives: IMPLEMENT_DYNCREATE and IMPLEMENT_SERIAL define one per class, so a plug-in's classes
/// leave the table when the plug-in is unloaded.
class ClassRegistration {
public:
    explicit ClassRegistration(CRuntimeClass* cls);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    CRuntimeClass* cls_;
};

}  // namespace platform::mfc

#define DECLARE_DYNAMIC(class_name)         \
public:                                     \
    static CRuntimeClass class##class_name; \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)  \
    DECLARE_DYNCREATE(class_name)   \
    friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define SUITE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)                  \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                   (schema), (create), RUNTIME_CLASS(base_class_name)}; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    SUITE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                              \
    CObject* class_name::CreateObject() { return new class_name; }                    \
    SUITE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject) \
    static const ::platform::mfc::ClassRegistration suite_registration_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                           \
    CObject* class_name::CreateObject() { return new class_name; }                      \
    SUITE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, class_name::CreateObject) \
    static const ::platform::mfc::ClassRegistration suite_registration_##class_name(RUNTIME_CLASS(class_name)); \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& object) {          \
        object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));    \
        return ar;                                                                      \
    }
