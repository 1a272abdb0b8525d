// The swatch page: its layout and hit tests, paging, selection by mouse and by the driver's cell
// actions, sorting, messages to the parent, and pictures kept and repainted without rendering.
#include "paintwork/render/material_swatch.h"

#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/driver.h"
#include "render_test_support.h"

#include <GL/gl.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Each swatch uses one of these two sets of colours. A cell with more than 100 pixels from
// kFirstStripes reads as an unselected swatch, and one with more than 100 from kSecondStripes
// reads as selected.
constexpr COLORREF kFirstStripes[3] = {RGB(150, 0, 0), RGB(0, 150, 0), RGB(0, 0, 150)};
constexpr COLORREF kSecondStripes[3] = {RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200)};
// The page background. A page with no materials shows it at every sampled pixel.
constexpr COLORREF kBack = RGB(192, 192, 192);

/// A parent window that records the messages the page sends it.
class Parent : public CWnd {
public:
    // One mouse message as the parent received it. The raw lparam is kept so that tests can
    // compare packed client points.
    struct Message {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
    };
    // Holds each of the four mouse messages in arrival order. shift and cursor grow with it, so
    // index i of all three describes the same message.
    std::vector<Message> got;
    /// Per message: whether Shift was down (GetKeyState) and where the cursor was (screen).
    std::vector<bool> shift;
    std::vector<CPoint> cursor;
    /// Takes the mouse on the first move, as an owner starting a drag does, and lets it go on release.
    bool capture_on_move = false;
    // Only the four mouse messages are recorded and marked handled (result 0, TRUE). Everything
    // else goes to CWnd so that creation, painting and destruction work as usual.
    BOOL OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override {
        if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK) {
            got.push_back({message, wparam, lparam});
            // Shift is read when the message is delivered. This lets the drop test see the key
            // held for every message of a Shift drop and released afterwards.
            shift.push_back(GetKeyState(VK_SHIFT) < 0);
            CPoint at;
            ::GetCursorPos(&at);
            cursor.push_back(at);
            // Taking the mouse on the first move makes the later move and the release arrive here
            // in the parent's own client coordinates. The GetCapture check stops it being taken
            // again on each move.
            if (capture_on_move && message == WM_MOUSEMOVE && CWnd::GetCapture() != this) SetCapture();
            // Letting go on release means no window holds the mouse once a drag ends, which the
            // drop test checks.
            if (message == WM_LBUTTONUP && CWnd::GetCapture() == this) ReleaseCapture();
            if (result) *result = 0;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wparam, lparam, result);
    }
};

// Gives a material the name, the id and a light grey diffuse colour. Every other field keeps its
// default.
CMaterialData material(const std::string& name, int id) {
    CMaterialData m;
    m.name = name;
    m.id = id;
    m.diffuse = {0.9f, 0.9f, 0.9f};
    return m;
}

/// A page of `w` x `h` under a parent, with `count` materials named m0, m1... (ids 0, 1...).
struct Page {
    // Declared before page, so the parent is built first. The destructor destroys the page window
    // before the parent window.
    Parent parent;
    CMaterialSwatchWnd page;
    // The default 150 x 150 matches the page in the probe dialog, so the script test can take cell
    // rectangles from a Page(0).
    Page(int count, int w = 150, int h = 150) {
        EXPECT_TRUE(parent.CreateEx(0, L"Owner", L"", WS_VISIBLE, CRect(0, 0, w + 20, h + 20), nullptr, 0));
        EXPECT_TRUE(page.CreateEx(0, L"Swatches", L"", WS_VISIBLE | WS_CHILD, CRect(0, 0, w, h), &parent, 300));
        for (int i = 0; i < count; ++i) page.AddMaterial(material("m" + std::to_string(i), i));
    }
    ~Page() {
        page.DestroyWindow();
        parent.DestroyWindow();
    }
    // Reads straight from the page's client DC, so it returns whatever was last drawn on screen.
    COLORREF pixel(int x, int y) {
        CClientDC dc(&page);
        return dc.GetPixel(x, y);
    }
    /// How many pixels of cell `cell` have a colour of `stripes`.
    int stripes_in(int cell, const COLORREF (&stripes)[3]) {
        CRect r;
        page.GetCellRect(cell, r);
        CClientDC dc(&page);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += std::count(std::begin(stripes), std::end(stripes), dc.GetPixel(x, y)) > 0;
        return n;
    }
    // Drives the page through the driver's "click" action with arguments such as "2" or "Ctrl+2".
    // If the action is refused, the current test stops.
    void click(const std::wstring& args) { ASSERT_TRUE(page.ui_action(L"click", args)) << "click " << args.size(); }
};

