/*
 * EntityWrapper<Interface> is the COM object every bridge class builds on, bound to one drawing
 * entity by the 32-bit id stored through SetObjectId. IDispatch runs on kMepCoreDb: names resolve
 * through the class interface's type info, and Invoke tries the common entity members before the
 * class's invoke_own. The common members pass that id to the host's AcAx functions. Each palette
 * call asks a virtual own_ hook first and falls back to the AcOpm answer over property_map.
 * ScaledWrapper adds print scale and layout rotation on the opened entity, and the free helpers
 * serve the tray classes' real/text properties and list choices.
 */
#pragma once
// The protocol every automation object of the bridge follows: the interfaces it answers and
// their order, binding to its entity by 32-bit object id, the common entity members forwarded to
// the host, object events, error objects and the palette methods with their generic answers
// over the class's property map. Each class adds its properties and its own palette answers.
#include "class_table.h"
#include "entity_access.h"
#include "type_tables.h"

#include "mepbridge/mepcoredb.h"
#include "platform/com/connection_points.h"
#include "platform/com/unknown_impl.h"
#include "platform/host/opm.h"

#include <optional>

namespace mepbridge {

// Interface must be the class's dual interface carrying the IAcadEntity and IAcadObject members,
// because the methods below override them. RefCount is given the concrete wrapper type so it can
// count references for it.
template <class Interface>
class EntityWrapper : public Interface,
                      public ISupportErrorInfo,
                      public IAcadBaseObject,
                      public IRetrieveApplication,
                      public IConnectionPointContainer,
                      public ICategorizeProperties,
                      public IPerPropertyBrowsing,
                      public IOPMPropertyExtension,
                      public IOPMPropertyExpander,
                      public platform::com::RefCount<EntityWrapper<Interface>> {
    using Counter = platform::com::RefCount<EntityWrapper<Interface>>;

public:
    // cls_ keeps only a reference, so the BridgeClass must outlive the wrapper. lock_module here
    // is paired with unlock_module in the destructor.
    explicit EntityWrapper(const BridgeClass& cls) : cls_(cls) { lock_module(); }
    // Drops the reference that SetApplicationObject took, if one was set.
    virtual ~EntityWrapper() {
        if (app_) app_->Release();
        unlock_module();
    }

    // ---- IUnknown, in the order of the protocol ----
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // *ppv is nulled first, so every failure leaves the caller with a null pointer.
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // The class IID, IDispatch, IAcadEntity, IAcadObject and IUnknown all receive the same
        // Interface pointer, so they share one identity.
        if (riid == cls_.iid || riid == IID_IDispatch || riid == IID_IAcadEntity || riid == IID_IAcadObject ||
            riid == IID_IUnknown)
            *ppv = static_cast<Interface*>(this);
        else if (riid == IID_ISupportErrorInfo) *ppv = static_cast<ISupportErrorInfo*>(this);
        else if (riid == IID_IAcadBaseObject) *ppv = static_cast<IAcadBaseObject*>(this);
        else if (riid == IID_IRetrieveApplication) *ppv = static_cast<IRetrieveApplication*>(this);
        else if (riid == IID_IConnectionPointContainer) *ppv = static_cast<IConnectionPointContainer*>(this);
        else if (riid == IID_ICategorizeProperties) *ppv = static_cast<ICategorizeProperties*>(this);
        else if (riid == IID_IPerPropertyBrowsing) *ppv = static_cast<IPerPropertyBrowsing*>(this);
        else if (riid == IID_IOPMPropertyExtension) *ppv = static_cast<IOPMPropertyExtension*>(this);
        else if (riid == IID_IOPMPropertyExpander) *ppv = static_cast<IOPMPropertyExpander*>(this);
        else return E_NOINTERFACE;
        // Only a successful lookup counts a reference, and that reference belongs to the caller.
        Counter::add_ref();
        return S_OK;
    }
    ULONG AddRef() override { return Counter::add_ref(); }
    ULONG Release() override { return Counter::release(); }

