// The drawing's kernel configuration, model-space insertion and on-demand symbols.
#include "nexcore/drawing.h"
#include "nexcore/current_space.h"

#include "nexcore/kernel_globals.h"
#include "nexcore/guards.h"
#include "nexcore_internal.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/win/codepage.h"
#include "platform/win/support_files.h"

#include <cmath>
#include <filesystem>

namespace {
// The key of the configuration in the named-objects dictionary; it is also compared against a
// proxy's original DXF name.
constexpr const wchar_t* kConfigKey = L"VSK_DBCONFIG";
constexpr const wchar_t* kConfigSubclass = L"TDbConfig";
}  // namespace

// Defines TDbConfig's runtime-class members as a class derived from AcDbObject, with VSK_DBCONFIG
// as its DXF name.
ACRX_DXF_DEFINE_MEMBERS(TDbConfig, AcDbObject, 0, 0, 0, VSK_DBCONFIG, nexcore)

Acad::ErrorStatus TDbConfig::dwgInFields(AcDbDwgFiler* filer) {
    // The base fields come first. The reads below must keep dwgOutFields' order: 32-bit flags,
    // 16-bit mode, print scale, level.
    Acad::ErrorStatus es = AcDbObject::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    filer->readUInt32(&flags_);
    filer->readUInt16(&mode_);
    filer->readDouble(&pscale_);
    filer->readDouble(&level_);
    return filer->filerStatus();
}

Acad::ErrorStatus TDbConfig::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt32(flags_);
    filer->writeUInt16(mode_);
    filer->writeDouble(pscale_);
    filer->writeDouble(level_);
    return filer->filerStatus();
}

Acad::ErrorStatus TDbConfig::dxfInFields(AcDbDxfFiler* filer) {
    // Tags are read until the filer has none left, and unknown codes such as the subclass marker
    // are skipped. A value that fails to parse, a scale that is not positive or a level that is
    // not finite leaves its field as it was, so a 40 tag of "0" keeps the old scale.
    while (const DxfTag* t = filer->next_tag()) {
        std::int64_t v = 0;
        double d = 0;
        switch (t->code) {
        case 90: if (host_parse_int(t->value, v)) flags_ = static_cast<std::uint32_t>(v); break;
        case 70: if (host_parse_int(t->value, v)) mode_ = static_cast<std::uint16_t>(v); break;
        case 40: if (host_parse_double(t->value, d) && d > 0) pscale_ = d; break;
        case 41: if (host_parse_double(t->value, d) && std::isfinite(d)) level_ = d; break;
        default: break;
        }
    }
    return filer->filerStatus();
}

Acad::ErrorStatus TDbConfig::dxfOutFields(AcDbDxfFiler* filer) const {
    filer->writeString(100, kConfigSubclass);
    filer->writeInt32(90, static_cast<std::int32_t>(flags_));
    filer->writeInt16(70, static_cast<std::int16_t>(mode_));
    filer->writeDouble(40, pscale_);
    // A level of 0 is not written, so reading the record back keeps whatever level the object held
    // before.
    if (level_ != 0) filer->writeDouble(41, level_);
    return filer->filerStatus();
}

namespace {

// A null database means the current drawing.
AcDbDatabase* target_db(AcDbDatabase* db) { return db ? db : nexcore::current_database(); }

// A configuration read while the kernel's class was not registered stays a proxy record: take
// its fields over into a real object under the same key.
Acad::ErrorStatus adopt_proxy(AcDbDictionary* nod, AcDbObjectId proxy_id, AcDbObjectId& id) {
    // Returns eKeyNotFound when the proxy cannot be opened for write, and eWrongObjectType when it
    // is another class's proxy.
    AcDbProxyObject* proxy = nullptr;
    if (acdbOpenObject(proxy, proxy_id, AcDb::kForWrite) != Acad::eOk) return Acad::eKeyNotFound;
    if (std::wstring(proxy->originalDxfName()) != kConfigKey) { proxy->close(); return Acad::eWrongObjectType; }
    auto* config = new TDbConfig();
    // The proxy's saved DXF record, with its subclass markers, is replayed through a DXF filer
    // into the new object.
    AcDbDxfFiler filer(nod->database());
    filer.set_tags(proxy->host_record, /*hasSubclassMarkers=*/true);
    config->dxfInFields(&filer);
    // The proxy is erased and its key removed before the new object is set under the same key, so
    // the dictionary must be open for write. On success, id names the new, closed object.
    proxy->erase();
    proxy->close();
    nod->remove(kConfigKey);
    Acad::ErrorStatus es = nod->setAt(kConfigKey, config, id);
    if (es != Acad::eOk) { delete config; return es; }
    config->close();
    return Acad::eOk;
}

}  // namespace