// A page with no materials still has a 3 x 3 layout and no current index, and RenderPage returns 1
// while leaving the background everywhere.
TEST(SwatchPage, NewPageIsThreeByThreeFilledWithTheBackground) {
    Page p(0);
    EXPECT_EQ(p.page.GetRows(), 3);
    EXPECT_EQ(p.page.GetColumns(), 3);
    EXPECT_EQ(p.page.GetCurrentPage(), 0);
    EXPECT_EQ(p.page.GetCurIndex(), -1);
    EXPECT_EQ(p.page.GetPageCount(), 0);
    EXPECT_EQ(p.page.RenderPage(), 1);
    EXPECT_EQ(p.page.GetCellCount(), 9);
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 150; x += 7) EXPECT_EQ(p.pixel(x, y), kBack) << x << "," << y;
}

// With 9 cells a page, 20 materials need 3 pages (9 + 9 + 2). Page numbers out of range give 0, as
// does asking for the page already shown.
TEST(SwatchPage, PagingThroughTwentyMaterials) {
    Page p(20);
    EXPECT_EQ(p.page.GetPageCount(), 3);
    EXPECT_EQ(p.page.GotoPage(3), 0);
    EXPECT_EQ(p.page.GotoPage(-1), 0);
    // Index 4 is position 4 on page 0. On page 2 that position would be 2 * 9 + 4 = 22, past the
    // last index 19, so 19 is taken instead.
    p.page.SetCurIndex(4);
    EXPECT_EQ(p.page.GotoPage(0), 0) << "the page on show";
    EXPECT_EQ(p.page.GotoPage(2), 1);
    EXPECT_EQ(p.page.GetCurIndex(), 19) << "index 22 is past the end";
    EXPECT_EQ(p.page.GetCurrentPage(), 2);
    // The last page holds two materials: two swatches, the other cells empty.
    EXPECT_NE(p.page.GetCellImage(1)->GetDibBits().size(), 0u);
    EXPECT_EQ(p.page.GetCellImage(2)->GetDibBits().size(), 0u);
    // Index 19 is position 1 on page 2, so on page 1 it becomes 9 + 1 = 10.
    EXPECT_EQ(p.page.GotoPage(1), 1);
    EXPECT_EQ(p.page.GetCurIndex(), 10) << "the same place on the page";
    // Without a current material, a page change lands on the page asked for.
    p.page.SetCurIndex(-1);
    EXPECT_EQ(p.page.GotoPage(1), 1);
    EXPECT_EQ(p.page.GetCurrentPage(), 1);
}

// A plain click selects one swatch and redraws it in the second stripes. Ctrl+click adds or
// removes a single swatch. GetSelectedMaterial returns 1 only when exactly one swatch is selected.
TEST(SwatchPage, ClicksSelectAndCtrlClickOnASelectedSwatchGivesBackTheFirstStripes) {
    Page p(3);
    ASSERT_EQ(p.page.RenderPage(), 1);
    EXPECT_GT(p.stripes_in(0, kFirstStripes), 100);
    EXPECT_EQ(p.stripes_in(0, kSecondStripes), 0);
    p.click(L"0");
    EXPECT_EQ(p.page.GetSelection(), std::vector<int>{0});
    EXPECT_EQ(p.stripes_in(0, kFirstStripes), 0);
    EXPECT_GT(p.stripes_in(0, kSecondStripes), 100) << "a selected swatch has the second stripes";
    p.click(L"Ctrl+2");
    EXPECT_EQ(p.page.GetSelection(), (std::vector<int>{0, 2}));
    CMaterialData out;
    EXPECT_EQ(p.page.GetSelectedMaterial(out), 0) << "two selected";
    p.click(L"Ctrl+0");
    EXPECT_EQ(p.page.GetSelection(), std::vector<int>{2});
    EXPECT_GT(p.stripes_in(0, kFirstStripes), 100);
    EXPECT_EQ(p.stripes_in(0, kSecondStripes), 0);
    ASSERT_EQ(p.page.GetSelectedMaterial(out), 1);
    EXPECT_EQ(out.name, "m2");
    // A plain click makes the clicked swatch the only one, and redraws the one it replaces.
    p.click(L"1");
    EXPECT_EQ(p.page.GetSelection(), std::vector<int>{1});
    EXPECT_EQ(p.page.GetCurIndex(), 1);
    // Cell 2 was selected before the plain click on cell 1 and has lost its second stripes.
    EXPECT_EQ(p.stripes_in(2, kSecondStripes), 0);
    // A click on an empty cell changes nothing.
    p.click(L"5");
    EXPECT_EQ(p.page.GetSelection(), std::vector<int>{1});
    // Cell 9 is past the 3 x 3 page and "x" names no cell, so the driver refuses both.
    EXPECT_FALSE(p.page.ui_action(L"click", L"9"));
    EXPECT_FALSE(p.page.ui_action(L"click", L"Ctrl+x"));
}

