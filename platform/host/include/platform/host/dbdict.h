#pragma once
// Dictionaries (the named object dictionary and its children) and groups of entities.
#include "platform/host/dbmain.h"

#include <string>
#include <utility>
#include <vector>

class AcDbDictionaryIterator;
class AcDbDictionary : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbDictionary);
    Acad::ErrorStatus getAt(const ACHAR* key, AcDbObject*& obj, AcDb::OpenMode mode) const;
    Acad::ErrorStatus getAt(const ACHAR* key, AcDbObjectId& id) const;
    Acad::ErrorStatus nameAt(AcDbObjectId id, ACHAR*& key) const;
    bool has(const ACHAR* key) const;
    bool has(AcDbObjectId id) const;
    std::uint32_t numEntries() const { return static_cast<std::uint32_t>(entries_.size()); }
    /// Stores `obj` under `key`, adding it to this dictionary's database when it is new
    /// (it stays open). An existing entry of that key is erased and replaced.
    Acad::ErrorStatus setAt(const ACHAR* key, AcDbObject* obj, AcDbObjectId& id);
    Acad::ErrorStatus remove(const ACHAR* key);
    Acad::ErrorStatus remove(const ACHAR* key, AcDbObjectId& id);
    Acad::ErrorStatus remove(AcDbObjectId id);
    AcDbDictionaryIterator* newIterator() const;
    bool isTreatElementsAsHard() const { return hard_owner_; }
    void setTreatElementsAsHard(bool v) { hard_owner_ = v; }

    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    const std::vector<std::pair<std::wstring, AcDbObjectId>>& host_entries() const { return entries_; }
    /// Adds an entry without opening anything (loading).
    void host_put(const std::wstring& key, AcDbObjectId id);

private:
    std::vector<std::pair<std::wstring, AcDbObjectId>> entries_;
    bool hard_owner_ = false;
    std::int16_t merge_style_ = 1;
    bool has_merge_style_ = false;
    bool soft_ = true;   // 350 soft owner entries vs 360 hard
};

class AcDbDictionaryIterator {
public:
    const ACHAR* name() const;
    AcDbObjectId objectId() const;
    Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode);
    bool next();
    bool done() const;
    explicit AcDbDictionaryIterator(std::vector<std::pair<std::wstring, AcDbObjectId>> e) : e_(std::move(e)) {}

private:
    std::vector<std::pair<std::wstring, AcDbObjectId>> e_;
    size_t pos_ = 0;
};

/// A group of entities, kept in the ACAD_GROUP dictionary; unnamed groups get "*A<n>" names.
class AcDbGroup : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbGroup);
    explicit AcDbGroup(const ACHAR* description = nullptr, bool selectable = true);
    Acad::ErrorStatus append(AcDbObjectId id);
    Acad::ErrorStatus append(const AcDbObjectIdArray& ids);
    Acad::ErrorStatus remove(AcDbObjectId id);
    bool has(const AcDbEntity* ent) const;
    std::uint32_t numEntities() const;
    std::uint32_t allEntityIds(AcDbObjectIdArray& ids) const;
    const ACHAR* description() const { return description_.c_str(); }
    Acad::ErrorStatus setDescription(const ACHAR* d) { description_ = d ? d : L""; return Acad::eOk; }
    bool isSelectable() const { return selectable_; }
    Acad::ErrorStatus setSelectable(bool v) { selectable_ = v; return Acad::eOk; }
    bool isAnonymous() const { return anonymous_; }
    Acad::ErrorStatus setAnonymous() { anonymous_ = true; return Acad::eOk; }

    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    std::wstring description_;
    bool selectable_ = true;
    bool anonymous_ = false;
    std::vector<AcDbObjectId> ids_;
};

/// Adds `group` to the database's group dictionary as an unnamed group ("*A1", "*A2"...).
Acad::ErrorStatus host_add_unnamed_group(AcDbDatabase* db, AcDbGroup* group, AcDbObjectId& id);
