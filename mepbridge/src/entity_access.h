#pragma once
// What every wrapper call shares: the entity classes found by name, the entity opened and closed
// within one call, the document lock of a put, the error object of a failed open, the standard
// display names and the value lists of the tray classes.
#include "class_table.h"

#include "mepcore/mep_entities.h"
#include "platform/host/docman.h"
#include "platform/host/opm.h"

#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace mepbridge {

inline constexpr DISPID kDispPScale = 0x300;
inline constexpr DISPID kDispLRotation = 0x301;
/// The tray classes' own category, "基本属性".
inline constexpr PROPCAT kBasicCategory = 1;
inline constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
inline constexpr double kRadiansPerDegree = std::numbers::pi / 180;

/// The class `name` of the host's "ClassDictionary", kept in `cache` once found; null (and
/// looked up again next time) while the dictionary has none.
AcRxClass* entity_class(AcRxClass*& cache, const wchar_t* name);
/// The entity class `cls` wraps (its ActiveXCLSID key), looked up as above.
AcRxClass* own_entity_class(const BridgeClass& cls);

/// The object of a 32-bit id, opened for the length of one call as an object of class `cls` (or
/// derived): an object of another class is closed again and the open fails with
/// eNotThatKindOfClass. At the end the object is closed, or deleted when it is not in a database.
class EntityOpen {
public:
    EntityOpen(std::int32_t id, AcRxClass* cls, AcDb::OpenMode mode, bool open_erased);
    ~EntityOpen();
    EntityOpen(const EntityOpen&) = delete;
    EntityOpen& operator=(const EntityOpen&) = delete;

    explicit operator bool() const { return object_ != nullptr; }
    Acad::ErrorStatus status() const { return status_; }
    template <class T>
    T* as() const {
        return static_cast<T*>(object_);
    }

private:
    AcDbObject* object_ = nullptr;
    Acad::ErrorStatus status_ = Acad::eOk;
};

/// The document lock of a put, held for the call; false when the lock was not had.
class EntityLock {
public:
    explicit EntityLock(std::int32_t id);
    explicit operator bool() const { return lock_.lockStatus() == Acad::eOk; }

private:
    AcAxDocLock lock_;
};

/// Makes the error object of a failed lock or open of a tray class: the class interface's IID,
/// the class's versioned ProgID as source and "Failed to open object."; returns E_FAIL.
HRESULT report_failed_open(const BridgeClass& cls);
/// Makes an error object for the class with `text` and returns `hr`.
HRESULT report_error(const BridgeClass& cls, HRESULT hr, const std::wstring& text);

/// A new BSTR of `text` in `*out`; E_OUTOFMEMORY when it cannot be made.
HRESULT bstr_out(const std::wstring& text, BSTR* out);

// Named values of the tray entities as the tray wrappers read them.
/// The number under `key` as the type it came back with; 0 when it holds no number.
double named_number(const TDbMepEntity* e, const char* key);
/// The z of the point under `key`; 0 when it holds none.
double named_z(const TDbMepEntity* e, const char* key);
/// The text under `key` (GBK) as a wide string; empty when it holds none.
std::wstring named_text(const TDbMepEntity* e, const char* key);
/// Stores `text` under `key` as GBK; E_INVALIDARG with an error naming `display` when GBK cannot
/// hold it or the entity refuses it.
HRESULT put_named_text(const BridgeClass& cls, TDbMepEntity* e, const char* key, const std::wstring& display,
                       const std::wstring& text);
/// "槽式桥架" for 0, "盘式桥架" for 1, "梯式桥架" for any other style code.
const wchar_t* tray_style_name(double code);
/// The code of a style name; 0 for a text outside the list.
int tray_style_code(const std::wstring& name);

/// The name all classes give DISPID 0x300, 0x301 and the host's standard entity properties
/// (0x500 to 0x515), else null.
const wchar_t* standard_display_name(DISPID id);

// Value lists. Strings are BSTRs in task memory, cookies beside them; the caller owns both.
/// A list of `items`, each text with its cookie; E_OUTOFMEMORY (nothing handed out) when memory
/// runs short.
HRESULT fill_list(const std::vector<std::pair<std::wstring, DWORD>>& items, CALPOLESTR* strings, CADWORD* cookies);
/// "是" (cookie 1), "否" (0).
HRESULT yes_no_strings(CALPOLESTR* strings, CADWORD* cookies);
/// "是" for any cookie but 0.
HRESULT yes_no_value(DWORD cookie, VARIANT* value);
/// "槽式桥架" 0, "盘式桥架" 1, "梯式桥架" 2.
HRESULT tray_style_strings(CALPOLESTR* strings, CADWORD* cookies);
/// Any cookie above 1 is "梯式桥架".
HRESULT tray_style_value(DWORD cookie, VARIANT* value);
/// "单臂" (cookie 1), "双臂" (0): the arm types of a support.
HRESULT arm_type_strings(CALPOLESTR* strings, CADWORD* cookies);
/// `text` as a VT_BSTR value (VT_ERROR with E_OUTOFMEMORY when it cannot be made).
HRESULT text_value(const wchar_t* text, VARIANT* value);
/// The text styles of the working drawing in table order, each with its 32-bit id as cookie;
/// false when the table cannot be read.
bool text_style_strings(CALPOLESTR* strings, CADWORD* cookies);
/// The name of the text style whose 32-bit id is `cookie`, as VT_BSTR; false when the id
/// names no text style.
bool text_style_value(DWORD cookie, VARIANT* value);
/// The same lookup by object id, as a plain BSTR.
bool text_style_name(AcDbObjectId style, BSTR* name);

}  // namespace mepbridge
