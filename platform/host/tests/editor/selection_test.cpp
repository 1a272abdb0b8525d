// Selection: every filter form on host and custom entities, the modes of acedSSGet, interactive
// selection lines (ALL, W, C, F, L, P, R, A, picks) and the pick-first set.
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"
#include "platform/host/ssget.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// A point argument for acutBuildList that outlives the call.
const ads_real* pt(double x, double y, double z) {
    static ads_point pool[16];
    static int next = 0;
    ads_real* p = pool[next++ % 16];
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return p;
}

/// Appends `e` to the model space of `db` and closes it.
AcDbObjectId add_to_model_space(AcDbDatabase& db, AcDbEntity* e) {
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    ms->appendAcDbEntity(id, e);
    e->close();
    ms->close();
    return id;
}

/// A custom entity as plug-ins make them: DXF name VSK_SLAB, elevation 148 and thickness 149.
class EdSlab : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(EdSlab);
    double elevation = 0, thickness = 0;
    std::vector<AcGePoint2d> outline;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        Acad::ErrorStatus es = AcDbEntity::dxfOutFields(f);
        if (es != Acad::eOk) return es;
        f->writeString(100, L"EdSlab");
        f->writeDouble(148, elevation);
        f->writeDouble(149, thickness);
        for (const auto& p : outline) f->writePoint2d(10, p);
        return f->filerStatus();
    }

protected:
    bool subWorldDraw(AcGiWorldDraw* wd) override {
        std::vector<AcGePoint3d> pts;
        for (const auto& p : outline) pts.emplace_back(p.x, p.y, elevation);
        wd->geometry().polygon(static_cast<std::uint32_t>(pts.size()), pts.data());
        return true;
    }
};
AcRxClass* EdSlab::gpDesc = nullptr;
AcRxClass* EdSlab::desc() { return gpDesc; }
AcRxClass* EdSlab::isA() const { return gpDesc; }
void EdSlab::rxInit() {
    gpDesc = newAcRxClass(L"EdSlab", L"AcDbEntity", 0, 0, 0, [] { return static_cast<AcRxObject*>(new EdSlab()); },
                          L"VSK_SLAB", L"EDTEST");
}

/// A drawing with one entity of each kind the filters look at:
///   LWPOLYLINE WALL-1, closed, thickness 3, extended data of APP1, square 0..10
///   LINE       GLASS, colour 1, (20,0)-(30,0)
///   CIRCLE     WALL-2, centre (50,0), radius 5
///   VSK_SLAB   SLABS, elevation 6, thickness 3, square 100..110
///   INSERT     0, block WIN_A at (200,0)
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        EdSlab::rxInit();
        acrxBuildClassHierarchy();
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
        for (const wchar_t* n : {L"WALL-1", L"WALL-2", L"GLASS", L"SLABS"}) {
            AcDbLayerTable* t = nullptr;
            db_.getLayerTable(t, AcDb::kForWrite);
            auto* rec = new AcDbLayerTableRecord;
            rec->setName(n);
            t->add(rec);
            rec->close();
            t->close();
        }
        acdbRegApp(L"APP1");
        auto* pl = new AcDbPolyline(4);
        AcGePoint2d sq[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        for (unsigned i = 0; i < 4; ++i) pl->addVertexAt(i, sq[i]);
        pl->setClosed(true);
        pl->setThickness(3);
        pl->setLayer(L"WALL-1");
        resbuf* xd = acutBuildList(1001, L"APP1", 1000, L"building A", 1070, 4, 0);
        pl->setXData(xd);
        acutRelRb(xd);
        poly_ = add(pl);
        auto* line = new AcDbLine(AcGePoint3d(20, 0, 0), AcGePoint3d(30, 0, 0));
        line->setLayer(L"GLASS");
        line->setColorIndex(1);
        add(line);
        auto* circle = new AcDbCircle(AcGePoint3d(50, 0, 0), AcGeVector3d::kZAxis, 5);
        circle->setLayer(L"WALL-2");
        add(circle);
        auto* slab = new EdSlab;
        slab->elevation = 6;
        slab->thickness = 3;
        slab->outline = {{100, 0}, {110, 0}, {110, 10}, {100, 10}};
        slab->setLayer(L"SLABS");
        add(slab);
        AcDbBlockTable* bt = nullptr;
        db_.getBlockTable(bt, AcDb::kForWrite);
        auto* rec = new AcDbBlockTableRecord;
        rec->setName(L"WIN_A");
        AcDbObjectId bid;
        bt->add(bid, rec);
        rec->appendAcDbEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
        rec->close();
        bt->close();
        last_ = add(new AcDbBlockReference(AcGePoint3d(200, 0, 0), bid));
    }
    void TearDown() override {
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    AcDbObjectId add(AcDbEntity* e) { return add_to_model_space(db_, e); }
    /// The DXF names of the entities a selection returned, in drawing order.
    static std::string names(const ads_name ss) {
        std::int32_t n = 0;
        acedSSLength(ss, &n);
        std::string out;
        for (std::int32_t i = 0; i < n; ++i) {
            ads_name e;
            acedSSName(ss, i, e);
            AcDbObjectId id;
            acdbGetObjectId(id, e);
            AcDbEntity* ent = nullptr;
            acdbOpenObject(ent, id, AcDb::kForRead);
            std::wstring w = ent->isA()->dxfName();
            ent->close();
            out += (out.empty() ? "" : " ") + std::string(w.begin(), w.end());
        }
        return out;
    }
    AcDbDatabase db_;
    AcDbObjectId poly_, last_;
};

