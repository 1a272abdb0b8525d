// The image library driven as a user would, over texture folders set in a registry file of the
// test's own: type and name order, the scroll bar and status line, paging by scroll bar, the
// layout menu, a second opening, a double click, the folder tree, picking a texture image, and
// the command in cadhost leaving the drawing as it was.
#include "paintwork/library/dialog_utilities.h"
#include "paintwork/library/image_library_dialog.h"
#include "paintwork/library/material_application.h"

#include "nexcore/acstring.h"
#include "nexcore/resource_scope.h"
#include "nexcore/settings.h"
#include "platform/host/rxentry.h"
#include "platform/host_run.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace insolar_test;
using paintwork::image_library_state;
using paintwork::thumbnail_state;

// Gives a file the name with content that is not an image; the library still lists it by name, as
// the tests show for .bmp, .JPG, .png and .tga, while notes.txt is left out.
void touch(const fs::path& p) { write_file(p, "not an image"); }

// The label of a root in the folder tree. Positions count from 1 in set_maps order, so root_of(2,
// few) names the second folder; scripts select roots by this text.
std::string root_of(int position, const fs::path& folder) {
    return "位置" + std::to_string(position) + ": 位于" + folder.string() + "/";
}

struct Outcome {
    std::string out;
    bool stopped = false;
    std::string failure;
    // DoModal's return: IDCANCEL after @CANCEL, and IDOK where a script ends on an empty line.
    INT_PTR result = 0;
};

/// Texture folders in a registry file of the test's own; the module state starts afresh.
class ImageLibrary : public ::testing::Test {
protected:
    // Each test gets its own folder and registry file, and CADHOST_REGISTRY is saved first so
    // TearDown can put it back. The library and thumbnail states are reset because they outlive a
    // dialog: a second opening starts from the first one's folder and layout.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fresh_dir("paintwork_library", std::string("image_library.") + info->name());
        const char* old = std::getenv("CADHOST_REGISTRY");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("CADHOST_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
        nexcore::AttachModuleResources(&paintwork::resources());
        image_library_state() = paintwork::ImageLibraryState{};
        thumbnail_state() = paintwork::ThumbnailState{};
    }
    void TearDown() override {
        // Restores the variable only if it was set, otherwise removes it, and clears the states
        // again so no folder or layout reaches the next test.
        if (had_) setenv("CADHOST_REGISTRY", old_.c_str(), 1);
        else unsetenv("CADHOST_REGISTRY");
        image_library_state() = paintwork::ImageLibraryState{};
        thumbnail_state() = paintwork::ThumbnailState{};
    }
    /// Makes the folders and sets them, in this order, as the texture folders.
    void set_maps(const std::vector<fs::path>& folders) {
        std::string value;
        for (const fs::path& f : folders) {
            fs::create_directories(f);
            value += (value.empty() ? "" : ";") + f.string();
        }
        const std::wstring key = std::wstring(acrxProductKey()) + L"\\Profiles\\<<Unnamed Profile>>";
        TRegProperty reg(key.c_str(), L"General");
        ASSERT_TRUE(reg.SetValue(L"AVEMAPS", TACString(value.c_str()).Wide().c_str()));
    }
    // Runs the dialog with the script as input and with the reader and resources in scope for the
    // whole DoModal. It then copies out the listing, the reader's stop and failure, and the
    // result.
    Outcome run(CImageManDlg& dialog, const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "library.scr", &out);
        ui::ReaderScope scope(reader);
        TResourceScope resources;
        Outcome o;
        o.result = dialog.DoModal();
        o.out = out.str();
        o.stopped = reader.stopped();
        o.failure = reader.failure();
        return o;
    }
    fs::path dir_;
    bool had_ = false;
    std::string old_;
};

/// The text of the listing line of control `id` ("  211 text ..."), empty when it is not listed.
std::string line_of(const std::string& listing, int id) {
    std::istringstream lines(listing);
    const std::string key = std::to_string(id) + " ";
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find_first_not_of(' ');
        if (at != std::string::npos && line.compare(at, key.size(), key) == 0) return line;
    }
    return {};
}

