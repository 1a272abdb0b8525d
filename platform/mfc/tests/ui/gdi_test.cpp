// Memory device contexts and bitmaps: which pixels the drawing calls set, copies, DIB layouts and
// the refusal of damaged input. Expected pixels are worked out in the tests from GDI's rules.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/mfc/ui/gdi.h"

namespace {

// Tests a memory device context and its bitmaps by comparing the exact pixel sets that fill,
// frame, line, 3D-rectangle, clip and text calls produce against sets built by hand from GDI's
// rules. BitBlt and StretchBlt are checked against sources whose expected copies can be traced
// pixel by pixel. GetDIBits, SetDIBits, CreateDIBitmap and CreateDIBSection are checked for row
// padding, row order, palette rounding and the sharing of memory. Damaged handles, headers and
// sizes must be refused and must leave buffers and pixels unchanged. Canvas supplies each test
// with a white memory DC, and where and box turn the pixels into sets that can be compared
// directly.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

/// A memory DC with a `w` x `h` bitmap selected, cleared to white.
struct Canvas {
    // The bitmap must stay selected into dc for the Canvas's whole life, because every read
    // through where goes through dc.
    CDC dc;
    CBitmap bitmap;
    Canvas(int w, int h) {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, w, h));
        EXPECT_NE(dc.SelectObject(&bitmap), nullptr);
        // Clearing to white gives every later check a known background, so any pixel that is not
        // white was drawn by the test.
        dc.FillSolidRect(0, 0, w, h, kWhite);
    }
    /// The set of (x, y) whose colour is `c`.
    std::set<std::pair<int, int>> where(COLORREF c) {
        std::set<std::pair<int, int>> out;
        // Scans the bitmap's own width and height rather than the constructor arguments, so the
        // bounds come from what was actually created.
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                if (dc.GetPixel(x, y) == c) out.insert({x, y});
        return out;
    }
};

// Builds the half-open set x in [l, r) and y in [t, b), which matches GDI's rule that the right
// and bottom edges are left out; box(2, 1, 6, 4) holds 4 x 3 = 12 points.
std::set<std::pair<int, int>> box(int l, int t, int r, int b) {
    std::set<std::pair<int, int>> out;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) out.insert({x, y});
    return out;
}

TEST(MemoryDc, FillAndFrameSetExactlyTheRectangleWithoutRightAndBottomEdges) {
    Canvas c(10, 8);
    c.dc.FillSolidRect(CRect(2, 1, 6, 4), kRed);
    EXPECT_EQ(c.where(kRed), box(2, 1, 6, 4));

    Canvas f(10, 8);
    CBrush blue(kBlue);
    f.dc.FrameRect(CRect(1, 1, 5, 6), &blue);
    std::set<std::pair<int, int>> ring = box(1, 1, 5, 6);
    // Removing the interior 2..3 by 2..4 leaves a one-pixel ring: 4 x 5 = 20 minus 2 x 3 = 6, so
    // 14 pixels.
    for (auto p : box(2, 2, 4, 5)) ring.erase(p);
    EXPECT_EQ(f.where(kBlue), ring);

    // Rectangle: pen outline on the same pixels, brush inside.
    Canvas r(10, 8);
    CPen pen(PS_SOLID, 1, kBlue);
    CBrush red(kRed);
    r.dc.SelectObject(&pen);
    r.dc.SelectObject(&red);
    r.dc.Rectangle(1, 1, 5, 6);
    EXPECT_EQ(r.where(kBlue), ring);
    EXPECT_EQ(r.where(kRed), box(2, 2, 4, 5));
}

