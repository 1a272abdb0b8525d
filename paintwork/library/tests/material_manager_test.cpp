// The material manager and its category tree driven as a user would: pages and the scroll bar, the
// registry's library list, pick mode, the status line, library files, the merged view, renaming,
// dragging and deleting categories, dropping and renaming materials. Library files are read back
// with dbfread.
#include "paintwork/library/material_manager.h"

#include "nexcore/resource_scope.h"
#include "nexcore/settings.h"
#include "paintwork/library/material_application.h"
#include "paintwork/render/render_client.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/rxservice.h"
#include "platform/mfc/ui/driver.h"
#include "platform/run_command.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Both overloads narrow text with platform::win::narrow, so the tree labels, list texts and status
// read from the dialog can be compared with utf8-converted literals.
std::string utf8(const CString& text) { return platform::win::narrow(static_cast<LPCTSTR>(text)); }
std::string utf8(const wchar_t* text) { return platform::win::narrow(text); }

/// What the manager showed when OK was pressed.
struct Snapshot {
    std::vector<std::string> nodes;  // "a/b", library nodes with "|path"
    std::string selected;
    std::string status;
    bool bar_shown = false;
    int bar_min = 0, bar_max = 0, bar_page = 0, bar_pos = 0;
    std::vector<std::string> list;
    std::vector<int> selection;
    int page = 0, pages = 0, count = 0;
    std::vector<std::string> libraries;
};

// The capture runs in OnOK because by the time DoModal returns the dialog's controls no longer
// exist, so the state has to be copied while they do.
class Manager : public CMaterialManDlg {
public:
    Snapshot seen;

protected:
    void OnOK() override {
        // Cleared first so that an OnOK repeated within one run, such as a pick-mode OK that
        // leaves the dialog open, does not append to the lists of an earlier press.
        seen = {};
        walk(tree().GetRootItem(), "");
        // When no node is selected, selected stays empty.
        if (HTREEITEM s = tree().GetSelectedItem()) seen.selected = path_of(s);
        CString text;
        GetDlgItem(kStatus)->GetWindowText(text);
        seen.status = utf8(text);
        auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar));
        seen.bar_shown = bar->IsWindowVisible() != FALSE;
        SCROLLINFO info;
        bar->GetScrollInfo(&info);
        seen.bar_min = info.nMin;
        seen.bar_max = info.nMax;
        seen.bar_page = static_cast<int>(info.nPage);
        seen.bar_pos = info.nPos;
        auto* list = static_cast<CListCtrl*>(GetDlgItem(kList));
        for (int i = 0; i < list->GetItemCount(); ++i) seen.list.push_back(utf8(list->GetItemText(i, 0)));
        // Holds the indices of the selected swatches, which may differ from the rows shown in list
        // kList.
        seen.selection = swatches().GetSelection();
        seen.page = swatches().GetCurrentPage();
        seen.pages = swatches().GetPageCount();
        seen.count = swatches().GetMaterialCount();
        // Copies the manager's current library list, which can differ from the registry's list
        // after libraries are added, skipped or removed during the run.
        tree().m_libraries.ForEachItem([&](const char* p) { seen.libraries.emplace_back(p); });
        CMaterialManDlg::OnOK();
    }

private:
    std::string path_of(HTREEITEM item) {
        std::string p;
        // Prepends each ancestor's label, so a node B under A under the root yields the root label
        // followed by "/A/B".
        for (HTREEITEM n = item; n; n = tree().GetParentItem(n)) p = utf8(tree().GetItemText(n)) + (p.empty() ? "" : "/" + p);
        return p;
    }
    void walk(HTREEITEM item, const std::string&) {
        for (; item; item = tree().GetNextSiblingItem(item)) {
            std::string line = path_of(item);
            // Only library nodes add "|" and their item data as a file path, which is what tells
            // two libraries with the same label apart.
            if (tree().IsLibraryItem(item)) line += std::string("|") + reinterpret_cast<const char*>(tree().GetItemData(item));
            seen.nodes.push_back(line);
            // Recurses into the first child before moving to the next sibling, so the nodes come
            // out in depth-first tree order.
            walk(tree().GetChildItem(item), "");
        }
    }
};

