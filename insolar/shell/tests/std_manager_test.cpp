// The standards manager driven by script lines: new, rename, delete and edits of the live standards,
// OK keeping them, Cancel putting back the very objects and values of the opening, the name
// dialog's refusals, terms and dates of a standard, and the curtain-wall variant.
#include "insolar/shell/ui/std_manager.h"

#include <sys/stat.h>

#include "insolar/shell/sun_std.h"
#include "shell_dialog_fixture.h"

namespace {

using shell_test::Outcome;
using Names = std::vector<std::string>;

class StdManagerTest : public shell_test::ShellDialogTest {
protected:
    // Returns the standards' addresses in list order, so comparing two results checks that the
    // very same objects are present, not only equal values.
    static std::vector<const TSunStdSet*> objects() {
        std::vector<const TSunStdSet*> out;
        // GetNext returns the element at p and moves p on; the loop ends when p becomes null after
        // the last element.
        for (POSITION p = TSunSettings::StdList.GetHeadPosition(); p;) out.push_back(TSunSettings::StdList.GetNext(p));
        return out;
    }
};

// The script's own comments show that control 3 makes a new standard, 6 renames the current one
// and 4 deletes it; 1247 is the name edit, and each @OK after it closes the name dialog.
TEST_F(StdManagerTest, NewRenameEditAndDeleteStayAfterOk) {
    CSunStdDlg d;
    // Trace: the list starts as 国家标准, 上海标准; the new standard is appended as 冬至标准; 上海标准 is renamed
    // 沪标 and deleted, leaving 国家标准, 冬至标准.
    Outcome r = run(d,
                    // new standard copied from 国家标准, then edited through the controls
                    "@3\n@1247=冬至标准\n@OK\n"
                    "@节气=冬至\n@开始=0830\n@1116=15\n@1222=20\n"
                    // switching standards saves the edits into the new one
                    "@1244=上海标准\n"
                    // rename 上海标准, then delete it: 国家标准 becomes current
                    "@6\n@1247=沪标\n@OK\n@4\n@OK\n");
    // r.out holds the script reader's output, which is printed when an expectation fails.
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(std_names(), (Names{"国家标准", "冬至标准"}));
    EXPECT_EQ(TSunSettings::CurStdIndex, 0);
    // Index 1, because deleting 沪标 moved 冬至标准 down from index 2.
    const TSunStdSet* made = GetSunStd(1);
    // Choosing 冬至 moves the copy's date to 22 December of its own year, 2023, the year 国家标准
    // carries (see the reset in the controls test).
    EXPECT_EQ(made->Date.Year, 2023) << "a term keeps the standard's year";
    EXPECT_EQ(made->Date.Month, 12);
    EXPECT_EQ(made->Date.Day, 22);
    EXPECT_EQ(made->StartHour, 8);
    EXPECT_EQ(made->StartMinute, 30);
    EXPECT_EQ(made->Interval, 15);
    EXPECT_EQ(made->OtherMinMinutes, 20);
    // EffectiveRule and EndHour were never edited here, so they show what the new standard copied
    // from 国家标准.
    EXPECT_EQ(made->EffectiveRule, 1) << "copied from the standard that was current";
    EXPECT_EQ(made->EndHour, 16);
    // Only the file's existence is checked; root_ comes from the shared fixture.
    EXPECT_TRUE(std::filesystem::exists(root_ / "config" / "cadhost" / "sunSet.dat")) << "written at opening";
}

TEST_F(StdManagerTest, CancelPutsBackTheSameStandardsWithTheirValues) {
    // Taken once before all cases; each Cancel must restore these same objects.
    const std::vector<const TSunStdSet*> before = objects();
    struct Case {
        const char* name;
        const char* script;
    };
    // Every script ends in @CANCEL; the edits write 33 into OtherMinMinutes and 45 into 上海标准's
    // Interval, so the checks below would catch them if they survived.
    const Case cases[] = {
        {"new and edit", "@3\n@1247=临时\n@OK\n@1222=33\n@1244=国家标准\n@CANCEL\n"},
        {"rename", "@6\n@1247=改过\n@OK\n@CANCEL\n"},
        {"delete the current one", "@4\n@CANCEL\n"},
        {"switch, edit, delete all but one", "@1244=上海标准\n@1116=45\n@1244=国家标准\n@4\n@CANCEL\n"},
    };
    // Nothing is reset between cases, so a case whose Cancel failed to restore anything would also
    // break every later case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSunStdDlg d;
        Outcome r = run(d, c.script);
        ASSERT_EQ(r.code, IDCANCEL) << r.out;
        EXPECT_FALSE(r.stopped) << r.out;
        EXPECT_EQ(std_names(), (Names{"国家标准", "上海标准"}));
        // Same addresses in the same order; restoring by building new objects with equal values
        // would fail here.
        EXPECT_EQ(objects(), before) << "callers holding a standard keep a live one";
        EXPECT_EQ(TSunSettings::CurStdIndex, 0);
        // 0 and 10 are the starting values that the first and fourth scripts overwrite before
        // cancelling.
        EXPECT_EQ(GetSunStd(0)->OtherMinMinutes, 0);
        EXPECT_EQ(GetSunStd(1)->Interval, 10);
    }
}

