// Result-buffer chains and extended data on objects.
#include "platform/host/dbmain.h"
#include "platform/host/dbents.h"
#include "platform/host/resbuf.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

// Hands each owned chain to acutRelRb, so an RbPtr frees the whole chain even when an ASSERT
// returns early.
struct RbDeleter { void operator()(resbuf* rb) const { acutRelRb(rb); } };
using RbPtr = std::unique_ptr<resbuf, RbDeleter>;

// Counts nodes by following rbnext until null; a null chain gives 0.
int length(const resbuf* rb) {
    int n = 0;
    for (; rb; rb = rb->rbnext) ++n;
    return n;
}

TEST(ResultBuffers, BuildListCarriesEachKind) {
    ads_point p = {1, 2, 3};
    // The trailing 0 ends the argument list. Code 90 takes a 32-bit value, hence the cast.
    RbPtr list(acutBuildList(RTDXF0, L"LINE", 8, L"建筑", 10, p, 40, 2.5, 70, 3, 90, static_cast<std::int32_t>(70000),
                             -4, L"<OR", 1000, L"值", 0));
    ASSERT_TRUE(list);
    const resbuf* r = list.get();
    EXPECT_EQ(r->restype, 0);   // RTDXF0 stands for group 0
    EXPECT_STREQ(r->resval.rstring, L"LINE");
    r = r->rbnext;
    EXPECT_STREQ(r->resval.rstring, L"建筑");
    r = r->rbnext;
    EXPECT_EQ(r->resval.rpoint[2], 3);
    r = r->rbnext;
    EXPECT_EQ(r->resval.rreal, 2.5);
    r = r->rbnext;
    EXPECT_EQ(r->resval.rint, 3);
    r = r->rbnext;
    EXPECT_EQ(r->resval.rlong, 70000);
    r = r->rbnext;
    EXPECT_STREQ(r->resval.rstring, L"<OR");
    // Eight codes come before the closing 0 (0, 8, 10, 40, 70, 90, -4, 1000), giving eight nodes.
    EXPECT_EQ(length(list.get()), 8);

    // An unknown code gives no list (and leaks nothing: checked under the sanitizer build).
    EXPECT_EQ(acutBuildList(RTSTR, L"a", 9999, 1, 0), nullptr);

    RbPtr copy(host_copy_chain(list.get()));
    // Different string pointers holding the same text show that the copy owns its own strings.
    EXPECT_NE(copy->resval.rstring, list->resval.rstring);   // deep copy
    EXPECT_STREQ(copy->resval.rstring, L"LINE");
}

TEST(ExtendedData, PerApplicationReplaceAndRemove) {
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    RbPtr a(acutBuildList(1001, L"_INSOLAR", 1000, L"楼A", 1000, L"组1", 0));
    RbPtr b(acutBuildList(1001, L"OTHER", 1070, 5, 0));
    ASSERT_EQ(line.setXData(a.get()), Acad::eOk);
    ASSERT_EQ(line.setXData(b.get()), Acad::eOk);

    RbPtr mine(line.xData(L"_insolar"));   // application names ignore case
    ASSERT_TRUE(mine);
    // The 1001 name node plus two 1000 strings makes 3, so the first value sits at rbnext.
    EXPECT_EQ(length(mine.get()), 3);
    EXPECT_STREQ(mine->rbnext->resval.rstring, L"楼A");
    // 3 nodes for _INSOLAR plus 2 for OTHER (1001, 1070) make 5.
    EXPECT_EQ(length(RbPtr(line.xData()).get()), 5);   // all applications, in order

    // Setting an application already present replaces its whole group instead of appending to it.
    RbPtr replace(acutBuildList(1001, L"_INSOLAR", 1000, L"楼B", 0));
    line.setXData(replace.get());
    mine.reset(line.xData(L"_INSOLAR"));
    EXPECT_EQ(length(mine.get()), 2);
    EXPECT_STREQ(mine->rbnext->resval.rstring, L"楼B");
    EXPECT_TRUE(RbPtr(line.xData(L"OTHER")));   // the other application is untouched

    // A list holding only the 1001 name removes that application's data.
    RbPtr remove(acutBuildList(1001, L"_INSOLAR", 0));
    line.setXData(remove.get());
    EXPECT_FALSE(RbPtr(line.xData(L"_INSOLAR")));
    EXPECT_FALSE(RbPtr(line.xData(L"MISSING")));

    struct Bad { const char* name; RbPtr list; };
    Bad bad[] = {
        {"no application first", RbPtr(acutBuildList(1000, L"x", 0))},
        {"non-xdata code", RbPtr(acutBuildList(1001, L"APP", 8, L"layer", 0))},
    };
    for (Bad& c : bad) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE labels any failure with the case's name.
        EXPECT_EQ(line.setXData(c.list.get()), Acad::eInvalidResBuf);
    }
    EXPECT_TRUE(RbPtr(line.xData(L"OTHER")));   // a refused list changes nothing
}

}  // namespace
