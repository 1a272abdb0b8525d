// The COM-like layer: GUID texts, error objects per thread, task arrays, safe arrays in variants,
// automation points, type information from tables and creation through the registry file.
#include "platform/com/axpoint.h"
#include "platform/com/com.h"
#include "platform/com/typeinfo.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using platform::com::guid;

// guid() runs at compile time, so the static_assert checks how the text is split: the first eight
// digits fill Data1, the next two groups fill Data2 and Data3, and the last two groups fill the
// eight bytes of Data4 in text order.
TEST(Guid, TextRoundTripsAndRejectsMalformedText) {
    constexpr GUID g = guid("0E251E4D-99BA-4645-B937-76EE9616E2EE");
    static_assert(g.Data1 == 0x0E251E4D && g.Data2 == 0x99BA && g.Data3 == 0x4645 && g.Data4[0] == 0xB9 &&
                  g.Data4[7] == 0xEE);
    EXPECT_EQ(platform::com::guid_text(g), L"{0E251E4D-99BA-4645-B937-76EE9616E2EE}");
    CLSID back{};
    EXPECT_EQ(CLSIDFromString(L"{0e251e4d-99ba-4645-b937-76ee9616e2ee}", &back), S_OK);
    EXPECT_EQ(back, g);
    wchar_t buf[39];
    // The braced text is 38 characters (32 digits, 4 dashes and 2 braces), so it needs a
    // 39-character buffer; 38 gives 0, and 39 returns the count with the terminator.
    EXPECT_EQ(StringFromGUID2(g, buf, 38), 0) << "no room for the terminator";
    EXPECT_EQ(StringFromGUID2(g, buf, 39), 39);
    // Each text breaks one rule: it is empty, has no braces, is one digit short in the last group,
    // has a non-hex digit, or has a plus in place of the first dash.
    for (const wchar_t* bad : {L"", L"0E251E4D-99BA-4645-B937-76EE9616E2EE", L"{0E251E4D-99BA-4645-B937-76EE9616E2E}",
                               L"{0E251E4D-99BA-4645-B937-76EE9616E2EG}", L"{0E251E4D+99BA-4645-B937-76EE9616E2EE}"}) {
        SCOPED_TRACE(platform::win::narrow(bad));
        EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING);
    }
}

TEST(ErrorInfo, BelongsToTheThreadThatSetItAndIsHandedOverOnce) {
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    constexpr IID iid = guid("BA8C99EB-D142-4A2A-83E5-0C3F9983800C");
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(L"ECabletryEntity.Entity.1"));
    create->SetDescription(const_cast<LPOLESTR>(L"Failed to open object."));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    create->Release();
    // The test drops its own reference right after this call, yet the fetch further down still
    // reads the object, so the thread's slot must hold a reference of its own.
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    info->Release();

    // A fresh thread starts with an empty slot: it gets S_FALSE, and its out pointer is set to
    // null.
    std::thread([] {
        IErrorInfo* other = nullptr;
        EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);
        EXPECT_EQ(other, nullptr);
    }).join();

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    GUID g{};
    BSTR source = nullptr, description = nullptr;
    got->GetGUID(&g);
    got->GetSource(&source);
    got->GetDescription(&description);
    EXPECT_EQ(g, iid);
    EXPECT_STREQ(source, L"ECabletryEntity.Entity.1");
    EXPECT_STREQ(description, L"Failed to open object.");
    SysFreeString(source);
    SysFreeString(description);
    got->Release();
    // The first successful fetch empties the slot, so a second fetch on the same thread finds
    // nothing.
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE) << "the object is handed over only once";
}

TEST(TaskMemory, ArraysAreSizedByTheirElementType) {
    // Four bytes an entry would not even hold the pointers of a text array on this platform.
    auto* texts = platform::com::task_array<LPOLESTR>(3);
    ASSERT_NE(texts, nullptr);
    for (int i = 0; i < 3; ++i) texts[i] = CoTaskMemStrDup(L"是");
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(texts[i], L"是");
    for (int i = 0; i < 3; ++i) CoTaskMemFree(texts[i]);
    CoTaskMemFree(texts);
    // SIZE_MAX / 4 doubles at 8 bytes each is about twice SIZE_MAX, so the byte count cannot be
    // formed, and task_array returns null rather than a short block.
    EXPECT_EQ(platform::com::task_array<double>(SIZE_MAX / 4), nullptr) << "an overflowing size is refused";
}

