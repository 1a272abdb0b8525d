// The glare table settings dialogs driven by scripts in this process: what they show first, the
// sort order each keeps while the other is used, the limit in hours, a limit that is no number,
// the group lists (moves, "重新设置", OK and Cancel) and the curtain-wall standards manager.
#include "insolar/reflection/glare_table_dlg.h"

#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/ui_resources.h"

#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// `code` is what `DoModal` returned, `out` is the driver's listing of the dialog, and `failure` is
// whatever the script reader reported.
struct Outcome {
    INT_PTR code;
    std::string out;
    std::string failure;
};

// The script reader is installed only for the lifetime of `scope`, which covers exactly the
// `DoModal` call. Every line of the script is consumed by this dialog and by any dialog it opens.
Outcome run(CDialog& d, const std::string& script) {
    insolar::shell::shell_resources();
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "t.scr", &out);
    ui::ReaderScope scope(reader);
    const INT_PTR code = d.DoModal();
    return Outcome{code, out.str(), reader.failure()};
}

/// The value the driver listed for the control labelled `label` when the dialog opened, "" when it
/// lists none.
std::string shown(const std::string& out, const std::string& label) {
    // Returns the rest of the first line containing `"label" = `. For example, a line ending in
    // `"小时" = 1` gives "1", and a quoted value keeps its quotes, as in `"2"`.
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const std::string key = "\"" + label + "\" = ";
        const size_t at = line.find(key);
        if (at != std::string::npos) return line.substr(at + key.size());
    }
    return "";
}

// Copies the list into a vector so that whole lists can be compared with `EXPECT_EQ`.
std::vector<std::wstring> names(TWCStringList& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.Length(); ++i) out.emplace_back(list[i]);
    return out;
}

// Empties the list first, then appends the items in the given order.
void fill(TWCStringList& list, std::initializer_list<const wchar_t*> items) {
    list.Reset();
    for (const wchar_t* item : items) list.AddString(item);
}

// Glare table settings outlive a single dialog, so they are reset before and after each test. Each
// test also starts with one standard named 国家标准 and the city 北京.
class GlareTableDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        standard.Name = L"国家标准";
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        TSunSettings::CurCity = L"北京";
        ResetGlareTableSettings();
    }
    void TearDown() override { ResetGlareTableSettings(); }
};

