// The render bars in the test process, over the render module stand-in. The layer bar: the layer
// list and its patterns, drags from the swatch page onto a layer row, what the bar posts (read back
// as the next command line would read it), the message filter and the document reactor, the status
// hint, storing a new material, saving the page as a library (read by dbfread) and block mode. The
// component-group bar: new groups and their names, picking entities into a group, drops on a
// group, the list's commands, the double click, and the two bars together.
#include <gtest/gtest.h>

#include "nexcore/doc_data.h"
#include "nexcore/entity_base.h"
#include "paintwork/render/drawing_materials.h"
#include "paintwork/render/lisp_text.h"
#include "paintwork/render/render_bars.h"
#include "paintwork/render/render_block_bar.h"
#include "paintwork/render/render_client.h"
#include "paintwork/render/render_layer_bar.h"
#include "paintwork/render/render_materials.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/docman.h"
#include "platform/host/ssget.h"
#include "platform/host_run.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/frame.h"
#include "platform/mfc/ui/script_reader.h"
#include "render_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;
using paintwork::render::render_bars;
using paintwork::render::replace_render_entry;

// ---- LISP strings: texts reach the called function exactly, nothing else runs.

TEST(LispText, StringsAndCallLines) {
    struct Case {
        const char* name;
        std::wstring text, quoted;
    } cases[] = {
        {"empty", L"", L"\"\""},
        {"plain", L"A1", L"\"A1\""},
        {"quote", L"a\"b", L"\"a\\\"b\""},
        {"backslash", L"C:\\材质\\a.qzk", L"\"C:\\\\材质\\\\a.qzk\""},
        {"trailing backslash", L"x\\", L"\"x\\\\\""},
        {"an injected call", L"A\") (C:RESETMAT", L"\"A\\\") (C:RESETMAT\""},
        {"line end kept", L"a\nb", L"\"a\nb\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paintwork::render::lisp_string(c.text), c.quoted);
    }
    EXPECT_EQ(paintwork::render::lisp_call(L"C:RESETMAT"), L"(C:RESETMAT)\n");
    EXPECT_EQ(paintwork::render::lisp_call(L"TInsMat", {L"旧\"", L""}), L"(TInsMat \"旧\\\"\" \"\")\n");
}

// ---- the bar

const std::wstring kBrick = L"红砖", kWood = L"木纹";

std::string gbk(const std::wstring& w) { return TACString(w.c_str()).str(); }

/// The handle element of the entity's AVE_FINISH data ("" when none).
std::wstring finish_handle(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return L"?";
    resbuf* x = e->xData(L"AVE_FINISH");
    e->close();
    std::wstring h;
    for (const resbuf* r = x; r; r = r->rbnext)
        if (r->restype == 1005 && r->resval.rstring) h = r->resval.rstring;
    acutRelRb(x);
    return h;
}

/// Whether the entity carries AVE_FINISH data at all.
bool has_finish(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return false;
    resbuf* x = e->xData(L"AVE_FINISH");
    e->close();
    acutRelRb(x);
    return x != nullptr;
}

std::string material_of(AcDbObjectId id) {
    TACString group, material;
    GetGroupName(id, group, material);
    return material.str();
}

/// The handle of the material's RM_SDB reference.
std::wstring reference_handle(const std::wstring& material) {
    AcDbObjectId ref;
    acutRelRb(FindMaterialReference(gbk(material).c_str(), ref));
    ACHAR handle[17] = {};
    ref.handle().getIntoAsciiBuffer(handle);
    return handle;
}

/// The render module's entry wrapped so that the request whose operation and key are named fails.
AvApiEntryPointFn g_real = nullptr;
std::wstring g_fail;   // "op:KEY", e.g. "0:A"; empty: none

int failing_entry(int operation, resbuf* request, resbuf** answer) {
    std::wstring key;
    if (request && request->restype == RTSTR && request->resval.rstring) key = request->resval.rstring;
    if (!g_fail.empty() && g_fail == std::to_wstring(operation) + L":" + key) return 110;
    return g_real(operation, request, answer);
}

/// A drawing with three layers and two materials, and one bar open over it (open_bar).
class RenderBarTest : public ::testing::Test {
protected:
    RenderBarTest() : reader_(in_, /*terminal=*/false, "bar.scr", &out_), scope_(reader_) {}

    void SetUp() override {
        setenv("CADHOST_PLUGIN_PATH", (std::string(SUITE_BINARY_DIR) + "/bin").c_str(), 1);
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        for (const wchar_t* layer : {L"B1", L"Ab", L"A1"}) render_test::add_layer(*db_, layer);
        ASSERT_TRUE(paintwork::render::open_render_api()) << out_.str();
        ASSERT_EQ(define(kBrick), 0);
        ASSERT_EQ(define(kWood), 0);
        EnableDropFilter(1);
        dock_ = open_bar();
        ASSERT_NE(dock_, nullptr) << out_.str();
        ASSERT_TRUE(dock_->IsWindowVisible());
        take_posted();
        g_real = replace_render_entry(&failing_entry);
        g_fail.clear();
    }
    void TearDown() override {
        replace_render_entry(g_real);
        DestroyRenderBars();
        EnableDropFilter(0);
        take_posted();
        ui::main_frame_window()->SetMessageText(nullptr);
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }

    /// Opens the bar under test.
    virtual CRenderDockBar* open_bar() = 0;

    static int define(const std::wstring& name) {
        CMaterialData m;
        m.name = gbk(name);
        m.sample_size = 1500.0f;
        AvRmatParam p;
        if (!m.ConvertTo(&p)) return -1;
        p.request_type = 0;
        return SendRenderRequest(&p);
    }
    static std::wstring query_layer(const std::wstring& layer) {
        AvRmatParam p;
        p.request_type = 7;
        p.layer_name = host_strdup(layer.c_str());
        p.flags = kAvLayerName;
        return SendRenderRequest(&p) == 0 && p.name ? p.name : L"?";
    }

    /// The lines posted to the command line since the last call, as the next prompts read them.
    static std::vector<std::wstring> take_posted() {
        std::istringstream in("__end__\n");
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "posted.scr", &out);
        ui::ReaderScope scope(reader);
        std::vector<std::wstring> lines;
        for (;;) {
            ACHAR text[1024] = {};
            if (acedGetString(1, L"", text) != RTNORM || std::wstring(text) == L"__end__") break;
            lines.emplace_back(text);
        }
        return lines;
    }

    /// The rows of the bar's list: "first column=second column".
    std::vector<std::wstring> rows() const {
        std::vector<std::wstring> out;
        for (int i = 0; i < dock_->List().GetItemCount(); ++i)
            out.push_back(std::wstring(dock_->List().GetItemText(i, 0).GetString()) + L"=" + dock_->List().GetItemText(i, 1).GetString());
        return out;
    }
    int row_of(const std::wstring& layer) const {
        for (int i = 0; i < dock_->List().GetItemCount(); ++i)
            if (dock_->List().GetItemText(i, 0) == CString(layer.c_str())) return i;
        return -1;
    }
    /// The swatch of the material `name` on the page (-1 when none).
    int swatch_of(const std::wstring& name) const {
        for (int i = 0; i < dock_->Page().GetMaterialCount(); ++i)
            if (dock_->Page().GetMaterialAt(i)->name == gbk(name)) return i;
        return -1;
    }
    Result<void> page(const wchar_t* action, const std::wstring& args) { return dock_->Page().ui_action(action, args); }

    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    std::unique_ptr<AcDbDatabase> db_;
    CRenderDockBar* dock_ = nullptr;
};