// Resolves the database and opens the named-objects dictionary for read. An existing entry that is
// a proxy is adopted. A missing entry is made when create is set and reported as eKeyNotFound
// otherwise. The object is then opened in the requested mode, and the caller must close it. config
// stays null on every failure.
Acad::ErrorStatus GetDwgGlobal(TDbConfig*& config, AcDb::OpenMode mode, AcDbDatabase* db, bool create) {
    config = nullptr;
    db = target_db(db);
    if (!db) return Acad::eNullObjectPointer;
    TDbConfig::desc();
    AcDbDictionary* nod = nullptr;
    Acad::ErrorStatus es = db->getNamedObjectsDictionary(nod, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    AcDbObjectId id;
    if (nod->getAt(kConfigKey, id) == Acad::eOk) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, id, AcDb::kForRead) == Acad::eOk) {
            // The type check uses a read-open that is closed again before the dictionary is
            // upgraded, so adopt_proxy can reopen the object for write.
            bool is_proxy = AcDbProxyObject::cast(obj) != nullptr;
            obj->close();
            if (is_proxy) {
                nod->upgradeOpen();
                es = adopt_proxy(nod, id, id);
                if (es != Acad::eOk) { nod->close(); return es; }
            }
        }
    } else if (create) {
        nod->upgradeOpen();
        auto* fresh = new TDbConfig();
        // A new configuration in a metre drawing starts with the metre flag, so the unit it
        // reports matches the drawing's insunits.
        if (db->insunits() == AcDb::kUnitsMeters) fresh->SetFlags(TDbConfig::kMeterUnit);
        es = nod->setAt(kConfigKey, fresh, id);
        if (es != Acad::eOk) { delete fresh; nod->close(); return es; }
        fresh->close();
    } else {
        nod->close();
        return Acad::eKeyNotFound;
    }
    nod->close();
    // The dictionary is closed before the configuration is opened.
    return acdbOpenObject(config, id, mode);
}

namespace {
int g_force_mm = 0;   // TPushMMUnit
}  // namespace

namespace nexcore {
int& force_millimetres() { return g_force_mm; }
}  // namespace nexcore

// Precedence: the forced-millimetre switch comes first, then the configuration's metre flag, then
// the database's insunits when no configuration opens.
int DocGetCurMeterUnitDraw() {
    if (g_force_mm) return 0;
    TDbConfig* config = nullptr;
    if (GetDwgGlobal(config, AcDb::kForRead) == Acad::eOk) {
        int metres = config->IsMeterUnit() ? 1 : 0;
        config->close();
        return metres;
    }
    AcDbDatabase* db = nexcore::current_database();
    return db && db->insunits() == AcDb::kUnitsMeters ? 1 : 0;
}

// Works on the caller's dictionary, never creates the record and returns null on every failure.
TDbConfig* GetDbConfigFromDict(AcDbDictionary* dictionary, AcDb::OpenMode mode) {
    if (!dictionary) return nullptr;
    TDbConfig::desc();
    AcDbObjectId id;
    if (dictionary->getAt(kConfigKey, id) != Acad::eOk) return nullptr;
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return nullptr;
    const bool is_proxy = AcDbProxyObject::cast(obj) != nullptr;
    obj->close();
    // A record read while the kernel's class was unknown (a drawing read on the side, say) is
    // taken over here, through the caller's dictionary.
    if (is_proxy) {
        const Acad::ErrorStatus up = dictionary->upgradeOpen();
        // eWasOpenForWrite means the caller already holds the dictionary for write, which adoption
        // accepts.
        if (up != Acad::eOk && up != Acad::eWasOpenForWrite) return nullptr;
        if (adopt_proxy(dictionary, id, id) != Acad::eOk) return nullptr;
    }
    TDbConfig* config = nullptr;
    if (acdbOpenObject(config, id, mode) != Acad::eOk) return nullptr;
    return config;
}

int SetDrawingPrintScale(double scale) {
    TDbConfig* config = nullptr;
    if (GetDwgGlobal(config, AcDb::kForWrite) != Acad::eOk) return 0;
    // The call returns 1 once the configuration opens, even when the scale is ignored for being at
    // or below 1e-4 or not finite.
    if (scale > 1e-4 && std::isfinite(scale)) config->SetPScale(scale);
    config->close();
    return 1;
}

double GetDrawingPrintScale() {
    TDbConfig* config = nullptr;
    // 100 is the scale used when no configuration opens.
    if (GetDwgGlobal(config, AcDb::kForRead) != Acad::eOk) return 100.0;
    double scale = config->GetPScale();
    config->close();
    return scale;
}

