#pragma once
// Symbol tables and their records: blocks, layers, text styles, linetypes, registered
// applications; other tables (viewports, views, UCS, dimension styles) keep their records as read.
#include "platform/host/dbmain.h"

#include <string>
#include <unordered_map>
#include <vector>

#define ACDB_MODEL_SPACE L"*Model_Space"
#define ACDB_PAPER_SPACE L"*Paper_Space"

class AcDbSymbolTableRecord : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord);
    /// A heap copy of the name (free with acutDelBuffer).
    Acad::ErrorStatus getName(ACHAR*& name) const;
    /// The name, valid while the record is open.
    Acad::ErrorStatus getName(const ACHAR*& name) const;
    /// eInvalidSymbolTableName for an empty name or one with <>/\":;?*|,=` characters.
    Acad::ErrorStatus setName(const ACHAR* name);
    const std::wstring& name() const { return name_; }
    bool isDependent() const { return (flags_ & 16) != 0; }
    std::int16_t host_flags() const { return flags_; }
    void host_set_flags(std::int16_t f) { flags_ = f; }

    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    /// Reads one record-specific tag; false leaves it to the residual tags kept for writing back.
    virtual bool read_record_tag(const DxfTag&, AcDbDxfFiler*) { return false; }
    virtual void write_record_tags(AcDbDxfFiler*) const {}
    virtual const ACHAR* record_subclass() const { return nullptr; }
    std::int16_t flags_ = 0;

private:
    std::wstring name_;
    std::vector<DxfTag> residual_;   // tags we do not model, written back after ours
};

class AcDbBlockTableRecordIterator;
class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord);
    AcDbBlockTableRecord();
    /// Adds a new entity: it gets an id in this record's database and this record as owner,
    /// and stays open for write. eNoDatabase-like eNotInDatabase when the record is not in one.
    Acad::ErrorStatus appendAcDbEntity(AcDbEntity* ent);
    Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent);
    Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning = true,
                                  bool skipDeleted = true) const;
    AcGePoint3d origin() const { return origin_; }
    Acad::ErrorStatus setOrigin(const AcGePoint3d& p) { assertWriteEnabled(); origin_ = p; return Acad::eOk; }
    bool hasAttributeDefinitions() const;
    bool isAnonymous() const { return (flags_ & 1) != 0; }
    bool isLayout() const;
    const ACHAR* comments() const { return comments_.c_str(); }
    Acad::ErrorStatus setComments(const ACHAR* c) { comments_ = c ? c : L""; return Acad::eOk; }

    // Our own: the entity list in drawing order, the layout and the BLOCK/ENDBLK objects.
    const std::vector<AcDbObjectId>& host_entities() const { return entities_; }
    std::vector<AcDbObjectId>& host_entities() { return entities_; }
    AcDbObjectId host_layout() const { return layout_; }
    void host_set_layout(AcDbObjectId id) { layout_ = id; }
    AcDbHandle host_begin_handle, host_end_handle;
    std::vector<DxfTag> host_begin_extra;   // BLOCK entity tags past the name (xref path...)
    std::int16_t host_block_flags = 0;       // BLOCK group 70

protected:
    bool read_record_tag(const DxfTag& t, AcDbDxfFiler* f) override;
    void write_record_tags(AcDbDxfFiler* f) const override;
    const ACHAR* record_subclass() const override { return L"AcDbBlockTableRecord"; }

private:
    AcGePoint3d origin_;
    std::wstring comments_;
    std::vector<AcDbObjectId> entities_;
    AcDbObjectId layout_;
};

class AcDbBlockTableRecordIterator {
public:
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
    Acad::ErrorStatus getEntity(AcDbEntity*& ent, AcDb::OpenMode mode, bool openErased = false) const;
    // Our own.
    AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids, bool skipDeleted);

private:
    void skip(bool forward);
    std::vector<AcDbObjectId> ids_;
    std::ptrdiff_t pos_ = 0;
    bool skip_deleted_ = true;
};

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord);
    AcCmColor color() const { return color_; }
    void setColor(const AcCmColor& c) { assertWriteEnabled(); color_ = c; }
    bool isOff() const { return off_; }
    void setIsOff(bool v) { assertWriteEnabled(); off_ = v; }
    bool isFrozen() const { return (flags_ & 1) != 0; }
    Acad::ErrorStatus setIsFrozen(bool v) { assertWriteEnabled(); flags_ = v ? (flags_ | 1) : (flags_ & ~1); return Acad::eOk; }
    bool isLocked() const { return (flags_ & 4) != 0; }
    void setIsLocked(bool v) { assertWriteEnabled(); flags_ = v ? (flags_ | 4) : (flags_ & ~4); }
    bool isPlottable() const { return plot_; }
    Acad::ErrorStatus setIsPlottable(bool v) { assertWriteEnabled(); plot_ = v; return Acad::eOk; }
    const std::wstring& linetype_name() const { return linetype_; }
    void host_set_linetype(const std::wstring& n) { linetype_ = n; }
    AcDbObjectId linetypeObjectId() const;

protected:
    bool read_record_tag(const DxfTag& t, AcDbDxfFiler* f) override;
    void write_record_tags(AcDbDxfFiler* f) const override;
    const ACHAR* record_subclass() const override { return L"AcDbLayerTableRecord"; }

