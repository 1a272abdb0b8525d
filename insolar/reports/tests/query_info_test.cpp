// The hover query in-process, driven by script lines: colour names, the choice among objects under
// the cursor by their nearest snap point, the tip's rows, the leader notes a pick makes, and what
// the command leaves behind (OSMODE, the drawing's query switch, tip windows) however it ends.
#include "insolar/reports/query_info.h"

#include "insolar/core/sun_xdata.h"
#include "insolar/shell/ui/object_tip_wnd.h"

#include "nexcore/annotation.h"
#include "nexcore/doc_data.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/mfc/ui/wnd.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

/// A scripted session on a fresh millimetre drawing (metres with `insunits` 6).
struct Session {
    // Members are built in their declaration order: the input and output streams exist before the
    // reader that takes them, the reader before the scope built on it, and the database last.
    explicit Session(const std::string& script, int insunits = 4)
        : in(script), reader(in, /*terminal=*/false, "query.scr", &out), scope(reader),
          db(std::make_unique<AcDbDatabase>()) {
        // Both registrations run before any entity is added, since later cases add TDbText
        // entities and read back TDbSymbComposing notes.
        VskSubExport::RegisterEntityClasses();
        VskSubExport::RegisterClassId();
        // 4 gives the default millimetre drawing, 6 a metre one; the ray case relies on this to
        // expect a note height of 0.7 instead of 700.
        db->setInsunits(static_cast<AcDb::UnitsValue>(insunits));
        // Calls that use the working database, such as TQueryInfo and acdbOpenAcDbEntity through
        // ids of this drawing, then act on this session's database.
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
    }
    // The destructor body runs before the members are destroyed, so the working database is
    // cleared while `db` still exists.
    ~Session() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

    /// Appends `e` with the "_INSOLAR" pairs `units` (none: no data).
    AcDbObjectId add(AcDbEntity* e, const Rows& units = {}) {
        // With no pairs nothing is written, which is how the "no sunlight data" cases get an
        // entity without data.
        if (!units.empty()) {
            TDPtrList<TObjInfoUnit> list;
            for (const auto& [name, value] : units) list.Append(new TObjInfoUnit(name.c_str(), value.c_str()));
            WriteObjInfoUnits(*e, list);
        }
        // The id is returned even when it is null, after the expectation has recorded the failure.
        AcDbObjectId id = VskExport::AddToModelSpace(e, 1, db.get());
        EXPECT_FALSE(id.isNull());
        return id;
    }
    // Ids come back in model-space order, which open_notes keeps when it lists notes.
    std::vector<AcDbObjectId> model_space() {
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        auto ids = ms->host_entities();
        ms->close();
        return ids;
    }
    std::string printed() const { return out.str(); }

    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    std::unique_ptr<AcDbDatabase> db;
};

// The search restarts one character after each hit, so overlapping matches count: "aa" occurs
// twice in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The entity is closed before the rows are copied into wide-string pairs; if it fails to open, the
// expectation fails and the result is empty.
Rows rows_of(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    EXPECT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    TDPtrList<TObjInfoUnit> list;
    if (e) {
        insolar::reports::collect_query_rows(*e, list);
        e->close();
    }
    Rows out;
    for (int i = 0; i < list.Length(); ++i) out.emplace_back(list[i]->m_sName.c_str(), list[i]->m_sValue.c_str());
    return out;
}

/// Tip windows among the main frame's children.
int tip_windows() {
    // Only direct children of the main frame are counted, and only those that are CObjectTipWnd
    // objects.
    int n = 0;
    for (CWnd* w = AfxGetMainWnd()->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT))
        if (dynamic_cast<CObjectTipWnd*>(w)) ++n;
    return n;
}

// A failed read gives -1, which never equals the OSMODE values the tests set (37 and 33).
int osmode() {
    resbuf rb{};
    return acedGetVar(L"OSMODE", &rb) == RTNORM ? rb.resval.rint : -1;
}