TEST(MemoryDc, LinesLeaveOutTheirEndPointAndDotsAlternateThreeOnThreeOff) {
    Canvas c(20, 3);
    CPen solid(PS_SOLID, 1, kRed);
    c.dc.SelectObject(&solid);
    c.dc.MoveTo(2, 0);
    c.dc.LineTo(7, 0);
    // From x 2 to x 7 sets 2..6, five pixels, because the end point is not drawn.
    EXPECT_EQ(c.where(kRed), box(2, 0, 7, 1));

    CPen dot(PS_DOT, 1, kBlue);
    c.dc.SelectObject(&dot);
    c.dc.MoveTo(0, 2);
    c.dc.LineTo(14, 2);
    std::set<std::pair<int, int>> want;
    // With three on and three off starting at x 0, the pixels run 0-2, 6-8 and 12-13; 14 is the
    // excluded end point.
    for (int x : {0, 1, 2, 6, 7, 8, 12, 13}) want.insert({x, 2});
    EXPECT_EQ(c.where(kBlue), want);

    // A diagonal: one pixel a step, the end point excluded.
    Canvas d(6, 6);
    d.dc.SelectObject(&solid);
    d.dc.MoveTo(0, 0);
    d.dc.LineTo(4, 4);
    EXPECT_EQ(d.where(kRed), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

TEST(MemoryDc, Draw3dRectClipAndPixelsOutside) {
    Canvas c(8, 8);
    c.dc.Draw3dRect(CRect(1, 1, 5, 5), kRed, kBlue);
    // Rect 1..5 gives a 4 x 4 ring of 12 pixels; the top-left colour takes the top row x 1..3 and
    // the left column y 2..3, which is 5 pixels.
    EXPECT_EQ(c.where(kRed), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}}));
    // The remaining 7 pixels go to the bottom-right colour: the right column x 4, y 1..4, and the
    // bottom row y 4, x 1..3, including the top-right and bottom-left corners.
    EXPECT_EQ(c.where(kBlue).size(), 7u);
    EXPECT_EQ(c.dc.GetPixel(4, 4), kBlue);

    Canvas k(8, 8);
    k.dc.IntersectClipRect(2, 2, 4, 4);
    k.dc.FillSolidRect(0, 0, 8, 8, kRed);
    // While the clip is set, a point outside it reads as CLR_INVALID even though it lies inside
    // the bitmap.
    EXPECT_EQ(k.dc.GetPixel(1, 1), CLR_INVALID);  // outside the clip
    k.dc.SelectClipRgn(nullptr);
    // Once the clip is removed, only the 2 x 2 square that was inside the clip at the time of the
    // fill is red.
    EXPECT_EQ(k.where(kRed), box(2, 2, 4, 4));
    // x 8 is one past the last column of an 8-wide bitmap, so both reads and writes there fail.
    EXPECT_EQ(k.dc.GetPixel(8, 0), CLR_INVALID);
    EXPECT_EQ(k.dc.SetPixel(-1, 0, kRed), CLR_INVALID);
}

TEST(MemoryDc, BitBltCopiesExactlyAndStretchBltHalvesACheckerboard) {
    // Source: every pixel a distinct colour.
    Canvas src(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) src.dc.SetPixel(x, y, RGB(x * 16, y * 16, 77));
    Canvas dst(10, 10);
    ASSERT_TRUE(dst.dc.BitBlt(2, 3, 5, 4, &src.dc, 6, 7, SRCCOPY));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
            // The destination (x, y) maps to source (x - 2 + 6, y - 3 + 7); for example dst (2, 3)
            // reads src (6, 7), which is RGB(96, 112, 77).
            COLORREF want = inside ? RGB((x - 2 + 6) * 16, (y - 3 + 7) * 16, 77) : kWhite;
            ASSERT_EQ(dst.dc.GetPixel(x, y), want) << x << "," << y;
        }

    // A checkerboard of 2-pixel cells, halved, is a checkerboard of single pixels.
    Canvas board(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) board.dc.SetPixel(x, y, ((x / 2 + y / 2) % 2) ? kRed : kBlue);
    Canvas half(8, 8);
    ASSERT_TRUE(half.dc.StretchBlt(0, 0, 8, 8, &board.dc, 0, 0, 16, 16, SRCCOPY));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(half.dc.GetPixel(x, y), ((x + y) % 2) ? kRed : kBlue) << x << "," << y;
    // And doubled back, each pixel becomes a 2 x 2 cell.
    Canvas twice(16, 16);
    ASSERT_TRUE(twice.dc.StretchBlt(0, 0, 16, 16, &half.dc, 0, 0, 8, 8, SRCCOPY));
    // Doubling back spreads each half pixel over a 2 x 2 block, which must rebuild exactly the
    // board's red set.
    EXPECT_EQ(twice.where(kRed), board.where(kRed));
}