TEST_F(ImageLibrary, TypeOrderNameOrderAndTheSortButton) {
    const fs::path maps = dir_ / "maps";
    set_maps({maps});
    for (const char* name : {"b.JPG", "a.bmp", "c.bmp", "notes.txt"}) touch(maps / name);
    CImageManDlg dialog;
    // Presses command 32783 on control 1014. Afterwards sort_mode is 1 and the grid shows type
    // order, bmp files before JPG, while notes.txt is in neither list.
    Outcome r = run(dialog, "@1014=32783\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.failure << r.out;
    EXPECT_EQ(r.result, IDCANCEL);
    EXPECT_NE(line_of(r.out, 6006).find("{a.bmp | c.bmp | b.JPG}"), std::string::npos) << r.out;
    EXPECT_EQ(image_library_state().by_type, (std::vector<std::string>{"a.bmp", "c.bmp", "b.JPG"}));
    EXPECT_EQ(image_library_state().by_name, (std::vector<std::string>{"a.bmp", "b.JPG", "c.bmp"}));
    EXPECT_EQ(thumbnail_state().sort_mode, 1);
    // The folder is kept with a trailing slash.
    EXPECT_EQ(image_library_state().folder, maps.string() + "/");
}

TEST_F(ImageLibrary, ScrollBarStatusLineAndPagingByTheBar) {
    const fs::path many = dir_ / "many", few = dir_ / "few";
    set_maps({many, few});
    // f01..f13, zero-padded so the names sort in number order.
    for (int i = 1; i <= 13; ++i) touch(many / ("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bmp"));
    for (int i = 1; i <= 6; ++i) touch(few / ("g" + std::to_string(i) + ".tga"));
    CImageManDlg dialog;
    // Row 3 by the thumb, one row down by key, one page down: image 13, the last.
    Outcome r = run(dialog, "@1017=3\n@1017:key=Down\n@1017:key=PageDown\n\n");
    ASSERT_FALSE(r.stopped) << r.failure << r.out;
    // With 13 images and 6 to a page, the status line counts 3 pages, ceil(13 / 6). The empty last
    // script line ends the dialog with OK on the image reached, f13.
    EXPECT_EQ(line_of(r.out, 1017), "    1017 scrollbar = 0 [0..6] page 1") << r.out;
    EXPECT_NE(line_of(r.out, 211).find("当前选中图像：1   路径：" + (many / "f01.bmp").string() + "   总图像数：13   页号：1/3"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.result, IDOK);
    EXPECT_EQ(dialog.GetSelectedImage(), (many / "f13.bmp").string());

    // Six files fill a 3 x 2 page: no scroll bar.
    image_library_state() = paintwork::ImageLibraryState{};
    // The state was cleared, so this opening starts from the roots. Selecting the second root
    // stores few as the folder for the third opening, whose status shows 6 images on one page and
    // whose listing has no line for 1017.
    CImageManDlg second;
    r = run(second, "@1002=" + root_of(2, few) + "\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.failure << r.out;
    EXPECT_EQ(image_library_state().by_type.size(), 6u);
    CImageManDlg third;
    r = run(third, "@CANCEL\n");
    EXPECT_EQ(line_of(r.out, 1017), "") << r.out;
    EXPECT_NE(line_of(r.out, 211).find("总图像数：6   页号：1/1"), std::string::npos) << r.out;
}

TEST_F(ImageLibrary, SecondOpeningShowsTheFolderAndLayoutOfTheFirst) {
    const fs::path maps = dir_ / "maps";
    set_maps({maps});
    touch(maps / "top.bmp");
    fs::create_directories(maps / "wood" / "oak");
    for (const char* name : {"w1.jpg", "w2.png", "w3.gif"}) touch(maps / "wood" / name);
    {
        CImageManDlg dialog;
        // The layout from the tool bar's drop-down, then another from the grid's right click.
        Outcome r = run(dialog, "@1002:expand=" + root_of(1, maps) + "\n@1002=" + root_of(1, maps) + "/wood\n@1014:dropdown=32772,33822\n@1016:click=1\n@CANCEL\n");
        ASSERT_FALSE(r.stopped) << r.failure << r.out;
        // 20 cells: the 5 x 4 layout chosen from the drop-down.
        EXPECT_EQ(dialog.grid().GetCellCount(), 20);
    }
    CImageManDlg again;
    Outcome r = run(again, "@1016:menu=33817\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.failure << r.out;
    EXPECT_NE(line_of(r.out, 1002).find("\"" + root_of(1, maps) + "/wood\""), std::string::npos) << r.out;
    // The second opening kept wood, its 5 x 4 layout and the clicked image, cell 1 being the
    // second of three, before menu command 33817 turned the grid to 2 x 2.
    EXPECT_NE(line_of(r.out, 1016).find("5x4, current 2 of 3"), std::string::npos) << r.out;
    EXPECT_EQ(again.grid().GetCellCount(), 4);  // 2 x 2 from the right click's menu
    EXPECT_EQ(thumbnail_state().rows * thumbnail_state().columns, 4);

    // The folder vanishes before the third opening: the library starts again from the roots.
    fs::remove_all(maps / "wood");
    CImageManDlg third;
    // A lone empty line ends with OK. Wood is gone, so the selection falls back to the first
    // root's only image.
    r = run(third, "\n");
    ASSERT_FALSE(r.stopped) << r.failure << r.out;
    EXPECT_EQ(third.GetSelectedImage(), (maps / "top.bmp").string());
}

TEST_F(ImageLibrary, DoubleClickEndsWithThatImageAndAnEmptyFolderSaysSo) {
    const fs::path maps = dir_ / "maps", empty = dir_ / "empty";
    set_maps({maps, empty});
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) touch(maps / name);
    CImageManDlg dialog;
    // Cells count from 0, so a double click on cell 1 picks b.bmp and ends the dialog with OK
    // without further script.
    Outcome r = run(dialog, "@1016:dblclick=1\n");
    ASSERT_FALSE(r.stopped) << r.failure << r.out;
    EXPECT_EQ(r.result, IDOK);
    EXPECT_EQ(dialog.GetSelectedImage(), (maps / "b.bmp").string());

    CImageManDlg second;
    // @0 addresses the dialog itself for the snapshot; OK with no images leaves the selection
    // empty.
    r = run(second, "@1002=" + root_of(2, empty) + "\n@0:snapshot=" + (dir_ / "empty.png").string() + "\n\n");
    ASSERT_FALSE(r.stopped) << r.failure << r.out;
    EXPECT_EQ(r.result, IDOK);
    EXPECT_EQ(second.GetSelectedImage(), "");
    CImageManDlg third;
    r = run(third, "@CANCEL\n");
    // An opening on the empty folder shows a status line saying there is no image here.
    EXPECT_NE(line_of(r.out, 211).find("\"当前位置没有图像\""), std::string::npos) << r.out;
}

TEST_F(ImageLibrary, FolderTreeRootsExpandButtonsAndPaths) {
    const fs::path plain = dir_ / "plain", nested = dir_ / "nested";
    set_maps({plain, nested});
    fs::create_directories(nested / "Stone" / "grey");
    fs::create_directories(nested / "brick");
    // The tree runs outside the dialog, on a bare parent window that is destroyed at the end.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, L"Parent", L"", WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
    CFolderTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 1002));
    // One root per texture folder, in set_maps order, labelled as root_of builds it.
    tree.FillRoots();
    HTREEITEM first = tree.GetRootItem();
    ASSERT_NE(first, nullptr);
    HTREEITEM second = tree.GetNextSiblingItem(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(platform::win::narrow(static_cast<LPCTSTR>(tree.GetItemText(first))), root_of(1, plain));
    EXPECT_FALSE(tree.ItemHasChildren(first));  // no sub-folders: no expand button
    EXPECT_TRUE(tree.ItemHasChildren(second));
    // Item paths have no trailing slash, unlike the root labels.
    EXPECT_EQ(tree.GetItemPath(second), nested.string());
    // Walking to a folder reads the folders on the way, sorted without regard to case.
    ASSERT_EQ(tree.SelectPath((nested / "stone" / "GREY").string().c_str()), 0);  // no such folder on disk
    // The exact spelling on disk is found and selected, returning 1, and the folders read on the
    // way list brick before Stone.
    ASSERT_EQ(tree.SelectPath((nested / "Stone" / "grey").string().c_str()), 1);
    EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), (nested / "Stone" / "grey").string());
    HTREEITEM child = tree.GetChildItem(second);
    EXPECT_EQ(TACString(static_cast<LPCTSTR>(tree.GetItemText(child))).str(), "brick");
    // SelectPath returns 0 both for a missing folder and for one that exists outside every texture
    // folder.
    EXPECT_EQ(tree.SelectPath((dir_ / "elsewhere").string().c_str()), 0);
    fs::create_directories(dir_ / "elsewhere");
    EXPECT_EQ(tree.SelectPath((dir_ / "elsewhere").string().c_str()), 0);  // below no texture folder
    parent.DestroyWindow();
}