TEST_F(Drawing, FilterForms) {
    struct Case {
        const char* name;
        resbuf* filter;
        const char* expected;   // "" when nothing passes
    } cases[] = {
        {"type list", acutBuildList(RTDXF0, L"LINE,CIRCLE", 0), "LINE CIRCLE"},
        {"type wildcard", acutBuildList(RTDXF0, L"*POLY*", 0), "LWPOLYLINE"},
        {"layer wildcard", acutBuildList(8, L"WALL-#", 0), "LWPOLYLINE CIRCLE"},
        {"layer negated", acutBuildList(8, L"~WALL*", 0), "LINE VSK_SLAB INSERT"},
        {"layer class", acutBuildList(8, L"[GS]*", 0), "LINE VSK_SLAB"},
        {"block name", acutBuildList(2, L"WIN_?", 0), "INSERT"},
        {"closed flag exact", acutBuildList(RTDXF0, L"LWPOLYLINE", 70, 1, 0), "LWPOLYLINE"},
        {"flag bits", acutBuildList(-4, L"&", 70, 1, 0), "LWPOLYLINE"},
        {"colour exact", acutBuildList(62, 1, 0), "LINE"},
        {"colour ByLayer by default", acutBuildList(RTDXF0, L"CIRCLE", 62, 256, 0), "CIRCLE"},
        {"relational radius", acutBuildList(-4, L">", 40, 4.0, 0), "CIRCLE"},
        {"relational refuses", acutBuildList(-4, L"<", 40, 4.0, 0), ""},
        {"custom entity group", acutBuildList(RTDXF0, L"VSK_SLAB", -4, L">=", 148, 6.0, 0), "VSK_SLAB"},
        {"thickness on host and custom", acutBuildList(-4, L"=", 39, 3.0, 0), "LWPOLYLINE"},
        {"point per coordinate", acutBuildList(-4, L">,*,*", 10, pt(40, 0, 0), 0), "CIRCLE VSK_SLAB INSERT"},
        {"OR of types", acutBuildList(-4, L"<OR", RTDXF0, L"LINE", RTDXF0, L"VSK_SLAB", -4, L"OR>", 0), "LINE VSK_SLAB"},
        {"nested, lower case", acutBuildList(-4, L"<or", -4, L"<and", 8, L"WALL*", RTDXF0, L"CIRCLE", -4, L"and>",
                                             62, 1, -4, L"or>", 0), "LINE CIRCLE"},
        {"NOT", acutBuildList(-4, L"<NOT", RTDXF0, L"INSERT", -4, L"NOT>", 8, L"S*", 0), "VSK_SLAB"},
        {"XOR", acutBuildList(-4, L"<XOR", 8, L"WALL*", RTDXF0, L"*LINE*", -4, L"XOR>", 0), "LINE CIRCLE"},
        {"extended data application", acutBuildList(1001, L"APP1", 0), "LWPOLYLINE"},
        {"top level ANDed", acutBuildList(RTDXF0, L"LWPOLYLINE,CIRCLE", 8, L"WALL-2", 0), "CIRCLE"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ads_name ss;
        int rc = acedSSGet(L"X", nullptr, nullptr, c.filter, ss);
        if (*c.expected == 0) {
            EXPECT_EQ(rc, RTERROR);
        } else {
            ASSERT_EQ(rc, RTNORM);
            EXPECT_EQ(names(ss), c.expected);
            acedSSFree(ss);
        }
        acutRelRb(c.filter);
    }
}

TEST_F(Drawing, MalformedFiltersAreRefused) {
    resbuf* filters[] = {
        acutBuildList(-4, L"<OR", RTDXF0, L"LINE", 0),
        acutBuildList(RTDXF0, L"LINE", -4, L"OR>", 0),
        acutBuildList(-4, L"~~", 40, 1.0, 0),
        acutBuildList(-4, L">", 0),
    };
    for (resbuf* f : filters) {
        ads_name ss;
        EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, f, ss), RTERROR);
        acutRelRb(f);
    }
}

