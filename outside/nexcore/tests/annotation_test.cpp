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

// The entity classes are registered once for the suite, and each test gets its own database as the
// working one, cleared again afterwards.
struct AnnotationTest : ::testing::Test {
    static void SetUpTestSuite() { VskSubExport::RegisterEntityClasses(); }
    void SetUp() override { acdbHostApplicationServices()->setWorkingDatabase(&db); }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    AcDbDatabase db;
};

// The parts belong to the caller and go back through release. EXPECT is used because gtest allows
// fatal assertions only in functions returning void.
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
    // Codes 1-3 are the top row, 4-6 the middle, 7-9 the bottom and 10-12 the baseline, each row
    // running left, centre, right. Example: code 6 (fx 1, fy 0.5) puts the right edge at x 100 and
    // the vertical middle at y 50.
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
        // Labels any failure with the alignment code being checked.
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
        // A text explodes into exactly one host text carrying the alignment modes.
        ASSERT_EQ(parts.size(), 1u);
        auto* host = AcDbText::cast(parts[0]);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->horizontalMode(), c.h);
        EXPECT_EQ(host->verticalMode(), c.v);
        release(parts);
    }
    // Codes outside 1..12 change nothing.
    TDbText t;
    // Starting from 6 lets the loop detect whether a rejected code still changed the alignment.
    ASSERT_TRUE(t.SetAlignment(6));
    for (int bad : {0, 13, -4}) {
        EXPECT_FALSE(t.SetAlignment(bad)) << bad;
        EXPECT_EQ(t.GetAlignment(), 6);
    }
}

TEST_F(AnnotationTest, HeightsAreOnPaperOrInTheDrawing) {
    // Without a configuration object the drawing prints at 1:100.
    TDbText t(AcGePoint3d(0, 0, 0), L"日照", 1);
    // Second argument 1 means a paper height: 3.5 at the default 1:100 draws 350 high.
    t.SetHeight(3.5, 1);
    double w = 0, h = 0;
    ASSERT_EQ(t.GetExtents(w, h), 1);
    EXPECT_DOUBLE_EQ(h, 350);
    EXPECT_DOUBLE_EQ(w, 2 * 350);   // two square CJK characters
    // The print scale only affects paper heights, so a height given in the drawing (second
    // argument 0) keeps 700.
    t.SetPScale(7);                 // a drawing height stays what it is
    t.SetHeight(700, 0);
    ASSERT_EQ(t.GetExtents(w, h), 1);
    EXPECT_DOUBLE_EQ(h, 700);
    t.SetRotation(0.5);
    EXPECT_DOUBLE_EQ(t.rotation, 0.5);
    TDbText empty;
    // A text with no string has no extents and reports 0.
    EXPECT_EQ(empty.GetExtents(w, h), 0);
}

TEST_F(AnnotationTest, StylesAreTakenByIdAndDrawnByName) {
    // Style 8 is created in this test's database, so its id is a real text style id.
    AcDbObjectId id = InitTextStyle(8, &db);
    ASSERT_FALSE(id.isNull());
    TDbText t(AcGePoint3d(0, 0, 0), L"A", 3.5);
    ASSERT_TRUE(t.SetStyleId(id));
    EXPECT_EQ(std::wstring(t.style.c_str()), std::wstring(TextStyleName(8).c_str()));
    EXPECT_FALSE(t.SetStyleId(AcDbObjectId::kNull));
    // A valid id that does not name a text style is rejected, and the earlier style name stays.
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
            // The exploded text carries the style as the same id again.
            EXPECT_EQ(text->textStyle(), id);
        }
    EXPECT_EQ(texts, 1);
    release(parts);
}

