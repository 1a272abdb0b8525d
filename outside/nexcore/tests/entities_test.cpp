// The kernel's entities in drawings: DXF round trips (checked by ezdxf), plain copies, explodes,
// 3D models and plots.
#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "platform/run_command.h"
#include "nexcore/arch_entities.h"
#include "nexcore/ge_poly.h"
#include "nexcore/model_export.h"
#include "nexcore/sheet.h"
#include "nexcore/wall.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/gi.h"
#include "platform/host/plot.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct EntitiesTest : ::testing::Test {
    static void SetUpTestSuite() { VskSubExport::RegisterEntityClasses(); }
};

// Deletes and recreates a per-test directory under the build tree, so each run starts empty and no
// file from an earlier run can pass a later check.
std::filesystem::path temp_dir(const std::string& name) {
    auto p = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "nexcore-entities" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// True only when the system interpreter can import ezdxf. Its output is discarded, so a missing
// module shows only as a non-zero exit status.
bool have_ezdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

int audit(const std::filesystem::path& file, std::string& out) {
    // Runs the audit script on one file. Standard error is merged into the captured output so that
    // any failure text ends up in out.
    std::string cmd = "/usr/bin/python3 " + std::string(SUITE_TEST_DATA_DIR) + "/audit_kernel_dxf.py '" + file.string() + "' 2>&1";
    auto r = platform::run_command(cmd);
    out = r.output;
    // The command's status goes back to the caller, which expects 0 for a file that passes the
    // audit.
    return r.status;
}

// A slab with one arc edge: a 20 x 10 rectangle whose top side bulges out by a half circle.
TBulgeOutline arc_slab_outline() { return {{0, 0, 0}, {20, 0, 0}, {20, 10, 1.0}, {0, 10, 0}}; }

// One of every entity, each with fields away from their defaults.
std::vector<AcDbEntity*> every_entity() {
    // The caller owns every pointer in v. The tests either hand each one to AddToModelSpace or
    // delete it themselves.
    std::vector<AcDbEntity*> v;
    // The two numbers given to the constructor come back in the DXF text as groups 148 and 149
    // (see the round-trip test).
    auto* slab = new TDbSlab(arc_slab_outline(), 3000, 45000);
    slab->SetSubText(L"1#楼");
    slab->SetPScale(100);
    v.push_back(slab);
    TWallData wd(TADSGePoint3d(0, -20, 100), TADSGePoint3d(30, -20, 100));
    // The two sides get different widths, so a swap of sides would change the field bytes that the
    // round trip compares.
    wd.SetWidth(0, 100);
    wd.SetWidth(1, 140);
    wd.SetHeight(2900);
    wd.SetFlagData(5);
    wd.SetUsageFlag(2);
    wd.SetExternal(1);
    wd.SetExternal(0, 1);
    // There are two openings, so the list has to come back with more than one element, in its
    // order.
    wd.SetOpenings({{3, 1.5, 900, 1500, 0}, {10, 1, 0, 2100, 1}});
    v.push_back(new TDbWall(wd));
    TWallData arc = wd;
    // 4·atan(bulge) turns a bulge of -0.4 into its included angle, about -1.52 radians
    // (clockwise), giving an arc base curve from x 40 to x 60.
    arc.SetBaseCurve(QVGeCurveSegment(TADSGePoint3d(40, 0, 100), TADSGePoint3d(60, 0, 100), 4 * std::atan(-0.4)));
    arc.SetWidth(0, 1);
    arc.SetWidth(1, 1);
    // The arc wall carries no openings, so the walls cover both an empty list and a filled one.
    arc.SetOpenings({});
    v.push_back(new TDbWall(arc));
    auto* opening = new TDbOpening();
    opening->position.set(4, -20, 1000);
    opening->width = 1.5;
    opening->depth = 0.24;
    opening->kind = 1;
    v.push_back(opening);
    auto* balcony = new TDbBalcony();
    balcony->SetOutline({{20, 2, 0}, {24, 2, 0}, {24, 8, 0}, {20, 8, 0}});
    balcony->SetElevation(3000);
    balcony->SetSlabThickness(120);
    balcony->SetRailHeight(1050);
    v.push_back(balcony);
    auto* col = new TDbColumn();
    col->center.set(-5, -5, 0);
    col->width = 4;
    col->depth = 6;
    col->rotation = 0.3;
    col->height = 3300;
    v.push_back(col);
    TDbFaceSet* sets[] = {new TDbSlopeRoof(), new TDbMountRoof(), new TDbCuspRoof(), new TDbDualRoof(), new TDbLandform(), new TDbDormer()};
    // Each face set gets the same two faces shifted 8 units along x: x is 70, 78, 86, 94, 102 and
    // 110, so no two sets overlap.
    double x = 70;
    for (auto* f : sets) {
        f->AddFace({AcGePoint3d(x, 0, 10), AcGePoint3d(x + 5, 0, 10), AcGePoint3d(x + 5, 5, 12), AcGePoint3d(x, 5, 12)});
        // The last point repeats the third, so this face is a triangle stored as four vertices.
        f->AddFace({AcGePoint3d(x, 5, 12), AcGePoint3d(x + 5, 5, 12), AcGePoint3d(x + 2.5, 8, 14), AcGePoint3d(x + 2.5, 8, 14)});
        x += 8;
        v.push_back(f);
    }
    // The string holds a backslash and a newline. Both have to survive the DXF text form for the
    // field bytes to match after the round trip.
    auto* t = new TDbText(AcGePoint3d(0, 40, 0), L"日照 2h \\ 1\n2", 3.5, 0.25);
    t->hmode = AcDb::kTextCenter;
    t->vmode = AcDb::kTextTop;
    t->style = L"VSK_TEXT8";
    t->widthFactor = 0.8;
    t->scaledHeight = false;
    v.push_back(t);
    auto* mt = new TDbMText();
    mt->location.set(0, 60, 0);
    mt->contents = L"第一行\n第二行 long enough to wrap somewhere";
    mt->pageWidth = 40;
    mt->lineSpace = 1.2;
    mt->attachment = 5;
    mt->rotation = 0.1;
    v.push_back(mt);
    // This mark is set up through its public fields and the next one through setters, so both
    // paths go through the round trip.
    auto* pm = new TDbPromptMark();
    pm->position.set(50, 40, 0);
    pm->notePosition.set(60, 50, 0);
    pm->text = L"遮挡";
    v.push_back(pm);
    auto* box = new TDbPromptMark();
    box->SetLocation(AcGePoint3d(50, 60, 0));
    box->SetPrompt(L"总有效日照：02:00");
    box->SetShape(6);
    box->SetSizeX(7);
    box->SetSizeY(5);
    box->style = L"VSK_TEXT8";
    v.push_back(box);
    auto* el = new TDbSymbElevation();
    el->position.set(70, 40, 0);
    el->value = -0.45;
    el->precision = 2;
    el->prefix = L"H=";
    v.push_back(el);
    auto* base = new TDbSymbElevation();
    base->position.set(70, 50, 0);
    base->text = L"3.000";
    base->style = L"VSK_TEXT4";
    base->textBaseLen = 3;
    base->flags = TDbSymbElevation::kBaseElevation;
    v.push_back(base);
    auto* err = new TDbErrorMsg();
    err->position.set(90, 40, 0);
    err->message = L"轮廓自交";
    err->radius = 3;
    v.push_back(err);
    auto* note = new TDbSymbComposing();
    note->startPoint.set(110, 40, 0);
    note->turnPoint.set(120, 50, 0);
    note->text = L"总有效日照:02:00;最长连续日照:01:30";
    // A negative base length is kept, so a sign lost on the way through DXF would show.
    note->textBaseLen = -12;
    note->textHeight = 7;
    note->textLayer = LAY_SUN_SHADOW;
    note->textStyle = L"VSK_TEXT8";
    v.push_back(note);
    auto* sheet = new TDbSheet();
    sheet->SetTitleText(L"日照分析表");
    // This gives 2 rows and 3 columns, matching the cells (0, 0) and (1, 2) set below.
    sheet->InitSheet(2, 3, 7, 18);
    (*sheet)(0, 0).SetText(L"窗号");
    (*sheet)(1, 2).SetText(L"2:30");
    (*sheet)(1, 2).GetGridStyle().SetTextColor(1);
    sheet->MergeCells(0, 1, 0, 2);
    sheet->SetLocation(AcGePoint3d(0, -40, 0));
    v.push_back(sheet);
    return v;
}

// Serialises the entity's DWG fields into an in-memory filer. Equal byte vectors are the test's
// proof that every field survived; any field dropped or changed shows as a mismatch.
std::vector<unsigned char> fields_of(const AcDbEntity* e) {
    AcDbDwgFiler f;
    e->dwgOutFields(&f);
    return f.bytes();
}

std::vector<AcDbObjectId> model_space(AcDbDatabase& db) {
    AcDbBlockTableRecord* ms = nullptr;
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // that return void.
    EXPECT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    // If the open fails, an empty list is returned, so the caller's size check fails instead of
    // dereferencing null.
    if (!ms) return {};
    auto ids = ms->host_entities();
    // The record is closed before returning; the ids stay usable after the close.
    ms->close();
    return ids;
}

TEST_F(EntitiesTest, DxfRoundTripKeepsEveryFieldAndPassesEzdxf) {
    auto dir = temp_dir("roundtrip");
    AcDbDatabase db;
    std::vector<std::vector<unsigned char>> before;
    std::vector<std::wstring> names;
    // Fields and class names are captured before each entity is handed to the database. The
    // comparison is therefore against the state built by every_entity.
    for (AcDbEntity* e : every_entity()) {
        before.push_back(fields_of(e));
        names.push_back(e->isA()->dxfName());
        // A null id means the entity was not added. The pointer is not deleted here.
        ASSERT_FALSE(VskExport::AddToModelSpace(e, 1, &db).isNull());
    }
    auto text = platform::host::write_dxf_text(db);
    ASSERT_TRUE(text) << text.error().message;
    // The groups the selection filters read.
    EXPECT_NE(text->find("VSK_SLAB\n  5\n"), std::string::npos);
    // The slab's constructor values 3000 and 45000, written as reals in adjacent groups 148 and
    // 149.
    EXPECT_NE(text->find("\n148\n3000.0\n149\n45000.0\n"), std::string::npos);
    // Each kernel class must appear as an entity type right after a group 0.
    for (const char* name : {"VSK_WALL", "VSK_OPENING", "VSK_BALCONY", "VSK_COLUMN", "VSK_SLOPEROOF", "VSK_MOUNTROOF", "VSK_CUSPROOF",
                             "VSK_DUALROOF", "VSK_LANDFORM", "VSK_DORMER", "VSK_TEXT", "VSK_ERRORMSG", "VSK_COMPOSING",
                             "VSK_SHEET"})
        EXPECT_NE(text->find(std::string("\n  0\n") + name + "\n"), std::string::npos) << name;

    auto back = platform::host::read_dxf_text(*text);
    ASSERT_TRUE(back) << back.error().message;
    auto ids = model_space(**back);
    // Entities are matched by position (ids[i] with before[i]), so the reader must keep the
    // written order as well as the count.
    ASSERT_EQ(ids.size(), before.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, ids[i], AcDb::kForRead), Acad::eOk);
        SCOPED_TRACE(std::string(names[i].begin(), names[i].end()));
        // A successful cast shows the reader rebuilt the kernel class rather than leaving a proxy.
        EXPECT_NE(dynamic_cast<TEntityBase*>(e), nullptr);   // not a proxy (walls are kernel curves)
        // Byte-for-byte equal DWG fields after write and read.
        EXPECT_EQ(fields_of(e), before[i]);
        e->close();
    }
    // A second round trip writes the same entities.
    auto again = platform::host::write_dxf_text(**back);
    ASSERT_TRUE(again);
    // Takes the text from "ENTITIES\n" up to the next ENDSEC. Header, tables and objects are left
    // out, so only entity records must match exactly.
    auto entities = [](const std::string& t) {
        size_t a = t.find("ENTITIES\n");
        return t.substr(a, t.find("ENDSEC", a) - a);
    };
    // Writing the read-back drawing gives the same entity records, so the write is stable across
    // round trips.
    EXPECT_TRUE(entities(*again) == entities(*text));

    // The plain copy has only host entities.
    platform::host::DxfWriteOptions plain;
    // The plain copy is written from the read-back database, not the original one.
    plain.plain = true;
    ASSERT_TRUE(platform::host::write_dxf_file(**back, (dir / "plain.dxf").string(), plain));
    // Opened in binary mode, so the DXF bytes reach the file without newline translation.
    std::ofstream(dir / "kernel.dxf", std::ios::binary) << *text;
    // The skip comes after all in-memory checks, so those still count on machines without ezdxf.
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    std::string out;
    EXPECT_EQ(audit(dir / "kernel.dxf", out), 0) << out;
    // The audit output lists counts per entity type, and the kernel file must report exactly one
    // sheet.
    EXPECT_NE(out.find("VSK_SHEET=1"), std::string::npos) << out;
    EXPECT_EQ(audit(dir / "plain.dxf", out), 0) << out;
    // No kernel class name at all may appear in the audit of the plain copy.
    EXPECT_EQ(out.find("VSK_"), std::string::npos) << out;
    // The plain copy must hold each of these exploded host types at least once.
    for (const char* kind : {"ARC=", "CIRCLE=", "LINE=", "LWPOLYLINE=", "TEXT="}) EXPECT_NE(out.find(kind), std::string::npos) << kind << out;
}

