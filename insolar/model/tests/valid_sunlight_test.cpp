// The valid-sunlight building in process: sampling along outlines and at windows, whole-window
// merging, transforms and the mirror fix, labels and marks, the lit-step walk with its angle and
// horizon rules, the results it writes, and sunlight behind a long wall against the closed form.
#include "insolar/model/valid_sunlight.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/ui/analysis_dialogs.h"
#include "model_fixtures.h"
#include "sun_closed_form.h"

#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"

#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

QVGePoly2D rectangle(double x0, double y0, double x1, double y1) {
    QVGePoly2D p(1);
    p.AppendNode(TADSGePoint3d(x0, y0, 0));
    p.AppendNode(TADSGePoint3d(x1, y0, 0));
    p.AppendNode(TADSGePoint3d(x1, y1, 0));
    p.AppendNode(TADSGePoint3d(x0, y1, 0));
    return p;
}

class ValidSunlight : public ::testing::Test {
protected:
    model_test::Drawing drawing_;
    model_test::CurrentStandard standard_;

    /// An entity of `steps` steps from 8:00 every 20 minutes whose light travels along `light` at
    /// every step; nothing shades it unless a test adds something.
    std::unique_ptr<TDbValidSunlight> lit_entity(int steps, AcGeVector3d light) {
        auto e = std::make_unique<TDbValidSunlight>(steps);
        e->StartMinute = 480;
        e->Step = 20;
        e->EndMinute = 480 + 20 * (steps - 1);
        e->Orientation = 0;
        e->StatMethod = 0;
        for (int i = 0; i < steps; ++i) e->SunVectors[static_cast<size_t>(i)] = light;
        return e;
    }
    /// One sample facing south (its run heading east) and its value.
    static double value_of_south_sample(TDbValidSunlight& e) {
        e.Samples.Append(new TADSGePointDir2d(TADSGePoint3d(0, 0, 0), 0));
        e.Values.Append(new double(-1));
        e.Recompute();
        return *e.Values[0];
    }
    std::vector<AcDbEntity*> model_space() {
        std::vector<AcDbEntity*> v;
        AcDbBlockTableRecord* ms = nullptr;
        acdbOpenObject(ms, drawing_.db().modelSpaceId(), AcDb::kForRead);
        for (const AcDbObjectId& id : ms->host_entities()) {
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, id, AcDb::kForRead) == Acad::eOk) {
                v.push_back(e);
                e->close();
            }
        }
        ms->close();
        return v;
    }
};

