/*
 * Checks the runtime class macros. IsKindOf follows the base chain from Circle through Shape to
 * CObject. Only a class declared with the DYNCREATE macros can be built by CreateObject or found
 * by name through CRuntimeClass::FromName, which accepts narrow or wide names.
 */
#include "platform/mfc/object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Shape : public CObject {
    DECLARE_DYNAMIC(Shape)
};
IMPLEMENT_DYNAMIC(Shape, CObject)

class Circle : public Shape {
    DECLARE_DYNCREATE(Circle)
public:
    double radius = 1;
};
IMPLEMENT_DYNCREATE(Circle, Shape)

TEST(RuntimeClass, KindAndCreation) {
    Circle c;
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(Circle)));
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(Shape)));
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CObject)));
    Shape s;
    EXPECT_FALSE(s.IsKindOf(RUNTIME_CLASS(Circle)));
    EXPECT_STREQ(c.GetRuntimeClass()->m_lpszClassName, "Circle");

    EXPECT_EQ(RUNTIME_CLASS(Shape)->CreateObject(), nullptr);  // DYNAMIC only
    // The caller owns the object returned by CreateObject, so unique_ptr deletes it.
    std::unique_ptr<CObject> made(CRuntimeClass::FromName(L"Circle")->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(Circle)));
    EXPECT_EQ(CRuntimeClass::FromName("Shape"), nullptr);  // not creatable, so not registered
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
}

}  // namespace