TEST_F(AnnotationTest, PromptMarksOfShapeSixDrawABoxOfTheirSizesAndAnOptionalNote) {
    TDbPromptMark m;
    m.SetLocation(AcGePoint3d(10, 20, 0));
    // The note point follows the mark when it is set together with it.
    EXPECT_TRUE(m.notePosition.isEqualTo(AcGePoint3d(10, 20, 0)));   // the note moved along
    m.SetSizeX(700);
    m.SetSizeY(500);
    m.SetShape(6);
    m.SetPrompt(L"最长有效连照：01:30");
    // The note text is drawn only when draw is 1; the box does not depend on it.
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
        // Shape 6 draws a box sizeX by sizeY centred on the location: 700 by 500 around (10,20)
        // spans (-340,-230) to (360,270).
        EXPECT_TRUE(box.minPoint().isEqualTo(AcGePoint3d(10 - 350, 20 - 250, 0)));
        EXPECT_TRUE(box.maxPoint().isEqualTo(AcGePoint3d(10 + 350, 20 + 250, 0)));
        release(parts);
    }
    // Moving the mark keeps the note where it stands relative to it.
    m.notePosition.set(30, 40, 0);
    m.SetLocation(AcGePoint3d(0, 0, 0));
    // The note stood at (20,20) from the mark, and it keeps that offset after the move to the
    // origin.
    EXPECT_TRUE(m.notePosition.isEqualTo(AcGePoint3d(20, 20, 0)));
}

TEST_F(AnnotationTest, RecordsWithoutTheNewerFieldsReadWithTheirDefaults) {
    auto* t = new TDbText(AcGePoint3d(1, 2, 0), L"old", 3.5);
    // False differs from the default, so the current record shows whether the field survives
    // filing.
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
        // Each cut needs its groups in exactly this order, so a change in the writer fails here
        // rather than testing an unchanged record.
        size_t at = old.find(last + added);
        ASSERT_NE(at, std::string::npos) << added;
        // Keeps the last old group and erases the newer groups written after it.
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
        // An older record reads scaledHeight as true and the mark with shape 0, drawText on, zero
        // sizes and no style.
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
    // Print scale 2 doubles paper sizes: the head is 12 long, 4 wide, and the text is 5 high.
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
    // The path is 70 long, so its middle lies 35 along it: past the 30-long first leg, 5 up the
    // second, at (30,5).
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
            // The flag is set only inside this block; the check after the block shows it back at
            // 0.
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
                    // The head's base lies 12 below the tip (40 - 12 = 28), and its ends lie 2
                    // either side of x 30.
                    const bool base = std::fabs(p.y - 28) < 1e-9 && std::fabs(std::fabs(p.x - 30) - 2) < 1e-9;
                    EXPECT_TRUE(corner || base) << p.x << "," << p.y;
                }
            }
            if (auto* t = AcDbText::cast(e)) {
                ++texts;
                EXPECT_EQ(std::wstring(t->textStringConst()), L"容积率");
                EXPECT_DOUBLE_EQ(t->height(), 5);
                EXPECT_NEAR(t->rotation(), 3.14159265358979323846 / 2, 1e-12);
                EXPECT_EQ(t->horizontalMode(), AcDb::kTextCenter);
                EXPECT_EQ(t->verticalMode(), AcDb::kTextTop);
                // Centre-top alignment (code 2) at the middle point (30,5), moved by the offset -1
                // times scale 2, gives (28,5).
                EXPECT_EQ(t->alignmentPoint(), AcGePoint3d(28, 5, 0));
                EXPECT_EQ(t->layer_name(), LAY_TEXT);
            }
            // Exploded parts belong to the test and are deleted as they are counted.
            delete e;
        }
        EXPECT_EQ(polylines, c.polylines);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(texts, 1);
    }

    // Filed and read back through DXF.
    auto* kept = new TDbSymbArrow();
    // Fields are set directly, bypassing the setters, so the round trip checks filing alone.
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
    // A single point gives no path, so drawing returns 0 and adds no parts.
    EXPECT_EQ(stub.ExplodeOrDraw2d(stream), 0);
    EXPECT_EQ(none.length(), 0);
}