TEST_F(ValidSunlight, OutlinesAreSampledFromHalfTheSpacingOnTheirOutsideSide) {
    // A counter-clockwise rectangle 2000 x 500 runs 5000 in all: samples at 1000 (on the south
    // side, heading east) and 3000 (on the north side, heading west); 5000 is not below 5000.
    struct Case {
        const char* name;
        bool metres;
        QVGePoly2D outline;
        double spacing;
        std::vector<TADSGePointDir2d> expected;
    };
    const std::vector<Case> cases = {
        {"shorter than half the spacing", false, rectangle(0, 0, 200, 200), 2000, {}},
        {"a spacing of 0 samples nothing (and ends)", false, rectangle(0, 0, 2000, 500), 0, {}},
        {"millimetres: 5 units outside", false, rectangle(0, 0, 2000, 500), 2000,
         {{TADSGePoint3d(1000, -5, 0), 0}, {TADSGePoint3d(1500, 505, 0), kPi}}},
        {"metres: 0.005 outside", true, rectangle(0, 0, 2000, 500), 2000,
         {{TADSGePoint3d(1000, -0.005, 0), 0}, {TADSGePoint3d(1500, 500.005, 0), kPi}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing_.db().setInsunits(c.metres ? AcDb::kUnitsMeters : AcDb::kUnitsMillimeters);
        TDbValidSunlight e(1);
        e.SampleDist = c.spacing;
        e.AddSubject(c.outline, 0, 3000);
        e.SampleOwnOutlines();
        ASSERT_EQ(e.Samples.Length(), static_cast<int>(c.expected.size()));
        ASSERT_EQ(e.Values.Length(), e.Samples.Length());
        for (int i = 0; i < e.Samples.Length(); ++i) {
            const TADSGePointDir2d& s = *e.Samples[i];
            EXPECT_NEAR(s.GetPoint().x, c.expected[i].GetPoint().x, 1e-9);
            EXPECT_NEAR(s.GetPoint().y, c.expected[i].GetPoint().y, 1e-9);
            EXPECT_NEAR(s.GetAngle(), c.expected[i].GetAngle(), 1e-12);
            EXPECT_LT(*e.Values[i], 0) << "a new value is unset";
        }
    }
    drawing_.db().setInsunits(AcDb::kUnitsMillimeters);
}

TEST_F(ValidSunlight, ClosePointsMergeKeepingTheLowerHeightAndWindowsMergeWhole) {
    const double snap = VskGeLib::_DIST_SNAP;
    {
        SCOPED_TRACE("single samples");
        TDbValidSunlight e(1);
        e.WindowMode = 1;
        e.AddSample(new TADSGePointDir2d(TADSGePoint3d(0, 0, 3000), 0));
        e.AddSample(new TADSGePointDir2d(TADSGePoint3d(snap / 2, 0, 1500), 0));
        e.AddSample(new TADSGePointDir2d(TADSGePoint3d(2 * snap, 0, 900), 0));
        ASSERT_EQ(e.Samples.Length(), 2);
        EXPECT_EQ(e.Samples[0]->GetPoint().z, 1500);
        EXPECT_EQ(e.Samples[1]->GetPoint().z, 900);
    }
    {
        // Two windows 1500 wide whose test points lie closer than the snap distance, then a third
        // far away: the second is merged as a whole, and the groups of three stay.
        SCOPED_TRACE("whole windows");
        TDbValidSunlight e(1);
        e.WindowMode = 1;
        e.FullWindow = 1;
        auto window = [&](double x, double z) {
            e.AddSample(new TADSGePointDir2d(TADSGePoint3d(x - 750, 0, z), 0));
            e.AddSample(new TADSGePointDir2d(TADSGePoint3d(x + 750, 0, z), 0));
            e.AddSample(new TADSGePointDir2d(TADSGePoint3d(x, 0, z), 0));
        };
        window(0, 3000);
        window(snap / 2, 1200);
        window(5000, 6000);
        ASSERT_EQ(e.Samples.Length(), 6);
        const double z[] = {1200, 1200, 1200, 6000, 6000, 6000};
        const double x[] = {-750, 750, 0, 4250, 5750, 5000};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(e.Samples[i]->GetPoint().z, z[i]) << i;
            EXPECT_EQ(e.Samples[i]->GetPoint().x, x[i]) << i;
        }
    }
}

TEST_F(ValidSunlight, AMirrorKeepsOutlinesCounterClockwiseAndSampleNormalsOutward) {
    TDbValidSunlight e(1);
    e.SampleDist = 2000;
    e.AddSubject(rectangle(0, 0, 2000, 500), 0, 3000);
    e.SampleOwnOutlines();
    AcGeMatrix3d mirror;   // about the line x = 10000
    mirror.entry[0][0] = -1;
    mirror.entry[0][3] = 20000;
    e.ApplyTransform(mirror);
    e.ReverseAfterMirror();
    EXPECT_LT(e.Outlines[0]->PathArea(), 0) << "counter-clockwise again";
    // The mirrored rectangle spans 18000..20000 x 0..500; every sample's normal (angle - 90
    // degrees) points away from its centre.
    const TADSGePoint3d centre(19000, 250, 0);
    ASSERT_EQ(e.Samples.Length(), 2);
    for (int i = 0; i < 2; ++i) {
        const TADSGePointDir2d& s = *e.Samples[i];
        const double n = s.GetAngle() - kPi / 2;
        const double outward = std::cos(n) * (s.GetPoint().x - centre.x) + std::sin(n) * (s.GetPoint().y - centre.y);
        EXPECT_GT(outward, 0) << i;
        EXPECT_GE(s.GetPoint().x, 18000 - 10);
        EXPECT_EQ(s.GetPoint().z, 0);
    }
    EXPECT_NEAR(e.Samples[0]->GetPoint().x, 19000, 1e-9);
    EXPECT_NEAR(e.Samples[0]->GetPoint().y, -5, 1e-9);
}

TEST_F(ValidSunlight, LabelsShowWholeHoursWithAPlusFromHalfAnHour) {
    struct Case {
        double value;
        bool show_short;
        bool show;
        const wchar_t* text;
        double width;
    };
    const Case cases[] = {
        {-1, true, false, L"", 0.8},          // not computed
        {0.7, false, false, L"", 0.8},        // below one hour, hidden
        {0.7, true, true, L"0+", 0.5},        // shown on request
        {0.2, true, true, L"0", 0.8},
        {2.49, false, true, L"2", 0.8},
        {2.5, false, true, L"2+", 0.5},       // exactly half counts
        {2.9999999, false, true, L"3", 0.8},  // within the tolerance of 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto label = insolar::model::valid_sun_label(c.value, c.show_short);
        EXPECT_EQ(label.show, c.show);
        if (!c.show) continue;
        EXPECT_EQ(label.text, c.text);
        EXPECT_EQ(label.width_factor, c.width);
    }
}

TEST_F(ValidSunlight, LitStepsJoinIntoPeriodsUnderTheAngleAndHorizonRules) {
    const double r = std::sqrt(0.5);
    // The angle e between the ray toward the sun and a south facade, for a sun just above the
    // horizon: e = 90 degrees less the angle between the ray and the facade's normal.
    auto grazing = [](double e_deg) {
        const double b = std::cos((90 - e_deg) * kPi / 180), c = 0.1, a = std::sqrt(1 - b * b - c * c);
        return AcGeVector3d(-a, b, -c);   // light travels against the ray toward the sun
    };
    struct Case {
        const char* name;
        int steps;
        AcGeVector3d light;
        int min_angle, orientation;
        double minutes;
    };
    const Case cases[] = {
        {"25 lit steps of 20 minutes from 8:00: 480 minutes", 25, {0, r, -r}, 0, 0, 480},
        {"a facade facing away", 25, {0, -r, -r}, 0, 0, 0},
        {"sun on the horizon lights nothing", 25, {0, 1, 0}, 0, 0, 0},
        {"whole-degree angle 14 under a minimum of 15", 3, grazing(14.3), 15, 0, 0},
        {"whole-degree angle 15 under a minimum of 15", 3, grazing(15.3), 15, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standard_.rules().MinWallAngle = c.min_angle;
        auto e = lit_entity(c.steps, c.light);
        e->Orientation = c.orientation;
        EXPECT_NEAR(value_of_south_sample(*e) * 60, c.minutes, 1e-9);
    }
    standard_.rules().MinWallAngle = 0;
}

TEST_F(ValidSunlight, TheSubjectShadesItsOwnSamplesWhereItStands) {
    // A south facade sample; a prism 10 m high stands 5 m south of it only after the move.
    const double r = std::sqrt(0.5);
    auto e = lit_entity(25, AcGeVector3d(0, r, -r));
    e->MoveSubject = 1;
    e->AddSubject(rectangle(-20000, -100000, 20000, -99000), 0, 10000);
    EXPECT_NEAR(value_of_south_sample(*e), 8.0, 1e-9);
    AcGeMatrix3d move;
    move.entry[1][3] = 94000;   // to y -6000 .. -5000
    e->MoveMatrix = move;
    e->Recompute();
    EXPECT_EQ(*e->Values[0], 0);
}

TEST_F(ValidSunlight, MarksAreRotatedSquaresWithDiagonalsFromHalfAnHour) {
    for (double v : {3.6, 3.2}) {
        SCOPED_TRACE(v);
        TDbValidSunlight e(1);
        e.ShowDigits = 0;
        e.SampleDist = 1000;
        e.RecomputeNext = 0;
        e.Samples.Append(new TADSGePointDir2d(TADSGePoint3d(100, 200, 0), kPi / 2));
        e.Values.Append(new double(v));
        AcDbVoidPtrArray out;
        QVGiExplodeDraw stream(out);
        e.ExplodeOrDraw2d(stream);
        ASSERT_EQ(out.length(), v > 3.5 ? 3 : 1);
        auto* square = AcDbPolyline::cast(static_cast<AcDbEntity*>(out.at(0)));
        ASSERT_NE(square, nullptr);
        EXPECT_TRUE(square->isClosed());
        ASSERT_EQ(square->numVerts(), 4u);
        for (unsigned k = 0; k < 4; ++k) {
            AcGePoint2d p;
            square->getPointAt(k, p);
            EXPECT_NEAR(std::hypot(p.x - 100, p.y - 200), 400 * std::sqrt(2.0), 1e-6) << "corner " << k;
        }
        for (int i = 1; i < out.length(); ++i) {
            auto* diagonal = AcDbLine::cast(static_cast<AcDbEntity*>(out.at(i)));
            ASSERT_NE(diagonal, nullptr);
            EXPECT_NEAR(diagonal->startPoint().distanceTo(diagonal->endPoint()), 800 * std::sqrt(2.0), 1e-6);
        }
        VskExport::ReleaseEntSet(out);
    }
}

TEST_F(ValidSunlight, ResultsAreTextsOnTheResultLayerWithTheirValuesAndLoss) {
    // Current 1.0 against prior 3.0 (alarm 2): 02:00 lost, code 1; against 1.5: code 2; 2.0
    // against 2.0: code 0. A subject slab drawn on the way is not written.
    struct Case {
        double current, prior;
        const wchar_t* loss;
        int code;
    };
    const Case cases[] = {{1.0, 3.0, L"02:00", 1}, {1.0, 1.5, L"00:30", 2}, {2.0, 2.0, L"00:00", 0}};
    const double keep_alarm = COutlineSunDlg::AlarmHours;
    COutlineSunDlg::AlarmHours = 2.0;
    TDbValidSunlight e(1);
    e.RecomputeNext = 0;
    e.SampleDist = 1000;
    e.AddSubject(rectangle(0, 5000, 1000, 6000), 0, 3000);
    for (int i = 0; i < 3; ++i) {
        e.Samples.Append(new TADSGePointDir2d(TADSGePoint3d(2000.0 * i, 0, 0), 0));
        e.Values.Append(new double(cases[i].current));
        e.PriorValues.Append(new double(cases[i].prior));
    }
    e.WriteResults();
    COutlineSunDlg::AlarmHours = keep_alarm;

    const auto written = model_space();
    ASSERT_EQ(written.size(), 3u);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 0);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* text = AcDbText::cast(written[i]);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->layerId(), layer);
        EXPECT_EQ(text->colorIndex(), cases[i].code);
        TDPtrList<TObjInfoUnit> units;
        CollectObjInfoUnits(*text, units);
        ASSERT_EQ(units.Length(), 3);
        EXPECT_EQ(std::wstring(units[0]->GetName().c_str()), L"现最长有效连照");
        EXPECT_EQ(std::wstring(units[1]->GetName().c_str()), L"原最长有效连照");
        EXPECT_EQ(std::wstring(units[2]->GetName().c_str()), L"恶化时间");
        EXPECT_EQ(std::wstring(units[2]->GetValue().c_str()), cases[i].loss);
    }
    EXPECT_EQ(TDbValidSunlight::DeteriorationCode(2.0, 2.0 + 5e-6, 2), 0) << "within the tolerance";
}