struct Outcome {
    INT_PTR result = 0;
    std::string out;
    std::string failure;
};

// Used to find a message, prompt or title anywhere in the captured script output.
bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

class ManagerTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string one, two;  // two libraries "one.qzk" and "two.qzk"

    void SetUp() override {
        // Each test gets its own directory because mkdtemp fills in the six X's of tmpl's buffer
        // in place; the registry file and both libraries live in it, so TearDown's remove_all
        // discards all the state one test leaves behind.
        std::string tmpl = (fs::temp_directory_path() / "matman-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        setenv("CADHOST_REGISTRY", (dir / "registry.reg").c_str(), 1);
        one = (dir / "one.qzk").string();
        two = (dir / "two.qzk").string();
        // Both libraries exist and are empty before any test body runs; tests fill them through
        // add or AddCategoryRecord.
        ASSERT_EQ(CreateLibraryFile(one.c_str()), 1);
        ASSERT_EQ(CreateLibraryFile(two.c_str()), 1);
    }
    void TearDown() override {
        unsetenv("CADHOST_REGISTRY");
        fs::remove_all(dir);
    }

    // Writes one material row with only its name set; the category string uses backslashes for
    // levels, so "A\\B" puts the row under B inside A.
    static void add(const std::string& library, const char* category, const char* name) {
        CMaterialData m;
        m.name = name;
        ASSERT_EQ(AppendMaterial(library.c_str(), category, m), 1) << name;
    }
    /// The registry's library list and selected node.
    static void remember(const std::vector<std::string>& libraries, const std::string& library, const char* category) {
        // Writes the "MatLib" values the manager reads on start: the count, then numbered entries
        // starting at "The recent MatLib1", the current library and the current category, so a
        // dialog opens already on that library and node.
        TRegProperty reg(GetRegLocation(), L"MatLib");
        reg.SetValue(L"MatLibNum", static_cast<int>(libraries.size()));
        for (std::size_t i = 0; i < libraries.size(); ++i)
            reg.SetValue((L"The recent MatLib" + std::to_wstring(i + 1)).c_str(), platform::win::widen(libraries[i]).c_str());
        reg.SetValue(L"CurMatLibName", platform::win::widen(library).c_str());
        reg.SetValue(L"CurMatType", platform::win::widen(category).c_str());
    }
    // Plays the script against a modal run of the dialog. The reader must be installed by
    // ReaderScope before DoModal, because the modal loop takes its input from it; everything
    // printed goes to out, and failure stays empty unless the script could not be played, as with
    // a greyed menu item or a control showing no menu.
    static Outcome run(CMaterialManDlg& manager, const std::string& script) {
        nexcore::AttachModuleResources(&paintwork::resources());
        std::istringstream in(script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "manager.scr", &out);
        ui::ReaderScope scope(reader);
        TResourceScope resources;
        Outcome o;
        o.result = manager.DoModal();
        o.out = out.str();
        o.failure = reader.failure();
        return o;
    }
    /// dbfread's reading of a library: "class|name" of each undeleted row (category rows have no name).
    static std::vector<std::string> rows_of(const std::string& library) {
        // The library path is quoted in the shell command, and names are decoded as strict GBK, so
        // any byte that is not valid GBK makes the run fail and the status check below report it
        // with the output.
        auto r = platform::run_command("/usr/bin/python3 - '" + library +
                                       "' <<'EOF'\nimport sys\nfrom dbfread import DBF\n"
                                       "t = DBF(sys.argv[1], encoding='gbk', char_decode_errors='strict')\n"
                                       "for r in t:\n    d = {k.lower(): v for k, v in r.items()}\n"
                                       "    print(f\"{d['class']}|{d['name'] or ''}\")\nEOF\n2>&1");
        EXPECT_EQ(r.status, 0) << r.output;
        std::vector<std::string> lines;
        std::istringstream s(r.output);
        // Each printed "class|name" line is one row in file order, which lets tests compare both
        // the contents and the order in which rows were appended.
        for (std::string l; std::getline(s, l);) lines.push_back(l);
        return lines;
    }
};

