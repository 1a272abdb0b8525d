// The graphics preview control: where its view puts a block's lines in its picture (worked out
// here from the field and the picture's size), a view turned about its target, blocks that do not
// open, and previews of no size.
#include "nexkit/gs_preview.h"

#include <gtest/gtest.h>

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/gdi.h"

namespace {

/// A block holding one red line from `from` to `to`.
AcDbObjectId red_line_block(AcDbDatabase& db, const AcGePoint3d& from, const AcGePoint3d& to) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db.getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* block = new AcDbBlockTableRecord();
    block->setName(L"*U");
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, block), Acad::eOk);
    table->close();
    auto* line = new AcDbLine(from, to);
    line->setColorIndex(1);
    EXPECT_EQ(block->appendAcDbEntity(line), Acad::eOk);
    line->close();
    block->close();
    return id;
}

bool reddish(COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) < 150 && GetBValue(c) < 150; }
bool white(COLORREF c) { return GetRValue(c) > 240 && GetGValue(c) > 240 && GetBValue(c) > 240; }

/// Whether the 3 x 3 pixels about (x, y) hold a reddish one.
bool red_near(CDC& dc, int x, int y) {
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            if (reddish(dc.GetPixel(x + i, y + j))) return true;
    return false;
}

struct Preview {
    explicit Preview(const CRect& rect) {
        EXPECT_TRUE(parent.CreateEx(0, L"Parent", L"", WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        EXPECT_TRUE(preview.Create(L"", WS_VISIBLE | WS_CHILD, rect, &parent, 1280));
    }
    ~Preview() { parent.DestroyWindow(); }
    CWnd parent;
    CGsPreviewCtrl preview{6};
};

TEST(GsPreview, TheViewFitsItsFieldIntoThePictureAboutItsTarget) {
    AcDbDatabase db;
    // A horizontal line 80 long through the target, and the field 100 x 100 in a 200 x 100
    // picture: the height is the tighter fit, one pixel a unit, the line from x 60 to 140 at y 50.
    const AcDbObjectId block = red_line_block(db, AcGePoint3d(-40, 10, 0), AcGePoint3d(40, 10, 0));
    Preview p(CRect(0, 0, 200, 100));
    ASSERT_TRUE(p.preview.init(true));
    p.preview.view()->setView(AcGePoint3d(0, 10, 1), AcGePoint3d(0, 10, 0), AcGeVector3d(0, 1, 0), 100, 100);
    ASSERT_TRUE(p.preview.view()->add(block, p.preview.model()));
    EXPECT_FALSE(p.preview.view()->add(AcDbObjectId(), p.preview.model()));
    p.preview.RedrawWindow();
    CClientDC dc(&p.preview);
    for (int x : {62, 100, 138}) EXPECT_TRUE(red_near(dc, x, 50)) << x;
    EXPECT_TRUE(white(dc.GetPixel(50, 50)));
    EXPECT_TRUE(white(dc.GetPixel(150, 50)));
    EXPECT_TRUE(white(dc.GetPixel(100, 20)));

    // Up along -x: the picture's x runs along the drawing's y, its y down along the drawing's x.
    p.preview.view()->setView(AcGePoint3d(0, 10, 1), AcGePoint3d(0, 10, 0), AcGeVector3d(-1, 0, 0), 100, 100);
    p.preview.RedrawWindow();
    for (int y : {12, 50, 88}) EXPECT_TRUE(red_near(dc, 100, y)) << y;
    EXPECT_TRUE(white(dc.GetPixel(140, 50)));

    // Zoomed in twice by 1.25: the field is 64 wide, the line longer than the picture is high.
    p.preview.view()->setView(AcGePoint3d(0, 10, 1), AcGePoint3d(0, 10, 0), AcGeVector3d(0, 1, 0), 100, 100);
    ui::ScriptLine line;
    line.text = "@1280:wheel=240";
    ASSERT_TRUE(ui::apply_line(p.parent, line));
    EXPECT_DOUBLE_EQ(p.preview.view()->fieldHeight(), 64);
    p.preview.UpdateWindow();
    EXPECT_TRUE(red_near(dc, 100 - 62, 50));   // 40 units left of the target at 100/64 px a unit
    EXPECT_TRUE(white(dc.GetPixel(100 - 66, 50)));
}

TEST(GsPreview, BlocksThatDoNotOpenAndPreviewsOfNoSizeDrawNothing) {
    AcDbDatabase db;
    const AcDbObjectId block = red_line_block(db, AcGePoint3d(-40, 0, 0), AcGePoint3d(40, 0, 0));
    {
        Preview p(CRect(0, 0, 200, 100));
        p.preview.init(true);
        p.preview.view()->setView(AcGePoint3d(0, 0, 1), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), 100, 100);
        p.preview.view()->add(block, p.preview.model());
        AcDbBlockTableRecord* held = nullptr;   // open for write elsewhere: the paint cannot read it
        ASSERT_EQ(acdbOpenObject(held, block, AcDb::kForWrite), Acad::eOk);
        p.preview.RedrawWindow();
        held->close();
        CClientDC dc(&p.preview);
        EXPECT_TRUE(white(dc.GetPixel(100, 50)));
        p.preview.clearAll();   // no view: the picture stays white
        EXPECT_EQ(p.preview.view(), nullptr);
        p.preview.RedrawWindow();
        EXPECT_TRUE(white(dc.GetPixel(100, 50)));
    }
    {
        Preview p(CRect(0, 0, 0, 0));
        p.preview.init(true);
        p.preview.view()->setView(AcGePoint3d(0, 0, 1), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), 100, 100);
        p.preview.view()->add(block, p.preview.model());
        EXPECT_TRUE(p.preview.RedrawWindow());
        CBitmap picture;
        ui::window_snapshot(p.preview, picture);
        EXPECT_GE(picture.width, 1);
    }
}

}  // namespace
