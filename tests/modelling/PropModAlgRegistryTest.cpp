// The method registry: creators by method code, registered at load by a static registrar, replaced and
// removed by tests that restore what they change.
#include "celloria/modelling/PropModAlgRegistry.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Codes no algorithm of the library uses.
constexpr int TEST_CODE = 9001;
constexpr int LOADED_CODE = 9002;

shared::Ptr<BasePropModAlg> makeTestAlg() { return algtest::TestAlg::create(); }
shared::Ptr<BasePropModAlg> makeFailingAlg() {
    shared::Ptr<algtest::TestAlg> alg = algtest::TestAlg::create();
    alg->succeed = false;
    return alg;
}
shared::Ptr<BasePropModAlg> makeNothing() { return {}; }

// Registered while the test program loads, as an algorithm's own source registers itself.
const PropModAlgRegistry::Registrar loaded(LOADED_CODE, &makeTestAlg);

// Puts back the creator a test replaced.
class Restore {
public:
    Restore(int code, PropModAlgRegistry::Creator creator)
        : code_(code), old_(PropModAlgRegistry::add(code, creator)) {}
    ~Restore() { PropModAlgRegistry::add(code_, old_); }

private:
    int code_;
    PropModAlgRegistry::Creator old_;
};

TEST(PropModAlgRegistry, CreatesANewAlgorithmPerCallForARegisteredCode) {
    EXPECT_EQ(PropModAlgRegistry::find(TEST_CODE), nullptr);
    EXPECT_FALSE(PropModAlgRegistry::create(TEST_CODE));  // the driver fails cleanly on this
    {
        Restore restore(TEST_CODE, &makeTestAlg);
        shared::Ptr<BasePropModAlg> a = PropModAlgRegistry::create(TEST_CODE);
        shared::Ptr<BasePropModAlg> b = PropModAlgRegistry::create(TEST_CODE);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a.get(), b.get());
        EXPECT_TRUE(a->isA(BasePropModAlg::ID));
    }
    EXPECT_EQ(PropModAlgRegistry::find(TEST_CODE), nullptr);
}

TEST(PropModAlgRegistry, AddReplacesAndNullRemoves) {
    Restore restore(TEST_CODE, &makeTestAlg);
    EXPECT_EQ(PropModAlgRegistry::add(TEST_CODE, &makeFailingAlg), &makeTestAlg);
    shared::Ptr<BasePropModAlg> made = PropModAlgRegistry::create(TEST_CODE);
    auto* failing = dynamic_cast<algtest::TestAlg*>(made.get());
    ASSERT_NE(failing, nullptr);
    EXPECT_FALSE(failing->succeed);

    EXPECT_EQ(PropModAlgRegistry::add(TEST_CODE, nullptr), &makeFailingAlg);
    EXPECT_EQ(PropModAlgRegistry::find(TEST_CODE), nullptr);
    EXPECT_EQ(PropModAlgRegistry::add(TEST_CODE, nullptr), nullptr);  // removing a missing code: nothing

    // A creator that gives nothing gives nothing.
    EXPECT_EQ(PropModAlgRegistry::add(TEST_CODE, &makeNothing), nullptr);
    EXPECT_FALSE(PropModAlgRegistry::create(TEST_CODE));
}

TEST(PropModAlgRegistry, StaticRegistrarRegistersAtLoad) {
    EXPECT_EQ(PropModAlgRegistry::find(LOADED_CODE), &makeTestAlg);
    EXPECT_TRUE(PropModAlgRegistry::create(LOADED_CODE));
}

}  // namespace