// Label of the tree's root node; every node path that Manager records starts with it.
const std::string kRoot = utf8(L"砚衡材质库");

TEST_F(ManagerTest, FiveMaterialsInTwoByTwoMakeTwoPagesAndDeletingTheLastPageShowsTheFirst) {
    for (const char* name : {"m0", "m1", "m2", "m3", "m4"}) add(one, "A", name);
    remember({one}, one, "A");
    Manager m;
    Outcome r = run(m, "@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_TRUE(has(r.out, utf8(L"砚衡材质库管理系统"))) << r.out;
    // The registry named library one and category A, so that node is selected on open and its five
    // materials fill the list.
    EXPECT_EQ(m.seen.selected, kRoot + "/one/A");
    EXPECT_EQ(m.seen.count, 5);
    // Four swatches fit on a two by two page, so five materials need two pages: the first holds
    // m0..m3 and the second holds only m4.
    EXPECT_EQ(m.seen.pages, 2);
    EXPECT_TRUE(m.seen.bar_shown);
    EXPECT_EQ(m.seen.bar_min, 0);
    EXPECT_EQ(m.seen.bar_max, 3);
    EXPECT_EQ(m.seen.bar_page, 2);
    EXPECT_EQ(m.seen.list, (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4"}));
    EXPECT_EQ(m.seen.status, utf8(L"当前选中材质：无选中材质！     页号：1/2    总记录： 5"));

    // m4 alone on the second page: deleted, the first page is shown and the bar goes.
    Manager d;
    // A new dialog on the same registry and library file, so it starts from what the first run
    // saved; once the only material on page two is removed, four remain and fit on one page.
    r = run(d, "@6006=m4\n@1012=32789\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_EQ(d.seen.count, 4);
    EXPECT_EQ(d.seen.page, 0);
    EXPECT_FALSE(d.seen.bar_shown);
    // The file is read back directly, so this checks that the row was really deleted and is not
    // merely hidden in the list.
    EXPECT_EQ(rows_of(one), (std::vector<std::string>{"A|m0", "A|m1", "A|m2", "A|m3"}));
}

TEST_F(ManagerTest, DeletingTwoLastPagesShowsTheLastPageLeft) {
    for (int i = 0; i < 9; ++i) add(one, "A", ("m" + std::to_string(i)).c_str());
    remember({one}, one, "A");
    // On the third page (m8), then back to the second to add m4..m7 with Ctrl: all five go.
    Manager m;
    // Nine materials make three pages of four (m0..m3, m4..m7, m8). Once m8 and the four
    // Ctrl-added swatches are gone, four remain, so there is one page and the current page falls
    // back to index 0.
    Outcome r = run(m, "@6006=m8\n@1012=32804\n@1016:click=Ctrl+0\n@1016:click=Ctrl+1\n@1016:click=Ctrl+2\n"
                       "@1016:click=Ctrl+3\n@1012=32789\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_EQ(m.seen.count, 4);
    EXPECT_EQ(m.seen.pages, 1);
    EXPECT_EQ(m.seen.page, 0);
    EXPECT_EQ(m.seen.list, (std::vector<std::string>{"m0", "m1", "m2", "m3"}));
}

TEST_F(ManagerTest, AMissingRecentLibraryIsSkippedAndDroppedFromTheSavedList) {
    const std::string gone = (dir / "gone.qzk").string();
    // gone.qzk is never created; it sits between two real libraries to show that a skipped entry
    // does not shift or drop the ones after it.
    remember({one, gone, two}, one, "");
    Manager m;
    Outcome r = run(m, "@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_EQ(m.seen.libraries, (std::vector<std::string>{one, two}));
    // With an empty current category the status line names the current library file instead of a
    // material and page.
    EXPECT_EQ(m.seen.status, utf8(L"当前库文件：") + one);
    TRegProperty reg(GetRegLocation(), L"MatLib");
    int count = 0;
    TWCString second, third;
    // The saved list is rewritten without the missing entry, so the count drops from three to two
    // and entry 2 now holds two.
    reg.GetValue(L"MatLibNum", count);
    reg.GetValue(L"The recent MatLib2", second);
    reg.GetValue(L"The recent MatLib3", third);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(utf8(second.c_str()), two);
    EXPECT_EQ(utf8(third.c_str()), two);  // left from before, beyond "MatLibNum"
}

TEST_F(ManagerTest, TheTreeShowsEachLibraryWithItsCategoryLevels) {
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    // Both files share the stem "same", so their tree labels are the same; the "|path" suffix
    // Manager records is what tells the two library nodes apart.
    const std::string first = (dir / "a" / "same.qzk").string(), second = (dir / "b" / "same.qzk").string();
    ASSERT_EQ(CreateLibraryFile(first.c_str()), 1);
    ASSERT_EQ(CreateLibraryFile(second.c_str()), 1);
    add(first, "", "top");           // an empty "class" adds no node
    add(first, "A\\B", "deep");
    // A separate category record for "A", which a material row already implies; the expected tree
    // below has a single A node, so the duplicate adds nothing.
    ASSERT_EQ(AddCategoryRecord(first.c_str(), "A"), 1);
    remember({first, second}, first, "A\\B");
    Manager m;
    Outcome r = run(m, "@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    // Nodes come out depth first in sibling order: the first library with A and its child B, then
    // the second library with no categories.
    EXPECT_EQ(m.seen.nodes, (std::vector<std::string>{kRoot, kRoot + "/same|" + first, kRoot + "/same/A", kRoot + "/same/A/B",
                                                      kRoot + "/same|" + second}));
    EXPECT_EQ(m.seen.selected, kRoot + "/same/A/B");
    EXPECT_EQ(m.seen.list, std::vector<std::string>{"deep"});
}

TEST_F(ManagerTest, PickModeSelectsTheMaterialAndItsCategory) {
    add(one, "A", "m0");
    add(one, "A\\B", "m1");
    add(one, "A\\B", "m2");
    add(two, "", "t");
    remember({one, two}, two, "");
    struct Case {
        std::string library, name, node, status;
        std::vector<int> selection;
    } const cases[] = {
        {one, "m2", kRoot + "/one/A/B", utf8(L"当前选中材质：m2      页号：1/1    总记录： 2"), {1}},
        // A material at the top of its library: its own library, not the registry's.
        {two, "t", kRoot + "/two", utf8(L"当前库文件：") + two, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry points at the other library, so the selected node can only come from
        // SetPickMode and not from the saved state.
        remember({one, two}, c.library == one ? two : one, "");
        Manager m;
        m.SetPickMode(c.library.c_str(), c.name.c_str());
        Outcome r = run(m, "@OK\n");
        ASSERT_EQ(r.failure, "") << r.out;
        EXPECT_EQ(r.result, IDOK);
        EXPECT_EQ(m.seen.selected, c.node);
        // m2 is the second material under A\\B, so its swatch index is 1; t is the only material
        // in two, so its index is 0.
        EXPECT_EQ(m.seen.selection, c.selection);
        EXPECT_EQ(m.seen.status, c.status);
        EXPECT_EQ(m.GetPickedMaterial().name, c.name);
    }
}

TEST_F(ManagerTest, PickModeOkWithoutOneSelectedMaterialStaysOpen) {
    add(one, "A", "m0");
    remember({one}, one, "A");
    Manager m;
    m.SetPickMode(one.c_str(), "absent");
    // The first OK meets no single selected swatch because "absent" is in no row, so the message
    // shows and the dialog stays open; clicking swatch 0 picks m0 and the second OK closes with
    // it.
    Outcome r = run(m, "@OK\n@1016:click=0\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_TRUE(has(r.out, utf8(L"请正确选择一材质!"))) << r.out;
    EXPECT_EQ(r.result, IDOK);
    EXPECT_EQ(m.GetPickedMaterial().name, "m0");
}

TEST_F(ManagerTest, NewAndAddedLibrariesMustBeNewAndPresent) {
    remember({one}, one, "");
    const std::string made = (dir / "made.qzk").string();
    Manager m;
    // In order: one is offered as a new file and refused as existing, absent.qzk is offered as an
    // existing file and refused as missing, made.qzk is created, two is added, and a path in a
    // directory that does not exist fails with the read-only or damaged message.
    Outcome r = run(m, "@1012=32787\n" + one + "\n@OK\n@1012=32788\n" + (dir / "absent.qzk").string() + "\n@OK\n@1012=32787\n" +
                           made + "\n@1012=32788\n" + two + "\n@1012=32787\n" + (dir / "no" / "such.qzk").string() + "\n@OK\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_TRUE(has(r.out, (dir / "no" / "such.qzk").string() + utf8(L"文件只读或损坏！"))) << r.out;
    EXPECT_TRUE(has(r.out, utf8(L"已存在此文件！请换一文件。"))) << r.out;
    EXPECT_TRUE(has(r.out, utf8(L"不存在此文件！请换一文件。"))) << r.out;
    // Accepted libraries are appended in the order they were added, after the one loaded from the
    // registry.
    EXPECT_EQ(m.seen.libraries, (std::vector<std::string>{one, made, two}));
    EXPECT_TRUE(fs::exists(made));
    // A library made through the dialog holds no rows at all, not even a category record.
    EXPECT_EQ(rows_of(made), std::vector<std::string>{});
}

// "打开材质库" on a file that is no sound library: the message, and the list stays as it was. The
// damaged files are cut from a library with one material (dbfread reads the whole one).
TEST_F(ManagerTest, AddingADamagedLibraryShowsItAndAddsNothing) {
    add(two, "A", "m0");
    ASSERT_EQ(rows_of(two), (std::vector<std::string>{"A|m0"}));
    std::string whole;
    {
        std::ifstream in(two, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each case keeps a leading part of a valid one-material file, so the file is damaged only by
    // being cut short.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", whole.substr(0, 32)},
        {"fields without their end", whole.substr(0, 64)},
        {"last record cut short", whole.substr(0, whole.size() - 20)},
    };
    remember({one}, one, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string broken = (dir / "broken.qzk").string();
        // The temporary stream is flushed and closed at the end of this statement, before the
        // dialog tries to open the file.
        std::ofstream(broken, std::ios::binary | std::ios::trunc) << c.bytes;
        Manager m;
        Outcome r = run(m, "@1012=32788\n" + broken + "\n@OK\n@OK\n");
        ASSERT_EQ(r.failure, "") << r.out;
        EXPECT_TRUE(has(r.out, utf8(L"库文件只读或损坏！"))) << r.out;
        EXPECT_EQ(m.seen.libraries, std::vector<std::string>{one});
    }
}

TEST_F(ManagerTest, TheTreeMenuMakesAndRemovesAndThePageMenuAndScrollBarPage) {
    for (const char* name : {"m0", "m1", "m2", "m3", "m4"}) add(one, "A", name);
    remember({one, two}, one, "A");
    Manager m;
    // A new category under library one, named by its label; library two removed; "合并材质库" greyed;
    // 3 x 3 from the page's menu, then back to 2 x 2 and the thumb dragged to the second page.
    Outcome r = run(m, "@1002=" + kRoot + "/one\n@1002:menu=32784\n@1002=Fresh\n@1002=" + kRoot + "/two\n@1002:menu=32813\n"
                       "@1016:menu=33819\n@1016:menu=33817\n@1002=" + kRoot + "/one/A\n@1017=2\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_EQ(m.seen.libraries, std::vector<std::string>{one});
    EXPECT_EQ(m.seen.nodes, (std::vector<std::string>{kRoot, kRoot + "/one|" + one, kRoot + "/one/A", kRoot + "/one/Fresh"}));
    // A new category is stored as a row with an empty name appended at the end of the file, which
    // dbfread prints as "Fresh|".
    EXPECT_EQ(rows_of(one).back(), "Fresh|");
    EXPECT_EQ(m.GetRows(), 2);
    EXPECT_EQ(m.seen.page, 1);
    // With two rows per page the bar's page size is 2, so moving the thumb to position 2 puts page
    // index 1 on show.
    EXPECT_EQ(m.seen.bar_pos, 2);
    // "导入MLI" asks for the host library first; a cancel imports nothing.
    Manager import;
    r = run(import, "@1002=" + kRoot + "/one/A\n@1012=32779\n@CANCEL\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_TRUE(has(r.out, utf8(L"ACAD材质库"))) << r.out;
    // After cancelling, the count is still the five materials of A.
    EXPECT_EQ(import.seen.count, 5);
    Manager greyed;
    r = run(greyed, "@1002=" + kRoot + "\n@1002:menu=32814\n@OK\n");
    // The script cannot pick a greyed item, so the run reports a failure, and the output still
    // shows the item's label.
    EXPECT_NE(r.failure, "");
    EXPECT_TRUE(has(r.out, utf8(L"合并材质库"))) << r.out;
}

TEST_F(ManagerTest, TheMergedViewRefusesChangesOfLibrariesAndCategories) {
    add(one, "A", "m0");
    add(two, "A", "m1");
    remember({one, two}, one, "A");
    Manager m;
    Outcome r = run(m, "@1012=32781\n@1002=" + kRoot + "/A\n@1012=32802\n@1012=32776\n@1012=32779\n@1002:drag=" + kRoot +
                           "/A," + kRoot + "\n@1016:click=0\n@1016:drop=0,1002," + kRoot + "\n@1002:key=F2\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_FALSE(has(r.out, utf8(L"警告"))) << r.out;
    EXPECT_FALSE(has(r.out, utf8(L"材质编辑器"))) << r.out;
    EXPECT_FALSE(has(r.out, utf8(L"ACAD材质库"))) << r.out;
    // In the merged view the libraries' categories fold into one level under the root, and both
    // libraries' materials show together under A.
    EXPECT_EQ(m.seen.nodes, (std::vector<std::string>{kRoot, kRoot + "/A"}));
    EXPECT_EQ(m.seen.list, (std::vector<std::string>{"m0", "m1"}));
    // The library files are compared row for row to show that no delete, import, drag, drop or
    // rename reached the disk.
    EXPECT_EQ(rows_of(one), std::vector<std::string>{"A|m0"});
    EXPECT_EQ(rows_of(two), std::vector<std::string>{"A|m1"});
    // No menu on the right button.
    Manager again;
    r = run(again, "@1012=32781\n@1002:menu=32813\n@OK\n");
    // The failure comes from the script reader, which found no menu to choose from.
    EXPECT_TRUE(has(r.failure, "shows no menu here")) << r.failure;
}

TEST_F(ManagerTest, CategoryLabelsAreRenamedByTheTreesRules) {
    add(one, "A", "m0");
    add(one, "A\\B", "m1");
    remember({one}, one, "A");
    Manager m;
    // The root label and the library label are edited to X and Y, but the expected nodes keep
    // kRoot and "one", so neither edit is kept; for category A an empty label is typed, then
    // "a\\b", which shows the backslash message, and finally C, which is accepted.
    Outcome r = run(m, "@1002=" + kRoot + "\n@1002:key=F2\n@1002=X\n@1002=" + kRoot + "/one\n@1002:key=F2\n@1002=Y\n@1002=" + kRoot +
                           "/one/A\n@1002:key=F2\n@1002=\n@1002=a\\b\n@1002=C\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_TRUE(has(r.out, utf8(L"节点名称中不可包括字符'\\'!"))) << r.out;
    EXPECT_EQ(m.seen.nodes, (std::vector<std::string>{kRoot, kRoot + "/one|" + one, kRoot + "/one/C", kRoot + "/one/C/B"}));
    // Renaming a category rewrites the class of its own rows and of its descendants' rows, so
    // "A\\B" becomes "C\\B".
    EXPECT_EQ(rows_of(one), (std::vector<std::string>{"C|m0", "C\\B|m1"}));
}

TEST_F(ManagerTest, CategoriesAreCopiedToAnotherLibraryNeverIntoTheirOwnBranchAndDeletedOnOk) {
    add(one, "A", "m0");
    add(one, "A\\B", "m1");
    add(two, "X", "x");
    remember({one, two}, one, "A");
    Manager m;
    // The first drag copies A with its subtree into library two; the second targets A's own child
    // B and is refused with a message, whose OK is the first of the two at the end of the script.
    Outcome r = run(m, "@1002:drag=" + kRoot + "/one/A," + kRoot + "/two\n@1002:drag=" + kRoot + "/one/A," + kRoot +
                           "/one/A/B\n@OK\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_TRUE(has(r.out, utf8(L"对不起，不能将父类别移动至其子类别下！"))) << r.out;
    EXPECT_EQ(m.seen.selected, kRoot + "/one/A");
    EXPECT_EQ(rows_of(one), (std::vector<std::string>{"A|m0", "A\\B|m1"}));
    // Copied rows are appended after two's own rows, keeping their class paths, while library one
    // is left unchanged.
    EXPECT_EQ(rows_of(two), (std::vector<std::string>{"X|x", "A|m0", "A\\B|m1"}));

    Manager d;
    // The first delete warning is cancelled and nothing happens; the second is confirmed with OK,
    // and the last OK closes the dialog.
    r = run(d, "@1002=" + kRoot + "/two/A\n@1012=32802\n@CANCEL\n@1012=32802\n@OK\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_TRUE(has(r.out, utf8(L"警告: 注意：该类型所属的所有的图块都将删除！"))) << r.out;
    // After the category is deleted, the selection moves up to its library node.
    EXPECT_EQ(d.seen.selected, kRoot + "/two");
    EXPECT_EQ(rows_of(two), std::vector<std::string>{"X|x"});
}

TEST_F(ManagerTest, DroppedMaterialsAreCopiedOrWithShiftMovedAndRenamedByTheirLabel) {
    add(one, "A", "m0");
    add(one, "A", "m1");
    ASSERT_EQ(AddCategoryRecord(two.c_str(), "X"), 1);
    remember({one, two}, one, "A");
    Manager m;
    // Swatch 0 (m0) is dropped on two/X as a plain drop and swatch 1 (m1) with Shift; then m0 in
    // list 6006 is renamed in place through F2.
    Outcome r = run(m, "@1016:click=0\n@1016:drop=0,1002," + kRoot + "/two/X\n@1016:click=1\n@1016:drop=Shift+1,1002," + kRoot +
                           "/two/X\n@6006=m0\n@6006:key=F2\n@6006=renamed\n@OK\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_EQ(rows_of(one), std::vector<std::string>{"A|renamed"});
    // "X|" is the category record added before the dialog opened, and both dropped materials are
    // appended after it under X.
    EXPECT_EQ(rows_of(two), (std::vector<std::string>{"X|", "X|m0", "X|m1"}));
    // Only the renamed m0 stays in A, because the Shift drop took m1 out of library one.
    EXPECT_EQ(m.seen.list, std::vector<std::string>{"renamed"});
}

/// TMatAtt against the render module stand-in.
class LayerMaterial : public ManagerTest {
protected:
    // Owns the drawing that is made the host's working database; TearDown clears the working
    // database before ManagerTest's cleanup.
    std::unique_ptr<AcDbDatabase> db;

    void SetUp() override {
        ManagerTest::SetUp();
        // Points plugin loading at the suite's build bin directory, which material_of's render
        // requests depend on.
        setenv("CADHOST_PLUGIN_PATH", (std::string(SUITE_BINARY_DIR) + "/bin").c_str(), 1);
        add(one, "A", "m0");
        add(one, "A", "m1");
        remember({one}, one, "A");
    }
    /// A new drawing with the layers "0" (current) and "WALL".
    void fresh_drawing() {
        // Each call builds a fresh drawing with only layer "0" and "WALL", so no layer keeps a
        // material from the previous case.
        db = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
        AcDbLayerTable* table = nullptr;
        db->getLayerTable(table, AcDb::kForWrite);
        auto* wall = new AcDbLayerTableRecord();
        wall->setName(L"WALL");
        AcDbObjectId id;
        // The table takes the new record, and both are closed so the layer is written before the
        // command runs.
        table->add(id, wall);
        wall->close();
        table->close();
    }
    void TearDown() override {
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        ManagerTest::TearDown();
    }
    // Plays the script through the TMatAtt command the same way run plays it through the dialog:
    // the layer prompt reads its answer from the script and any dialog the command opens takes the
    // rest.
    static std::string command(const std::string& script) {
        nexcore::AttachModuleResources(&paintwork::resources());
        std::istringstream in(script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "tmatatt.scr", &out);
        ui::ReaderScope scope(reader);
        paintwork::TMatAtt();
        return out.str();
    }
    // Asks the render module for the material of the named layer and returns "?" when the request
    // does not return 0, so a failed query never matches an expected material name.
    static std::wstring material_of(const wchar_t* layer) {
        AvRmatParam p;
        p.request_type = 7;
        p.layer_name = host_strdup(layer);
        p.flags = kAvLayerName;
        return SendRenderRequest(&p) == 0 ? std::wstring(p.name) : L"?";
    }
};

TEST_F(LayerMaterial, TheOneSelectedMaterialGoesToTheNamedOrCurrentLayer) {
    struct Case {
        const char* name;
        std::string script;
        std::wstring wall, zero;
        bool manager_opened;
    } const cases[] = {
        {"named layer", "WALL\n@1016:click=1\n@OK\n", L"m1", L"*GLOBAL*", true},
        {"Enter: the current layer", "\n@1016:click=0\n@OK\n", L"*GLOBAL*", L"m0", true},
        {"two selected", "WALL\n@1016:click=0\n@1016:click=Ctrl+1\n@OK\n", L"*GLOBAL*", L"*GLOBAL*", true},
        {"cancelled manager", "WALL\n@1016:click=0\n@CANCEL\n", L"*GLOBAL*", L"*GLOBAL*", true},
        {"escape at the prompt", "@ESC\n", L"*GLOBAL*", L"*GLOBAL*", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_drawing();
        const std::string out = command(c.script);
        EXPECT_TRUE(has(out, utf8(L"\n输入图层名称<0>:"))) << out;
        EXPECT_EQ(has(out, utf8(L"砚衡材质库管理系统")), c.manager_opened) << out;
        // The render API must be open before material_of sends its requests; failing here stops
        // the case rather than comparing against "?".
        ASSERT_TRUE(paintwork::render::open_render_api());
        EXPECT_EQ(material_of(L"WALL"), c.wall);
        EXPECT_EQ(material_of(L"0"), c.zero);
    }
}

}  // namespace