// In mode 0 a press selects only the pressed swatch, even with Ctrl. So Ctrl+3 after a click on 1
// leaves only 3 selected, and cell 1 is redrawn.
TEST(SwatchPage, SelectionModeZeroSelectsOneSwatchOnPress) {
    Page p(4);
    p.page.SetSelectMode(0);
    p.page.RenderPage();
    p.click(L"1");
    p.click(L"Ctrl+3");
    EXPECT_EQ(p.page.GetSelection(), std::vector<int>{3});
    EXPECT_EQ(p.page.GetCurIndex(), 3);
    EXPECT_EQ(p.stripes_in(1, kSecondStripes), 0) << "the one before is redrawn unselected";
    EXPECT_GT(p.stripes_in(3, kSecondStripes), 100);
}

TEST(SwatchPage, ParentHearsMovesPressesReleasesAndDoubleClicks) {
    Page p(2);
    p.page.RenderPage();
    CRect cell0, cell4;
    p.page.GetCellRect(0, cell0);
    p.page.GetCellRect(4, cell4);
    const CPoint c0 = cell0.CenterPoint();
    // Packs a client point into a mouse message's lparam: x in the low word, y in the high word.
    const auto at = [](CPoint q) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(q.x), static_cast<WORD>(q.y))); };

    p.click(L"0");  // press on an unselected swatch: no report; release: WM_LBUTTONUP
    ASSERT_EQ(p.parent.got.size(), 1u);
    EXPECT_EQ(p.parent.got[0].message, UINT(WM_LBUTTONUP));
    // This release carries -1 rather than the cursor point.
    EXPECT_EQ(p.parent.got[0].lparam, -1);
    p.parent.got.clear();

    p.click(L"0");  // now selected: the press is reported with the point
    ASSERT_EQ(p.parent.got.size(), 2u);
    EXPECT_EQ(p.parent.got[0].message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(p.parent.got[0].wparam, 0u);
    EXPECT_EQ(p.parent.got[0].lparam, at(c0));
    p.parent.got.clear();

    p.click(L"4");  // an empty cell: the release ends without a message
    EXPECT_TRUE(p.parent.got.empty());

    // A double-click is passed on even over an empty cell, where a single click's release sent
    // nothing.
    ASSERT_TRUE(p.page.ui_action(L"dblclick", L"4"));  // over an empty cell still
    const auto dbl = std::count_if(p.parent.got.begin(), p.parent.got.end(), [](auto& m) { return m.message == WM_LBUTTONDBLCLK; });
    EXPECT_EQ(dbl, 1);
    p.parent.got.clear();
    // Sent directly at (0, 0), in the margin outside every cell, the double-click never reaches
    // the parent.
    p.page.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at(CPoint(0, 0)));  // outside every cell
    EXPECT_TRUE(p.parent.got.empty());

    // Hover moves the cursor to the centre of cell 4, and the parent gets exactly one move
    // carrying that point.
    ASSERT_TRUE(p.page.ui_action(L"hover", L"4"));
    ASSERT_EQ(p.parent.got.size(), 1u);
    EXPECT_EQ(p.parent.got[0].message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(p.parent.got[0].lparam, at(cell4.CenterPoint()));
}

