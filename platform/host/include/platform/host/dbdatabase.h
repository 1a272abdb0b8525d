#pragma once
// The drawing database: the object slots by handle, the symbol tables, the named object
// dictionary and the header variables stored in the drawing; plus the working-database accessor
// through which plug-ins and the editor reach the current drawing.
#include "platform/host/dbmain.h"
#include "platform/result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AcDbBlockTable;
class AcDbLayerTable;
class AcDbTextStyleTable;
class AcDbLinetypeTable;
class AcDbRegAppTable;
class AcDbSymbolTable;
class AcDbDictionary;

/// One header variable as stored: its name ("$INSUNITS") and value tags.
struct HostHeaderVar {
    std::string name;
    std::vector<DxfTag> tags;
};

class AcDbDatabase : public AcRxObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbDatabase);
    /// With buildDefaultDrawing, a new empty drawing in millimetres with the standard tables,
    /// layer "0", style "Standard", model and paper space; otherwise an empty shell to read into.
    explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    ~AcDbDatabase() override;
    AcDbDatabase(const AcDbDatabase&) = delete;
    AcDbDatabase& operator=(const AcDbDatabase&) = delete;

    Acad::ErrorStatus getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& t, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getLinetypeTable(AcDbLinetypeTable*& t, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& t, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& t, AcDb::OpenMode mode) { return getBlockTable(t, mode); }
    Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& t, AcDb::OpenMode mode) { return getLayerTable(t, mode); }
    Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& t, AcDb::OpenMode mode) { return getTextStyleTable(t, mode); }
    Acad::ErrorStatus getSymbolTable(AcDbLinetypeTable*& t, AcDb::OpenMode mode) { return getLinetypeTable(t, mode); }
    Acad::ErrorStatus getSymbolTable(AcDbRegAppTable*& t, AcDb::OpenMode mode) { return getRegAppTable(t, mode); }
    AcDbObjectId blockTableId() const;
    AcDbObjectId layerTableId() const;
    AcDbObjectId textStyleTableId() const;
    AcDbObjectId linetypeTableId() const;
    AcDbObjectId regAppTableId() const;
    AcDbObjectId byLayerLinetype() const;
    AcDbObjectId continuousLinetype() const;
    AcDbObjectId layerZero() const;
    AcDbObjectId modelSpaceId() const;
    AcDbObjectId paperSpaceId() const;
    AcDbObjectId currentSpaceId() const { return modelSpaceId(); }

    Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& d, AcDb::OpenMode mode = AcDb::kForRead);
    AcDbObjectId namedObjectsDictionaryId() const;
    Acad::ErrorStatus getGroupDictionary(AcDbDictionary*& d, AcDb::OpenMode mode = AcDb::kForRead);
    AcDbObjectId groupDictionaryId() const;

    /// Gives a new object a handle and slot; the caller sets its owner. eAlreadyInDb if it has one.
    Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* obj);
    Acad::ErrorStatus addAcDbObject(AcDbObject* obj) { AcDbObjectId id; return addAcDbObject(id, obj); }
    /// The id of handle `h`; with createIfNotFound an empty slot is made for a handle not yet seen.
    Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& h,
                                      std::uint32_t reserved = 0);
    std::int32_t approxNumObjects() const;
    AcDbHandle handseed() const;

    // Header variables kept in the drawing.
    AcDbObjectId clayer() const;
    Acad::ErrorStatus setClayer(AcDbObjectId layerId);
    AcDbObjectId textstyle() const;
    Acad::ErrorStatus setTextstyle(AcDbObjectId styleId);
    AcDbObjectId celtype() const;
    AcCmColor cecolor() const;
    Acad::ErrorStatus setCecolor(const AcCmColor& c);
    std::int16_t luprec() const;
    Acad::ErrorStatus setLuprec(std::int16_t v);
    std::int16_t lunits() const;
    AcDb::UnitsValue insunits() const;
    Acad::ErrorStatus setInsunits(AcDb::UnitsValue u);
    double thickness() const;
    Acad::ErrorStatus setThickness(double v);
    double elevation() const;
    Acad::ErrorStatus setElevation(double v);
    double textsize() const;
    Acad::ErrorStatus setTextsize(double v);
    double ltscale() const;
    std::int16_t attmode() const;
    /// PROXYGRAPHICS: 1 (the default) saves plug-in entities with the graphics other programs show
    /// for them, 0 without; eInvalidInput for other values.
    std::int16_t saveproxygraphics() const;
    Acad::ErrorStatus setSaveproxygraphics(std::int16_t v);

    /// Writes the drawing as DXF (temporary file, renamed over `fileName` when complete).
    Acad::ErrorStatus saveAs(const ACHAR* fileName);
    /// As saveAs; with `bakAndRename` an existing `fileName` is kept beside it with the extension
    /// ".bak" (replacing an older one), renamed only once the new file is complete.
    Acad::ErrorStatus saveAs(const ACHAR* fileName, bool bakAndRename);
    Acad::ErrorStatus dxfOut(const ACHAR* fileName, int precision = 16, int dwgVer = 0, bool saveThumbnailImage = false);
    /// Replaces this database's contents with a DXF file (only on an empty shell: eInvalidContext).
    Acad::ErrorStatus readDxfFile(const ACHAR* fileName);
    Acad::ErrorStatus dxfIn(const ACHAR* fileName) { return readDxfFile(fileName); }
    /// A new database holding copies of `ids` (entities of this one) in its model space, moved so
    /// that `basePoint` lands on the origin.
    Acad::ErrorStatus wblock(AcDbDatabase*& out, const AcDbObjectIdArray& ids, const AcGePoint3d& basePoint);
    /// A new database that is a copy of the whole drawing, handles included.
    Acad::ErrorStatus wblock(AcDbDatabase*& out);
    /// Copies the entities `ids` of another database into the block `owner` of this one (its
    /// model space, say), appending the copies' ids to `clones` in the order of `ids`. A layer a
    /// copy names that this drawing lacks is made (colour and state of the source's layer); layers
    /// it has already are kept as they are (duplicate records ignored). Ids that do not open as
    /// entities are skipped. eOk, or the status of a failure to open `owner`.
    Acad::ErrorStatus wblockCloneObjects(const AcDbObjectIdArray& ids, AcDbObjectId owner, AcDbObjectIdArray& clones);

    // Our own.
    struct Impl;
    Impl& host_impl() { return *impl_; }
    const Impl& host_impl() const { return *impl_; }
    /// The header variable `name` ("$LUPREC"), or null.
    const HostHeaderVar* host_header(const std::string& name) const;
    /// Sets or adds a header variable with one value tag.
    void host_set_header(const std::string& name, int code, const std::string& value);
    /// Last message of a failed read or save (file, line, what).
    const std::string& host_last_error() const;
    /// A number no other database of the process has had, even at the same address: data kept
    /// per drawing is keyed by it.
    std::uint64_t host_serial() const { return serial_; }

private:
    std::unique_ptr<Impl> impl_;
    std::uint64_t serial_ = 0;
};

class AcDbHostApplicationServices {
public:
    AcDbDatabase* workingDatabase() const { return working_; }
    void setWorkingDatabase(AcDbDatabase* db) { working_ = db; }

private:
    AcDbDatabase* working_ = nullptr;
};
AcDbHostApplicationServices* acdbHostApplicationServices();
