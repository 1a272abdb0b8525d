// Polygon and rectangle input and the distance prompt, answered by scripts through the host's
// editor.
#include "insolar/core/polygon_input.h"

#include "editor_session.h"
#include "test_printers.h"

#include "nexcore/guards.h"

#include "platform/host/aced.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using insolar_core_test::EditorSession;

// The prompts are matched byte for byte in the captured output, so the trailing space after
// kNextOpen and kNextClose is part of what must appear. The cases show kNextClose once three
// points are held and kNextOpen before that.
constexpr const char* kRectFirst = "矩形的第一个角点或 [多边形(P)]<退出>:";
constexpr const char* kPolyFirst = "多边形的第一点或 [矩形(R)]<退出>:";
constexpr const char* kCorner = "另一个角点<退出>:";
constexpr const char* kNextOpen = "下一点或 [回退(U)]<退出>: ";
constexpr const char* kNextClose = "下一点或 [回退(U)]<封闭>: ";

/// The prompts of `expected` appear in `printed` in this order.
void expect_prompts(const std::string& printed, const std::vector<const char*>& expected) {
    // Each search starts at `at`, and moving it to found + 1 means each prompt must appear after
    // the one before it. A list such as {kNextOpen, kNextOpen} therefore needs two separate
    // printings, not one match found twice.
    std::size_t at = 0;
    for (const char* prompt : expected) {
        const std::size_t found = printed.find(prompt, at);
        // A failing ASSERT returns only from this void helper, so the calling test still goes on
        // to check the result nodes.
        ASSERT_NE(found, std::string::npos) << "missing \"" << prompt << "\" after offset " << at << " in\n" << printed;
        at = found + 1;
    }
}

// Each case runs a script through the editor and checks three things: the status InputPolygon
// returns, the prompts it printed in order, and on RTNORM the closed outline it wrote. An empty
// prompt list checks no prompts.
TEST(InputPolygon, AnswersAndOutlines) {
    struct Case {
        const char* name;
        const char* script;
        int status;
        // The nodes are in the order InputPolygon leaves them. Rectangles come back from the lower
        // left corner, whichever corner was typed first. In the polygon cases the typed points
        // come back reversed, for example 0,0 10,0 10,10 becomes 10,10 10,0 0,0.
        std::vector<TADSGePoint3d> nodes;   // checked on RTNORM
        std::vector<const char*> prompts;
    };
    const Case cases[] = {
        {"Enter at the first prompt leaves", "\n", RTNONE, {}, {kRectFirst}},
        {"cancel at the first prompt", "@ESC\n", RTCAN, {}, {kRectFirst}},
        {"rectangle by two corners", "0,0\n10,5\n", RTNORM, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, {kRectFirst, kCorner}},
        {"rectangle from the upper right", "10,5\n0,0\n", RTNORM, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, {kRectFirst, kCorner}},
        {"second corner cancelled", "0,0\n@ESC\n", RTCAN, {}, {kCorner}},
        {"second corner Enter", "0,0\n\n", RTNONE, {}, {kCorner}},
        {"P switches to polygon, R back", "P\nR\np\n0,0\n10,0\n10,10\n\n", RTNORM,
         {{10, 10}, {10, 0}, {0, 0}}, {kRectFirst, kPolyFirst, kRectFirst, kPolyFirst, kNextOpen, kNextOpen, kNextClose}},
        {"Enter after two points refuses", "P\n0,0\n10,0\n\n", RTERROR, {}, {kNextOpen, kNextOpen}},
        {"Enter after one point refuses", "P\n0,0\n\n", RTERROR, {}, {kNextOpen}},
        {"U takes the second point back", "P\n0,0\n5,5\nU\n10,0\n10,10\n\n", RTNORM,
         {{10, 10}, {10, 0}, {0, 0}}, {kNextOpen, kNextOpen, kNextOpen, kNextOpen, kNextClose}},
        {"U on the first point does nothing", "P\n0,0\nU\nU\n10,0\n0,10\n\n", RTNORM, {{0, 10}, {10, 0}, {0, 0}}, {}},
        {"a point within the snap distance is ignored", "P\n0,0\n10,0\n10.0000001,0\n10,10\n\n", RTNORM,
         {{10, 10}, {10, 0}, {0, 0}}, {kNextOpen, kNextOpen, kNextOpen, kNextClose}},
        {"cancel in polygon mode", "P\n0,0\n10,0\n10,10\n@ESC\n", RTCAN, {}, {kNextClose}},
        {"collinear points merge", "P\n0,0\n5,0\n10,0\n10,10\n\n", RTNORM, {{10, 10}, {10, 0}, {0, 0}}, {}},
        {"relative points start at the last one", "P\n0,0\n@10,0\n@0,10\n\n", RTNORM, {{10, 10}, {10, 0}, {0, 0}}, {}},
        // A user who clicks back on the first point and presses Enter has closed the outline.
        {"closing on the first point", "P\n0,0\n10,0\n10,10\n0,0\n\n", RTNORM, {{0, 0}, {10, 10}, {10, 0}}, {}},
        // A point that landed on the first one can be taken back like any other.
        {"U after returning to the first point", "P\n0,0\n10,0\n0,0\nU\n10,10\n\n", RTNORM,
         {{10, 10}, {10, 0}, {0, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorSession session(c.script);
        QVGePoly2D result;
        // The one seeded node (-1, -1) lets the refusal branch tell whether the result was
        // written. Length 1 means InputPolygon left it alone.
        result.AppendNode({-1, -1});
        EXPECT_EQ(InputPolygon(result), c.status) << session.printed();
        expect_prompts(session.printed(), c.prompts);
        if (c.status != RTNORM) {
            ASSERT_EQ(result.Length(), 1);   // untouched
            continue;
        }
        // On RTNORM the outline must be closed and every segment straight, which the loop checks
        // with GetArc(i) == 0 for each node.
        EXPECT_TRUE(result.IsClosed());
        ASSERT_EQ(result.Length(), static_cast<int>(c.nodes.size()));
        for (int i = 0; i < result.Length(); ++i) {
            EXPECT_EQ(*result[i], c.nodes[i]) << "node " << i;
            EXPECT_EQ(result.GetArc(i), 0.0);
        }
    }
}

TEST(GetDistanceInput, ShowsTheValueWithTheDrawingPrecision) {
    struct Case { const char* name; const char* script; int luprec; int status; double value; const char* shown; };
    const Case cases[] = {
        {"Enter keeps the value", "\n", 0, RTNONE, 3000, "半径<3000>:"},
        {"typed distance", "2500.5\n", 0, RTNORM, 2500.5, "半径<3000>:"},
        {"two points", "0,0\n30,40\n", 2, RTNORM, 50, "半径<3000.00>:"},
        {"cancel keeps the value", "@ESC\n", 1, RTCAN, 3000, "半径<3000.0>:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorSession session(c.script);
        ASSERT_EQ(SetSysVarInt(L"LUPREC", c.luprec), RTNORM);
        double value = 3000;
        EXPECT_EQ(GetDistanceInput(L"\n半径", &value), c.status);
        EXPECT_EQ(value, c.value);
        EXPECT_NE(session.printed().find(std::string("\n") + c.shown), std::string::npos) << session.printed();
    }
}

}  // namespace