TEST_F(StdManagerTest, CancelDoesNotFallBackToAnOlderFile) {
    // An older sunSet.dat that the manager cannot replace (a read-only copy in the user's folder).
    SaveSunSettings();
    // The archive path under the temporary root that the fixture points the configuration folder
    // to.
    const std::filesystem::path file = root_ / "config" / "cadhost" / "sunSet.dat";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Renamed in memory only, after the save, so the file still holds 上海标准; the expected names
    // show that Cancel restores from memory and does not reread the file.
    GetSunStd(1)->Name = L"内存中的名字";
    ::chmod(file.c_str(), 0444);
    CSunStdDlg d;
    Outcome r = run(d, "@OK\n@4\n@CANCEL\n");  // the first @OK answers the failed save's message
    ::chmod(file.c_str(), 0644);
    ASSERT_EQ(r.code, IDCANCEL) << r.out;
    // The failed save is reported as a message in the script output rather than stopping the
    // dialog.
    EXPECT_NE(r.out.find("未能保存当前日照分析设置环境!"), std::string::npos) << r.out;
    // The in-memory name is still there after Cancel, so the older file was not loaded in its
    // place.
    EXPECT_EQ(std_names(), (Names{"国家标准", "内存中的名字"}));
}

// A refused name or deletion shows its message and changes nothing; other odd names are accepted
// as they are.
TEST_F(StdManagerTest, RefusalsLeaveTheListAlone) {
    struct Case {
        const char* name;
        const char* script;
        const char* message;
        Names names;
    };
    // Scripts answer each message with @OK, close a refused name dialog with @CANCEL, and end the
    // manager with @OK; the last case deletes 国家标准, after which deleting the sole 上海标准 is refused.
    const Case cases[] = {
        {"a name in use", "@3\n@1247=上海标准\n@OK\n@OK\n@CANCEL\n@OK\n", "该名称已经被使用,请修改名称",
         {"国家标准", "上海标准"}},
        {"renaming to the same name", "@6\n@OK\n@OK\n@CANCEL\n@OK\n", "该名称已经被使用,请修改名称",
         {"国家标准", "上海标准"}},
        {"letter case makes a new name", "@3\n@1247=ABC\n@OK\n@3\n@1247=abc\n@OK\n@OK\n", nullptr,
         {"国家标准", "上海标准", "ABC", "abc"}},
        {"an empty name is a name", "@3\n@1247=\n@OK\n@OK\n", nullptr, {"国家标准", "上海标准", ""}},
        {"the last standard", "@4\n@4\n@OK\n@OK\n", "标准列表不能空!", {"上海标准"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is called again because each case ends with OK, which keeps its changes, and the
        // next case must start from the two initial standards.
        SetUp();
        CSunStdDlg d;
        Outcome r = run(d, c.script);
        EXPECT_EQ(r.code, IDOK) << r.out;
        EXPECT_FALSE(r.stopped) << r.out;
        // A null message marks a case that must succeed; only refusals are checked for their text.
        if (c.message) {
            EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        }
        EXPECT_EQ(std_names(), c.names);
    }
}

// Reads the enabling and selections the manager shows, when OK is pressed.
class ManagerProbe : public CSunStdDlg {
public:
    // -2 is not a possible term selection, so it stays -2 if OnOK never ran; -1 means that no term
    // is selected.
    int term = -2;
    bool wall_angle = false, accumulation = false, at_least = false, at_least_minutes = false, widths = false;
    // Reads the controls before the manager's own OnOK runs, while they still show the state the
    // script left.
    void OnOK() override {
        term = STermCombo.GetCurSel();
        wall_angle = GetDlgItem(kMinWallAngle)->IsWindowEnabled();
        accumulation = GetDlgItem(kAccumAll)->IsWindowEnabled();
        at_least = GetDlgItem(kAccumAtLeast)->IsWindowEnabled();
        at_least_minutes = GetDlgItem(kAccumAtLeastMinutes)->IsWindowEnabled();
        widths = GetDlgItem(kMaxWidth)->IsWindowEnabled();
        CSunStdDlg::OnOK();
    }
};

// Each case runs a script, presses OK and compares both the stored standard and which controls
// were enabled.
TEST_F(StdManagerTest, ControlsFollowTheRulesOfTheCurrentStandard) {
    // 国家标准: custom rule, total statistics; full window without width limit; on 大寒 (term 2).
    struct Case {
        const char* name;
        const char* script;
        int stat, rule, at_least;
        bool wall_angle, accumulation, at_least_on, at_least_minutes, widths;
        int term;  // -1: no term date
    };
    // Read a row as: stat 1 after 1237 disables the accumulation choice and enables the at-least
    // option; 1372 then sets AccumAtLeast and enables its minutes; 2023-01-21 is one day after 大寒
    // (2023-01-20), so no term is selected.
    const Case cases[] = {
        {"as loaded", "", 0, 1, 0, true, true, false, false, false, 2},
        {"same radio again", "@1236\n", 0, 1, 0, true, true, false, false, false, 2},
        {"longest continuous", "@1237\n", 1, 1, 0, true, false, true, false, false, 2},
        {"accumulate at least", "@1237\n@1372\n", 1, 1, 1, true, false, true, true, false, 2},
        {"shanghai rule", "@有效日照=上海规定\n", 0, 0, 0, false, true, false, false, false, 2},
        {"width limit", "@1215\n", 0, 1, 0, true, true, false, false, true, 2},
        {"a date off the terms", "@1242=2023-01-21\n", 0, 1, 0, true, true, false, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerProbe d;
        // @OK is appended so that ManagerProbe records the controls and the edits are kept.
        Outcome r = run(d, std::string(c.script) + "@OK\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        const TSunStdSet* s = GetSunStd(0);
        EXPECT_EQ(s->StatMethod, c.stat);
        EXPECT_EQ(s->EffectiveRule, c.rule);
        EXPECT_EQ(s->AccumAtLeast, c.at_least);
        EXPECT_EQ(d.wall_angle, c.wall_angle);
        EXPECT_EQ(d.accumulation, c.accumulation);
        EXPECT_EQ(d.at_least, c.at_least_on);
        EXPECT_EQ(d.at_least_minutes, c.at_least_minutes);
        EXPECT_EQ(d.widths, c.widths);
        EXPECT_EQ(d.term, c.term);
        // Put the standard back for the next case.
        s = nullptr;
        // OK kept this case's edits, so the fields a script can change are put back to the values
        // that the first case expects.
        GetSunStd(0)->StatMethod = 0;
        GetSunStd(0)->EffectiveRule = 1;
        GetSunStd(0)->AccumAtLeast = 0;
        GetSunStd(0)->LimitWidth = 0;
        GetSunStd(0)->Date = TSunDate(2023, 1, 20);
    }
}

// Entering "x" makes the switch to 上海标准 fail; the @OK dismisses the message, current stays at
// index 0, and the valid 7 then goes into 国家标准.
TEST_F(StdManagerTest, ABadNumberKeepsTheCurrentStandard) {
    CSunStdDlg d;
    Outcome r = run(d, "@1222=x\n@1244=上海标准\n@OK\n@1222=7\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(TSunSettings::CurStdIndex, 0);
    EXPECT_EQ(GetSunStd(0)->OtherMinMinutes, 7);
}

TEST_F(StdManagerTest, CurtainWallVariantLeavesTheStatisticsAlone) {
    // The statistics fields are set to known values first, so that any write to them by the
    // curtain-wall dialog would show.
    TSunStdSet& s = *GetSunStd(0);
    s.StatMethod = 0;
    s.AccumRule = 2;
    s.EffectiveRule = 1;
    s.OtherMinMinutes = 12;
    CSunStdDlg2 d;
    // The expectations show that 1233 sets WinMethod to 0, 1263 sets TimeBasis to 1, and the end
    // time 1700 gives EndHour 17.
    Outcome r = run(d, "@1233\n@1263\n@结束=1700\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_NE(r.out.find("幕墙光污染分析标准"), std::string::npos);
    // 1236 is the statistics radio used in the controls test; it is absent from this dialog's
    // output.
    EXPECT_EQ(r.out.find("1236"), std::string::npos) << "no statistics controls";
    EXPECT_EQ(s.WinMethod, 0);
    EXPECT_EQ(s.TimeBasis, 1);
    EXPECT_EQ(s.EndHour, 17);
    EXPECT_EQ(s.StatMethod, 0);
    EXPECT_EQ(s.AccumRule, 2);
    EXPECT_EQ(s.EffectiveRule, 1);
    EXPECT_EQ(s.OtherMinMinutes, 12);
}

}  // namespace
