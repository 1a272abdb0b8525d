// The named-value store of the building-services entities.
#include "mepcore/named_value.h"

#include "platform/host/dbdatabase.h"
#include "platform/win/codepage.h"

#include <cstring>

namespace {

// True when from_gbk gives a value for the text; Set refuses any key or text that fails this.
bool valid_gbk(const char* text) { return bool(platform::win::from_gbk(text)); }

}  // namespace

// Returns 0 and leaves rec untouched for a null key, an absent key or a slot typed kNvEmpty.
// Otherwise it clears nLength and ptVal before filling type and value, so the caller's leftovers
// never survive a read.
int TNamedValueStore::Get(const char* key, TNamedValue& rec, AcDbDatabase* db) const {
    if (!key) return 0;
    auto it = values_.find(key);
    if (it == values_.end() || it->second.type == kNvEmpty) return 0;
    const TNamedValueSlot& v = it->second;
    rec.nType = v.type;
    rec.nLength = 0;
    rec.ptVal[0] = rec.ptVal[1] = rec.ptVal[2] = 0;
    switch (v.type) {
    case kNvInteger: rec.nVal = v.integer; break;
    case kNvReal: rec.dVal = v.real; break;
    // The pointer is into the slot's own string, so it stays valid only until that slot is written
    // again.
    case kNvText: rec.sVal = v.text.c_str(); break;
    case kNvObjectId: {
        AcDbObjectId id = v.id;
        // A null id with a kept handle is looked up in db when one is given. A failed lookup
        // yields a null id, not an error.
        if (id.isNull() && !v.handle.empty() && db) {
            AcDbHandle h(v.handle.c_str());
            if (!h.isNull() && db->getAcDbObjectId(id, false, h) != Acad::eOk) id.setNull();
        }
        rec.SetId(id);
        break;
    }
    default:  // points and vectors
        std::memcpy(rec.ptVal, v.xyz, sizeof v.xyz);
        break;
    }
    return 1;
}

// Every refusal returns 0 before values_ is touched, so an existing value under key survives. A
// success replaces it.
int TNamedValueStore::Set(const char* key, const TNamedValue& rec) {
    if (!key || !*key || !valid_gbk(key)) return 0;
    TNamedValueSlot v;
    v.type = rec.nType;
    switch (rec.nType) {
    case kNvInteger: v.integer = rec.nVal; break;
    case kNvReal: v.real = rec.dVal; break;
    case kNvText:
        v.text = rec.sVal ? rec.sVal : "";
        if (!valid_gbk(v.text.c_str())) return 0;
        break;
    case kNvObjectId: v.id = rec.GetId(); break;
    case kNvPoint:
    case kNvVector: std::memcpy(v.xyz, rec.ptVal, sizeof v.xyz); break;
    default: return 0;
    }
    values_[key] = std::move(v);
    return 1;
}
