// Texts and prompt marks through their setters: alignment codes placed on their point, paper and
// drawing heights, styles by id, marks and their notes, and the fields added to older records.
#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/guards.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

struct AnnotationTest : ::testing::Test {
    static void SetUpTestSuite() { VskSubExport::RegisterEntityClasses(); }
    void SetUp() override { acdbHostApplicationServices()->setWorkingDatabase(&db); }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    AcDbDatabase db;
};

std::vector<AcDbEntity*> explode(const AcDbEntity& e) {
    AcDbVoidPtrArray parts;
    EXPECT_EQ(e.explode(parts), Acad::eOk);
    std::vector<AcDbEntity*> out;
    for (void* v : parts) out.push_back(static_cast<AcDbEntity*>(v));
    return out;
}

void release(std::vector<AcDbEntity*>& parts) {
    for (auto* e : parts) delete e;
    parts.clear();
}

TEST_F(AnnotationTest, AlignmentCodesPlaceTheTextsBoxOnItsPoint) {
    // Where the point lies on the box of the drawn text: 0 left/bottom, 0.5 middle, 1 right/top;
    // -1 for the baseline, which the box (bottom at the baseline here) does not tell apart.
    struct Case {
        int code;
        double fx, fy;
        AcDb::TextHorzMode h;
        AcDb::TextVertMode v;
    };
    const Case cases[] = {
        {1, 0, 1, AcDb::kTextLeft, AcDb::kTextTop},       {2, 0.5, 1, AcDb::kTextCenter, AcDb::kTextTop},
        {3, 1, 1, AcDb::kTextRight, AcDb::kTextTop},      {4, 0, 0.5, AcDb::kTextLeft, AcDb::kTextVertMid},
        {5, 0.5, 0.5, AcDb::kTextCenter, AcDb::kTextVertMid}, {6, 1, 0.5, AcDb::kTextRight, AcDb::kTextVertMid},
        {7, 0, 0, AcDb::kTextLeft, AcDb::kTextBottom},    {8, 0.5, 0, AcDb::kTextCenter, AcDb::kTextBottom},
        {9, 1, 0, AcDb::kTextRight, AcDb::kTextBottom},   {10, 0, -1, AcDb::kTextLeft, AcDb::kTextBase},
        {11, 0.5, -1, AcDb::kTextCenter, AcDb::kTextBase}, {12, 1, -1, AcDb::kTextRight, AcDb::kTextBase},
    };
    const AcGePoint3d at(100, 50, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TDbText t;
        t.SetLocation(at);
        t.SetText(L"12:30");
        t.SetHeight(5, 0);
        ASSERT_TRUE(t.SetAlignment(c.code));
        EXPECT_EQ(t.GetAlignment(), c.code);
        AcGePoint3d lo, hi;
        ASSERT_EQ(t.GetExtents2d(lo, hi), 1);
        EXPECT_NEAR(lo.x + (hi.x - lo.x) * c.fx, at.x, 1e-9);
        if (c.fy >= 0) {
            EXPECT_NEAR(lo.y + (hi.y - lo.y) * c.fy, at.y, 1e-9);
        }
        auto parts = explode(t);
        ASSERT_EQ(parts.size(), 1u);
        auto* host = AcDbText::cast(parts[0]);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->horizontalMode(), c.h);
        EXPECT_EQ(host->verticalMode(), c.v);
        release(parts);
    }
    // Codes outside 1..12 change nothing.
    TDbText t;
    ASSERT_TRUE(t.SetAlignment(6));
    for (int bad : {0, 13, -4}) {
        EXPECT_FALSE(t.SetAlignment(bad)) << bad;
        EXPECT_EQ(t.GetAlignment(), 6);
    }
}