TEST(SwatchPage, DropDragsTheSelectionOntoAnItemOfAnotherControl) {
    Page p(3);
    p.page.RenderPage();
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(100, 100, 170, 170), &p.parent, 1002));
    HTREEITEM lib = tree.InsertItem(L"lib");
    tree.InsertItem(L"A", lib);
    // This makes the parent behave as a drag owner, so the second move and the release go to it
    // and not to the page.
    p.parent.capture_on_move = true;
    p.click(L"1");
    p.parent.got.clear();
    p.parent.shift.clear();
    p.parent.cursor.clear();

    // The item "lib/A" is the second row once "lib" is open: its middle is (20, 15) in the tree.
    ASSERT_TRUE(p.page.ui_action(L"drop", L"Shift+1,1002,lib/A"));
    ASSERT_EQ(p.parent.got.size(), 4u);
    CRect cell1;
    p.page.GetCellRect(1, cell1);
    const CPoint press = cell1.CenterPoint();
    EXPECT_EQ(p.parent.got[0].message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(p.parent.got[0].lparam, static_cast<LPARAM>(MAKELONG(press.x, press.y)));
    // The item's middle (20, 15) plus the tree's origin (100, 100) gives (120, 115) in the parent.
    // It is converted to screen coordinates to compare with GetCursorPos.
    CPoint drop(120, 115);
    p.parent.ClientToScreen(&drop);
    // The first move comes through the page; the parent then holds the mouse and gets the second
    // move and the release in its own coordinates.
    EXPECT_EQ(p.parent.got[1].message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(p.parent.got[2].message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(p.parent.got[2].lparam, static_cast<LPARAM>(MAKELONG(120, 115)));
    EXPECT_EQ(p.parent.got[3].message, UINT(WM_LBUTTONUP));
    EXPECT_EQ(p.parent.got[3].lparam, static_cast<LPARAM>(MAKELONG(120, 115)));
    // Shift is held through all four messages of the drop, and the check after the loop confirms
    // it is then released.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(p.parent.shift[i]) << i;
    EXPECT_EQ(p.parent.cursor[3], drop);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) < 0);     // let go afterwards
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // Dragging leaves the selection as it was.
    EXPECT_EQ(p.page.GetSelection(), std::vector<int>{1});

    // Without Shift the key is up throughout.
    p.parent.shift.clear();
    ASSERT_TRUE(p.page.ui_action(L"drop", L"1,1002,lib"));
    EXPECT_TRUE(std::none_of(p.parent.shift.begin(), p.parent.shift.end(), [](bool b) { return b; }));

    // Each refused drop paired with a phrase its error must contain. The drop must start on a
    // selected cell that holds a material, and its target must be an existing control and item.
    struct Bad {
        const wchar_t* args;
        const char* says;
    } const bad[] = {
        {L"0,1002,lib", "cell 0 is not selected"},
        {L"5,1002,lib", "cell 5 holds no material"},
        {L"1,1003,lib", "no control 1003"},
        {L"1,1002,lib/X", "control 1002 has no item \"lib/X\""},
        {L"1,1002", "a drop takes [Shift+]CELL,TARGETID,WHERE"},
        {L"Shift+x,1002,lib", "no cell"},
    };
    p.parent.got.clear();
    for (const Bad& b : bad) {
        auto r = p.page.ui_action(L"drop", b.args);
        ASSERT_FALSE(r) << b.says;
        EXPECT_NE(r.error().message.find(b.says), std::string::npos) << r.error().message;
    }
    EXPECT_TRUE(p.parent.got.empty());  // a refused drop sends nothing
    tree.DestroyWindow();
}

TEST(SwatchPage, SortingKeepsTheSameMaterialsSelected) {
    Page p(0);
    // Added in this order, c, a, b and d take cells 0 to 3. Sorting by id (0 to 3) gives d, a, b,
    // c.
    for (auto [name, id] : {std::pair{"c", 3}, {"a", 1}, {"b", 2}, {"d", 0}}) p.page.AddMaterial(material(name, id));
    p.page.RenderPage();
    p.click(L"0");        // c 3
    p.click(L"Ctrl+2");   // b 2
    p.page.SortMaterials();  // by id: d a b c
    std::vector<std::string> names;
    for (int i = 0; i < p.page.GetMaterialCount(); ++i) names.push_back(p.page.GetMaterialAt(i)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"d", "a", "b", "c"}));
    // The selected c and b move to indexes 3 and 2. The selection is listed in ascending order.
    EXPECT_EQ(p.page.GetSelection(), (std::vector<int>{2, 3}));
    EXPECT_GT(p.stripes_in(3, kSecondStripes), 100) << "the page is drawn again";
}