TEST_F(EntitiesTest, CurveBaseTakesTheWallAloneAndInsertBaseNoEntity) {
    std::vector<AcDbEntity*> all = every_entity();
    // Host entities are added, so the casts are also checked against classes outside the kernel.
    all.push_back(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    all.push_back(new AcDbPolyline(2));
    // A block reference to a null block must not cast to the kernel's block insert either.
    all.push_back(new AcDbBlockReference(AcGePoint3d(0, 0, 0), AcDbObjectId::kNull));
    for (AcDbEntity* e : all) {
        SCOPED_TRACE(std::string(platform::win::narrow(e->isA()->name())));
        // The wall is a kernel curve (its base curve); every other kind stays where it was.
        EXPECT_EQ(TDbCurveEntity::cast(e) != nullptr, TDbWall::cast(e) != nullptr);
        // TDbEntity::cast is null exactly for walls and for entities that are not TEntityBase.
        // Walls, being curves, are not TDbEntity.
        EXPECT_EQ(TDbEntity::cast(e) == nullptr, TDbWall::cast(e) != nullptr || dynamic_cast<TEntityBase*>(e) == nullptr);
        // Nothing in the list casts to TDbBlockInsert, not even the host block reference.
        EXPECT_EQ(TDbBlockInsert::cast(e), nullptr);
        // Deleted directly, since none of these was added to a database.
        delete e;
    }
    // The class descriptors must exist and sit under the matching host classes.
    ASSERT_NE(TDbCurveEntity::desc(), nullptr);
    EXPECT_TRUE(TDbCurveEntity::desc()->isDerivedFrom(AcDbCurve::desc()));
    EXPECT_TRUE(TDbBlockInsert::desc()->isDerivedFrom(AcDbBlockReference::desc()));
}

TEST_F(EntitiesTest, NearestSnapsFollowThePlanOfSlabs) {
    constexpr double kTol = 1e-9 * 100;   // the fixture spans about 100 units
    // Asks for nearest snaps only, with gs marker 0, the origin as last point and an identity
    // view. The points found are returned.
    auto snap = [](const AcDbEntity& e, const AcGePoint3d& pick) {
        AcGePoint3dArray pts;
        AcDbIntArray ids;
        EXPECT_EQ(e.getOsnapPoints(AcDb::kOsModeNear, 0, pick, AcGePoint3d::kOrigin, AcGeMatrix3d::kIdentity, pts, ids),
                  Acad::eOk);
        return pts;
    };
    // The 20 x 10 slab whose top bulges into a half circle of radius 10 about (10, 10), at 3000.
    TDbSlab slab(arc_slab_outline(), 3000, 45000);
    struct Case {
        const char* name;
        const AcDbEntity* entity;
        AcGePoint3d pick, expected;
    };
    // Case 1: pick (5, -3) is 3 below the bottom edge, giving (5, 0) lifted to the slab's
    // elevation 3000. Case 2: (19, 4) is 1 from the right side and 4 from the bottom, so the right
    // side wins, giving (20, 4). Case 3: (22, 26) lies 20 from the centre (10, 10) along (12, 16).
    // Scaling that to radius 10 gives (16, 18) on the arc, not on its chord.
    const Case cases[] = {
        {"beside the slab's bottom side", &slab, {5, -3, 0}, {5, 0, 3000}},
        {"inside the slab near its right side", &slab, {19, 4, 0}, {20, 4, 3000}},
        {"beside the slab's arc", &slab, {10 + 6 * 2, 10 + 8 * 2, 0}, {10 + 6, 10 + 8, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcGePoint3dArray got = snap(*c.entity, c.pick);
        // Exactly one nearest point per pick.
        ASSERT_EQ(got.length(), 1);
        EXPECT_NEAR(got[0].x, c.expected.x, kTol);
        EXPECT_NEAR(got[0].y, c.expected.y, kTol);
        EXPECT_NEAR(got[0].z, c.expected.z, kTol);
    }
    AcGePoint3dArray end_mode;
    AcDbIntArray ids;
    // With the same pick, endpoint mode must add no points. Only its count is checked, not its
    // status.
    slab.getOsnapPoints(AcDb::kOsModeEnd, 0, AcGePoint3d(5, -3, 0), AcGePoint3d::kOrigin, AcGeMatrix3d::kIdentity, end_mode, ids);
    EXPECT_EQ(end_mode.length(), 0);
}

TEST_F(EntitiesTest, DamagedRecordStaysAsReadAndFailsNothing) {
    // A slab whose vertex count is negative, and a sheet that merges past its last row.
    AcDbDatabase db;
    // The slab's outline has four vertices, written as group 90 with value 4 below.
    auto* slab = new TDbSlab(arc_slab_outline(), 0, 3000);
    auto* sheet = new TDbSheet();
    sheet->InitSheet(2, 2, 7, 10);
    // Merges the whole 2 x 2 sheet. Its merge values are written as consecutive group 96 values of
    // 1.
    sheet->MergeCells(0, 0, 1, 1);
    VskExport::AddToModelSpace(slab, 1, &db);
    VskExport::AddToModelSpace(sheet, 1, &db);
    auto text = platform::host::write_dxf_text(db);
    ASSERT_TRUE(text);
    std::string bad = *text;
    // The first group 90 holding 4. Its 7 characters are replaced with a count of -4.
    size_t at = bad.find("\n 90\n4\n");
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, 7, "\n 90\n-4\n");
    // The second of two consecutive group 96 values becomes 7, past the sheet's two rows.
    at = bad.find("\n 96\n1\n 96\n1\n");
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, 15, "\n 96\n1\n 96\n7\n");
    // The damaged text must still read without an error.
    auto back = platform::host::read_dxf_text(bad);
    ASSERT_TRUE(back) << back.error().message;
    auto ids = model_space(**back);
    // Both damaged records are still in model space.
    ASSERT_EQ(ids.size(), 2u);
    for (auto id : ids) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
        // Each damaged record comes back as a proxy instead of a broken kernel entity.
        EXPECT_NE(AcDbProxyEntity::cast(e), nullptr);
        e->close();
    }
    // Writing the proxies again reproduces the damaged values exactly as they were read.
    auto again = platform::host::write_dxf_text(**back);
    ASSERT_TRUE(again);
    EXPECT_NE(again->find("\n 90\n-4\n"), std::string::npos);
    EXPECT_NE(again->find("\n 96\n1\n 96\n7\n"), std::string::npos);
}

