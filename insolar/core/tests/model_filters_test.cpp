// The building-model filters select exactly their objects from a drawing of every kind, through
// the host's own filter evaluation.
#include "insolar/core/model_filters.h"

#include "editor_session.h"
#include "selection_fixture.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/ssget.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using insolar_core_test::EditorSession;
using insolar_core_test::Labels;
using insolar_core_test::ModelFixture;

struct ModelFilters : ::testing::Test {
    static void SetUpTestSuite() { VskSubExport::RegisterEntityClasses(); }

    /// Labels of every object of the fixture that `filter` admits.
    Labels select(resbuf* filter) {
        TRBList owned(filter);
        std::wstring why;
        EXPECT_TRUE(platform::host::filter_is_valid(owned, &why)) << platform::win::narrow(why);
        TPickEntSet set;
        const int status = set.Get(L"X", nullptr, nullptr, owned);
        if (status != RTNORM) return {};
        return fixture.labels_of(set);
    }

    EditorSession session{""};
    ModelFixture fixture;
};

TEST_F(ModelFilters, CombinedFilterTakesTheModelObjectsOnly) {
    insolar_core_test::fill_model_drawing(fixture);
    const Labels model = {"slab", "lw-closed", "lw-g2", "2d-closed", "circle", "balcony", "sloperoof", "landform",
                          "face-3d", "mesh-3d", "mesh-ground", "dormer", "window", "point"};
    EXPECT_EQ(select(BuildSunModelFilter()), model);

    // Only objects with sunlight data pass the group filter.
    EXPECT_EQ(select(BuildSunGroupFilter()),
              (Labels{"slab", "lw-closed", "lw-g2", "circle", "balcony", "face-3d", "window"}));

    EXPECT_EQ(select(BuildObstacleFaceFilter()), (Labels{"face-3d", "mesh-3d", "dormer"}));
    EXPECT_EQ(select(BuildGroundFilter()), (Labels{"landform", "mesh-ground"}));
}

TEST_F(ModelFilters, ThicknessLimitIsTenMillimetresInEitherUnit) {
    insolar_core_test::fill_model_drawing(fixture);
    ASSERT_EQ(session.db()->setInsunits(AcDb::kUnitsMeters), Acad::eOk);
    ASSERT_NE(DocGetCurMeterUnitDraw(), 0);
    // In metres 10 and 0.5 are thick; the flat circle and the open polyline still are not.
    const Labels selected = select(BuildSunModelFilter());
    EXPECT_TRUE(selected.count("lw-thick10"));
    EXPECT_TRUE(selected.count("lw-thin"));
    EXPECT_FALSE(selected.count("circle-flat"));
    EXPECT_FALSE(selected.count("lw-open"));
    EXPECT_FALSE(selected.count("lw-plinegen"));
}

TEST_F(ModelFilters, FilterListHasOnePlainFilterPerKind) {
    insolar_core_test::fill_model_drawing(fixture);
    TDPtrList<TRBList> filters(/*own_items=*/1);
    BuildSunModelFilterList(filters);
    const Labels expected[] = {
        {"slab"},
        {"2d-closed"},
        {"lw-closed", "lw-g2", "lw-thick10", "lw-thin"},   // no thickness test; 70 = 129 is not 1
        {"circle", "circle-flat"},
        {"balcony"},
        {"sloperoof"},
        {},                                       // no 3DSOLID in the drawing
        {"landform"},
        {"mesh-3d", "mesh-ground"},
        {"face-3d"},
        {"dormer"},
        {"window", "point"},
    };
    ASSERT_EQ(filters.Length(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        TRBList* f = filters[i];
        for (resbuf* rb = f->get(); rb; rb = rb->rbnext) EXPECT_NE(rb->restype, -4) << "plain filters only";
        EXPECT_EQ(select(f->Release()), expected[i]);
    }
}

}  // namespace
