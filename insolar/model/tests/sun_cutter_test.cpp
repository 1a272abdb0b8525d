// The sun cutter entity in process: class registration, defaults and validity, filing through both
// filers, its geometry against sun directions computed here, its drawing (plain copies read by
// ezdxf and shapely), grips, label edits and tips.
#include "insolar/model/sun_cutter.h"

#include "cadhost_run.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/match_prop.h"
#include "nexcore/model_export.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace {

using namespace insolar_test;

constexpr double kPi = 3.14159265358979323846;
// The same latitude and declination go to the cutter through SetSunParams and to the textbook
// to_sun below, so engine and formula are checked on one sun; the longitude only passes through to
// SetSunParams.
constexpr double kLatitude = 39.95, kLongitude = 116.3, kWinterDeclination = -23.44;

/// One standard in true solar time, without a minimum ray-to-wall angle, as the current one.
void install_standard() {
    while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    TSunStdSet s;
    s.TimeBasis = 0;
    // With no minimum angle, a valid range can end exactly where the sun runs along the line; the
    // turned-line case of ValidRangesFollowTheLinesFacing expects that.
    s.MinWallAngle = 0;
    AddSunStd(&s);
    TSunSettings::CurStdIndex = 0;
}

// Each test gets a fresh database that is the working one, with the entity classes and the cutter
// class registered first, because new cutters read their defaults from the working database.
// TearDown undoes these steps in reverse order.
struct SunCutterTest : ::testing::Test {
    void SetUp() override {
        install_standard();
        VskSubExport::RegisterEntityClasses();
        // Registration returns 1 when the class is added and 0 when another class already holds
        // the name, as the registration test shows.
        ASSERT_EQ(RegisterSunCutterClass(1), 1);
        db = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
    }
    void TearDown() override {
        // The working database is cleared before the database is destroyed, so the host never
        // points at a freed one. The cutter class is unregistered only after the database is gone.
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        db.reset();
        RegisterSunCutterClass(0);
    }
    // Opens the drawing's global settings for writing, creating them when absent, and adds the
    // metre flag. Only cutters made afterwards take metre defaults, 0.9 instead of 900 for the
    // calculation height.
    void make_metre_drawing() {
        TDbConfig* config = nullptr;
        ASSERT_EQ(GetDwgGlobal(config, AcDb::kForWrite, db.get(), /*create=*/true), Acad::eOk);
        config->SetFlags(config->GetFlags() | TDbConfig::kMeterUnit);
        config->close();
    }
    // Owned by the fixture; between SetUp and TearDown it is also the host's working database.
    std::unique_ptr<AcDbDatabase> db;
};

/// A cutter on the winter solstice at 39.95° N on a 10 m line from (x, y) toward `angle` (degrees;
/// 0 runs west to east, so the front faces south), ranged `start` to `end`.
std::unique_ptr<TDbSunCutter> winter_cutter(double x = 0, double y = 0, double angle = 0, double start = 600,
                                            double end = 840) {
    auto c = std::make_unique<TDbSunCutter>();
    // Month 12, day 22 and the winter declination match to_sun's expectations; the tips test reads
    // the date back from these arguments.
    c->SetSunParams(L"冬至", 12, 22, L"北京", kLongitude, kLatitude, kWinterDeclination, 0);
    QVGePoly2D line(0);
    line.AppendNode(TADSGePoint3d(x, y, 0));
    // The line is 10000 long from (x, y) toward `angle`. Angle 0 from the origin ends at (10000,
    // 0), and angle 60 ends at about (5000, 8660).
    line.AppendNode(TADSGePoint3d(x + 10000 * std::cos(angle * kPi / 180), y + 10000 * std::sin(angle * kPi / 180), 0));
    c->SetAnalysisLine(line);
    // The result is not checked, so a north-facing line (angle 180) may not take the requested
    // range, as the north case of ValidRangesFollowTheLinesFacing shows.
    c->SetTimeRange(start, end);
    return c;
}

/// The unit vector toward the sun in true solar time, from the textbook formulas (not the engine's).
TADSGePoint3d to_sun(double latitude, double declination, double minute) {
    // w is the hour angle: minute 720 gives 0, minute 540 (09:00) gives -45°, and minute 900 gives
    // +45°.
    const double phi = latitude * kPi / 180, dec = declination * kPi / 180, w = (minute / 60 - 12) * 15 * kPi / 180;
    // East, north, up components of the sun's direction in the local frame.
    const double east = -std::cos(dec) * std::sin(w);
    // At noon north reduces to sin(dec - phi) = sin(-63.39°), negative: the sun is due south. up
    // reduces to cos(63.39°), about 0.448, an altitude near 26.6°.
    const double north = std::sin(dec) * std::cos(phi) - std::cos(dec) * std::cos(w) * std::sin(phi);
    const double up = std::sin(dec) * std::sin(phi) + std::cos(dec) * std::cos(w) * std::cos(phi);
    // The three components' squares sum to one, so the result is already a unit vector.
    return {east, north, up};
}

// Writes the object's DWG items into an in-memory filer and returns the bytes. Two cutters whose
// byte vectors match carry the same items in the same order.
std::vector<unsigned char> fields_of(const AcDbObject* o) {
    AcDbDwgFiler f;
    o->dwgOutFields(&f);
    return f.bytes();
}

// Returns the entity ids of the model space. It returns an empty list when the block record cannot
// be opened, after the EXPECT has recorded that failure.
std::vector<AcDbObjectId> model_space(AcDbDatabase& d) {
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, d.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    if (!ms) return {};
    auto ids = ms->host_entities();
    ms->close();
    return ids;
}

std::string read_text(const fs::path& p) {
    // Binary mode keeps the file's line ends as written, so searches for "\n" groups see the exact
    // text.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// GetToSunVector fills its argument and returns a reference to it. The cases are noon, the
// symmetric 09:00 and 15:00, and a fractional minute.
TEST(SunCutterDirection, ToSunVectorAtTrueNoonPointsSouthAndUpWithUnitLength) {
    install_standard();
    TSunAnaParam p;
    p.Latitude = kLatitude;
    p.Declination = kWinterDeclination;
    struct Case {
        double minute;
    } cases[] = {{720}, {540}, {900}, {610.5}};
    for (auto c : cases) {
        SCOPED_TRACE(c.minute);
        TADSGePoint3d v;
        TADSGePoint3d& r = p.GetToSunVector(v, c.minute);
        // The returned reference must be the argument itself, not a copy.
        EXPECT_EQ(&r, &v);
        TADSGePoint3d expected = to_sun(kLatitude, kWinterDeclination, c.minute);
        EXPECT_NEAR(v.x, expected.x, 1e-9);
        EXPECT_NEAR(v.y, expected.y, 1e-9);
        EXPECT_NEAR(v.z, expected.z, 1e-9);
        // The engine's vector must be of unit length to 1e-12, tighter than the component check.
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0, 1e-12);
    }
    TADSGePoint3d noon;
    p.GetToSunVector(noon, 720);
    // At true noon the sun has no east-west component, lies south (negative y) and is above the
    // horizon.
    EXPECT_NEAR(noon.x, 0, 1e-12);
    EXPECT_LT(noon.y, 0);
    EXPECT_GT(noon.z, 0);
    NoOpDestroy(&noon);   // does nothing
}

