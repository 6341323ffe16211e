// The name-to-creator table through which the library makes objects of classes the host supplies.
#include "host/base/Factory.h"
#include "host/base/Storable.h"

#include <gtest/gtest.h>

namespace {

// tag_ shows which registered creator built the object.
class Made : public Storable {
    CELLORIA_IDENTITY(Made, Storable)
public:
    explicit Made(int tag = 0) : tag_(tag) {}
    Shared* duplicate() const override { return new Made(*this); }
    int tag_;
};
CELLORIA_IDENTITY_ID(Made, "Made")

const Identifyable::ClassName NAME("FactoryTestMade");

// Each test leaves the process-wide table as it found it.
class FactoryTest : public ::testing::Test {
protected:
    // removeCreator on a name that is not registered returns false, so this is harmless when a
    // test already removed it.
    void TearDown() override { shared::Factory::instance().removeCreator(NAME); }
};

TEST_F(FactoryTest, CreatesByNameAndGivesNullForAnUnknownOne) {
    shared::Factory& factory = shared::Factory::instance();
    EXPECT_FALSE(factory.isRegistered(NAME));
    EXPECT_TRUE(factory.create(NAME).isNull());

    EXPECT_TRUE(factory.registerCreator(NAME, [] { return shared::Ptr<Shared>(new Made(1)); }));
    // A separate ClassName with the same text finds the entry, so lookup compares text.
    EXPECT_TRUE(factory.isRegistered(Identifyable::ClassName("FactoryTestMade")));  // by text, not pointer
    shared::Ptr<Shared> made = factory.create(NAME);
    ASSERT_TRUE(made);
    // A count of 1 means the factory keeps no reference to what it makes.
    EXPECT_EQ(made->getRefCount(), 1);
    ASSERT_NE(Made::narrow(made.get()), nullptr);
    EXPECT_EQ(Made::narrow(made.get())->tag_, 1);
    // Lookup is case-sensitive: the lowercase name finds nothing.
    EXPECT_TRUE(factory.create(Identifyable::ClassName("factorytestmade")).isNull());  // case counts

    // A second registration replaces the creator; removal forgets the name.
    EXPECT_TRUE(factory.registerCreator(NAME, [] { return shared::Ptr<Shared>(new Made(2)); }));
    EXPECT_EQ(Made::narrow(factory.create(NAME).get())->tag_, 2);
    EXPECT_TRUE(factory.removeCreator(NAME));
    EXPECT_FALSE(factory.removeCreator(NAME));
    EXPECT_TRUE(factory.create(NAME).isNull());
}

TEST_F(FactoryTest, RefusesAnEmptyNameOrCreatorAndToleratesOneThatMakesNothing) {
    shared::Factory& factory = shared::Factory::instance();
    // An empty name and an empty creator are both refused and leave nothing registered.
    EXPECT_FALSE(factory.registerCreator(Identifyable::ClassName(""), [] { return shared::Ptr<Shared>(new Made); }));
    EXPECT_FALSE(factory.registerCreator(NAME, shared::Factory::Creator()));
    EXPECT_FALSE(factory.isRegistered(NAME));
    // A creator that returns null is accepted, and create then just gives null.
    EXPECT_TRUE(factory.registerCreator(NAME, [] { return shared::Ptr<Shared>(); }));
    EXPECT_TRUE(factory.create(NAME).isNull());
}

TEST_F(FactoryTest, ACreatorMayUseTheFactory) {
    shared::Factory& factory = shared::Factory::instance();
    const Identifyable::ClassName inner("FactoryTestInner");
    factory.registerCreator(inner, [] { return shared::Ptr<Shared>(new Made(5)); });
    // The outer creator calls create for another name from inside a create call, so the factory
    // must allow that nesting.
    factory.registerCreator(NAME, [&factory, inner] { return factory.create(inner); });
    EXPECT_EQ(Made::narrow(factory.create(NAME).get())->tag_, 5);
    // Removed by hand, because TearDown only removes NAME.
    factory.removeCreator(inner);
}

}  // namespace
