// The automation objects over mepcore entities in one process: the interfaces they answer, their
// binding by 32-bit id, error objects, the print scale and layout rotation, object events, the
// palette answers and the tray label's text height and style.
#include "entity_access.h"
#include "in_process_support.h"

#include "mepbridge/mepcoredb.h"
#include "mepcore/mep_entities.h"
#include "platform/com/connection_points.h"
#include "platform/com/unknown_impl.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/id32.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bridge_test::Ref;
using bridge_test::SeenError;
using bridge_test::take_error;
using platform::host::id32_of;

// Class ids of the tray label, tray run and duct wrappers, parsed at compile time.
constexpr CLSID kLabelClass = platform::com::guid("3B26AE15-1340-4625-9D20-76A35FFC5A7B");
constexpr CLSID kRunClass = platform::com::guid("3DC87E17-324C-4654-BEE0-C11032DB0724");
constexpr CLSID kDuctClass = platform::com::guid("7ED489B1-1318-47A5-AF45-F4CC3D0C2F6A");

/// Releases an interface at the end of a scope.


class Wrappers : public ::testing::Test {
protected:
    // Registration happens once per suite, under a name used only by this suite.
    static void SetUpTestSuite() { bridge_test::register_in_process("mepbridge-wrappers"); }
    void SetUp() override {
        // Each test gets a fresh database as the working one. The label has a start point and text
        // height 300, and the run is 1000 long at z 3000.
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        auto* label = new TDbCableDim;
        label->SetPoint("Start", AcGePoint3d(0, 0, 0));
        label->SetTextHeight(300);
        label_ = label->AddToMSpace();
        auto* run = new TDbECabletry;
        run->SetPoint("Start", AcGePoint3d(0, 0, 3000));
        run->SetPoint("End", AcGePoint3d(1000, 0, 3000));
        run_ = run->AddToMSpace();
        // Clears the thread's error object so that take_error sees only what the test's own calls
        // set.
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        // The working database is unset before the database is destroyed, so nothing keeps a
        // pointer to it.
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        db_.reset();
    }

    /// A new object of `clsid` bound to `id` (whatever the entity's class).
    template <class T = IDispatch>
    T* bind(const CLSID& clsid, std::int32_t id, const IID& iid = IID_IDispatch) {
        // Creates the object and binds it through IAcadBaseObject::SetObjectId. Any 32-bit id is
        // accepted here, so tests can bind a class to the wrong kind of entity or to none. A
        // failed creation is recorded by the EXPECT and gives null.
        T* object = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object)), S_OK);
        if (!object) return nullptr;
        Ref<IAcadBaseObject> base;
        EXPECT_EQ(object->QueryInterface(IID_IAcadBaseObject, base.out()), S_OK);
        base->SetObjectId(id);
        return object;
    }
    // A label object for a database id, converted to its 32-bit form.
    IECabletrayDim* label_object(AcDbObjectId id) {
        return bind<IECabletrayDim>(kLabelClass, id32_of(id), IID_IECabletrayDim);
    }

    std::unique_ptr<AcDbDatabase> db_;
    // Ids of the label and the run that SetUp adds.
    AcDbObjectId label_, run_;
};

TEST_F(Wrappers, EveryClassAnswersTheInterfacesInOrderAndErrorInfoForItsList) {
    // Each class is bound to the label: which interfaces are answered does not depend on the
    // entity behind the object.
    for (const CLSID& clsid : {kLabelClass, kRunClass, kDuctClass}) {
        Ref<IUnknown> object;
        object.p = bind<IUnknown>(clsid, id32_of(label_), IID_IUnknown);
        ASSERT_NE(object.p, nullptr);
        Ref<IAcadBaseObject> base;
        ASSERT_EQ(object->QueryInterface(IID_IAcadBaseObject, base.out()), S_OK);
        CLSID own{};
        ASSERT_EQ(base->GetClassID(&own), S_OK);
        EXPECT_EQ(own, clsid);
        // Picks the class's own interface for the pointer comparisons below.
        IID class_iid = clsid == kLabelClass ? IID_IECabletrayDim : clsid == kRunClass ? IID_IECabletryEntity : IID_IHvacDuctEntity;

        // The class interface serves IDispatch and both host automation interfaces too.
        void* first = nullptr;
        // IDispatch, both host automation interfaces and IUnknown return the same pointer as the
        // class interface, so one dual interface serves them all.
        ASSERT_EQ(object->QueryInterface(class_iid, &first), S_OK);
        for (const IID& iid : {IID_IDispatch, IID_IAcadEntity, IID_IAcadObject, IID_IUnknown}) {
            void* same = nullptr;
            ASSERT_EQ(object->QueryInterface(iid, &same), S_OK);
            EXPECT_EQ(same, first);
            static_cast<IUnknown*>(same)->Release();
        }
        static_cast<IUnknown*>(first)->Release();
        // These interfaces are answered through other pointers, so only the results are checked.
        for (const IID& iid : {IID_ISupportErrorInfo, IID_IAcadBaseObject, IID_IRetrieveApplication,
                               IID_IConnectionPointContainer, IID_ICategorizeProperties, IID_IPerPropertyBrowsing,
                               IID_IOPMPropertyExtension, IID_IOPMPropertyExpander}) {
            void* p = nullptr;
            EXPECT_EQ(object->QueryInterface(iid, &p), S_OK);
            if (p) static_cast<IUnknown*>(p)->Release();
        }
        // The out-pointer is preset to non-null so the check proves that a refusal writes null.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);

        Ref<ISupportErrorInfo> errors;
        ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, errors.out()), S_OK);
        // Error info is supported on the class interface, the host automation interfaces and the
        // palette interfaces, and not on the connection container, IAcadBaseObject or plain
        // IDispatch.
        struct Case {
            IID iid;
            HRESULT want;
        } cases[] = {
            {class_iid, S_OK},
            {IID_IAcadEntity, S_OK},
            {IID_IAcadObject, S_OK},
            {IID_IOPMPropertyExpander, S_OK},
            {IID_ICategorizeProperties, S_OK},
            {IID_IPerPropertyBrowsing, S_OK},
            {IID_IOPMPropertyExtension, S_OK},
            {IID_IConnectionPointContainer, S_FALSE},
            {IID_IAcadBaseObject, S_FALSE},
            {IID_IDispatch, S_FALSE},
        };
        for (const Case& c : cases) EXPECT_EQ(errors->InterfaceSupportsErrorInfo(c.iid), c.want);
    }
}