// Defaults depend on the working database's unit and are scaled by UnionScale.
TEST_F(SunCutterTest, NewCuttersTakeTheDrawingsUnit) {
    auto mm = std::make_unique<TDbSunCutter>();
    double lowest = 0, top = 0, interval = 0;
    mm->GetContourRange(lowest, top, interval);
    // Millimetre defaults: calculation height 900, contours from 20000 to 100000 every 5000, ray
    // colour 2, contour colour 6 and text height 7.
    EXPECT_EQ(mm->GetCalcHeight(), 900);
    EXPECT_EQ(lowest, 20000);
    EXPECT_EQ(top, 100000);
    EXPECT_EQ(interval, 5000);
    EXPECT_EQ(mm->GetRayColor(), 2);
    EXPECT_EQ(mm->GetContourColor(), 6);
    EXPECT_EQ(mm->GetTextHeight(), 7.0);
    EXPECT_FALSE(mm->GetTextStyleId().isNull());
    EXPECT_FALSE(mm->GetLabelLayerId().isNull());

    // SetPScale(3) alone leaves the lengths as they are. UnionScale(2) doubles them, 900 to 1800
    // and 20000 to 40000, and multiplies the scale to 6, while the text height stays 7.
    mm->SetPScale(3);
    mm->UnionScale(2);
    mm->GetContourRange(lowest, top, interval);
    EXPECT_EQ(mm->GetCalcHeight(), 1800);
    EXPECT_EQ(lowest, 40000);
    EXPECT_EQ(top, 200000);
    EXPECT_EQ(interval, 10000);
    EXPECT_EQ(mm->GetTextHeight(), 7.0);
    EXPECT_EQ(mm->GetPScale(), 6);

    // The flag is set after the millimetre cutter was made, so only the next cutter sees a metre
    // drawing: every length is divided by 1000.
    make_metre_drawing();
    auto m = std::make_unique<TDbSunCutter>();
    m->GetContourRange(lowest, top, interval);
    EXPECT_DOUBLE_EQ(m->GetCalcHeight(), 0.9);
    EXPECT_DOUBLE_EQ(lowest, 20);
    EXPECT_DOUBLE_EQ(top, 100);
    EXPECT_DOUBLE_EQ(interval, 5);
}

TEST_F(SunCutterTest, ValidityCases) {
    struct Case {
        const char* name;
        void (*change)(TDbSunCutter&);
        bool valid;
    };
    // Each case shows a bound of IsValid: fewer than two nodes is invalid, the interval bound lies
    // between 0.5 and 1, and a calculation height equal to the top 100000 is still valid while
    // 100001 is not.
    const Case cases[] = {
        {"as made", [](TDbSunCutter&) {}, true},
        {"one vertex", [](TDbSunCutter& c) {
             QVGePoly2D one(0);
             one.AppendNode(TADSGePoint3d(0, 0, 0));
             c.SetAnalysisLine(one);
         }, false},
        {"empty line", [](TDbSunCutter& c) { c.SetAnalysisLine(QVGePoly2D(0)); }, false},
        {"interval of half a millimetre", [](TDbSunCutter& c) { c.SetContourRange(20000, 100000, 0.5); }, false},
        {"interval of one millimetre", [](TDbSunCutter& c) { c.SetContourRange(20000, 100000, 1); }, true},
        {"calculation height above the top", [](TDbSunCutter& c) { c.SetCalcHeight(100001); }, false},
        {"calculation height at the top", [](TDbSunCutter& c) { c.SetCalcHeight(100000); }, true},
    };
    // Each case starts from its own fresh cutter, so the changes never add up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cutter = winter_cutter();
        c.change(*cutter);
        EXPECT_EQ(cutter->IsValid(), c.valid);
    }
}

// The end minute is compared with the start within 1e-6; a filed record may carry any pair.
TEST_F(SunCutterTest, AnEndMinuteJustBeforeTheStartIsStillValid) {
    // The line of a valid cutter is kept to go into the hand-made record, so only the time pair
    // can make it invalid.
    auto cutter = winter_cutter();
    const QVGePoly2D line = cutter->GetAnalysisLine();
    // 1e-7 lies within the 1e-6 tolerance and 1.0 outside it.
    for (double gap : {1e-7, 1.0}) {
        SCOPED_TRACE(gap);
        // SetSubText and SetTimeRange keep the pair ordered, so the test files the pair itself.
        AcDbDwgFiler h;
        // The kernel's part comes from the base class. Then come the cutter's items in the order
        // dwgInFields reads them: version byte 1, a 32-bit value, the term, month 12, day 22, an
        // empty city, six doubles ending with start 700 and end 700 - gap, the line, the
        // calculation height and contour range, two null pointers and colours 2 and 6.
        cutter->TDbEntity::dwgOutFields(&h);
        h.writeUInt8(1);
        h.writeUInt32(0);
        h.writeString(L"");
        h.writeUInt8(12);
        h.writeUInt8(22);
        h.writeString(L"");
        for (double v : {kLongitude, kLatitude, kWinterDeclination, 0.0, 700.0, 700.0 - gap}) h.writeDouble(v);
        VskExport2::WritePoly2D(&h, line);
        for (double v : {900.0, 20000.0, 100000.0, 5000.0}) h.writeDouble(v);
        h.writeHardPointerId(AcDbObjectId::kNull);
        h.writeHardPointerId(AcDbObjectId::kNull);
        h.writeUInt16(2);
        h.writeUInt16(6);
        // Rewinds the filer so the read starts at its first byte.
        h.seek_start();
        auto filed = std::make_unique<TDbSunCutter>();
        ASSERT_EQ(filed->dwgInFields(&h), Acad::eOk);
        // Only the 1e-7 gap reads as valid; a gap of 1.0 makes the end come before the start.
        EXPECT_EQ(filed->IsValid(), gap < 1e-6);
    }
}

TEST_F(SunCutterTest, EditCallbackSetterReturnsThePreviousOne) {
    // Both lambdas capture nothing, so they convert to plain function pointers; the unary plus
    // forces that conversion for comparison.
    auto a = [](AcDbObjectId) { return 1; };
    auto b = [](AcDbObjectId) { return 2; };
    // The first set returns null, since no callback is installed yet. Each later set returns the
    // one it replaces.
    EXPECT_EQ(SetSunCutterEditCallback(a), nullptr);
    EXPECT_EQ(SetSunCutterEditCallback(b), +a);
    // A cutter's edit method is whichever callback is current, here b.
    EXPECT_EQ(winter_cutter()->GetEditMethod(), +b);
    // Setting null restores the empty state, so later tests start without a callback.
    EXPECT_EQ(SetSunCutterEditCallback(nullptr), +b);
}

TEST_F(SunCutterTest, RegistrationAddsAndRemovesTheClassAndItsPropertyMatching) {
    AcRxClass* cls = TDbSunCutter::desc();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(acrxClassDictionary->at(L"TDbSunCutter"), cls);
    EXPECT_STREQ(cls->dxfName(), L"VSK_SUN_CUTTER");
    EXPECT_EQ(cls->proxyFlags(), 1);
    EXPECT_TRUE(cls->isDerivedFrom(TDbEntity::desc()));
    // rfind at position 0 tests only whether the application name begins with the quoted prefix.
    EXPECT_EQ(std::wstring(cls->appName()).rfind(L"\"INSOLAR|", 0), 0u);
    auto* match = AcDbMatchProperties::cast(cls->queryX(AcDbMatchProperties::desc()));
    ASSERT_NE(match, nullptr);
    auto from = winter_cutter(), to = winter_cutter();
    from->setColorIndex(3);
    from->SetPScale(50);
    // With the colour and text flags, both the colour index 3 and the scale 50 reach the target
    // cutter.
    match->copyProperties(from.get(), to.get(), AcDbMatchProperties::kColorFlag | AcDbMatchProperties::kTextFlag);
    EXPECT_EQ(to->colorIndex(), 3);
    EXPECT_EQ(to->GetPScale(), 50);

    RegisterSunCutterClass(0);
    EXPECT_EQ(acrxClassDictionary->at(L"TDbSunCutter"), nullptr);
    // Another class of that name: ours is refused and the host goes on.
    AcRxClass* other = newAcRxClass(L"TDbSunCutter", L"AcDbEntity", 0, 0, 0, nullptr, L"VSK_SUN_CUTTER", L"OTHER");
    EXPECT_EQ(RegisterSunCutterClass(1), 0);
    EXPECT_EQ(acrxClassDictionary->at(L"TDbSunCutter"), other);
    deleteAcRxClass(other);
    EXPECT_EQ(RegisterSunCutterClass(1), 1);
}

// --- Filing -----------------------------------------------------------------------------------

