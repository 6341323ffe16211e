// The in-process engine switch asked from several threads at once: one answer for all.
#include "celloria/modelling/BasePropModAlg.h"
#include "host/util/ApplicationFolder.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

TEST(GeostatDllSwitch, ConcurrentFirstCallsAgree) {
    WorkFolder folder;
    // The marker file in the application folder turns the in-process engines on. The cached answer
    // is reset so that the eight threads below make the first call together.
    std::ofstream(folder.file("use_geostat_dll.lock")) << "";
    sys::setApplicationFolder(folder.path().string().c_str());
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    std::atomic<int> yes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            if (BasePropModAlg::canUseGeostatDll()) ++yes;
        });
    for (std::thread& thread : threads) thread.join();
    // Every thread must see true. The reset and the empty folder afterwards keep the cached answer
    // out of later tests.
    EXPECT_EQ(yes.load(), 8);
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    sys::setApplicationFolder("");
}
