#pragma once
// Named values of the building-services entities: typed values under ANSI (GBK) keys, passed in
// and out through the 32-byte record TNamedValue.
#include "platform/host/dbid.h"

#include <cstdint>
#include <map>
#include <string>

/// Type codes of a named value (the VARIANT kinds they mirror).
enum TNamedValueType : std::int32_t {
    kNvEmpty = 0,
    kNvInteger = 3,
    kNvReal = 5,
    kNvText = 8,
    kNvObjectId = 19,
    kNvPoint = 0x4005,
    kNvVector = 0x4007,
};

/// The record a named value travels in (32 bytes):
///   0..3   type code (TNamedValueType)
///   4..7   byte length of a written text including its terminator, else 0
///   8..31  the value: 32-bit integer, double, pointer to zero-terminated ANSI text, object id,
///          or x, y, z at 8, 16 and 24
/// An object id is pointer-sized here and so fills eight bytes rather than four.
struct TNamedValue {
    std::int32_t nType = kNvEmpty;
    std::int32_t nLength = 0;
    union {
        std::int32_t nVal;
        double dVal;
        const char* sVal;
        std::intptr_t idVal;  // AcDbObjectId::asOldId()
        double ptVal[3];
    };
    TNamedValue() : ptVal{0, 0, 0} {}

    AcDbObjectId GetId() const { return AcDbObjectId().setFromOldId(idVal); }
    void SetId(AcDbObjectId id) { idVal = id.asOldId(); }
};
static_assert(sizeof(TNamedValue) == 32, "TNamedValue keeps its 32-byte layout");

class CStringArray;
class CDWordArray;

/// How an HVAC entity presents one key to a property palette (GetNamedValueInfo). The caller
/// zeroes the flags and fills the pointers it wants answered; a null pointer asks nothing.
///   bShow, bEditable  the property is shown / may be edited
///   pStrings, pCookies  receive a value list: its texts and, beside them, the cookies
///   pValue  on a read (type code 0) receives a value the entity supplies instead of the stored
///           one; on a write (type code set) holds the new value, and the entity clears the type
///           code when it took the value over itself
/// Pointers are pointer-sized here, so the record is larger than five 32-bit fields.
struct TNamedValueInfo {
    std::int32_t bShow = 0;
    std::int32_t bEditable = 0;
    CStringArray* pStrings = nullptr;
    CDWordArray* pCookies = nullptr;
    TNamedValue* pValue = nullptr;
};

/// One stored value: texts and ids are kept by the store, not by the record that brought them.
struct TNamedValueSlot {
    std::int32_t type = kNvEmpty;
    std::int32_t integer = 0;
    double real = 0;
    std::string text;          // ANSI bytes
    AcDbObjectId id;
    std::wstring handle;       // an id read from a file, resolved on first use
    double xyz[3] = {0, 0, 0};
};

/// The named values of one entity, in key order.
class TNamedValueStore {
public:
    /// Fills `rec` (type and value; the length field is cleared) when `key` has a value and
    /// returns 1; else returns 0 and leaves `rec` as it was. A text read points into the store and stays valid
    /// until the key is written again. `db` resolves ids read from a file.
    int Get(const char* key, TNamedValue& rec, AcDbDatabase* db) const;
    /// Stores a copy of `rec` under `key` and returns 1; returns 0 and changes nothing for a null
    /// or empty key, a key or text that is not valid GBK, or an unknown type code. A null text
    /// pointer stores the empty text.
    int Set(const char* key, const TNamedValue& rec);
    bool Remove(const char* key) { return key && values_.erase(key) > 0; }
    const std::map<std::string, TNamedValueSlot>& Values() const { return values_; }
    std::map<std::string, TNamedValueSlot>& Values() { return values_; }

private:
    std::map<std::string, TNamedValueSlot> values_;
};