TEST_F(Wrappers, AFailedOpenOfALabelGivesItsErrorObjectAndChangesNothing) {
    // A label object bound to a run, to an id no drawing handed out, and to an id of a drawing
    // that has been closed since.
    AcDbObjectId closed_label;
    // The label is made in a second database that is current only while it is added. That database
    // is destroyed at the end of the block, so the label's 32-bit id then maps to no object.
    std::int32_t closed = 0;
    {
        auto other = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(other.get());
        auto* label = new TDbCableDim;
        closed_label = label->AddToMSpace();
        closed = id32_of(closed_label);
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    ASSERT_NE(closed, 0);
    EXPECT_TRUE(platform::host::object_id_of(closed).isNull());
    struct Case {
        const char* name;
        std::int32_t id;
    } cases[] = {{"wrong class", id32_of(run_)}, {"never handed out", INT32_MAX}, {"drawing closed", closed}, {"unbound", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<IECabletrayDim> label;
        label.p = bind<IECabletrayDim>(kLabelClass, c.id, IID_IECabletrayDim);
        // Preset to -1 so the check shows that a failed get leaves the out-value alone.
        double height = -1;
        EXPECT_EQ(label->get_TextHeight(&height), E_FAIL);
        EXPECT_EQ(height, -1);
        // The error object carries the interface IID, the class's ProgID as source and the
        // open-failure text.
        SeenError e = take_error();
        ASSERT_TRUE(e.present);
        EXPECT_EQ(e.guid, IID_IECabletrayDim);
        EXPECT_EQ(e.source, L"ECabletrayDim.Entity.1");
        EXPECT_EQ(e.description, L"Failed to open object.");

        // Puts fail the same way; the text style put uses a name the drawing does not have.
        EXPECT_EQ(label->put_TextHeight(5), E_FAIL);
        EXPECT_EQ(take_error().description, L"Failed to open object.");
        BSTR style = SysAllocString(L"NEVER_MADE");
        EXPECT_EQ(label->put_TextStyle(style), E_FAIL);
        SysFreeString(style);
        EXPECT_EQ(take_error().description, L"Failed to open object.");

        // Print scale and rotation answer E_ACCESSDENIED without an error object.
        double scale = 0;
        // These two properties take another path: E_ACCESSDENIED and no error object.
        EXPECT_EQ(label->get_PScale(&scale), E_ACCESSDENIED);
        EXPECT_EQ(label->put_LRotation(45), E_ACCESSDENIED);
        EXPECT_FALSE(take_error().present);
    }
    // The failed style put must not have created the style.
    AcDbTextStyleTable* styles = nullptr;
    ASSERT_EQ(db_->getTextStyleTable(styles, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(styles->has(L"NEVER_MADE"));
    styles->close();
}

TEST_F(Wrappers, PrintScaleAndRotationPassToTheEntityInItsUnits) {
    Ref<IECabletrayDim> label;
    label.p = label_object(label_);
    // Rotation is given in degrees and stored in radians: 90 becomes pi/2, compared exactly with
    // 1.5707963267948966.
    ASSERT_EQ(label->put_LRotation(90), S_OK);
    ASSERT_EQ(label->put_PScale(100), S_OK);
    TDbCableDim* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, label_, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(entity->GetLRotation(), 1.5707963267948966) << "radians in the entity";
    EXPECT_EQ(entity->GetPScale(), 100);
    entity->close();
    double degrees = 0, scale = 0;
    EXPECT_EQ(label->get_LRotation(&degrees), S_OK);
    // Reading back converts radians to degrees, so only near equality is required.
    EXPECT_DOUBLE_EQ(degrees, 90);
    EXPECT_EQ(label->get_PScale(&scale), S_OK);
    EXPECT_EQ(scale, 100);

    // A label object bound to a run reads and writes neither, and the run keeps its values.
    Ref<IECabletrayDim> misbound;
    // A label object bound to the run entity.
    misbound.p = label_object(run_);
    EXPECT_EQ(misbound->put_PScale(50), E_ACCESSDENIED);
    EXPECT_EQ(misbound->put_LRotation(30), E_ACCESSDENIED);
    // Both outputs are preset to -1 to show that a refused get writes nothing.
    scale = degrees = -1;
    EXPECT_EQ(misbound->get_PScale(&scale), E_ACCESSDENIED);
    EXPECT_EQ(misbound->get_LRotation(&degrees), E_ACCESSDENIED);
    EXPECT_EQ(scale, -1);
    EXPECT_EQ(degrees, -1);
    EXPECT_FALSE(take_error().present);
    // The run opened directly must still have its scale of 1 and rotation of 0.
    TDbECabletry* run_entity = nullptr;
    ASSERT_EQ(acdbOpenObject(run_entity, run_, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(run_entity->GetPScale(), 1) << "the run's own scale";
    EXPECT_EQ(run_entity->GetLRotation(), 0);
    run_entity->close();

    // Null out-pointers, and an erased entity: gone for the label's methods.
    EXPECT_EQ(label->get_PScale(nullptr), E_POINTER);
    EXPECT_EQ(label->get_LRotation(nullptr), E_POINTER);
    EXPECT_EQ(label->get_TextHeight(nullptr), E_POINTER);
    EXPECT_EQ(label->get_TextStyle(nullptr), E_POINTER);
    // After the label is erased, a scale read fails as E_ACCESSDENIED without an error object,
    // while a text height read fails as E_FAIL with the open-failure error object.
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, label_, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
    EXPECT_EQ(label->get_PScale(&scale), E_ACCESSDENIED);
    EXPECT_FALSE(take_error().present);
    double height = 0;
    EXPECT_EQ(label->get_TextHeight(&height), E_FAIL);
    EXPECT_EQ(take_error().description, L"Failed to open object.");

    // Through IDispatch, as the palette and scripts call them.
    Ref<IDispatch> run;
    run.p = bind(kRunClass, id32_of(run_));
    // The put goes through Invoke as a script would make it: the BSTR "45" is converted to a
    // number, passed as the single named argument. 0x301 is the rotation DISPID, as in the palette
    // names.
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;  // converted to a number by the put
    arg.bstrVal = SysAllocString(L"45");
    DISPID named = -3;
    DISPPARAMS params{&arg, &named, 1, 1};
    EXPECT_EQ(run->Invoke(0x301, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
    VariantClear(&arg);
    VARIANT got;
    VariantInit(&got);
    DISPPARAMS none;
    // The get returns the rotation as a VT_R8 in degrees.
    EXPECT_EQ(run->Invoke(0x301, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &got, nullptr, nullptr), S_OK);
    EXPECT_EQ(got.vt, VT_R8);
    EXPECT_DOUBLE_EQ(got.dblVal, 45);
    // DISPID 99 is not a member.
    EXPECT_EQ(run->Invoke(99, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &got, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}

/// Counts the notices a sink receives.
class Sink final : public IAcadObjectEvents, public IPropertyNotifySink, public platform::com::RefCount<Sink> {
public:
    // IUnknown and IAcadObjectEvents share the first base. IPropertyNotifySink is answered only
    // while answers_property_sink is set, which lets a test build a sink that a connection point
    // must refuse.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IAcadObjectEvents) *ppv = static_cast<IAcadObjectEvents*>(this);
        else if (riid == IID_IPropertyNotifySink && answers_property_sink) *ppv = static_cast<IPropertyNotifySink*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        // A successful QueryInterface adds a reference, as COM requires.
        add_ref();
        return S_OK;
    }
    ULONG AddRef() override { return add_ref(); }
    ULONG Release() override { return release(); }
    // Records the object that each notice names.
    HRESULT Modified(IAcadObject* object) override {
        modified.push_back(object);
        return S_OK;
    }
    // Records the DISPID of each property notice.
    HRESULT OnChanged(DISPID id) override {
        changed.push_back(id);
        return S_OK;
    }
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }

    bool answers_property_sink = true;
    std::vector<IAcadObject*> modified;
    std::vector<DISPID> changed;
};

TEST_F(Wrappers, AModificationNoticeReachesBothKindsOfSink) {
    Ref<IECabletrayDim> label;
    label.p = label_object(label_);
    Ref<IConnectionPointContainer> container;
    ASSERT_EQ(label->QueryInterface(IID_IConnectionPointContainer, container.out()), S_OK);
    Ref<IConnectionPoint> events, properties;
    // The container offers the object-event and property-notice points; IDispatch is not one of
    // them.
    ASSERT_EQ(container->FindConnectionPoint(IID_IAcadObjectEvents, &events.p), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, &properties.p), S_OK);
    IConnectionPoint* none = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &none), CONNECT_E_NOCONNECTION);

    auto* sink = new Sink;
    DWORD event_cookie = 0, property_cookie = 0;
    ASSERT_EQ(events->Advise(static_cast<IAcadObjectEvents*>(sink), &event_cookie), S_OK);
    // The property point is given the IAcadObjectEvents pointer, so it has to query for
    // IPropertyNotifySink itself.
    ASSERT_EQ(properties->Advise(static_cast<IAcadObjectEvents*>(sink), &property_cookie), S_OK);
    auto* deaf = new Sink;
    deaf->answers_property_sink = false;
    DWORD refused = 7;
    // A sink that refuses IPropertyNotifySink is turned away, and the cookie, preset to 7, is
    // zeroed.
    EXPECT_EQ(properties->Advise(static_cast<IAcadObjectEvents*>(deaf), &refused), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(refused, 0u);
    deaf->Release();

    Ref<IAcadBaseObject> base;
    ASSERT_EQ(label->QueryInterface(IID_IAcadBaseObject, base.out()), S_OK);
    // One OnModified reaches both points: the event sink gets the object and the property sink
    // gets one DISPID_UNKNOWN.
    ASSERT_EQ(base->OnModified(), S_OK);
    ASSERT_EQ(sink->modified.size(), 1u);
    // Compared as void*: the pointer passed as IAcadObject is the label's class pointer, since
    // those interfaces share one pointer.
    EXPECT_EQ(static_cast<void*>(sink->modified[0]), static_cast<void*>(label.p)) << "the object itself";
    EXPECT_EQ(sink->changed, std::vector<DISPID>{DISPID_UNKNOWN});

    EXPECT_EQ(events->Unadvise(event_cookie), S_OK);
    // A cookie works once; a second Unadvise finds no connection.
    EXPECT_EQ(events->Unadvise(event_cookie), CONNECT_E_NOCONNECTION);
    // After Unadvise, only the property sink, still advised, counts the next notice.
    base->OnModified();
    EXPECT_EQ(sink->modified.size(), 1u) << "no notice after Unadvise";
    EXPECT_EQ(sink->changed.size(), 2u);
    properties->Unadvise(property_cookie);
    sink->Release();

    // The application object is stored once.
    Ref<IRetrieveApplication> app;
    ASSERT_EQ(label->QueryInterface(IID_IRetrieveApplication, app.out()), S_OK);
    IDispatch* got = nullptr;
    // The get fails until an application object has been set.
    EXPECT_EQ(app->GetApplicationObject(&got), E_FAIL);
    Ref<IDispatch> host;
    // Bound to id 0; only its IDispatch is used.
    host.p = bind(kRunClass, 0);  // any dispatch object stands for the host application
    EXPECT_EQ(app->SetApplicationObject(host.p), S_OK);
    // A second set fails, so the first object is kept.
    EXPECT_EQ(app->SetApplicationObject(host.p), E_FAIL);
    // get_Application returns the stored object with a reference that the caller releases.
    ASSERT_EQ(label->get_Application(&got), S_OK);
    EXPECT_EQ(got, host.p);
    got->Release();
}

TEST_F(Wrappers, PaletteNamesCategoriesAndValueLists) {
    Ref<IDispatch> label, run, duct;
    label.p = bind(kLabelClass, id32_of(label_));
    run.p = bind(kRunClass, id32_of(run_));
    // The duct object is bound to the run, since these palette answers do not depend on the
    // entity.
    duct.p = bind(kDuctClass, id32_of(run_));
    struct Name {
        DISPID id;
        const wchar_t* name;
    } names[] = {{0x300, L"出图比例"}, {0x301, L"布局转角"}, {0x500, L"颜色"},   {0x501, L"图层"},     {0x502, L"线型"},
                 {0x503, L"线型比例"}, {0x513, L"打印样式"}, {0x514, L"线宽"}, {0x515, L"超级链接"}};
    // Each of the host's common DISPIDs gets the same display name from all three classes.
    for (IDispatch* object : {label.p, run.p, duct.p}) {
        Ref<IOPMPropertyExtension> ext;
        ASSERT_EQ(object->QueryInterface(IID_IOPMPropertyExtension, ext.out()), S_OK);
        for (const Name& n : names) {
            BSTR got = nullptr;
            ASSERT_EQ(ext->GetDisplayName(n.id, &got), S_OK) << n.id;
            EXPECT_STREQ(got, n.name);
            SysFreeString(got);
        }
        BSTR got = nullptr;
        // DISPID 0x504 is not in the list and is left to the host with E_NOTIMPL.
        EXPECT_EQ(ext->GetDisplayName(0x504, &got), E_NOTIMPL) << "the host names no other DISPID";
    }
    Ref<IOPMPropertyExtension> ext;
    label->QueryInterface(IID_IOPMPropertyExtension, ext.out());
    // The label also names its own text height and style, DISPIDs 1 and 2.
    for (auto [id, name] : {std::pair{1, L"文字高度"}, std::pair{2, L"文字样式"}}) {
        BSTR got = nullptr;
        ASSERT_EQ(ext->GetDisplayName(id, &got), S_OK);
        EXPECT_STREQ(got, name);
        SysFreeString(got);
    }

    // Categories: the tray classes name 1 only, the HVAC classes their own; the host names its own.
    struct Cat {
        IDispatch* object;
        PROPCAT category;
        HRESULT want;
        const wchar_t* name;
    } cats[] = {{label.p, 1, S_OK, L"基本属性"}, {label.p, 2, S_FALSE, nullptr}, {label.p, -12, S_FALSE, nullptr},
                {run.p, 1, S_OK, L"基本属性"},   {duct.p, 1, S_OK, L"基本"}};
    // The tray classes name only category 1, so 2 and -12 give S_FALSE with no string, while the
    // duct class gives its own name for 1.
    for (const Cat& c : cats) {
        Ref<ICategorizeProperties> cp;
        ASSERT_EQ(c.object->QueryInterface(IID_ICategorizeProperties, cp.out()), S_OK);
        BSTR got = nullptr;
        EXPECT_EQ(cp->GetCategoryName(c.category, 0, &got), c.want) << c.category;
        if (c.name) EXPECT_STREQ(got, c.name);
        else EXPECT_EQ(got, nullptr);
        // SysFreeString accepts the null left by an S_FALSE answer.
        SysFreeString(got);
    }
    Ref<ICategorizeProperties> cp;
    label->QueryInterface(IID_ICategorizeProperties, cp.out());
    // The print scale and rotation map to -12, a category the label leaves unnamed, and its text
    // properties map to 1.
    for (auto [id, want] : {std::pair{0x300, -12}, std::pair{0x301, -12}, std::pair{1, 1}, std::pair{2, 1}}) {
        PROPCAT got = 0;
        EXPECT_EQ(cp->MapPropertyToCategory(id, &got), S_OK);
        EXPECT_EQ(got, want) << id;
    }

    // The shared lists of the tray classes.
    struct Value {
        HRESULT (*fn)(DWORD, VARIANT*);
        DWORD cookie;
        const wchar_t* want;
    } values[] = {{mepbridge::yes_no_value, 2, L"是"},         {mepbridge::yes_no_value, 1, L"是"},
                  {mepbridge::yes_no_value, 0, L"否"},         {mepbridge::tray_style_value, 0, L"槽式桥架"},
                  {mepbridge::tray_style_value, 1, L"盘式桥架"}, {mepbridge::tray_style_value, 2, L"梯式桥架"},
                  {mepbridge::tray_style_value, 7, L"梯式桥架"}};
    // Any nonzero cookie reads as yes and 0 as no. A style cookie above 2, like 7, reads as the
    // third style.
    for (const Value& v : values) {
        VARIANT got;
        VariantInit(&got);
        ASSERT_EQ(v.fn(v.cookie, &got), S_OK);
        EXPECT_EQ(got.vt, VT_BSTR);
        EXPECT_STREQ(got.bstrVal, v.want) << v.cookie;
        VariantClear(&got);
    }
    CALPOLESTR strings;
    CADWORD cookies;
    // The yes/no list puts yes first with cookie 1, then no with cookie 0.
    ASSERT_EQ(mepbridge::yes_no_strings(&strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 2u);
    EXPECT_STREQ(strings.pElems[0], L"是");
    EXPECT_EQ(cookies.pElems[0], 1u);
    EXPECT_STREQ(strings.pElems[1], L"否");
    EXPECT_EQ(cookies.pElems[1], 0u);
    // free_predefined frees both arrays of each list.
    platform::com::free_predefined(strings, cookies);
    ASSERT_EQ(mepbridge::tray_style_strings(&strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 3u);
    // Style cookies run from 0 to 2 in list order.
    for (DWORD i = 0; i < 3; ++i) EXPECT_EQ(cookies.pElems[i], i);
    EXPECT_STREQ(strings.pElems[2], L"梯式桥架");
    platform::com::free_predefined(strings, cookies);

    // The tray classes show no element rows.
    Ref<IOPMPropertyExpander> expander;
    label->QueryInterface(IID_IOPMPropertyExpander, expander.out());
    strings = {};
    cookies = {};
    // Element strings are answered with an empty list; grouping and group count are left
    // unimplemented.
    EXPECT_EQ(expander->GetElementStrings(1, &strings, &cookies), S_OK);
    EXPECT_EQ(strings.cElems, 0u);
    short grouping = 0;
    LONG groups = 0;
    EXPECT_EQ(expander->GetElementGrouping(1, &grouping), E_NOTIMPL);
    EXPECT_EQ(expander->GetGroupCount(1, &groups), E_NOTIMPL);
}

TEST_F(Wrappers, LabelTextHeightAndStyle) {
    Ref<IECabletrayDim> label;
    label.p = label_object(label_);
    double height = 0;
    // 3.5 round-trips exactly.
    ASSERT_EQ(label->put_TextHeight(3.5), S_OK);
    ASSERT_EQ(label->get_TextHeight(&height), S_OK);
    EXPECT_EQ(height, 3.5);
    // A height the label cannot take is refused, not reported as set.
    for (double bad : {0.0, -2.0}) {
        EXPECT_EQ(label->put_TextHeight(bad), E_INVALIDARG) << bad;
        EXPECT_FALSE(take_error().description.empty());
    }
    label->get_TextHeight(&height);
    EXPECT_EQ(height, 3.5);

    // A style the drawing lacks is made and assigned.
    BSTR name = SysAllocString(L"标注文字");
    // A style name the drawing lacks is created in the text style table and set on the label.
    ASSERT_EQ(label->put_TextStyle(name), S_OK);
    SysFreeString(name);
    AcDbTextStyleTable* styles = nullptr;
    ASSERT_EQ(db_->getTextStyleTable(styles, AcDb::kForRead), Acad::eOk);
    AcDbObjectId made;
    ASSERT_EQ(styles->getAt(L"标注文字", made), Acad::eOk);
    styles->close();
    TDbCableDim* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, label_, AcDb::kForRead), Acad::eOk);
    // The entity's style id is the new record's id.
    EXPECT_EQ(entity->GetTextStyle(), made);
    entity->close();
    BSTR got = nullptr;
    ASSERT_EQ(label->get_TextStyle(&got), S_OK);
    EXPECT_STREQ(got, L"标注文字");
    SysFreeString(got);
    // An empty name is refused with its own message.
    name = SysAllocString(L"");
    EXPECT_EQ(label->put_TextStyle(name), E_INVALIDARG);
    SysFreeString(name);
    EXPECT_EQ(take_error().description, L"A text style needs a name.");

    // The list offers exactly the drawing's styles in table order, each with its id as cookie.
    std::vector<std::pair<std::wstring, DWORD>> expected;
    // Builds the expected list by walking the style table in order, pairing each record's name
    // with its 32-bit id.
    ASSERT_EQ(db_->getTextStyleTable(styles, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableIterator* it = nullptr;
    styles->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        it->getRecordId(id);
        AcDbSymbolTableRecord* rec = nullptr;
        acdbOpenObject(rec, id, AcDb::kForRead);
        const ACHAR* n = nullptr;
        rec->getName(n);
        expected.emplace_back(n, static_cast<DWORD>(id32_of(id)));
        rec->close();
    }
    // The caller owns the iterator, so it is deleted here.
    delete it;
    styles->close();
    ASSERT_EQ(expected.size(), 2u) << "Standard and the one made";
    Ref<IPerPropertyBrowsing> browsing;
    ASSERT_EQ(label->QueryInterface(IID_IPerPropertyBrowsing, browsing.out()), S_OK);
    CALPOLESTR strings;
    CADWORD cookies;
    // DISPID 2, the text style, offers the list.
    ASSERT_EQ(browsing->GetPredefinedStrings(2, &strings, &cookies), S_OK);
    std::vector<std::pair<std::wstring, DWORD>> offered;
    for (ULONG i = 0; i < strings.cElems; ++i) offered.emplace_back(strings.pElems[i], cookies.pElems[i]);
    platform::com::free_predefined(strings, cookies);
    EXPECT_EQ(offered, expected);
    VARIANT v;
    VariantInit(&v);
    // The cookie of the new style reads back its name.
    ASSERT_EQ(browsing->GetPredefinedValue(2, expected[1].second, &v), S_OK);
    EXPECT_STREQ(v.bstrVal, L"标注文字");
    VariantClear(&v);
    // The label's own 32-bit id is a real id but not a style record, so the lookup fails.
    EXPECT_EQ(browsing->GetPredefinedValue(2, static_cast<DWORD>(id32_of(label_)), &v), E_FAIL) << "not a style";
    // DISPID 1, the height, offers no list.
    EXPECT_EQ(browsing->GetPredefinedStrings(1, &strings, &cookies), E_NOTIMPL) << "the height has no list";
}

TEST_F(Wrappers, LabelsAreEditableAndShownAlike) {
    // A label with no values set is checked along with the SetUp label and the run, all bound as
    // labels.
    auto* bare = new TDbCableDim;
    AcDbObjectId other = bare->AddToMSpace();
    for (AcDbObjectId id : {label_, other, run_}) {
        Ref<IDispatch> label;
        label.p = bind(kLabelClass, id32_of(id));
        Ref<IOPMPropertyExtension> ext;
        ASSERT_EQ(label->QueryInterface(IID_IOPMPropertyExtension, ext.out()), S_OK);
        // For each DISPID, including 99, which no class has, both answers keep the value passed
        // in, whether TRUE or FALSE.
        for (DISPID d : {0x300, 1, 2, 99}) {
            for (BOOL passed : {TRUE, FALSE}) {
                BOOL editable = passed, show = passed;
                EXPECT_EQ(ext->Editable(d, &editable), S_OK);
                EXPECT_EQ(ext->ShowProperty(d, &show), S_OK);
                EXPECT_EQ(editable, passed) << "the palette's answer stands";
                EXPECT_EQ(show, passed);
            }
        }
    }
}

// ---- Cable-tray runs ----------------------------------------------------------------------------

/// A run from `a` to `b` with a few named values; EAppType 3 makes it a trench.
AcDbObjectId add_run(const AcGePoint3d& a, const AcGePoint3d& b, int app_type = 0) {
    // A GLen of 450 is what a trench shows as its model.
    auto* run = new TDbECabletry;
    run->SetPoint("Start", a);
    run->SetPoint("End", b);
    run->SetInt("EAppType", app_type);
    run->SetReal("GLen", 450);
    run->SetText("Type", "XQJ-300");
    run->SetText("No", "T-1");
    return run->AddToMSpace();
}

// Opens erased entities too, so a point of an erased run can still be read; a failed open gives
// the default point.
AcGePoint3d point_of(AcDbObjectId id, const char* key) {
    TDbMepEntity* e = nullptr;
    AcGePoint3d p;
    if (acdbOpenObject(e, id, AcDb::kForRead, /*openErased=*/true) != Acad::eOk) return p;
    e->GetPoint(key, p);
    e->close();
    return p;
}

// -1 stands for both a failed open and a missing key.
int int_of(AcDbObjectId id, const char* key) {
    TDbMepEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return -1;
    int v = e->GetInt(key, -1);
    e->close();
    return v;
}

// Calls a BSTR getter through a member pointer; a null BSTR reads as empty.
template <class I>
std::wstring text_get(I* run, HRESULT (I::*get)(BSTR*)) {
    BSTR s = nullptr;
    EXPECT_EQ((run->*get)(&s), S_OK);
    std::wstring t = s ? s : L"";
    SysFreeString(s);
    return t;
}

// Makes a BSTR for one call and frees it afterwards, since the callee only borrows an
// in-parameter.
template <class I>
HRESULT text_put(I* run, HRESULT (I::*put)(BSTR), const wchar_t* text) {
    BSTR s = SysAllocString(text);
    HRESULT hr = (run->*put)(s);
    SysFreeString(s);
    return hr;
}

TEST_F(Wrappers, RunsShowTrayOrTrenchPropertiesAndNameThemselves) {
    // EAppType 3 makes this run a trench.
    AcDbObjectId trench = add_run(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), 3);
    for (auto [id, is_trench] : {std::pair{run_, false}, std::pair{trench, true}}) {
        Ref<IDispatch> run;
        run.p = bind(kRunClass, id32_of(id));
        Ref<IOPMPropertyExtension> ext;
        ASSERT_EQ(run->QueryInterface(IID_IOPMPropertyExtension, ext.out()), S_OK);
        // The preset of 7 shows whether ShowProperty wrote anything. DISPIDs 5 to 7 show only on a
        // tray and 12 and 13 only on a trench; every other DISPID from 1 to 19 shows on both.
        for (DISPID d = 1; d <= 19; ++d) {
            BOOL show = 7;
            EXPECT_EQ(ext->ShowProperty(d, &show), S_OK);
            bool want = (d == 5 || d == 6 || d == 7) ? !is_trench : (d == 12 || d == 13) ? is_trench : true;
            EXPECT_EQ(show, want ? TRUE : FALSE) << "DISPID " << d << (is_trench ? " trench" : " tray");
        }
        BSTR name = nullptr;
        // DISPID 1025 names the entity, and the name depends on whether it is a trench.
        ASSERT_EQ(ext->GetDisplayName(1025, &name), S_OK);
        EXPECT_STREQ(name, is_trench ? L"砚衡电缆沟" : L"砚衡桥架");
        SysFreeString(name);
    }
    Ref<IDispatch> run;
    run.p = bind(kRunClass, id32_of(run_));
    Ref<IOPMPropertyExtension> ext;
    run->QueryInterface(IID_IOPMPropertyExtension, ext.out());
    // Display names keep their padding spaces.
    for (auto [id, want] : {std::pair{1, L"宽    度"}, std::pair{2, L"高    度"}, std::pair{19, L"中点标高"}}) {
        BSTR name = nullptr;
        ASSERT_EQ(ext->GetDisplayName(id, &name), S_OK);
        EXPECT_STREQ(name, want);
        SysFreeString(name);
    }
    // Yes/no properties offer the yes/no list, the style the tray styles.
    Ref<IPerPropertyBrowsing> browsing;
    run->QueryInterface(IID_IPerPropertyBrowsing, browsing.out());
    // DISPIDs 4, 5 and 17 offer the two-entry yes/no list; DISPID 6 offers the three tray styles.
    for (auto [id, count] : {std::pair{4, 2u}, std::pair{5, 2u}, std::pair{6, 3u}, std::pair{17, 2u}}) {
        CALPOLESTR strings;
        CADWORD cookies;
        ASSERT_EQ(browsing->GetPredefinedStrings(id, &strings, &cookies), S_OK) << id;
        EXPECT_EQ(strings.cElems, count);
        EXPECT_STREQ(strings.pElems[0], count == 2 ? L"是" : L"槽式桥架");
        platform::com::free_predefined(strings, cookies);
    }
    // A label is no run.
    Ref<IECabletryEntity> wrong;
    // A run object bound to the label fails as a run, with the run interface and ProgID in the
    // error object.
    wrong.p = bind<IECabletryEntity>(kRunClass, id32_of(label_), IID_IECabletryEntity);
    double w = 0;
    EXPECT_EQ(wrong->get_Width(&w), E_FAIL);
    SeenError e = take_error();
    EXPECT_EQ(e.guid, IID_IECabletryEntity);
    EXPECT_EQ(e.source, L"ECabletryEntity.Entity.1");
    EXPECT_EQ(e.description, L"Failed to open object.");
}

TEST_F(Wrappers, RunValuesAsTheyAreStored) {
    Ref<IECabletryEntity> run;
    run.p = bind<IECabletryEntity>(kRunClass, id32_of(run_), IID_IECabletryEntity);
    struct Style {
        const wchar_t* put;
        int stored;
        const wchar_t* read;
    } styles[] = {{L"梯式桥架", 2, L"梯式桥架"}, {L"盘式桥架", 1, L"盘式桥架"}, {L"abc", 0, L"槽式桥架"}};
    // Style texts map to stored numbers; an unknown text such as abc stores 0 and reads as the
    // first style.
    for (const Style& c : styles) {
        ASSERT_EQ(text_put(run.p, &IECabletryEntity::put_Style, c.put), S_OK);
        EXPECT_EQ(int_of(run_, "Style"), c.stored) << c.put;
        EXPECT_EQ(text_get(run.p, &IECabletryEntity::get_Style), c.read);
    }
    TDbECabletry* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, run_, AcDb::kForWrite), Acad::eOk);
    // A stored 5, outside the list, reads as the third style, as tray_style_value does for 7.
    e->SetInt("Style", 5);
    e->close();
    EXPECT_EQ(text_get(run.p, &IECabletryEntity::get_Style), L"梯式桥架");

    // Only the yes string stores 1; the no string, empty text and the English yes all store 0.
    for (auto [text, stored] : {std::pair{L"是", 1}, std::pair{L"否", 0}, std::pair{L"", 0}, std::pair{L"yes", 0}}) {
        ASSERT_EQ(text_put(run.p, &IECabletryEntity::put_CoverOn, text), S_OK);
        EXPECT_EQ(int_of(run_, "Cover"), stored) << platform::win::narrow(text);
    }
    ASSERT_EQ(text_put(run.p, &IECabletryEntity::put_Type, L"XQJ-300"), S_OK);
    // An empty model text is ignored, while an empty cable number clears the old one.
    EXPECT_EQ(text_put(run.p, &IECabletryEntity::put_Type, L""), S_OK);
    EXPECT_EQ(text_get(run.p, &IECabletryEntity::get_Type), L"XQJ-300") << "an empty model keeps the old one";
    EXPECT_EQ(text_put(run.p, &IECabletryEntity::put_CCableNo, L""), S_OK);
    EXPECT_EQ(text_get(run.p, &IECabletryEntity::get_CCableNo), L"") << "an empty number clears it";
    EXPECT_EQ(text_put(run.p, &IECabletryEntity::put_CCableNo, L"桥架-2"), S_OK);
    EXPECT_EQ(text_get(run.p, &IECabletryEntity::get_CCableNo), L"桥架-2");
    // A text the drawing's GBK cannot hold is refused rather than reported as stored.
    EXPECT_EQ(text_put(run.p, &IECabletryEntity::put_CCableNo, L"T-\U0001F600"), E_INVALIDARG);
    EXPECT_FALSE(take_error().description.empty());
    EXPECT_EQ(text_get(run.p, &IECabletryEntity::get_CCableNo), L"桥架-2");
    // Widths of 0 and negative widths are stored and read back unchanged.
    for (double w : {0.0, -150.0, 300.0}) {
        double got = 1;
        ASSERT_EQ(run->put_Width(w), S_OK);
        ASSERT_EQ(run->get_Width(&got), S_OK);
        EXPECT_EQ(got, w) << "widths are not range-checked";
    }
    EXPECT_EQ(run->get_Width(nullptr), E_POINTER);

    // On a trench the hidden model reads the support length and stores an integer.
    Ref<IECabletryEntity> trench;
    // On a trench, Type shows GLen, the 450 that add_run sets, and a put stores a whole number
    // under Type.
    AcDbObjectId trench_id = add_run(AcGePoint3d(), AcGePoint3d(10, 0, 0), 3);
    trench.p = bind<IECabletryEntity>(kRunClass, id32_of(trench_id), IID_IECabletryEntity);
    EXPECT_EQ(text_get(trench.p, &IECabletryEntity::get_Type), L"450");
    ASSERT_EQ(text_put(trench.p, &IECabletryEntity::put_Type, L"12"), S_OK);
    EXPECT_EQ(int_of(trench_id, "Type"), 12);
    // A text that is no whole number is refused with a message, the number kept.
    for (const wchar_t* bad : {L"abc", L"12abc", L"", L"99999999999"}) {
        EXPECT_EQ(text_put(trench.p, &IECabletryEntity::put_Type, bad), E_INVALIDARG) << platform::win::narrow(bad);
        EXPECT_NE(take_error().description.find(L"桥架型号"), std::wstring::npos);
        EXPECT_EQ(int_of(trench_id, "Type"), 12);
    }
}

TEST_F(Wrappers, ElevationsMoveTheEndsAndTheEntitiesJoinedThere) {
    // Two runs joined end to start; a third joined at the second's end is erased.
    AcDbObjectId a = add_run(AcGePoint3d(0, 0, 100), AcGePoint3d(1000, 0, 100));
    AcDbObjectId b = add_run(AcGePoint3d(1000, 0, 100), AcGePoint3d(2000, 0, 100));
    AcDbObjectId c = add_run(AcGePoint3d(2000, 0, 100), AcGePoint3d(3000, 0, 100));
    // Writes one Link:<port> id on a run opened for write. a's End and b's Start point at each
    // other, and b's End points at c.
    auto link = [](AcDbObjectId from, const char* port, AcDbObjectId to) {
        TDbECabletry* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, from, AcDb::kForWrite), Acad::eOk);
        e->SetId((std::string("Link:") + port).c_str(), to);
        e->close();
    };
    link(a, "End", b);
    link(b, "Start", a);
    link(b, "End", c);
    // c is erased after linking, so b's End names an erased entity.
    AcDbEntity* gone = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(gone, c, AcDb::kForWrite), Acad::eOk);
    gone->erase();
    gone->close();

    Ref<IECabletryEntity> ra, rb;
    ra.p = bind<IECabletryEntity>(kRunClass, id32_of(a), IID_IECabletryEntity);
    rb.p = bind<IECabletryEntity>(kRunClass, id32_of(b), IID_IECabletryEntity);
    // Setting a's end elevation to 250 moves a's End and, through the link, b's Start; b's End
    // stays at 100.
    ASSERT_EQ(ra->put_EndEl(250), S_OK);
    EXPECT_TRUE(point_of(a, "End").isEqualTo(AcGePoint3d(1000, 0, 250)));
    EXPECT_TRUE(point_of(a, "Start").isEqualTo(AcGePoint3d(0, 0, 100))) << "the other end stays";
    EXPECT_TRUE(point_of(b, "Start").isEqualTo(AcGePoint3d(1000, 0, 250))) << "the joined run follows";
    EXPECT_TRUE(point_of(b, "End").isEqualTo(AcGePoint3d(2000, 0, 100)));
    double mid = 0;
    // The centre elevation is the mean of the two ends: (100 + 250) / 2 = 175.
    ASSERT_EQ(ra->get_CnEl(&mid), S_OK);
    EXPECT_EQ(mid, 175) << "the mean of both ends";

    // A sloped run refuses a centre elevation and says why; b is sloped now too.
    EXPECT_EQ(ra->put_CnEl(300), E_FAIL);
    EXPECT_NE(take_error().description.find(L"level run"), std::wstring::npos);
    EXPECT_TRUE(point_of(a, "Start").isEqualTo(AcGePoint3d(0, 0, 100)));

    // Level within 0.001: both ends move, and the joined ends follow; the erased one is skipped.
    ASSERT_EQ(rb->put_StartEl(100.0005), S_OK);
    ASSERT_EQ(rb->put_CnEl(400), S_OK);
    EXPECT_EQ(point_of(b, "Start").z, 400);
    EXPECT_EQ(point_of(b, "End").z, 400);
    EXPECT_TRUE(point_of(a, "End").isEqualTo(AcGePoint3d(1000, 0, 400)));
    EXPECT_EQ(point_of(c, "Start").z, 100) << "an erased entity is not moved";
    // 400.002 and 400 differ by 0.002, over the tolerance, so the put is refused and the end stays
    // at 400.
    ASSERT_EQ(rb->put_StartEl(400.002), S_OK);
    EXPECT_EQ(rb->put_CnEl(500), E_FAIL) << "0.002 apart is sloped";
    EXPECT_EQ(point_of(b, "End").z, 400);
}

// ---- Supports ---------------------------------------------------------------------------------------

constexpr CLSID kSupportClass = platform::com::guid("41B20D8F-184E-494D-8A09-B7FD4D8CD37E");

/// A support of kind `runtime` (26 hanger, 27 wall bracket, else equipment) with its arm from
/// (0, 0, 3000) to (1000, 0, 3000) and two rods.
AcDbObjectId add_support(int runtime, int type) {
    // The arm spans x 0 to 1000 at z 3000; the two rod tops sit at x 100 and x 900, at z 4000.
    auto* e = new TDbEEquipment;
    e->SetInt("Runtime", runtime);
    e->SetInt("Type", type);
    e->SetPoint("Start", AcGePoint3d(0, 0, 3000));
    e->SetPoint("End", AcGePoint3d(1000, 0, 3000));
    e->SetPoint("Pillar_Start", AcGePoint3d(100, 0, 4000));
    e->SetPoint("Pillar_Start2", AcGePoint3d(900, 0, 4000));
    return e->AddToMSpace();
}

TEST_F(Wrappers, SupportsByKind) {
    struct Case {
        const char* name;
        int runtime, type;
        const wchar_t* kind;
        const wchar_t* arm;
        bool shown;               // arm type, elevation and pedestal
        AcGePoint3d start, end;   // after ArmLength 800
        double rod2_z;            // after Elevation 3.2
    } cases[] = {
        {"double-arm hanger", 26, 1, L"吊架", L"双臂", true, {100, 0, 3000}, {900, 0, 3000}, 3200},
        {"single-arm hanger", 26, 2, L"吊架", L"单臂", true, {100, 0, 3000}, {900, 0, 3000}, 4000},
        {"wall bracket", 27, 1, L"支架", L"单臂", false, {0, 0, 3000}, {800, 0, 3000}, 4000},
        {"equipment", 40, 1, L"设备", L"单臂", true, {0, 0, 3000}, {1000, 0, 3000}, 4000},
    };
    // For ArmLength 800, hangers recentre the arm between 100 and 900 (500 ± 400), a wall bracket
    // keeps its start and ends at 800, and equipment keeps its arm. An elevation of 3.2 metres
    // writes z 3200 to the arm and the first rod, and to the second rod only on the double-arm
    // hanger.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbObjectId id = add_support(c.runtime, c.type);
        Ref<IEBracketEntity> support;
        support.p = bind<IEBracketEntity>(kSupportClass, id32_of(id), IID_IEBracketEntity);
        BSTR s = nullptr;
        // The kind comes from Runtime and the arm from Type; only a hanger of type 1 reads as
        // double-armed.
        ASSERT_EQ(support->get_SupportKind(&s), S_OK);
        EXPECT_STREQ(s, c.kind);
        SysFreeString(s);
        ASSERT_EQ(support->get_ArmType(&s), S_OK);
        EXPECT_STREQ(s, c.arm);
        SysFreeString(s);
        Ref<IOPMPropertyExtension> ext;
        ASSERT_EQ(support->QueryInterface(IID_IOPMPropertyExtension, ext.out()), S_OK);
        // DISPIDs 3 to 5 are hidden only on the wall bracket.
        for (DISPID d : {3, 4, 5}) {
            BOOL show = 9;
            EXPECT_EQ(ext->ShowProperty(d, &show), S_OK);
            EXPECT_EQ(show, c.shown ? TRUE : FALSE) << d;
        }
        BOOL editable = TRUE;
        EXPECT_EQ(ext->Editable(1, &editable), S_OK);
        EXPECT_EQ(editable, FALSE) << "the kind is not edited";

        BSTR other = SysAllocString(L"支架");
        // The put of the kind succeeds but writes nothing.
        EXPECT_EQ(support->put_SupportKind(other), S_OK);
        SysFreeString(other);
        EXPECT_EQ(int_of(id, "Runtime"), c.runtime) << "the kind put changes nothing";
        ASSERT_EQ(support->put_ArmLength(800), S_OK);
        EXPECT_TRUE(point_of(id, "Start").isEqualTo(c.start)) << point_of(id, "Start").x;
        EXPECT_TRUE(point_of(id, "End").isEqualTo(c.end)) << point_of(id, "End").x;
        ASSERT_EQ(support->put_Elevation(3.2), S_OK);
        EXPECT_EQ(point_of(id, "Start").z, 3200);
        EXPECT_EQ(point_of(id, "End").z, 3200);
        EXPECT_EQ(point_of(id, "Pillar_Start").z, 3200);
        EXPECT_EQ(point_of(id, "Pillar_Start2").z, c.rod2_z);
        // get_Elevation reads back in metres: 3200 becomes 3.2.
        double metres = 0;
        ASSERT_EQ(support->get_Elevation(&metres), S_OK);
        EXPECT_DOUBLE_EQ(metres, 3.2);
    }
    // The arm type list, and a support without rods gets none made up.
    AcDbObjectId bare;
    {
        // A hanger with only a start point.
        auto* e = new TDbEEquipment;
        e->SetInt("Runtime", 26);
        e->SetPoint("Start", AcGePoint3d(0, 0, 1000));
        bare = e->AddToMSpace();
    }
    Ref<IEBracketEntity> support;
    support.p = bind<IEBracketEntity>(kSupportClass, id32_of(bare), IID_IEBracketEntity);
    // Raising it creates neither a rod nor an End point.
    ASSERT_EQ(support->put_Elevation(2), S_OK);
    TDbEEquipment* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, bare, AcDb::kForRead), Acad::eOk);
    AcGePoint3d p;
    EXPECT_FALSE(e->GetPoint("Pillar_Start", p)) << "no rod at the origin";
    EXPECT_FALSE(e->GetPoint("End", p));
    e->close();
    BSTR arm = SysAllocString(L"单臂");
    // The single-arm text stores Type 2.
    ASSERT_EQ(support->put_ArmType(arm), S_OK);
    SysFreeString(arm);
    EXPECT_EQ(int_of(bare, "Type"), 2);
    Ref<IPerPropertyBrowsing> browsing;
    ASSERT_EQ(support->QueryInterface(IID_IPerPropertyBrowsing, browsing.out()), S_OK);
    CALPOLESTR strings;
    CADWORD cookies;
    // DISPID 5 lists single with cookie 1 and double with cookie 0, so the cookies differ from the
    // stored Type values (2 and 1).
    ASSERT_EQ(browsing->GetPredefinedStrings(5, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 2u);
    EXPECT_STREQ(strings.pElems[0], L"单臂");
    EXPECT_EQ(cookies.pElems[0], 1u);
    EXPECT_STREQ(strings.pElems[1], L"双臂");
    platform::com::free_predefined(strings, cookies);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(browsing->GetPredefinedValue(5, 0, &v), S_OK);
    EXPECT_STREQ(v.bstrVal, L"双臂");
    VariantClear(&v);
    Ref<IOPMPropertyExtension> ext;
    support->QueryInterface(IID_IOPMPropertyExtension, ext.out());
    BSTR name = nullptr;
    // DISPID 1025 gives the entity's name.
    ASSERT_EQ(ext->GetDisplayName(1025, &name), S_OK);
    EXPECT_STREQ(name, L"支吊架");
    SysFreeString(name);
}