// On a 101 x 77 page in 3 rows and 4 columns, each cell keeps at least 4 pixels from the client
// edges and from the cell before it in its row. Every pixel inside a cell hits that cell.
TEST(SwatchPage, CellsTileAnOddSizedPageAndEveryPixelOfACellHitsIt) {
    Page p(0, 101, 77);
    p.page.SetPageLayout(3, 4);
    ASSERT_EQ(p.page.GetCellCount(), 12);
    CRect client;
    p.page.GetClientRect(&client);
    CRect previous;
    for (int cell = 0; cell < 12; ++cell) {
        SCOPED_TRACE(cell);
        CRect r;
        p.page.GetCellRect(cell, r);
        ASSERT_FALSE(r.IsRectEmpty());
        EXPECT_GE(r.left, 4);
        EXPECT_GE(r.top, 4);
        EXPECT_LE(r.right, client.right - 4);
        EXPECT_LE(r.bottom, client.bottom - 4);
        if (cell % 4) {
            EXPECT_GE(r.left, previous.right + 4) << "cells of a row do not overlap";
        }
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) ASSERT_EQ(p.page.HitTest(CPoint(x, y)), cell) << x << "," << y;
        previous = r;
    }
    CRect none;
    p.page.GetCellRect(12, none);
    EXPECT_TRUE(none.IsRectEmpty());
    // These points lie in the margins and gaps and hit no cell (-1).
    for (CPoint corner : {CPoint(0, 0), CPoint(100, 76), CPoint(1, 40), CPoint(50, 76)})
        EXPECT_EQ(p.page.HitTest(corner), -1) << corner.x << "," << corner.y;
    // A layout whose cells would be under 5 pixels is refused.
    p.page.SetPageLayout(3, 40);
    // The earlier 4 columns are kept.
    EXPECT_EQ(p.page.GetColumns(), 4);
}

// At 12 pixels wide and 20 columns a cell has no size. So nothing is hit, and RenderPage returns 0
// once a material exists.
TEST(SwatchPage, APageNarrowerThanItsColumnsHasNoCells) {
    Parent parent;
    ASSERT_TRUE(parent.CreateEx(0, L"Owner", L"", WS_VISIBLE, CRect(0, 0, 40, 40), nullptr, 0));
    CMaterialSwatchWnd page;
    page.SetPageLayout(2, 20);  // before the window exists, taken as given
    ASSERT_TRUE(page.CreateEx(0, L"Swatches", L"", WS_VISIBLE | WS_CHILD, CRect(0, 0, 12, 30), &parent, 300));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(page.HitTest(CPoint(x, y)), -1) << x << "," << y;
    page.AddMaterial(material("a", 1));
    EXPECT_EQ(page.RenderPage(), 0) << "no bitmap for a cell of no size";
    page.DestroyWindow();
    parent.DestroyWindow();
}

// ReplaceMaterial changes the data but not the kept pictures. A repaint therefore matches the
// earlier pixels exactly, and only RenderPage draws the new material.
TEST(SwatchPage, RepaintingCopiesTheKeptPicturesAndKeepsTheCurrentContext) {
    Page p(2);
    ASSERT_EQ(p.page.RenderPage(), 1);
    std::vector<COLORREF> before;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) before.push_back(p.pixel(x, y));
    // A red material takes the place of the first one; a repaint shows the kept grey swatch still.
    CMaterialData red = material("red", 9);
    red.diffuse = {1, 0, 0};
    red.ambient = {1, 0, 0};
    ASSERT_EQ(p.page.ReplaceMaterial(0, red), 1);
    // Indexes 5 and -1 are outside the two materials, so 0 is returned and nothing changes.
    EXPECT_EQ(p.page.ReplaceMaterial(5, red), 0);
    // Pumping messages lets WM_PAINT run before the pixels are read again.
    p.page.Invalidate();
    ui::pump_messages();
    std::vector<COLORREF> after;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) after.push_back(p.pixel(x, y));
    EXPECT_TRUE(before == after);
    EXPECT_EQ(p.page.GetMaterialAt(0)->name, "red");
    // The last one too: every other material keeps its place.
    ASSERT_EQ(p.page.ReplaceMaterial(1, material("blue", 10)), 1);
    ASSERT_EQ(p.page.GetMaterialCount(), 2);
    EXPECT_EQ(p.page.GetMaterialAt(0)->name, "red");
    EXPECT_EQ(p.page.GetMaterialAt(1)->name, "blue");
    EXPECT_EQ(p.page.ReplaceMaterial(-1, red), 0);

    // Rendering saves and restores whatever context is current.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(memory.GetSafeHdc(), section);
    PIXELFORMATDESCRIPTOR ask;
    ask.nSize = sizeof ask;
    ask.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
    ASSERT_TRUE(SetPixelFormat(memory.GetSafeHdc(), ChoosePixelFormat(memory.GetSafeHdc(), &ask), &ask));
    HGLRC mine = wglCreateContext(memory.GetSafeHdc());
    ASSERT_TRUE(wglMakeCurrent(memory.GetSafeHdc(), mine));
    ASSERT_EQ(p.page.RenderPage(), 1);
    EXPECT_EQ(wglGetCurrentContext(), mine);
    EXPECT_EQ(wglGetCurrentDC(), memory.GetSafeHdc());
    EXPECT_GT(GetRValue(p.pixel(37, 37)), 100) << "the middle of cell 0, rendered anew: red";
    EXPECT_EQ(GetGValue(p.pixel(37, 37)), 0);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(mine);
    DeleteObject(section);
}

