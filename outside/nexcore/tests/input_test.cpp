// Input wrappers and the guards over host state, run against the host's editor with scripted
// answers.
#include "host_session.h"

#include "nexcore/guards.h"
#include "nexcore/input.h"

#include "platform/host/aced.h"
#include "platform/host/docman.h"
#include "platform/host/dbsymtb.h"

#include <gtest/gtest.h>

namespace {

using nexcore_test::ScriptedSession;

// Reads an integer system variable through the host. The checks use EXPECT, so a wrong status or
// type is reported and the caller's own comparison still runs.
int int_var(const wchar_t* name) {
    resbuf rb{};
    EXPECT_EQ(acedGetVar(name, &rb), RTNORM);
    EXPECT_EQ(rb.restype, RTSHORT);
    return rb.resval.rint;
}

// With LUPREC 0 there is no decimal point at all, as "2" shows. With LUPREC 2, -0.005 comes out as
// "-0.01", so the half rounds away from zero and the sign stays.
TEST(FormatLinearValue, FollowsLuprec) {
    ScriptedSession s("");
    struct Case { int luprec; double value; const wchar_t* expected; };
    const Case cases[] = {
        {0, 2.0, L"2"}, {3, 2.0, L"2.000"}, {2, 1.5, L"1.50"}, {2, -0.005, L"-0.01"}, {8, 1.0 / 3, L"0.33333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.luprec);
        ASSERT_EQ(SetSysVarInt(L"LUPREC", c.luprec), RTNORM);
        EXPECT_EQ(FormatLinearValue(c.value).str(), c.expected);
    }
}

TEST(GetDistWithDefault, ShowsTheDefaultAndKeepsItOnEnter) {
    struct Case { const char* name; const char* script; int flags; int status; double value; };
    const Case cases[] = {
        {"enter keeps the default", "\n", 0, RTNONE, 1.5},
        {"typed distance", "3.25\n", 4, RTNORM, 3.25},
        {"two points give their distance", "0,0\n3,4\n", 0, RTNORM, 5.0},
        {"cancel", "@ESC\n", 0, RTCAN, 1.5},
        {"negative refused under flag 4", "-2\n", 4, RTERROR, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession s(c.script);
        // LUPREC 2 makes the default print as 1.50, and rfind(..., 0) passes only when the printed
        // text starts with "Width<1.50>:". On Enter, cancel or a refused value the width stays
        // 1.5. Two points give their distance: (0,0) to (3,4) gives 5.
        ASSERT_EQ(SetSysVarInt(L"LUPREC", 2), RTNORM);
        double width = 1.5;
        EXPECT_EQ(GetDistWithDefault(L"Width", width, c.flags), c.status);
        EXPECT_EQ(width, c.value);
        EXPECT_EQ(s.printed().rfind("Width<1.50>:", 0), 0u) << s.printed();
    }
}

TEST(InputWrappers, YesNoQuestionAndPoints) {
    struct Case { const char* script; int def; int expected; };
    const Case cases[] = {
        {"\n", 1, 1}, {"\n", 0, 0}, {"n\n", 1, 0}, {"Yes\n", 0, 1}, {"y\n", 0, 1}, {"@ESC\n", 1, RTCAN},
    };
    // Enter returns the default, and the prompt shows that default as <Y> or <N>. "n", "y" and
    // "Yes" answer whatever the default is. Escape gives RTCAN rather than 0 or 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptedSession s(c.script);
        EXPECT_EQ(VskExport::YesNoQuestion(L"\n分户号前自动加层号前缀", c.def), c.expected);
        EXPECT_NE(s.printed().find(c.def ? "<Y>" : "<N>"), std::string::npos) << s.printed();
    }

    // One script answers three prompts in order: an absolute point, a point relative to a base,
    // then the keyword S.
    ScriptedSession s("10,20\n@5,0\nS\n");
    AcGePoint3d p;
    ASSERT_EQ(VskExport::GetPickPoint(L"\n点取位置:", p), RTNORM);
    EXPECT_EQ(p, AcGePoint3d(10, 20, 0));
    AcGePoint3d base(100, 100, 0);
    // The relative answer @5,0 is taken from the base passed in, (100,100), giving (105,100). It
    // is not taken from the earlier pick at (10,20).
    ASSERT_EQ(VskExport::GetPickPoint(L"\n下一点:", p, &base), RTNORM) << s.printed();
    EXPECT_EQ(p, AcGePoint3d(105, 100, 0));
    // With S allowed as a keyword, the next GetPickPoint returns RTKWORD and leaves its point
    // argument as it was.
    VskExport::InitGetBegin(0, L"S");
    AcGePoint3d untouched(1, 2, 3);
    EXPECT_EQ(VskExport::GetPickPoint(L"\n点取位置或 [设置(S)]:", untouched), RTKWORD);
    VskExport::InitLocalMsg(0);
    EXPECT_EQ(untouched, AcGePoint3d(1, 2, 3));
}

TEST(SysVarGuards, NestedGuardsRestoreInReverseOrder) {
    ScriptedSession s("");
    // The starting OSMODE is saved, so the last check proves that both guards together undo
    // everything.
    int osmode = int_var(L"OSMODE");
    {
        TPushAcadVar<int, 0> outer(L"OSMODE", 0);
        EXPECT_EQ(int_var(L"OSMODE"), 0);
        {
            // When this inner guard ends it must restore 0, the value the outer guard set, not the
            // value from before the test.
            TPushAcadVar<int, 0> inner(L"OSMODE", 513);
            EXPECT_EQ(int_var(L"OSMODE"), 513);
        }
        EXPECT_EQ(int_var(L"OSMODE"), 0);
    }
    EXPECT_EQ(int_var(L"OSMODE"), osmode);
}

TEST(SysVarGuards, VariableOfAnotherKindGetsItsOwnValueBack) {
    ScriptedSession s("");
    resbuf before{};
    ASSERT_EQ(acedGetVar(L"TEXTSIZE", &before), RTNORM);   // a real, not an integer
    {
        TPushAcadVar<int, 0> guard(L"TEXTSIZE", 5);   // the host takes the integer for the real
    }
    resbuf after{};
    ASSERT_EQ(acedGetVar(L"TEXTSIZE", &after), RTNORM);
    EXPECT_EQ(after.restype, RTREAL);
    EXPECT_EQ(after.resval.rreal, before.resval.rreal);   // what was found, not 80
    { TPushAcadVar<int, 0> unknown(L"NO_SUCH_VARIABLE", 1); }
    resbuf rb{};
    EXPECT_NE(acedGetVar(L"NO_SUCH_VARIABLE", &rb), RTNORM);
}

TEST(SysVarGuards, TextVariables) {
    ScriptedSession s("");
    // InitLayer with 1 is called first so that CLAYER can name an existing layer; the later call
    // with 0 supplies that layer's id for the comparison.
    InitLayer(LAY_SUN_SHADOW, 1);
    {
        TPushVarStr layer(L"CLAYER", LAY_SUN_SHADOW);
        EXPECT_EQ(s.db()->clayer(), InitLayer(LAY_SUN_SHADOW, 0));
        TPushVarStr colour(L"CECOLOR", L"3");
        EXPECT_EQ(s.db()->cecolor().colorIndex(), 3);
        TPushVarStr mode(L"OSMODE", L"512");   // an integer variable set from its text
        EXPECT_EQ(int_var(L"OSMODE"), 512);
    }
    // Leaving the block ran the three guards' destructors, putting back layer 0 and a BYLAYER
    // colour, the values a new session starts with.
    EXPECT_EQ(s.db()->clayer(), s.db()->layerZero());
    EXPECT_TRUE(s.db()->cecolor().isByLayer());
}

TEST(SysVarGuards, SetSysVarStringSetsATextVariable) {
    ScriptedSession s("");
    // The layer is made first; SetSysVarString can only select a layer that exists.
    InitLayer(LAY_TEMP, 1);
    EXPECT_EQ(SetSysVarString(L"CLAYER", LAY_TEMP), RTNORM);
    EXPECT_EQ(s.db()->clayer(), InitLayer(LAY_TEMP, 0));
    EXPECT_EQ(SetSysVarString(L"CLAYER", L"0"), RTNORM);
    EXPECT_EQ(s.db()->clayer(), s.db()->layerZero());
    EXPECT_NE(SetSysVarString(L"CLAYER", L"NO SUCH LAYER"), RTNORM);   // the host refuses; nothing changes
    EXPECT_EQ(s.db()->clayer(), s.db()->layerZero());
}

TEST(DocLockScope, LocksOnlyOutsideACommandContext) {
    ScriptedSession s("");
    AcApDocument* doc = curDoc();
    ASSERT_NE(doc, nullptr);
    {
        TDocLockScope outer;
        EXPECT_NE(outer.Lock(), nullptr);
        EXPECT_EQ(doc->host_lock_count(), 1);
        TDocLockScope inner;   // the document is locked already
        EXPECT_EQ(inner.Lock(), nullptr);
        EXPECT_EQ(doc->host_lock_count(), 1);
        EXPECT_EQ(SetDwgConfigMode(2), 0);   // no configuration object: nothing written
    }
    // Only the outer scope took the lock, so its end drops the count to 0; the inner one, which
    // got nothing, releases nothing.
    EXPECT_EQ(doc->host_lock_count(), 0);
}

}  // namespace