TEST_F(AnnotationTest, HeightsAreOnPaperOrInTheDrawing) {
    // Without a configuration object the drawing prints at 1:100.
    TDbText t(AcGePoint3d(0, 0, 0), L"日照", 1);
    t.SetHeight(3.5, 1);
    double w = 0, h = 0;
    ASSERT_EQ(t.GetExtents(w, h), 1);
    EXPECT_DOUBLE_EQ(h, 350);
    EXPECT_DOUBLE_EQ(w, 2 * 350);   // two square CJK characters
    t.SetPScale(7);                 // a drawing height stays what it is
    t.SetHeight(700, 0);
    ASSERT_EQ(t.GetExtents(w, h), 1);
    EXPECT_DOUBLE_EQ(h, 700);
    t.SetRotation(0.5);
    EXPECT_DOUBLE_EQ(t.rotation, 0.5);
    TDbText empty;
    EXPECT_EQ(empty.GetExtents(w, h), 0);
}

TEST_F(AnnotationTest, StylesAreTakenByIdAndDrawnByName) {
    AcDbObjectId id = InitTextStyle(8, &db);
    ASSERT_FALSE(id.isNull());
    TDbText t(AcGePoint3d(0, 0, 0), L"A", 3.5);
    ASSERT_TRUE(t.SetStyleId(id));
    EXPECT_EQ(std::wstring(t.style.c_str()), std::wstring(TextStyleName(8).c_str()));
    EXPECT_FALSE(t.SetStyleId(AcDbObjectId::kNull));
    EXPECT_FALSE(t.SetStyleId(db.modelSpaceId()));   // not a text style
    EXPECT_EQ(std::wstring(t.style.c_str()), std::wstring(TextStyleName(8).c_str()));

    TDbPromptMark m;
    ASSERT_TRUE(m.SetTextStyle(id));
    m.SetPrompt(L"总有效日照：02:00");
    auto parts = explode(m);
    int texts = 0;
    for (auto* e : parts)
        if (auto* text = AcDbText::cast(e)) {
            ++texts;
            EXPECT_EQ(text->textStyle(), id);
        }
    EXPECT_EQ(texts, 1);
    release(parts);
}

TEST_F(AnnotationTest, PromptMarksOfShapeSixDrawABoxOfTheirSizesAndAnOptionalNote) {
    TDbPromptMark m;
    m.SetLocation(AcGePoint3d(10, 20, 0));
    EXPECT_TRUE(m.notePosition.isEqualTo(AcGePoint3d(10, 20, 0)));   // the note moved along
    m.SetSizeX(700);
    m.SetSizeY(500);
    m.SetShape(6);
    m.SetPrompt(L"最长有效连照：01:30");
    for (int draw : {1, 0}) {
        SCOPED_TRACE(draw);
        m.SetDrawText(draw);
        AcGePoint3d lo, hi;
        auto parts = explode(m);
        int texts = 0;
        AcDbExtents box;
        for (auto* e : parts) {
            if (AcDbText::cast(e)) {
                ++texts;
                continue;
            }
            AcDbExtents x;
            ASSERT_EQ(e->getGeomExtents(x), Acad::eOk);
            box.addExt(x);
        }
        EXPECT_EQ(texts, draw);
        EXPECT_TRUE(box.minPoint().isEqualTo(AcGePoint3d(10 - 350, 20 - 250, 0)));
        EXPECT_TRUE(box.maxPoint().isEqualTo(AcGePoint3d(10 + 350, 20 + 250, 0)));
        release(parts);
    }
    // Moving the mark keeps the note where it stands relative to it.
    m.notePosition.set(30, 40, 0);
    m.SetLocation(AcGePoint3d(0, 0, 0));
    EXPECT_TRUE(m.notePosition.isEqualTo(AcGePoint3d(20, 20, 0)));
}

