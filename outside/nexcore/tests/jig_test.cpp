// The kernel's jig base driven by scripted cursor moves, picks and keywords.
#include "host_session.h"

#include "nexcore/symb_jig.h"

#include "platform/host/acstatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nexcore_test::ScriptedSession;

// Records the positions its sampler saw change.
class TraceJig : public TSymbEdJig {
public:
    // Calls the base sampler first so IsPosChanged reflects this sample. It records the point only
    // when it moved, and passes the status on unchanged.
    DragStatus sampler() override {
        DragStatus st = TSymbEdJig::sampler();
        if (IsPosChanged()) moves.push_back(GetPickPoint());
        return st;
    }
    std::vector<AcGePoint3d> moves;
};

TEST(SymbEdJig, FollowsTheCursorAndReportsHowTheDragEnded) {
    struct Case { const char* name; const char* script; int controls; int status; int keyword; size_t moves; };
    const Case cases[] = {
        {"pick after moves", "@MOVE 1,1\n@MOVE 1,1\n@MOVE 2,2\n5,5\n", 0, RTNORM, -1, 3},
        {"keyword", "@MOVE 1,1\nR\n", 0, RTKWORD, 1, 1},
        {"keyword, full word", "rotate\n", 0, RTKWORD, 1, 0},
        {"cancel", "@MOVE 3,3\n@ESC\n", 0, RTCAN, -1, 1},
        {"enter accepted", "\n", AcEdJig::kNullResponseAccepted, RTNONE, -1, 0},
    };
    // Keywords count from 0 in "Flip Rotate", so both R and "rotate" give 1. In the first case the
    // repeated move to 1,1 is no change, which leaves 1,1, then 2,2, then the pick 5,5 as three
    // moves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession s(c.script);
        TraceJig jig;
        jig.SetPrompt(L"\n选择动作[移动(F)/转角(R)]<确定>:");
        jig.SetKeyword(L"Flip Rotate");
        jig.setUserInputControls(AcEdJig::UserInputControls(c.controls));
        int keyword = -1;
        EXPECT_EQ(jig.DoIt(&keyword), c.status) << s.printed();
        EXPECT_EQ(keyword, c.keyword);
        EXPECT_EQ(jig.moves.size(), c.moves);   // a move to the same place is no change
        EXPECT_NE(s.printed().find("选择动作"), std::string::npos);
        // Only a pick ends with RTNORM, and the jig then holds the last point typed.
        if (c.status == RTNORM) {
            EXPECT_EQ(jig.GetPickPoint(), AcGePoint3d(5, 5, 0));
        }
    }
}

}  // namespace