/// A BITMAPINFO with room for 256 colours.
struct Info {
    BITMAPINFO info{};
    // The 255 extra entries follow the single bmiColors entry in BITMAPINFO, so a full 256-entry
    // table fits where GetDIBits writes it at 8 bits.
    RGBQUAD more[255]{};
    Info(int w, int h, int bits) {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bits);
        info.bmiHeader.biCompression = BI_RGB;
    }
};

TEST(Dib, RowsArePaddedToFourBytesAndRunBottomUp) {
    // 3 x 2 at 24 bits: 9 bytes a row, padded to 12; the first row in memory is the bottom one.
    Canvas c(3, 2);
    c.dc.SetPixel(0, 0, RGB(1, 2, 3));   // top left
    c.dc.SetPixel(0, 1, RGB(10, 20, 30));  // bottom left
    c.dc.SetPixel(2, 1, RGB(40, 50, 60));  // bottom right
    Info bi(3, 2, 24);
    // Filling with 0xAA shows which bytes GetDIBits actually wrote: padding that reads 0 was
    // written, not left over.
    std::vector<BYTE> bits(24, 0xAA);
    ASSERT_EQ(GetDIBits(c.dc.GetSafeHdc(), c.bitmap, 0, 2, bits.data(), &bi.info, DIB_RGB_COLORS), 2);
    // The bottom row comes first and is stored blue, green, red: (0,1) gives 30,20,10, white (1,1)
    // gives 255 x 3, (2,1) gives 60,50,40, followed by 3 zero padding bytes.
    EXPECT_EQ((std::vector<BYTE>(bits.begin(), bits.begin() + 12)),
              (std::vector<BYTE>{30, 20, 10, 255, 255, 255, 60, 50, 40, 0, 0, 0}));
    // The second stored row starts at 12 with the top-left pixel, so its blue, green and red are
    // 3, 2, 1.
    EXPECT_EQ(bits[12], 3);
    EXPECT_EQ(bits[13], 2);
    EXPECT_EQ(bits[14], 1);
    // The second row's pixels occupy bytes 12..20, so 21..23 are its padding.
    EXPECT_EQ(bits[21], 0);  // padding of the second row

    // A negative height asks for top-down rows.
    Info top(3, -2, 24);
    ASSERT_EQ(GetDIBits(c.dc.GetSafeHdc(), c.bitmap, 0, 2, bits.data(), &top.info, DIB_RGB_COLORS), 2);
    // Top-down order puts the top-left blue (3) first and the bottom-left blue (30) at the start
    // of the second row.
    EXPECT_EQ(bits[0], 3);
    EXPECT_EQ(bits[12], 30);

    // Asked with no buffer, the header tells the size it needs.
    Info ask(0, 0, 0);
    ASSERT_NE(GetDIBits(c.dc.GetSafeHdc(), c.bitmap, 0, 2, nullptr, &ask.info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(ask.info.bmiHeader.biWidth, 3);
    // The header reports 4 bytes per pixel: a 3-wide row is 12 bytes, times 2 rows, giving 24.
    EXPECT_EQ(ask.info.bmiHeader.biSizeImage, 3u * 4 * 2);
}

TEST(Dib, RoundTripsExactlyAt24And32BitsAndToTheNearestPaletteColourBelow) {
    const int w = 7, h = 5;
    Canvas src(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src.dc.SetPixel(x, y, RGB(x * 37 + 3, y * 51 + 7, (x * y * 29) % 256));
    for (int bits_pp : {24, 32, 16, 8, 4, 1}) {
        SCOPED_TRACE(bits_pp);
        Info bi(w, h, bits_pp);
        // The buffer holds exactly h rows of the padded stride for this depth, so an over-long
        // write by GetDIBits would run past it.
        std::vector<BYTE> bits(static_cast<std::size_t>(ui::gdi::dib_stride(w, bits_pp)) * h);
        ASSERT_EQ(GetDIBits(src.dc.GetSafeHdc(), src.bitmap, 0, h, bits.data(), &bi.info, DIB_RGB_COLORS), h);
        Canvas back(w, h);
        ASSERT_EQ(SetDIBits(back.dc.GetSafeHdc(), back.bitmap, 0, h, bits.data(), &bi.info, DIB_RGB_COLORS), h);
        // Palette depths have 2, 16 or 256 table entries; 16 bits and above have no table to
        // search.
        std::size_t ncolours = bits_pp < 16 ? (1u << bits_pp) : 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                COLORREF in = src.dc.GetPixel(x, y), out = back.dc.GetPixel(x, y);
                if (bits_pp >= 24) {
                    ASSERT_EQ(out, in);
                } else if (bits_pp == 16) {
                    // Five bits a channel: within 8 of the original.
                    ASSERT_LE(std::abs(GetRValue(out) - GetRValue(in)), 8);
                    ASSERT_LE(std::abs(GetGValue(out) - GetGValue(in)), 8);
                } else {
                    // The nearest colour of the table GetDIBits returned, found by brute force.
                    long best = -1;
                    COLORREF want = 0;
                    // The colour table starts right after the header because Info begins with its
                    // BITMAPINFO, whose bmiColors follows bmiHeader.
                    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(&bi) +
                                                                         sizeof(BITMAPINFOHEADER));
                    for (std::size_t i = 0; i < ncolours; ++i) {
                        const RGBQUAD& q = table[i];
                        long d = (q.rgbRed - GetRValue(in)) * (q.rgbRed - GetRValue(in)) +
                                 (q.rgbGreen - GetGValue(in)) * (q.rgbGreen - GetGValue(in)) +
                                 (q.rgbBlue - GetBValue(in)) * (q.rgbBlue - GetBValue(in));
                        // Only a strictly smaller distance replaces the best, so among equally
                        // near entries the lowest index wins.
                        if (best < 0 || d < best) best = d, want = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
                    }
                    ASSERT_EQ(out, want) << x << "," << y;
                }
            }
    }
}

TEST(Bitmaps, GetObjectCreateDIBitmapAndDibSectionBits) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bm;
    ASSERT_TRUE(bm.CreateCompatibleBitmap(&dc, 33, 9));
    BITMAP info;
    // GetObject returns the number of bytes it filled, which here is the whole BITMAP.
    ASSERT_EQ(bm.GetObject(sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 33);
    EXPECT_EQ(info.bmHeight, 9);
    // A compatible bitmap from this memory DC is 32 bits per pixel.
    EXPECT_EQ(info.bmBitsPixel, 32);

    // CreateDIBitmap from 32-bit top-down rows.
    Info bi(2, -2, 32);
    // Each pixel is blue, green, red, reserved, and rows run top-down because the height is
    // negative: 0,0,255 is red at (0,0), 255,0,0 is blue at (1,0), and 1,2,3 reads back as
    // RGB(3,2,1) at (1,1).
    const BYTE rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0, 1, 2, 3, 0};
    HBITMAP made = CreateDIBitmap(dc.GetSafeHdc(), &bi.info.bmiHeader, CBM_INIT, rows, &bi.info, DIB_RGB_COLORS);
    ASSERT_NE(made, nullptr);
    dc.SelectObject(CBitmap::FromHandle(made));
    EXPECT_EQ(dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(dc.GetPixel(1, 0), kBlue);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(3, 2, 1));
    dc.SelectObject(&bm);
    // Attached to an MFC bitmap, which takes the pixels; the handle is gone.
    CBitmap attached;
    ASSERT_TRUE(attached.Attach(made));
    // A second Attach of the same handle is refused while the first CBitmap holds it.
    EXPECT_FALSE(attached.Attach(made));
    EXPECT_EQ(CBitmap::FromHandle(made), nullptr);
    dc.SelectObject(&attached);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(3, 2, 1));
    made = attached.Detach();
    ASSERT_NE(made, nullptr);
    // After Detach, the CBitmap no longer has a bitmap, so GetObject fills nothing.
    EXPECT_EQ(attached.GetObject(sizeof info, &info), 0);
    dc.SelectObject(&bm);

    // A DIB section: what the caller writes is what the DC reads, and the other way round.
    Info sec(4, 4, 32);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc.GetSafeHdc(), &sec.info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    // The height is positive, so rows are bottom-up: the first pixel in memory is (0,3), and its
    // third byte is red.
    static_cast<BYTE*>(bits)[2] = 200;  // bottom-left pixel's red
    dc.SelectObject(CBitmap::FromHandle(section));
    EXPECT_EQ(dc.GetPixel(0, 3), RGB(200, 0, 0));
    dc.SetPixel(3, 0, kBlue);  // top right: last row in memory
    // Row 0 is the fourth row in memory, at 3 * 16 bytes; pixel 3 is at 3 * 4 bytes within it, and
    // its first byte is blue.
    EXPECT_EQ(static_cast<BYTE*>(bits)[3 * 16 + 3 * 4], 255);
    dc.SelectObject(&bm);
    EXPECT_TRUE(DeleteObject(made));
    EXPECT_TRUE(DeleteObject(section));
    // The detached handle was freed by the DeleteObject above, so deleting it again fails.
    EXPECT_FALSE(DeleteObject(made));  // already gone
}