// Runs the host with the probe plug-in and a script that clicks cells in control 300 and saves a
// snapshot, then reads the PNG back through Pillow. The test is skipped when Python cannot import
// PIL.
TEST(SwatchPage, ScriptClicksCellsAndSavesThePage) {
    using namespace render_test;
    if (python("import PIL\nprint('ok')\n").output.find("ok") == std::string::npos)
        GTEST_SKIP() << "python3-pil is not installed (scripts/setup installs it)";
    const fs::path dir = fresh_dir();
    const fs::path png = dir / "page.png";
    // Click 1, then Ctrl+3, then Ctrl+1 leaves only cell 3 selected.
    std::ofstream(dir / "run.scr") << "SWATCHPROBE\n@300:click=1\n@300:click=Ctrl+3\n@300:click=Ctrl+1\n@300:snapshot="
                                   << png.string() << "\n@OK\n";
    // The registry and config point into the fresh directory, and the plug-in path points at the
    // probe. timeout caps the run at 120 seconds.
    const auto run = platform::run_command("CADHOST_REGISTRY='" + (dir / "registry.reg").string() + "' XDG_CONFIG_HOME='" +
                                           (dir / "config").string() + "' CADHOST_PLUGIN_PATH='" PREVIEW_PROBE_DIR
                                           "' timeout 120 '" SUITE_BINARY_DIR "/bin/cadhost' --load preview_probe --script '" +
                                           (dir / "run.scr").string() + "' 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("swatches"), std::string::npos) << "the page is listed as what it is\n" << run.output;
    const auto read = python("from PIL import Image\nim = Image.open('" + png.string() +
                             "').convert('RGB')\nprint(im.size[0], im.size[1])\n"
                             "print(' '.join('%d' % (r | g << 8 | b << 16) for r, g, b in im.getdata()))\n");
    std::istringstream in(read.output);
    int w = 0, h = 0;
    in >> w >> h;
    ASSERT_EQ(w, 150) << read.output.substr(0, 300);
    ASSERT_EQ(h, 150);
    std::vector<COLORREF> pic(static_cast<std::size_t>(w) * h);
    for (COLORREF& c : pic) in >> c;
    // The same page here gives the cells' places; only cell 3 is left selected.
    Page same(0);
    for (int cell = 0; cell < 9; ++cell) {
        CRect r;
        same.page.GetCellRect(cell, r);
        int first = 0, second = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = pic[static_cast<std::size_t>(y) * w + x];
                first += std::count(std::begin(kFirstStripes), std::end(kFirstStripes), c) > 0;
                second += std::count(std::begin(kSecondStripes), std::end(kSecondStripes), c) > 0;
            }
        SCOPED_TRACE(cell);
        // The probe page has four materials. Cells 0 to 2 are unselected, cell 3 is selected, and
        // cells 4 to 8 are empty with no stripes.
        EXPECT_EQ(first > 100, cell < 4 && cell != 3);
        EXPECT_EQ(second > 100, cell == 3);
    }
}

}  // namespace