TEST_F(AnnotationTest, LeaderNotesDrawALeaderAndATextLineLongEnoughForTheirText) {
    // Print scale 100: a paper height of 3.5 draws 350 high; "日照:2" is two full-width and two
    // half-width characters, 3 heights (1050) wide.
    constexpr double kH = 350, kTextWidth = 3 * kH, kTol = 1e-9;
    const AcGePoint3d start(0, 0, 0), turn(1000, 2000, 0);
    const AcDbObjectId layer = InitLayer(LAY_TEXT, 1, &db);
    struct Case {
        const char* name;
        double baseLen;   // paper
        bool side;
        double lineEnd;   // x of the text line's far end as drawn
        bool atLeast;     // lengthened: the far end lies at least that far out (with a margin)
    };
    // Base lengths are paper units times 100. 20 gives an end at 1000 + 2000. -1 would end 100 to
    // the left, shorter than the 1050-wide text, so the line is lengthened to at least x 1000 -
    // 1050. Text after the line's end leaves 1 and -3 as 1100 and 700.
    const Case cases[] = {
        {"long line to the right: kept", 20, true, 1000 + 2000, false},
        {"short line to the left: lengthened to the text", -1, true, 1000 - kTextWidth, true},
        {"text after the line's end: never lengthened", 1, false, 1000 + 100, false},
        {"text after a line running left", -3, false, 1000 - 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDbSymbComposing note;
        note.SetPScale(100);
        note.SetStartPoint(start);
        note.SetTurnPoint(turn);
        note.SetText(L"日照:2");
        note.SetSideText(c.side);
        note.SetTextBaseLen(c.baseLen, 1);
        note.SetTextHeight(3.5);
        ASSERT_TRUE(note.SetTextLayer(layer));
        ASSERT_TRUE(note.SetTextStyle(InitTextStyle(8, &db)));
        const double lineEnd = note.TextLineEnd().x;
        // A lengthened line runs left, so reaching at least as far out means an x no greater than
        // the bound.
        if (c.atLeast) EXPECT_LE(lineEnd, c.lineEnd);
        else EXPECT_NEAR(lineEnd, c.lineEnd, 1e-6);
        auto parts = explode(note);
        std::vector<std::pair<AcGePoint3d, AcGePoint3d>> lines;
        const AcDbText* text = nullptr;
        for (auto* e : parts) {
            if (auto* l = AcDbLine::cast(e)) lines.push_back({l->startPoint(), l->endPoint()});
            if (auto* pl = AcDbPolyline::cast(e)) {
                ASSERT_EQ(pl->numVerts(), 2u);
                AcGePoint3d a, b;
                pl->getPointAt(0, a);
                pl->getPointAt(1, b);
                lines.push_back({a, b});
            }
            if (auto* t = AcDbText::cast(e)) text = t;
        }
        // The leader, then the text line at the turn point's height.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(lines[0].first.isEqualTo(start) && lines[0].second.isEqualTo(turn));
        EXPECT_TRUE(lines[1].first.isEqualTo(turn));
        EXPECT_NEAR(lines[1].second.x, lineEnd, 1e-6);
        EXPECT_NEAR(lines[1].second.y, turn.y, kTol);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::wstring(text->textStringConst()), L"日照:2");
        EXPECT_DOUBLE_EQ(text->height(), kH);
        EXPECT_EQ(text->layer_name(), LAY_TEXT);
        EXPECT_EQ(text->style_name(), L"VSK_TEXT8");
        // Where the text's box lies: on the line between its ends, or beyond the far end.
        const double lo = std::min(turn.x, lineEnd), hi = std::max(turn.x, lineEnd);
        const AcGePoint3d anchor = text->host_anchor();
        double left = anchor.x;
        // A right-aligned anchor marks the text's right end, so its left edge is one text width
        // further left.
        if (text->horizontalMode() == AcDb::kTextRight) left -= kTextWidth;
        if (c.side) {
            EXPECT_GE(left, lo - kTol);
            EXPECT_LE(left + kTextWidth, hi + kTol);
            EXPECT_GT(anchor.y, turn.y);          // standing on the line
            EXPECT_LT(anchor.y, turn.y + kH);
        } else {
            // Text placed after the line lies wholly outside the span between its ends and is
            // centred on the line's height.
            EXPECT_TRUE(left >= hi - kTol || left + kTextWidth <= lo + kTol) << left;
            EXPECT_EQ(text->verticalMode(), AcDb::kTextVertMid);
            EXPECT_NEAR(anchor.y, turn.y, kTol);
        }
        release(parts);
    }

    // Filed and read back through DXF, under the DXF name the result filters list.
    auto* kept = new TDbSymbComposing();
    kept->SetPScale(100);
    kept->startPoint.set(5, 6, 0);
    kept->turnPoint.set(50, 60, 0);
    kept->text = L"总有效日照:02:00;最长连续日照:01:30";
    kept->sideText = false;
    kept->textBaseLen = -7.5;
    kept->textHeight = 7;
    kept->textLayer = LAY_TEXT;
    kept->textStyle = L"VSK_TEXT8";
    ASSERT_FALSE(VskExport::AddToModelSpace(kept, 1, &db).isNull());
    auto dxf = platform::host::write_dxf_text(db);
    ASSERT_TRUE(dxf) << dxf.error().message;
    // The entity is filed under the DXF type name VSK_COMPOSING.
    EXPECT_NE(dxf->find("\n  0\nVSK_COMPOSING\n"), std::string::npos);
    auto back = platform::host::read_dxf_text(*dxf);
    ASSERT_TRUE(back) << back.error().message;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    auto ids = ms->host_entities();
    ms->close();
    ASSERT_EQ(ids.size(), 1u);
    TDbSymbComposing* read = nullptr;
    ASSERT_EQ(acdbOpenObject(read, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(read->startPoint, AcGePoint3d(5, 6, 0));
    EXPECT_EQ(read->turnPoint, AcGePoint3d(50, 60, 0));
    EXPECT_EQ(std::wstring(read->text.c_str()), L"总有效日照:02:00;最长连续日照:01:30");
    EXPECT_FALSE(read->sideText);
    EXPECT_DOUBLE_EQ(read->textBaseLen, -7.5);
    // Argument 0 asks for drawing units: -7.5 on paper times 100 gives -750.
    EXPECT_DOUBLE_EQ(read->GetTextBaseLen(0), -750);
    EXPECT_DOUBLE_EQ(read->textHeight, 7);
    EXPECT_EQ(std::wstring(read->textLayer.c_str()), LAY_TEXT);
    EXPECT_EQ(std::wstring(read->textStyle.c_str()), L"VSK_TEXT8");
    read->close();
}

TEST_F(AnnotationTest, LeaderNotesMoveAndScaleWithTheirPoints) {
    TDbSymbComposing note;
    note.SetPScale(1);
    note.SetStartPoint(AcGePoint3d(1, 1, 0));
    note.SetTurnPoint(AcGePoint3d(2, 3, 0));
    note.SetTextBaseLen(4, 1);
    note.SetTextHeight(0.5);
    AcGeMatrix3d m;
    m.setToScaling(2.0, AcGePoint3d(0, 0, 0));
    // Scaling by 2 about the origin doubles both points and, at print scale 1, the stored base
    // length and text height.
    ASSERT_EQ(note.transformBy(m), Acad::eOk);
    EXPECT_EQ(note.startPoint, AcGePoint3d(2, 2, 0));
    EXPECT_EQ(note.turnPoint, AcGePoint3d(4, 6, 0));
    EXPECT_DOUBLE_EQ(note.GetTextBaseLen(0), 8);
    EXPECT_DOUBLE_EQ(note.GetTextHeight(0), 1);
    // A height in drawing units is filed as a paper height.
    note.SetPScale(100);
    note.SetTextHeight(700, 0);
    // 700 drawing units at print scale 100 is a paper height of 7.
    EXPECT_DOUBLE_EQ(note.GetTextHeight(1), 7);
}

}  // namespace
