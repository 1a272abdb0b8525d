#pragma once
// Automation of drawing objects: the interfaces an automation object of an entity answers for
// the host (its object and entity members, the base-object interface that binds it to its
// entity, the application it belongs to, the object events it raises), and the host functions
// that serve the common members for any entity named by its 32-bit object id (id32.h).
//
// Host functions take the entity's 32-bit id. An id that names nothing, or an object that
// cannot be opened, fails with E_FAIL and an error object "Failed to open object."; a value the
// entity cannot take fails with E_INVALIDARG and an error object naming it. Changes lock the
// entity's document for the call.
#include "platform/com/com.h"

#include <cstdint>

// ---- Interfaces ----------------------------------------------------------------------------------

inline constexpr IID IID_IAcadObject = platform::com::guid("5B57EEA0-CA9A-11D1-B60F-0060B087E235");
inline constexpr IID IID_IAcadEntity = platform::com::guid("5B57EEA2-CA9A-11D1-B60F-0060B087E235");
inline constexpr IID IID_IAcadBaseObject = platform::com::guid("5F3C54C0-49E1-11CF-93D5-0800099EB3B7");
inline constexpr IID IID_IRetrieveApplication = platform::com::guid("765B4640-664A-11CF-93F3-0800099EB3B7");
inline constexpr IID IID_IAcadObjectEvents = platform::com::guid("67F4AC32-C9DC-11D1-B60F-0060B087E235");

/// DISPIDs of the common members, as Invoke knows them.
enum AcAxDispId : DISPID {
    kDispHandle = 0x400,
    kDispObjectName = 0x401,
    kDispObjectID = 0x405,
    kDispColor = 0x500,
    kDispLayer = 0x501,
    kDispLinetype = 0x502,
    kDispLinetypeScale = 0x503,
    kDispPlotStyleName = 0x513,
    kDispLineweight = 0x514,
    kDispHyperlinks = 0x515,
};

/// The members every drawing object has.
struct IAcadObject : IDispatch {
    virtual HRESULT get_Handle(BSTR* handle) = 0;
    virtual HRESULT get_ObjectName(BSTR* name) = 0;
    virtual HRESULT GetXData(BSTR app, VARIANT* types, VARIANT* values) = 0;
    virtual HRESULT SetXData(VARIANT types, VARIANT values) = 0;
    virtual HRESULT Delete() = 0;
    virtual HRESULT get_ObjectID(LONG* id) = 0;
    virtual HRESULT get_Application(IDispatch** app) = 0;
    virtual HRESULT get_HasExtensionDictionary(VARIANT_BOOL* has) = 0;
    virtual HRESULT GetExtensionDictionary(IDispatch** dict) = 0;
    virtual HRESULT get_OwnerID(LONG* id) = 0;
    virtual HRESULT get_Document(IDispatch** doc) = 0;
    virtual HRESULT Erase() = 0;

protected:
    ~IAcadObject() = default;
};

/// The members every entity has. Points are VARIANTs holding three doubles (AcAxPoint3d); a
/// matrix is a VARIANT holding 16 doubles, row by row.
struct IAcadEntity : IAcadObject {
    virtual HRESULT get_Color(LONG* aci) = 0;
    virtual HRESULT put_Color(LONG aci) = 0;
    virtual HRESULT get_Layer(BSTR* layer) = 0;
    virtual HRESULT put_Layer(BSTR layer) = 0;
    virtual HRESULT get_Linetype(BSTR* linetype) = 0;
    virtual HRESULT put_Linetype(BSTR linetype) = 0;
    virtual HRESULT get_LinetypeScale(double* scale) = 0;
    virtual HRESULT put_LinetypeScale(double scale) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
    virtual HRESULT ArrayPolar(int count, double angle, VARIANT center, VARIANT* objects) = 0;
    virtual HRESULT ArrayRectangular(int rows, int columns, int levels, double row_gap, double column_gap,
                                     double level_gap, VARIANT* objects) = 0;
    virtual HRESULT Highlight(VARIANT_BOOL on) = 0;
    virtual HRESULT Copy(IDispatch** copy) = 0;
    virtual HRESULT Move(VARIANT from, VARIANT to) = 0;
    virtual HRESULT Rotate(VARIANT base, double angle) = 0;
    virtual HRESULT Rotate3D(VARIANT p1, VARIANT p2, double angle) = 0;
    virtual HRESULT Mirror(VARIANT p1, VARIANT p2, IDispatch** mirrored) = 0;
    virtual HRESULT Mirror3D(VARIANT p1, VARIANT p2, VARIANT p3, IDispatch** mirrored) = 0;
    virtual HRESULT ScaleEntity(VARIANT base, double factor) = 0;
    virtual HRESULT TransformBy(VARIANT matrix) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT GetBoundingBox(VARIANT* min, VARIANT* max) = 0;
    virtual HRESULT IntersectWith(IDispatch* other, int extend, VARIANT* points) = 0;
    virtual HRESULT get_PlotStyleName(BSTR* name) = 0;
    virtual HRESULT put_PlotStyleName(BSTR name) = 0;
    virtual HRESULT get_Lineweight(LONG* weight) = 0;
    virtual HRESULT put_Lineweight(LONG weight) = 0;
    virtual HRESULT get_Hyperlinks(BSTR* links) = 0;
    virtual HRESULT get_EntityTransparency(BSTR* transparency) = 0;

protected:
    ~IAcadEntity() = default;
};