    // ---- IDispatch ----
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        // There is one type info, at index 0.
        if (index != 0) return DISP_E_BADINDEX;
        return platform::com::type_info_of(kMepCoreDb, cls_.iid, info);
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // Fetches the class interface's type info on each call and releases it afterwards. Names
        // therefore map to the DISPIDs in type_tables.cpp; for example, "PScale" gives 0x300.
        ITypeInfo* info = nullptr;
        HRESULT hr = platform::com::type_info_of(kMepCoreDb, cls_.iid, &info);
        if (FAILED(hr)) return hr;
        hr = info->GetIDsOfNames(names, count, ids);
        info->Release();
        return hr;
    }
    /// Property gets and puts of the class's own properties and of the common entity members
    /// (kDisp...). A failing member's HRESULT is returned as it stands, its error object left
    /// for GetErrorInfo.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
        VARIANT value;
        VariantInit(&value);
        if (put) {
            // The put value is copied from rgvarg[0]. The copy is the only thing cleared at the
            // end, and the caller's DISPPARAMS are left untouched.
            if (!params || params->cArgs < 1 || !params->rgvarg) return DISP_E_BADPARAMCOUNT;
            HRESULT hr = VariantCopy(&value, &params->rgvarg[0]);
            if (FAILED(hr)) return hr;
        } else if (!result) {
            return E_POINTER;
        }
        // Only DISP_E_MEMBERNOTFOUND moves the call on to invoke_own. An own DISPID equal to a
        // kDisp constant is therefore never reached, and a put on a read-only common member also
        // reaches invoke_own.
        HRESULT hr = invoke_common(id, put, &value);
        if (hr == DISP_E_MEMBERNOTFOUND) hr = invoke_own(id, put, &value);
        // On a successful get, the contents of value move into result without a copy, which is why
        // this path returns before the VariantClear below.
        if (SUCCEEDED(hr) && !put) {
            VariantClear(result);
            *result = value;  // handed over
            return hr;
        }
        // Frees the copied put argument, or whatever a failed get left behind.
        VariantClear(&value);
        return hr;
    }

    // ---- IAcadObject: forwarded to the host with the object id ----
    HRESULT get_Handle(BSTR* handle) override { return AcAxGetHandle(id_, handle); }
    HRESULT get_ObjectName(BSTR* name) override { return AcAxGetObjectName(id_, name); }
    // Extension data, ownership, document and visibility are answered with E_NOTIMPL.
    HRESULT GetXData(BSTR, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT SetXData(VARIANT, VARIANT) override { return E_NOTIMPL; }
    // Delete and Erase both pass the stored id to AcAxErase.
    HRESULT Delete() override { return AcAxErase(id_); }
    // Answers from the stored id without calling the host.
    HRESULT get_ObjectID(LONG* id) override {
        if (!id) return E_POINTER;
        *id = id_;
        return S_OK;
    }
    HRESULT get_Application(IDispatch** app) override { return GetApplicationObject(app); }
    HRESULT get_HasExtensionDictionary(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetExtensionDictionary(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_OwnerID(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Document(IDispatch**) override { return E_NOTIMPL; }
    HRESULT Erase() override { return AcAxErase(id_); }

    // ---- IAcadEntity ----
    HRESULT get_Color(LONG* aci) override { return AcAxGetColor(id_, aci); }
    HRESULT put_Color(LONG aci) override { return AcAxPutColor(id_, aci); }
    HRESULT get_Layer(BSTR* layer) override { return AcAxGetLayer(id_, layer); }
    HRESULT put_Layer(BSTR layer) override { return AcAxPutLayer(id_, layer); }
    HRESULT get_Linetype(BSTR* linetype) override { return AcAxGetLinetype(id_, linetype); }
    HRESULT put_Linetype(BSTR linetype) override { return AcAxPutLinetype(id_, linetype); }
    HRESULT get_LinetypeScale(double* scale) override { return AcAxGetLinetypeScale(id_, scale); }
    HRESULT put_LinetypeScale(double scale) override { return AcAxPutLinetypeScale(id_, scale); }
    HRESULT get_Visible(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT ArrayPolar(int, double, VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT ArrayRectangular(int, int, int, double, double, double, VARIANT*) override { return E_NOTIMPL; }
    HRESULT Highlight(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT Copy(IDispatch** copy) override { return AcAxCopy(id_, copy); }
    HRESULT Move(VARIANT from, VARIANT to) override { return AcAxMove(id_, from, to); }
    HRESULT Rotate(VARIANT, double) override { return E_NOTIMPL; }
    HRESULT Rotate3D(VARIANT, VARIANT, double) override { return E_NOTIMPL; }
    HRESULT Mirror(VARIANT, VARIANT, IDispatch**) override { return E_NOTIMPL; }
    HRESULT Mirror3D(VARIANT, VARIANT, VARIANT, IDispatch**) override { return E_NOTIMPL; }
    HRESULT ScaleEntity(VARIANT, double) override { return E_NOTIMPL; }
    HRESULT TransformBy(VARIANT matrix) override { return AcAxTransformBy(id_, matrix); }
    HRESULT Update() override { return E_NOTIMPL; }
    HRESULT GetBoundingBox(VARIANT* min, VARIANT* max) override { return AcAxGetBoundingBox(id_, min, max); }
    HRESULT IntersectWith(IDispatch*, int, VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_PlotStyleName(BSTR* name) override { return AcAxGetPlotStyleName(id_, name); }
    HRESULT put_PlotStyleName(BSTR name) override { return AcAxPutPlotStyleName(id_, name); }
    HRESULT get_Lineweight(LONG* weight) override { return AcAxGetLineWeight(id_, weight); }
    HRESULT put_Lineweight(LONG weight) override { return AcAxPutLineWeight(id_, weight); }
    HRESULT get_Hyperlinks(BSTR* links) override { return AcAxGetHyperlinks(id_, links); }
    HRESULT get_EntityTransparency(BSTR*) override { return E_NOTIMPL; }

    // ---- ISupportErrorInfo ----
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        // Error objects are declared for the class interface, the host's entity interfaces and the
        // four palette interfaces. Every other IID, IDispatch included, gets S_FALSE.
        for (const IID& iid : {cls_.iid, IID_IAcadEntity, IID_IAcadObject, IID_IOPMPropertyExpander,
                               IID_ICategorizeProperties, IID_IPerPropertyBrowsing, IID_IOPMPropertyExtension})
            if (iid == riid) return S_OK;
        return S_FALSE;
    }

    // ---- IAcadBaseObject ----
    HRESULT SetObjectId(std::int32_t id) override {
        // Stores the id without checking it. Every later forwarded call and entity open uses this
        // value.
        id_ = id;
        return S_OK;
    }
    HRESULT GetObjectId(std::int32_t* id) override {
        if (!id) return E_POINTER;
        *id = id_;
        return S_OK;
    }
    HRESULT Clone(std::int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = cls_.clsid;
        return S_OK;
    }
    HRESULT NullObjectId() override {
        id_ = 0;
        return S_OK;
    }
    HRESULT OnModified() override {
        // The cast goes through Interface, so sinks receive the same IAcadObject pointer that
        // QueryInterface hands out.
        auto* self = static_cast<IAcadObject*>(static_cast<Interface*>(this));
        events_.template for_each<IAcadObjectEvents>([&](IAcadObjectEvents* s) { s->Modified(self); });
        // DISPID_UNKNOWN tells property sinks that any property may have changed.
        property_sinks_.template for_each<IPropertyNotifySink>([](IPropertyNotifySink* s) { s->OnChanged(DISPID_UNKNOWN); });
        return S_OK;
    }

    // ---- IRetrieveApplication ----
    HRESULT SetApplicationObject(IDispatch* app) override {
        // Only one application can be attached: a second set fails while one is held. Setting null
        // leaves none held, so a later set can still succeed.
        if (app_) return E_FAIL;
        app_ = app;
        if (app_) app_->AddRef();
        return S_OK;
    }
    HRESULT GetApplicationObject(IDispatch** app) override {
        if (!app) return E_POINTER;
        *app = app_;
        if (!app_) return E_FAIL;
        app_->AddRef();
        return S_OK;
    }

    // ---- IConnectionPointContainer ----
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        // Only the object-events and property-notify points exist. Any other IID gets
        // CONNECT_E_NOCONNECTION.
        platform::com::ConnectionPoint* p = iid == IID_IAcadObjectEvents  ? &events_
                                            : iid == IID_IPropertyNotifySink ? &property_sinks_
                                                                             : nullptr;
        if (!p) return CONNECT_E_NOCONNECTION;
        // The returned point carries a reference for the caller.
        p->AddRef();
        *point = p;
        return S_OK;
    }

    // ---- ICategorizeProperties ----
    HRESULT MapPropertyToCategory(DISPID id, PROPCAT* category) override {
        return AcOpmMapPropertyToCategory(property_map(), id, category);
    }
    HRESULT GetCategoryName(PROPCAT category, LCID, BSTR* name) override {
        if (!name) return E_POINTER;
        // A class answer wins. Otherwise tray classes name only kBasicCategory and return S_FALSE
        // for every other category, while other classes use the generic map answer.
        if (auto own = own_category_name(category, name)) return *own;
        if (cls_.tray) {
            if (category != kBasicCategory) return S_FALSE;
            return bstr_out(L"基本属性", name);
        }
        return AcOpmGetCategoryName(nullptr, property_map(), category, name);
    }

    // ---- IPerPropertyBrowsing ----
    HRESULT GetDisplayString(DISPID id, BSTR* text) override {
        return AcOpmGetDisplayString(property_map(), id, text);
    }
    HRESULT MapPropertyToPage(DISPID id, CLSID* page) override {
        return AcOpmMapPropertyToPage(property_map(), id, page);
    }
    HRESULT GetPredefinedStrings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) override {
        if (auto own = own_predefined_strings(id, strings, cookies)) return *own;
        return AcOpmGetPredefinedStrings(nullptr, property_map(), id, strings, cookies);
    }
    HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT* value) override {
        if (auto own = own_predefined_value(id, cookie, value)) return *own;
        return AcOpmGetPredefinedValue(nullptr, property_map(), id, cookie, value);
    }

    // ---- IOPMPropertyExtension ----
    HRESULT GetDisplayName(DISPID id, BSTR* name) override {
        if (!name) return E_POINTER;
        // Standard names are looked up before the class's own names, so own_display_name cannot
        // rename a DISPID that has a standard name.
        if (const wchar_t* standard = standard_display_name(id)) return bstr_out(standard, name);
        if (auto own = own_display_name(id, name)) return *own;
        return AcOpmGetDisplayName(nullptr, property_map(), id, name);
    }
    HRESULT Editable(DISPID id, BOOL* editable) override {
        if (auto own = own_editable(id, editable)) return *own;
        return AcOpmEditable(property_map(), id, editable);
    }
    HRESULT ShowProperty(DISPID id, BOOL* show) override {
        if (auto own = own_show(id, show)) return *own;
        return AcOpmShowProperty(property_map(), id, show);
    }

    // ---- IOPMPropertyExpander: the tray classes show no element rows ----
    HRESULT GetElementValue(DISPID, DWORD, VARIANT*) override { return S_OK; }
    HRESULT SetElementValue(DISPID, DWORD, VARIANT) override { return S_OK; }
    HRESULT GetElementStrings(DISPID, CALPOLESTR*, CADWORD*) override { return S_OK; }
    HRESULT GetElementGrouping(DISPID, short*) override { return E_NOTIMPL; }
    HRESULT GetGroupCount(DISPID, LONG*) override { return E_NOTIMPL; }

protected:
    /// The class's property map, ending with DISPID 0.
    virtual const OPMPropertyMapEntry* property_map() const = 0;
    /// A get (`put` false: store the value in `value`) or put (`value` holds the argument) of one
    /// of the class's own properties; DISP_E_MEMBERNOTFOUND for a DISPID it does not have.
    virtual HRESULT invoke_own(DISPID, bool, VARIANT*) { return DISP_E_MEMBERNOTFOUND; }
    // The class's own palette answers; nullopt hands the call to the generic answer.
    virtual std::optional<HRESULT> own_display_name(DISPID, BSTR*) { return std::nullopt; }
    virtual std::optional<HRESULT> own_editable(DISPID, BOOL*) { return std::nullopt; }
    virtual std::optional<HRESULT> own_show(DISPID, BOOL*) { return std::nullopt; }
    virtual std::optional<HRESULT> own_predefined_strings(DISPID, CALPOLESTR*, CADWORD*) { return std::nullopt; }
    virtual std::optional<HRESULT> own_predefined_value(DISPID, DWORD, VARIANT*) { return std::nullopt; }
    virtual std::optional<HRESULT> own_category_name(PROPCAT, BSTR*) { return std::nullopt; }

    /// "Failed to open object." for the class interface, with E_FAIL.
    HRESULT failed_open() const { return report_failed_open(cls_); }

    // Refers to the caller's BridgeClass, which supplies the IIDs, the CLSID, the tray flag and
    // the entity class used when opening.
    const BridgeClass& cls_;
    // Stays 0 until SetObjectId is called. NullObjectId puts it back to 0.
    std::int32_t id_ = 0;

private:
    // Routes through the same typed methods that the vtable exposes, so late-bound and direct
    // calls behave alike. Handle, ObjectName, ObjectID and Hyperlinks are read-only and answer
    // not-found for puts.
    HRESULT invoke_common(DISPID id, bool put, VARIANT* value) {
        switch (id) {
        case kDispHandle: return put ? DISP_E_MEMBERNOTFOUND : get_bstr(value, &EntityWrapper::get_Handle);
        case kDispObjectName: return put ? DISP_E_MEMBERNOTFOUND : get_bstr(value, &EntityWrapper::get_ObjectName);
        case kDispObjectID: return put ? DISP_E_MEMBERNOTFOUND : get_long(value, &EntityWrapper::get_ObjectID);
        case kDispColor: return put ? put_long(*value, &EntityWrapper::put_Color) : get_long(value, &EntityWrapper::get_Color);
        case kDispLayer: return put ? put_bstr(*value, &EntityWrapper::put_Layer) : get_bstr(value, &EntityWrapper::get_Layer);
        case kDispLinetype:
            return put ? put_bstr(*value, &EntityWrapper::put_Linetype) : get_bstr(value, &EntityWrapper::get_Linetype);
        case kDispLinetypeScale:
            return put ? put_double(*value, &EntityWrapper::put_LinetypeScale)
                       : get_double(value, &EntityWrapper::get_LinetypeScale);
        case kDispPlotStyleName:
            return put ? put_bstr(*value, &EntityWrapper::put_PlotStyleName)
                       : get_bstr(value, &EntityWrapper::get_PlotStyleName);
        case kDispLineweight:
            return put ? put_long(*value, &EntityWrapper::put_Lineweight) : get_long(value, &EntityWrapper::get_Lineweight);
        case kDispHyperlinks: return put ? DISP_E_MEMBERNOTFOUND : get_bstr(value, &EntityWrapper::get_Hyperlinks);
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

protected:
    // Invoke helpers: a typed getter into a VARIANT, a VARIANT converted for a typed put.
    template <class Self>
    HRESULT get_double(VARIANT* v, HRESULT (Self::*get)(double*)) {
        // The getter helpers write v only on success and do not clear it first. Invoke hands them
        // a freshly initialised VARIANT. Self lets a derived class pass member pointers to its own
        // methods.
        double d = 0;
        HRESULT hr = (static_cast<Self*>(this)->*get)(&d);
        if (SUCCEEDED(hr)) v->vt = VT_R8, v->dblVal = d;
        return hr;
    }
    template <class Self>
    HRESULT get_long(VARIANT* v, HRESULT (Self::*get)(LONG*)) {
        LONG n = 0;
        HRESULT hr = (static_cast<Self*>(this)->*get)(&n);
        if (SUCCEEDED(hr)) v->vt = VT_I4, v->lVal = n;
        return hr;
    }
    template <class Self>
    HRESULT get_bstr(VARIANT* v, HRESULT (Self::*get)(BSTR*)) {
        BSTR s = nullptr;
        HRESULT hr = (static_cast<Self*>(this)->*get)(&s);
        if (SUCCEEDED(hr)) v->vt = VT_BSTR, v->bstrVal = s;
        return hr;
    }
    template <class Self>
    HRESULT put_double(const VARIANT& v, HRESULT (Self::*put)(double)) {
        VARIANT c;
        VariantInit(&c);
        // Converts the argument first; for example, a VT_I4 of 300 becomes 300.0. If the
        // conversion fails, its HRESULT is returned and the setter is never called.
        HRESULT hr = VariantChangeType(&c, &v, 0, VT_R8);
        if (FAILED(hr)) return hr;
        return (static_cast<Self*>(this)->*put)(c.dblVal);
    }
    template <class Self>
    HRESULT put_long(const VARIANT& v, HRESULT (Self::*put)(LONG)) {
        VARIANT c;
        VariantInit(&c);
        HRESULT hr = VariantChangeType(&c, &v, 0, VT_I4);
        if (FAILED(hr)) return hr;
        return (static_cast<Self*>(this)->*put)(c.lVal);
    }
    template <class Self>
    HRESULT put_bstr(const VARIANT& v, HRESULT (Self::*put)(BSTR)) {
        VARIANT c;
        VariantInit(&c);
        HRESULT hr = VariantChangeType(&c, &v, 0, VT_BSTR);
        if (FAILED(hr)) return hr;
        // The converted BSTR belongs to c and is freed after the put, so a setter that keeps the
        // text must copy it.
        hr = (static_cast<Self*>(this)->*put)(c.bstrVal);
        VariantClear(&c);
        return hr;
    }

private:
    // Holds one reference while set, released in the destructor.
    IDispatch* app_ = nullptr;
    // Both connection points report this object as their container.
    platform::com::ConnectionPoint events_{static_cast<IConnectionPointContainer*>(this), IID_IAcadObjectEvents};
    platform::com::ConnectionPoint property_sinks_{static_cast<IConnectionPointContainer*>(this), IID_IPropertyNotifySink};
};

/// A get (`put` false: the value goes to `value`) or put of a property of the tray run or
/// fitting through its typed accessors: a real one as VT_R8, the others as VT_BSTR.
template <class GetReal, class PutReal, class GetText, class PutText>
HRESULT invoke_real_or_text(bool real, bool put, VARIANT* value, GetReal get_real, PutReal put_real, GetText get_text,
                            PutText put_text) {
    // c is used only by the two put paths.
    VARIANT c;
    VariantInit(&c);
    if (real) {
        if (!put) {
            double d = 0;
            HRESULT hr = get_real(&d);
            if (SUCCEEDED(hr)) value->vt = VT_R8, value->dblVal = d;
            return hr;
        }
        // A put converts the argument to VT_R8 first; for example, VT_I4 12 becomes 12.0. A failed
        // conversion is returned without calling put_real.
        HRESULT hr = VariantChangeType(&c, value, 0, VT_R8);
        return FAILED(hr) ? hr : put_real(c.dblVal);
    }
    if (!put) {
        BSTR s = nullptr;
        HRESULT hr = get_text(&s);
        if (SUCCEEDED(hr)) value->vt = VT_BSTR, value->bstrVal = s;
        return hr;
    }
    // As with the real path, the text setter sees the converted BSTR only until the VariantClear
    // after it.
    HRESULT hr = VariantChangeType(&c, value, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    hr = put_text(c.bstrVal);
    VariantClear(&c);
    return hr;
}

/// The yes/no list of a yes/no property, the tray styles of a style property, else nullopt.
inline std::optional<HRESULT> tray_list_strings(bool yes_no, bool style, CALPOLESTR* strings, CADWORD* cookies) {
    // If both flags are set, the yes/no list is used.
    if (yes_no) return yes_no_strings(strings, cookies);
    if (style) return tray_style_strings(strings, cookies);
    return std::nullopt;
}
/// The item of `cookie` in the list above.
inline std::optional<HRESULT> tray_list_value(bool yes_no, bool style, DWORD cookie, VARIANT* value) {
    if (yes_no) return yes_no_value(cookie, value);
    if (style) return tray_style_value(cookie, value);
    return std::nullopt;
}

/// A class whose interface starts with the print scale and the layout rotation, read and
/// written on the entity opened as the class's own entity class (never an erased one); a failed
/// lock or open answers E_ACCESSDENIED without an error object.
template <class Interface>
class ScaledWrapper : public EntityWrapper<Interface> {
    using Base = EntityWrapper<Interface>;

public:
    using Base::Base;

    HRESULT get_PScale(double* scale) override {
        return read_scaled(scale, [](const TDbMepEntity* e) { return e->GetPScale(); });
    }
    HRESULT put_PScale(double scale) override {
        return write_scaled([&](TDbMepEntity* e) { e->SetPScale(scale); });
    }
    HRESULT get_LRotation(double* degrees) override {
        // The getter multiplies the stored value by kDegreesPerRadian, and the put multiplies by
        // kRadiansPerDegree before storing.
        return read_scaled(degrees, [](const TDbMepEntity* e) { return e->GetLRotation() * kDegreesPerRadian; });
    }
    HRESULT put_LRotation(double degrees) override {
        return write_scaled([&](TDbMepEntity* e) { e->SetLRotation(degrees * kRadiansPerDegree); });
    }

protected:
    // Self is ScaledWrapper, so the member pointers bind to the overrides above and the helpers'
    // casts target this class. Any other DISPID is reported as not found.
    HRESULT invoke_own(DISPID id, bool put, VARIANT* value) override {
        using Self = ScaledWrapper;
        switch (id) {
        case kDispPScale: return put ? this->put_double(*value, &Self::put_PScale) : this->get_double(value, &Self::get_PScale);
        case kDispLRotation:
            return put ? this->put_double(*value, &Self::put_LRotation) : this->get_double(value, &Self::get_LRotation);
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // The open has checked the entity against the class's own entity class, a TDbMepEntity. The
    // getters are called through plain functions: GetPScale is TEntityBase's, and a member
    // pointer to it called on the entity trips GCC's vptr check on the adjusted address.
    template <class Get>
    HRESULT read_scaled(double* out, Get get) {
        if (!out) return E_POINTER;
        // A read opens the entity without taking a lock and refuses erased entities.
        EntityOpen e(this->id_, own_entity_class(this->cls_), AcDb::kForRead, /*open_erased=*/false);
        // A failed open returns E_ACCESSDENIED and sets no error object.
        if (!e) return E_ACCESSDENIED;
        *out = get(e.template as<TDbMepEntity>());
        return S_OK;
    }
    template <class Fn>
    HRESULT write_scaled(Fn fn) {
        // The lock is taken before the write open. Members are destroyed in reverse order, so e
        // closes before the lock is released.
        EntityLock lock(this->id_);
        if (!lock) return E_ACCESSDENIED;
        EntityOpen e(this->id_, own_entity_class(this->cls_), AcDb::kForWrite, /*open_erased=*/false);
        if (!e) return E_ACCESSDENIED;
        // The entity is changed only after both the lock and the open have succeeded.
        fn(e.template as<TDbMepEntity>());
        return S_OK;
    }
};

}  // namespace mepbridge