// Every edge of a closed set of faces is met once in each direction.
void expect_closed(const AcDbVoidPtrArray& faces) {
    // Counts directed edges, keyed by vertex coordinates rounded to six decimals. Points equal to
    // that precision join up.
    std::map<std::pair<std::string, std::string>, int> edges;
    auto key = [](const AcGePoint3d& p) {
        char b[96];
        std::snprintf(b, sizeof b, "%.6f,%.6f,%.6f", p.x, p.y, p.z);
        return std::string(b);
    };
    for (void* v : faces) {
        auto* f = AcDbFace::cast(static_cast<AcDbEntity*>(v));
        // Being a fatal assertion in a void function, a non-face element ends the check here.
        ASSERT_NE(f, nullptr);
        AcGePoint3d p[4];
        for (std::uint16_t k = 0; k < 4; ++k) f->getVertexAt(k, p[k]);
        for (int k = 0; k < 4; ++k) {
            // Skips zero-length edges, so a triangle stored with its fourth vertex equal to its
            // third counts three edges.
            if (p[k].isEqualTo(p[(k + 1) % 4])) continue;
            edges[{key(p[k]), key(p[(k + 1) % 4])}]++;
        }
    }
    for (const auto& [e, n] : edges) {
        auto rev = edges.find({e.second, e.first});
        // Each directed edge occurs once, and its reverse occurs once. This means no open border,
        // no doubled face and consistent orientation across the faces.
        EXPECT_TRUE(n == 1 && rev != edges.end() && rev->second == 1) << e.first << " -> " << e.second;
    }
}

// Splits the quad along its diagonal p0–p2 and sums half the cross-product lengths of the two
// triangles. For a triangle stored with p3 equal to p2, the second product is zero.
double face_area(const AcDbFace* f) {
    AcGePoint3d p[4];
    for (std::uint16_t k = 0; k < 4; ++k) f->getVertexAt(k, p[k]);
    AcGeVector3d a = (p[1] - p[0]).crossProduct(p[2] - p[0]);
    AcGeVector3d b = (p[2] - p[0]).crossProduct(p[3] - p[0]);
    return (a.length() + b.length()) / 2;
}

