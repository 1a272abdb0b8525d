/*
 * Tests the BSTR and VARIANT layer: string allocation and lengths, type conversion through
 * VariantChangeType, and how COleVariant owns its strings across copy, move and Detach. The
 * conversion tests are driven by tables. Each successful result is converted again to VT_R8, so
 * one double column checks every target kind. A failed conversion must leave the target VT_EMPTY.
 * COleVariant::ChangeType reports failure by throwing a COleException pointer, which the catcher
 * must Delete.
 */
#include "platform/mfc/date_time.h"
#include "platform/mfc/variant.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

namespace {

// SysStringLen counts wide characters, so the two-ideograph string gives 2. SysAllocStringByteLen
// keeps exactly the bytes it is given, embedded zero included, so the byte length is 3. A null
// BSTR has length zero, and freeing it is accepted.
TEST(Bstr, LengthsAndBinaryContent) {
    BSTR s = SysAllocString(L"日照");
    EXPECT_EQ(SysStringLen(s), 2u);
    EXPECT_EQ(std::wstring(s), L"日照");
    SysFreeString(s);
    BSTR b = SysAllocStringByteLen("\x01\x00\x02", 3);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    SysFreeString(b);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

// The destination comes first in VariantChangeType, so `in` is only read and `out` is replaced on
// success. Flags are 0, so no special conversion behaviour is requested.
HRESULT convert(const COleVariant& in, VARTYPE vt, COleVariant& out) {
    return VariantChangeType(&out, &in, 0, vt);
}

// Converts a copy so the argument keeps its type. ChangeType throws on failure, so a value with no
// text form, such as NULL, escapes as an exception rather than giving an empty string.
CString text_of(const COleVariant& v) {
    COleVariant t(v);
    t.ChangeType(VT_BSTR);
    return CString(t.bstrVal);
}

// Expected texts under the default rules: doubles show at most 15 significant digits (1/3 gives
// 0.333333333333333), large values use exponent form, and a true VT_BOOL reads "True". Currency
// counts ten-thousandths, so a CY of 123450 is 12.345, and an empty variant gives an empty string.
TEST(Variant, ConversionsFollowAutomationRules) {
    struct ToText {
        const char* name;
        COleVariant v;
        const wchar_t* text;
    } texts[] = {
        {"int", COleVariant(-42), L"-42"},
        {"short", COleVariant(static_cast<short>(7)), L"7"},
        {"double", COleVariant(0.1), L"0.1"},
        {"double big", COleVariant(1e20), L"1E+20"},
        {"double 15 digits", COleVariant(1.0 / 3), L"0.333333333333333"},
        {"float", COleVariant(0.1f), L"0.1"},
        {"bool", COleVariant(1, VT_BOOL), L"True"},
        {"date", COleVariant(COleDateTime(2005, 3, 9, 12, 30, 0)), L"2005/3/9 12:30:00"},
        {"currency", COleVariant(CY{.int64 = 123450}), L"12.345"},
        {"empty", COleVariant(), L""},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_of(c.v), c.text);
    }

    // Integer targets round half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Text may
    // carry spaces and thousands separators. True reads back as -1 (VARIANT_TRUE). A date is
    // counted in days from 30 December 1899, so 2005-03-09 is 38420. Currency keeps four decimals,
    // so 1.23456 becomes 1.2346.
    struct Convert {
        const char* name;
        COleVariant v;
        VARTYPE to;
        HRESULT hr;
        double value;  // compared after converting the result to VT_R8
    } cases[] = {
        {"text to int", COleVariant(L" 1,234 "), VT_I4, S_OK, 1234},
        {"text with exponent to double", COleVariant(L"-1.5e3"), VT_R8, S_OK, -1500},
        {"half to even down", COleVariant(2.5), VT_I4, S_OK, 2},
        {"half to even up", COleVariant(3.5), VT_I2, S_OK, 4},
        {"negative half", COleVariant(-2.5), VT_I4, S_OK, -2},
        {"short overflow", COleVariant(40000), VT_I2, DISP_E_OVERFLOW, 0},
        {"byte overflow", COleVariant(-1), VT_UI1, DISP_E_OVERFLOW, 0},
        {"not a number", COleVariant(L"12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"empty text", COleVariant(L""), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {"true text to bool", COleVariant(L"true"), VT_BOOL, S_OK, -1},
        {"number text to bool", COleVariant(L"0"), VT_BOOL, S_OK, 0},
        {"word to bool", COleVariant(L"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, 0},
        {"bool to int", COleVariant(1, VT_BOOL), VT_I4, S_OK, -1},
        {"text to date", COleVariant(L"2005-03-09"), VT_DATE, S_OK, 38420},
        {"bad date text", COleVariant(L"abc"), VT_DATE, DISP_E_TYPEMISMATCH, 0},
        {"empty to int", COleVariant(), VT_I4, S_OK, 0},
        {"double to currency", COleVariant(1.23456), VT_CY, S_OK, 1.2346},
        // Not a number and the infinities are no integer of any width; nor are values just past a
        // 64-bit kind's range, which a double cannot tell from its largest value.
        {"NaN to int", COleVariant(std::numeric_limits<double>::quiet_NaN()), VT_I4, DISP_E_OVERFLOW, 0},
        {"NaN to byte", COleVariant(std::numeric_limits<double>::quiet_NaN()), VT_UI1, DISP_E_OVERFLOW, 0},
        {"NaN to 64 bits", COleVariant(std::numeric_limits<double>::quiet_NaN()), VT_I8, DISP_E_OVERFLOW, 0},
        {"infinity to int", COleVariant(std::numeric_limits<double>::infinity()), VT_I4, DISP_E_OVERFLOW, 0},
        {"2^63 to 64 bits", COleVariant(9223372036854775808.0), VT_I8, DISP_E_OVERFLOW, 0},
        {"-2^63 to 64 bits", COleVariant(-9223372036854775808.0), VT_I8, S_OK, -9223372036854775808.0},
        {"2^64 to unsigned 64 bits", COleVariant(18446744073709551616.0), VT_UI8, DISP_E_OVERFLOW, 0},
        {"largest int", COleVariant(2147483647.0), VT_I4, S_OK, 2147483647},
        {"past the largest int", COleVariant(2147483648.0), VT_I4, DISP_E_OVERFLOW, 0},
    };
    // A successful result must carry the requested type. It is then widened to VT_R8 and compared
    // within 1e-9.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COleVariant out;
        EXPECT_EQ(convert(c.v, c.to, out), c.hr);
        if (c.hr != S_OK) {
            EXPECT_EQ(out.vt, VT_EMPTY);  // a failed conversion leaves the target as it was
            continue;
        }
        EXPECT_EQ(out.vt, c.to);
        COleVariant d;
        // ASSERT ends the whole test if widening fails, since dblVal would then mean nothing.
        ASSERT_EQ(convert(out, VT_R8, d), S_OK);
        EXPECT_NEAR(d.dblVal, c.value, 1e-9);
    }

    // NULL converts to nothing; ChangeType reports failures as COleException.
    VARIANT null_value;
    VariantInit(&null_value);
    // VariantInit leaves vt as VT_EMPTY, so the NULL type is set by hand.
    null_value.vt = VT_NULL;
    COleVariant v(null_value);
    // Reaching ADD_FAILURE means ChangeType returned instead of throwing. The caught exception is
    // a heap pointer released by Delete, and v must still hold VT_NULL afterwards.
    try {
        v.ChangeType(VT_BSTR);
        ADD_FAILURE();
    } catch (COleException* e) {
        EXPECT_EQ(e->m_sc, DISP_E_TYPEMISMATCH);
        e->Delete();
    }
    EXPECT_EQ(v.vt, VT_NULL);
}

// A copy duplicates the BSTR: the pointers differ while the values compare equal. Moving leaves
// the source VT_EMPTY, and Detach hands the raw VARIANT to the caller, who must VariantClear it.
TEST(Variant, CopiesOwnTheirStrings) {
    COleVariant a(L"text");
    COleVariant b(a);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_TRUE(a == b);
    b = L"other";
    EXPECT_FALSE(a == b);
    COleVariant c(std::move(b));
    EXPECT_EQ(b.vt, VT_EMPTY);
    VARIANT raw = c.Detach();
    EXPECT_EQ(c.vt, VT_EMPTY);
    EXPECT_EQ(std::wstring(raw.bstrVal), L"other");
    VariantClear(&raw);
    // Byref values convert through their target.
    int32_t n = 5;
    // The byref VARIANT points at n. The conversion reads through that pointer, and s receives a
    // new string "5" of its own.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &n;
    COleVariant s;
    ASSERT_EQ(VariantChangeType(&s, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(CString(s.bstrVal), L"5");
}

}  // namespace
