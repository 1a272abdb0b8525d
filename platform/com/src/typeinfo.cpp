// Type libraries and type information built from our interface tables.
#include "platform/com/typeinfo.h"

#include "platform/com/unknown_impl.h"

#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::com {
namespace {

// Case is compared through towlower. The names are equal only when both end at the same point, so
// "Name" does not match "Names".
bool same_name(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
    return *a == *b;
}

HRESULT text_out(const wchar_t* text, BSTR* out) {
    // A null output means the caller does not want that string, which is not an error.
    if (!out) return S_OK;
    *out = SysAllocString(text ? text : L"");
    return *out ? S_OK : E_OUTOFMEMORY;
}

class TableTypeLib;

/// The type information of one interface. Library and interfaces live for the process, so their
/// reference counts only keep the protocol.
class TableTypeInfo final : public ITypeInfo {
public:
    // `entry_` refers into `table.interfaces`, so that vector must not change while this object
    // exists, and `index` must be in range.
    TableTypeInfo(TableTypeLib* lib, UINT index, const TypeLibEntry& table)
        : lib_(lib), index_(index), table_(table), entry_(table.interfaces[index]) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return answer_interface(static_cast<ITypeInfo*>(this), riid, ppv, {IID_IUnknown, IID_ITypeInfo});
    }
    // These return fixed values, not counts; nothing here is ever freed by Release.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT GetTypeAttr(TYPEATTR** attr) override {
        if (!attr) return E_POINTER;
        *attr = new (std::nothrow) TYPEATTR{entry_.iid, table_.lcid, TKIND_DISPATCH,
                                            static_cast<WORD>(entry_.properties.size() * 2), table_.major, table_.minor,
                                            static_cast<WORD>(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION |
                                                              TYPEFLAG_FDISPATCHABLE)};
        return *attr ? S_OK : E_OUTOFMEMORY;
    }
    // The delete pairs with the new in GetTypeAttr.
    void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

    HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override {
        if (!desc) return E_POINTER;
        *desc = nullptr;
        // Even indices are gets and odd indices are puts of property index/2. For example, index 5
        // is the put of property 2, which takes one parameter.
        if (index / 2 >= entry_.properties.size()) return TYPE_E_ELEMENTNOTFOUND;
        const PropertyEntry& p = entry_.properties[index / 2];
        bool get = index % 2 == 0;
        *desc = new (std::nothrow) FUNCDESC{p.dispid, get ? INVOKE_PROPERTYGET : INVOKE_PROPERTYPUT,
                                            static_cast<SHORT>(get ? 0 : 1), p.type};
        return *desc ? S_OK : E_OUTOFMEMORY;
    }
    void ReleaseFuncDesc(FUNCDESC* desc) override { delete desc; }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        if (!names || !ids) return E_POINTER;
        if (count == 0) return E_INVALIDARG;
        HRESULT hr = S_OK;
        ids[0] = MEMBERID_NIL;
        for (const PropertyEntry& p : entry_.properties)
            if (names[0] && same_name(names[0], p.name)) ids[0] = p.dispid;
        if (ids[0] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
        // Property functions take no named parameters.
        for (UINT i = 1; i < count; ++i) {
            // Any extra name fails, so a call with count above 1 returns DISP_E_UNKNOWNNAME even
            // when the member itself was found.
            ids[i] = MEMBERID_NIL;
            hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) override {
        const wchar_t* n = nullptr;
        const wchar_t* d = nullptr;
        // MEMBERID_NIL asks for the interface's own name and help rather than a member's.
        if (id == MEMBERID_NIL) {
            n = entry_.name;
            d = entry_.help;
        } else {
            for (const PropertyEntry& p : entry_.properties)
                if (p.dispid == id) {
                    n = p.name;
                    d = p.help;
                    break;
                }
            if (!n) return TYPE_E_ELEMENTNOTFOUND;
        }
        if (help_context) *help_context = 0;
        if (help_file) *help_file = nullptr;
        if (text_out(n, name) != S_OK) return E_OUTOFMEMORY;
        if (text_out(d, doc) != S_OK) {
            // When the second string cannot be allocated, the first is freed, so nothing leaks on
            // failure.
            if (name) SysFreeString(*name);
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override;

private:
    TableTypeLib* lib_;
    UINT index_;
    // Both references point into the caller's table, which must outlive this object.
    const TypeLibEntry& table_;
    const InterfaceEntry& entry_;
};

class TableTypeLib final : public ITypeLib {
public:
    explicit TableTypeLib(const TypeLibEntry& table) : table_(table) {
        // One type info is made per interface, and its position matches the table's order.
        for (UINT i = 0; i < table.interfaces.size(); ++i) infos_.push_back(std::make_unique<TableTypeInfo>(this, i, table));
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return answer_interface(static_cast<ITypeLib*>(this), riid, ppv, {IID_IUnknown, IID_ITypeLib});
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    UINT GetTypeInfoCount() override { return static_cast<UINT>(infos_.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = index < infos_.size() ? infos_[index].get() : nullptr;
        return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        for (UINT i = 0; i < table_.interfaces.size(); ++i)
            if (table_.interfaces[i].iid == guid) *info = infos_[i].get();
        return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** attr) override {
        if (!attr) return E_POINTER;
        *attr = new (std::nothrow) TLIBATTR{table_.libid, table_.lcid, SYS_WIN64, table_.major, table_.minor, 0};
        return *attr ? S_OK : E_OUTOFMEMORY;
    }
    void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) override {
        // Index -1 asks for the library's own documentation.
        if (index == -1) {
            if (help_context) *help_context = 0;
            if (help_file) *help_file = nullptr;
            if (text_out(table_.name, name) != S_OK) return E_OUTOFMEMORY;
            if (text_out(table_.help, doc) != S_OK) {
                if (name) SysFreeString(*name);
                return E_OUTOFMEMORY;
            }
            return S_OK;
        }
        if (index < 0 || static_cast<size_t>(index) >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
        // Any other index is answered by that interface's own documentation.
        return infos_[static_cast<size_t>(index)]->GetDocumentation(MEMBERID_NIL, name, doc, help_context, help_file);
    }

private:
    const TypeLibEntry& table_;
    std::vector<std::unique_ptr<TableTypeInfo>> infos_;
};

HRESULT TableTypeInfo::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
    if (!lib) return E_POINTER;
    *lib = lib_;
    if (index) *index = index_;
    return S_OK;
}

}  // namespace

ITypeLib* type_library(const TypeLibEntry& table) {
    static std::mutex lock;
    // Libraries are cached by the table's address, so equal tables at different addresses get
    // separate libraries. Entries are never removed, so returned pointers stay valid for the
    // process.
    static std::map<const TypeLibEntry*, std::unique_ptr<TableTypeLib>> libraries;
    std::lock_guard guard(lock);
    auto& lib = libraries[&table];
    // The library is built only on the first request for a table, under the lock.
    if (!lib) lib = std::make_unique<TableTypeLib>(table);
    return lib.get();
}

HRESULT type_info_of(const TypeLibEntry& table, REFIID iid, ITypeInfo** info) {
    // An IID not in the table gives TYPE_E_ELEMENTNOTFOUND with a null info.
    return type_library(table)->GetTypeInfoOfGuid(iid, info);
}

}  // namespace platform::com