TEST(AutomationPoint, VariantArraysOfThreeDoublesCopyAndClear) {
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(AcAxPoint3d(1.5, -2, 1e9).setVariant(&v), S_OK);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_R8);
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
    ASSERT_NE(copy.parray, v.parray) << "a deep copy";
    // The original is cleared before the copy is read, which shows that the copy owns its array; a
    // shared array would already be freed here.
    EXPECT_EQ(VariantClear(&v), S_OK);
    AcAxPoint3d p;
    ASSERT_EQ(p.set(copy), S_OK);
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, -2);
    EXPECT_EQ(p.z, 1e9);
    VariantClear(&copy);

    // Anything but three doubles is refused and leaves the point as it was.
    SAFEARRAY* two = SafeArrayCreateVector(VT_R8, 0, 2);
    VARIANT wrong;
    wrong.vt = VT_ARRAY | VT_R8;
    wrong.parray = two;
    // A two-element array of doubles has the right type but the wrong count, and a plain double
    // has the wrong type; both are refused the same way.
    EXPECT_EQ(p.set(wrong), E_INVALIDARG);
    VariantClear(&wrong);
    VARIANT number;
    number.vt = VT_R8;
    number.dblVal = 4;
    EXPECT_EQ(p.set(number), E_INVALIDARG);
    EXPECT_EQ(p.x, 1.5);
}

TEST(SafeArray, BoundsAndTextElements) {
    // The arguments are the element type, the lower bound and the count: a lower bound of 1 with 2
    // elements gives indices 1 and 2, so 0 and 3 below are out of range.
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 1, 2);
    ASSERT_NE(a, nullptr);
    LONG lo = 0, hi = 0;
    SafeArrayGetLBound(a, 1, &lo);
    SafeArrayGetUBound(a, 1, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    BSTR s = SysAllocString(L"槽式桥架");
    LONG at = 2;
    // The array stores its own copy of the string, which is why s can be freed at once and the
    // text still read back from index 2.
    EXPECT_EQ(SafeArrayPutElement(a, &at, s), S_OK);
    SysFreeString(s);
    at = 3;
    EXPECT_EQ(SafeArrayPutElement(a, &at, nullptr), DISP_E_BADINDEX);
    at = 0;
    BSTR out = nullptr;
    EXPECT_EQ(SafeArrayGetElement(a, &at, &out), DISP_E_BADINDEX);
    at = 2;
    ASSERT_EQ(SafeArrayGetElement(a, &at, &out), S_OK);
    EXPECT_STREQ(out, L"槽式桥架");
    SysFreeString(out);
    void* data = nullptr;
    SafeArrayAccessData(a, &data);
    // While SafeArrayAccessData holds the lock, destroying the array is refused; after the
    // matching unaccess it succeeds.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    SafeArrayUnaccessData(a);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayCreateVector(VT_DATE, 0, 1), nullptr);
}

// Each entry gives a member id, a name, a variant type and a documentation text; the type
// information lists a get and then a put for each entry, in table order.
constexpr platform::com::PropertyEntry kProps[] = {
    {0x300, L"PScale", VT_R8, L"出图比例"},
    {7, L"Type", VT_BSTR, L"桥架型号"},
};
constexpr platform::com::InterfaceEntry kInterfaces[] = {
    {guid("BA8C99EB-D142-4A2A-83E5-0C3F9983800C"), L"IProbe", L"IProbe Interface", kProps},
};
constexpr platform::com::TypeLibEntry kLib{guid("0E251E4D-99BA-4645-B937-76EE9616E2EE"), L"ProbeLib", 1, 0, 1033,
                                           L"ProbeLib 1.0 Type Library", kInterfaces};

