#pragma once
// Drawing helpers of the kernel: the configuration object kept in each drawing (unit, mode word,
// print scale), model-space insertion, on-demand layers, blocks and text styles, the layer names
// of analysis results, name/value records of entities and the registration of kernel classes.
#include "nexcore/wcstring.h"

#include "platform/host/dbmain.h"

#include <cstdint>

class AcDbDatabase;
class AcDbDictionary;

/// The kernel's configuration of one drawing, kept in the named object dictionary under
/// "VSK_DBCONFIG" and filed with the drawing (DXF object VSK_DBCONFIG: 90 flags, 70 mode word,
/// 40 print scale). Its unit decides the drawing's $INSUNITS when the drawing is saved.
class TDbConfig : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(TDbConfig);
    /// Flag bit: the drawing is in metres (else millimetres).
    static constexpr std::uint32_t kMeterUnit = 0x80;

    std::uint32_t GetFlags() const { assertReadEnabled(); return flags_; }
    void SetFlags(std::uint32_t flags) { assertWriteEnabled(); flags_ = flags; }
    bool IsMeterUnit() const { return (GetFlags() & kMeterUnit) != 0; }
    std::uint16_t GetMode() const { assertReadEnabled(); return mode_; }
    void SetMode(std::uint16_t mode) { assertWriteEnabled(); mode_ = mode; }
    /// Print scale: paper sizes (text heights...) are multiplied by it.
    double GetPScale() const { assertReadEnabled(); return pscale_; }
    void SetPScale(double scale) { assertWriteEnabled(); pscale_ = scale; }
    /// Level of the drawing's floor: the height (millimetres) of its zero above the building's
    /// base, 0 unless set. Filed as group 41; drawings filed without it read 0.
    double GetLevel() const { assertReadEnabled(); return level_; }
    void SetLevel(double level) { assertWriteEnabled(); level_ = level; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    std::uint32_t flags_ = 0;
    std::uint16_t mode_ = 0;
    double pscale_ = 100.0;
    double level_ = 0.0;
};

/// Opens the configuration object of `db` (null: the kernel's current database). Without one it
/// answers eKeyNotFound, unless `create`, which adds a new one in millimetres (its unit taken from
/// $INSUNITS). A record filed while the kernel was not loaded is taken over as well.
Acad::ErrorStatus GetDwgGlobal(TDbConfig*& config, AcDb::OpenMode mode, AcDbDatabase* db = nullptr,
                               bool create = false);

/// The configuration object of the drawing whose named object dictionary is `dictionary`, opened
/// with `mode`; null when the drawing has none (none is made) or `dictionary` is null. The
/// caller closes it.
TDbConfig* GetDbConfigFromDict(AcDbDictionary* dictionary, AcDb::OpenMode mode);

/// Sets the current drawing's print scale (as filed, without the metre factor of DocGetPScale)
/// to `scale` when it is above 1e-4. 1 when the drawing has a configuration object (written or
/// not), else 0 and nothing changes.
int SetDrawingPrintScale(double scale);
/// The current drawing's print scale as filed (100 without a configuration object).
double GetDrawingPrintScale();

/// Non-zero when the current drawing is in metres: its configuration says so, or, without one,
/// its $INSUNITS does. Millimetre values are multiplied by 0.001 for such drawings.
int DocGetCurMeterUnitDraw();
/// The current drawing's print scale (100 without a configuration object) in drawing units per
/// millimetre of paper: a paper size times it is a size in the drawing. In a metre drawing that is
/// the configured scale times 0.001 (1:100 gives 0.1).
double DocGetPScale();

/// The mode word of the current drawing's configuration object, or 3 when there is none.
int GetDwgConfigMode();
/// Writes the low 16 bits of `mode` into the mode word: 1 when written, 0 without a
/// configuration object (nothing changes).
int SetDwgConfigMode(int mode);

/// Reads a string from a filer into `text`; a filer that yields none gives the empty text.
/// Always 0.
int ReadDwgString(AcDbDwgFiler* filer, TWCString& text);