TEST_F(SunCutterTest, DwgRecordKeepsEveryItemAndRefusesNewerVersions) {
    // Every item is set away from its default, the merge flag and a custom contour range included,
    // so a dropped item would change the bytes.
    auto cutter = winter_cutter(100, 200, 10, 610, 830);
    cutter->SetMergeContours(true);
    cutter->SetContourRange(21000, 90000, 3000);
    cutter->SetCalcHeight(1200);
    auto bytes = fields_of(cutter.get());
    AcDbDwgFiler f;
    f.set_bytes(bytes);
    auto back = std::make_unique<TDbSunCutter>();
    ASSERT_EQ(back->dwgInFields(&f), Acad::eOk);
    // Writing the read cutter again gives the same bytes, so no item is lost or reordered.
    EXPECT_EQ(fields_of(back.get()), bytes);
    TWCString term, city;
    int month = 0, day = 0;
    double lon = 0, lat = 0, dec = 0, te = 1, start = 0, end = 0;
    back->GetSunParams(term, month, day, city, lon, lat, dec, te, start, end);
    EXPECT_EQ(std::wstring(term.c_str()), L"冬至");
    EXPECT_EQ(std::wstring(city.c_str()), L"北京");
    // month * 100 + day checks both values at once: 12 and 22 give 1222.
    EXPECT_EQ(month * 100 + day, 1222);
    EXPECT_EQ(back->GetStartMinute(), cutter->GetStartMinute());
    EXPECT_EQ(back->GetTextHeight(), 7.0);

    // Version byte 2 right after the kernel's part of the record.
    AcDbDwgFiler newer;
    cutter->TDbEntity::dwgOutFields(&newer);
    newer.writeUInt8(2);
    newer.writeUInt32(0);
    newer.seek_start();
    auto proxy = std::make_unique<TDbSunCutter>();
    EXPECT_EQ(proxy->dwgInFields(&newer), Acad::eMakeMeProxy);
}

TEST_F(SunCutterTest, DxfKeepsEveryItemOfValidAndInvalidCuttersAndReadsMarkerOnlyRecords) {
    auto valid = winter_cutter(0, 0, 0, 600, 800);
    valid->SetShowAllContours(true);
    // Without an analysis line this cutter is invalid, yet it must file and read back as well.
    auto invalid = std::make_unique<TDbSunCutter>();   // no analysis line
    invalid->SetSunParams(L"", 6, 21, L"", 120, 30, 23.44, 0);
    // The bytes are taken before the cutters pass to the database, where AddToModelSpace takes
    // them over.
    std::vector<std::vector<unsigned char>> before{fields_of(valid.get()), fields_of(invalid.get())};
    ASSERT_FALSE(VskExport::AddToModelSpace(valid.release(), 1, db.get()).isNull());
    ASSERT_FALSE(VskExport::AddToModelSpace(invalid.release(), 1, db.get()).isNull());
    auto text = platform::host::write_dxf_text(*db);
    ASSERT_TRUE(text) << text.error().message;
    auto back = platform::host::read_dxf_text(*text);
    ASSERT_TRUE(back) << back.error().message;
    auto ids = model_space(**back);
    ASSERT_EQ(ids.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        TDbSunCutter* c = nullptr;
        ASSERT_EQ(acdbOpenObject(c, ids[i], AcDb::kForRead), Acad::eOk);
        // Every item but the two ids, which belong to each database: their records compare by name.
        auto got = fields_of(c);
        ASSERT_EQ(got.size(), before[i].size()) << i;
        EXPECT_EQ(c->IsValid(), i == 0);
        EXPECT_EQ(c->GetTextHeight(), 7.0);
        AcDbTextStyleTableRecord* style = nullptr;
        ASSERT_EQ(acdbOpenObject(style, c->GetTextStyleId(), AcDb::kForRead), Acad::eOk);
        const ACHAR* name = nullptr;
        style->getName(name);
        // The style id read back resolves to the style named TextStyleName(8) in the new database.
        EXPECT_EQ(std::wstring(name), std::wstring(TextStyleName(8).c_str()));
        style->close();
        c->close();
    }
    // The second save writes the same records.
    auto second = platform::host::write_dxf_text(**back);
    ASSERT_TRUE(second);
    // Returns the text from "ENTITIES\n" up to the next ENDSEC, so the two writes are compared
    // entity by entity regardless of their other sections.
    auto entities = [](const std::string& t) {
        size_t a = t.find("ENTITIES\n");
        return t.substr(a, t.find("ENDSEC", a) - a);
    };
    EXPECT_TRUE(entities(*second) == entities(*text));

    // A record of the marker alone reads with the defaults and is invalid.
    std::string marker = *text;
    size_t at = marker.find("100\nTDbSunCutter\n");
    ASSERT_NE(at, std::string::npos);
    size_t from = at + std::string("100\nTDbSunCutter\n").size();
    // The +1 keeps the newline before "  0", so the next entity still starts on its own line.
    marker.erase(from, marker.find("\n  0\n", from) + 1 - from);
    auto bare = platform::host::read_dxf_text(marker);
    ASSERT_TRUE(bare) << bare.error().message;
    ids = model_space(**bare);
    ASSERT_EQ(ids.size(), 2u);
    TDbSunCutter* c = nullptr;
    // ids[0] is the stripped first cutter, which reads with the defaults checked below.
    ASSERT_EQ(acdbOpenObject(c, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(c->IsValid());
    double lowest = 0, top = 0, interval = 0;
    c->GetContourRange(lowest, top, interval);
    EXPECT_EQ(c->GetCalcHeight(), 900);
    EXPECT_EQ(top, 100000);
    EXPECT_EQ(c->GetRayColor(), 2);
    c->close();

    // A damaged record (a node count that is no number) stays as read; the other cutter reads.
    std::string damaged = *text;
    // The invalid cutter has no nodes, so the first count of 2 belongs to the first cutter's
    // two-point line.
    at = damaged.find("\n 94\n2\n");
    ASSERT_NE(at, std::string::npos);
    damaged.replace(at, 7, "\n 94\nx\n");
    auto hurt = platform::host::read_dxf_text(damaged);
    ASSERT_TRUE(hurt) << hurt.error().message;
    ids = model_space(**hurt);
    ASSERT_EQ(ids.size(), 2u);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, ids[0], AcDb::kForRead), Acad::eOk);
    // The damaged record no longer opens as a cutter, but it stays in the model space as another
    // entity and the second cutter still opens.
    EXPECT_EQ(TDbSunCutter::cast(e), nullptr);
    e->close();
    ASSERT_EQ(acdbOpenObject(c, ids[1], AcDb::kForRead), Acad::eOk);
    c->close();
    auto again = platform::host::write_dxf_text(**hurt);
    ASSERT_TRUE(again);
    // Writing again keeps the damaged value verbatim: the record is kept as read, not rebuilt.
    EXPECT_NE(again->find("\n 94\nx\n"), std::string::npos);

    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "cutter-dxf");
    write_text(dir / "cutters.dxf", *text);
    std::string out = python(dir, R"(
doc = ezdxf.readfile("cutters.dxf")
auditor = doc.audit()
assert not auditor.errors and not auditor.fixes, [e.message for e in auditor.errors + auditor.fixes]
cls = doc.classes.get("VSK_SUN_CUTTER")
print(cls.dxf.cpp_class_name, cls.dxf.flags, cls.dxf.is_an_entity)
)");
    // ezdxf sees the class as flag 1 and as an entity class, after an audit with neither errors
    // nor fixes.
    EXPECT_NE(out.find("TDbSunCutter 1 1"), std::string::npos) << out;
}

// --- Geometry ---------------------------------------------------------------------------------