class LayerBarTest : public RenderBarTest {
protected:
    CRenderDockBar* open_bar() override {
        TMaterial();
        return bar_ = render_bars().layer;
    }
    CRenderLayerBar* bar_ = nullptr;
};

TEST_F(LayerBarTest, LayerPatternsListMatchingLayersSortedWithTheirMaterials) {
    struct Case {
        const char* pattern;
        std::vector<std::wstring> layers;
    } cases[] = {
        {"", {L"0=", L"A1=", L"Ab=", L"B1=", L"Defpoints="}},   // every layer, in byte order
        {"A", {L"A1=", L"Ab="}},                 // "A" lists the layers that begin with A
        {"A*", {L"A1=", L"Ab="}},                // used as it is
        {"b", {L"B1="}},                         // any letter case
        {"Q", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        bar_->ResetLayerList(c.pattern);
        EXPECT_EQ(rows(), c.layers);
    }
}

TEST_F(LayerBarTest, AReloadEndsWithOneEmptySwatch) {
    for (int round = 0; round < 2; ++round) {
        C_RESETMAT();
        CMaterialSwatchWnd& p = bar_->Page();
        ASSERT_EQ(p.GetMaterialCount(), 3);
        EXPECT_EQ(p.GetMaterialAt(0)->name, gbk(kBrick));
        EXPECT_EQ(p.GetMaterialAt(1)->name, gbk(kWood));
        EXPECT_TRUE(p.GetMaterialAt(2)->name.empty());
    }
}

TEST_F(LayerBarTest, ADropShowsTheMaterialOnlyWhenTheModuleAttachedIt) {
    bar_->ResetLayerList("");
    const int a1 = row_of(L"A1"), ab = row_of(L"Ab");
    ASSERT_GE(a1, 0);
    ASSERT_GE(ab, 0);
    // Accepted: the drop posts the completion, which attaches the material and shows it.
    ASSERT_TRUE(page(L"click", L"0"));
    ASSERT_TRUE(page(L"drop", L"0,1006," + std::to_wstring(a1)));
    EXPECT_FALSE(bar_->IsDragging());
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(C:DragAttachMat)"});
    C_DragAttachMat();
    EXPECT_EQ(bar_->List().GetItemText(a1, 1), CString(kBrick.c_str()));
    EXPECT_EQ(query_layer(L"A1"), kBrick);
    EXPECT_EQ(bar_->DropRow(), -1);
    // Refused by the module: the row and the layer stay as they were. (The completion is run by
    // the bar itself here: the LISP function binds the module's own entry again.)
    g_real = replace_render_entry(&failing_entry);
    g_fail = L"0:A";
    ASSERT_TRUE(page(L"drop", L"0,1006," + std::to_wstring(ab)));
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(C:DragAttachMat)"});
    bar_->CompleteDrop();
    EXPECT_EQ(bar_->List().GetItemText(ab, 1), CString(L""));
    EXPECT_EQ(query_layer(L"Ab"), L"*GLOBAL*");
    EXPECT_EQ(bar_->DropRow(), -1);
}

TEST_F(LayerBarTest, DragsThatPostNothing) {
    bar_->ResetLayerList("");
    // A press on the empty last swatch starts no drag.
    ASSERT_TRUE(page(L"drop", L"2,1006,0"));
    EXPECT_TRUE(take_posted().empty());
    EXPECT_EQ(bar_->List().GetItemText(0, 1), CString(L""));
    // Released outside the list (over the page itself).
    CRect cell;
    bar_->Page().GetCellRect(0, cell);
    CPoint at = cell.CenterPoint();
    bar_->Page().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(at.x, at.y));
    ASSERT_TRUE(bar_->IsDragging());
    bar_->Page().ClientToScreen(&at);
    ::SetCursorPos(at.x, at.y);
    bar_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, 0);
    bar_->SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(bar_->IsDragging());
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_TRUE(take_posted().empty());
    // A drop row names no list row: refused before anything is pressed.
    EXPECT_FALSE(page(L"drop", L"0,1006,9"));
    EXPECT_FALSE(page(L"drop", L"0,1099,0"));
}