TEST_F(AnnotationTest, RecordsWithoutTheNewerFieldsReadWithTheirDefaults) {
    auto* t = new TDbText(AcGePoint3d(1, 2, 0), L"old", 3.5);
    t->scaledHeight = false;
    auto* m = new TDbPromptMark();
    m->SetPrompt(L"old");
    m->SetShape(6);
    m->SetDrawText(0);
    m->SetSizeX(7);
    m->SetSizeY(8);
    m->style = L"VSK_TEXT8";
    ASSERT_FALSE(VskExport::AddToModelSpace(t, 1, &db).isNull());
    ASSERT_FALSE(VskExport::AddToModelSpace(m, 1, &db).isNull());
    auto text = platform::host::write_dxf_text(db);
    ASSERT_TRUE(text) << text.error().message;
    // As saved before those fields existed: the text ends at group 73, the mark at group 41.
    std::string old = *text;
    const std::pair<std::string, std::string> cuts[] = {
        {"\n 73\n0\n", " 70\n0\n"}, {"\n 41\n3.5\n", "  7\nVSK_TEXT8\n 42\n7.0\n 43\n8.0\n 70\n6\n 71\n0\n"}};
    for (const auto& [last, added] : cuts) {
        size_t at = old.find(last + added);
        ASSERT_NE(at, std::string::npos) << added;
        old.erase(at + last.size(), added.size());
    }
    for (bool older : {false, true}) {
        const std::string& source = older ? old : *text;
        SCOPED_TRACE(older ? "older record" : "current record");
        auto back = platform::host::read_dxf_text(source);
        ASSERT_TRUE(back) << back.error().message;
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        auto ids = ms->host_entities();
        ms->close();
        ASSERT_EQ(ids.size(), 2u);
        TDbText* rt = nullptr;
        TDbPromptMark* rm = nullptr;
        ASSERT_EQ(acdbOpenObject(rt, ids[0], AcDb::kForRead), Acad::eOk);
        ASSERT_EQ(acdbOpenObject(rm, ids[1], AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(rt->scaledHeight, older);
        EXPECT_EQ(std::wstring(rt->text.c_str()), L"old");
        EXPECT_EQ(rm->shape, older ? 0 : 6);
        EXPECT_EQ(rm->drawText, older);
        EXPECT_DOUBLE_EQ(rm->sizeX, older ? 0 : 7);
        EXPECT_DOUBLE_EQ(rm->sizeY, older ? 0 : 8);
        EXPECT_EQ(std::wstring(rm->style.c_str()), older ? L"" : L"VSK_TEXT8");
        rt->close();
        rm->close();
    }
}

TEST_F(AnnotationTest, ArrowsDrawTheirPathAHeadAndATextAtTheMiddleOfTheirLength) {
    // An L-shaped path 70 long at print scale 2: the head on the last leg, the text on the last
    // leg too (35 along the path is 5 up it), turned to read from below, hanging left of it.
    TDbSymbArrow arrow;
    arrow.SetPScale(2);
    arrow.SetPath({AcGePoint3d(0, 0, 0), AcGePoint3d(30, 0, 0), AcGePoint3d(30, 40, 0)});
    arrow.SetArrowSize(6);
    arrow.SetText(L"容积率");
    arrow.SetTextHeight(2.5);
    ASSERT_TRUE(arrow.SetAlignment(2));
    EXPECT_FALSE(arrow.SetAlignment(13));
    arrow.SetTextOffset(AcGeVector3d(-1, 0, 0));
    ASSERT_TRUE(arrow.SetTextLayer(InitLayer(LAY_TEXT, 1, &db)));
    ASSERT_TRUE(arrow.SetTextStyle(InitTextStyle(4, &db)));
    EXPECT_EQ(arrow.DefaultTextLocation(), AcGePoint3d(30, 5, 0));
    EXPECT_EQ(std::wstring(arrow.GetDefaultLayer()), LAY_DIM);

    struct Case {
        const char* name;
        int full;
        int polylines, lines;
    } cases[] = {{"plain explode", 0, 2, 0}, {"full explode", 1, 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbVoidPtrArray parts;
        {
            TPushValue<int> full(QVGiExplodeDraw::m_bFullExplode, c.full);
            QVGiExplodeDraw stream(parts);
            EXPECT_EQ(arrow.ExplodeOrDraw2d(stream), 1);
        }
        EXPECT_EQ(QVGiExplodeDraw::m_bFullExplode, 0);
        int polylines = 0, lines = 0, texts = 0;
        for (void* v : parts) {
            auto* e = static_cast<AcDbEntity*>(v);
            if (AcDbPolyline::cast(e)) ++polylines;
            if (auto* l = AcDbLine::cast(e)) {
                ++lines;
                for (const AcGePoint3d& p : {l->startPoint(), l->endPoint()}) {
                    // Path corners, or the head: the tip and its base 12 below it, 2 to either side.
                    const bool corner = p == AcGePoint3d(0, 0, 0) || p == AcGePoint3d(30, 0, 0) || p == AcGePoint3d(30, 40, 0);
                    const bool base = std::fabs(p.y - 28) < 1e-9 && std::fabs(std::fabs(p.x - 30) - 2) < 1e-9;
                    EXPECT_TRUE(corner || base) << p.x << "," << p.y;
                }
            }
            if (auto* t = AcDbText::cast(e)) {
                ++texts;
                EXPECT_EQ(std::wstring(t->textString()), L"容积率");
                EXPECT_DOUBLE_EQ(t->height(), 5);
                EXPECT_NEAR(t->rotation(), 3.14159265358979323846 / 2, 1e-12);
                EXPECT_EQ(t->horizontalMode(), AcDb::kTextCenter);
                EXPECT_EQ(t->verticalMode(), AcDb::kTextTop);
                EXPECT_EQ(t->alignmentPoint(), AcGePoint3d(28, 5, 0));
                EXPECT_EQ(std::wstring(t->layer()), LAY_TEXT);
            }
            delete e;
        }
        EXPECT_EQ(polylines, c.polylines);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(texts, 1);
    }

    // Filed and read back through DXF.
    auto* kept = new TDbSymbArrow();
    kept->path = arrow.path;
    kept->arrowSize = 6;
    kept->text = L"容积率";
    kept->textOffset = AcGeVector3d(-1, 0, 0);
    kept->textLayer = LAY_TEXT;
    kept->textStyle = L"VSK_TEXT4";
    kept->alignment = 2;
    ASSERT_FALSE(VskExport::AddToModelSpace(kept, 1, &db).isNull());
    auto text = platform::host::write_dxf_text(db);
    ASSERT_TRUE(text) << text.error().message;
    auto back = platform::host::read_dxf_text(*text);
    ASSERT_TRUE(back) << back.error().message;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    auto ids = ms->host_entities();
    ms->close();
    ASSERT_EQ(ids.size(), 1u);
    TDbSymbArrow* read = nullptr;
    ASSERT_EQ(acdbOpenObject(read, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(read->path, arrow.path);
    EXPECT_DOUBLE_EQ(read->arrowSize, 6);
    EXPECT_EQ(std::wstring(read->text.c_str()), L"容积率");
    EXPECT_EQ(read->textOffset, AcGeVector3d(-1, 0, 0));
    EXPECT_EQ(std::wstring(read->textLayer.c_str()), LAY_TEXT);
    EXPECT_EQ(std::wstring(read->textStyle.c_str()), L"VSK_TEXT4");
    EXPECT_EQ(read->alignment, 2);
    read->close();

    // A path of one point draws nothing.
    TDbSymbArrow stub;
    stub.SetPath({AcGePoint3d(1, 1, 0)});
    AcDbVoidPtrArray none;
    QVGiExplodeDraw stream(none);
    EXPECT_EQ(stub.ExplodeOrDraw2d(stream), 0);
    EXPECT_EQ(none.length(), 0);
}

}  // namespace