TEST_F(Drawing, ModesOfSSGet) {
    ads_name ss;
    ads_point a = {-1, -1, 0}, b = {35, 11, 0};
    ASSERT_EQ(acedSSGet(L"W", a, b, nullptr, ss), RTNORM);
    EXPECT_EQ(names(ss), "LWPOLYLINE LINE");
    acedSSFree(ss);
    ads_point c1 = {5, -1, 0}, c2 = {48, 6, 0};
    ASSERT_EQ(acedSSGet(L"C", c1, c2, nullptr, ss), RTNORM);
    EXPECT_EQ(names(ss), "LWPOLYLINE LINE CIRCLE");
    acedSSFree(ss);
    resbuf* fence = acutBuildList(RTPOINT, pt(25, -5, 0), RTPOINT, pt(25, 4, 0), RTPOINT, pt(105, 4, 0), 0);
    ASSERT_EQ(acedSSGet(L"F", fence, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(names(ss), "LINE CIRCLE VSK_SLAB");
    acutRelRb(fence);
    acedSSFree(ss);
    ASSERT_EQ(acedSSGet(L"L", nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(names(ss), "INSERT");
    acedSSFree(ss);
    ASSERT_EQ(acedSSGet(L"P", nullptr, nullptr, nullptr, ss), RTNORM);   // the previous selection
    EXPECT_EQ(names(ss), "INSERT");
    acedSSFree(ss);
    ads_point pick = {10.5, 5, 0};
    ASSERT_EQ(acedSSGet(nullptr, pick, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(names(ss), "LWPOLYLINE");
    // The pick-first set and "I".
    EXPECT_EQ(acedSSSetFirst(ss, nullptr), RTNORM);
    acedSSFree(ss);
    ASSERT_EQ(acedSSGet(L"I", nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(names(ss), "LWPOLYLINE");
    acedSSFree(ss);
    acedSSSetFirst(nullptr, nullptr);
    EXPECT_EQ(acedSSGet(L"I", nullptr, nullptr, nullptr, ss), RTERROR);
}

TEST_F(Drawing, InteractiveSelectionLines) {
    struct Case {
        const char* name;
        const char* script;
        const wchar_t* mode;
        const char* expected;
        int rc;
    } cases[] = {
        {"all", "ALL\n\n", nullptr, "LWPOLYLINE LINE CIRCLE VSK_SLAB INSERT", RTNORM},
        {"window on one line", "W -1,-1 35,11\n\n", nullptr, "LWPOLYLINE LINE", RTNORM},
        {"crossing over lines", "C\n5,-1\n48,6\n\n", nullptr, "LWPOLYLINE LINE CIRCLE", RTNORM},
        {"fence on one line", "F 25,-5 25,4 105,4\n\n", nullptr, "LINE CIRCLE VSK_SLAB", RTNORM},
        {"fence over lines", "F\n25,-5\n25,4\n105,4\n\n\n", nullptr, "LINE CIRCLE VSK_SLAB", RTNORM},
        {"remove then add", "ALL\nR\n20,0\n50,5\nA\n25,0\n\n", nullptr, "LWPOLYLINE VSK_SLAB INSERT LINE", RTNORM},
        {"window removed from all", "ALL\nR\nW -1,-1 35,11\n\n", nullptr, "CIRCLE VSK_SLAB INSERT", RTNORM},
        {"all twice, then a window again", "ALL\nALL\nW -1,-1 35,11\n\n", nullptr, "LWPOLYLINE LINE CIRCLE VSK_SLAB INSERT", RTNORM},
        {"window, crossing adds only the new", "W -1,-1 35,11\nC 5,-1 48,6\n\n", nullptr, "LWPOLYLINE LINE CIRCLE", RTNORM},
        {"last", "L\n\n", nullptr, "INSERT", RTNORM},
        {"pick misses", "500,500\n\n", nullptr, "", RTERROR},
        {"single", "0,5\n", L":S", "LWPOLYLINE", RTNORM},
        {"escape", "ALL\n@ESC\n", nullptr, "", RTCAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "sel.scr", &out);
        ui::ReaderScope scope(reader);
        ads_name ss;
        int rc = acedSSGet(c.mode, nullptr, nullptr, nullptr, ss);
        EXPECT_EQ(rc, c.rc) << out.str();
        if (rc == RTNORM) {
            EXPECT_EQ(names(ss), c.expected);
            acedSSFree(ss);
        }
    }
}

TEST_F(Drawing, CustomPromptsAndEntityPick) {
    std::istringstream in("5,10\n");
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "sel.scr", &out);
    ui::ReaderScope scope(reader);
    const ACHAR* prompts[2] = {L"Pick walls: ", L"Drop walls: "};
    resbuf* filter = acutBuildList(8, L"WALL*", 0);
    ads_name ss;
    ASSERT_EQ(acedSSGet(L":$:S", prompts, nullptr, filter, ss), RTNORM);
    EXPECT_NE(out.str().find("Pick walls: "), std::string::npos);
    EXPECT_EQ(names(ss), "LWPOLYLINE");
    acedSSFree(ss);
    acutRelRb(filter);
}

}  // namespace

namespace {

/// A custom entity that draws a horizontal arc (sweep 2π: a circle) through the drawing stream.
class EdRound : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(EdRound);
    AcGePoint3d centre;
    double radius = 1, start = 0, sweep = 2 * M_PI;

protected:
    bool subWorldDraw(AcGiWorldDraw* wd) override {
        if (sweep >= 2 * M_PI) return wd->geometry().circle(centre, radius, AcGeVector3d::kZAxis);
        return wd->geometry().circularArc(centre, radius, AcGeVector3d::kZAxis,
                                          AcGeVector3d(std::cos(start), std::sin(start), 0), sweep);
    }
};
AcRxClass* EdRound::gpDesc = nullptr;
AcRxClass* EdRound::desc() { return gpDesc; }
AcRxClass* EdRound::isA() const { return gpDesc; }
void EdRound::rxInit() {
    gpDesc = newAcRxClass(L"EdRound", L"AcDbEntity", 0, 0, 0, [] { return static_cast<AcRxObject*>(new EdRound()); },
                          L"VSK_ROUND", L"EDTEST");
}

/// One curve at a time in an otherwise empty drawing, picked at single points.
class Picks : public ::testing::Test {
protected:
    void SetUp() override {
        EdRound::rxInit();
        acrxBuildClassHierarchy();
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    AcDbObjectId add(AcDbEntity* e) { return add_to_model_space(db_, e); }
    static void erase(AcDbObjectId id) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
        e->erase();
        e->close();
    }
    /// Whether a pick at (x, y) finds an entity.
    static bool hits(double x, double y) {
        ads_point p = {x, y, 0};
        ads_name ss;
        if (acedSSGet(nullptr, p, nullptr, nullptr, ss) != RTNORM) return false;
        acedSSFree(ss);
        return true;
    }
    /// The pick aperture, measured on a straight line (where no curve can blur it): the largest
    /// distance from it at which a pick still finds it.
    double aperture() {
        AcDbObjectId id = add(new AcDbLine(AcGePoint3d(-1e6, 0, 0), AcGePoint3d(1e6, 0, 0)));
        double lo = 0, hi = 1e6;
        EXPECT_TRUE(hits(0, 0));
        for (int i = 0; i < 60; ++i) (hits(0, (lo + hi) / 2) ? lo : hi) = (lo + hi) / 2;
        erase(id);
        return lo;
    }
    AcDbDatabase db_;
};

// Circles and arcs of 0.5 m to 50 m (in millimetres) as host circles, arcs, arc sides of
// polylines and custom entities: a pick on the true curve finds the entity, a pick 1.5
// apertures off it, inside or outside, finds nothing. A flattened curve fails the first half
// on large radii (its chords lie inside the circle) and the second on small apertures.
TEST_F(Picks, FollowTheTrueCurve) {
    const double reach = aperture();
    ASSERT_GT(reach, 0);
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 0; n < 100; ++n) {
        const double r = 500 * std::pow(100.0, unit(random));   // 500 .. 50000, log-uniform
        const AcGePoint3d c(1e5 * unit(random), 1e5 * unit(random), 0);
        const double start = 2 * M_PI * unit(random);
        const double sweep = n % 4 == 0 ? 2 * M_PI : (0.2 + 1.8 * unit(random)) * M_PI;
        AcDbEntity* e = nullptr;
        std::string kind;
        switch (n % 4) {
            case 0:
                e = new AcDbCircle(c, AcGeVector3d::kZAxis, r);
                kind = "circle";
                break;
            case 1:
                e = new AcDbArc(c, r, start, start + sweep);
                kind = "arc";
                break;
            case 2: {
                // The arc side from the start angle to the end, then a straight side outward.
                auto* pl = new AcDbPolyline(3);
                const double end = start + sweep;
                pl->addVertexAt(0, AcGePoint2d(c.x + r * std::cos(start), c.y + r * std::sin(start)), std::tan(sweep / 4));
                pl->addVertexAt(1, AcGePoint2d(c.x + r * std::cos(end), c.y + r * std::sin(end)));
                pl->addVertexAt(2, AcGePoint2d(c.x + (r + 1000) * std::cos(end), c.y + (r + 1000) * std::sin(end)));
                e = pl;
                kind = "polyline arc side";
                break;
            }
            default: {
                auto* round = new EdRound;
                round->centre = c;
                round->radius = r;
                round->start = start;
                round->sweep = sweep;
                e = round;
                kind = "custom entity";
            }
        }
        AcDbObjectId id = add(e);
        // Away from the ends of an arc by three apertures, so that only the curve is near.
        const double margin = sweep < 2 * M_PI ? 3 * reach / r : 0;
        const double a = start + margin + (sweep - 2 * margin) * unit(random);
        auto at = [&](double radius) { return AcGePoint2d(c.x + radius * std::cos(a), c.y + radius * std::sin(a)); };
        SCOPED_TRACE(kind + " r=" + std::to_string(r) + " at " + std::to_string(a));
        const AcGePoint2d on = at(r), inside = at(r - 1.5 * reach), outside = at(r + 1.5 * reach);
        EXPECT_TRUE(hits(on.x, on.y));
        EXPECT_FALSE(hits(outside.x, outside.y));
        if (r > 3 * reach) { EXPECT_FALSE(hits(inside.x, inside.y)); }
        // Off the open part of an arc, 1.5 apertures beyond its start along the circle.
        if (sweep < 2 * M_PI && r * (2 * M_PI - sweep) > 4 * reach) {
            const double b = start - 1.5 * reach / r;
            EXPECT_FALSE(hits(c.x + r * std::cos(b), c.y + r * std::sin(b)));
        }
        erase(id);
    }
}

}  // namespace

// The pick aperture is PICKBOX millimetres of the drawing: 3 units in millimetre drawings and those
// without a unit, 3 mm in a metre drawing (where 3 units would reach across a room).
TEST_F(Drawing, PickApertureFollowsTheDrawingUnit) {
    struct Case {
        const char* name;
        AcDb::UnitsValue units;
        const char* pick;  // near the LINE (20,0)-(30,0)
        const char* expected;
    } cases[] = {
        {"millimetres, 2 off", AcDb::kUnitsMillimeters, "25,2\n", "LINE"},
        {"no unit, 2 off", AcDb::kUnitsUndefined, "25,2\n", "LINE"},
        {"metres, 2 off", AcDb::kUnitsMeters, "25,2\n", ""},
        {"metres, 2 mm off", AcDb::kUnitsMeters, "25,0.002\n", "LINE"},
        {"centimetres, 0.2 off", AcDb::kUnitsCentimeters, "25,0.2\n", "LINE"},
        {"centimetres, 0.5 off", AcDb::kUnitsCentimeters, "25,0.5\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db_.setInsunits(c.units);
        std::istringstream in(c.pick);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "sel.scr", &out);
        ui::ReaderScope scope(reader);
        ads_name ss;
        const int rc = acedSSGet(L":S", nullptr, nullptr, nullptr, ss);
        if (!*c.expected) {
            EXPECT_NE(rc, RTNORM) << out.str();
            continue;
        }
        ASSERT_EQ(rc, RTNORM) << out.str();
        EXPECT_EQ(names(ss), c.expected);
        acedSSFree(ss);
    }
}

namespace {

/// The ids a selection returned, in drawing order.
std::vector<AcDbObjectId> ids_of(const ads_name ss) {
    std::int32_t n = 0;
    acedSSLength(ss, &n);
    std::vector<AcDbObjectId> out;
    for (std::int32_t i = 0; i < n; ++i) {
        ads_name en;
        acedSSName(ss, i, en);
        AcDbObjectId id;
        acdbGetObjectId(id, en);
        out.push_back(id);
    }
    return out;
}

/// acedSSGet "W" or "C" over the rectangle (x0,y0)-(x1,y1); empty when nothing is selected.
std::vector<AcDbObjectId> select_rect(const wchar_t* mode, double x0, double y0, double x1, double y1,
                                      const resbuf* filter = nullptr) {
    ads_point a = {x0, y0, 0}, b = {x1, y1, 0};
    ads_name ss;
    if (acedSSGet(mode, a, b, filter, ss) != RTNORM) return {};
    auto out = ids_of(ss);
    acedSSFree(ss);
    return out;
}

std::vector<AcDbObjectId> select_fence(const std::vector<AcGePoint3d>& pts) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const auto& p : pts) {
        resbuf* r = acutNewRb(RT3DPOINT);
        r->resval.rpoint[0] = p.x;
        r->resval.rpoint[1] = p.y;
        r->resval.rpoint[2] = p.z;
        (tail ? tail->rbnext : head) = r;
        tail = r;
    }
    ads_name ss;
    std::vector<AcDbObjectId> out;
    if (acedSSGet(L"F", head, nullptr, nullptr, ss) == RTNORM) {
        out = ids_of(ss);
        acedSSFree(ss);
    }
    acutRelRb(head);
    return out;
}

}  // namespace

namespace {
/// Liang-Barsky clipping: does any part of a..b lie in the closed rectangle?
bool seg_hits_rect(AcGePoint2d a, AcGePoint2d b, double x0, double y0, double x1, double y1) {
    double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    return t0 <= t1;
}
}  // namespace

// Selections keep each entity's plan box between calls; every change that moves what an entity
// draws must show in the next selection.
TEST_F(Drawing, KeptBoxesFollowChangesToEntitiesBlocksAndAttributes) {
    // The line (20,0)-(30,0) and the polyline 0..10 lie inside this window.
    auto in_window = [&] { return select_rect(L"W", -1, -1, 35, 11); };
    ASSERT_EQ(in_window().size(), 2u);
    ASSERT_EQ(in_window().size(), 2u);   // now from the kept boxes

    // The polyline moved half out of the window, then back.
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, poly_, AcDb::kForWrite), Acad::eOk);
    e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(30, 0, 0)));
    e->close();
    EXPECT_EQ(in_window().size(), 1u);
    EXPECT_EQ(select_rect(L"C", 35, -1, 36, 1).size(), 1u);   // its side through x = 30..40
    ASSERT_EQ(acdbOpenObject(e, poly_, AcDb::kForWrite), Acad::eOk);
    e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(-30, 0, 0)));
    e->close();
    EXPECT_EQ(in_window().size(), 2u);

    // An insert at (300,0) of a block whose line runs (0,0)-(1,0): inside 295..305 until the
    // block's line grows to 20 long.
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db_.getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(L"WIN_B");
    AcDbObjectId block;
    bt->add(block, rec);
    AcDbObjectId inner;
    auto* part = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    rec->appendAcDbEntity(inner, part);
    part->close();
    rec->close();
    bt->close();
    const AcDbObjectId insert = add(new AcDbBlockReference(AcGePoint3d(300, 0, 0), block));
    auto around_insert = [&] { return select_rect(L"W", 295, -5, 305, 5); };
    ASSERT_EQ(around_insert(), std::vector<AcDbObjectId>{insert});
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, inner, AcDb::kForWrite), Acad::eOk);
    line->setEndPoint(AcGePoint3d(20, 0, 0));
    line->close();
    EXPECT_TRUE(around_insert().empty());
    EXPECT_EQ(select_rect(L"C", 315, -1, 316, 1), std::vector<AcDbObjectId>{insert});

    // An attribute appended to the insert, then moved far away: the insert's outline follows.
    ASSERT_EQ(acdbOpenObject(line, inner, AcDb::kForWrite), Acad::eOk);
    line->setEndPoint(AcGePoint3d(1, 0, 0));
    line->close();
    ASSERT_EQ(around_insert(), std::vector<AcDbObjectId>{insert});
    auto* attr = new AcDbAttribute(AcGePoint3d(301, 1, 0), L"1", L"NO");
    attr->setHeight(0.5);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, insert, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId attr_id;
    ASSERT_EQ(ref->appendAttribute(attr_id, attr), Acad::eOk);
    attr->close();
    ref->close();
    ASSERT_EQ(around_insert(), std::vector<AcDbObjectId>{insert});
    ASSERT_EQ(acdbOpenObject(attr, attr_id, AcDb::kForWrite), Acad::eOk);
    attr->setPosition(AcGePoint3d(400, 1, 0));
    attr->close();
    EXPECT_TRUE(around_insert().empty());

    // An erased entity leaves every selection; unerased it is back.
    ASSERT_EQ(acdbOpenObject(e, poly_, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
    EXPECT_EQ(in_window().size(), 1u);
    ASSERT_EQ(acdbOpenObject(e, poly_, AcDb::kForWrite, /*openErased=*/true), Acad::eOk);
    e->erase(false);
    e->close();
    EXPECT_EQ(in_window().size(), 2u);
}

// Window, crossing and fence selections of random segments and straight polylines, many of them
// across the selection's border, against the exact answer worked out here; each selection runs
// twice (drawing the entities, then from their kept boxes) and again after random moves.
TEST(SelectionBoxes, RandomSegmentsAgainstExactGeometry) {
    AcDbDatabase db;
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> coord(0, 1000), len(0, 150);
    struct Item {
        AcDbObjectId id;
        std::vector<AcGePoint2d> pts;
    };
    std::vector<Item> items;
    for (int i = 0; i < 300; ++i) {
        Item it;
        AcGePoint2d p(coord(rng), coord(rng));
        int n = 2 + static_cast<int>(rng() % 3);
        for (int k = 0; k < n; ++k) {
            it.pts.push_back(p);
            p = p + AcGeVector2d(len(rng) - 75, len(rng) - 75);
        }
        AcDbEntity* e = nullptr;
        if (n == 2) {
            e = new AcDbLine(AcGePoint3d(it.pts[0].x, it.pts[0].y, 0), AcGePoint3d(it.pts[1].x, it.pts[1].y, 0));
        } else {
            auto* pl = new AcDbPolyline;
            for (int k = 0; k < n; ++k) pl->addVertexAt(static_cast<unsigned>(k), it.pts[static_cast<size_t>(k)]);
            e = pl;
        }
        it.id = add_to_model_space(db, e);
        items.push_back(it);
    }
    auto segs_meet = [](AcGePoint2d a, AcGePoint2d b, AcGePoint2d c, AcGePoint2d d) {
        auto orient = [](AcGePoint2d p, AcGePoint2d q, AcGePoint2d r) {
            double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
            return (v > 0) - (v < 0);
        };
        return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
    };
    for (int round = 0; round < 3; ++round) {
        for (int q = 0; q < 20; ++q) {
            double xa = coord(rng), xb = coord(rng), ya = coord(rng), yb = coord(rng);
            double x0 = std::min(xa, xb), x1 = std::max(xa, xb), y0 = std::min(ya, yb), y1 = std::max(ya, yb);
            std::vector<AcDbObjectId> window, crossing;
            for (const auto& it : items) {
                bool all = true, any = false;
                for (const auto& p : it.pts) all = all && p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
                for (size_t k = 1; k < it.pts.size(); ++k) any = any || seg_hits_rect(it.pts[k - 1], it.pts[k], x0, y0, x1, y1);
                if (all) window.push_back(it.id);
                if (any) crossing.push_back(it.id);
            }
            AcGePoint3d f0(coord(rng), coord(rng), 0), f1(coord(rng), coord(rng), 0), f2(coord(rng), coord(rng), 0);
            std::vector<AcDbObjectId> fenced;
            for (const auto& it : items) {
                bool hit = false;
                for (size_t k = 1; k < it.pts.size(); ++k)
                    hit = hit || segs_meet(it.pts[k - 1], it.pts[k], f0.convert2d(), f1.convert2d()) ||
                          segs_meet(it.pts[k - 1], it.pts[k], f1.convert2d(), f2.convert2d());
                if (hit) fenced.push_back(it.id);
            }
            for (int twice = 0; twice < 2; ++twice) {
                SCOPED_TRACE(testing::Message() << "round " << round << " query " << q << " pass " << twice);
                EXPECT_EQ(select_rect(L"W", x0, y0, x1, y1), window);
                EXPECT_EQ(select_rect(L"C", x0, y0, x1, y1), crossing);
                EXPECT_EQ(select_fence({f0, f1, f2}), fenced);
            }
        }
        // Move a third of the entities.
        for (auto& it : items) {
            if (rng() % 3) continue;
            AcGeVector2d d(len(rng) - 75, len(rng) - 75);
            AcDbEntity* e = nullptr;
            ASSERT_EQ(acdbOpenObject(e, it.id, AcDb::kForWrite), Acad::eOk);
            e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(d.x, d.y, 0)));
            e->close();
            for (auto& p : it.pts) p = p + d;
        }
    }
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