TEST_F(LayerBarTest, ALayerNameWithQuoteAndBackslashIsPostedAsOneText) {
    // The host refuses such layer names, so a row holding one is made here: its detach call
    // carries the name as one text.
    const std::wstring odd = L"a\"b\\c";
    bar_->ResetLayerList("Q");
    bar_->List().InsertItem(0, odd.c_str());
    bar_->List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    bar_->SendMessage(WM_COMMAND, CRenderDockBar::kDetachMaterial, 0);
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(TDetachMat \"a\\\"b\\\\c\")"});
}

TEST_F(LayerBarTest, WhileTheDrawingsFlagIsSetPostedTextFollowsAnEscape) {
    GetCurDocData()->SetFlagByte(1);
    PostBarCommand("(C:RESETMAT)\n");
    GetCurDocData()->SetFlagByte(0);
    EXPECT_TRUE(take_posted().empty());   // the escape cancels the prompt that waits
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(C:RESETMAT)"});
}

TEST_F(LayerBarTest, ADoubleClickOnARowSelectsItsMaterialsSwatch) {
    bar_->ResetLayerList("");
    bar_->List().SetItemText(1, 1, L"木纹");   // matched without regard to case
    NMITEMACTIVATE click;
    click.hdr.hwndFrom = bar_->List().GetSafeHwnd();
    click.hdr.idFrom = CRenderLayerBar::kList;
    click.hdr.code = NM_DBLCLK;
    click.iItem = 1;
    bar_->SendMessage(WM_NOTIFY, CRenderLayerBar::kList, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(bar_->Page().GetSelection(), std::vector<int>{1});
    EXPECT_EQ(bar_->Page().GetCurIndex(), 1);
    click.iItem = 0;   // no material: nothing changes
    bar_->SendMessage(WM_NOTIFY, CRenderLayerBar::kList, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(bar_->Page().GetSelection(), std::vector<int>{1});
    EXPECT_EQ(bar_->SendMessage(WM_ACAD_KEEPFOCUS, 0, 0), 1);   // the bar keeps the focus
}

TEST_F(LayerBarTest, TMaterialShowsAHiddenBarAndLeavesAVisibleOneAlone) {
    CRenderLayerBar* before = bar_;
    TMaterial();   // visible: nothing happens
    EXPECT_EQ(render_bars().layer, before);
    EXPECT_TRUE(bar_->IsWindowVisible());
    bar_->SendMessage(WM_CLOSE);   // the close box hides it
    EXPECT_FALSE(bar_->IsWindowVisible());
    EXPECT_TRUE(::IsWindow(bar_->GetSafeHwnd()));
    TMaterial();   // hidden: only shown again, the same bar
    EXPECT_EQ(render_bars().layer, before);
    EXPECT_TRUE(bar_->IsWindowVisible());
}

TEST_F(LayerBarTest, TheReactorDisablesTheBarWhileNoDrawingIsOpen) {
    platform::host::notify_document_to_be_destroyed();
    EXPECT_FALSE(bar_->IsWindowEnabled());
    take_posted();
    platform::host::notify_document_created();   // created, then activated: refreshed
    EXPECT_TRUE(bar_->IsWindowEnabled());
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(C:RESETMAT)"});
}

TEST_F(LayerBarTest, WindowMessagesToTheMainFramePassTheFilter) {
    bar_->FilterEdit().SetWindowText(L"A\") (C:RESETMAT");
    ui::main_frame()->PostMessage(paintwork::render::kApplyLayerFilterMessage, 0, 0);
    ui::pump_messages();
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(TResetLayer \"A\\\") (C:RESETMAT\")"});
    ui::main_frame()->PostMessage(paintwork::render::kRefreshBarsMessage, 0, 0);
    ui::pump_messages();
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(C:RESETMAT)"});
    // Without the filter the messages reach the frame, which does nothing with them.
    EnableDropFilter(0);
    ui::main_frame()->PostMessage(paintwork::render::kRefreshBarsMessage, 0, 0);
    ui::pump_messages();
    EXPECT_TRUE(take_posted().empty());
}

TEST_F(LayerBarTest, HoverShowsTheHintAndAPointOffThePageClearsIt) {
    CMDIFrameWnd* frame = ui::main_frame_window();
    ASSERT_TRUE(page(L"hover", L"1"));
    EXPECT_EQ(frame->message_text(), kWood + L"    共3个材质    模型尺寸:1500");
    ASSERT_TRUE(page(L"hover", L"2"));   // the empty swatch
    EXPECT_EQ(frame->message_text(), L"");
    ASSERT_TRUE(page(L"hover", L"0"));
    EXPECT_EQ(frame->message_text(), kBrick + L"    共3个材质    模型尺寸:1500");
    CRect list;
    bar_->List().GetWindowRect(&list);
    ::SetCursorPos(list.left + 5, list.top + 5);
    bar_->SendMessage(WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(frame->message_text(), L"");
}

TEST_F(LayerBarTest, ANewSwatchMayNotTakeTheNameOfADrawingMaterial) {
    // The empty swatch edited into a material the drawing has already: refused, nothing written.
    CMaterialData copy;
    copy.name = gbk(kWood);
    copy.diffuse = {0.1f, 0.9f, 0.1f};
    const int fresh = bar_->Page().GetMaterialCount() - 1;
    ASSERT_EQ(bar_->Page().ReplaceMaterial(fresh, copy), 1);
    bar_->Page().SelectOnly(fresh);
    bar_->StoreSelectedMaterial("", "");
    EXPECT_NE(out_.str().find("木纹"), std::string::npos) << out_.str();
    TACString path;
    EXPECT_EQ(GetMaterialIndex(gbk(kWood).c_str(), path), -1);   // its swatch number is not written
    // A new name is defined and numbered after its swatch; the list is refreshed.
    copy.name = "new1";
    ASSERT_EQ(bar_->Page().ReplaceMaterial(fresh, copy), 1);
    bar_->StoreSelectedMaterial("", "lib.qzk");
    EXPECT_EQ(GetMaterialIndex("new1", path), fresh + 1);
    EXPECT_EQ(path, "lib.qzk");
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(TResetLayer \"\")"});
}

TEST_F(LayerBarTest, RenamingASwatchOntoAnotherDrawingMaterialIsRefusedWithAMessage) {
    // The brick's swatch edited into a material named as the drawing's wood: the wood would be
    // overwritten, so nothing is stored and the command line says why.
    const int brick = swatch_of(kBrick);
    ASSERT_GE(brick, 0);
    CMaterialData wood_before;
    ASSERT_EQ(ReadDrawingMaterial(gbk(kWood).c_str(), wood_before), 1);
    CMaterialData edited = *bar_->Page().GetMaterialAt(brick);
    edited.name = gbk(kWood);
    edited.diffuse = {0.1f, 0.9f, 0.1f};
    ASSERT_EQ(bar_->Page().ReplaceMaterial(brick, edited), 1);
    bar_->Page().SelectOnly(brick);
    out_.str("");
    bar_->StoreSelectedMaterial(gbk(kBrick).c_str(), "lib.qzk");
    EXPECT_NE(out_.str().find("\n图中已有材质 木纹，材质 红砖 未改名，修改未存入。\n"), std::string::npos) << out_.str();
    TACString path;
    EXPECT_EQ(GetMaterialIndex(gbk(kWood).c_str(), path), -1) << "the wood got no swatch number";
    EXPECT_EQ(GetMaterialIndex(gbk(kBrick).c_str(), path), -1) << "the brick got no swatch number";
    CMaterialData read;
    ASSERT_EQ(ReadDrawingMaterial(gbk(kBrick).c_str(), read), 1) << "the brick keeps its name";
    ASSERT_EQ(ReadDrawingMaterial(gbk(kWood).c_str(), read), 1);
    EXPECT_EQ(read.diffuse.g, wood_before.diffuse.g) << "the wood is not overwritten";
    EXPECT_NE(read.diffuse.g, 0.9f);
    EXPECT_TRUE(take_posted().empty()) << "nothing changed, nothing to refresh";
}

TEST_F(LayerBarTest, PageGridKeepsItsLayoutForAPageWithoutWidth) {
    const int rows = bar_->Page().GetRows(), columns = bar_->Page().GetColumns();
    bar_->Page().MoveWindow(0, 30, 0, 400);
    bar_->UpdatePageGrid();
    EXPECT_EQ(bar_->Page().GetRows(), rows);
    EXPECT_EQ(bar_->Page().GetColumns(), columns);
    bar_->Page().MoveWindow(0, 30, 100, 400);
    bar_->UpdatePageGrid();
    EXPECT_EQ(bar_->Page().GetRows(), 4);   // (400 / 100) x 1
}

TEST_F(LayerBarTest, SavedLibraryReadsInDbfreadAndAFailedSaveKeepsTheOldFile) {
    const fs::path dir = fresh_dir("paintwork_bars", "save");
    const fs::path library = dir / "page.qzk";
    std::string error;
    ASSERT_EQ(paintwork::render::save_page_library(bar_->Page(), library.string().c_str(), error), 1) << error;
    HostRun r = python(dir, "import dbfread\n"
                            "t = dbfread.DBF('page.qzk', encoding='gbk')\n"
                            "print('names', [row['name'] for row in t])\n");
    if (r.out.find("No module named 'dbfread'") != std::string::npos) GTEST_SKIP() << "python3-dbfread is not installed";
    EXPECT_NE(r.out.find("names ['红砖', '木纹']"), std::string::npos) << r.out;   // no empty swatch

    // A target that cannot be replaced (a folder in its place): the old file is untouched.
    const std::string before = read_file(library);
    fs::create_directories(dir / "blocked.qzk" / "x");
    EXPECT_EQ(paintwork::render::save_page_library(bar_->Page(), (dir / "blocked.qzk").string().c_str(), error), 0);
    EXPECT_FALSE(error.empty());
    // A folder that cannot be written: the library beside it keeps every byte.
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
    if (::access(dir.c_str(), W_OK) != 0) {
        EXPECT_EQ(paintwork::render::save_page_library(bar_->Page(), library.string().c_str(), error), 0);
        EXPECT_EQ(read_file(library), before);
    }
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// A private library reached through a symbolic link, with links planted where the save used to
// make its temporary tables: the library the link names is replaced (dbfread reads the page's
// materials from it), keeps mode 0600, the link stays, nothing is written through the planted
// links and nothing is left beside it. A refusal names the library.
TEST_F(LayerBarTest, SavingALibraryKeepsItsLinkAndModeAndFollowsNoPlantedLink) {
    const fs::path dir = fresh_dir("paintwork_bars", "save-link");
    fs::create_directories(dir / "store");
    const fs::path real = dir / "store" / "page.qzk";
    { std::ofstream(real) << "old library"; }
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("store/page.qzk", dir / "page.qzk");
    { std::ofstream(dir / "victim") << "not to be touched"; }
    const std::string pid = std::to_string(::getpid());
    for (const std::string& planted : {"page.qzk." + pid + ".tmp", "page.qzk." + pid + ".tmp._tmp"}) {
        fs::create_symlink(dir / "victim", dir / planted);
        fs::create_symlink(dir / "victim", dir / "store" / planted);
    }
    auto names_in = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
        return names;
    };
    const std::set<std::string> before = names_in();

    std::string error;
    ASSERT_EQ(paintwork::render::save_page_library(bar_->Page(), (dir / "page.qzk").string().c_str(), error), 1) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "page.qzk"));
    EXPECT_EQ(fs::read_symlink(dir / "page.qzk"), fs::path("store/page.qzk"));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file(dir / "victim"), "not to be touched");
    EXPECT_EQ(names_in(), before);
    HostRun r = python(dir, "import dbfread\n"
                            "t = dbfread.DBF('store/page.qzk', encoding='gbk')\n"
                            "print('names', [row['name'] for row in t])\n");
    if (r.out.find("No module named 'dbfread'") == std::string::npos) {
        EXPECT_NE(r.out.find("names ['红砖', '木纹']"), std::string::npos) << r.out;
    }

    fs::create_directories(dir / "folder.qzk");
    EXPECT_EQ(paintwork::render::save_page_library(bar_->Page(), (dir / "folder.qzk").string().c_str(), error), 0);
    EXPECT_EQ(error.rfind((dir / "folder.qzk").string() + ": ", 0), 0u) << error;
    EXPECT_EQ(error.find(".tmp"), std::string::npos) << error;
}