double DocGetPScale() {
    // Paper sizes are millimetres: in a metre drawing they shrink with every other length.
    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TDbConfig* config = nullptr;
    if (GetDwgGlobal(config, AcDb::kForRead) != Acad::eOk) return 100.0 * unit;
    double scale = config->GetPScale();
    config->close();
    return scale * unit;
}

int GetDwgConfigMode() {
    TDbConfig* config = nullptr;
    // Mode 3 is returned when no configuration opens for VskGeLib::g_pCurrentDb; a null pointer
    // there falls back to the current drawing.
    if (GetDwgGlobal(config, AcDb::kForRead, VskGeLib::g_pCurrentDb) != Acad::eOk) return 3;
    int mode = config->GetMode();
    config->close();
    return mode;
}

// Always returns 0. A null filer or a null string gives empty text, and the filer's buffer is
// freed with acdbFree after it is copied.
int ReadDwgString(AcDbDwgFiler* filer, TWCString& text) {
    ACHAR* buffer = nullptr;
    if (filer) filer->readString(&buffer);
    if (buffer) {
        text = buffer;
        acdbFree(buffer);
    } else {
        text = L"";
    }
    return 0;
}

const wchar_t* const LAY_SUN_BUILD = L"SUN_BUILD";
const wchar_t* const LAY_SUN_SHADOW = L"SUN_SHADOW";
const wchar_t* const LAY_SUN_WINDOW = L"SUN_WINDOW";
const wchar_t* const LAY_BALCONY = L"SUN_BALCONY";
const wchar_t* const LAY_ROOF = L"SUN_ROOF";
const wchar_t* const LAY_GROUND = L"SUN_GROUND";
const wchar_t* const LAY_CURTWALL = L"SUN_CURTWALL";
const wchar_t* const LAY_WALL = L"WALL";
const wchar_t* const LAY_E_WIN = L"E_WINDOW";
const wchar_t* const LAY_TEMP = L"TEMP";
const wchar_t* const LAY_AXIS = L"AXIS";
const wchar_t* const LAY_DIM = L"DIM";
const wchar_t* const LAY_OTHER_DIM = L"OTHER_DIM";
const wchar_t* const LAY_TEXT = L"PUB_TEXT";

// When create is 0 this only looks the name up, which is how GetLayerIdFromString uses it. A new
// layer gets its name and nothing else. A failed add deletes the record and returns a null id.
AcDbObjectId InitLayer(const wchar_t* name, int create, AcDbDatabase* db) {
    db = target_db(db);
    if (!db || !name || !*name) return AcDbObjectId();
    AcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    AcDbObjectId id;
    if (table->getAt(name, id) != Acad::eOk && create) {
        table->upgradeOpen();
        auto* rec = new AcDbLayerTableRecord();
        rec->setName(name);
        if (table->add(id, rec) == Acad::eOk) rec->close();
        else { delete rec; id = AcDbObjectId(); }
    }
    table->close();
    return id;
}

AcDbObjectId VskExport::GetLayerIdFromString(const wchar_t* name, AcDbDatabase* db) {
    return InitLayer(name, /*create=*/0, db);
}

namespace {

// Copies the model space of the support drawing `file` into the new block `rec`.
void fill_block_from_file(AcDbBlockTableRecord* rec, const std::filesystem::path& file) {
    // The file's read error is printed to the command line, and the block then stays empty.
    auto source = platform::host::read_dxf_file(file.string());
    if (!source) {
        VskGeLib::adsout << L"\n" << platform::win::widen(source.error().message).c_str();
        return;
    }
    AcDbBlockTable* bt = nullptr;
    if ((*source)->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecord* ms = nullptr;
    if (bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead) == Acad::eOk) {
        // Each model-space entity is cloned. One that fails to open, clone or append is skipped,
        // and an unappended copy is deleted.
        for (AcDbObjectId eid : ms->host_entities()) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenAcDbEntity(ent, eid, AcDb::kForRead) != Acad::eOk) continue;
            auto* copy = AcDbEntity::cast(ent->clone());
            ent->close();
            if (!copy) continue;
            if (rec->appendAcDbEntity(copy) == Acad::eOk) copy->close();
            else delete copy;
        }
        ms->close();
    }
    bt->close();
}

}  // namespace