// The value is stored as a short with type RTSHORT; a failed set ends only this helper, not the
// calling test.
void set_osmode(int value) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = static_cast<short>(value);
    ASSERT_EQ(acedSetVar(L"OSMODE", &rb), RTNORM);
}

// Indexes 1 to 7 get a name with the index in brackets, 0 is by block, 256 by layer, and any other
// index is printed as its bare number.
TEST(QueryInfo, ColourNames) {
    const std::pair<int, const wchar_t*> cases[] = {
        {0, L"随块"},    {1, L"红色(1)"}, {2, L"黄色(2)"}, {3, L"绿色(3)"}, {4, L"青色(4)"}, {5, L"蓝色(5)"},
        {6, L"粉红(6)"}, {7, L"白色(7)"}, {8, L"8"},       {255, L"255"},  {256, L"随层"},
    };
    for (const auto& [index, name] : cases) EXPECT_EQ(insolar::reports::color_name(index), name) << index;
}

// Each unit becomes "name:value", and units are separated by ";" with none at the end; an empty
// list gives an empty text.
TEST(QueryInfo, NoteTextJoinsNameAndValueAndSeparatesUnits) {
    struct Case {
        Rows units;
        std::wstring text;
    } cases[] = {
        {{}, L""},
        {{{L"总有效日照", L"02:30"}}, L"总有效日照:02:30"},
        {{{L"总有效日照", L"02:30"}, {L"最长连续日照", L"01:10"}}, L"总有效日照:02:30;最长连续日照:01:10"},
    };
    for (const Case& c : cases) {
        TDPtrList<TObjInfoUnit> list;
        for (const auto& [name, value] : c.units) list.Append(new TObjInfoUnit(name.c_str(), value.c_str()));
        EXPECT_EQ(insolar::reports::note_text(list), c.text);
    }
}

// The distance used is from the cursor to an entity's nearest snap point, and a strictly nearer
// entity is needed to replace the first one found.
TEST(QueryInfo, TheEntityWithTheNearerSnapPointWinsAndATieKeepsTheFirst) {
    Session s("");
    // Two parallel lines 2 apart and a circle of radius 1 about (50, 5).
    const AcDbObjectId low = s.add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0)));
    const AcDbObjectId high = s.add(new AcDbLine(AcGePoint3d(0, 2, 0), AcGePoint3d(100, 2, 0)));
    const AcDbObjectId circle = s.add(new AcDbCircle(AcGePoint3d(50, 5, 0), AcGeVector3d::kZAxis, 1));
    // This line lies at y 1.5, exactly under the cursor of the upper-line cases, so it would win
    // at distance 0 if it were opened.
    AcDbObjectId erased = s.add(new AcDbLine(AcGePoint3d(0, 1.5, 0), AcGePoint3d(100, 1.5, 0)));
    {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, erased, AcDb::kForWrite), Acad::eOk);
        e->erase();
        e->close();
    }
    // The default matrix is the identity.
    const AcGeMatrix3d view;   // the headless view looks down the world Z axis
    struct Case {
        const char* name;
        std::vector<AcDbObjectId> ids;
        AcGePoint3d cursor;
        AcDbObjectId chosen;
    } cases[] = {
        {"nothing selected", {}, AcGePoint3d(50, 1, 0), AcDbObjectId()},
        {"upper line nearer (0.5 against 1.5)", {low, high}, AcGePoint3d(50, 1.5, 0), high},
        {"lower line nearer, listed second", {high, low}, AcGePoint3d(50, 0.4, 0), low},
        {"tie keeps the first: lower", {low, high}, AcGePoint3d(50, 1, 0), low},
        {"tie keeps the first: upper", {high, low}, AcGePoint3d(50, 1, 0), high},
        {"circle (distance 0.5) against the upper line (distance 1.5)", {high, circle}, AcGePoint3d(50, 3.5, 0), circle},
        {"a cursor high above snaps as in plan", {low, high}, AcGePoint3d(50, 1.5, 900), high},
        {"an entity that does not open is passed over", {erased, low}, AcGePoint3d(50, 1.5, 0), low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insolar::reports::nearest_snap_entity(c.ids, c.cursor, view), c.chosen);
    }
}