TEST_F(ImageLibrary, PickTextureImageStartsOnTheFoundImage) {
    const fs::path maps = dir_ / "maps", other = dir_ / "other";
    set_maps({maps});
    fs::create_directories(other);
    for (const char* name : {"b.JPG", "a.bmp", "c.bmp"}) touch(maps / name);
    touch(other / "x.bmp");
    // PickTextureImage returns 1 on OK, with the name replaced by the full path picked, and 0 on
    // cancel, with the name untouched. The grid is in type order a.bmp, c.bmp, b.JPG, so OK with
    // no start image picks a.bmp and a click on cell 2 picks b.JPG.
    struct Case {
        const char* name;
        std::string given;
        const char* script;
        int result;
        std::string after;
    } cases[] = {
        {"a bare name found in a texture folder", "c.bmp", "\n", 1, (maps / "c.bmp").string()},
        {"cancel leaves the name", "c.bmp", "@CANCEL\n", 0, "c.bmp"},
        {"a start image outside every texture folder is ignored", (other / "x.bmp").string(), "\n", 1,
         (maps / "a.bmp").string()},
        {"a missing start image is ignored", "gone.bmp", "@1016:click=2\n\n", 1, (maps / "b.JPG").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case so no folder or layout carries over.
        image_library_state() = paintwork::ImageLibraryState{};
        thumbnail_state() = paintwork::ThumbnailState{};
        std::istringstream in(c.script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "pick.scr", &out);
        ui::ReaderScope scope(reader);
        std::string name = c.given;
        EXPECT_EQ(PickTextureImage(name), c.result) << out.str();
        EXPECT_FALSE(reader.stopped()) << reader.failure();
        EXPECT_EQ(name, c.after);
    }
}

TEST(DialogUtilities, BaseNamesAndCaseBlindSorting) {
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {{"/maps/oak.jpg", "oak"}, {"C:\\maps\\wood.grain.png", "wood.grain"}, {"plain", "plain"}, {"", ""}, {"/maps/", ""}};
    // The base name drops the folder, by either separator, and only the last extension:
    // "wood.grain.png" gives "wood.grain", and a path ending in a separator gives an empty name.
    for (const Case& c : cases) EXPECT_EQ(GetFileBaseName(c.path), c.base) << c.path;

    CStringArray texts;
    for (const wchar_t* t : {L"b.JPG", L"C.bmp", L"a.bmp", L"砖.bmp", L"B.jpg"}) texts.Add(t);
    // The sort keeps names that are equal without regard to case in their given order, as b.JPG
    // before B.jpg shows.
    SortStringArrayNoCase(texts);
    std::vector<std::wstring> sorted;
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) sorted.emplace_back(static_cast<LPCTSTR>(texts[i]));
    // Equal names without regard to case keep their order; GBK characters sort after ASCII.
    EXPECT_EQ(sorted, (std::vector<std::wstring>{L"a.bmp", L"b.JPG", L"B.jpg", L"C.bmp", L"砖.bmp"}));
}