TEST_F(SunCutterTest, ValidRangesFollowTheLinesFacing) {
    auto south = winter_cutter();
    double first = 0, last = 0, vs = 0, ve = 0;
    // GetAltitudeTimeRange gives the minutes when the sun is at the lowest ray altitude;
    // GetValidTimeRange returns 1 when the line's front also sees the sun.
    ASSERT_TRUE(south->GetAltitudeTimeRange(first, last));
    ASSERT_EQ(south->GetValidTimeRange(vs, ve), 1);
    // The altitude range, checked against the textbook sun: 5 degrees high at both ends.
    const double m = std::sin(TSunConfig::MinRayAltitude * kPi / 180);
    EXPECT_NEAR(to_sun(kLatitude, kWinterDeclination, first).z, m, 1e-5);
    EXPECT_NEAR(to_sun(kLatitude, kWinterDeclination, last).z, m, 1e-5);
    // True solar time is symmetric about minute 720, so first = 720 - d and last = 720 + d sum to
    // 1440.
    EXPECT_NEAR(first + last, 1440, 1e-3);   // symmetric about noon
    EXPECT_NEAR(vs, first, 1e-3);            // in winter the sun rises south of east
    EXPECT_NEAR(ve, last, 1e-3);

    // Turned by 60°: the range ends where the sun crosses the line's direction.
    auto turned = winter_cutter(0, 0, 60);
    ASSERT_EQ(turned->GetValidTimeRange(vs, ve), 1);
    TADSGePoint3d at_end = to_sun(kLatitude, kWinterDeclination, ve);
    EXPECT_NEAR(std::atan2(at_end.y, at_end.x) * 180 / kPi, 60 - 180, 0.05);
    // The start, 30 minutes inside the range, stays as it is, and the end 2000 is pulled back to
    // ve; the clamp succeeds.
    double s = vs + 30, e = 2000;
    ASSERT_TRUE(turned->ClampTimeRange(s, e));
    EXPECT_EQ(s, vs + 30);
    EXPECT_NEAR(e, ve, 1e-9);
    // A request wholly after ve cannot be clamped. It fails and leaves both values as given.
    s = ve + 100;
    e = ve + 200;
    EXPECT_FALSE(turned->ClampTimeRange(s, e));
    EXPECT_EQ(s, ve + 100);
    EXPECT_EQ(e, ve + 200);

    // Facing north in winter: no range, every clamp fails.
    auto north = winter_cutter(0, 0, 180);
    EXPECT_EQ(north->GetValidTimeRange(vs, ve), 0);
    s = 600;
    e = 700;
    EXPECT_FALSE(north->ClampTimeRange(s, e));
    EXPECT_FALSE(north->SetTimeRange(600, 700));

    // Polar night: the sun never reaches the lowest ray altitude.
    auto polar = winter_cutter();
    polar->SetSunParams(L"", 12, 22, L"", 20, 80, kWinterDeclination, 0);
    EXPECT_FALSE(polar->GetAltitudeTimeRange(first, last));
    EXPECT_EQ(polar->GetValidTimeRange(vs, ve), 0);
}

TEST_F(SunCutterTest, ContourLevels) {
    struct Case {
        const char* name;
        bool showAll;
        double calc, lowest, top, interval;
        std::vector<double> levels;
    };
    // The levels run from lowest in interval steps, with the top added when the last step falls
    // short of it (48000, then 50000). Levels at or below the calculation height are dropped: with
    // 27000, both 20000 and 27000 go. Without showAll only the top remains.
    const Case cases[] = {
        {"top alone", false, 900, 20000, 100000, 5000, {100000}},
        {"whole steps", true, 900, 80000, 100000, 5000, {80000, 85000, 90000, 95000, 100000}},
        {"last step short of the top", true, 900, 20000, 50000, 7000, {20000, 27000, 34000, 41000, 48000, 50000}},
        {"none at or below the calculation height", true, 27000, 20000, 41000, 7000, {34000, 41000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cutter = winter_cutter();
        cutter->SetShowAllContours(c.showAll);
        cutter->SetCalcHeight(c.calc);
        cutter->SetContourRange(c.lowest, c.top, c.interval);
        std::vector<double> levels;
        cutter->GetContourLevels(levels);
        EXPECT_EQ(levels, c.levels);
    }
}

TEST_F(SunCutterTest, ContourOfOneMomentIsTheLineMovedAlongTheSunRay) {
    // Start and end are both 690, so the contour of each level comes from a single sun direction.
    auto cutter = winter_cutter(1000, 2000, 20, 690, 690);
    ASSERT_DOUBLE_EQ(cutter->GetStartMinute(), 690);
    ASSERT_DOUBLE_EQ(cutter->GetEndMinute(), 690);
    const double c = cutter->GetCalcHeight();
    TADSGePoint3d v = to_sun(kLatitude, kWinterDeclination, 690);
    for (double h : {20000.0, 63000.0}) {
        SCOPED_TRACE(h);
        std::vector<QVGePoly2D> contours;
        cutter->GetContours({h}, contours);
        ASSERT_EQ(contours.size(), 1u);
        ASSERT_EQ(contours[0].Length(), 2);
        const QVGePoly2D& line = cutter->GetAnalysisLine();
        // A ray rising h - c from the calculation height toward the sun moves (h - c)/v.z along
        // v's plan direction. For h = 20000 and c = 900 that rise is 19100.
        const double dx = v.x / v.z * (h - c), dy = v.y / v.z * (h - c);
        // The contour runs from the moved start point to the moved end point.
        const QVGePoly2D& got = contours[0];
        EXPECT_NEAR(got[0].x, line[0].x + dx, 1e-6);
        EXPECT_NEAR(got[0].y, line[0].y + dy, 1e-6);
        EXPECT_NEAR(got[1].x, line[1].x + dx, 1e-6);
        EXPECT_NEAR(got[1].y, line[1].y + dy, 1e-6);
    }
    // One above the top, 100000 + 1.001, gives an empty footprint. At the top itself the footprint
    // has at least four points.
    QVGePoly2D above(1);
    cutter->GetFootprint(above, 100000 + 1.001);
    EXPECT_EQ(above.Length(), 0);
    cutter->GetFootprint(above, 100000);
    EXPECT_GE(above.Length(), 4);
}

TEST_F(SunCutterTest, FootprintHoldsEveryRayEndOfTheRange) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    auto cutter = winter_cutter(0, 0, 15, 560, 860);
    // The footprint is taken at 45000 and compared with ray ends projected to the same height.
    const double h = 45000, c = cutter->GetCalcHeight();
    QVGePoly2D footprint(1);
    cutter->GetFootprint(footprint, h);
    ASSERT_GE(footprint.Length(), 4);
    std::ostringstream py;
    // 17 significant digits let every double reach Python unchanged, so the 1e-3 distance check
    // judges the geometry and not the printing.
    py.precision(17);
    py << "from shapely.geometry import Polygon, Point\npoly = Polygon([";
    const QVGePoly2D& fp = footprint;
    for (int i = 0; i < fp.Length(); ++i) py << "(" << fp[i].x << "," << fp[i].y << "),";
    py << "])\nassert poly.is_valid, 'footprint not simple'\npts = [";
    const QVGePoly2D& line = cutter->GetAnalysisLine();
    // The 1e-9 keeps the 860 end sample despite rounding when 10 is added again and again. The
    // samples run every 10 minutes over the whole range, for both ends of the line.
    for (double t = 560; t <= 860 + 1e-9; t += 10) {
        TADSGePoint3d v = to_sun(kLatitude, kWinterDeclination, t);
        for (int k = 0; k < 2; ++k)
            py << "(" << line[k].x + v.x / v.z * (h - c) << "," << line[k].y + v.y / v.z * (h - c) << "),";
    }
    py << "]\nout = [p for p in pts if poly.distance(Point(p)) > 1e-3]\nprint('outside', len(out), out[:3])\n";
    fs::path dir = fresh_dir("model", "cutter-footprint");
    std::string out = python(dir, py.str());
    EXPECT_NE(out.find("outside 0 "), std::string::npos) << out;
}

// --- Drawing ----------------------------------------------------------------------------------

struct Drawn {
    // Counts of what an explode produced, by entity type, with the text strings in drawing order.
    int lines = 0, polylines = 0, faces = 0;
    std::vector<std::wstring> texts;
};

Drawn explode(const TDbSunCutter& cutter, bool model = false) {
    AcDbVoidPtrArray parts;
    // The explode stream collects the drawn entities into `parts`. The 2D or 3D draw decides which
    // of them appear.
    QVGiExplodeDraw s(parts, &cutter);
    if (model) cutter.ExplodeOrDraw3d(s);
    else cutter.ExplodeOrDraw2d(s);
    Drawn d;
    for (void* v : parts) {
        auto* e = static_cast<AcDbEntity*>(v);
        if (AcDbLine::cast(e)) ++d.lines;
        else if (AcDbPolyline::cast(e)) ++d.polylines;
        else if (AcDbFace::cast(e)) ++d.faces;
        else if (auto* t = AcDbText::cast(e)) d.texts.push_back(t->textStringConst());
    }
    // The exploded entities belong to the caller; they are released once they are counted.
    VskExport::ReleaseEntSet(parts);
    return d;
}

TEST_F(SunCutterTest, OutsideADatabaseOnlyTheLineRaysAndTimeLabelsDraw) {
    auto cutter = winter_cutter(0, 0, 0, 600, 840);
    // Out of a database the plan shows the line and two rays (three lines) and the labels of
    // minutes 600 and 840, but no contour.
    Drawn plan = explode(*cutter);
    EXPECT_EQ(plan.lines, 3);
    EXPECT_EQ(plan.polylines, 0);
    EXPECT_EQ(plan.texts, (std::vector<std::wstring>{L"10:00", L"14:00"}));
    Drawn model = explode(*cutter, /*model=*/true);
    EXPECT_EQ(model.faces, 0);
    EXPECT_EQ(model.lines, 3);

    // In a database: the top contour with its label at both ends, and the surface in 3D.
    AcDbObjectId id = VskExport::AddToModelSpace(cutter.release(), 1, db.get());
    TDbSunCutter* in = nullptr;
    ASSERT_EQ(acdbOpenObject(in, id, AcDb::kForRead), Acad::eOk);
    plan = explode(*in);
    EXPECT_EQ(plan.polylines, 1);
    // In a database the top contour of 100000 is drawn with its label, in metres, at both ends,
    // after the two time labels.
    EXPECT_EQ(plan.texts, (std::vector<std::wstring>{L"10:00", L"14:00", L"100", L"100"}));
    model = explode(*in, /*model=*/true);
    EXPECT_GT(model.faces, 0);
    in->close();
}

TEST_F(SunCutterTest, HeightLabelsAreInMetres) {
    struct Case {
        bool metre;
        double top;
        const wchar_t* label;
    } cases[] = {{false, 100000, L"100"}, {false, 97500, L"97.5"}, {true, 100, L"100"}};
    // Each case sets up and tears down its own database, so the metre flag of one case never
    // reaches the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        SetUp();
        if (c.metre) make_metre_drawing();
        auto cutter = winter_cutter(0, 0, 0, 600, 840);
        if (c.metre) {
            // In the metre drawing a 10-unit line is 10 m long, as long as the 10000 mm line of
            // the other cases.
            QVGePoly2D line(0);
            line.AppendNode(TADSGePoint3d(0, 0, 0));
            line.AppendNode(TADSGePoint3d(10, 0, 0));
            cutter->SetAnalysisLine(line);
        }
        double lowest = 0, top = 0, interval = 0;
        cutter->GetContourRange(lowest, top, interval);
        // Only the top changes; the lowest level and interval stay at the cutter's defaults.
        cutter->SetContourRange(lowest, c.top, interval);
        AcDbObjectId id = VskExport::AddToModelSpace(cutter.release(), 1, db.get());
        TDbSunCutter* in = nullptr;
        ASSERT_EQ(acdbOpenObject(in, id, AcDb::kForRead), Acad::eOk);
        Drawn plan = explode(*in);
        in->close();
        // Two time labels, then the top contour's two height labels; texts[2] is the first height
        // label, so 97500 mm reads "97.5".
        ASSERT_EQ(plan.texts.size(), 4u);
        EXPECT_EQ(plan.texts[2], c.label);
        TearDown();
    }
    // The fixture's own TearDown follows the test, so a set-up state must be restored after the
    // last case.
    SetUp();
}

