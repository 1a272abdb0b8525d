// Dictionaries and groups.
#include "platform/host/dbdict.h"

#include "database_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cwchar>

// Stores dictionaries as ordered (key, id) pairs and groups as ordered lists of member ids.
// Dictionary keys match without regard to case, and lookups skip erased objects. setAt adds a new
// object to the database when needed, makes the dictionary its owner, and erases any other object
// the key held. DXF reading rebuilds entries from pairs of key and handle. DXF writing leaves out
// missing or erased objects, for dictionaries and groups alike. host_add_unnamed_group files a
// group under the first free "*A<n>" key in the group dictionary.
HOST_RX_DEFINE(AcDbDictionary, AcDbObject, 0, 0, 0, L"DICTIONARY", nullptr, []() -> AcRxObject* { return new AcDbDictionary(); })
HOST_RX_DEFINE(AcDbGroup, AcDbObject, 0, 0, 0, L"GROUP", nullptr, []() -> AcRxObject* { return new AcDbGroup(); })

namespace {
std::wstring wide(const std::string& s) { return platform::win::widen(s); }
}

// Returns the first entry whose key matches without regard to case and whose object is not erased.
// An erased entry is passed over, so a later entry with the same key can still match.
Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObjectId& id) const {
    id.setNull();
    if (!key) return Acad::eInvalidKey;
    for (const auto& [k, v] : entries_)
        if (wcscasecmp(k.c_str(), key) == 0 && !v.isErased()) { id = v; return Acad::eOk; }
    return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObject*& obj, AcDb::OpenMode mode) const {
    obj = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(key, id);
    return es == Acad::eOk ? acdbOpenObject(obj, id, mode) : es;
}
// Matches erased objects too. The key returned is a copy that the caller owns.
Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, ACHAR*& key) const {
    key = nullptr;
    for (const auto& [k, v] : entries_)
        if (v == id) { key = host_strdup(k.c_str()); return Acad::eOk; }
    return Acad::eKeyNotFound;
}
bool AcDbDictionary::has(const ACHAR* key) const { AcDbObjectId id; return getAt(key, id) == Acad::eOk; }
// Unlike has(key), this also counts entries whose object is erased.
bool AcDbDictionary::has(AcDbObjectId id) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.second == id; });
}
// Appends without checking for duplicates or write state.
void AcDbDictionary::host_put(const std::wstring& key, AcDbObjectId id) { entries_.emplace_back(key, id); }

Acad::ErrorStatus AcDbDictionary::setAt(const ACHAR* key, AcDbObject* obj, AcDbObjectId& id) {
    if (!key || !*key) return Acad::eInvalidKey;
    if (!obj) return Acad::eNullObjectPointer;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    AcDbDatabase* db = database();
    if (!db) return Acad::eNotInDatabase;
    // An object not yet in a database is added to this dictionary's database first. The owner is
    // set in both cases.
    if (!obj->host_stub()) {
        Acad::ErrorStatus es = db->addAcDbObject(id, obj);
        if (es != Acad::eOk) return es;
    } else {
        id = obj->objectId();
    }
    obj->setOwnerId(objectId());
    for (auto& [k, v] : entries_) {
        if (wcscasecmp(k.c_str(), key) != 0) continue;
        // Putting a different object under an existing key erases the old one if it can be opened
        // for write. Putting the same object again erases nothing. The key keeps its stored case.
        if (v != id) {
            AcDbObject* old = nullptr;
            if (acdbOpenObject(old, v, AcDb::kForWrite) == Acad::eOk) { old->erase(); old->close(); }
        }
        v = id;
        return Acad::eOk;
    }
    entries_.emplace_back(key, id);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key) { AcDbObjectId id; return remove(key, id); }
// Only the first matching entry is removed. The object itself is not erased.
Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key, AcDbObjectId& id) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (key && wcscasecmp(it->first.c_str(), key) == 0) {
            id = it->second;
            entries_.erase(it);
            return Acad::eOk;
        }
    return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcDbDictionary::remove(AcDbObjectId id) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->second == id) { entries_.erase(it); return Acad::eOk; }
    return Acad::eKeyNotFound;
}
AcDbDictionaryIterator* AcDbDictionary::newIterator() const { return new AcDbDictionaryIterator(entries_); }

