#pragma once
// The generic accessors of the HVAC classes: every one of their 106 properties reads and writes
// its entity's named value through these, the entity deciding first (GetNamedValueInfo) whether
// it supplies the value shown or takes over the value written. Each call opens the entity (erased
// ones too) and closes it again; a write holds the document lock.
#include "entity_access.h"
#include "hvac_table.h"

#include <optional>
#include <string>

namespace mepbridge {

/// The entity an HVAC object is bound to: its 32-bit id, whether it is opened as a
/// TDbHvacDimension (the dimension class) or as a TDbInterfacesObj (the other three), and the
/// object's class for error objects.
struct HvacEntityRef {
    const BridgeClass& cls;
    std::int32_t id;
    bool dimension;
};

/// How a read or write went.
enum class HvacOutcome {
    Done,     // a value was obtained; written or taken over
    NoValue,  // the entity has no value under the key; the store refused the write
    Failed,   // the document lock or the open failed (another class included)
};

/// Reads `key` into `rec`: the value the entity supplies, else the stored one. A text value is
/// also decoded into `*text` while the entity is open. `rec` is untouched unless Done.
HvacOutcome read_hvac_value(const HvacEntityRef& e, const char* key, TNamedValue& rec, std::wstring* text = nullptr);
/// Writes `rec` (type code and value) under `key`, unless the entity takes it over.
HvacOutcome write_hvac_value(const HvacEntityRef& e, const char* key, TNamedValue& rec);
/// GetNamedValueInfo on the entity opened for read; nullopt when it cannot be opened.
std::optional<int> hvac_info(const HvacEntityRef& e, const char* key, TNamedValueInfo& info);

/// 1 when a value was obtained into `*rec`, else 0.
int GetHvacValue(const HvacEntityRef& e, const char* key, TNamedValue* rec);
/// 1 when the value was written or taken over, else 0.
int PutHvacValue(const HvacEntityRef& e, const char* key, TNamedValue* rec);
/// The text under `key` as a new BSTR in `*out`; S_OK with `*out` untouched when the entity has
/// no text there; E_FAIL with "Failed to open object." when it cannot be opened.
HRESULT GetHvacText(const HvacEntityRef& e, const char* key, BSTR* out);
/// Writes `in` (null: the empty text) as GBK under `key`. E_INVALIDARG with an error naming
/// `palette_name` when GBK cannot hold it, E_FAIL with "Failed to open object." when the
/// document cannot be locked or the entity opened; nothing is written then.
HRESULT PutHvacText(const HvacEntityRef& e, const char* key, const wchar_t* palette_name, BSTR in);

/// The value of property `p` in `*out` (VT_I4, VT_R8, VT_BSTR or an array of three doubles);
/// S_OK with `*out` untouched when the entity has none; E_FAIL with the error object when the
/// entity cannot be opened.
HRESULT get_hvac_property(const HvacEntityRef& e, const HvacProperty& p, VARIANT* out);
/// Writes `in`, converted to the property's kind, as PutHvacValue does; a value that does not
/// convert gives its conversion error and writes nothing.
HRESULT put_hvac_property(const HvacEntityRef& e, const HvacProperty& p, const VARIANT& in);

}  // namespace mepbridge