/// A block "BLK" whose two lines form the group "g1": the first has an AVE_FINISH handle element,
/// the second has none; one reference of it in model space at (5000, 5000).
class BlockModeTest : public LayerBarTest {
protected:
    AcDbObjectId add(AcDbEntity* e, AcDbObjectId owner) {
        AcDbBlockTableRecord* space = nullptr;
        acdbOpenObject(space, owner, AcDb::kForWrite);
        AcDbObjectId id;
        space->appendAcDbEntity(id, e);
        e->close();
        space->close();
        return id;
    }
    void make_block() {
        AcDbBlockTable* table = nullptr;
        db_->getBlockTable(table, AcDb::kForWrite);
        auto* rec = new AcDbBlockTableRecord();
        rec->setName(L"BLK");
        table->add(block_, rec);
        rec->close();
        table->close();
        acdbRegApp(L"AVE_FINISH");
        for (int i = 0; i < 2; ++i) {
            auto* line = new AcDbLine(AcGePoint3d(0, i * 100.0, 0), AcGePoint3d(1000, i * 100.0, 0));
            if (i == 0) {
                resbuf* finish = acutBuildList(1001, L"AVE_FINISH", 1005, L"0", 0);
                line->setXData(finish);
                acutRelRb(finish);
            }
            members_[i] = add(line, block_);
            SetGroupName(members_[i], "g1", i == 0 ? "" : "old");
        }
        add(new AcDbBlockReference(AcGePoint3d(5000, 5000, 0), block_), db_->modelSpaceId());
    }
    void pick() {
        std::istringstream in("5500,5000\n");
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "pick.scr", &out);
        ui::ReaderScope scope(reader);
        C_PickBlk();
    }

    AcDbObjectId block_;
    AcDbObjectId members_[2];
};