// An existing block is returned as it is and never refilled. A new one is filled from the support
// file "<name>.dxf", and stays empty when no such file is found.
AcDbObjectId InitBlock(const wchar_t* name, AcDbDatabase* db) {
    db = target_db(db);
    if (!db || !name || !*name) return AcDbObjectId();
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    AcDbObjectId id;
    if (table->getAt(name, id) != Acad::eOk) {
        table->upgradeOpen();
        auto* rec = new AcDbBlockTableRecord();
        rec->setName(name);
        if (table->add(id, rec) == Acad::eOk) {
            auto file = platform::win::find_support_file(platform::win::narrow(name) + ".dxf");
            if (file) fill_block_from_file(rec, *file);
            rec->close();
        } else {
            delete rec;
            id = AcDbObjectId();
        }
    }
    table->close();
    return id;
}

AcDbObjectId InitTextStyle(const wchar_t* name, AcDbDatabase* db) {
    db = target_db(db);
    if (!db || !name || !*name) return AcDbObjectId();
    AcDbTextStyleTable* table = nullptr;
    if (db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    AcDbObjectId id;
    if (table->getAt(name, id) != Acad::eOk) {
        table->upgradeOpen();
        auto* rec = new AcDbTextStyleTableRecord();
        rec->setName(name);
        // A new style uses txt with the gbcbig big font at width 0.7; an existing style of that
        // name keeps its own settings.
        rec->setFileName(L"txt");
        rec->setBigFontFileName(L"gbcbig");
        rec->setXScale(0.7);
        if (table->add(id, rec) == Acad::eOk) rec->close();
        else { delete rec; id = AcDbObjectId(); }
    }
    table->close();
    return id;
}

AcDbObjectId VskExport::GetTextStyleId(const wchar_t* name, AcDbDatabase* db) {
    db = target_db(db);
    if (!db || !name || !*name) return AcDbObjectId();
    AcDbTextStyleTable* table = nullptr;
    if (db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    AcDbObjectId id;
    if (table->getAt(name, id) != Acad::eOk) id = AcDbObjectId();
    table->close();
    return id;
}

TWCString TextStyleName(int number) {
    // Numbers 1 to 9 map to style names, so 3 gives "VSK_TEXT3"; 0 or 10 gives "Standard".
    if (number < 1 || number > 9) return TWCString(L"Standard");
    return TWCString().Format(L"VSK_TEXT%d", number);
}

AcDbObjectId InitTextStyle(int number, AcDbDatabase* db) { return InitTextStyle(TextStyleName(number).c_str(), db); }

AcDbObjectId VskExport::AddToModelSpace(AcDbEntity* entity, int close, AcDbDatabase* db) {
    db = target_db(db);
    if (!db || !entity) return AcDbObjectId();
    AcDbBlockTable* bt = nullptr;
    if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    AcDbBlockTableRecord* ms = nullptr;
    // The block table is closed as soon as model space is open for write.
    Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
    bt->close();
    if (es != Acad::eOk) return AcDbObjectId();
    AcDbObjectId id;
    es = ms->appendAcDbEntity(id, entity);
    ms->close();
    if (es != Acad::eOk) return AcDbObjectId();
    // On failure the entity is not closed and stays with the caller. With close set, it is closed
    // only after a successful append.
    if (close) entity->close();
    return id;
}

AcDbObjectId VskExport::AddToCurrentSpace(AcDbEntity* entity, int close, AcDbDatabase* db) {
    // Always appends to model space, whatever space is current.
    return AddToModelSpace(entity, close, db);
}

namespace {
// Tells the host the drawing's units from the configuration: metres when it is flagged metre,
// millimetres otherwise, and no answer when there is no configuration.
std::optional<AcDb::UnitsValue> configured_units(AcDbDatabase& db) {
    TDbConfig* config = nullptr;
    if (GetDwgGlobal(config, AcDb::kForRead, &db) != Acad::eOk) return std::nullopt;
    bool metres = config->IsMeterUnit();
    config->close();
    return metres ? AcDb::kUnitsMeters : AcDb::kUnitsMillimeters;
}
}  // namespace

int VskSubExport::RegisterClassId() {
    // Runs its work once per process; later calls only return 1.
    static bool done = false;
    if (done) return 1;
    done = true;
    TDbConfig::rxInit();
    acrxBuildClassHierarchy();
    platform::host::set_insunits_provider(configured_units);
    return 1;
}

int SetDwgConfigMode(int mode) {
    // The document stays locked for the write. Only the low 16 bits of mode are stored, so 0x10003
    // becomes 3.
    TDocLockScope lock;
    TDbConfig* config = nullptr;
    if (GetDwgGlobal(config, AcDb::kForWrite, VskGeLib::g_pCurrentDb) != Acad::eOk) return 0;
    config->assertWriteEnabled(/*autoUndo=*/true, /*recordModified=*/true);
    config->SetMode(static_cast<std::uint16_t>(mode & 0xFFFF));
    config->close();
    return 1;
}