TEST(ImageLibraryCommand, TImgManLeavesTheDrawingUnchanged) {
    // Skipped when the ezdxf Python package is missing, since it both writes the drawing and
    // compares the result.
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    const fs::path dir = fresh_dir("paintwork_library", "timgman");
    fs::create_directories(dir / "maps");
    touch(dir / "maps" / "a.bmp");
    HostRun made = python(dir, "import ezdxf\n"
                               "doc = ezdxf.new('R2010')\n"
                               "msp = doc.modelspace()\n"
                               "msp.add_line((0, 0), (1000, 500))\n"
                               "msp.add_text('砖墙', dxfattribs={'height': 250})\n"
                               "doc.saveas('in.dxf')\n");
    ASSERT_EQ(made.status, 0) << made.out;
    // cadhost loads paintwork, opens the library with TImgMan, cancels it and saves out.dxf; the
    // output must include the dialog's title.
    HostRun r = cadhost(dir, "--load paintwork in.dxf --out out.dxf", "TImgMan\n@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("砚衡图像库"), std::string::npos) << r.out;
    // Compares each model-space entity's type, handle and layer, sorted, between the two files;
    // the first word of the output decides.
    HostRun same = python(dir, "import ezdxf\n"
                               "def shape(name):\n"
                               "    d = ezdxf.readfile(name)\n"
                               "    return sorted((e.dxftype(), str(e.dxf.handle), e.dxf.layer) for e in d.modelspace())\n"
                               "a, b = shape('in.dxf'), shape('out.dxf')\n"
                               "print('same' if a == b else 'differ', a, b)\n");
    EXPECT_EQ(same.out.substr(0, 4), "same") << same.out;
}

}  // namespace