/// `p` as a shapely Polygon in Python source.
void shapely_polygon(std::ostream& py, const QVGePoly2D& p) {
    // The coordinates use the precision the caller set on the stream.
    py << "Polygon([";
    for (int i = 0; i < p.Length(); ++i) py << "(" << p[i].x << "," << p[i].y << "),";
    py << "])";
}

/// Python: the number of contour segments (colour 6) of the drawing `name` whose middle lies inside
/// one of the shapely polygons `footprints`, more than a thousandth away from its border.
const char* kContoursInside = R"(
def contours_inside(name, footprints):
    inside = 0
    for e in ezdxf.readfile(name).modelspace():
        if e.dxf.color != 6 or e.dxftype() not in ("LINE", "LWPOLYLINE"):
            continue
        pts = [e.dxf.start, e.dxf.end] if e.dxftype() == "LINE" else list(e.get_points())
        pts = [(p[0], p[1]) for p in pts]
        for p, q in zip(pts, pts[1:]):
            mid = LineString([p, q]).interpolate(0.5, normalized=True)
            inside += sum(1 for f in footprints if f.contains(mid) and f.exterior.distance(mid) > 1e-3)
    return inside
)";

TEST_F(SunCutterTest, MergedContoursHideWhatLiesInsideTheNeighboursFootprint) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // A wide range and, a metre north of it, a narrower one: the second one's top contour and
    // its labels lie inside the first one's footprint, the first one's outside the second's.
    auto a = winter_cutter(0, 0, 0, 600, 840), b = winter_cutter(0, 1000, 0, 660, 780);
    QVGePoly2D fa(1), fb(1);
    a->GetFootprint(fa, 100000);
    b->GetFootprint(fb, 100000);
    std::vector<TADSGePoint3d> labels;   // label points of each contour, as the drawing places them
    for (TDbSunCutter* c : {a.get(), b.get()}) {
        std::vector<QVGePoly2D> contours;
        c->GetContours({100000}, contours);
        ASSERT_EQ(contours.size(), 1u);
        const QVGePoly2D& k = contours[0];
        // The labels are placed 0.3 text heights outside each contour end, the text height being 7
        // times the cutter's scale.
        const double th = 7.0 * c->GetPScale();
        labels.emplace_back(k[0].x - 0.3 * th, k[0].y, 0);
        labels.emplace_back(k[k.Length() - 1].x + 0.3 * th, k[k.Length() - 1].y, 0);
    }
    // Merging is set before the cutters go to the database, so the drawing written below already
    // hides the parts inside the other cutter's footprint.
    a->SetMergeContours(true);
    b->SetMergeContours(true);
    VskExport::AddToModelSpace(a.release(), 1, db.get());
    VskExport::AddToModelSpace(b.release(), 1, db.get());
    fs::path dir = fresh_dir("model", "cutter-merge");
    // The plain copy holds the drawn entities, which contours_inside counts; the normal write
    // keeps the cutters themselves, and both must pass the audit.
    platform::host::DxfWriteOptions plain;
    plain.plain = true;
    ASSERT_TRUE(platform::host::write_dxf_file(*db, (dir / "plain.dxf").string(), plain));
    ASSERT_TRUE(platform::host::write_dxf_file(*db, (dir / "cutters.dxf").string()));
    std::ostringstream py;
    py.precision(17);
    py << "from shapely.geometry import Polygon, LineString, Point\n" << kContoursInside << "fa = ";
    shapely_polygon(py, fa);
    py << "\nfb = ";
    shapely_polygon(py, fb);
    py << "\nlabels = [";
    for (const auto& l : labels) py << "(" << l.x << "," << l.y << "),";
    py << R"(]
for name in ("plain.dxf", "cutters.dxf"):
    d = ezdxf.readfile(name)
    a = d.audit()
    assert not a.errors and not a.fixes, (name, [e.message for e in a.errors + a.fixes])
msp = ezdxf.readfile("plain.dxf").modelspace()
inside = contours_inside("plain.dxf", (fa, fb))
def hidden(i):
    other = fb if i < 2 else fa
    p = Point(labels[i])
    return other.contains(p) and other.exterior.distance(p) > 1e-6
expected = sum(1 for i in range(4) if not hidden(i))
drawn = sum(1 for e in msp if e.dxftype() == "TEXT" and e.dxf.text == "100")
print("inside", inside, "labels", drawn, "expected", expected, "hidden", [hidden(i) for i in range(4)])
)";
    std::string out = python(dir, py.str());
    EXPECT_NE(out.find("inside 0 "), std::string::npos) << out;
    // The expected result is that a's two labels stay and b's two, inside fa, are hidden, so two
    // "100" texts are drawn and no contour segment lies inside a footprint.
    EXPECT_NE(out.find("labels 2 expected 2 hidden [False, False, True, True]"), std::string::npos) << out;
}