TEST_F(EntitiesTest, InitModelOfArcSlabIsAClosedPrismOfTheRightArea) {
    TDbSlab slab(arc_slab_outline(), 1000, 3000);
    // Area: the 20 x 10 rectangle plus a half disc of radius 10, about 200 + 157.08 = 357.08.
    // Perimeter: the three straight sides (10 + 20 + 10) plus the half circumference π·10, about
    // 71.42.
    double area = 200 + kPi * 100 / 2, perimeter = 10 + 20 + 10 + kPi * 10;
    ASSERT_NEAR(OutlineArea(slab.GetOutline()), area, 1e-9);
    ASSERT_NEAR(OutlinePerimeter(slab.GetOutline()), perimeter, 1e-9);
    TMasterProperties props;
    AcDbVoidPtrArray faces;
    // Returns how many faces were appended, which must equal the array's length.
    int n = VskExport2::InitModel(props, &slab, nullptr, faces);
    ASSERT_GT(n, 0);
    EXPECT_EQ(n, faces.length());
    expect_closed(faces);
    double total = 0, zmin = 1e9, zmax = -1e9;
    for (void* v : faces) {
        auto* f = static_cast<AcDbFace*>(static_cast<AcDbEntity*>(v));
        total += face_area(f);
        AcGePoint3d p;
        for (std::uint16_t k = 0; k < 4; ++k) {
            f->getVertexAt(k, p);
            zmin = std::min(zmin, p.z);
            zmax = std::max(zmax, p.z);
        }
    }
    // Top plus bottom plus sides: 2·357.08 + 71.42·3000, about 214 962. The arc is cut into
    // chords, so the total is allowed 0.1 % off.
    EXPECT_NEAR(total, 2 * area + perimeter * 3000, (2 * area + perimeter * 3000) * 1e-3);
    // The prism runs from the elevation 1000 up by the thickness 3000.
    EXPECT_DOUBLE_EQ(zmin, 1000);
    EXPECT_DOUBLE_EQ(zmax, 4000);

    // Moved by a matrix: the same faces shifted.
    AcDbVoidPtrArray moved;
    AcGeMatrix3d up = AcGeMatrix3d::translation(AcGeVector3d(0, 0, 500));
    // The same count with a matrix, and the first vertex of the first face moved up 500. This
    // relies on the faces coming out in the same order.
    EXPECT_EQ(VskExport2::InitModel(props, &slab, &up, moved), n);
    AcGePoint3d a, b;
    static_cast<AcDbFace*>(static_cast<AcDbEntity*>(faces[0]))->getVertexAt(0, a);
    static_cast<AcDbFace*>(static_cast<AcDbEntity*>(moved[0]))->getVertexAt(0, b);
    EXPECT_TRUE(b.isEqualTo(a + AcGeVector3d(0, 0, 500)));
    // ReleaseEntSet also empties the array, as the check below shows.
    VskExport::ReleaseEntSet(faces);
    VskExport::ReleaseEntSet(moved);
    EXPECT_EQ(faces.length(), 0);
}

// Collects each line the kernel writes to the command line while the writer is set.
std::vector<std::wstring> printed;
void collect(const wchar_t* t) { printed.emplace_back(t); }

TEST_F(EntitiesTest, InitModelTakesHostSolidsAndSkipsBodiesWithAMessage) {
    // Host entities with volume, and two 3DSOLID bodies, in a small R2010 drawing.
    const char* dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1024\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nLWPOLYLINE\n5\nA1\n100\nAcDbEntity\n8\n0\n100\nAcDbPolyline\n90\n4\n70\n1\n39\n6.0\n"
        "10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n20\n3\n10\n0\n20\n3\n"
        "0\nLWPOLYLINE\n5\nA2\n100\nAcDbEntity\n8\n0\n100\nAcDbPolyline\n90\n3\n70\n0\n39\n6.0\n"
        "10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n20\n3\n"
        "0\nCIRCLE\n5\nA3\n100\nAcDbEntity\n8\n0\n100\nAcDbCircle\n39\n5.0\n10\n0\n20\n0\n30\n0\n40\n2.0\n"
        "0\n3DFACE\n5\nA4\n100\nAcDbEntity\n8\n0\n100\nAcDbFace\n"
        "10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n1\n23\n1\n33\n0\n"
        "0\n3DSOLID\n5\nA5\n100\nAcDbEntity\n8\n0\n100\nAcDbModelerGeometry\n70\n1\n"
        "0\n3DSOLID\n5\nA6\n100\nAcDbEntity\n8\n0\n100\nAcDbModelerGeometry\n70\n1\n"
        "0\nENDSEC\n0\nEOF\n";
    auto db = platform::host::read_dxf_text(dxf);
    ASSERT_TRUE(db) << db.error().message;
    auto ids = model_space(**db);
    ASSERT_EQ(ids.size(), 6u);
    // A closed 4-vertex polyline with thickness gives 2·2 + 4 = 8 faces (two triangles each for
    // bottom and top, plus four sides). The open one gives none, the 3DFACE gives one, and each
    // solid gives none.
    const int expected[] = {2 * 2 + 4, 0, -1, 1, 0, 0};   // -1: checked below
    printed.clear();
    nexcore::set_command_line_writer(collect);
    TMasterProperties props;
    // With 24 segments, the circle becomes a 24-sided prism.
    props.m_nCircleSegments = 24;
    for (size_t i = 0; i < ids.size(); ++i) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, ids[i], AcDb::kForRead), Acad::eOk);
        AcDbVoidPtrArray faces;
        int n = VskExport2::InitModel(props, e, nullptr, faces);
        if (expected[i] >= 0) EXPECT_EQ(n, expected[i]) << i;
        else {
            // 24 side faces, plus a fan of 24 - 2 = 22 triangles for each cap.
            EXPECT_EQ(n, 24 + 2 * 22);   // sides and two fans of triangles
            expect_closed(faces);
        }
        VskExport::ReleaseEntSet(faces);
        e->close();
    }
    // Cleared, so later tests don't write into printed.
    nexcore::set_command_line_writer(nullptr);
    // Both 3DSOLID bodies were counted as skipped in the shared properties.
    EXPECT_EQ(props.m_nSkippedSolids, 2);
    ASSERT_FALSE(printed.empty());
    std::wstring all;
    for (const auto& p : printed) all += p;
    EXPECT_NE(all.find(L"3DSOLID"), std::wstring::npos);
    // A loose check that the count 2 appears somewhere in the messages.
    EXPECT_NE(all.find(L"2"), std::wstring::npos);
}

