/*
 * Tests the global object factory and TSingleton. The fixture calls initFactory before each test
 * and doneFactory after it, so a name registered in one test is gone in the next. Objects are
 * registered by name with a creator and made by that name. A taken name or an unknown name raises
 * an error. initFactory and doneFactory nest by count.
 */
#include "foundation/factory.h"

#include <gtest/gtest.h>

#include "foundation/singleton.h"
#include "support/test_support.h"

using testing_support::errorText;
using testing_support::readFile;

namespace {

struct TFirst : public virtual ko::TBase {};
struct TSecond : public virtual ko::TBase {};

class FactoryTest : public ::testing::Test {
  protected:
    void SetUp() override { ko::initFactory(); }
    void TearDown() override { ko::doneFactory(); }
};

TEST_F(FactoryTest, RegisteringANameTwiceFailsAndTheFirstCreatorStays) {
    // createInstance<T> serves as the creator function for a name.
    ko::registerObject("TThing", ko::createInstance<TFirst>);
    EXPECT_EQ(errorText([] { ko::registerObject("TThing", ko::createInstance<TSecond>); }),
              "registerObject -> Can not register object TThing");
    // The created object is adopted, which takes over its reference rather than adding a second
    // one.
    ko::TRef<ko::TBase> object = ko::TRef<ko::TBase>::adopt(ko::createObject("TThing"));
    EXPECT_TRUE(object->is<TFirst>());
}

// The registered name need not match the class: the object still reports its own class, TSecond.
TEST_F(FactoryTest, AliasNamesCreateTheRegisteredClass) {
    ko::registerObject("TAlias", ko::createInstance<TSecond>);
    ko::TRef<ko::TBase> object = ko::TRef<ko::TBase>::adopt(ko::createObject("TAlias"));
    EXPECT_EQ(object->className(), "TSecond");
}

TEST_F(FactoryTest, UnknownNameIsLoggedThenRaised) {
    testing_support::TempDir dir;
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    EXPECT_EQ(errorText([] { ko::createObject("TNobody"); }),
              "createObject -> Can create object TNobody");
    ko::logDetach();
    std::string log = readFile("logfile.log");
    // Both lines must appear, one after the other: the factory's own message first, then
    // createObject's.
    EXPECT_NE(
        log.find("TFactory::createClass -> TNobody\ncreateObject -> Can create object TNobody\n"),
        std::string::npos);
}

// A second initFactory keeps the same factory; only the doneFactory that matches the first init
// clears it to null.
TEST(FactoryLifeTest, InitTwiceNeedsDoneTwice) {
    ko::initFactory();
    ko::TFactory* first = ko::factory();
    ko::initFactory();
    EXPECT_EQ(ko::factory(), first);
    ko::doneFactory();
    EXPECT_EQ(ko::factory(), first);
    ko::doneFactory();
    EXPECT_EQ(ko::factory(), nullptr);
}

struct TCounted {
    TCounted() { ++made; }
    ~TCounted() { ++gone; }
    // Counters shared by every instance, so the test can see when the singleton builds and
    // destroys its object.
    static inline int made = 0, gone = 0;
};

// The holder builds nothing until the first instance() call; later calls return the same object,
// and destroying the holder destroys that object once.
TEST(SingletonTest, CreatesOnFirstUseAndDestroysWithTheHolder) {
    {
        ko::TSingleton<TCounted> holder;
        EXPECT_EQ(TCounted::made, 0);
        TCounted* first = holder.instance();
        EXPECT_EQ(holder.instance(), first);
        EXPECT_EQ(TCounted::made, 1);
    }
    EXPECT_EQ(TCounted::gone, 1);
}

}  // namespace