TEST_F(SunCutterTest, TSunCutterWithTheMergeBoxCheckedHidesContoursInsideTheOtherCuttersFootprint) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // The same two cutters as above placed by the command, with 1359 checked and not.
    const struct {
        const char* name;
        const char* merge;
        bool hidden;
    } cases[] = {{"checked", "@1359=1\n", true}, {"unchecked", "@1359=0\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_dir("model", std::string("cutter-merge-") + c.name);
        // The fixture's database is empty here, so site.dxf gives the command a blank drawing.
        ASSERT_TRUE(platform::host::write_dxf_file(*db, (dir / "site.dxf").string()));
        auto r = cadhost(dir, "site.dxf",
                         std::string("TSunCutter\n") + c.merge +
                             "@1245=10:00\n@1246=14:00\n0,0\n10000,0\n@1245=11:00\n@1246=13:00\n0,1000\n10000,1000\n@ESC\n",
                         fs::path(SUITE_SOURCE_DIR) / "support", "--plain plain.dxf");
        ASSERT_EQ(r.status, 0) << r.output;
        auto read = platform::host::read_dxf_file((dir / "out.dxf").string());
        ASSERT_TRUE(read) << read.error().message;
        // The cutters read back must be opened in their own database, so it becomes the working
        // one while their footprints are taken.
        acdbHostApplicationServices()->setWorkingDatabase(read->get());
        std::ostringstream py;
        py.precision(17);
        py << "from shapely.geometry import Polygon, LineString\n" << kContoursInside << "footprints = [";
        int count = 0;
        for (AcDbObjectId id : model_space(**read)) {
            TDbSunCutter* cutter = nullptr;
            if (acdbOpenObject(cutter, id, AcDb::kForRead) != Acad::eOk) continue;
            ++count;
            EXPECT_EQ((cutter->GetFlags() & TDbSunCutter::kMergeContours) != 0, c.hidden);
            double lowest = 0, top = 0, interval = 0;
            cutter->GetContourRange(lowest, top, interval);
            QVGePoly2D footprint(1);
            // Each footprint is taken at its cutter's top, where the drawn top contour lies.
            cutter->GetFootprint(footprint, top);
            cutter->close();
            shapely_polygon(py, footprint);
            py << ",";
        }
        // The fixture's database is restored before the ASSERT below can end the test, so TearDown
        // clears the database it owns.
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
        ASSERT_EQ(count, 2) << r.output;
        py << R"(]
for name in ("plain.dxf", "out.dxf"):
    a = ezdxf.readfile(name).audit()
    assert not a.errors and not a.fixes, (name, [e.message for e in a.errors + a.fixes])
print("inside", contours_inside("plain.dxf", footprints))
)";
        const std::string out = python(dir, py.str());
        int inside = -1;
        ASSERT_EQ(std::sscanf(out.c_str(), "inside %d", &inside), 1) << out;
        // Checked, no contour segment may lie inside the other footprint; unchecked, some must,
        // which shows the check makes the difference.
        if (c.hidden) EXPECT_EQ(inside, 0) << out;
        else EXPECT_GT(inside, 0) << out;
    }
}

// --- Grips, labels and tips -------------------------------------------------------------------

TEST_F(SunCutterTest, GripsMoveTheLineAndTheTimes) {
    auto cutter = winter_cutter(0, 0, 0, 600, 840);
    AcGePoint3dArray grips;
    AcDbIntArray osnap, geom;
    // A two-point cutter has five grips, and grip 0 sits on the line's start.
    ASSERT_EQ(cutter->getGripPoints(grips, osnap, geom), Acad::eOk);
    ASSERT_EQ(grips.length(), 5);
    EXPECT_TRUE(grips[0].isEqualTo(AcGePoint3d(0, 0, 0)));
    EXPECT_STREQ(cutter->GetGripText(2).c_str(), L"更改起始时间");
    EXPECT_STREQ(cutter->GetGripText(7).c_str(), L"移动时间段");

    // Grip 0 turned so far that the line faces north: nothing moves.
    AcDbIntArray zero;
    zero.append(0);
    // Moving grip 0 by 20000 east puts the start at (20000, 0), east of the end at (10000, 0). The
    // line would face north, so the move is refused.
    cutter->moveGripPointsAt(zero, AcGeVector3d(20000, 0, 0));
    EXPECT_TRUE(TADSGePoint3d(cutter->GetAnalysisLine()[0]).isEqualTo(AcGePoint3d(0, 0, 0)));
    // A small move is taken.
    cutter->moveGripPointsAt(zero, AcGeVector3d(0, 500, 0));
    EXPECT_TRUE(TADSGePoint3d(cutter->GetAnalysisLine()[0]).isEqualTo(AcGePoint3d(0, 500, 0)));

    // The start handle dragged far past the end stops at the end.
    auto dragged = winter_cutter(0, 0, 0, 600, 700);
    AcDbIntArray two;
    two.append(2);
    // Grip 2 moves the start; dragged far past the end, it is held at the end minute 700.
    dragged->moveGripPointsAt(two, AcGeVector3d(-300000, 0, 0));
    EXPECT_LE(dragged->GetStartMinute(), dragged->GetEndMinute() + 1e-9);
    EXPECT_NEAR(dragged->GetStartMinute(), 700, 1e-6);

    // The span handle pushed past the end of the valid range keeps the span's length.
    auto span = winter_cutter(0, 0, 0, 600, 700);
    double vs = 0, ve = 0;
    ASSERT_EQ(span->GetValidTimeRange(vs, ve), 1);
    AcDbIntArray four;
    four.append(4);
    // Grip 4 shifts the whole span. Pushed past ve, it stops with its end at ve and keeps its 100
    // minutes.
    span->moveGripPointsAt(four, AcGeVector3d(-300000, 0, 0));
    EXPECT_NEAR(span->GetEndMinute() - span->GetStartMinute(), 100, 1e-6);
    EXPECT_NEAR(span->GetEndMinute(), ve, 1e-6);
}

TEST_F(SunCutterTest, TimeLabelEdits) {
    struct Case {
        const char* name;
        int index;
        const wchar_t* text;
        double start, end;
    } cases[] = {
        {"one digit hour", 0, L"8:30", 600, 900},
        {"dash", 0, L"08-30", 600, 900},
        {"six characters", 0, L"08:300", 600, 900},
        {"start", 0, L"08:30", 510, 900},
        {"end", 1, L"14:20", 600, 860},
        {"start past the end", 0, L"16:00", 900, 960},
        {"end before the start", 1, L"09:00", 540, 600},
        {"outside the valid range", 0, L"06:00", 600, 900},
        {"another index", 2, L"09:00", 600, 900},
    };
    // Index 0 edits the start and index 1 the end. Only HH:MM with two-digit hours is taken:
    // "08:30" gives 510 and "14:20" gives 860. A start past the end gives the pair 900, 960, and
    // an end before the start gives 540, 600. Minute 360 lies outside the valid range, and other
    // indices or formats change nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cutter = winter_cutter(0, 0, 0, 600, 900);
        cutter->SetSubText(c.index, c.text);
        EXPECT_NEAR(cutter->GetStartMinute(), c.start, 1e-9);
        EXPECT_NEAR(cutter->GetEndMinute(), c.end, 1e-9);
    }
}

TEST_F(SunCutterTest, TipsNameTheDateAndTimes) {
    auto cutter = winter_cutter(0, 0, 0, 600, 870);
    std::vector<TObjInfoUnit> rows;
    // Six rows: the object type, start and end times, the date, the term and the city. The end 870
    // reads "14:30".
    EXPECT_EQ(cutter->GetTips(rows), 6);
    std::vector<std::pair<std::wstring, std::wstring>> got;
    for (const auto& r : rows) got.emplace_back(r.GetName().c_str(), r.GetValue().c_str());
    std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"对象类型", L"光线切割器"}, {L"起始时间", L"10:00"}, {L"终止时间", L"14:30"},
        {L"分析日期", L"12月22日"}, {L"节气", L"冬至"}, {L"城市", L"北京"}};
    EXPECT_EQ(got, expected);
}