TEST_F(BlockModeTest, AGroupDropChangesOnlyEntitiesWithAFinishHandle) {
    make_block();
    pick();
    ASSERT_TRUE(bar_->InBlockMode());
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"g1="});   // the first member's material
    EXPECT_FALSE(bar_->FilterEdit().IsWindowVisible());
    bar_->DetachLayerMaterial("0");   // does nothing in block mode
    EXPECT_EQ(out_.str().find("Detach Mat error"), std::string::npos);

    // A material without a reference in the drawing has no handle to give: nothing is written.
    CMaterialData ghost;
    ghost.name = "ghost";
    ASSERT_EQ(bar_->Page().ReplaceMaterial(1, ghost), 1);
    bar_->Page().SelectOnly(1);
    ASSERT_TRUE(page(L"drop", L"1,1006,0"));
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(C:DragAttachMat)"});
    C_DragAttachMat();
    EXPECT_EQ(finish_handle(members_[0]), L"0");
    EXPECT_EQ(material_of(members_[0]), "");
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"g1="});

    // The brick: the member with a handle element points at the brick's reference and names it;
    // the other keeps everything it had.
    bar_->Page().SelectOnly(0);
    ASSERT_TRUE(page(L"drop", L"0,1006,0"));
    take_posted();
    C_DragAttachMat();
    AcDbObjectId brick;
    acutRelRb(FindMaterialReference(gbk(kBrick).c_str(), brick));
    ACHAR handle[17] = {};
    brick.handle().getIntoAsciiBuffer(handle);
    EXPECT_EQ(finish_handle(members_[0]), handle);
    EXPECT_EQ(material_of(members_[0]), gbk(kBrick));
    EXPECT_EQ(finish_handle(members_[1]), L"");
    EXPECT_EQ(material_of(members_[1]), "old");
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"g1=" + kBrick});

    // Back to the layers: the filter edit returns and the list is rebuilt by the posted call.
    bar_->SendMessage(WM_COMMAND, CRenderDockBar::kEditLayers, 0);
    EXPECT_FALSE(bar_->InBlockMode());
    EXPECT_TRUE(bar_->FilterEdit().IsWindowVisible());
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(TResetLayer \"\")"});
}


