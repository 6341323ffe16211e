#include "celloria/upscaling/CoarseCellsWithoutTensor.h"

#include "host/util/Messages.h"
#include "host/util/Str.h"

#include <string>

void CoarseCellsWithoutTensor::clear() {
    cells_.clear();
    failed_ = withoutRock_ = 0;
}

void CoarseCellsWithoutTensor::warn(const std::function<bool(const Index3&)>& hasValue) const {
    if (cells_.empty()) return;
    int filled = 0, undefined = 0;
    const Index3 *firstFilled = nullptr, *firstUndefined = nullptr;
    for (const Index3& cell : cells_) {
        if (hasValue(cell)) {
            if (filled++ == 0) firstFilled = &cell;
        } else if (undefined++ == 0) {
            firstUndefined = &cell;
        }
    }
    std::string kinds;
    if (failed_ > 0) kinds = str::get(failed_).str() + " after a failed pressure solve";
    if (withoutRock_ > 0)
        kinds += (kinds.empty() ? "" : ", ") + str::get(withoutRock_).str() + " holding no active rock";
    auto counted = [](int count, const Index3* first, const char* what) {
        std::string text = str::get(count).str() + what;
        if (first) text += " (the first is " + first->getString(false).str() + ")";
        return text;
    };
    ms::warning(("Coarse cells without a tensor: " + kinds + "; " +
                 counted(filled, firstFilled, " filled from their neighbours") + ", " +
                 counted(undefined, firstUndefined, " left undefined") + ".")
                    .c_str());
}