// The rows list the stored sunlight pairs in their order, then the DXF type, layer, colour and
// linetype.
TEST(QueryInfo, RowsListSunlightDataKernelTipsAndBasicProperties) {
    Session s("");
    InitLayer(L"RAYS", 1, s.db.get());
    auto* ray = new AcDbRay();
    ray->setBasePoint(AcGePoint3d(0, 0, 0));
    ray->setUnitDir(AcGeVector3d(1, 0, 0));
    ray->setLayer(L"RAYS");
    ray->setColorIndex(1);
    const AcDbObjectId ray_id = s.add(ray, {{L"日照时间", L"08:00～09:00"}, {L"总有效日照", L"01:00"}});
    const Rows ray_rows = rows_of(ray_id);
    const Rows expected = {{L"日照时间", L"08:00～09:00"}, {L"总有效日照", L"01:00"}, {L"DXF类型", L"RAY"},
                           {L"图层", L"RAYS"},           {L"颜色", L"红色(1)"},     {L"线型", L"ByLayer"}};
    EXPECT_EQ(ray_rows, expected);

    // A kernel entity adds its own tips and its print scale as a whole number.
    auto* note = new TDbText(AcGePoint3d(0, 0, 0), L"3#", 3.5);
    // A scale of 150.4 must show as "150". That row is followed at once by the DXF type, and the
    // colour is the second-to-last row.
    note->SetPScale(150.4);
    note->setColorIndex(256);
    const Rows text_rows = rows_of(s.add(note));
    ASSERT_GE(text_rows.size(), 4u);
    auto it = std::find(text_rows.begin(), text_rows.end(), std::pair<std::wstring, std::wstring>(L"比例", L"150"));
    ASSERT_NE(it, text_rows.end());
    EXPECT_EQ(text_rows[static_cast<size_t>(it - text_rows.begin()) + 1], (std::pair<std::wstring, std::wstring>(L"DXF类型", L"VSK_TEXT")));
    EXPECT_EQ(text_rows[text_rows.size() - 2], (std::pair<std::wstring, std::wstring>(L"颜色", L"随层")));
}

// The command's rows for the object under the cursor, printed by the tip: a move to the same
// point shows nothing new, a move elsewhere shows the tip again.
TEST(QueryInfo, MovesShowTipsOnceAPointAndEveryEndingRestoresTheState) {
    // The four endings are a key, escape, the right button (an empty line) and running out of
    // script.
    struct Case {
        const char* name;
        const char* ending;
    } cases[] = {{"a key", "x\n"}, {"escape", "@ESC\n"}, {"the right button", "\n"}, {"the end of the input", ""}};
    {
        // The count sees a tip that is left open.
        Session s("");
        TDPtrList<TObjInfoUnit> rows;
        rows.Append(new TObjInfoUnit(L"a", L"b"));
        // The tip is destroyed again at once, so each case below starts with no tip window and its
        // final count of 0 is meaningful.
        CObjectTipWnd tip;
        ASSERT_TRUE(tip.CreateTip(rows, 10, 10));
        EXPECT_EQ(tip_windows(), 1);
        tip.DestroyWindow();
        EXPECT_EQ(tip_windows(), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first move shows the tip, the repeat at the same point shows nothing, the move to
        // (50, 0.4) on the same line shows it again, and empty ground shows nothing: two tips in
        // all.
        Session s(std::string("@MOVE 50,0.5\n@MOVE 50,0.5\n@MOVE 50,0.4\n@MOVE 500,500\n") + c.ending);
        s.add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0)), {{L"总有效日照", L"02:30"}});
        // Non-default values are set so the checks after the command show they were put back, not
        // left as the command set them.
        set_osmode(37);
        GetCurDocData()->SetQueryInfoSwitch(5);
        TQueryInfo();
        EXPECT_EQ(count(s.printed(), "总有效日照: 02:30"), 2) << s.printed();
        EXPECT_EQ(count(s.printed(), "DXF类型: LINE"), 2);
        EXPECT_EQ(osmode(), 37);
        EXPECT_EQ(GetCurDocData()->GetQueryInfoSwitch(), 5);
        EXPECT_EQ(tip_windows(), 0);
    }
}

