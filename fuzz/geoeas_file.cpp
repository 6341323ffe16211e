// Fuzz target: the GeoEAS readers of the kit and of the programs on any bytes, given as a result file of a
// run over a small zone (3 x 2 x 4 cells, layers 1..3, one cell without volume, one outside the filter).
//
// The programs' reader must give every record one value per variable. The kit reads the file into a
// float and an integer property as a run does; a property that loads is written back by the kit and read
// again, twice: the second file must equal the first and read back to the same property (the first
// write may round values to the file's precision, after that nothing may change), and the programs'
// reader must read the kit's file as one column with one record per cell of the zone.
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "fuzz/FuzzSupport.h"
#include "host/geometry/Cell3.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "programs/gslib/GsLibProgram.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const Index3 kGeoEasCells(3, 2, 4);
constexpr int kGeoEasLower = 1;
constexpr int kGeoEasUpper = 3;
constexpr int kGeoEasRunCells = 3 * 2 * 3;

// The zone every input is read into, and the folder of its files; made once per process.
struct GeoEasFuzzZone {
    shared::Ptr<PillarGrid2> grid = PillarGrid2::create();
    shared::Ptr<DefGrid3> filter = DefGrid3::create(kGeoEasCells);
    fs::path folder;

    GeoEasFuzzZone() {
        FUZZ_CHECK(grid->initialize(kGeoEasCells));
        for (int pj = 0; pj <= kGeoEasCells.j; ++pj)
            for (int pi = 0; pi <= kGeoEasCells.i; ++pi)
                grid->setPillar(Index2(pi, pj), Vertex3(10.0 * pi, 20.0 * pj, 1.0),
                                Vertex3(10.0 * pi, 20.0 * pj, -9.0));
        for (int j = 0; j < kGeoEasCells.j; ++j)
            for (int i = 0; i < kGeoEasCells.i; ++i)
                for (int k = 0; k < kGeoEasCells.k; ++k) {
                    double z[Cell3::NO_CORNERS];
                    for (int corner = 0; corner < 4; ++corner) {
                        z[corner] = -2.0 * (k + 1);
                        z[corner + 4] = -2.0 * k;
                    }
                    grid->setCellCorners(Index3(i, j, k), z);
                }
        FUZZ_CHECK(grid->setCellActive(Index3(2, 0, 3), false));
        grid->createSortGrid();
        grid->createRegularGrid();
        for (int n = 0; n < filter->getNoCells(); ++n) filter->setCellDefAt(n, true);
        filter->setCellDefAt(Index3(1, 0, 3), false);
        folder = fs::temp_directory_path() / ("celloria-fuzz-geoeas-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~GeoEasFuzzZone() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string file(const char* name) const { return (folder / name).string(); }
};

std::string readGeoEasFuzzFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class P>
bool sameGeoEasCell(const P& a, const P& b, int n) {
    if (a.isDiscrete()) return a.getVirtualIntAt(n) == b.getVirtualIntAt(n);
    const float x = a.getVirtualAt(n), y = b.getVirtualAt(n);
    return (!isDef(x) && !isDef(y)) || x == y;
}

// Each property starts from the same values, so cells the reader skips compare equal too.
template <class Make>
void roundTripGeoEas(const GeoEasFuzzZone& zone, GeoEASKit& kit, const std::string& input, Make make) {
    auto first = make();
    if (!kit.loadProperty(input, first.get(), false)) return;

    const std::string once = zone.file("once.dat"), twice = zone.file("twice.dat");
    FUZZ_CHECK(kit.saveProperty(once, first.get(), false));
    auto second = make();
    FUZZ_CHECK(kit.loadProperty(once, second.get(), false));
    FUZZ_CHECK(kit.saveProperty(twice, second.get(), false));
    auto third = make();
    FUZZ_CHECK(kit.loadProperty(twice, third.get(), false));
    FUZZ_CHECK(readGeoEasFuzzFile(once) == readGeoEasFuzzFile(twice));
    for (int n = 0; n < third->getNoCells(); ++n) FUZZ_CHECK(sameGeoEasCell(*second, *third, n));

    gslib::GeoEasTable table;
    std::string error;
    FUZZ_CHECK(gslib::readGeoEas(once, table, error));
    FUZZ_CHECK(table.names.size() == 1);
    FUZZ_CHECK(table.recordCount() == size_t(kGeoEasRunCells));
}

// The kit makes the application folder the current directory when it ends; the driver's relative paths need
// the directory it started in.
struct GeoEasFuzzDirectory {
    fs::path start = fs::current_path();
    ~GeoEasFuzzDirectory() {
        std::error_code ignored;
        fs::current_path(start, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet quiet;
    const GeoEasFuzzDirectory directory;
    static const GeoEasFuzzZone zone;
    const std::string input = zone.file("result.out");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    gslib::GeoEasTable table;
    std::string error;
    if (gslib::readGeoEas(input, table, error)) {
        FUZZ_CHECK(!table.names.empty());
        FUZZ_CHECK(table.values.size() == table.recordCount() * table.names.size());
    }

    GeoEASKit kit(zone.grid.get(), zone.filter.get(), "Z1", kGeoEasLower, kGeoEasUpper);
    roundTripGeoEas(zone, kit, input, [] {
        shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(kGeoEasCells);
        for (int n = 0; n < p->getNoCells(); ++n) p->setFloatAt(n, 0.25f * float(n));
        return p;
    });
    roundTripGeoEas(zone, kit, input, [] {
        shared::Ptr<IntProperty> p = IntProperty::createByCellSize(kGeoEasCells);
        for (int n = 0; n < p->getNoCells(); ++n) p->setIntAt(n, n % 4);
        return p;
    });
    return 0;
}
