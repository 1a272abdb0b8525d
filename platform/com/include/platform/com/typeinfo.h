#pragma once
// Type information from our own interface tables, in place of compiled type-library files: a
// library (LIBID, name, version, help string) and its dual interfaces (IID, name, help string and
// their properties with DISPID, name, type and help string). Each property is a get and a put
// function, the get first, in table order.
#include "platform/com/com.h"

#include <span>

enum TYPEKIND { TKIND_ENUM = 0, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS };
enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
inline constexpr WORD TYPEFLAG_FDUAL = 0x40;
inline constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
inline constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

/// What GetTypeAttr tells of an interface (the fields this layer fills).
struct TYPEATTR {
    GUID guid;
    LCID lcid;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wTypeFlags;
};

/// What GetLibAttr tells of a library.
struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

/// One function of an interface: a property get (no parameter, the value as its out-parameter)
/// or put (the value as its one parameter). `vt` is the property's type.
struct FUNCDESC {
    MEMBERID memid;
    INVOKEKIND invkind;
    SHORT cParams;
    VARTYPE vt;
};

struct ITypeInfo : IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
    /// TYPE_E_ELEMENTNOTFOUND past the last function.
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
    /// The member's DISPID by name (case ignored); DISP_E_UNKNOWNNAME, with MEMBERID_NIL, for a
    /// name it does not know and for any parameter name.
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    /// Name and help string of a member, or of the interface itself for MEMBERID_NIL; any out
    /// pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;

protected:
    ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown {
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** attr) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;
    /// Index -1 the library itself, else its interface at `index`.
    virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) = 0;

protected:
    ~ITypeLib() = default;
};

namespace platform::com {

/// One property of an interface.
struct PropertyEntry {
    DISPID dispid;
    const wchar_t* name;
    VARTYPE type;  // VT_R8, VT_BSTR, VT_I4 or VT_VARIANT
    const wchar_t* help;
};

/// One dual interface.
struct InterfaceEntry {
    IID iid;
    const wchar_t* name;
    const wchar_t* help;
    std::span<const PropertyEntry> properties;
};

/// One library: its tables must live as long as the process.
struct TypeLibEntry {
    GUID libid;
    const wchar_t* name;
    WORD major;
    WORD minor;
    LCID lcid;
    const wchar_t* help;
    std::span<const InterfaceEntry> interfaces;
};

/// The library of `table`, built on first use (under a lock) and kept for the process. The
/// result is AddRef'ed for the caller.
ITypeLib* type_library(const TypeLibEntry& table);
/// The type information of interface `iid` of `table`; TYPE_E_ELEMENTNOTFOUND when the library
/// has no such interface.
HRESULT type_info_of(const TypeLibEntry& table, REFIID iid, ITypeInfo** info);

}  // namespace platform::com