// --- In cadhost -------------------------------------------------------------------------------

TEST_F(SunCutterTest, CadhostLoadsThePlugInForCuttersAndSavesThem) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    fs::path dir = fresh_dir("model", "cutter-cadhost");
    auto valid = winter_cutter(0, 0, 0, 600, 840);
    auto invalid = std::make_unique<TDbSunCutter>();
    VskExport::AddToModelSpace(valid.release(), 1, db.get());
    VskExport::AddToModelSpace(invalid.release(), 1, db.get());
    ASSERT_TRUE(platform::host::write_dxf_file(*db, (dir / "in.dxf").string()));
    // No --load: the drawing's CLASSES section names the plug-in.
    auto r = platform::run_command("cd " + quoted(dir) + " && XDG_CONFIG_HOME=" + quoted(dir / "config") +
                                   " CADHOST_REGISTRY=" + quoted(dir / "registry.reg") + " " CADHOST_PROGRAM
                                   " in.dxf --out out.dxf --plain plain.dxf </dev/null 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string out = read_text(dir / "out.dxf");
    size_t first = out.find("\nVSK_SUN_CUTTER\n");
    ASSERT_NE(first, std::string::npos);
    // The search starts after the first cutter entity's "  0" line, so a match shows a second
    // entity of that type.
    EXPECT_NE(out.find("\nVSK_SUN_CUTTER\n", out.find("\n  0\nVSK_SUN_CUTTER\n") + 5), std::string::npos);
    std::string check = python(dir, R"(
for name in ("out.dxf", "plain.dxf"):
    d = ezdxf.readfile(name)
    a = d.audit()
    assert not a.errors and not a.fixes, (name, [e.message for e in a.errors + a.fixes])
msp = ezdxf.readfile("out.dxf").modelspace()
print("cutters", len(msp.query("VSK_SUN_CUTTER")))
texts = sorted(e.dxf.text for e in ezdxf.readfile("plain.dxf").modelspace() if e.dxftype() == "TEXT")
print("texts", texts)
)");
    EXPECT_NE(check.find("cutters 2"), std::string::npos) << check;
    // Exactly four texts, the two time labels and two height labels of the valid cutter, show that
    // the invalid cutter draws no text.
    EXPECT_NE(check.find("texts ['100', '100', '10:00', '14:00']"), std::string::npos) << check;

    // A damaged record is named with its handle and the filer's status, and kept as read.
    std::string in = read_text(dir / "in.dxf");
    // The group 5 value of the first cutter starts 24 characters past the match, right after "
    // 5\n", and runs to the next newline.
    size_t at = in.find("\n  0\nVSK_SUN_CUTTER\n  5\n");
    ASSERT_NE(at, std::string::npos);
    const std::string handle = in.substr(at + 24, in.find('\n', at + 24) - at - 24);
    // As before, the first count of 2 is the first cutter's two-node line.
    at = in.find("\n 94\n2\n");
    ASSERT_NE(at, std::string::npos);
    write_text(dir / "bad.dxf", in.replace(at, 7, "\n 94\nx\n"));
    r = platform::run_command("cd " + quoted(dir) + " && XDG_CONFIG_HOME=" + quoted(dir / "config") +
                              " CADHOST_REGISTRY=" + quoted(dir / "registry.reg") + " " CADHOST_PROGRAM
                              " bad.dxf --out bad-out.dxf </dev/null 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    // The report names the entity by its handle, the group, the value as read and the filer's
    // status.
    EXPECT_NE(r.output.find("VSK_SUN_CUTTER " + handle + ": TDbSunCutter: group 94 has the value \"x\" (status 52)"),
              std::string::npos)
        << handle << "\n" << r.output;
    EXPECT_NE(read_text(dir / "bad-out.dxf").find("\n 94\nx\n"), std::string::npos);
}

// --- Cutting buildings to a cutter --------------------------------------------------------------

/// The lowest height over (x, y) of the triangles (first three corners) of `faces`, found by
/// barycentric coordinates in plan; false when no triangle lies over the point.
bool surface_height(const TShadowSource& faces, double x, double y, double& z) {
    // Uses the same barycentric test as the Python of the grid tests, and only each face's first
    // three corners. Faces that are degenerate in plan are skipped, points on an edge count
    // through the -1e-9 tolerance, and the lowest height over the point is kept.
    bool found = false;
    for (int i = 0; i < faces.Length(); ++i) {
        const TADSGePoint3d &a = faces[i].GetVertex(0), &b = faces[i].GetVertex(1), &c = faces[i].GetVertex(2);
        const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        if (std::fabs(d) < 1e-9) continue;
        const double l1 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
        const double l2 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
        if (std::min({l1, l2, 1 - l1 - l2}) < -1e-9) continue;
        const double h = l1 * a.z + l2 * b.z + (1 - l1 - l2) * c.z;
        if (!found || h < z) z = h;
        found = true;
    }
    return found;
}

/// Adds a slab building to the model space of `db`.
void add_building(AcDbDatabase& db, const TBulgeOutline& outline, double base, double thickness) {
    // AddToModelSpace takes the new slab over; it is placed on the building layer of `db` first.
    auto* slab = new TDbSlab(outline, base, thickness);
    slab->setLayer(InitLayer(LAY_SUN_BUILD, 1, &db));
    VskExport::AddToModelSpace(slab, 1, &db);
}

/// Runs TSunCut on everything of `db` (written to `dir` as in.dxf) with the grid answer(s)
/// `grid`; the entity lines of out.dxf, which must pass ezdxf's audit.
std::vector<std::string> cut_in_cadhost(AcDbDatabase& db, const fs::path& dir, const std::string& grid) {
    EXPECT_TRUE(platform::host::write_dxf_file(db, (dir / "in.dxf").string()));
    // The script selects everything twice, then gives the grid answer: "N" for no grid, or "Y" and
    // a size.
    auto r = cadhost(dir, "in.dxf", "TSunCut\nALL\n\nALL\n\n" + grid);
    EXPECT_EQ(r.status, 0) << r.output;
    auto lines = dump(dir);
    EXPECT_TRUE(starting(lines, "AUDIT").empty()) << lines.front();
    return lines;
}

// The surface's 3D faces, exploded as the model export explodes them and saved as 3DFACEs, show
// the strips' outlines only: ezdxf reads the edge bits (group 70), and every visible sloped edge
// joins points at about the same fraction of their lines (a riser), never a cell further (a
// diagonal).
// Each segment is drawn once, and their number follows from the levels and cells alone.
TEST_F(SunCutterTest, SurfaceFacesHideTheirDiagonalsAndDrawEveryEdgeOnce) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // A calculation height of 1500 lifts the surface's lowest level off the defaults.
    auto owned = winter_cutter(0, 0, 0, 600, 840);
    owned->SetCalcHeight(1500);
    AcDbObjectId id = VskExport::AddToModelSpace(owned.release(), 1, db.get());
    ASSERT_FALSE(id.isNull());
    AcDbVoidPtrArray exploded;
    {
        TDbSunCutter* open = nullptr;
        ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForRead), Acad::eOk);
        QVGiExplodeDraw stream(exploded, open);
        open->ExplodeOrDraw3d(stream);
        open->close();
    }
    int faces = 0;
    for (void* p : exploded) {
        auto* e = static_cast<AcDbEntity*>(p);
        // Only the 3D faces pass to the database; lines, texts and other parts are deleted here
        // because nothing else owns them.
        if (!AcDbFace::cast(e)) {
            delete e;
            continue;
        }
        ++faces;
        VskExport::AddToModelSpace(e, 1, db.get());
    }
    ASSERT_GT(faces, 0);
    fs::path dir = fresh_dir("model", "cutter-faces");
    ASSERT_TRUE(platform::host::write_dxf_file(*db, (dir / "faces.dxf").string()));
    std::string out = python(dir, R"(
import math
doc = ezdxf.readfile("faces.dxf")
a = doc.audit()
assert not a.errors and not a.fixes, [e.message for e in a.errors + a.fixes]
faces = [e for e in doc.modelspace() if e.dxftype() == "3DFACE"]
def key(p):
    return (round(p[0], 3), round(p[1], 3), round(p[2], 3))
visible = {}
for f in faces:
    pts = [key(f.dxf.get(n)) for n in ("vtx0", "vtx1", "vtx2", "vtx3")]
    for i in range(4):
        a, b = pts[i], pts[(i + 1) % 4]
        if a == b or f.is_invisible_edge(i):
            continue
        s = tuple(sorted((a, b)))
        visible[s] = visible.get(s, 0) + 1
zs = sorted({p[2] for f in faces for p in (key(f.dxf.get(n)) for n in ("vtx0", "vtx1", "vtx2"))})
levels = len(zs) - 1
cells = len(faces) // (2 * levels)
# The line of each level in order from the analysis line's start (P0 west, P1 east): the bottom
# one from the faces' lowest corners, the others chained from their visible level edges.
def chain(z):
    if z == zs[0]:
        pts = sorted({p for f in faces for p in (key(f.dxf.get(n)) for n in ("vtx0", "vtx1", "vtx2")) if p[2] == z})
        return [pts[0], pts[-1]]
    edges = [s for s in visible if s[0][2] == z and s[1][2] == z]
    nb = {}
    for a, b in edges:
        nb.setdefault(a, []).append(b)
        nb.setdefault(b, []).append(a)
    ends = sorted(p for p in nb if len(nb[p]) == 1)
    line = [ends[0]]
    while len(line) < len(nb):
        line.append([q for q in nb[line[-1]] if q not in line][0])
    return line
def fraction(p, line):
    d = [0.0]
    for a, b in zip(line, line[1:]):
        d.append(d[-1] + math.dist(a[:2], b[:2]))
    if len(line) == 2:   # the straight bottom line holds every lower corner
        return math.dist(line[0][:2], p[:2]) / d[-1]
    return d[line.index(p)] / d[-1]
lines = {z: chain(z) for z in zs}
diagonals = 0
for a, b in visible:
    if a[2] == b[2]:
        continue
    lo, hi = (a, b) if a[2] < b[2] else (b, a)
    assert zs.index(hi[2]) == zs.index(lo[2]) + 1, (lo, hi)
    # The chains cut the corners of the contours they were resampled on, so their fractions only
    # come close; a diagonal is a whole cell (1 / cells) off.
    if abs(fraction(lo, lines[lo[2]]) - fraction(hi, lines[hi[2]])) > 0.4 / cells:
        diagonals += 1
print("levels", levels, "cells", cells, "segments", len(visible), "expected", levels * (2 * cells + 1),
      "twice", sum(1 for v in visible.values() if v > 1), "diagonals", diagonals)
)");
    // No visible edge may be shared by two faces, and no sloped edge may cross a cell.
    EXPECT_NE(out.find(" twice 0 diagonals 0"), std::string::npos) << out;
    std::istringstream in(out);
    std::string word;
    int levels = 0, cells = 0, segments = -1, expected = -2;
    in >> word >> levels >> word >> cells >> word >> segments >> word >> expected;
    EXPECT_GE(levels, 2) << out;
    EXPECT_GE(cells, 2) << out;
    // The visible segment count must equal levels × (2 × cells + 1), derived from levels and cells
    // alone.
    EXPECT_EQ(segments, expected) << out;
}