/// Binds an automation object to its drawing object.
struct IAcadBaseObject : IUnknown {
    /// Binds the object to the entity of 32-bit id `id`.
    virtual HRESULT SetObjectId(std::int32_t id) = 0;
    virtual HRESULT GetObjectId(std::int32_t* id) = 0;
    virtual HRESULT Clone(std::int32_t owner, IUnknown** copy) = 0;
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    virtual HRESULT NullObjectId() = 0;
    /// The host's notice that the drawing object changed: the object tells its event sinks.
    virtual HRESULT OnModified() = 0;

protected:
    ~IAcadBaseObject() = default;
};

struct IRetrieveApplication : IUnknown {
    virtual HRESULT SetApplicationObject(IDispatch* app) = 0;
    virtual HRESULT GetApplicationObject(IDispatch** app) = 0;

protected:
    ~IRetrieveApplication() = default;
};

/// Sink of an automation object's events.
struct IAcadObjectEvents : IUnknown {
    virtual HRESULT Modified(IAcadObject* object) = 0;

protected:
    ~IAcadObjectEvents() = default;
};

// ---- Host functions over an entity's 32-bit id -----------------------------------------------------

HRESULT AcAxGetHandle(std::int32_t id, BSTR* handle);
/// The name of the entity's class ("TDbCableDim", "AcDbLine").
HRESULT AcAxGetObjectName(std::int32_t id, BSTR* name);
HRESULT AcAxErase(std::int32_t id);
/// Colour index: 0 ByBlock, 1 to 255, 256 ByLayer.
HRESULT AcAxGetColor(std::int32_t id, LONG* aci);
HRESULT AcAxPutColor(std::int32_t id, LONG aci);
HRESULT AcAxGetLayer(std::int32_t id, BSTR* layer);
/// The layer must exist in the entity's drawing.
HRESULT AcAxPutLayer(std::int32_t id, BSTR layer);
HRESULT AcAxGetLinetype(std::int32_t id, BSTR* linetype);
/// ByLayer, ByBlock or a linetype of the entity's drawing.
HRESULT AcAxPutLinetype(std::int32_t id, BSTR linetype);
HRESULT AcAxGetLinetypeScale(std::int32_t id, double* scale);
/// Positive and finite.
HRESULT AcAxPutLinetypeScale(std::int32_t id, double scale);
/// Hundredths of a millimetre; -1 ByLayer, -2 ByBlock, -3 the default.
HRESULT AcAxGetLineWeight(std::int32_t id, LONG* weight);
/// One of the standard weights (0, 5, 9, ... 211) or -1, -2, -3.
HRESULT AcAxPutLineWeight(std::int32_t id, LONG weight);
/// Drawings here use colour-dependent plot styles: every entity reads "ByColor", and only that
/// name is taken.
HRESULT AcAxGetPlotStyleName(std::int32_t id, BSTR* name);
HRESULT AcAxPutPlotStyleName(std::int32_t id, BSTR name);
/// The entity's hyperlinks (the URLs of its "PE_URL" extended data) separated by "; ", empty
/// when it has none.
HRESULT AcAxGetHyperlinks(std::int32_t id, BSTR* links);
HRESULT AcAxMove(std::int32_t id, VARIANT from, VARIANT to);
/// Adds a copy beside the entity in its block and gives the copy's automation object (null,
/// with S_OK, when no automation class serves the copy's class).
HRESULT AcAxCopy(std::int32_t id, IDispatch** copy);
HRESULT AcAxTransformBy(std::int32_t id, VARIANT matrix);
HRESULT AcAxGetBoundingBox(std::int32_t id, VARIANT* min, VARIANT* max);

namespace platform::host {

/// The automation class that serves entities of `id`'s class: the class a loaded plug-in serves
/// for it (serve_automation_class), else the "CLSID" named for the class under
/// HKEY_LOCAL_MACHINE\SOFTWARE\Autodesk\ObjectDBX\ActiveXCLSID; then likewise for the nearest
/// class it derives from. REGDB_E_CLASSNOTREG when none.
HRESULT automation_class_of(std::int32_t id, CLSID* clsid);
/// Makes `clsid` the automation class of entities of the class named `entity_class` for this
/// process, whatever the registry file holds (a damaged or read-only file included); a null
/// `clsid` takes the entry away (a plug-in does so before it is unloaded).
void serve_automation_class(const wchar_t* entity_class, const CLSID* clsid);
/// A new automation object of that class bound to the entity (through IAcadBaseObject).
HRESULT automation_object_of(std::int32_t id, IDispatch** object);

}  // namespace platform::host