// Layers of analysis results.
extern const wchar_t* const LAY_SUN_BUILD;    // buildings
extern const wchar_t* const LAY_SUN_SHADOW;   // shadows, labels and result grids
extern const wchar_t* const LAY_SUN_WINDOW;   // analysed windows and points
extern const wchar_t* const LAY_BALCONY;
extern const wchar_t* const LAY_ROOF;
extern const wchar_t* const LAY_GROUND;
extern const wchar_t* const LAY_CURTWALL;     // curtain walls
extern const wchar_t* const LAY_WALL;         // walls
extern const wchar_t* const LAY_E_WIN;        // window outlines drawn on unfolded elevations
extern const wchar_t* const LAY_TEMP;         // construction drawings the user works on and erases
extern const wchar_t* const LAY_AXIS;         // axis lines (lines, arcs, circles) that walls snap to
// Layers of annotations.
extern const wchar_t* const LAY_DIM;          // dimensions and the kernel's arrows
extern const wchar_t* const LAY_OTHER_DIM;    // secondary dimensions
extern const wchar_t* const LAY_TEXT;         // texts and notes ("PUB_TEXT")

/// The layer `name` of `db` (null: the current drawing). When it is missing and `create` is
/// non-zero it is made (colour 7); otherwise, and on failure, the null id.
AcDbObjectId InitLayer(const wchar_t* name, int create = 1, AcDbDatabase* db = nullptr);
namespace VskExport {
/// The layer `name` of `db` (null: the current drawing), never made: the null id when missing
/// and for a null or empty name.
AcDbObjectId GetLayerIdFromString(const wchar_t* name, AcDbDatabase* db = nullptr);
}  // namespace VskExport
/// The block `name`, made when missing: from the drawing "<name>.dxf" on the support path
/// when there is one (its model space becomes the block), else empty. Null id on failure.
AcDbObjectId InitBlock(const wchar_t* name, AcDbDatabase* db = nullptr);
/// A text style by name, made when missing (font "txt", big font "gbcbig"). Null id on failure.
AcDbObjectId InitTextStyle(const wchar_t* name, AcDbDatabase* db = nullptr);
/// One of the kernel's numbered text styles, made when missing. Numbers without a style of
/// their own give the standard style "Standard".
AcDbObjectId InitTextStyle(int number, AcDbDatabase* db = nullptr);
namespace VskExport {
/// The text style named `name` in `db` (null: the current drawing), not made when missing: the
/// null id then, and for a null or empty name.
AcDbObjectId GetTextStyleId(const wchar_t* name, AcDbDatabase* db = nullptr);
}  // namespace VskExport
/// The name of the kernel's text style `number` ("VSK_TEXT8" for 8).
TWCString TextStyleName(int number);

namespace VskExport {
/// Appends `entity` to the model space of `db` (null: the current drawing) and returns its id;
/// with `close` non-zero the entity is closed, else left open for write. On failure the null id
/// and the entity stays the caller's.
AcDbObjectId AddToModelSpace(AcDbEntity* entity, int close = 1, AcDbDatabase* db = nullptr);
}  // namespace VskExport

/// One name/value pair of texts shown for an entity.
class TObjInfoUnit {
public:
    TObjInfoUnit(const wchar_t* name, const wchar_t* value) : m_sName(name), m_sValue(value) {}
    const TWCString& GetName() const { return m_sName; }
    const TWCString& GetValue() const { return m_sValue; }
    void SetValue(const wchar_t* value) { m_sValue = value; }

    TWCString m_sName;
    TWCString m_sValue;
};

namespace VskSubExport {
/// Registers the kernel's run-time classes (TDbConfig...) with the host and lets the drawing's
/// $INSUNITS follow the configuration object on save. Called by each plug-in at load; repeated
/// calls do nothing more. Returns 1.
int RegisterClassId();
}  // namespace VskSubExport
