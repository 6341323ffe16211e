// The factory table used from several threads at once: registrations and creations never lose an object.
#include "host/base/Factory.h"
#include "host/base/Storable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class Made : public Storable {
    CELLORIA_IDENTITY(Made, Storable)
public:
    Shared* duplicate() const override { return new Made(*this); }
};
CELLORIA_IDENTITY_ID(Made, "Made")

TEST(FactoryThreads, ConcurrentRegistrationAndCreation) {
    shared::Factory& factory = shared::Factory::instance();
    const Identifyable::ClassName common("FactoryThreadCommon");
    factory.registerCreator(common, [] { return shared::Ptr<Shared>(new Made); });
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // A name per thread, so no thread removes another thread's entry.
            const std::string own = "FactoryThread" + std::to_string(t);
            for (int n = 0; n < 200; ++n) {
                factory.registerCreator(Identifyable::ClassName(own.c_str()),
                                        [] { return shared::Ptr<Shared>(new Made); });
                if (factory.create(common)) ++made;
                factory.removeCreator(Identifyable::ClassName(own.c_str()));
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(made.load(), 800);
    // The shared name is removed so the process-wide table is left as it was.
    factory.removeCreator(common);
}

}  // namespace