// ---- the component-group bar

/// Three lines in model space (at y 0, 100 and 200, each 1000 long) and the group bar open over
/// them; no line belongs to a group yet.
class BlockBarTest : public RenderBarTest {
protected:
    CRenderDockBar* open_bar() override {
        for (int i = 0; i < 3; ++i) lines_[i] = add_line(i * 100.0);
        TMkBlk3d();
        bar_ = render_bars().block;
        opening_posts_ = take_posted();
        C_ResetGroupName();
        return bar_;
    }
    AcDbObjectId add_line(double y) {
        AcDbBlockTableRecord* space = nullptr;
        acdbOpenObject(space, db_->modelSpaceId(), AcDb::kForWrite);
        auto* line = new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(1000, y, 0));
        AcDbObjectId id;
        space->appendAcDbEntity(id, line);
        line->close();
        space->close();
        return id;
    }
    /// "group|material" of the entity's group record, "-" without one.
    static std::string group_of(AcDbObjectId id) {
        TACString group, material;
        if (!GetGroupName(id, group, material)) return "-";
        return group.str() + "|" + material.str();
    }
    /// Runs IPickEnt's work for `group` with `input` answering the selection prompt.
    void pick(const std::wstring& group, const std::string& input) {
        std::istringstream in(input);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "pick.scr", &out);
        ui::ReaderScope scope(reader);
        bar_->PickEntities(gbk(group).c_str());
        picked_prompts_ = out.str();
    }
    void double_click(int row) {
        NMITEMACTIVATE click;
        click.hdr.hwndFrom = bar_->List().GetSafeHwnd();
        click.hdr.idFrom = CRenderBlockBar::kList;
        click.hdr.code = NM_DBLCLK;
        click.iItem = row;
        bar_->SendMessage(WM_NOTIFY, CRenderBlockBar::kList, reinterpret_cast<LPARAM>(&click));
    }
    void select_row(int row) {
        bar_->List().SetItemState(-1, 0, LVIS_SELECTED);
        bar_->List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    /// The pick-first entities.
    static std::vector<AcDbObjectId> pick_first() {
        resbuf* set = nullptr;
        acedSSGetFirst(nullptr, &set);
        std::vector<AcDbObjectId> ids;
        std::int32_t n = 0;
        if (set && acedSSLength(set->resval.rlname, &n) == RTNORM)
            for (std::int32_t i = 0; i < n; ++i) {
                ads_name e;
                AcDbObjectId id;
                if (acedSSName(set->resval.rlname, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk) ids.push_back(id);
            }
        if (set) acedSSFree(set->resval.rlname);
        acutRelRb(set);
        return ids;
    }

    CRenderBlockBar* bar_ = nullptr;
    AcDbObjectId lines_[3];
    std::vector<std::wstring> opening_posts_;
    std::string picked_prompts_;
};

constexpr const char* kFirstTwo = "W -10,-10 1010,110\n\n";   // a window round the lines at y 0 and 100

TEST_F(BlockBarTest, OpensWithItsControlsAndFillsItselfThroughThePostedCall) {
    EXPECT_EQ(opening_posts_, std::vector<std::wstring>{L"(C:ResetGroupName)"});
    EXPECT_EQ(bar_->GetDlgCtrlID(), 2004);
    CString caption;
    bar_->GetWindowText(caption);
    EXPECT_EQ(caption, CString(L"砚衡图块渲染"));
    EXPECT_EQ(bar_->List().GetDlgCtrlID(), 1010);
    EXPECT_EQ(bar_->Page().GetDlgCtrlID(), 1011);
    EXPECT_EQ(bar_->Splitter().GetDlgCtrlID(), 1012);
    EXPECT_TRUE(bar_->List().GetStyle() & LVS_SINGLESEL);
    ASSERT_EQ(bar_->List().GetColumnCount(), 2);
    EXPECT_EQ(bar_->List().GetColumnWidth(0), 50);
    EXPECT_EQ(bar_->List().GetColumnWidth(1), 80);
    // The page: the drawing's two materials and the cell for a new one; no groups yet.
    ASSERT_EQ(bar_->Page().GetMaterialCount(), 3);
    EXPECT_EQ(bar_->Page().GetMaterialAt(0)->name, gbk(kBrick));
    EXPECT_TRUE(bar_->Page().GetMaterialAt(2)->name.empty());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(bar_->SendMessage(WM_ACAD_KEEPFOCUS, 0, 0), 0);   // the bar lets the focus go
}

TEST_F(BlockBarTest, NewGroupsAreNumberedAndPickedEntitiesWithoutMaterialAreListedSo) {
    bar_->SendMessage(WM_COMMAND, CRenderDockBar::kNewGroup, 0);
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(IPickEnt \"新构件1\")"});
    pick(L"新构件1", kFirstTwo);
    EXPECT_NE(picked_prompts_.find("请选择实体<退出>"), std::string::npos) << picked_prompts_;
    EXPECT_EQ(group_of(lines_[0]), gbk(L"新构件1") + "|");
    EXPECT_EQ(group_of(lines_[1]), gbk(L"新构件1") + "|");
    EXPECT_EQ(group_of(lines_[2]), "-");
    EXPECT_FALSE(has_finish(lines_[0]));   // no material: nothing attached
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"新构件1="});
    bar_->SendMessage(WM_COMMAND, CRenderDockBar::kNewGroup, 0);
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(IPickEnt \"新构件2\")"});
}