TEST_F(EntitiesTest, ModelsOfWallsBalconiesColumnsAndRoofs) {
    struct Case {
        const char* what;
        AcDbEntity* entity;
        bool closed;
        int faces;   // -1: any
    };
    auto ents = every_entity();
    std::vector<Case> cases;
    // Picks cases by DXF class name. Entities not matched are not checked here, but they are still
    // deleted at the end.
    for (AcDbEntity* e : ents) {
        std::wstring n = e->isA()->dxfName();
        if (n == L"VSK_WALL") cases.push_back({"wall", e, true, -1});
        else if (n == L"VSK_COLUMN") cases.push_back({"column", e, true, 2 * 2 + 4});
        else if (n == L"VSK_BALCONY") cases.push_back({"balcony", e, false, 4 + 4 + 8});
        else if (n == L"VSK_DORMER") cases.push_back({"dormer", e, false, 2});
        else if (n == L"VSK_TEXT") cases.push_back({"text", e, false, 0});
    }
    // Two walls plus one each of column, balcony, dormer and text.
    ASSERT_EQ(cases.size(), 6u);   // two walls
    TMasterProperties props;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AcDbVoidPtrArray faces;
        int n = VskExport2::InitModel(props, c.entity, nullptr, faces);
        if (c.faces >= 0) EXPECT_EQ(n, c.faces);
        else EXPECT_GT(n, 0);
        if (c.closed) expect_closed(faces);
        VskExport::ReleaseEntSet(faces);
    }
    // Deletes every entity from every_entity, including those that were not cases, since none was
    // added to a database.
    for (auto* e : ents) delete e;
}

TEST_F(EntitiesTest, ExplodeGivesPlainEntitiesWithTheEntitysProperties) {
    // Exploding a slab whose outline has a single arc edge.
    TDbSlab slab(arc_slab_outline(), 0, 3000);
    slab.setColorIndex(3);
    AcDbVoidPtrArray parts;
    ASSERT_EQ(slab.explode(parts), Acad::eOk);
    int arcs = 0, lines = 0;
    for (void* v : parts) {
        auto* e = static_cast<AcDbEntity*>(v);
        // Each exploded part inherits the slab's colour 3.
        EXPECT_EQ(e->colorIndex(), 3);
        if (AcDbArc::cast(e)) ++arcs;
        if (AcDbPolyline::cast(e) || AcDbLine::cast(e)) ++lines;
    }
    // The one bulged edge becomes exactly one arc. The straight edges may come as lines or as
    // polylines.
    EXPECT_EQ(arcs, 1);
    EXPECT_GE(lines, 1);
    VskExport::ReleaseEntSet(parts);

    // Clipping cuts lines to the rectangle and drops texts outside it.
    AcDbVoidPtrArray clipped;
    {
        // The drawer lives in its own block, so it is gone before clipped is checked.
        QVGiExplodeDraw s(clipped);
        s.PushClip(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0));
        // This line crosses both sides of the clip box (0, 0)–(10, 10). It must be cut to (0,
        // 5)–(10, 5).
        s.Line(AcGePoint3d(-5, 5, 0), AcGePoint3d(15, 5, 0));
        s.Text(AcGePoint3d(20, 5, 0), L"outside", 2);
        s.Text(AcGePoint3d(5, 5, 0), L"inside", 2);
        // After the pop, the same line is kept whole.
        s.PopClip();
        s.Line(AcGePoint3d(-5, 5, 0), AcGePoint3d(15, 5, 0));
    }
    // The cut line, the inside text and the whole line. The outside text was dropped.
    ASSERT_EQ(clipped.length(), 3);
    auto* cut = AcDbLine::cast(static_cast<AcDbEntity*>(clipped[0]));
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->startPoint().isEqualTo(AcGePoint3d(0, 5, 0)));
    EXPECT_TRUE(cut->endPoint().isEqualTo(AcGePoint3d(10, 5, 0)));
    EXPECT_NE(AcDbText::cast(static_cast<AcDbEntity*>(clipped[1])), nullptr);
    auto* full = AcDbLine::cast(static_cast<AcDbEntity*>(clipped[2]));
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->startPoint().isEqualTo(AcGePoint3d(-5, 5, 0)));
    VskExport::ReleaseEntSet(clipped);
}

// Height 3 at print scale 100: text and triangle 300 high; "45.000" is 6 x 0.5 x 300 = 900 wide.
TEST_F(EntitiesTest, ElevationSymbolStandsOnItsRuleOrHangsBelowForBaseElevations) {
    struct Case {
        const char* name;
        std::int16_t flags;
        double base_len;   // paper
        AcGePoint3d corner_left, corner_right, rule_end, text_at;
    };
    const Case cases[] = {
        // The default rule (20 x 100) is longer than the text.
        {"top", 0, 20, {700, 2300, 0}, {1300, 2300, 0}, {2700, 2300, 0}, {1000, 2390, 0}},
        // A short rule grows to hold the text: from the left corner to the text's end.
        {"base", TDbSymbElevation::kBaseElevation, 3, {700, 1700, 0}, {1300, 1700, 0}, {1900, 1700, 0}, {1000, 1310, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDbSymbElevation symbol;
        // At scale 100, height 3 gives 300 in model units. The triangle corners sit ±300 from the
        // apex (1000, 2000), and the text, starting at x 1000 and 900 wide, ends at 1900.
        symbol.SetPScale(100);
        symbol.SetLocation(AcGePoint3d(1000, 2000, 0));
        symbol.SetText(L"45.000");
        symbol.SetFlag(c.flags, 1);
        // The length is given in model units (paper flag 0), 100 times its paper value. It reads
        // back in paper units: 2000 gives 20 and 300 gives 3.
        symbol.SetTextBaseLen(c.base_len * 100, /*paper=*/0);
        EXPECT_DOUBLE_EQ(symbol.GetTextBaseLen(1), c.base_len);
        // The default rule is 20 paper units, so 2000 in model units at this scale.
        EXPECT_DOUBLE_EQ(symbol.GetDefaultTextBaseLen(0), 2000);
        AcDbVoidPtrArray parts;
        ASSERT_EQ(symbol.explode(parts), Acad::eOk);
        // Three parts in order: the triangle as a polyline, the rule as a line, then the text.
        ASSERT_EQ(parts.length(), 3);
        auto* triangle = AcDbPolyline::cast(static_cast<AcDbEntity*>(parts[0]));
        auto* rule = AcDbLine::cast(static_cast<AcDbEntity*>(parts[1]));
        auto* text = AcDbText::cast(static_cast<AcDbEntity*>(parts[2]));
        ASSERT_TRUE(triangle && rule && text);
        AcGePoint3d p;
        triangle->getPointAt(0, p);
        EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1000, 2000, 0)));
        triangle->getPointAt(1, p);
        EXPECT_TRUE(p.isEqualTo(c.corner_left));
        triangle->getPointAt(2, p);
        EXPECT_TRUE(p.isEqualTo(c.corner_right));
        EXPECT_TRUE(rule->startPoint().isEqualTo(c.corner_left));
        EXPECT_TRUE(rule->endPoint().isEqualTo(c.rule_end)) << rule->endPoint().x;
        EXPECT_TRUE(text->position().isEqualTo(c.text_at)) << text->position().y;
        EXPECT_EQ(std::wstring(text->textStringConst()), L"45.000");
        VskExport::ReleaseEntSet(parts);
    }
}

