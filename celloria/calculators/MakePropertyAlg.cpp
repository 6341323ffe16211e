/*
 * Implements the shared per-cell loop: execute hands over to mainLoop, which lets the subclass
 * read its settings through InitValue, checks both marker files, draws one run key and then calls
 * inLoop once per cell index, serially or across an OpenMP team. inLoop first asks the calling
 * thread's progress counter, then computes FindValue under a key scope made of the run key and the
 * cell index, and writes the result back to the property.
 */
#include "celloria/calculators/MakePropertyAlg.h"

#include <atomic>

#include "celloria/properties/Property.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/util/AdaptiveProgressScope.h"
#include "host/util/LockFileHelper.h"
#include "host/util/LoopErrorKeeper.h"
#include "host/util/Str.h"
#include "platform/mfc/CException.h"

MakePropertyAlg::~MakePropertyAlg() = default;

// Truncating a negative quotient toward zero gives 5 + floor(n / 100) for n >= 0: n = 250 gives
// -2.5, truncated to -2, so the result is 7.
int MakePropertyAlg::getProgressInc(int n) { return 5 - static_cast<int>(n / -100.0); }

MakePropertyAlgValue::~MakePropertyAlgValue() = default;

bool MakePropertyAlgValue::execute(const MakePropertyStyle* settings, Property* property) {
    return mainLoop(settings, property);
}

bool MakePropertyAlgValue::mainLoop(const MakePropertyStyle* settings, Property* property) {
    // InitValue runs before the property is tested for null, so it is called even when the
    // property is null.
    if (!InitValue(settings) || !property) return false;
    const int n = property->getSize();
    AdaptiveProgressScope scope(n, 0.1, 0.0, true, str::undef(), false, false);
    const LockFileHelper serialMarker(getLockFileName());
    const LockFileHelper noProgressMarker("noprogress.lock");
    showProgress_ = !noProgressMarker.LockFileExists();
    runKey_ = rnd::newRunKey();

    if (serialMarker.LockFileExists()) {
        AdaptiveProgressCounter progress(scope);
        for (int i = 0; i < n; ++i)
            if (inLoop(progress, i, property)) return false;
        return true;
    }

    // A worker's exception must not leave the parallel region: the first one is kept and rethrown after
    // the loop; later iterations compute nothing, as after a cancel.
    std::atomic<bool> cancelled{false};
    LoopErrorKeeper errors;
    // Each worker counts its cells in its own counter (one per thread of the team).
#pragma omp parallel
    {
        AdaptiveProgressCounter progress(scope);
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) {
            if (errors.failed()) continue;
            errors.run([&] {
                if (inLoop(progress, i, property) && !cancelled.load(std::memory_order_relaxed))
                    cancelled.store(true, std::memory_order_relaxed);
            });
        }
    }
    errors.rethrowIfAny();
    // This line is reached only when no worker threw; a cancel in any one worker makes the whole
    // run false.
    return !cancelled.load();
}

bool MakePropertyAlgValue::inLoop(AdaptiveProgressCounter& progress, int i, Property* property) {
    if (showProgress_ && !progress.progress()) return true;
    const Index3 cell = property->getCellFromCellIndex(i);
    float value;
    {
        const rnd::KeyScope key(runKey_, static_cast<uint64_t>(i));
        value = FindValue(property, cell);
    }
    if (isDef(value))
        property->setAtCell(cell, value);
    else if (writesUndefinedValues())
        property->setAtCell(cell, UNDEF_FLOAT);
    return false;
}