// A pick anywhere on a text's glyphs selects it, not only near the edges of its box.
TEST(SelectionBoxes, APickInsideATextSelectsIt) {
    AcDbDatabase db;
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    // "ABCD" 10 high: glyphs from x 0 to 20 (half a height each), y -2 to 10.
    AcDbObjectId text = add_to_model_space(db, new AcDbText(AcGePoint3d(0, 0, 0), L"ABCD", AcDbObjectId::kNull, 10));
    for (int twice = 0; twice < 2; ++twice) {   // drawn, then from the kept box
        ads_point inside = {10, 4, 0}, above = {10, 30, 0};
        ads_name ss;
        ASSERT_EQ(acedSSGet(nullptr, inside, nullptr, nullptr, ss), RTNORM);
        EXPECT_EQ(ids_of(ss), std::vector<AcDbObjectId>{text});
        acedSSFree(ss);
        EXPECT_NE(acedSSGet(nullptr, above, nullptr, nullptr, ss), RTNORM);
    }
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

namespace {

/// A custom entity that draws a line from its own point to the start of another entity, a line:
/// what it draws changes when that line moves, though the entity itself does not.
class EdFollower : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(EdFollower);
    AcGePoint3d from;
    AcDbObjectId leader;

protected:
    bool subWorldDraw(AcGiWorldDraw* wd) override {
        AcDbLine* line = nullptr;
        if (acdbOpenObject(line, leader, AcDb::kForRead) != Acad::eOk) return true;
        const AcGePoint3d pts[2] = {from, line->startPoint()};
        line->close();
        return wd->geometry().polyline(2, pts);
    }
};
AcRxClass* EdFollower::gpDesc = nullptr;
AcRxClass* EdFollower::desc() { return gpDesc; }
AcRxClass* EdFollower::isA() const { return gpDesc; }
void EdFollower::rxInit() {
    gpDesc = newAcRxClass(L"EdFollower", L"AcDbEntity", 0, 0, 0,
                          [] { return static_cast<AcRxObject*>(new EdFollower()); }, L"VSK_FOLLOWER", L"EDTEST");
}

double seg_distance(AcGePoint2d p, AcGePoint2d a, AcGePoint2d b) {
    const AcGeVector2d d = b - a;
    const double len2 = d.dotProduct(d);
    const double t = len2 > 0 ? std::clamp((p - a).dotProduct(d) / len2, 0.0, 1.0) : 0.0;
    return p.distanceTo(a + d * t);
}

}  // namespace