TEST_F(BlockBarTest, AGroupShowsTheMaterialOfItsFirstEntityMet) {
    SetGroupName(lines_[0], "g", gbk(kWood).c_str());
    SetGroupName(lines_[1], "g", gbk(kBrick).c_str());
    SetGroupName(lines_[2], "G", "");   // group names compare exactly
    C_ResetGroupName();
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"g=" + kWood, L"G="}));
}

TEST_F(BlockBarTest, PickingIntoAGroupWithAMaterialAttachesItOrMarksNothing) {
    SetGroupName(lines_[2], "g", gbk(kBrick).c_str());
    C_ResetGroupName();
    // A cancelled or empty selection changes nothing.
    for (const char* input : {"@ESC\n", "\n", "W 5000,5000 6000,6000\n\n"}) {
        SCOPED_TRACE(input);
        pick(L"G", input);
        EXPECT_EQ(group_of(lines_[0]), "-");
        EXPECT_FALSE(has_finish(lines_[0]));
    }
    // Refused by the render module: no entity is marked.
    g_fail = L"0:A";
    pick(L"G", kFirstTwo);
    EXPECT_EQ(group_of(lines_[0]), "-");
    EXPECT_EQ(group_of(lines_[1]), "-");
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"g=" + kBrick});
    // Accepted: the group's material is found without regard to case and attached to the picked
    // entities, which join the group under the name given.
    g_fail.clear();
    pick(L"G", kFirstTwo);
    EXPECT_EQ(finish_handle(lines_[0]), reference_handle(kBrick));
    EXPECT_EQ(finish_handle(lines_[1]), reference_handle(kBrick));
    EXPECT_EQ(group_of(lines_[0]), "G|" + gbk(kBrick));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"G=" + kBrick, L"g=" + kBrick}));
}

TEST_F(BlockBarTest, ThePickFirstSetIsTakenWithoutAsking) {
    double_click(-1);   // no row: nothing
    ads_name set;
    ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, set), RTNORM);
    acedSSSetFirst(set, nullptr);
    acedSSFree(set);
    pick(L"all", "");
    EXPECT_EQ(picked_prompts_.find("请选择实体"), std::string::npos) << picked_prompts_;
    for (AcDbObjectId id : lines_) EXPECT_EQ(group_of(id), "all|");
}

TEST_F(BlockBarTest, ASwatchDroppedOnAGroupGivesAllItsEntitiesTheMaterial) {
    SetGroupName(lines_[0], "g", "");
    SetGroupName(lines_[1], "g", "old");
    SetGroupName(lines_[2], "h", "");
    C_ResetGroupName();
    ASSERT_EQ(rows(), (std::vector<std::wstring>{L"g=", L"h="}));
    // Refused by the module: nothing changes. (The completion is run by the bar itself here: the
    // LISP function binds the module's own entry again.)
    g_fail = L"0:A";
    ASSERT_TRUE(page(L"drop", L"1,1010,0"));
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(C:DragAttachMat)"});
    bar_->CompleteDrop();
    EXPECT_EQ(bar_->DropRow(), -1);
    EXPECT_FALSE(has_finish(lines_[0]));
    EXPECT_EQ(group_of(lines_[1]), "g|old");
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"g=", L"h="}));
    // Accepted: every entity of the group points at the wood's reference and names it.
    g_fail.clear();
    ASSERT_TRUE(page(L"drop", L"1,1010,0"));
    take_posted();
    C_DragAttachMat();
    EXPECT_EQ(bar_->DropRow(), -1);
    for (int i : {0, 1}) {
        EXPECT_EQ(finish_handle(lines_[i]), reference_handle(kWood));
        EXPECT_EQ(group_of(lines_[i]), "g|" + gbk(kWood));
    }
    EXPECT_FALSE(has_finish(lines_[2]));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"g=" + kWood, L"h="}));
    // The pair changed too: a rebuild of the rows alone shows the same.
    bar_->ShowGroupRows();
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"g=" + kWood, L"h="}));
}