// "^U" switches superscript on and off: a raised 2 becomes the character ² of the running text;
// other raised text is a text of its own, 0.6 of the height, lifted 0.45 of the height, and each
// run stands where the line's alignment puts it.
TEST_F(EntitiesTest, MultilineTextDrawsItsSuperscriptCodesRaised) {
    // Lines are 5/3 of the text height apart, about 16.67 for height 10.
    const double h = 10, pitch = h * 5 / 3;
    const double x_w = TextWidth(L"x", h), ab_w = TextWidth(L"ab", 0.6 * h), y_w = TextWidth(L" y", h);
    struct Part {
        std::wstring text;
        double x, y, height;
    };
    struct Case {
        std::int16_t attachment;
        double start;   // where the second line begins, from the location
    } cases[] = {{1, 0}, {3, -(x_w + ab_w + y_w)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attachment);
        TDbMText mt;
        mt.SetPScale(1);
        mt.location.set(100, 200, 0);
        mt.height = h;
        mt.attachment = c.attachment;
        mt.contents = L"面积 m^U2^U\nx^Uab^U y";
        AcDbVoidPtrArray parts;
        ASSERT_EQ(mt.explode(parts), Acad::eOk);
        std::vector<Part> drawn;
        for (int i = 0; i < parts.length(); ++i) {
            auto* t = AcDbText::cast(static_cast<AcDbEntity*>(parts[i]));
            ASSERT_NE(t, nullptr);
            // Left-aligned texts are compared at their insertion point, and any other alignment at
            // its alignment point.
            const AcGePoint3d at = t->horizontalMode() == AcDb::kTextLeft ? t->position() : t->alignmentPoint();
            drawn.push_back({t->textStringConst(), at.x, at.y, t->height()});
        }
        VskExport::ReleaseEntSet(parts);
        // The first baseline lies one text height below the location.
        const double base = 200 - h;
        const std::vector<Part> expected = {
            {L"面积 m²", 100, base, h},
            {L"x", 100 + c.start, base - pitch, h},
            {L"ab", 100 + c.start + x_w, base - pitch + 0.45 * h, 0.6 * h},
            {L" y", 100 + c.start + x_w + ab_w, base - pitch, h},
        };
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(drawn[i].text, expected[i].text);
            EXPECT_NEAR(drawn[i].x, expected[i].x, 1e-9);
            EXPECT_NEAR(drawn[i].y, expected[i].y, 1e-9);
            EXPECT_NEAR(drawn[i].height, expected[i].height, 1e-9);
        }
    }
}