// Selections and picks go through an index of the entities' boxes: on a drawing spread over a
// kilometre in clusters, with zero-length lines, a polyline across the whole spread, and custom
// entities, every window, crossing and pick must give the exact answer worked out here, before
// and after entities move, change or go.
TEST(SelectionBoxes, IndexedSelectionsOnASpreadDrawingAgainstExactGeometry) {
    EdSlab::rxInit();
    acrxBuildClassHierarchy();
    AcDbDatabase db;
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<double> spread(0, 1e6), near(-500, 500), unit(0, 1);
    struct Item {
        AcDbObjectId id;
        std::vector<AcGePoint2d> pts;
        bool closed = false;
        bool slab = false;
    };
    std::vector<Item> items;
    std::vector<AcGePoint2d> centres;
    for (int c = 0; c < 40; ++c) centres.emplace_back(spread(rng), spread(rng));
    for (int i = 0; i < 600; ++i) {
        const AcGePoint2d c = centres[static_cast<size_t>(i) % centres.size()];
        Item it;
        const AcGePoint2d a(c.x + near(rng), c.y + near(rng));
        if (i % 10 == 0) {
            it.pts = {a, a};   // a zero-length line: a box without area
        } else if (i % 10 == 1) {
            const double s = 20 + 80 * unit(rng);
            it.pts = {a, {a.x + s, a.y}, {a.x + s, a.y + s}, {a.x, a.y + s}};
            it.closed = it.slab = true;
        } else {
            it.pts = {a, {a.x + near(rng) / 2, a.y + near(rng) / 2}};
        }
        AcDbEntity* e = nullptr;
        if (it.slab) {
            auto* slab = new EdSlab;
            slab->outline = it.pts;
            e = slab;
        } else {
            e = new AcDbLine(AcGePoint3d(it.pts[0].x, it.pts[0].y, 0), AcGePoint3d(it.pts[1].x, it.pts[1].y, 0));
        }
        it.id = add_to_model_space(db, e);
        items.push_back(it);
    }
    {
        // Across the whole spread, drawn in the middle of the others.
        Item it;
        it.pts = {{0, 0}, {1e6, 3e5}, {2e5, 1e6}};
        auto* pl = new AcDbPolyline;
        for (unsigned k = 0; k < 3; ++k) pl->addVertexAt(k, it.pts[k]);
        it.id = add_to_model_space(db, pl);
        items.insert(items.begin() + 300, it);
    }
    auto sides = [](const Item& it) {
        std::vector<std::pair<AcGePoint2d, AcGePoint2d>> out;
        for (size_t k = 1; k < it.pts.size(); ++k) out.emplace_back(it.pts[k - 1], it.pts[k]);
        if (it.closed) out.emplace_back(it.pts.back(), it.pts.front());
        if (it.pts.size() == 2 && it.pts[0] == it.pts[1]) out.resize(1);
        return out;
    };
    const double reach = 3;   // PICKBOX 3 in a millimetre drawing
    auto check = [&](const char* stage) {
        for (int q = 0; q < 30; ++q) {
            const AcGePoint2d c = centres[rng() % centres.size()];
            const double xa = c.x + near(rng), xb = c.x + near(rng), ya = c.y + near(rng), yb = c.y + near(rng);
            const double x0 = std::min(xa, xb), x1 = std::max(xa, xb), y0 = std::min(ya, yb), y1 = std::max(ya, yb);
            std::vector<AcDbObjectId> window, crossing;
            for (const Item& it : items) {
                if (it.id.isNull()) continue;
                bool all = true, any = false;
                for (const auto& p : it.pts) all = all && p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
                for (const auto& [a, b] : sides(it)) any = any || seg_hits_rect(a, b, x0, y0, x1, y1);
                if (all) window.push_back(it.id);
                if (any) crossing.push_back(it.id);
            }
            SCOPED_TRACE(testing::Message() << stage << " query " << q);
            EXPECT_EQ(select_rect(L"W", x0, y0, x1, y1), window);
            EXPECT_EQ(select_rect(L"C", x0, y0, x1, y1), crossing);
        }
        for (int q = 0; q < 60; ++q) {
            // Beside a random side of a random item, up to two apertures off.
            const Item& target = items[rng() % items.size()];
            if (target.id.isNull()) continue;
            const auto s = sides(target);
            const auto& [a, b] = s[rng() % s.size()];
            const AcGePoint2d on = a + (b - a) * unit(rng);
            const double angle = 2 * M_PI * unit(rng), off = 2 * reach * unit(rng);
            const AcGePoint2d p(on.x + off * std::cos(angle), on.y + off * std::sin(angle));
            AcDbObjectId expected;
            double best = std::numeric_limits<double>::infinity();
            for (const Item& it : items) {
                if (it.id.isNull()) continue;
                for (const auto& [u, v] : sides(it)) {
                    const double d = seg_distance(p, u, v);
                    if (d <= reach && d <= best) best = d, expected = it.id;   // the last drawn wins a tie
                }
            }
            // Within a rounding error of the aperture either answer is right.
            if (std::fabs(best - reach) < 1e-9) continue;
            SCOPED_TRACE(testing::Message() << stage << " pick " << q << " at " << p.x << "," << p.y);
            ads_point at = {p.x, p.y, 0};
            ads_name ss;
            if (expected.isNull()) {
                EXPECT_NE(acedSSGet(nullptr, at, nullptr, nullptr, ss), RTNORM);
                continue;
            }
            ASSERT_EQ(acedSSGet(nullptr, at, nullptr, nullptr, ss), RTNORM);
            EXPECT_EQ(ids_of(ss), std::vector<AcDbObjectId>{expected});
            acedSSFree(ss);
        }
    };
    check("drawn");
    check("kept");
    // Lines and slabs moved within their clusters, some erased.
    for (Item& it : items) {
        if (rng() % 4) continue;
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, it.id, AcDb::kForWrite), Acad::eOk);
        if (rng() % 3 == 0) {
            e->erase();
            e->close();
            it.id = AcDbObjectId();
            continue;
        }
        const AcGeVector2d d(near(rng), near(rng));
        if (auto* slab = dynamic_cast<EdSlab*>(e)) {
            for (auto& p : slab->outline) p = p + d;
        } else {
            e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(d.x, d.y, 0)));
        }
        e->close();
        for (auto& p : it.pts) p = p + d;
    }
    check("changed");
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

