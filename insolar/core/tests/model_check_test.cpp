// The coordinate warning on selected models, against lines drawn at and beyond the limit.
#include "insolar/core/model_check.h"

#include "editor_session.h"

#include "nexcore/selection.h"

#include "platform/host/dbents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using insolar_core_test::EditorSession;

// This is the exact text looked for in the printed output, so any change to the message has to be
// made here as well.
constexpr const char* kWarning = "建筑模型轮廓线的坐标绝对值过大,有可能影响日照分析精度!";

// The limit is 2e7 on |x| and |y|, and it is inclusive. z is not checked, and one far line is
// enough to warn.
TEST(CheckModelCoordinates, WarnsBeyondTheLimitOnly) {
    struct Line { AcGePoint3d a, b; };
    struct Case { const char* name; std::vector<Line> lines; bool warns; };
    const Case cases[] = {
        {"nothing selected", {}, false},
        {"near the origin", {{{0, 0, 0}, {50000, 30000, 0}}}, false},
        {"x exactly at the limit passes", {{{-2e7, 0, 0}, {2e7, 10, 0}}}, false},
        {"x one unit beyond", {{{0, 0, 0}, {2e7 + 1, 10, 0}}}, true},
        {"negative y beyond", {{{0, -2e7 - 1, 0}, {10, 0, 0}}}, true},
        {"z does not count", {{{0, 0, -5e7}, {10, 10, 5e7}}}, false},
        {"one far line among near ones", {{{0, 0, 0}, {10, 10, 0}}, {{3e7, 3e7, 0}, {3e7 + 10, 3e7, 0}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session is made for each case, so neither the lines nor the printed text of
        // earlier cases leak in.
        EditorSession session("");
        for (const Line& l : c.lines) {
            auto* line = new AcDbLine(l.a, l.b);
            ASSERT_FALSE(VskExport::AddToModelSpace(line).isNull());
        }
        TPickEntSet set;
        // Nothing is selected for the empty case, so CheckModelCoordinates gets an empty set.
        if (!c.lines.empty()) {
            ASSERT_EQ(set.Get(L"X"), RTNORM);
        }
        const int before = set.Length();
        CheckModelCoordinates(set);
        // The check must leave the selection's size unchanged.
        EXPECT_EQ(set.Length(), before);
        EXPECT_EQ(session.printed().find(kWarning) != std::string::npos, c.warns) << session.printed();
    }
}

}  // namespace
