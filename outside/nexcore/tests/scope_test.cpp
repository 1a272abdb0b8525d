// Scoped openings and the resource scope.
#include "nexcore/drawing.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resource_scope.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/mfc/ui/resources.h"

#include <gtest/gtest.h>

namespace {

TEST(ResourceScope, PushesTheCallersModuleAndPopsOnceOnEveryWayOut) {
    {
        // With no module attached, the scope leaves the host's own resources current.
        TResourceScope nothing_attached;
        EXPECT_EQ(&ui::current_resources(), &ui::host_resources());
    }
    ui::ResourceModule mine("nexcore_tests");
    mine.add_string(1000, L"ours");
    ui::ResourceModule outer("outer");
    outer.add_string(1000, L"outer");
    nexcore::AttachModuleResources(&mine);

    ui::push_resources(outer);
    // The lambda leaves through either return. Its scope pushes `mine` above `outer`, so id 1000
    // finds "ours", and the destructor must pop exactly once on both paths.
    auto leave_early = [&](bool early) -> const std::wstring* {
        TResourceScope scope;
        if (early) return ui::find_string(1000);
        return nullptr;
    };
    const std::wstring* found = leave_early(true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, L"ours");
    EXPECT_EQ(&ui::current_resources(), &outer);   // popped exactly once
    leave_early(false);
    EXPECT_EQ(&ui::current_resources(), &outer);
    // Pops `outer`, which the test pushed itself.
    ui::pop_resources();

    nexcore::AttachModuleResources(nullptr);
    TResourceScope detached;
    EXPECT_EQ(&ui::current_resources(), &ui::host_resources());
}

TEST(ObjectPtr, ClosesWhatItOpened) {
    AcDbDatabase db;
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    AcDbObjectId id = VskExport::AddToModelSpace(line, 1, &db);
    ASSERT_FALSE(id.isNull());
    {
        // The line is opened for write here, so a second opening, even for read, gets
        // eWasOpenForWrite and tests false with !.
        TAcDbObjectPtr p(id, /*write=*/1);
        ASSERT_FALSE(!p);
        EXPECT_NE(AcDbLine::cast(p), nullptr);
        TAcDbObjectPtr second(id, 0);   // still open for write: refused
        EXPECT_TRUE(!second);
        EXPECT_EQ(second.Status(), Acad::eWasOpenForWrite);
    }
    TAcDbObjectPtr again(id, 1);   // closed at the end of the scope above
    EXPECT_FALSE(!again);
    // A null id opens nothing.
    TAcDbObjectPtr none{AcDbObjectId()};
    EXPECT_TRUE(!none);
}

}  // namespace
