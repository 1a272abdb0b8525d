// The server's entry points, its class factory and the type information of its objects.
#include "bridge_test_support.h"

#include "platform/com/typeinfo.h"
#include "platform/win/codepage.h"

namespace {

using namespace bridge_test;

// A null out-pointer is refused with E_POINTER. A GUID that names no class the module serves, here
// the type library's, gets a refusal HRESULT, and the out-pointer stays null.
TEST_F(BridgeModule, EntryPointsAnswerBadRequestsWithTheirResults) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(get_class_object(kClasses[0].clsid, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(get_class_object(kLibid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              static_cast<HRESULT>(0x80040111u));
    EXPECT_EQ(factory, nullptr);

    // Two requests for the same class under different IIDs must give the same object, so each
    // class's factory is made once and shared; comparing as IUnknown checks identity.
    ASSERT_EQ(get_class_object(kClasses[4].clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IClassFactory* again = nullptr;
    ASSERT_EQ(get_class_object(kClasses[4].clsid, IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(again), static_cast<IUnknown*>(factory)) << "the factory is kept and shared";
    again->Release();

    IUnknown* object = nullptr;
    // Passing any non-null outer unknown asks for aggregation, which the factory refuses, writing
    // null to the out-pointer.
    IUnknown* outer = factory;  // any unknown offered as an outer one
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&object)),
              static_cast<HRESULT>(0x80040110u));
    EXPECT_EQ(object, nullptr);
    // E_NOINTERFACE: the created object cannot serve IClassFactory.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&object)), E_NOINTERFACE);
    EXPECT_EQ(can_unload_now(), S_OK) << "an object that answered nothing is gone";

    // can_unload_now answers S_FALSE while any object is alive. The reference taken by
    // QueryInterface keeps the object alive after the first pointer is released.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_EQ(can_unload_now(), S_FALSE);
    IUnknown* second = nullptr;
    ASSERT_EQ(object->QueryInterface(kClasses[4].iid, reinterpret_cast<void**>(&second)), S_OK);
    object->Release();
    EXPECT_EQ(can_unload_now(), S_FALSE) << "still referenced";
    second->Release();
    EXPECT_EQ(can_unload_now(), S_OK);

    // A server lock keeps the module loaded with no object alive. The factory's own references are
    // not counted, since unloading was allowed while the factory was held.
    factory->LockServer(TRUE);
    EXPECT_EQ(can_unload_now(), S_FALSE);
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(can_unload_now(), S_OK);
}

/// Names with the DISPIDs the wrapper classes give them (and a few each class does not have).
struct NameCase {
    // Index into kClasses.
    int cls;
    const wchar_t* name;
    DISPID id;  // DISPID_UNKNOWN: not a member
};
// Each row names a member of one class with its expected DISPID. Rows with DISPID_UNKNOWN expect
// the name to be refused. Names are passed as written, including a lower-case one for class 5.
const NameCase kNames[] = {
    {0, L"PScale", 0x300}, {0, L"LRotation", 0x301}, {0, L"Width", 1}, {0, L"Type", 7}, {0, L"SHELFBTW", 12},
    {0, L"CnEl", 19}, {0, L"Width2", DISPID_UNKNOWN},
    {1, L"Width2", 2}, {1, L"CnEl", 8}, {1, L"CnShow", 14},
    {2, L"TextHeight", 1}, {2, L"TextStyle", 2}, {2, L"Width", DISPID_UNKNOWN},
    {3, L"SupportKind", 1}, {3, L"ArmType", 5}, {3, L"ArmLength", 2}, {3, L"Elevation", 3}, {3, L"DrawPedestal", 4},
    {4, L"Hvac_Single", 0xf1}, {4, L"Hvac_Mid", 0x103}, {4, L"Hvac_I21", 15}, {4, L"Hvac_I20", 16},
    {4, L"Hvac_R28", 0x4d}, {4, L"Hvac_R35", 0x54}, {4, L"Hvac_S12", 0x6a}, {4, L"Hvac_Id6", 0x97},
    {4, L"Hvac_Vt7", 0xd8}, {4, L"PScale", 0x300},
    {5, L"hvac_pt9", 0xba}, {6, L"Hvac_S10", 0x69},
    {7, L"Hvac_R0", 0x31}, {7, L"PScale", DISPID_UNKNOWN}, {7, L"LRotation", DISPID_UNKNOWN},
};
/// Functions of each interface: a get and a put per property.
const UINT kFunctions[8] = {42, 32, 8, 14, 216, 216, 216, 212};

// Registration comes first so that ProgIDFromCLSID and CoCreateInstance can resolve each class
// through the registry.
TEST_F(BridgeModule, ObjectsMadeThroughTheRegistryDescribeThemselves) {
    ASSERT_EQ(register_server(), S_OK);
    for (int i = 0; i < 8; ++i) {
        const ClassRow& c = kClasses[i];
        SCOPED_TRACE(platform::win::narrow(c.name));
        LPOLESTR progid = nullptr;
        ASSERT_EQ(ProgIDFromCLSID(c.clsid, &progid), S_OK);
        EXPECT_EQ(std::wstring(progid), std::wstring(c.name) + L".Entity.1");
        // COM allocates the ProgID for the caller, so it is freed with CoTaskMemFree.
        CoTaskMemFree(progid);

        IDispatch* object = nullptr;
        ASSERT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        UINT count = 0;
        // Each object reports exactly one type info, at index 0.
        object->GetTypeInfoCount(&count);
        EXPECT_EQ(count, 1u);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(object->GetTypeInfo(0, 0, &info), S_OK);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->guid, c.iid);
        // kFunctions gives the count: with a get and a put per property, class 0's 42 functions
        // are 21 properties.
        EXPECT_EQ(attr->cFuncs, kFunctions[i]);
        info->ReleaseTypeAttr(attr);
        BSTR name = nullptr, doc = nullptr;
        // MEMBERID_NIL asks for the documentation of the interface itself rather than of a member.
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
        EXPECT_EQ(std::wstring(doc), std::wstring(L"I") + c.name + L" Interface");
        SysFreeString(name);
        SysFreeString(doc);
        ITypeLib* lib = nullptr;
        ASSERT_EQ(info->GetContainingTypeLib(&lib, nullptr), S_OK);
        TLIBATTR* la = nullptr;
        ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
        // Every interface sits in the same library, at version 1.0.
        EXPECT_EQ(la->guid, kLibid);
        EXPECT_EQ(la->wMajorVerNum, 1);
        EXPECT_EQ(la->wMinorVerNum, 0);
        lib->ReleaseTLibAttr(la);
        lib->Release();
        info->Release();

        for (const NameCase& n : kNames) {
            if (n.cls != i) continue;
            SCOPED_TRACE(platform::win::narrow(n.name));
            // GetIDsOfNames takes a non-const array, hence the cast; the name is only read.
            LPOLESTR names[] = {const_cast<LPOLESTR>(n.name)};
            DISPID id = 0;
            HRESULT hr = object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
            EXPECT_EQ(hr, n.id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
            // The id is compared even on failure, so a refused name must write DISPID_UNKNOWN.
            EXPECT_EQ(id, n.id);
        }
        object->Release();
    }
    // Every object and type info has been released, so the module may unload again.
    EXPECT_EQ(can_unload_now(), S_OK);
}

TEST_F(BridgeModule, HelpStringsAreTheChineseNames) {
    ASSERT_EQ(register_server(), S_OK);
    struct Case { int cls; DISPID id; const wchar_t* help; };
    for (Case c : {Case{0, 1, L"桥架宽度"}, Case{0, 0x300, L"出图比例"}, Case{1, 2, L"桥架宽度2"},
                   Case{2, 2, L"文字样式"}, Case{4, 0x4d, L"构件的长度值"}, Case{7, 0xd8, L"3D比例的分量值"}}) {
        IDispatch* object = nullptr;
        // The object is asked for its class interface and used as IDispatch, which the class
        // interface also serves.
        ASSERT_EQ(CoCreateInstance(kClasses[c.cls].clsid, nullptr, CLSCTX_INPROC_SERVER, kClasses[c.cls].iid,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(object->GetTypeInfo(0, 0, &info), S_OK);
        BSTR doc = nullptr;
        // Only the doc string is wanted; the other outputs are passed as null.
        ASSERT_EQ(info->GetDocumentation(c.id, nullptr, &doc, nullptr, nullptr), S_OK);
        EXPECT_STREQ(doc, c.help);
        SysFreeString(doc);
        info->Release();
        object->Release();
    }
}

}  // namespace