// ---- Tray fittings -----------------------------------------------------------------------------------

constexpr CLSID kFittingClass = platform::com::guid("0C0C366F-6533-49EE-A690-682B7000543D");

/// A fitting of kind `runtime` centred on (0, 0, 100); `marker` ("Elbow", "Tee", "Reducer" or
/// null) holds `sub_kind`.
AcDbObjectId add_fitting(int runtime, const char* marker = nullptr, int sub_kind = 0) {
    auto* f = new TDbEFitting;
    f->SetInt("Runtime", runtime);
    // The marker key is written only when one is given.
    if (marker) f->SetInt(marker, sub_kind);
    f->SetPoint("Mid", AcGePoint3d(0, 0, 100));
    return f->AddToMSpace();
}

/// Runs `fn` on the fitting `id` opened for write.
template <class Fn>
void edit(AcDbObjectId id, Fn fn) {
    // An ASSERT here returns only from this helper; after a failed open, fn is not called.
    TDbEFitting* f = nullptr;
    ASSERT_EQ(acdbOpenObject(f, id, AcDb::kForWrite), Acad::eOk);
    fn(f);
    f->close();
}

// -1 stands for both a failed open and a missing key, which lets tests detect a value that was
// never written.
double real_of(AcDbObjectId id, const char* key) {
    TDbMepEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return -1;
    double v = e->GetReal(key, -1);
    e->close();
    return v;
}