// A 3000 x 1500 balcony along a wall on its first edge: rails on the three other edges only, in
// model (two faces per straight edge) and in plan (a line 50 inside each railed edge), filed with
// its rail width, girder and ground layer and read back.
TEST_F(EntitiesTest, BalconyRailsOnlyWhereSetAndSurviveTheDrawing) {
    AcDbDatabase db;
    AcDbObjectId ground = InitLayer(LAY_GROUND, 1, &db);
    ASSERT_FALSE(ground.isNull());
    auto* balcony = new TDbBalcony();
    balcony->SetOutline({{0, 0, 0}, {3000, 0, 0}, {3000, 1500, 0}, {0, 1500, 0}});
    // A new balcony has a rail on each of its four edges.
    for (int e = 0; e < 4; ++e) EXPECT_TRUE(balcony->GetRailAt(e)) << e;   // a new balcony: rails all round
    balcony->SetRailAt(0, false);
    // An edge index past the outline changes nothing and reads back as no rail.
    balcony->SetRailAt(7, false);   // no such edge: ignored
    EXPECT_FALSE(balcony->GetRailAt(7));
    balcony->SetRailWidth(50);
    balcony->SetGirderThickness(300);
    balcony->SetSlabThickness(0);
    balcony->SetRailHeight(1000);
    balcony->SetElevation(2900);
    balcony->m_refLayerId = ground;

    TMasterProperties props;
    AcDbVoidPtrArray faces;
    const int slab_faces = 4 + 4;   // bottom and top (two triangles each) and four sides
    // Eight faces for the slab, plus two per railed straight edge on the three edges left railed:
    // 14.
    EXPECT_EQ(VskExport2::InitModel(props, balcony, nullptr, faces), slab_faces + 3 * 2);
    // The girder hangs below the slab: the lowest face is 300 under the elevation.
    double lowest = 1e300;
    for (void* f : faces)
        for (int k = 0; k < 4; ++k) {
            AcGePoint3d p;
            static_cast<AcDbFace*>(f)->getVertexAt(k, p);
            lowest = std::min(lowest, p.z);
        }
    // The elevation 2900 less the girder's 300.
    EXPECT_DOUBLE_EQ(lowest, 2600);
    VskExport::ReleaseEntSet(faces);
    AcDbVoidPtrArray plan;
    ASSERT_EQ(balcony->explode(plan), Acad::eOk);
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> rails;
    for (void* v : plan)
        if (auto* line = AcDbLine::cast(static_cast<AcDbEntity*>(v))) rails.emplace_back(line->startPoint(), line->endPoint());
    ASSERT_EQ(rails.size(), 3u);
    // The right edge x = 3000, moved 50 inward to x = 2950, at the balcony's elevation 2900.
    EXPECT_TRUE(rails[0].first.isEqualTo(AcGePoint3d(2950, 0, 2900)));
    EXPECT_TRUE(rails[0].second.isEqualTo(AcGePoint3d(2950, 1500, 2900)));
    // rails[2] is the left edge, from (0, 1500) down to (0, 0), moved inward to x = 50.
    EXPECT_TRUE(rails[2].first.isEqualTo(AcGePoint3d(50, 1500, 2900)));
    VskExport::ReleaseEntSet(plan);

    // The balcony is handed to the database only after the model and explode checks.
    ASSERT_FALSE(VskExport::AddToModelSpace(balcony, 1, &db).isNull());
    auto text = platform::host::write_dxf_text(db);
    ASSERT_TRUE(text) << text.error().message;
    auto back = platform::host::read_dxf_text(*text);
    ASSERT_TRUE(back) << back.error().message;
    auto ids = model_space(**back);
    ASSERT_EQ(ids.size(), 1u);
    TDbBalcony* read = nullptr;
    ASSERT_EQ(acdbOpenObject(read, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(read->GetOutline().size(), 4u);
    EXPECT_FALSE(read->GetRailAt(0));
    for (int e = 1; e < 4; ++e) EXPECT_TRUE(read->GetRailAt(e)) << e;
    EXPECT_DOUBLE_EQ(read->GetRailWidth(), 50);
    EXPECT_DOUBLE_EQ(read->GetGirderThickness(), 300);
    // The layer reference is restored to the same id that InitLayer gives for the ground layer in
    // the read-back database.
    EXPECT_EQ(read->GetRefLayerId(), InitLayer(LAY_GROUND, 0, back->get()));
    EXPECT_FALSE(read->GetRefLayerId().isNull());
    read->close();
    // Saved again, the reference keeps its layer.
    auto again = platform::host::write_dxf_text(**back);
    ASSERT_TRUE(again);
    // The reference is written as the layer's name under group 3.
    EXPECT_NE(again->find("\n  3\nSUN_GROUND\n"), std::string::npos);
}

// Outlines of two vertices joined by arcs enclose area: a circle of radius 9 as two half arcs
// (either way round, at a site far from the origin), as four quarter arcs and as a half disc (a
// half arc and its diameter) against the closed forms; the same circle's slab is valid, gives the
// kernel's outline with the same area, and draws a closed prism of that area in plan. Two vertices
// joined straight, and one vertex, enclose nothing; a balcony of two vertices is valid just when
// they enclose an area.
TEST_F(EntitiesTest, TwoVertexOutlinesWithArcsEncloseTheAreaOfTheirArcs) {
    // The site lies far from the origin, so areas are checked with coordinates in the millions.
    const double r = 9, x0 = 500000, y0 = 3400000;
    const double disc = kPi * r * r;
    // A quarter circle's bulge: the tangent of a quarter of its 90° angle.
    const double quarter = std::tan(kPi / 8);
    struct Case {
        const char* name;
        TBulgeOutline outline;
        double area;
    } cases[] = {
        {"circle as two half arcs", {{x0 + r, y0, 1}, {x0 - r, y0, 1}}, disc},
        {"the same, clockwise", {{x0 + r, y0, -1}, {x0 - r, y0, -1}}, -disc},
        {"the same, dividing points north and south", {{x0, y0 - r, 1}, {x0, y0 + r, 1}}, disc},
        {"circle as four quarter arcs",
         {{x0 + r, y0, quarter}, {x0, y0 + r, quarter}, {x0 - r, y0, quarter}, {x0, y0 - r, quarter}}, disc},
        {"half disc", {{x0 + r, y0, 1}, {x0 - r, y0, 0}}, disc / 2},
        {"a lens of two thirds of a turn", {{x0 + r, y0, std::tan(kPi / 6)}, {x0 - r, y0, std::tan(kPi / 6)}},
         // Two caps of a circle through both ends with included angle 2pi/3: radius r / sin(pi/3).
         2 * (std::pow(r / std::sin(kPi / 3), 2) / 2 * (2 * kPi / 3 - std::sin(2 * kPi / 3)))},
        {"two vertices joined straight", {{x0 + r, y0, 0}, {x0 - r, y0, 0}}, 0},
        {"one vertex", {{x0 + r, y0, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is relative to the disc's area, so large coordinates are allowed for.
        EXPECT_NEAR(OutlineArea(c.outline), c.area, 1e-9 * disc);
        TDbSlab slab(c.outline, 0, 31000);
        // A slab is valid exactly when its outline encloses an area.
        EXPECT_EQ(slab.IsValid(), c.area != 0);
        TDbBalcony balcony;
        balcony.SetOutline(c.outline);
        // A balcony is valid with three or more vertices, or with fewer when they enclose an area.
        EXPECT_EQ(balcony.IsValid(), c.outline.size() >= 3 || c.area != 0);
        QVGePoly2D poly;
        slab.GetOutline(poly);
        EXPECT_EQ(poly.Length(), static_cast<int>(c.outline.size()));
        EXPECT_NEAR(poly.SignedArea(), c.area, 1e-9 * disc);
        if (c.area == 0) continue;
        // The flattened ring (what the model's faces follow) holds nearly the whole area.
        const std::vector<AcGePoint3d> ring = FlattenOutline(c.outline, true, 0);
        double flat = 0;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const AcGePoint3d& a = ring[i];
            const AcGePoint3d& b = ring[(i + 1) % ring.size()];
            // The shoelace terms are taken relative to (x0, y0), keeping the products near r²
            // instead of near x0·y0, where rounding would swamp the area.
            flat += ((a.x - x0) * (b.y - y0) - (b.x - x0) * (a.y - y0)) / 2;
        }
        // The flattened ring must hold the area to within 0.5 %.
        EXPECT_NEAR(flat / c.area, 1, 5e-3);
    }
}

TEST_F(EntitiesTest, TransformsGripsAndLayers) {
    AcDbDatabase db;
    auto* slab = new TDbSlab(arc_slab_outline(), 0, 3000);
    // Returns 0 before the slab is in a database, and 1 once it is.
    ASSERT_EQ(slab->InitLayer(LAY_SUN_BUILD), 0);   // not in a database yet: the working one may be absent
    ASSERT_FALSE(slab->AddToMSpace(0, &db).isNull());
    EXPECT_EQ(slab->InitLayer(LAY_SUN_BUILD), 1);
    EXPECT_EQ(slab->layer_name(), std::wstring(LAY_SUN_BUILD));
    AcGeMatrix3d mirror;
    // A mirror in the plane through the origin with normal x: each x becomes -x.
    mirror.setToMirroring(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0));
    double a = OutlineArea(slab->GetOutline());
    ASSERT_EQ(slab->transformBy(mirror), Acad::eOk);
    EXPECT_NEAR(OutlineArea(slab->GetOutline()), -a, 1e-9);   // same shape, other direction
    // Vertex 1, at (20, 0), now lies at (-20, 0).
    EXPECT_NEAR(slab->GetOutline()[1].x, -20, 1e-12);
    AcGePoint3dArray grips;
    AcDbIntArray osnap, geom;
    slab->getGripPoints(grips, osnap, geom);
    // The four vertices, then the middles of the four edges (of the arc, not of its chord).
    ASSERT_EQ(grips.length(), 8);
    {
        const TBulgeOutline o = slab->GetOutline();
        for (int e = 0; e < 4; ++e) {
            SCOPED_TRACE(e);
            const TBulgeVertex& a = o[e];
            const TBulgeVertex& b = o[(e + 1) % 4];
            // The arc through both ends: centre and radius from the bulge, then its middle.
            const double chord = std::hypot(b.x - a.x, b.y - a.y);
            const double theta = 4 * std::atan(a.bulge);
            const AcGePoint3d m = grips[4 + e];
            if (a.bulge == 0) {
                EXPECT_NEAR(m.x, (a.x + b.x) / 2, 1e-9);
                EXPECT_NEAR(m.y, (a.y + b.y) / 2, 1e-9);
            } else {
                // Radius from chord and included angle. For the half-circle edge: chord 20 and θ =
                // π give r = 10 and half_chord = 20·sin(π/4), about 14.14.
                const double r = chord / (2 * std::sin(std::fabs(theta) / 2));
                // The middle of an arc is as far from both ends (the chord of half the angle).
                const double half_chord = 2 * r * std::sin(std::fabs(theta) / 4);
                EXPECT_NEAR(std::hypot(m.x - a.x, m.y - a.y), half_chord, 1e-9);
                EXPECT_NEAR(std::hypot(m.x - b.x, m.y - b.y), half_chord, 1e-9);
            }
        }
    }
    AcDbIntArray which;
    which.append(2);
    // Grip 2 is vertex 2. Moving it by (1, 1) takes its y from 10 to 11.
    EXPECT_EQ(slab->moveGripPointsAt(which, AcGeVector3d(1, 1, 0)), Acad::eOk);
    EXPECT_NEAR(slab->GetOutline()[2].y, 11, 1e-12);
    // The text for grip index 2 is one-based.
    EXPECT_EQ(slab->GetGripText(2), TWCString(L"3"));
    // An edge grip moves both ends of its edge, once each, and keeps the arc's bulge.
    {
        const TBulgeOutline before = slab->GetOutline();
        AcDbIntArray edge;
        // Grip 5 is the middle of edge 1, between vertices 1 and 2. Vertex 1 goes from y 0 to -3,
        // and vertex 2 from 11 to 8.
        edge.append(4 + 1);
        edge.append(2);   // vertex 2 is an end of edge 1 too: moved once
        EXPECT_EQ(slab->moveGripPointsAt(edge, AcGeVector3d(0, -3, 0)), Acad::eOk);
        const TBulgeOutline& after = slab->GetOutline();
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(after[k].y, before[k].y - (k == 1 || k == 2 ? 3 : 0), 1e-12);
            EXPECT_EQ(after[k].bulge, before[k].bulge);
        }
        AcDbIntArray past;
        past.append(8);
        // There are only grips 0 to 7, so 8 is rejected.
        EXPECT_EQ(slab->moveGripPointsAt(past, AcGeVector3d(1, 0, 0)), Acad::eInvalidIndex);
    }

    // The kernel's outline of the slab: arcs as included angles, the same area.
    QVGePoly2D poly(slab);
    ASSERT_EQ(poly.Length(), 4);
    EXPECT_TRUE(poly.IsClosed());
    EXPECT_NEAR(poly.SignedArea(), OutlineArea(slab->GetOutline()), 1e-6);
    // The half-circle edge's included angle is π in size. The mirror flipped its sign.
    EXPECT_NEAR(std::fabs(poly.GetArc(2)), kPi, 1e-12);
    TDbSlab other;
    // Rebuilding from the kernel's outline gives back the same bulge on the arc edge.
    other.SetOutline(poly);
    EXPECT_EQ(other.GetOutline().size(), 4u);
    EXPECT_NEAR(other.GetOutline()[2].bulge, slab->GetOutline()[2].bulge, 1e-12);
    // Closed, not deleted: the slab belongs to the database.
    slab->close();
}

TEST_F(EntitiesTest, PlotShowsSlabWallBalconyAndSheet) {
    auto dir = temp_dir("plot");
    AcDbDatabase db;
    // A drawing in millimetres at print scale 1:100: a slab building with a curved side, a wall
    // south of it with a window, a balcony on its east side and a table to the right.
    auto* slab = new TDbSlab({{0, 0, 0}, {20000, 0, 0}, {20000, 10000, 0.5}, {0, 10000, 0}}, 0, 30000);
    slab->SetSubText(L"1#楼");
    slab->SetPScale(100);
    slab->setColorIndex(5);
    // A wall along y = -4000, south of the slab, running past both of its ends.
    auto* wall = new TDbWall(TADSGePoint3d(-2000, -4000, 0), TADSGePoint3d(22000, -4000, 0), 0);
    wall->SetWidth(0, 120);
    wall->SetWidth(1, 120);
    wall->SetOpenings({{5000, 1800, 900, 1500, 0}});
    wall->setColorIndex(1);
    auto* balcony = new TDbBalcony();
    balcony->SetOutline({{20000, 2000, 0}, {21500, 2000, 0}, {21500, 7000, 0}, {20000, 7000, 0}});
    balcony->setColorIndex(3);
    auto* sheet = new TDbSheet();
    sheet->SetPScale(100);
    sheet->SetTitleText(L"日照分析表");
    sheet->InitSheet(3, 3, 7, 25);
    const wchar_t* cells[] = {L"窗号", L"楼层", L"日照时间", L"W-1", L"1", L"2:30", L"W-2", L"2", L"0:45"};
    for (int i = 0; i < 9; ++i) (*sheet)(i / 3, i % 3).SetText(cells[i]);
    (*sheet)(2, 2).GetGridStyle().SetTextColor(1);
    sheet->SetLocation(AcGePoint3d(26000, 12000, 0));
    // Colours 5, 1 and 3 tell apart the primitives of the slab, wall and balcony below.
    for (AcDbEntity* e : std::initializer_list<AcDbEntity*>{slab, wall, balcony, sheet})
        ASSERT_FALSE(VskExport::AddToModelSpace(e, 1, &db).isNull());
    // Every entity draws something the plot sees.
    platform::host::GiRecorder rec(&db);
    std::map<std::uint16_t, int> by_colour;
    int texts = 0;
    for (auto id : model_space(db)) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
        size_t before = rec.primitives().size();
        rec.draw_entity(e);
        // Each entity must add at least one primitive of its own.
        EXPECT_GT(rec.primitives().size(), before);
        e->close();
    }
    for (const auto& p : rec.primitives()) {
        by_colour[p.color]++;
        if (p.kind == platform::host::GiPrimitive::Kind::Text) ++texts;
    }
    EXPECT_GT(by_colour[5], 0);
    EXPECT_GT(by_colour[1], 0);
    EXPECT_GT(by_colour[3], 0);
    // At least four texts: the slab's name, the sheet's title and two of its cells.
    EXPECT_GE(texts, 4);   // slab name, title, two cells
    auto png = dir / "building.png";
    auto r = platform::host::plot_model_space(db, png.string());
    ASSERT_TRUE(r) << r.error().message;
    // A PNG over 1000 bytes, so the plot drew more than an empty image.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

TEST_F(EntitiesTest, CadhostOpensKernelEntitiesWithTheKernelLoaded) {
    auto dir = temp_dir("cadhost");
    AcDbDatabase db;
    // Add failures are not checked here; the cadhost runs below cover the file's content.
    for (AcDbEntity* e : every_entity()) VskExport::AddToModelSpace(e, 1, &db);
    ASSERT_TRUE(platform::host::write_dxf_file(db, (dir / "in.dxf").string()));
    std::string cadhost = std::string(SUITE_BINARY_DIR) + "/bin/cadhost";
    auto run = [&](const std::string& load, const std::string& tag) {
        // Gives cadhost empty standard input, writes the saved and plain copies under the tag's
        // name, and sends all output to the tag's log.
        std::string cmd = "cd '" + dir.string() + "' && printf '' | '" + cadhost + "' " + load + " in.dxf --out " + tag +
                          "-out.dxf --plain " + tag + "-plain.dxf >" + tag + ".log 2>&1";
        // The process status is passed back, so a non-zero value fails the assertion and prints
        // the log.
        return std::system(cmd.c_str());
    };
    auto read = [&](const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    ASSERT_EQ(run("--load nexcore", "kernel"), 0) << read("kernel.log");
    ASSERT_EQ(run("", "bare"), 0) << read("bare.log");
    // With the kernel its entities are drawn into the plain copy. Without --load the drawing's
    // CLASSES section names the kernel as their application, which is loaded before they are read.
    for (const char* tag : {"kernel", "bare"}) {
        SCOPED_TRACE(tag);
        // No kernel class name remains in the plain copy.
        EXPECT_EQ(read(tag + std::string("-plain.dxf")).find("VSK_"), std::string::npos);
        // The sheet's title and the prompt mark's text appear as values on their own lines, so
        // both entities were drawn into the plain copy.
        EXPECT_NE(read(tag + std::string("-plain.dxf")).find("\n日照分析表\n"), std::string::npos);
        EXPECT_NE(read(tag + std::string("-plain.dxf")).find("\n总有效日照：02:00\n"), std::string::npos);
        // The log must not report any entity as left out.
        EXPECT_EQ(read(tag + std::string(".log")).find("left out"), std::string::npos) << read(tag + std::string(".log"));
    }
    // Either way the saved drawing keeps every entity as it was.
    auto entities = [](const std::string& t) {
        size_t a = t.find("ENTITIES\n");
        return t.substr(a, t.find("ENDSEC", a) - a);
    };
    std::string in = read("in.dxf");
    // The saved entity section equals the input's, whether or not the kernel was loaded.
    EXPECT_TRUE(entities(read("kernel-out.dxf")) == entities(in));
    EXPECT_TRUE(entities(read("bare-out.dxf")) == entities(in));
}

}  // namespace