private:
    AcCmColor color_ = [] { AcCmColor c; c.setColorIndex(7); return c; }();
    bool off_ = false;
    bool plot_ = true;
    std::wstring linetype_ = L"Continuous";
};

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbTextStyleTableRecord);
    double textSize() const { return size_; }
    void setTextSize(double v) { size_ = v; }
    double xScale() const { return xscale_; }
    void setXScale(double v) { xscale_ = v; }
    double obliquingAngle() const { return oblique_; }
    void setObliquingAngle(double v) { oblique_ = v; }
    double priorSize() const { return prior_; }
    void setPriorSize(double v) { prior_ = v; }
    std::uint8_t flagBits() const { return gen_flags_; }
    void setFlagBits(std::uint8_t v) { gen_flags_ = v; }
    Acad::ErrorStatus fileName(const ACHAR*& name) const { name = file_.c_str(); return Acad::eOk; }
    Acad::ErrorStatus setFileName(const ACHAR* name) { file_ = name ? name : L""; return Acad::eOk; }
    Acad::ErrorStatus bigFontFileName(const ACHAR*& name) const { name = bigfont_.c_str(); return Acad::eOk; }
    Acad::ErrorStatus setBigFontFileName(const ACHAR* name) { bigfont_ = name ? name : L""; return Acad::eOk; }

protected:
    bool read_record_tag(const DxfTag& t, AcDbDxfFiler* f) override;
    void write_record_tags(AcDbDxfFiler* f) const override;
    const ACHAR* record_subclass() const override { return L"AcDbTextStyleTableRecord"; }

private:
    double size_ = 0, xscale_ = 1, oblique_ = 0, prior_ = 2.5;
    std::uint8_t gen_flags_ = 0;
    std::wstring file_ = L"txt", bigfont_;
};

class AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbLinetypeTableRecord);
    Acad::ErrorStatus comments(const ACHAR*& c) const { c = comments_.c_str(); return Acad::eOk; }
    Acad::ErrorStatus setComments(const ACHAR* c) { comments_ = c ? c : L""; return Acad::eOk; }

protected:
    bool read_record_tag(const DxfTag& t, AcDbDxfFiler* f) override;
    void write_record_tags(AcDbDxfFiler* f) const override;
    const ACHAR* record_subclass() const override { return L"AcDbLinetypeTableRecord"; }

private:
    std::wstring comments_;
    std::vector<DxfTag> pattern_;   // 72 onwards: alignment, dash count, length and dashes
};

class AcDbRegAppTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbRegAppTableRecord);

protected:
    const ACHAR* record_subclass() const override { return L"AcDbRegAppTableRecord"; }
};

class AcDbSymbolTableIterator;
class AcDbSymbolTable : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbSymbolTable);
    /// Finds a record by name, ignoring case as the host does.
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErased = false) const;
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode,
                            bool openErased = false) const;
    bool has(const ACHAR* name) const;
    bool has(AcDbObjectId id) const;
    /// Adds a new record (eDuplicateRecordName when the name exists, eInvalidSymbolTableName
    /// without one). The record stays open for write.
    Acad::ErrorStatus add(AcDbSymbolTableRecord* rec);
    Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* rec);
    Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& it, bool atBeginning = true,
                                  bool skipDeleted = true) const;

    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    // Our own: the table's DXF name (LAYER...), its records in file order and name lookup for
    // records that are kept as read (viewports, dimension styles...).
    const std::wstring& host_table_name() const { return table_name_; }
    void host_set_table_name(const std::wstring& n) { table_name_ = n; }
    const std::vector<AcDbObjectId>& host_records() const { return records_; }
    /// Appends a record that is already in the database (the loader's way in).
    void host_add_record(AcDbObjectId id);
    /// Files record `id` under its new name; its setName calls this with the name it had.
    void host_record_renamed(AcDbObjectId id, const std::wstring& old_name);
    std::vector<DxfTag> host_extra;   // table-header tags past group 70 (DIMSTYLE's 71/340...)

private:
    std::wstring table_name_;
    std::vector<AcDbObjectId> records_;
    // Records by case-folded name, in the order they came, so that a lookup costs the same in a
    // table of ten records as in one of a hundred thousand.
    std::unordered_map<std::wstring, std::vector<AcDbObjectId>> by_name_;
};

#define HOST_TYPED_TABLE(TABLE, RECORD)                                                           \
    class TABLE : public AcDbSymbolTable {                                                        \
    public:                                                                                       \
        ACRX_DECLARE_MEMBERS(TABLE);                                                              \
        using AcDbSymbolTable::getAt;                                                             \
        Acad::ErrorStatus getAt(const ACHAR* name, RECORD*& rec, AcDb::OpenMode mode,             \
                                bool openErased = false) const {                                  \
            rec = nullptr;                                                                        \
            AcDbObjectId id;                                                                      \
            Acad::ErrorStatus es = getAt(name, id, openErased);                                   \
            return es == Acad::eOk ? acdbOpenObject(rec, id, mode, openErased) : es;              \
        }                                                                                         \
    }
HOST_TYPED_TABLE(AcDbBlockTable, AcDbBlockTableRecord);
HOST_TYPED_TABLE(AcDbLayerTable, AcDbLayerTableRecord);
HOST_TYPED_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord);
HOST_TYPED_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord);
HOST_TYPED_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord);

class AcDbSymbolTableIterator {
public:
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
    Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode, bool openErased = false) const;
    AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipDeleted);

private:
    void skip(bool forward);
    std::vector<AcDbObjectId> ids_;
    std::ptrdiff_t pos_ = 0;
    bool skip_deleted_ = true;
};

/// Registers application `appName` in the working database (adds an APPID record when missing).
/// Returns RTNORM when added, RTERROR when it was there already or the name is invalid (as the host).
int acdbRegApp(const ACHAR* appName);