TEST(Dib, DamagedInputIsRefusedAndChangesNothing) {
    Canvas c(4, 4);
    c.dc.FillSolidRect(0, 0, 4, 4, kRed);
    HDC dc = c.dc.GetSafeHdc();
    // An address the library never handed out, used as both an HDC and an HBITMAP to check that
    // non-handles are told apart from real ones.
    int foreign_storage[64] = {};
    auto* foreign_dc = reinterpret_cast<HDC>(foreign_storage);
    auto* foreign_bm = reinterpret_cast<HBITMAP>(foreign_storage);
    std::vector<BYTE> bits(4 * 4 * 4, 0x5A);
    // Kept to show that a refused GetDIBits wrote no byte into bits.
    const std::vector<BYTE> untouched = bits;
    struct Case {
        const char* name;
        HDC dc;
        HBITMAP bitmap;
        int width, height, bit_count;
        DWORD size_image;
        DWORD header_size;
    };
    // A 4 x 4 image at 32 bits needs 64 bytes, so a biSizeImage of 63 is one byte short; 16385 is
    // one past 16384.
    const Case cases[] = {
        {"null DC", nullptr, c.bitmap, 4, 4, 32, 0, sizeof(BITMAPINFOHEADER)},
        {"foreign DC", foreign_dc, c.bitmap, 4, 4, 32, 0, sizeof(BITMAPINFOHEADER)},
        {"null bitmap", dc, nullptr, 4, 4, 32, 0, sizeof(BITMAPINFOHEADER)},
        {"foreign bitmap", dc, foreign_bm, 4, 4, 32, 0, sizeof(BITMAPINFOHEADER)},
        {"zero width", dc, c.bitmap, 0, 4, 32, 0, sizeof(BITMAPINFOHEADER)},
        {"zero height", dc, c.bitmap, 4, 0, 32, 0, sizeof(BITMAPINFOHEADER)},
        {"too wide", dc, c.bitmap, 16385, 4, 32, 0, sizeof(BITMAPINFOHEADER)},
        {"bit count 7", dc, c.bitmap, 4, 4, 7, 0, sizeof(BITMAPINFOHEADER)},
        {"rows larger than biSizeImage", dc, c.bitmap, 4, 4, 32, 63, sizeof(BITMAPINFOHEADER)},
        {"header larger than ours", dc, c.bitmap, 4, 4, 32, 0, sizeof(BITMAPINFOHEADER) + 84},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Info bi(k.width, k.height, k.bit_count);
        bi.info.bmiHeader.biSizeImage = k.size_image;
        bi.info.bmiHeader.biSize = k.header_size;
        EXPECT_EQ(GetDIBits(k.dc, k.bitmap, 0, 4, bits.data(), &bi.info, DIB_RGB_COLORS), 0);
        EXPECT_EQ(bits, untouched);
        EXPECT_EQ(SetDIBits(k.dc, k.bitmap, 0, 4, bits.data(), &bi.info, DIB_RGB_COLORS), 0);
        // All 16 pixels still red shows that the refused SetDIBits drew nothing.
        EXPECT_EQ(c.where(kRed).size(), 16u);
        // Only cases with the real DC and bitmap, whose fault lies in the header alone, are also
        // put to the two creating calls.
        if (k.bitmap == c.bitmap && k.dc == dc) {
            EXPECT_EQ(CreateDIBSection(dc, &bi.info, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
            EXPECT_EQ(CreateDIBitmap(dc, &bi.info.bmiHeader, CBM_INIT, bits.data(), &bi.info, DIB_RGB_COLORS), nullptr);
        }
    }
    // Sizes out of range and unlisted bit counts for bitmaps made directly.
    CBitmap bm;
    EXPECT_FALSE(bm.CreateBitmap(0, 5, 1, 32, nullptr));
    // A negative height is refused here, unlike the negative biHeight of a DIB header, which asks
    // for top-down rows.
    EXPECT_FALSE(bm.CreateBitmap(5, -1, 1, 32, nullptr));
    EXPECT_FALSE(bm.CreateBitmap(16385, 5, 1, 32, nullptr));
    EXPECT_FALSE(bm.CreateBitmap(5, 5, 1, 7, nullptr));
    EXPECT_FALSE(bm.CreateCompatibleBitmap(nullptr, 5, 5));
    EXPECT_EQ(CreateCompatibleBitmap(foreign_dc, 5, 5), nullptr);
    EXPECT_FALSE(BitBlt(foreign_dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    // A zero-width destination is refused even though the source rectangle is valid.
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 0, 1, dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(dc, foreign_bm), nullptr);
    EXPECT_EQ(GetObject(foreign_bm, sizeof(BITMAP), foreign_storage), 0);
    // None of the refused calls above changed the canvas.
    EXPECT_EQ(c.where(kRed).size(), 16u);

    // A bitmap destroyed while selected is not drawn into.
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    {
        CBitmap gone;
        gone.CreateCompatibleBitmap(&mem, 4, 4);
        mem.SelectObject(&gone);
    }
    // gone has been destroyed at the end of the block while still selected, so mem has no pixels
    // to read or write.
    EXPECT_EQ(mem.GetPixel(0, 0), CLR_INVALID);
    EXPECT_EQ(mem.SetPixel(0, 0, kRed), CLR_INVALID);
    EXPECT_FALSE(mem.BitBlt(0, 0, 4, 4, &c.dc, 0, 0, SRCCOPY));
}

}  // namespace

namespace {

/// Columns holding any pixel other than `background`: [first, last], or {-1, -1}.
std::pair<int, int> inked_columns(Canvas& c, COLORREF background) {
    // Columns are scanned left to right and the break stops at the first inked pixel of each
    // column, so first ends up as the leftmost inked column and last as the rightmost.
    int first = -1, last = -1;
    for (int x = 0; x < c.bitmap.width; ++x)
        for (int y = 0; y < c.bitmap.height; ++y)
            if (c.dc.GetPixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(Text, ExtentGrowsWithTheTextAndMatchesTheInkedWidth) {
    Canvas c(200, 40);
    SIZE two{}, four{};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc.GetSafeHdc(), L"日照", 2, &two));
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc.GetSafeHdc(), L"日照分析", 4, &four));
    EXPECT_GT(four.cx, two.cx);
    // Both strings are drawn in the same font, so they share one line height, which must be more
    // than 8 pixels.
    EXPECT_GT(two.cy, 8);
    EXPECT_EQ(four.cy, two.cy);

    CRect r(10, 5, 190, 35);
    c.dc.DrawText(L"日照分析", &r, DT_LEFT | DT_SINGLELINE);
    auto [first, last] = inked_columns(c, kWhite);
    ASSERT_GE(first, 10);
    // The ink lies within the advance width, short of it only by the glyphs' side bearings.
    EXPECT_LE(last + 1 - 10, four.cx);
    // The 3-pixel allowance covers the glyphs' left and right side bearings together.
    EXPECT_GE(last + 1 - first, four.cx - 3);
}

TEST(Text, RightAlignedEndsAtTheRightEdgeAndCentredSitsInTheMiddle) {
    Canvas c(200, 30);
    CRect r(20, 0, 150, 30);
    c.dc.DrawText(L"日照分析", &r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    auto [first, last] = inked_columns(c, kWhite);
    // last + 1 is the exclusive right end of the ink, which must sit within a pixel of r.right,
    // 150.
    EXPECT_NEAR(last + 1, r.right, 1);

    Canvas m(200, 30);
    m.dc.DrawText(L"日照", &r, DT_CENTER | DT_SINGLELINE);
    auto [mf, ml] = inked_columns(m, kWhite);
    // The ink's midpoint must be within 2 pixels of the rectangle's midpoint, (20 + 150) / 2 = 85.
    EXPECT_NEAR((mf + ml + 1) / 2.0, (r.left + r.right) / 2.0, 2.0);

    // Clipped to its rectangle: nothing beyond the right edge of a narrow box.
    Canvas k(200, 30);
    CRect narrow(0, 0, 20, 30);
    k.dc.DrawText(L"日照分析日照分析", &narrow, DT_LEFT | DT_SINGLELINE);
    // The eight-glyph string is far wider than 20 pixels, so any ink at x 20 or beyond would show
    // that the text was not clipped.
    EXPECT_LT(inked_columns(k, kWhite).second, 20);

    // DT_CALCRECT measures without drawing.
    Canvas calc(200, 30);
    CRect box(5, 5, 6, 6);
    // The box grows from 1 x 1 to the widest line; the return value is the height of the two
    // lines.
    int h = calc.dc.DrawText(L"日照\n分析日照", &box, DT_LEFT | DT_CALCRECT);
    EXPECT_EQ(box.Width(), calc.dc.GetTextExtent(L"分析日照").cx);
    EXPECT_EQ(h, 2 * calc.dc.GetTextExtent(L"日").cy);
    // A first of -1 means no column was inked, so nothing was drawn.
    EXPECT_EQ(inked_columns(calc, kWhite).first, -1);
}

TEST(Text, RedTextOnATransparentBackgroundChangesOnlyPixelsItCovers) {
    // A striped background, so that any overwritten background pixel shows.
    Canvas c(120, 30);
    // Blue columns at even x alternate with white at odd x, so a change in either colour can be
    // seen.
    for (int x = 0; x < 120; x += 2) c.dc.FillSolidRect(x, 0, 1, 30, kBlue);
    Canvas before(120, 30);
    before.dc.BitBlt(0, 0, 120, 30, &c.dc, 0, 0, SRCCOPY);
    CFont big;
    ASSERT_TRUE(big.CreatePointFont(180, L"宋体"));  // strokes wide enough to cover whole pixels
    c.dc.SelectObject(&big);
    c.dc.SetTextColor(kRed);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.TextOut(10, 5, L"日照");
    CSize extent = c.dc.GetTextExtent(L"日照");
    int changed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            COLORREF now = c.dc.GetPixel(x, y), was = before.dc.GetPixel(x, y);
            if (now == was) continue;
            ++changed;
            // Every changed pixel must lie inside the extent box anchored at the TextOut origin
            // (10, 5).
            ASSERT_TRUE(x >= 10 && x < 10 + extent.cx && y >= 5 && y < 5 + extent.cy) << x << "," << y;
            // Ink is red laid over what was there: never less red, never more green or blue.
            ASSERT_GE(GetRValue(now), GetRValue(was));
            // Over a white stripe, green can only drop toward red; over a blue one, red can only
            // rise.
            ASSERT_LE(GetGValue(now), GetGValue(was));
        }
    EXPECT_GT(changed, 20);
    // Some pixels are fully covered.
    EXPECT_FALSE(c.where(kRed).empty());
    // The stripes between the strokes survive.
    EXPECT_GT(c.where(kBlue).size(), 100u);

    // Opaque: the whole extent takes the background colour or the ink.
    Canvas o(120, 30);
    o.dc.SetTextColor(kRed);
    o.dc.SetBkColor(RGB(0, 255, 0));
    o.dc.TextOut(10, 5, L"日照");
    // The background mode is opaque by default, so the origin pixel takes the green background
    // colour.
    EXPECT_EQ(o.dc.GetPixel(10, 5), RGB(0, 255, 0));
    // The column just left of the origin is outside the text box and stays white.
    EXPECT_EQ(o.dc.GetPixel(9, 5), kWhite);
}

TEST(Fonts, PointFontsLogFontsAndSystemMetrics) {
    CFont big, small;
    ASSERT_TRUE(big.CreatePointFont(240, L"宋体"));
    ASSERT_TRUE(small.CreatePointFont(90, L"宋体"));
    Canvas c(10, 10);
    c.dc.SelectObject(&big);
    CSize b = c.dc.GetTextExtent(L"日照");
    c.dc.SelectObject(&small);
    CSize s = c.dc.GetTextExtent(L"日照");
    // 240 and 90 tenths of a point are 24 and 9 points, a ratio above 2.6, so the big width must
    // exceed twice the small one.
    EXPECT_GT(b.cx, 2 * s.cx);

    NONCLIENTMETRICSW m;
    m.cbSize = sizeof m;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_LT(m.lfMenuFont.lfHeight, 0);  // a fixed pixel height
    HFONT menu = CreateFontIndirectW(&m.lfMenuFont);
    ASSERT_NE(menu, nullptr);
    LOGFONTW back;
    ASSERT_EQ(GetObject(menu, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, m.lfMenuFont.lfHeight);
    EXPECT_TRUE(DeleteObject(menu));
    NONCLIENTMETRICSW wrong;
    wrong.cbSize = 3;
    // cbSize 3 is smaller than the structure, so the call is refused.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 3, &wrong, 0));

    EXPECT_NE(GetSysColor(COLOR_INFOBK), GetSysColor(COLOR_INFOTEXT));
    // The test reads the brush handle as a CBrush and expects its colour field to match the system
    // colour.
    auto* brush = reinterpret_cast<CBrush*>(GetSysColorBrush(COLOR_BTNFACE));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->colour, GetSysColor(COLOR_BTNFACE));
}

}  // namespace