// A custom entity's outline may come from other entities: moving the line it follows moves what
// picks and crossings find of it, though it was never opened for write.
TEST(SelectionBoxes, CustomEntitiesFollowWhatTheyDrawFrom) {
    EdFollower::rxInit();
    acrxBuildClassHierarchy();
    AcDbDatabase db;
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    const AcDbObjectId leader = add_to_model_space(db, new AcDbLine(AcGePoint3d(100, 0, 0), AcGePoint3d(100, 50, 0)));
    auto* f = new EdFollower;
    f->from = AcGePoint3d(0, 0, 0);
    f->leader = leader;
    const AcDbObjectId follower = add_to_model_space(db, f);
    const std::vector<AcDbObjectId> both = {leader, follower};
    EXPECT_EQ(select_rect(L"C", 40, -1, 60, 1), std::vector<AcDbObjectId>{follower});   // on (0,0)-(100,0)
    EXPECT_EQ(select_rect(L"C", 40, -1, 60, 1), std::vector<AcDbObjectId>{follower});
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, leader, AcDb::kForWrite), Acad::eOk);
    line->setStartPoint(AcGePoint3d(0, 100, 0));   // the follower now runs up the y axis
    line->close();
    EXPECT_TRUE(select_rect(L"C", 40, -1, 60, 1).empty());
    EXPECT_EQ(select_rect(L"C", -1, 40, 1, 60), std::vector<AcDbObjectId>{follower});
    ads_point on = {0.5, 70, 0};
    ads_name ss;
    ASSERT_EQ(acedSSGet(nullptr, on, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(ids_of(ss), std::vector<AcDbObjectId>{follower});
    acedSSFree(ss);
    EXPECT_EQ(select_rect(L"W", -1, -1, 101, 101), both);
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}
