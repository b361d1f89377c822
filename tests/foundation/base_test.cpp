/*
 * Tests TBase's class naming, reference counting, is/as checks and TRef ownership. className gives
 * the dynamic class with any namespace dropped. An object made with new starts with one reference,
 * and the release that brings the count to zero deletes it. TCircle sets an optional flag in its
 * destructor, so a test can see exactly when that deletion happens.
 */
#include "foundation/base.h"

#include <gtest/gtest.h>

#include "foundation/factory.h"
#include "support/test_support.h"

using testing_support::errorText;

namespace verdimet::sample {
// TShape sits between TCircle and TBase, so is/as can be checked against a class in the middle of
// the hierarchy.
class TShape : public virtual ko::TBase {};
class TCircle : public TShape {
  public:
    explicit TCircle(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    ~TCircle() override {
        if (destroyed_) *destroyed_ = true;
    }

  private:
    bool* destroyed_;
};
}  // namespace verdimet::sample

// Declared outside any namespace, so className is checked on a name that has nothing to strip.
struct TGlobalThing : public virtual ko::TBase {};

namespace {

TEST(BaseTest, ClassNameIsTheBareClassNameWhateverTheNamespace) {
    verdimet::sample::TCircle circle;
    ko::TSimpleFactory factory;
    TGlobalThing global;
    EXPECT_EQ(circle.className(), "TCircle");
    EXPECT_EQ(factory.className(), "TSimpleFactory");
    EXPECT_EQ(global.className(), "TGlobalThing");
}

TEST(BaseTest, UnqualifiedTypeNameHandlesEveryCompilersSpelling) {
    const std::pair<const char*, const char*> cases[] = {
        {"verdimet::TVerdimetRecord14", "TVerdimetRecord14"},
        {"class verdimet::TVerdimetRecord14", "TVerdimetRecord14"},
        {"struct ko::inner::TThing", "TThing"},
        {"TPlain", "TPlain"},
    };
    // The cases cover a qualified name, names with a "class " or "struct " prefix, nested
    // namespaces and a bare name; the input is streamed into each failure message.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ko::unqualifiedTypeName(in), out) << in;
}

// The count goes 1 after new, 2 after addRef, 1, then 0; the flag turns true only on the release
// that returns 0.
TEST(BaseTest, ReferenceCountStartsAtOneAndTheLastReleaseDestroys) {
    bool destroyed = false;
    auto* circle = new verdimet::sample::TCircle(&destroyed);
    EXPECT_EQ(circle->refCount(), 1);
    EXPECT_EQ(circle->addRef(), 2);
    EXPECT_EQ(circle->release(), 1);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(circle->release(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(BaseTest, IsAndAsTestTheDynamicClass) {
    verdimet::sample::TCircle circle;
    ko::TBase* base = &circle;
    EXPECT_TRUE(base->is<verdimet::sample::TShape>());
    EXPECT_FALSE(base->is<ko::TFactory>());
    // static_cast gives the address of the TShape subobject of circle, so as<> must return that
    // adjusted pointer, not the TBase pointer as it was.
    EXPECT_EQ(base->as<verdimet::sample::TShape>(),
              static_cast<verdimet::sample::TShape*>(&circle));
    // The error names the class that was found, not the one that was wanted.
    EXPECT_EQ(errorText([&] { base->as<ko::TFactory>(); }), "TBase::as() -> TCircle");
}

TEST(BaseTest, TRefGivesItsReferenceBack) {
    bool destroyed = false;
    {
        // adopt takes over the reference new created without adding one: the copy makes 2, and
        // leaving the scope releases both down to 0, which deletes the circle.
        auto ref =
            ko::TRef<verdimet::sample::TCircle>::adopt(new verdimet::sample::TCircle(&destroyed));
        auto copy = ref;
        EXPECT_EQ(ref->refCount(), 2);
    }
    EXPECT_TRUE(destroyed);
}

}  // namespace