TEST_F(Wrappers, FittingsShowEditAndNameByKind) {
    // BOOL 7 stands for the answer the palette passed in.
    constexpr BOOL kPassed = 7;
    struct Case {
        const char* what;
        int runtime;
        const char* marker;
        int sub_kind;
        BOOL width, height, second;  // editable: DISPID 1, 3, and 2 and 4 (also shown)
        const wchar_t* name;         // DISPID 1025
    } cases[] = {
        {"elbow 1", 2, "Elbow", 1, TRUE, TRUE, FALSE, L"砚衡桥架弯通"},
        {"elbow 8", 2, "Elbow", 8, FALSE, FALSE, FALSE, L"砚衡桥架弯通"},
        {"elbow 3", 2, "Elbow", 3, TRUE, FALSE, FALSE, L"砚衡桥架弯通"},
        {"tee 1", 5, "Tee", 1, TRUE, TRUE, FALSE, L"砚衡桥架三通"},
        {"tee 9", 5, "Tee", 9, FALSE, FALSE, FALSE, L"砚衡桥架三通"},
        {"reducer", 4, "Reducer", 0, kPassed, kPassed, TRUE, L"砚衡桥架变径"},
        {"cross", 7, nullptr, 0, kPassed, kPassed, FALSE, L"砚衡桥架四通"},
        {"offset bend", 10, nullptr, 0, kPassed, kPassed, FALSE, L"砚衡桥架乙字弯"},
        {"kind 3", 3, nullptr, 0, kPassed, kPassed, FALSE, nullptr},
    };
    // Elbow sub-kinds 1 and 3 and tee 1 decide whether width and height can be edited, while elbow
    // 8 and tee 9 lock both. Only the reducer edits and shows its second width and height. Other
    // kinds leave the width and height answers as passed, and kind 3 gets no name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<IDispatch> fitting;
        fitting.p = bind(kFittingClass, id32_of(add_fitting(c.runtime, c.marker, c.sub_kind)));
        Ref<IOPMPropertyExtension> ext;
        ASSERT_EQ(fitting->QueryInterface(IID_IOPMPropertyExtension, ext.out()), S_OK);
        auto editable = [&](DISPID d) {
            BOOL b = kPassed;
            EXPECT_EQ(ext->Editable(d, &b), S_OK);
            return b;
        };
        EXPECT_EQ(editable(1), c.width);
        EXPECT_EQ(editable(3), c.height);
        for (DISPID d : {2, 4}) {
            EXPECT_EQ(editable(d), c.second) << d;
            BOOL show = kPassed;
            EXPECT_EQ(ext->ShowProperty(d, &show), S_OK);
            EXPECT_EQ(show, c.second) << d;
        }
        // DISPID 8 always shows; the preset of FALSE proves it is written.
        BOOL show = FALSE;
        EXPECT_EQ(ext->ShowProperty(8, &show), S_OK);
        EXPECT_EQ(show, TRUE);
        BSTR name = nullptr;
        ASSERT_EQ(ext->GetDisplayName(1025, &name), S_OK);
        // A null BSTR returned with S_OK stands for no name.
        if (c.name) EXPECT_STREQ(name, c.name);
        else EXPECT_EQ(name, nullptr);
        SysFreeString(name);
    }

    Ref<IDispatch> fitting;
    fitting.p = bind(kFittingClass, id32_of(add_fitting(2, "Elbow", 1)));
    Ref<IOPMPropertyExtension> ext;
    fitting->QueryInterface(IID_IOPMPropertyExtension, ext.out());
    for (auto [id, want] : {std::pair{1, L"宽    度"}, std::pair{2, L"宽    度2"}, std::pair{4, L"高    度2"},
                            std::pair{8, L"中点标高"}, std::pair{14, L"端线显示"}}) {
        BSTR name = nullptr;
        ASSERT_EQ(ext->GetDisplayName(id, &name), S_OK);
        EXPECT_STREQ(name, want);
        SysFreeString(name);
    }
    Ref<IPerPropertyBrowsing> browsing;
    fitting->QueryInterface(IID_IPerPropertyBrowsing, browsing.out());
    // Yes/no lists at DISPIDs 5, 9, 11, 12 and 14, and the style list at 6.
    for (auto [id, count] : {std::pair{5, 2u}, std::pair{6, 3u}, std::pair{9, 2u}, std::pair{11, 2u},
                             std::pair{12, 2u}, std::pair{14, 2u}}) {
        CALPOLESTR strings;
        CADWORD cookies;
        ASSERT_EQ(browsing->GetPredefinedStrings(id, &strings, &cookies), S_OK) << id;
        EXPECT_EQ(strings.cElems, count);
        EXPECT_STREQ(strings.pElems[0], count == 2 ? L"是" : L"槽式桥架");
        platform::com::free_predefined(strings, cookies);
    }

    // A run is no fitting: the custom calls fail with the error object, the palette calls do not.
    Ref<IEFittingEntity> wrong;
    // A fitting object bound to the run.
    wrong.p = bind<IEFittingEntity>(kFittingClass, id32_of(run_), IID_IEFittingEntity);
    double v = 0;
    EXPECT_EQ(wrong->get_Width(&v), E_FAIL);
    SeenError e = take_error();
    EXPECT_EQ(e.guid, IID_IEFittingEntity);
    EXPECT_EQ(e.source, L"EFittingEntity.Entity.1");
    EXPECT_EQ(e.description, L"Failed to open object.");
    // put_CnEl fails without touching the run's points.
    EXPECT_EQ(wrong->put_CnEl(5), E_FAIL);
    EXPECT_EQ(point_of(run_, "Start").z, 3000) << "nothing written";
    Ref<IOPMPropertyExtension> wrong_ext;
    wrong->QueryInterface(IID_IOPMPropertyExtension, wrong_ext.out());
    BOOL b = kPassed;
    // Palette calls on the wrong entity still succeed, leaving the passed value and giving no
    // name.
    EXPECT_EQ(wrong_ext->Editable(1, &b), S_OK);
    EXPECT_EQ(b, kPassed);
    BSTR name = nullptr;
    EXPECT_EQ(wrong_ext->GetDisplayName(1025, &name), S_OK);
    EXPECT_EQ(name, nullptr);
}

