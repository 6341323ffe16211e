// Several threads transform through one chain while another edits it through the chain's operations:
// every result is that of one of the chain's states.
#include "celloria/dataanalysis/DTInputTruncation.h"
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/dataanalysis/ThreadDataTransformations.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "tests/dataanalysis/TransformTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The chain divides by this factor, so factor 2 turns 4 into 2 and factor 4 turns it into 1.
shared::Ptr<DTScaleShift> scaleBy(double scale) {
    shared::Ptr<DTScaleShift> step = DTScaleShift::create();
    step->setScaleFactor(scale);
    return step;
}

TEST(ThreadDataTransformations, ConcurrentTransformsSeeWholeStates) {
    ThreadDataTransformations chain;
    chain.pushBack(DTLogarithmic::create().get());
    chain.pushBack(scaleBy(2.0).get());
    // log(e⁴) = 4, so a forward pass gives 2 or 1, and a back pass from 1 gives e² or e⁴.
    const float x = static_cast<float>(std::exp(4.0));
    const IntVector horizons;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<long> done{0};

    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own property and its own cell column t.
        workers.emplace_back([&, t] {
            shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(Index3(4, 3, 2));
            IntVector noHorizons;
            while (!stop.load()) {
                // States: scale 2 or scale 4, with or without an inactive clip step at the end.
                const float y = chain.transform(x, nullptr, Index3(t, 0, 0), horizons, INT_MAX, Vertex3());
                if (std::fabs(y - 2.0f) > 1e-5f && std::fabs(y - 1.0f) > 1e-5f) ++bad;
                const float back = chain.backTransform(1.0f, nullptr, Index3(t, 0, 0), horizons, Vertex3());
                // The tolerance for e⁴ (about 54.6) is looser because its float error is larger.
                if (std::fabs(back - std::exp(2.0f)) > 1e-3f && std::fabs(back - std::exp(4.0f)) > 1e-2f) ++bad;
                float delta = 1.0f;
                chain.backTransform(1.0f, nullptr, Index3(), horizons, Vertex3(), &delta);
                // Written as !(delta > 0) so that a NaN spread also counts as bad.
                if (!(delta > 0.0f)) ++bad;
                if (!chain.isOk() || !chain.isNormalized() || chain.getSize() < 2 ||
                    chain.getIndex_NormalScore() != INT_MAX || !chain.isTransformationDefined() ||
                    !std::as_const(chain).getAt(0))
                    ++bad;
                // A property goes back through one state of the chain as a whole.
                for (int n = 0; n < values->getNoCells(); ++n) values->setFloatAt(n, 1.0f);
                chain.backTransform(values.get(), PropertyFilter::null(), nullptr, noHorizons, nullptr);
                const float first = values->getFloatAt(0);
                if (std::fabs(first - std::exp(2.0f)) > 1e-3f && std::fabs(first - std::exp(4.0f)) > 1e-2f) ++bad;
                // Every cell must match cell 0; a mix of e² and e⁴ would mean the chain changed
                // partway through the property.
                for (int n = 1; n < values->getNoCells(); ++n)
                    if (values->getFloatAt(n) != first) ++bad;
                ++done;
            }
        });
    }
    // A reader that stores and copies the chain while it changes.
    workers.emplace_back([&] {
        while (!stop.load()) {
            const dttest::Bytes bytes = dttest::storeWith([&](CArchive& ar) { chain.serialize(ar); });
            DataTransformations loaded;
            dttest::loadWith(bytes, [&](CArchive& ar) { loaded.serialize(ar); });
            ThreadDataTransformations copy(chain);
            // Every edit keeps at least the two base entries, so a smaller size would mean a
            // stored or copied state that was torn.
            if (loaded.getSize() < 2 || copy.getSize() < 2 || !copy.isOk()) ++bad;
        }
    });

    // Edit until the workers have run through many of the states.
    for (int round = 0; round < 400 || done.load() < 4000; ++round) {
        bool changed = false;
        // Odd rounds install factor 2 and even rounds install factor 4.
        chain.setAt(1, scaleBy(round % 2 ? 2.0 : 4.0).get(), &changed);
        shared::Ptr<DTInputTruncation> clip = DTInputTruncation::create();
        clip->isActive(false);
        chain.pushBack(clip.get());
        // Swapping an index with itself must leave the chain unchanged.
        chain.swapTransforms(2, 2);
        chain.removeAt(2);
        ThreadDataTransformations other;
        // The chain is copied out and back in by assignment in both directions while the workers
        // keep reading.
        other = chain;
        chain = other;
        std::this_thread::yield();
    }
    stop = true;
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(bad.load(), 0);
    // Each round's push and remove cancel out, leaving the two base steps.
    EXPECT_EQ(chain.getSize(), 2);
}

}  // namespace
