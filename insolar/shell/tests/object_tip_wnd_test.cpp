// The cursor tip window: its layout from rows measured in the menu font, its place inside the main
// frame, its one repaint and its picture.
#include "insolar/shell/ui/object_tip_wnd.h"

#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"

#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

// Appends one new TObjInfoUnit per row, in row order. The first test checks what CreateTip does to
// the list's ownership of these pointers.
void fill(TDPtrList<TObjInfoUnit>& list, const Rows& rows) {
    for (const auto& [name, value] : rows) list.Append(new TObjInfoUnit(name.c_str(), value.c_str()));
}

/// Widths and heights measured here, in a memory DC of our own with the menu font.
struct Measure {
    // Maxima over all rows, taken for the name column and the value column separately; the
    // expected tip size is built from these values.
    int name_w = 0, name_h = 0, value_w = 0, value_h = 0;
    explicit Measure(const Rows& rows) {
        NONCLIENTMETRICSW m;
        // SystemParametersInfoW requires cbSize to be set before the call in order to fill the
        // structure.
        m.cbSize = sizeof(m);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0);
        CFont font;
        font.CreateFontIndirect(&m.lfMenuFont);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&font);
        for (const auto& [name, value] : rows) {
            CSize n = dc.GetTextExtent(name), v = dc.GetTextExtent(value);
            name_w = std::max<int>(name_w, n.cx);
            name_h = std::max<int>(name_h, n.cy);
            value_w = std::max<int>(value_w, v.cx);
            value_h = std::max<int>(value_h, v.cy);
        }
    }
};

/// The tip's rectangle in the main frame's client coordinates.
CRect in_frame(CWnd& tip) {
    // Converts screen coordinates into the main frame's client coordinates, so that they compare
    // with the x and y given to CreateTip.
    CRect r;
    tip.GetWindowRect(&r);
    AfxGetMainWnd()->ScreenToClient(&r);
    return r;
}

/// A tip that counts its paints.
class CountingTip : public CObjectTipWnd {
public:
    // Counts WM_PAINT messages: the message map below routes them here first, and then the base
    // class paints as usual.
    int paints = 0;
    afx_msg void OnPaint() {
        ++paints;
        CObjectTipWnd::OnPaint();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CountingTip, CObjectTipWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class ObjectTipWnd : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so in_ and out_ exist before reader_ refers to
    // them, and reader_ exists before scope_ installs it. The empty input gives the script nothing
    // to do, while out_ collects what the tip prints.
    ObjectTipWnd() : reader_(in_, /*terminal=*/false, "tip", &out_), scope_(reader_) {}
    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
};

// Three rows, so that the height formula below is checked with a row count greater than one.
const Rows kRows = {{L"总有效日照", L"2:30"}, {L"DXF类型", L"TEXT"}, {L"图层", L"SUN_SHADOW"}};

TEST_F(ObjectTipWnd, SizeComesFromTheRowsInTheMenuFontAndRowsArePrinted) {
    TDPtrList<TObjInfoUnit> units;
    fill(units, kRows);
    TObjInfoUnit* first = units.Head();
    CObjectTipWnd tip;
    ASSERT_TRUE(tip.CreateTip(units, 100, 200));
    // The list handed in keeps its pointers but no longer owns them.
    EXPECT_EQ(units.owns, 0);
    EXPECT_EQ(units.Head(), first);

    Measure m(kRows);
    EXPECT_EQ(tip.NameWidth(), m.name_w);
    EXPECT_EQ(tip.ValueWidth(), m.value_w);
    int row = std::max(m.name_h, m.value_h);
    CRect r = in_frame(tip);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 200);
    // Width = names + values + 16 pixels of margin and separator. Height = (the taller of the two
    // row heights + 4) per row, plus 4: (row + 4) * 3 + 4 for these three rows.
    EXPECT_EQ(r.Width(), m.name_w + m.value_w + 16);
    EXPECT_EQ(r.Height(), (row + 4) * 3 + 4);
    EXPECT_EQ(tip.GetParent(), AfxGetMainWnd());
    EXPECT_EQ(tip.GetDlgCtrlID(), 0);
    // The tip is created as a visible child of the main frame with control id 0.
    EXPECT_EQ(tip.GetStyle() & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE));
    // The printed text starts with a newline, then gives one "name: value" line per row in list
    // order.
    EXPECT_EQ(out_.str(), "\n总有效日照: 2:30\nDXF类型: TEXT\n图层: SUN_SHADOW\n");   // the tip ends its line
    tip.DestroyWindow();
}