TEST_F(SunCutterTest, TSunCutLeavesEveryOutlineVertexAtLeast300BelowTheCuttersSurface) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // A cutter facing south and, south of it, three tall slabs: one square under the surface, one
    // turned 45 degrees and based at 3000, and one reaching east out of the cutter's plan.
    auto cutter = winter_cutter(0, 0, 0, 600, 840);
    TShadowSource faces;
    // The surface faces are built before the cutter passes to the database, while it can still be
    // used through the pointer.
    cutter->BuildSurfaceFaces(faces);
    ASSERT_GT(faces.Length(), 0);
    VskExport::AddToModelSpace(cutter.release(), 1, db.get());
    // 300000 is far above the surface, so every slab under it has to be lowered.
    const double height = 300000;
    add_building(*db, {{0, -30000, 0}, {10000, -30000, 0}, {10000, -20000, 0}, {0, -20000, 0}}, 0, height);
    add_building(*db, {{5000, -25000, 0}, {15000, -15000, 0}, {5000, -5000, 0}, {-5000, -15000, 0}}, 3000, height);
    add_building(*db, {{8000, -60000, 0}, {60000, -60000, 0}, {60000, -45000, 0}, {8000, -45000, 0}}, 0, height);
    fs::path dir = fresh_dir("model", "cutter-suncut");
    cut_in_cadhost(*db, dir, "N\n");

    auto read = platform::host::read_dxf_file((dir / "out.dxf").string());
    ASSERT_TRUE(read) << read.error().message;
    int slabs = 0, vertices = 0;
    for (AcDbObjectId id : model_space(**read)) {
        TDbSlab* slab = nullptr;
        if (acdbOpenObject(slab, id, AcDb::kForRead) != Acad::eOk) continue;
        SCOPED_TRACE(slabs);
        ++slabs;
        // A slab's top is its elevation plus its thickness, and that top must stay at least 300
        // below the surface over each vertex.
        const double top = slab->GetElevation() + slab->GetThickness();
        EXPECT_LT(slab->GetThickness(), height) << "lowered";
        for (const TBulgeVertex& v : slab->GetOutline()) {
            double z = 0;
            // Vertices with no face above them, such as those of the slab reaching east, are not
            // checked.
            if (!surface_height(faces, v.x, v.y, z)) continue;
            ++vertices;
            EXPECT_GE(z - top, 300 - 1e-6) << v.x << "," << v.y;
        }
        slab->close();
    }
    EXPECT_EQ(slabs, 3);
    // At least nine vertices across the three slabs must lie under the surface; the slabs lowered
    // are the ones being checked.
    EXPECT_GE(vertices, 9) << "the vertices under the surface";
}

TEST_F(SunCutterTest, TSunCutDividesNeitherASlabWithoutHeightNorOneWithoutArea) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    // Under a level face at 45000: a slab of thickness 0, a slab of two vertices (no area: the
    // nearest a slab comes to an open outline) and, beside them, a 20 x 10 m slab that is divided.
    add_building(*db, {{0, 0, 0}, {20000, 0, 0}, {20000, 10000, 0}, {0, 10000, 0}}, 0, 0);
    // Two vertices give an outline with no area.
    add_building(*db, {{30000, 0, 0}, {50000, 0, 0}}, 0, 60000);
    add_building(*db, {{60000, 0, 0}, {80000, 0, 0}, {80000, 10000, 0}, {60000, 10000, 0}}, 0, 60000);
    VskExport::AddToModelSpace(new AcDbFace(AcGePoint3d(-5000, -5000, 45000), AcGePoint3d(85000, -5000, 45000),
                                            AcGePoint3d(85000, 15000, 45000), AcGePoint3d(-5000, 15000, 45000)),
                               1, db.get());
    // A grid of 5000 on the 20000 × 10000 slab gives 4 × 2 = 8 cells, each in colour 2 at 45000 -
    // 300 = 44700.
    const auto lines = cut_in_cadhost(*db, fresh_dir("model", "cutter-suncut-undivided"), "Y\n5000\n");
    int cells = 0;
    std::vector<std::string> kept;
    for (const std::string& l : starting(lines, "VSK_SLAB")) {
        if (l.find(" colour=2 ") == std::string::npos) {
            kept.push_back(l.substr(0, l.find(" area=")));
            continue;
        }
        ++cells;
        EXPECT_NE(l.find(" height=44700 "), std::string::npos) << l;
        // Every cell comes from the slab starting at x = 60000, so no cell's box starts west of
        // it.
        EXPECT_GE(std::atof(l.c_str() + l.find(" box=") + 5), 60000) << l;
    }
    EXPECT_EQ(cells, 8);
    // The area is cut off before the comparison. The zero-height slab stays as it was, and the
    // two-vertex slab is lowered to 44700 but left whole.
    EXPECT_EQ(kept, (std::vector<std::string>{"VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=0 nodes=4",
                                              "VSK_SLAB layer=SUN_BUILD colour=256 elev=0 height=44700 nodes=2"}));
}

}  // namespace