TEST_F(ValidSunlight, SouthFacadeBehindALongWallGetsTheClosedFormMinutes) {
    // A wall 100 m long east to west, 1 m thick and 8 m high; the object building's south face
    // stands 10 m north of it. On the analysis plane 3 m up, a sample 5 units in front of that
    // face is shaded while tan(h) < (5000 / 9995) cos(a).
    constexpr double kWallTop = 8000, kPlane = 3000, kFace = 11000;
    const int start = 480, end = 960, step = 10;
    TDbValidSunlight e((end - start) / step + 1);
    e.StartMinute = start;
    e.EndMinute = end;
    e.Step = step;
    e.Longitude = 120;
    e.Latitude = 40;
    e.Declination = -20;
    e.AnaHeight = kPlane;
    e.Orientation = 0;
    e.StatMethod = 0;
    e.SampleDist = 2000;
    TDPtrList<TSunBuilding> walls(1);
    TDPtrList<TShadowSource> none(1);
    walls.Append(analysis_test::box_building(-50000, 0, 50000, 1000, 0, kWallTop));
    ASSERT_TRUE(insolar::model::precompute_valid_sun_shadows(e, walls, none, /*meter=*/false));
    e.AddSubject(rectangle(-5000, kFace, 5000, kFace + 9000), 0, 30000);
    e.SampleOwnOutlines();
    e.Recompute();

    const double expected = analysis_test::lit_minutes_north_of_wall(40, -20, start, end, step, kWallTop - kPlane,
                                                                       kFace - 5 - 1000);
    int south = 0;
    for (int i = 0; i < e.Samples.Length(); ++i) {
        if (std::fabs(e.Samples[i]->GetAngle()) > 1e-9) continue;
        ++south;
        EXPECT_NEAR(*e.Values[i] * 60, expected, step) << "sample " << i;
    }
    EXPECT_EQ(south, 5);
    EXPECT_GT(expected, 60) << "the case must have both lit and shaded steps";
    EXPECT_LT(expected, 420);

    // Without the rotated-box pre-test the values are the same.
    std::vector<double> with;
    for (int i = 0; i < e.Values.Length(); ++i) with.push_back(*e.Values[i]);
    insolar::model::detail::valid_sun_box_pretest() = false;
    e.Recompute();
    insolar::model::detail::valid_sun_box_pretest() = true;
    for (int i = 0; i < e.Values.Length(); ++i) EXPECT_EQ(*e.Values[i], with[static_cast<size_t>(i)]) << i;
}

}  // namespace

namespace {

TEST(OutlineNote, NamesTheSolarTermOnlyOnItsOwnDate) {
    BuildSTermTables();
    model_test::Drawing drawing;
    model_test::CurrentStandard standard;
    struct Case {
        const char* name;
        int month, day;
        bool term;
    };
    const Case cases[] = {{"winter solstice", 12, 22, true}, {"a week before", 12, 15, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standard.rules().Date = TSunDate(2026, c.month, c.day);
        const std::wstring text(static_cast<const wchar_t*>(insolar::model::outline_note_text(900)));
        const std::wstring expected_date =
            c.term ? std::wstring(L"分析时间: 冬至 ") : L"分析时间: " + std::wstring(standard.rules().Date.Format()) + L" ";
        EXPECT_NE(text.find(expected_date), std::wstring::npos) << platform::win::narrow(text);
        EXPECT_NE(text.find(L"计算高度: 0.900米\n"), std::wstring::npos);
    }
}

}  // namespace
