// The modelling variogram's model code as the external engines number it.
#include "host/grid2d/DsVariogram.h"

#include <gtest/gtest.h>

namespace {

TEST(DsVariogram, GsLibTypeOfTheModelFunction) {
    const struct {
        int32_t type;
        int32_t expected;
    } cases[] = {
        {mathEnums::VARFUNC_SPHERICAL, 1},
        {mathEnums::VARFUNC_EXPONENTIAL, 2},
        {mathEnums::VARFUNC_GAUSSIAN, 3},
        {1, 1},
        {0, 2},
        {2, 3},  // the stored codes
        {7, 1},
        {-1, 1},  // unknown codes as spherical
    };
    DsVariogram v;
    for (const auto& c : cases) {
        v.setType(c.type);
        EXPECT_EQ(v.getGsLibType(), c.expected) << c.type;
    }
}

}  // namespace
