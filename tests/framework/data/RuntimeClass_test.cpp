/*
 * Checks the run-time class information that the DYNAMIC and DYNCREATE macros attach to CObject
 * classes. A small hierarchy feeds the tests: CShape carries type information alone, while CCircle
 * and CSquare can also be created through it. The tests read names and ancestry, create objects
 * and downcast pointers.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

namespace {

class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    DECLARE_DYNCREATE(CCircle)

public:
    // The default initialiser sets 7, so finding it in a created object shows that the constructor
    // ran.
    int m_radius = 7;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CSquare : public CShape {
    DECLARE_DYNCREATE(CSquare)
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

TEST(RuntimeClass, KnowsNameAndAncestry)
{
    CCircle circle;
    const CObject& object = circle;
    EXPECT_STREQ(object.GetRuntimeClass()->m_lpszClassName, "CCircle");
    EXPECT_EQ(object.GetRuntimeClass()->m_nObjectSize, static_cast<int>(sizeof(CCircle)));
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(object.IsKindOf(RUNTIME_CLASS(CSquare)));
}

TEST(RuntimeClass, CreatesOnlyDynamicallyCreatableClasses)
{
    CObject* made = RUNTIME_CLASS(CCircle)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(static_cast<CCircle*>(made)->m_radius, 7);
    delete made;
    // DECLARE_DYNAMIC supplies no way to create the class, so the result is null instead of an
    // object.
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

TEST(RuntimeClass, DowncastsOnlyToWhatTheObjectIs)
{
    CSquare square;
    CObject* object = &square;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, object), &square);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, object), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, static_cast<CObject*>(nullptr)), nullptr);
}

}  // namespace