/// The leader notes of model space, in order.
std::vector<TDbSymbComposing*> open_notes(Session& s) {
    // Notes are returned still open for read and each caller must close them; other entities are
    // closed at once, and ids that fail to open are skipped.
    std::vector<TDbSymbComposing*> notes;
    for (AcDbObjectId id : s.model_space()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (auto* n = TDbSymbComposing::cast(e)) notes.push_back(n);
        else e->close();
    }
    return notes;
}

// The script's first point picks the text at its insertion point, the jig lines answer the turn
// point and the text line, and "x" ends the command.
TEST(QueryInfo, APickOnATextWithSunlightDataPlacesALeaderNoteInTwoSteps) {
    struct Case {
        const char* name;
        Rows units;
        std::string jig;      // the answers of the two drag steps
        const wchar_t* text;  // null: no note
    } cases[] = {
        {"one unit", {{L"总有效日照", L"02:30"}}, "@MOVE 1500,1800\n2000,2000\n@MOVE 2600,2100\n3000,2100\n", L"总有效日照:02:30"},
        {"two units", {{L"总有效日照", L"02:30"}, {L"最长连续日照", L"01:10"}}, "2000,2000\n3000,2000\n",
         L"总有效日照:02:30;最长连续日照:01:10"},
        {"escape at the turn point", {{L"总有效日照", L"02:30"}}, "@ESC\n", nullptr},
        {"escape at the text line", {{L"总有效日照", L"02:30"}}, "2000,2000\n@ESC\n", nullptr},
        {"no sunlight data", {}, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s("1000,1000\n" + c.jig + "x\n");
        InitLayer(L"NUMBERS", 1, s.db.get());
        const AcDbObjectId style = InitTextStyle(4, s.db.get());
        auto* text = new AcDbText(AcGePoint3d(1000, 1000, 0), L"2:30", style, 350);
        text->setLayer(L"NUMBERS");
        text->setColorIndex(3);
        s.add(text, c.units);
        // The command must put OSMODE back to 33 whether or not a note was made.
        set_osmode(33);
        TQueryInfo();
        EXPECT_EQ(osmode(), 33);
        auto notes = open_notes(s);
        if (!c.text) {
            EXPECT_TRUE(notes.empty());
            for (auto* n : notes) n->close();
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        const TDbSymbComposing& n = *notes[0];
        EXPECT_EQ(std::wstring(n.text.c_str()), c.text);
        EXPECT_EQ(n.layer_name(), LAY_SUN_SHADOW);
        EXPECT_EQ(n.colorIndex(), 3);   // the text's properties
        EXPECT_EQ(n.startPoint, AcGePoint3d(1000, 1000, 0));   // a left-aligned text's insertion point
        // The turn point is the first drag answer, (2000, 2000); the text base length is the
        // second answer's x less the turn point's x: 3000 - 2000 = 1000.
        EXPECT_EQ(n.turnPoint, AcGePoint3d(2000, 2000, 0));
        EXPECT_NEAR(n.GetTextBaseLen(0), 1000, 1e-9);
        EXPECT_TRUE(n.sideText);
        EXPECT_NEAR(n.GetTextHeight(0), 350, 1e-9);   // as high as the text in the drawing
        EXPECT_EQ(std::wstring(n.textLayer.c_str()), L"NUMBERS");
        EXPECT_EQ(std::wstring(n.textStyle.c_str()), TextStyleName(4).c_str());
        for (auto* note : notes) note->close();
    }
}

// The pick (2000, 5000) lies on the entity at y 5000, the turn point is (3000, 6000), and the text
// line goes to (1000, 6000), so the base length is 1000 - 3000 = -2000 drawing millimetres.
TEST(QueryInfo, APickOnARayWritesItsNoteAtThePickInText700High) {
    struct Case {
        const char* name;
        int insunits;
        double scale;   // drawing units of a millimetre
        const char* kind;
    } cases[] = {{"millimetres, a ray", 4, 1, "ray"},
                 {"metres, a ray", 6, 0.001, "ray"},
                 {"a 2D polyline", 4, 1, "polyline"},
                 {"a light polyline: not a note", 4, 1, "lwpolyline"},
                 {"a line: not a note", 4, 1, "line"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every coordinate is multiplied by k, so the metre drawing has the same geometry
        // expressed in metres.
        const double k = c.scale;
        auto pt = [&](double x, double y) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g,%g", x * k, y * k);
            return std::string(buf);
        };
        Session s(pt(2000, 5000) + "\n" + pt(3000, 6000) + "\n" + pt(1000, 6000) + "\nx\n", c.insunits);
        AcDbEntity* e = nullptr;
        const std::string kind = c.kind;
        if (kind == "ray") {
            auto* ray = new AcDbRay();
            ray->setBasePoint(AcGePoint3d(0, 5000 * k, 0));
            ray->setUnitDir(AcGeVector3d(1, 0, 0));
            e = ray;
        } else if (kind == "polyline") {
            AcGePoint3dArray vertices;
            vertices.append(AcGePoint3d(0, 5000 * k, 0));
            vertices.append(AcGePoint3d(9000 * k, 5000 * k, 0));
            e = new AcDb2dPolyline(AcDb::k2dSimplePoly, vertices);
        } else if (kind == "lwpolyline") {
            auto* p = new AcDbPolyline();
            p->addVertexAt(0, AcGePoint2d(0, 5000 * k));
            p->addVertexAt(1, AcGePoint2d(9000 * k, 5000 * k));
            e = p;
        } else {
            e = new AcDbLine(AcGePoint3d(0, 5000 * k, 0), AcGePoint3d(9000 * k, 5000 * k, 0));
        }
        // Every kind carries the same data, so only the entity type decides whether a note is
        // made.
        s.add(e, {{L"日照时间", L"10:00"}});
        auto notes = open_notes(s);
        // The model space holds no note before the command, so any note found afterwards was made
        // by this run.
        ASSERT_TRUE(notes.empty());
        TQueryInfo();
        notes = open_notes(s);
        // A light polyline and a line carry the data but get no note; any note opened by mistake
        // is still closed.
        if (kind == "lwpolyline" || kind == "line") {
            EXPECT_TRUE(notes.empty());
            for (auto* n : notes) n->close();
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        const TDbSymbComposing& n = *notes[0];
        EXPECT_EQ(std::wstring(n.text.c_str()), L"日照时间:10:00");
        EXPECT_TRUE(n.startPoint.isEqualTo(AcGePoint3d(2000 * k, 5000 * k, 0)));
        EXPECT_TRUE(n.turnPoint.isEqualTo(AcGePoint3d(3000 * k, 6000 * k, 0)));
        EXPECT_NEAR(n.GetTextBaseLen(0), -2000 * k, 1e-9);
        // The text is 700 drawing millimetres high whatever the drawing's units: 700 in
        // millimetres, 0.7 in metres.
        EXPECT_NEAR(n.GetTextHeight(0), 700 * k, 1e-9);
        EXPECT_EQ(std::wstring(n.textLayer.c_str()), LAY_TEXT);
        EXPECT_EQ(std::wstring(n.textLayer.c_str()), L"PUB_TEXT");
        EXPECT_EQ(std::wstring(n.textStyle.c_str()), TextStyleName(8).c_str());
        EXPECT_EQ(n.layer_name(), LAY_SUN_SHADOW);
        for (auto* note : notes) note->close();
    }
}

}  // namespace