TEST_F(BlockBarTest, ADoubleClickMakesTheGroupThePickFirstSetAndSelectsItsSwatch) {
    SetGroupName(lines_[0], "g", gbk(L"木纹").c_str());
    SetGroupName(lines_[2], "g", "");
    SetGroupName(lines_[1], "h", "");
    C_ResetGroupName();
    double_click(0);
    EXPECT_EQ(pick_first(), (std::vector<AcDbObjectId>{lines_[0], lines_[2]}));
    EXPECT_EQ(bar_->Page().GetSelection(), std::vector<int>{swatch_of(kWood)});
    EXPECT_EQ(bar_->Page().GetCurIndex(), swatch_of(kWood));
    double_click(1);   // no material: the swatch stays
    EXPECT_EQ(pick_first(), std::vector<AcDbObjectId>{lines_[1]});
    EXPECT_EQ(bar_->Page().GetSelection(), std::vector<int>{swatch_of(kWood)});
}

TEST_F(BlockBarTest, TheListsMenuExtendsDetachesAndDissolvesTheSelectedGroup) {
    SetGroupName(lines_[0], "a\"b\\c", "");
    C_ResetGroupName();
    select_row(0);
    // Extend: the group's name travels as one text.
    bar_->SendMessage(WM_COMMAND, CRenderDockBar::kAddEntities, 0);
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(IPickEnt \"a\\\"b\\\\c\")"});

    // Detach: the row's material goes, the call is posted; the call detaches the render material
    // from the group's entities, whose records keep the material's name.
    ASSERT_TRUE(page(L"drop", L"0,1010,0"));
    take_posted();
    C_DragAttachMat();
    ASSERT_EQ(finish_handle(lines_[0]), reference_handle(kBrick));
    bar_->SendMessage(WM_COMMAND, CRenderDockBar::kDetachMaterial, 0);
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"a\"b\\c="});
    EXPECT_EQ(take_posted(), std::vector<std::wstring>{L"(TDetachBlkMat \"a\\\"b\\\\c\")"});
    bar_->DetachGroupMaterial("a\"b\\c");
    EXPECT_FALSE(has_finish(lines_[0]));
    EXPECT_EQ(group_of(lines_[0]), "a\"b\\c|" + gbk(kBrick));
    EXPECT_EQ(out_.str().find("Detach Mat error"), std::string::npos) << out_.str();
    // A detach the module refuses says so. (The drop's completion bound the module's own entry.)
    g_real = replace_render_entry(&failing_entry);
    g_fail = L"0:D";
    bar_->DetachGroupMaterial("a\"b\\c");
    EXPECT_NE(out_.str().find("Detach Mat error: "), std::string::npos) << out_.str();
    g_fail.clear();

    // Dissolve: the row and the group records go, the render material stays.
    ASSERT_TRUE(page(L"drop", L"0,1010,0"));
    take_posted();
    C_DragAttachMat();
    select_row(0);
    bar_->SendMessage(WM_COMMAND, CRenderDockBar::kDeleteGroup, 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(group_of(lines_[0]), "-");
    EXPECT_EQ(finish_handle(lines_[0]), reference_handle(kBrick));
    C_ResetGroupName();
    EXPECT_TRUE(rows().empty());
}

TEST_F(BlockBarTest, OneBarHidesTheOtherAndTheRefreshMessageReachesBoth) {
    TMaterial();
    CRenderLayerBar* layer = render_bars().layer;
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->IsWindowVisible());
    EXPECT_FALSE(bar_->IsWindowVisible());
    TMkBlk3d();
    EXPECT_EQ(render_bars().block, bar_);   // only shown again
    EXPECT_TRUE(bar_->IsWindowVisible());
    EXPECT_FALSE(layer->IsWindowVisible());
    take_posted();
    ui::main_frame()->PostMessage(paintwork::render::kRefreshBarsMessage, 0, 0);
    ui::pump_messages();
    EXPECT_EQ(take_posted(), (std::vector<std::wstring>{L"(C:RESETMAT)", L"(C:ResetGroupName)"}));
    // startupReset rebuilds the groups as well.
    SetGroupName(lines_[0], "late", "");
    startupReset();
    EXPECT_EQ(rows(), std::vector<std::wstring>{L"late="});
}

TEST_F(BlockBarTest, StoresANewMaterialFromItsPage) {
    CMaterialData stone;
    stone.name = "stone";
    const int fresh = bar_->Page().GetMaterialCount() - 1;
    ASSERT_EQ(bar_->Page().ReplaceMaterial(fresh, stone), 1);
    bar_->Page().SelectOnly(fresh);
    EXPECT_TRUE(bar_->StoreSwatchMaterial("", "lib.qzk"));
    TACString path;
    EXPECT_EQ(GetMaterialIndex("stone", path), fresh + 1);
    EXPECT_EQ(path, "lib.qzk");
    EXPECT_TRUE(take_posted().empty());   // nothing to refresh
}

}  // namespace