Acad::ErrorStatus AcDbDictionary::dxfInFields(AcDbDxfFiler* f) {
    entries_.clear();
    std::wstring key;
    bool have_key = false;
    // Entries come as a group 3 key followed by a 350 (soft) or 360 (hard) handle. For example, 3
    // "A" then 350 "1F" adds a soft entry for A. A handle without a pending key fails, and each
    // key is used once.
    while (const DxfTag* t = f->next_tag()) {
        std::int64_t v;
        switch (t->code) {
        case 100: break;
        case 280: if (host_parse_int(t->value, v)) hard_owner_ = v != 0; break;
        case 281: if (host_parse_int(t->value, v)) { merge_style_ = static_cast<std::int16_t>(v); has_merge_style_ = true; } break;
        case 3: key = wide(t->value); have_key = true; break;
        case 350:
        case 360:
            if (!have_key) return Acad::eBadDxfSequence;
            // The last entry read sets `soft_`, and the writer uses that one code for every entry.
            soft_ = t->code == 350;
            entries_.emplace_back(key, f->id_from_handle(t->value));
            have_key = false;
            break;
        default: break;
        }
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbDictionary::dxfOutFields(AcDbDxfFiler* f) const {
    f->writeString(100, L"AcDbDictionary");
    if (hard_owner_) f->writeInt16(280, 1);
    if (has_merge_style_) f->writeInt16(281, merge_style_);
    for (const auto& [k, v] : entries_) {
        if (!v.isValid() || v.isErased()) continue;
        f->writeString(3, k);
        f->writeObjectId(soft_ ? 350 : 360, v);
    }
    return f->filerStatus();
}

const ACHAR* AcDbDictionaryIterator::name() const { return done() ? nullptr : e_[pos_].first.c_str(); }
AcDbObjectId AcDbDictionaryIterator::objectId() const { return done() ? AcDbObjectId() : e_[pos_].second; }
Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& obj, AcDb::OpenMode mode) {
    obj = nullptr;
    if (done()) return Acad::eInvalidIndex;
    return acdbOpenObject(obj, e_[pos_].second, mode);
}
// Returns whether an entry remains to be read after the step.
bool AcDbDictionaryIterator::next() { if (!done()) ++pos_; return !done(); }
bool AcDbDictionaryIterator::done() const { return pos_ >= e_.size(); }

AcDbGroup::AcDbGroup(const ACHAR* description, bool selectable)
    : description_(description ? description : L""), selectable_(selectable) {}
// A null id is refused before the write check, and a member already in the group is refused as
// well.
Acad::ErrorStatus AcDbGroup::append(AcDbObjectId id) {
    if (id.isNull()) return Acad::eNullObjectId;
    assertWriteEnabled();
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return Acad::eAlreadyInGroup;
    ids_.push_back(id);
    return Acad::eOk;
}
// Duplicates are skipped. Any other error stops the loop, and ids appended before it stay in the
// group.
Acad::ErrorStatus AcDbGroup::append(const AcDbObjectIdArray& ids) {
    for (const AcDbObjectId& id : ids) {
        Acad::ErrorStatus es = append(id);
        if (es != Acad::eOk && es != Acad::eAlreadyInGroup) return es;
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbGroup::remove(AcDbObjectId id) {
    auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) return Acad::eNotInGroup;
    assertWriteEnabled();
    ids_.erase(it);
    return Acad::eOk;
}
bool AcDbGroup::has(const AcDbEntity* ent) const {
    return ent && std::find(ids_.begin(), ids_.end(), reinterpret_cast<const AcDbObject*>(ent)->objectId()) != ids_.end();
}
// Counts only members that exist and are not erased, so the count can be lower than the number of
// stored ids.
std::uint32_t AcDbGroup::numEntities() const {
    return static_cast<std::uint32_t>(std::count_if(ids_.begin(), ids_.end(), [](const AcDbObjectId& id) { return id.isValid() && !id.isErased(); }));
}
std::uint32_t AcDbGroup::allEntityIds(AcDbObjectIdArray& ids) const {
    ids.removeAll();
    for (const AcDbObjectId& id : ids_)
        if (id.isValid() && !id.isErased()) ids.append(id);
    return static_cast<std::uint32_t>(ids.length());
}
// Members are read from 340 handles in file order. An unparsable 70 or 71 leaves its flag as it
// was.
Acad::ErrorStatus AcDbGroup::dxfInFields(AcDbDxfFiler* f) {
    ids_.clear();
    while (const DxfTag* t = f->next_tag()) {
        std::int64_t v;
        switch (t->code) {
        case 300: description_ = wide(t->value); break;
        case 70: if (host_parse_int(t->value, v)) anonymous_ = v != 0; break;
        case 71: if (host_parse_int(t->value, v)) selectable_ = v != 0; break;
        case 340: ids_.push_back(f->id_from_handle(t->value)); break;
        default: break;
        }
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbGroup::dxfOutFields(AcDbDxfFiler* f) const {
    f->writeString(100, L"AcDbGroup");
    f->writeString(300, description_);
    // The flags are always written, even when they are zero.
    f->writeInt16(70, anonymous_ ? 1 : 0);
    f->writeInt16(71, selectable_ ? 1 : 0);
    for (const AcDbObjectId& id : ids_)
        if (id.isValid() && !id.isErased()) f->writeObjectId(340, id);
    return f->filerStatus();
}

Acad::ErrorStatus host_add_unnamed_group(AcDbDatabase* db, AcDbGroup* group, AcDbObjectId& id) {
    if (!db || !group) return Acad::eInvalidInput;
    AcDbDictionary* groups = nullptr;
    Acad::ErrorStatus es = db->getGroupDictionary(groups, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    int n = 1;
    wchar_t key[32];
    // Tries *A1, *A2 and so on until a key is free. has(key) ignores erased entries, so the key of
    // an erased group can be used again.
    do { std::swprintf(key, 32, L"*A%d", n++); } while (groups->has(key));
    group->setAnonymous();
    es = groups->setAt(key, group, id);
    // The group dictionary is closed whether or not setAt succeeded.
    groups->close();
    return es;
}