// The tip is pushed back so that it stays inside the frame: left = min(x, frame.right - width),
// and the same holds for the top. Only the value column is capped, at kMaxColumnWidth; the names
// in these cases stay at their measured width.
TEST_F(ObjectTipWnd, StaysInsideTheMainFrameAndCutsLongColumns) {
    CRect frame;
    AfxGetMainWnd()->GetClientRect(&frame);
    struct Case {
        const char* name;
        Rows rows;
        int x, y;
        bool cut;   // the value column is cut to 300 pixels
    };
    const Case cases[] = {
        {"near the lower-right corner", kRows, frame.right - 10, frame.bottom - 5, false},
        {"a 1,000-character value", {{L"日照时段", std::wstring(1000, L'8')}}, 50, 60, true},
        {"both at once", {{L"日照时段", std::wstring(1000, L'时')}}, frame.right - 1, frame.bottom - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<TObjInfoUnit> units;
        fill(units, c.rows);
        Measure m(c.rows);
        CObjectTipWnd tip;
        ASSERT_TRUE(tip.CreateTip(units, c.x, c.y));
        int value_w = c.cut ? CObjectTipWnd::kMaxColumnWidth : m.value_w;
        EXPECT_EQ(tip.ValueWidth(), value_w);
        if (c.cut) {
            // Makes sure that the measured value really exceeds the cap; otherwise a cut case
            // would not exercise the cut.
            EXPECT_GT(m.value_w, CObjectTipWnd::kMaxColumnWidth);
        }
        CRect r = in_frame(tip);
        int width = m.name_w + value_w + 16;
        int height = (std::max(m.name_h, m.value_h) + 4) * static_cast<int>(c.rows.size()) + 4;
        EXPECT_EQ(r.Width(), width);
        EXPECT_EQ(r.Height(), height);
        EXPECT_EQ(r.left, std::min(c.x, frame.right - width));
        EXPECT_EQ(r.top, std::min(c.y, frame.bottom - height));
        EXPECT_LE(r.right, frame.right);
        EXPECT_LE(r.bottom, frame.bottom);
        tip.DestroyWindow();
    }
}

// With no rows, CreateTip fails before making a window and prints nothing, not even the leading
// newline.
TEST_F(ObjectTipWnd, EmptyListMakesNoTip) {
    TDPtrList<TObjInfoUnit> units;
    CObjectTipWnd tip;
    EXPECT_FALSE(tip.CreateTip(units, 10, 10));
    EXPECT_EQ(tip.GetSafeHwnd(), nullptr);
    EXPECT_EQ(out_.str(), "");
}

// The clock is the driver's, not real time. One tick short of kRepaintMs brings no paint; the tick
// at kRepaintMs brings exactly one; ten more periods bring none, because the timer is already
// gone, as KillTimer returning false then confirms.
TEST_F(ObjectTipWnd, TimerRepaintsOnceAndStops) {
    TDPtrList<TObjInfoUnit> units;
    fill(units, kRows);
    CountingTip tip;
    ASSERT_TRUE(tip.CreateTip(units, 10, 10));
    ui::pump_messages();
    int first = tip.paints;
    ui::advance_clock(CObjectTipWnd::kRepaintMs - 1);
    ui::pump_messages();
    EXPECT_EQ(tip.paints, first);
    ui::advance_clock(1);
    ui::pump_messages();
    EXPECT_EQ(tip.paints, first + 1);
    ui::advance_clock(10 * CObjectTipWnd::kRepaintMs);
    ui::pump_messages();
    EXPECT_EQ(tip.paints, first + 1);
    EXPECT_FALSE(tip.KillTimer(CObjectTipWnd::kRepaintTimer));   // already gone
    tip.DestroyWindow();

    // Releases up to 16.11 start no timer.
    TPushValue<double> old_release(VskGeLib::g_nAcadVer, 16.11);
    TDPtrList<TObjInfoUnit> again;
    fill(again, kRows);
    CountingTip plain;
    ASSERT_TRUE(plain.CreateTip(again, 10, 10));
    EXPECT_FALSE(plain.KillTimer(CObjectTipWnd::kRepaintTimer));
    plain.DestroyWindow();
}

TEST_F(ObjectTipWnd, PictureShowsRightAlignedNamesAndTheDottedSeparator) {
    const Rows rows = {{L"W", L"value"}, {L"最长有效连照", L"1:05"}};
    TDPtrList<TObjInfoUnit> units;
    fill(units, rows);
    CObjectTipWnd tip;
    ASSERT_TRUE(tip.CreateTip(units, 30, 30));
    CBitmap picture;
    ui::window_snapshot(tip, picture);
    // The picture is also written as a PNG, and a failed write fails the test.
    auto dir = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "object-tip";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(ui::gdi::write_png(picture, (dir / "tip.png").string()));

    const int nw = tip.NameWidth(), row = tip.RowHeight();
    ASSERT_EQ(picture.width, nw + tip.ValueWidth() + 16);
    // Two rows here: (row + 4) * 2 + 4.
    ASSERT_EQ(picture.height, (row + 4) * 2 + 4);
    // Pixels are stored row-major with a stride of width; the mask drops the top byte, so only the
    // RGB bits are compared.
    auto px = [&](int x, int y) { return picture.pixels[static_cast<size_t>(y) * picture.width + x] & 0xFFFFFF; };
    const std::uint32_t black = 0, back_rgb = GetSysColor(COLOR_INFOBK);
    // GetSysColor returns 0x00BBGGRR while the pixels hold 0x00RRGGBB, so red and blue are
    // swapped: 0x00E1FFFF becomes 0x00FFFFE1.
    const std::uint32_t back = ((back_rgb & 0xFF) << 16) | (back_rgb & 0xFF00) | ((back_rgb >> 16) & 0xFF);
    EXPECT_EQ(px(0, 0), black);                                   // the frame
    EXPECT_EQ(px(picture.width - 1, picture.height - 1), black);
    EXPECT_EQ(px(2, 2), back);                                    // the tooltip background
    // The separator at nameW + 8: dots, black and background in turn.
    int dark = 0, light = 0;
    // Scans column nw + 8 without the top and bottom frame rows. Dots alternating with background
    // give about half of each, so each count must exceed a quarter of the height.
    for (int y = 1; y < picture.height - 1; ++y) (px(nw + 8, y) == black ? dark : light) += 1;
    EXPECT_GT(dark, picture.height / 4);
    EXPECT_GT(light, picture.height / 4);
    // Background on both sides of the separator shows that it is one pixel wide.
    EXPECT_EQ(px(nw + 7, picture.height / 2), back);
    EXPECT_EQ(px(nw + 9, picture.height / 2), back);
    // Names end at nameW + 4: the short name's ink lies at the right of its column.
    auto ink_columns = [&](int top, int x0, int x1) {
        // With no ink in the band, the result stays (x1, x0 - 1), an empty span that fails the GT
        // and LT checks below.
        int lo = x1, hi = x0 - 1;
        for (int y = top; y < top + row; ++y)
            for (int x = x0; x < x1; ++x)
                if (px(x, y) != back) { lo = std::min(lo, x); hi = std::max(hi, x); }
        return std::pair{lo, hi};
    };
    // The first row starts at y = 4 and each row takes row + 4 pixels, so the second row starts at
    // 4 + row + 4.
    auto [short_lo, short_hi] = ink_columns(4, 4, nw + 4);
    auto [long_lo, long_hi] = ink_columns(4 + row + 4, 4, nw + 4);
    // The one-letter name starts right of the middle of its column and ends within 3 pixels of nw
    // + 4. The longest name, which sets nw, spans the column from within 3 pixels of x = 4.
    EXPECT_GT(short_lo, 4 + nw / 2);
    EXPECT_GE(short_hi, nw + 4 - 3);
    EXPECT_LT(long_lo, 4 + 3);
    EXPECT_GE(long_hi, nw + 4 - 3);
    // Values start at nameW + 12.
    auto [value_lo, value_hi] = ink_columns(4, nw + 9, picture.width - 1);
    EXPECT_GE(value_lo, nw + 12);
    EXPECT_LT(value_lo, nw + 12 + 3);
    (void)value_hi;
    tip.DestroyWindow();
}

}  // namespace