TEST_F(Wrappers, AFittingsWidthKeepsItsPortsWhereTheyWere) {
    // The port distance of an elbow's "L" and a tee's "L2" is the length less half the width:
    // after the width goes from 200 to w it must still be the old length less 100.
    struct Case {
        const char* what;
        const char* marker;
        int sub_kind;
        double l, l1, l2;  // before
        double w;
        double want_l, want_l1, want_l2;
    } cases[] = {
        {"elbow 1", "Elbow", 1, 500, 700, 900, 300, 500 + 50, 700, 900},
        {"elbow 1, length nil", "Elbow", 1, 0.0005, 700, 900, 300, 0.0005, 700, 900},
        {"elbow 1, narrower", "Elbow", 1, 500, 700, 900, 100, 500 - 50, 700, 900},
        {"elbow 7", "Elbow", 7, 500, 700, 900, 300, 500, 700 + 50, 900 + 50},
        {"elbow 8", "Elbow", 8, 500, 700, 900, 300, 500, 700 + 50, 900 + 50},
        {"elbow 9", "Elbow", 9, 500, 700, 900, 300, 500, 700 + 50, 900},
        {"elbow 4", "Elbow", 4, 500, 700, 900, 300, 500, 700, 900},
        {"tee 1", "Tee", 1, 500, 700, 900, 300, 500, 700, 900 + 50},
        {"tee 2", "Tee", 2, 500, 700, 900, 300, 500, 700, 900},
        {"width 0", "Elbow", 1, 500, 700, 900, 0, 500 - 100, 700, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tees are kind 5 and elbows kind 2.
        AcDbObjectId id = add_fitting(c.marker == std::string("Tee") ? 5 : 2, c.marker, c.sub_kind);
        edit(id, [&](TDbEFitting* f) {
            // B 200 is the old width that the port distances are measured from.
            f->SetReal("B", 200);
            f->SetReal("L", c.l);
            f->SetReal("L1", c.l1);
            f->SetReal("L2", c.l2);
        });
        Ref<IEFittingEntity> fitting;
        fitting.p = bind<IEFittingEntity>(kFittingClass, id32_of(id), IID_IEFittingEntity);
        // Worked for elbow 1: L 500 less half of 200 is 400. With width 300 the new L is 400 + 150
        // = 550, with 100 it is 450, with 0 it is 400. A length of 0.0005 is left alone. Sub-kinds
        // pick which of L, L1 and L2 move: elbow 7 and 8 move L1 and L2, elbow 9 moves L1, tee 1
        // moves L2, and elbow 4 and tee 2 move none.
        ASSERT_EQ(fitting->put_Width(c.w), S_OK);
        EXPECT_EQ(real_of(id, "B"), c.w);
        EXPECT_DOUBLE_EQ(real_of(id, "L"), c.want_l);
        EXPECT_DOUBLE_EQ(real_of(id, "L1"), c.want_l1);
        EXPECT_DOUBLE_EQ(real_of(id, "L2"), c.want_l2);
        double got = -1;
        ASSERT_EQ(fitting->get_Width(&got), S_OK);
        EXPECT_EQ(got, c.w);
    }

    // A reducer keeps its first width and height in "B1" and "H1".
    AcDbObjectId reducer = add_fitting(4, "Reducer", 0);
    // Only B is preset, to show that the first-width put leaves it alone.
    edit(reducer, [](TDbEFitting* f) { f->SetReal("B", 200); });
    Ref<IEFittingEntity> fitting;
    fitting.p = bind<IEFittingEntity>(kFittingClass, id32_of(reducer), IID_IEFittingEntity);
    ASSERT_EQ(fitting->put_Width(300), S_OK);
    ASSERT_EQ(fitting->put_Height(80), S_OK);
    ASSERT_EQ(fitting->put_Width2(150), S_OK);
    ASSERT_EQ(fitting->put_Height2(60), S_OK);
    // The first width and height go to B1 and H1, the second to B2 and H2; H reads -1 because it
    // was never set.
    EXPECT_EQ(real_of(reducer, "B1"), 300);
    EXPECT_EQ(real_of(reducer, "B"), 200) << "left as it was";
    EXPECT_EQ(real_of(reducer, "H1"), 80);
    EXPECT_EQ(real_of(reducer, "H"), -1) << "never written";
    EXPECT_EQ(real_of(reducer, "B2"), 150);
    EXPECT_EQ(real_of(reducer, "H2"), 60);
}

TEST_F(Wrappers, FittingValuesAsTheyAreStored) {
    AcDbObjectId id = add_fitting(2, "Elbow", 1);
    Ref<IEFittingEntity> fitting;
    fitting.p = bind<IEFittingEntity>(kFittingClass, id32_of(id), IID_IEFittingEntity);
    // Style texts store 0 to 2, with an unknown text storing 0.
    for (auto [put, stored, read] : {std::tuple{L"盘式桥架", 1, L"盘式桥架"}, std::tuple{L"梯式桥架", 2, L"梯式桥架"},
                                     std::tuple{L"abc", 0, L"槽式桥架"}}) {
        ASSERT_EQ(text_put(fitting.p, &IEFittingEntity::put_Style, put), S_OK);
        EXPECT_EQ(int_of(id, "Style"), stored);
        EXPECT_EQ(text_get(fitting.p, &IEFittingEntity::get_Style), read);
    }
    struct YesNo {
        HRESULT (IEFittingEntity::*put)(BSTR);
        HRESULT (IEFittingEntity::*get)(BSTR*);
        const char* key;
    } flags[] = {{&IEFittingEntity::put_CoverOn, &IEFittingEntity::get_CoverOn, "Cover"},
                 {&IEFittingEntity::put_EWeight, &IEFittingEntity::get_EWeight, "EdageWeight"},
                 {&IEFittingEntity::put_CenShow, &IEFittingEntity::get_CenShow, "HasCenLine"},
                 {&IEFittingEntity::put_CWeight, &IEFittingEntity::get_CWeight, "CenWeight"},
                 {&IEFittingEntity::put_CnShow, &IEFittingEntity::get_CnShow, "ShowCntLine"}};
    // Each flag stores 1 for the yes string and 0 for anything else, and reads back as yes or no;
    // the keys are spelled as the entity stores them.
    for (const YesNo& f : flags) {
        SCOPED_TRACE(f.key);
        ASSERT_EQ(text_put(fitting.p, f.put, L"是"), S_OK);
        EXPECT_EQ(int_of(id, f.key), 1);
        EXPECT_EQ(text_get(fitting.p, f.get), L"是");
        ASSERT_EQ(text_put(fitting.p, f.put, L"yes"), S_OK);
        EXPECT_EQ(int_of(id, f.key), 0);
        EXPECT_EQ(text_get(fitting.p, f.get), L"否");
    }
    // Line widths are stored as given.
    ASSERT_EQ(fitting->put_EWidth(0.35), S_OK);
    ASSERT_EQ(fitting->put_CWidth(0.18), S_OK);
    EXPECT_EQ(real_of(id, "EdageWidth"), 0.35);
    EXPECT_EQ(real_of(id, "CenLineWidth"), 0.18);
    // An empty model text keeps the old one, as it does on runs.
    ASSERT_EQ(text_put(fitting.p, &IEFittingEntity::put_Type, L"XQJ-弯-300"), S_OK);
    EXPECT_EQ(text_put(fitting.p, &IEFittingEntity::put_Type, L""), S_OK);
    EXPECT_EQ(text_get(fitting.p, &IEFittingEntity::get_Type), L"XQJ-弯-300") << "an empty model keeps the old one";
    EXPECT_EQ(fitting->get_CnEl(nullptr), E_POINTER);
}

TEST_F(Wrappers, AFittingsElevationMovesItsPortsAndTheRunsJoinedThere) {
    // Each fitting is centred on (0, 0, 100) with its ports where its shape values put them, and
    // a run starts at every port, joined both ways. The ports are written in the closed form of
    // each kind's plan: a cross 500 out along ±x and ±y, a tee ±400 on x and 400 on y, an
    // elbow -400 on x and 400 on y, a reducer ±300 on x.
    struct Case {
        const char* what;
        int runtime;
        std::vector<AcGePoint3d> ports;  // in plan
    } cases[] = {
        {"cross", 7, {{-500, 0, 0}, {500, 0, 0}, {0, 500, 0}, {0, -500, 0}}},
        {"tee", 5, {{-400, 0, 0}, {400, 0, 0}, {0, 400, 0}}},
        {"elbow", 2, {{-400, 0, 0}, {0, 400, 0}}},
        {"reducer", 4, {{-300, 0, 0}, {300, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AcDbObjectId id = add_fitting(c.runtime);
        std::vector<std::string> keys;
        // A reducer's ports are Start and End; other kinds number theirs from Port1 upward.
        for (size_t i = 0; i < c.ports.size(); ++i)
            keys.push_back(c.runtime == 4 ? (i == 0 ? "Start" : "End") : "Port" + std::to_string(i + 1));
        std::vector<AcDbObjectId> runs;
        for (size_t i = 0; i < c.ports.size(); ++i) {
            // Each port is lifted to z 100, and its run goes outwards to four times the port's
            // offset: the cross port at (-500, 0) runs to (-2000, 0), both at z 100.
            AcGePoint3d p = c.ports[i] + AcGeVector3d(0, 0, 100);
            runs.push_back(add_run(p, p + AcGeVector3d(0, 0, 0) + (p - AcGePoint3d(0, 0, 100)) * 3));
            TDbECabletry* run = nullptr;
            ASSERT_EQ(acdbOpenObject(run, runs.back(), AcDb::kForWrite), Acad::eOk);
            // The run's start names the fitting, and the fitting's port key set below names the
            // run, which joins them both ways.
            run->SetId("Link:Start", id);
            run->close();
        }
        edit(id, [&](TDbEFitting* f) {
            f->SetReal("B", 200);
            // The shape values from which the closed-form ports follow; only the cross takes an L
            // of 1000.
            f->SetReal("L", c.runtime == 7 ? 1000 : 500);
            f->SetReal("L1", 800);
            f->SetReal("L2", 500);
            f->SetPoint("MajBr", AcGePoint3d(1, 0, 0), /*vector=*/true);
            f->SetPoint("MinBr", AcGePoint3d(0, 1, 0), /*vector=*/true);
            f->SetPoint("Mndir", AcGePoint3d(3, 0, 0), /*vector=*/true);  // not of unit length
            f->SetPoint("Normal", AcGePoint3d(0, 0, 1), /*vector=*/true);
            for (size_t i = 0; i < c.ports.size(); ++i) {
                // The elbow is left without ports: getting ready to move makes them.
                if (c.runtime != 2) f->SetPoint(keys[i].c_str(), c.ports[i] + AcGeVector3d(0, 0, 100));
                f->SetId(("Link:" + keys[i]).c_str(), runs[i]);
            }
        });
        Ref<IEFittingEntity> fitting;
        fitting.p = bind<IEFittingEntity>(kFittingClass, id32_of(id), IID_IEFittingEntity);
        // CnEl 400 lifts every port, the centre Mid and each joined run's Start to z 400, and
        // leaves each run's End at 100.
        ASSERT_EQ(fitting->put_CnEl(400), S_OK);
        for (size_t i = 0; i < c.ports.size(); ++i) {
            AcGePoint3d want = c.ports[i] + AcGeVector3d(0, 0, 400);
            EXPECT_TRUE(point_of(id, keys[i].c_str()).isEqualTo(want)) << keys[i];
            EXPECT_TRUE(point_of(runs[i], "Start").isEqualTo(want)) << "the run joined at " << keys[i];
            EXPECT_EQ(point_of(runs[i], "End").z, 100) << "its far end stays";
        }
        EXPECT_TRUE(point_of(id, "Mid").isEqualTo(AcGePoint3d(0, 0, 400)));
        double z = 0;
        ASSERT_EQ(fitting->get_CnEl(&z), S_OK);
        EXPECT_EQ(z, 400);
    }

    // A reducer's elevation is that of its "Start"; an offset bend moves no port, and reads back
    // the centre its put writes.
    AcDbObjectId reducer = add_fitting(4, "Reducer");
    // Only Start is set, at z 250, while Mid stays at 100.
    edit(reducer, [](TDbEFitting* f) { f->SetPoint("Start", AcGePoint3d(-300, 0, 250)); });
    Ref<IEFittingEntity> fitting;
    fitting.p = bind<IEFittingEntity>(kFittingClass, id32_of(reducer), IID_IEFittingEntity);
    double z = 0;
    // The reducer reads its elevation from Start, 250, not from Mid.
    ASSERT_EQ(fitting->get_CnEl(&z), S_OK);
    EXPECT_EQ(z, 250);

    AcDbObjectId offset = add_fitting(10);
    edit(offset, [](TDbEFitting* f) {
        f->SetPoint("Start", AcGePoint3d(-300, 0, 100));
        f->SetPoint("End", AcGePoint3d(300, 0, 100));
    });
    Ref<IEFittingEntity> bend;
    bend.p = bind<IEFittingEntity>(kFittingClass, id32_of(offset), IID_IEFittingEntity);
    // The offset bend reads back 700 while its Start and End stay at 100.
    ASSERT_EQ(bend->put_CnEl(700), S_OK);
    ASSERT_EQ(bend->get_CnEl(&z), S_OK);
    EXPECT_EQ(z, 700) << "a set value reads back";
    EXPECT_EQ(point_of(offset, "Start").z, 100);
    EXPECT_EQ(point_of(offset, "End").z, 100);
}

}  // namespace