// Each case may first close a building dialog with OK, then opens one dialog and cancels it to
// read the values it starts with. The sort order belongs to each dialog separately, while the
// hours/minutes unit is shared between them.
TEST_F(GlareTableDlgTest, EachDialogOpensWithItsOwnOrderAndTheSharedLimit) {
    TWCStringList existing, proposed;
    struct Case {
        const char* what;
        std::string before;   // lines of a building dialog closed with OK first ("" for none)
        bool report;          // which dialog is looked at
        const char* label;    // a control and the value it shows
        const char* value;
    };
    const Case cases[] = {
        {"multi-window order", "", false, "按窗号排序", "1"},
        {"multi-window other order", "", false, "按层号排序", "0"},
        {"unit", "", false, "小时", "1"},
        {"only over the limit", "", false, "只输出影响时间超限的窗", "0"},
        {"building order", "", true, "户号-窗位-层号", "1"},
        {"statistics", "", true, "统计时间超限或恶化的窗户数", "0"},
        {"multi-window keeps its order after the building dialog", "@层号-户号-窗位\n@OK\n", false, "按窗号排序", "1"},
        {"the building dialog keeps its own", "@层号-户号-窗位\n@OK\n", true, "层号-户号-窗位", "1"},
        {"the unit is shared", "@分钟\n@OK\n", false, "分钟", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset is needed because a previous case's OK would otherwise carry its settings into
        // the next case.
        ResetGlareTableSettings();
        if (!c.before.empty()) {
            CRefReportTableDlg d(&existing, &proposed);
            ASSERT_EQ(run(d, c.before).code, IDOK);
        }
        Outcome r;
        if (c.report) {
            CRefReportTableDlg d(&existing, &proposed);
            r = run(d, "@CANCEL\n");
        } else {
            CRefTableDlg d;
            r = run(d, "@CANCEL\n");
        }
        EXPECT_EQ(r.code, IDCANCEL);
        EXPECT_EQ(shown(r.out, c.label), c.value) << r.out;
    }
    // The limit edit as the multi-window dialog shows it first.
    CRefTableDlg d;
    const Outcome r = run(d, "@CANCEL\n");
    // This check comes first so that the loop below cannot pass vacuously when the edit is missing
    // from the listing.
    EXPECT_NE(r.out.find("1229 edit"), std::string::npos) << r.out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (line.find("1229 edit") != std::string::npos) EXPECT_NE(line.find("\"2\""), std::string::npos) << line;
}

// The limit always comes back in hours: 90 in minutes becomes 1.5. The order is 1 for the default
// window order and 0 after 按层号排序.
TEST_F(GlareTableDlgTest, TheLimitComesBackInHours) {
    struct Case {
        const char* script;
        double hours;
        int order;
    };
    const Case cases[] = {{"@分钟\n@1229=90\n@OK\n", 1.5, 1},
                          {"@1229=2.5\n@OK\n", 2.5, 1},
                          {"@按层号排序\n@分钟\n@1229=120\n@OK\n", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ResetGlareTableSettings();
        CRefTableDlg d;
        ASSERT_EQ(run(d, c.script).code, IDOK);
        double lon, lat, decl, teq, hours;
        int start, end, step, orientation, order;
        // Only `hours` and `order` are checked; the other outputs are still filled by the call.
        d.GetSunParams(lon, lat, decl, teq, start, end, step, orientation, order, hours);
        EXPECT_DOUBLE_EQ(hours, c.hours);
        EXPECT_EQ(order, c.order);
    }
}

// Both OKs are refused while the edit holds "abc". The dialog stays open until 3 is entered, and 3
// then reaches the global limit in the default hour unit.
TEST_F(GlareTableDlgTest, ALimitThatIsNoNumberKeepsTheDialogOpen) {
    CRefTableDlg d;
    // OK is refused; the dialog stays and takes a good number, then OK.
    const Outcome r = run(d, "@1229=abc\n@OK\n@OK\n@1229=3\n@OK\n");
    EXPECT_EQ(r.code, IDOK) << r.out << r.failure;
    EXPECT_DOUBLE_EQ(g_dRefTimeLimit, 3);
}

// The lists start as 已建组 {A, B} and 拟建组 {C}. Moves change the caller's lists only when the dialog
// closes with OK. A drop into position 0 puts C in front (C, A, B), and the menu move appends A
// after C. 重新设置 restores the starting lists, as does Cancel.
TEST_F(GlareTableDlgTest, GroupListsMoveAndComeBackOnlyWithOK) {
    struct Case {
        const char* what;
        const char* script;
        INT_PTR code;
        std::vector<std::wstring> existing, proposed;
    };
    const Case cases[] = {
        {"reset after moves restores the caller's lists",
         "@1192:drop=0,1194,0\n@1194:menu=32783\n@1192:drop=0,1194,1\n@重新设置\n@OK\n", IDOK, {L"A", L"B"}, {L"C"}},
        {"everything into 已建组 leaves 拟建组 empty", "@1194:drop=0,1192,0\n@OK\n", IDOK, {L"C", L"A", L"B"}, {}},
        {"a move through the context menu", "@1192=A\n@1192:menu=32783\n@OK\n", IDOK, {L"B"}, {L"C", L"A"}},
        {"a drop outside deletes nothing", "@1192:dropout=0\n@OK\n", IDOK, {L"A", L"B"}, {L"C"}},
        {"Cancel after moves leaves both lists", "@1192:drop=0,1194,0\n@1194:drop=1,1192,0\n@CANCEL\n", IDCANCEL,
         {L"A", L"B"}, {L"C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWCStringList existing, proposed;
        fill(existing, {L"A", L"B"});
        fill(proposed, {L"C"});
        CRefReportTableDlg d(&existing, &proposed);
        const Outcome r = run(d, c.script);
        EXPECT_EQ(r.code, c.code) << r.out << r.failure;
        EXPECT_EQ(names(existing), c.existing);
        EXPECT_EQ(names(proposed), c.proposed);
    }
}

// Choosing the manager item in combo 1244 opens the curtain-wall standards manager. The first
// @CANCEL closes the manager and @OK then closes this dialog, and the listing shows the manager's
// title along with this dialog's caption.
TEST_F(GlareTableDlgTest, TheManagerItemOpensTheCurtainWallStandards) {
    CRefTableDlg d;
    d.Caption = L"多窗分析";
    d.GlareVariant = 1;
    const Outcome r = run(d, "@1244=配置管理器...\n@CANCEL\n@OK\n");
    EXPECT_EQ(r.code, IDOK) << r.out << r.failure;
    EXPECT_NE(r.out.find("幕墙光污染分析标准"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("多窗分析"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"分析标准:\""), std::string::npos) << r.out;
}

}  // namespace
