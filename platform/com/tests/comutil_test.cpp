// Two-dimensional safe arrays of variants, the COM support classes, apartments and classes built
// into the process.
#include "platform/com/comutil.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(SafeArray, TwoDimensionsOfVariantsAreFilledCopiedAndFreed) {
    // 3 fields by 2 rows, as a result table is handed out: the first dimension varies fastest.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
    SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, bounds);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    LONG hi = 0;
    // Dimensions are numbered from 1: dimension 2 has 2 elements from 0, so its upper bound is 1,
    // and there is no dimension 3.
    EXPECT_EQ(SafeArrayGetUBound(a, 2, &hi), S_OK);
    EXPECT_EQ(hi, 1);
    EXPECT_EQ(SafeArrayGetUBound(a, 3, &hi), DISP_E_BADINDEX);
    for (LONG row = 0; row < 2; ++row)
        for (LONG field = 0; field < 3; ++field) {
            // An index lists the dimensions in order, field first; the element sits at field + 3 ×
            // row, so (2, 1) is offset 5 and (1, 0) is offset 1, as read below.
            LONG at[2] = {field, row};
            _variant_t v((L"r" + std::to_wstring(row) + L"f" + std::to_wstring(field)).c_str());
            ASSERT_EQ(SafeArrayPutElement(a, at, &v), S_OK);
        }
    // The element at (field 2, row 1) is the last in memory.
    auto* data = static_cast<VARIANT*>(a->pvData);
    EXPECT_STREQ(data[5].bstrVal, L"r1f2");
    EXPECT_STREQ(data[1].bstrVal, L"r0f1");

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);  // the copy owns its own strings
    LONG at[2] = {0, 1};
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(SafeArrayGetElement(copy, at, &out), S_OK);
    EXPECT_STREQ(out.bstrVal, L"r1f0");
    VariantClear(&out);
    LONG outside[2] = {3, 0};
    EXPECT_EQ(SafeArrayGetElement(copy, outside, &out), DISP_E_BADINDEX);

    _variant_t holder;
    holder.vt = VT_ARRAY | VT_VARIANT;
    holder.parray = copy;  // freed with the variant
    // Copying a variant that holds an array copies the array itself, so each variant frees its
    // own.
    _variant_t second(holder);
    EXPECT_NE(second.parray, holder.parray);

    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, bounds), nullptr);
    SAFEARRAYBOUND huge[2] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    // Each bound is 0xFFFFFFFF elements, so the element count alone is close to 2^64 before the
    // element size is applied.
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);  // the size overflows
}

// For an HRESULT of facility 4 with a code of at least 0x200, WCode is the code less 0x200: 0x0E14
// is 3604, less 512 gives 3092. 0x800A0E7A has facility 0x0A, so it gets no WCode and no known
// text.
TEST(ComError, MessagesAsTheSystemGivesThem) {
    struct Case {
        HRESULT hr;
        const wchar_t* message;
        WORD wcode;
    } cases[] = {
        {E_FAIL, L"Unspecified error", 0},
        {static_cast<HRESULT>(0x80040E14u), L"IDispatch error #3092", 3092},
        {static_cast<HRESULT>(0x80040E37u), L"IDispatch error #3127", 3127},
        {static_cast<HRESULT>(0x800A0E7Au), L"Unknown error 0x800A0E7A", 0},
    };
    for (const Case& c : cases) {
        _com_error e(c.hr);
        EXPECT_STREQ(e.ErrorMessage(), c.message);
        EXPECT_EQ(e.WCode(), c.wcode);
        EXPECT_EQ(e.Source(), L"");
    }
}

// It starts with one reference for its creator, and Release deletes it when the count reaches
// zero.
struct Thing final : IUnknown {
    ULONG refs = 1;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown) return E_NOINTERFACE;
        *ppv = this;
        ++refs;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        const ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }
};

TEST(ComError, ErrorObjectsTravelWithTheException) {
    // report_error leaves an error object on this thread, and the copied exception reads its
    // source and description back.
    platform::com::report_error(E_FAIL, L"driver.so", L"[42000] refused");
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    try {
        throw _com_error(E_FAIL, info);
    } catch (const _com_error& e) {
        _com_error copy = e;
        EXPECT_EQ(copy.Source(), L"driver.so");
        EXPECT_EQ(copy.Description(), L"[42000] refused");
    }
}

TEST(Apartment, CoInitializeCountsAndBuiltinClassesComeFirst) {
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(platform::com::apartment_depth(), 2);
        CoUninitialize();
        CoUninitialize();
        CoUninitialize();  // one too many does nothing
        EXPECT_EQ(platform::com::apartment_depth(), 0);
    }).join();

    constexpr CLSID kThing = platform::com::guid("6A0B7B36-1C61-4C4A-9D3B-2E6B3A3D9C01");
    // The factory creates with one reference, QueryInterface adds a second for the caller, and
    // Release drops the creator's, leaving the caller as sole owner; when QueryInterface fails,
    // that Release brings the count to 0 and deletes the object.
    platform::com::register_builtin_class(kThing, L"Test.Thing", [](REFIID riid, void** ppv) -> HRESULT {
        auto* t = new Thing;
        HRESULT hr = t->QueryInterface(riid, ppv);
        t->Release();
        return hr;
    });
    _com_ptr_t<IUnknown> p;
    // The ProgID lookup ignores case: test.thing finds the class registered as Test.Thing.
    EXPECT_EQ(p.CreateInstance(L"test.thing"), S_OK);
    EXPECT_TRUE(p);
    IUnknown* outer = p;
    void* none = nullptr;
    // A non-null outer object asks for aggregation, which this class refuses.
    EXPECT_EQ(CoCreateInstance(kThing, outer, CLSCTX_ALL, IID_IUnknown, &none), CLASS_E_NOAGGREGATION);
    EXPECT_TRUE(FAILED(p.CreateInstance(L"No.Such.Class")));
    // A failed CreateInstance leaves the pointer empty.
    EXPECT_FALSE(p);
}

}  // namespace