TEST(TypeInfo, DescribesTheTableInOrder) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(platform::com::type_info_of(kLib, kInterfaces[0].iid, &info), S_OK);
    EXPECT_EQ(platform::com::type_info_of(kLib, IID_IDispatch, &info), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(platform::com::type_info_of(kLib, kInterfaces[0].iid, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kInterfaces[0].iid);
    // Two properties give four functions, a get and a put for each.
    EXPECT_EQ(attr->cFuncs, 4);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
    info->ReleaseTypeAttr(attr);

    // Get before put, in table order.
    struct Want { MEMBERID id; INVOKEKIND kind; VARTYPE vt; };
    const Want want[] = {{0x300, INVOKE_PROPERTYGET, VT_R8}, {0x300, INVOKE_PROPERTYPUT, VT_R8},
                         {7, INVOKE_PROPERTYGET, VT_BSTR}, {7, INVOKE_PROPERTYPUT, VT_BSTR}};
    for (UINT i = 0; i < 4; ++i) {
        FUNCDESC* f = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
        EXPECT_EQ(f->memid, want[i].id);
        EXPECT_EQ(f->invkind, want[i].kind);
        EXPECT_EQ(f->vt, want[i].vt);
        info->ReleaseFuncDesc(f);
    }
    FUNCDESC* f = nullptr;
    EXPECT_EQ(info->GetFuncDesc(4, &f), TYPE_E_ELEMENTNOTFOUND);

    LPOLESTR names[] = {const_cast<LPOLESTR>(L"pscale")};
    MEMBERID id = 0;
    // Name lookup ignores case: pscale finds the entry written PScale, with id 0x300.
    EXPECT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, 0x300);
    names[0] = const_cast<LPOLESTR>(L"Nothing");
    EXPECT_EQ(info->GetIDsOfNames(names, 1, &id), DISP_E_UNKNOWNNAME);
    // An unknown name also overwrites the id slot with MEMBERID_NIL, so the earlier 0x300 cannot
    // pass for a match.
    EXPECT_EQ(id, MEMBERID_NIL);
    BSTR name = nullptr, doc = nullptr;
    // Documentation is looked up by member id, not by function index: id 7 is the second table
    // entry.
    ASSERT_EQ(info->GetDocumentation(7, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, L"Type");
    EXPECT_STREQ(doc, L"桥架型号");
    SysFreeString(name);
    SysFreeString(doc);

    ITypeLib* lib = nullptr;
    // Starting at 9 shows that the call really writes the index: 0, for the table's first and only
    // interface.
    UINT index = 9;
    ASSERT_EQ(info->GetContainingTypeLib(&lib, &index), S_OK);
    EXPECT_EQ(index, 0u);
    TLIBATTR* la = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
    EXPECT_EQ(la->guid, kLib.libid);
    EXPECT_EQ(la->wMajorVerNum, 1);
    EXPECT_EQ(la->wMinorVerNum, 0);
    lib->ReleaseTLibAttr(la);
    lib->Release();
    info->Release();
}

/// A registry file of the test's own.
class Creation : public ::testing::Test {
protected:
    // Each test gets a directory named after itself, and CADHOST_REGISTRY points at a registry
    // file inside it before the test body runs.
    void SetUp() override {
        dir_ = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "platform_com" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ::setenv("CADHOST_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
    }
    std::filesystem::path dir_;
};

TEST_F(Creation, ReportsWhatTheRegistryLacks) {
    constexpr CLSID clsid = guid("3DC87E17-324C-4654-BEE0-C11032DB0724");
    const std::wstring key = L"HKEY_CLASSES_ROOT\\CLSID\\{3DC87E17-324C-4654-BEE0-C11032DB0724}";
    IUnknown* obj = nullptr;
    // The class is not registered either, so E_POINTER here shows that the null out pointer is
    // checked before the registry is consulted.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&obj)),
              REGDB_E_CLASSNOTREG);
    LPOLESTR progid = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(clsid, &progid), REGDB_E_CLASSNOTREG);

    auto& reg = platform::win::Registry::user();
    // A module path that does not exist turns the result from REGDB_E_CLASSNOTREG into
    // CO_E_DLLNOTFOUND: the class is now found, and only loading it fails.
    ASSERT_TRUE(reg.set(key + L"\\InprocServer32", platform::win::RegValue::string(L"", (dir_ / "none.so").wstring())));
    ASSERT_TRUE(reg.set(key + L"\\ProgID", platform::win::RegValue::string(L"", L"ECabletryEntity.Entity.1")));
    ASSERT_TRUE(reg.set(L"HKEY_CLASSES_ROOT\\ECabletryEntity.Entity.1\\CLSID",
                        platform::win::RegValue::string(L"", platform::com::guid_text(clsid))));
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&obj)),
              CO_E_DLLNOTFOUND);
    ASSERT_EQ(ProgIDFromCLSID(clsid, &progid), S_OK);
    EXPECT_STREQ(progid, L"ECabletryEntity.Entity.1");
    CoTaskMemFree(progid);
    CLSID back{};
    ASSERT_EQ(CLSIDFromProgID(L"ECabletryEntity.Entity.1", &back), S_OK);
    EXPECT_EQ(back, clsid);
    EXPECT_EQ(CLSIDFromProgID(L"Nothing.Entity", &back), CO_E_CLASSSTRING);

    // A damaged registry file is a read failure, not a missing class.
    std::ofstream(dir_ / "registry.reg") << "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\n";
    // The last key header has no closing bracket, so reading the file fails, and the class
    // registered above is not reported as simply unregistered.
    EXPECT_EQ(ProgIDFromCLSID(clsid, &progid), REGDB_E_READREGDB);
}

}  // namespace
