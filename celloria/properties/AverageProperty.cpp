/*
 * The adjusted property is built here in stages. Construction copies the input into a result
 * buffer and pre-fills the cells above the top surface. addCorrections and addWellTops fill the
 * two per-cell maps. getAtCell then serves cached values or calls computeColumn, which adjusts the
 * whole column, caches it and may fit the read cell through calculateCellValue. During a fit,
 * ErrorFunc writes trial values into the same result buffer and reads the property back through
 * this object, so one fit can start others; FitScope counts them against maxNestedFits.
 */
#include "celloria/properties/AverageProperty.h"

#include "celloria/calculators/TagSearch.h"
#include "celloria/properties/CellValues.h"
#include "celloria/properties/Property.h"
#include "celloria/properties/PropertyCellIntepolator.h"
#include "host/grid2d/PosGrid2.h"
#include "host/math/BrentsMethod.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"

#include <cmath>
#include <vector>

namespace velocityModel::Adjust {

static_assert(sizeof(AverageProperty::Data) == 32, "a well top is a point and a target");

CELLORIA_IDENTITY_ID(AverageProperty, "AverageProperty")

namespace {

// Corrected cells whose centres are closer than this in Z give the cells between them the full factor.
constexpr double kSameDepth = 1e-05;
// Each end of a fit's bracket is widened by this share of its width.
constexpr double kBracketMargin = 0.01;

// Samples the surface at the point's XY only; the point's Z plays no part.
double surfaceAt(const Surface& surface, const Vertex3& point) {
    return surface.interpolate(Vertex2(point.x, point.y), nullptr, nullptr);
}

// Counts a running fit for the nesting limit.
class FitScope {
public:
    // The destructor undoes the increment on every way out of the fit, early returns included, so
    // the counter always matches the fits still running.
    explicit FitScope(int& count) : count_(count) { ++count_; }
    ~FitScope() { --count_; }
    FitScope(const FitScope&) = delete;
    FitScope& operator=(const FitScope&) = delete;

private:
    // Refers to the owning object's mutable counter, so a scope must not outlive that object.
    int& count_;
};

}  // namespace

AverageProperty::AverageProperty(const Property* input, const PillarGrid2* grid, const Surface* top,
                                 const Surface* base, DomainType first, DomainType second)
    : firstDomain_(first), secondDomain_(second), top_(top), base_(base), input_(input), grid_(grid) {
    // Without an input the lattice is empty, so every cell falls outside it and reads undefined.
    setNodeSize(input ? input->getNode3Size() : Index3(0, 0, 0));
    preBuildResult();
}

// Both maps are copied by value, so corrections or tops added later to one object do not reach the
// other; nestedFits_ is missing from this list and starts at zero.
AverageProperty::AverageProperty(const AverageProperty& other)
    : VirtualFloatProperty(other),
      firstDomain_(other.firstDomain_),
      secondDomain_(other.secondDomain_),
      top_(other.top_),
      base_(other.base_),
      input_(other.input_),
      grid_(other.grid_),
      corrections_(other.corrections_),
      wellTops_(other.wellTops_),
      result_(other.result_) {}

shared::Ptr<AverageProperty> AverageProperty::create(const Property* input, const PillarGrid2* grid, const Surface* top,
                                                     const Surface* base, DomainType first, DomainType second) {
    return shared::Ptr<AverageProperty>(new AverageProperty(input, grid, top, base, first, second));
}

shared::Ptr<AverageProperty> AverageProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<AverageProperty>(object);
}

// Works in two passes: first it gathers the distinct cells hit by the node points, then it samples
// the correction once per cell at that cell's centre, not at the node. Several nodes falling in
// one cell therefore give a single entry. The result is true even when no node lands in any cell.
bool AverageProperty::addCorrections(const Surface* depth, const Surface* correction) {
    if (!depth || !correction || !grid_) return false;
    const PosGrid2* values = PosGrid2::narrow(correction);
    if (!values) return false;

    const PropertyCellIntepolator locator(grid_, this, true);
    Index3Vector cells;
    const Index2 nodes = values->getNodeCounts();
    for (int i = 0; i < nodes.i; ++i) {
        for (int j = 0; j < nodes.j; ++j) {
            const Index2 node(i, j);
            // Only nodes holding a usable correction seed cells.
            if (!values->isNodeInsideDef(node) || !::isDef(values->getValueAt(node))) continue;
            const Vertex2 xy = values->getNodePosition(node);
            if (!::isDef(xy.x) || !::isDef(xy.y)) continue;
            const double z = depth->interpolate(xy, nullptr, nullptr);
            if (!::isDef(z)) continue;
            Index3 cell;
            if (!locator.findCell(Vertex3(xy.x, xy.y, z), cell)) continue;
            // The linear search keeps the list free of duplicates.
            if (findLastIndexOf(cells, cell) < 0) cells.push_back(cell);
        }
    }
    for (const Index3& cell : cells) {
        const Vertex3 centre = grid_->getCellCenter(cell);
        if (!::isDef(centre.x) || !::isDef(centre.y)) continue;
        const double value = surfaceAt(*correction, centre);
        if (::isDef(value)) corrections_[cell] = value;
    }
    return true;
}

// The cell is looked up for the depth attribute's Z, not for the stored point's own Z. Tops
// outside every cell are dropped without notice, and the result is true even when none was placed.
bool AverageProperty::addWellTops(const Points3* tops, int depthAttribute, int valueAttribute, bool clear) {
    if (clear) wellTops_.clear();
    if (!tops || tops->getSize() == 0) return false;
    const PropertyCellIntepolator locator(grid_, this, true);
    for (int n = 0; n < tops->getSize(); ++n) {
        const Vertex3 p = tops->getAt(n);
        const double z = tops->getAt(depthAttribute, n);
        const double value = tops->getAt(valueAttribute, n);
        if (!::isDef(p.x) || !::isDef(p.y) || !::isDef(z) || !::isDef(value)) continue;
        const Vertex3 point(p.x, p.y, z);
        Index3 cell;
        if (locator.findCell(point, cell)) wellTops_[cell].push_back(Data{point, value});
    }
    return true;
}

void AverageProperty::preBuildResult() {
    // Replacing the buffer instead of clearing it in place drops every cached and fitted value;
    // copies made earlier keep the old buffer and its values.
    result_ = Property::duplicate(input_);
    if (!result_) return;
    result_->clear();
    preBuildResultTop();
}

// Works column by column. kTop is the deepest index k whose centre lies at or above the top
// surface, and every cell from k = 0 to kTop is copied. Example: centres at Z 100, 80, 60, 40, 20
// for k = 0..4 and the top at 70: the scan passes k = 4, 3 and 2, stops at k = 1, copies cells 0
// and 1, then tests cell 2 against the top point.
void AverageProperty::preBuildResultTop() {
    if (!top_ || !grid_ || !input_ || !result_) return;
    const PropertyCellIntepolator locator(grid_, nullptr, true);
    const int ni = grid_->getNoCellsI(), nj = grid_->getNoCellsJ(), nk = grid_->getNoCellsK();
    for (int j = 0; j < nj; ++j) {
        for (int i = 0; i < ni; ++i) {
            int kTop = -1;
            for (int k = nk - 1; k >= 0 && kTop < 0; --k) {
                const Index3 cell(i, j, k);
                if (!input_->isCellInside(cell)) continue;
                const Vertex3 centre = grid_->getCellCenter(cell);
                if (!isAllDef(centre)) continue;
                const double top = surfaceAt(*top_, centre);
                if (::isDef(top) && centre.z >= top) kTop = k;
            }
            // When no cell of the column reaches the top, nothing is cached and the whole column
            // is computed on demand.
            if (kTop < 0) continue;
            for (int k = kTop; k >= 0; --k) {
                const Index3 cell(i, j, k);
                if (input_->isCellInside(cell)) result_->setAtCell(cell, input_->getAtCell(cell));
            }
            // The top surface may cut the cell below: that cell keeps its input value too.
            const Index3 below(i, j, kTop + 1);
            if (kTop + 1 >= nk || !input_->isCellInside(below)) continue;
            const Vertex3 centre = grid_->getCellCenter(below);
            if (!isAllDef(centre)) continue;
            const double top = surfaceAt(*top_, centre);
            if (::isDef(top) && locator.contains(below, Vertex3(centre.x, centre.y, top), nullptr, nullptr))
                result_->setAtCell(below, input_->getAtCell(below));
        }
    }
}

float AverageProperty::inputAt(const Index3& cell) const { return input_->getAtCell(cell); }

// Any stored undefined value counts as uncomputed, so a column value that comes out undefined is
// recomputed on every read.
bool AverageProperty::isCached(const Index3& cell) const { return ::isDef(result_->getAtCell(cell)); }

float AverageProperty::getAtCell(const Index3& cell) const {
    if (!input_ || !grid_ || !top_ || !input_->isCellInside(cell)) return UNDEF_FLOAT;
    // Without corrections, every cell returns the input unchanged, even one holding well tops,
    // because fits run only inside computeColumn.
    if (corrections_.empty() || !result_) return inputAt(cell);
    const float cached = result_->getAtCell(cell);
    if (::isDef(cached)) return cached;

    const Vertex3 centre = grid_->getCellCenter(cell);
    if (!isAllDef(centre)) return UNDEF_FLOAT;
    const Window3 limit = grid_->getLimit();
    double top = surfaceAt(*top_, centre);
    // With no top surface value here, the grid's upper Z limit stands in, so the whole column down
    // to the lower limit can be adjusted. Cells outside that interval return the input and are not
    // cached.
    if (!::isDef(top)) top = limit.hi.z;
    const double bottom = limit.lo.z;
    if (!(centre.z >= bottom && centre.z <= top)) return inputAt(cell);
    return computeColumn(cell);
}

// Example: uncomputed inputs 2, 2, 2, 2 at Z 0, -10, -20, -30 with a correction of 1 on the third
// cell. Then r = 0.5 and dz = 20. The second cell is scaled by 1 + 0.5 × (1 − 10/20) = 1.25 to
// give 2.5, the third becomes 3, and the fourth is scaled by 1.5 to give 3. The first cell is the
// starting anchor, so it stays 2 even though it is not corrected.
float AverageProperty::computeColumn(const Index3& cell) const {
    // The column's uncomputed cells with a defined input, top down, and their working values.
    std::vector<Index3> cells;
    std::vector<double> work;
    int requested = -1;
    for (int k = 0; k < grid_->getNoCellsK(); ++k) {
        const Index3 c(cell.i, cell.j, k);
        // Cached cells are skipped, so the taper and its depths run over the uncomputed cells
        // only.
        if (!input_->isCellInside(c) || isCached(c)) continue;
        const float value = inputAt(c);
        if (!::isDef(value)) continue;
        if (c == cell) requested = static_cast<int>(cells.size());
        cells.push_back(c);
        work.push_back(value);
    }
    if (cells.empty()) return inputAt(cell);

    const size_t n = cells.size();
    std::vector<Vertex3> centres(n);
    for (size_t q = 0; q < n; ++q) centres[q] = grid_->getCellCenter(cells[q]);

    size_t prev = 0;
    double ratio = 0.0;
    for (size_t p = 0; p < n; ++p) {
        const auto found = corrections_.find(cells[p]);
        if (found == corrections_.end()) continue;
        const double correction = found->second;
        // work[p] is still the input value here, because earlier passes scale only the cells above
        // their own corrected cell.
        const double r = correction / work[p];
        if (!::isDef(r)) continue;
        if (!isAnyDef(centres[p]) || !isAnyDef(centres[prev])) continue;
        ratio = r;
        // The relative change tapers linearly in depth from nothing at the previous corrected cell to the
        // full ratio at this one.
        const double dz = std::fabs(centres[p].z - centres[prev].z);
        for (size_t q = prev + 1; q < p; ++q) {
            if (!isAnyDef(centres[q])) continue;
            work[q] *= dz < kSameDepth ? 1.0 + r : 1.0 + r * (1.0 - std::fabs(centres[p].z - centres[q].z) / dz);
        }
        work[p] += correction;
        prev = p;
    }
    // With no usable correction, ratio stays 0 and the cells below keep their input.
    for (size_t q = prev + 1; q < n; ++q) work[q] *= 1.0 + ratio;
    // The whole column is cached before the fit, so reads made during the fit find these values
    // and do not recompute the column.
    for (size_t q = 0; q < n; ++q) result_->setAtCell(cells[q], doubleToFloat(work[q]));

    // Requested stays negative when the read cell's own input is undefined.
    if (requested < 0) return UNDEF_FLOAT;
    const float columnValue = doubleToFloat(work[size_t(requested)]);
    const auto tops = wellTops_.find(cell);
    if (tops == wellTops_.end() || nestedFits_ >= maxNestedFits) return columnValue;

    const FitScope scope(nestedFits_);
    double value = work[size_t(requested)];
    const float fitted = calculateCellValue(cell, tops->second, value) ? doubleToFloat(value) : UNDEF_FLOAT;
    const float answer = ::isDef(fitted) ? fitted : columnValue;
    // Overwrites the last trial value that ErrorFunc left in the buffer.
    result_->setAtCell(cell, answer);
    return answer;
}

// Example: a start value of 5 with targets 3 and 8. Target 3 gives the span [1, 5] and target 8
// gives [5, 11], so the bracket is [1, 11]. The margin of 0.1 widens it to [0.9, 11.1]. An empty
// list leaves both ends undefined and the fit fails.
bool AverageProperty::calculateCellValue(const Index3& cell, const DataVector& tops, double& value) const {
    // A bracket around the targets, mirrored about each so that the start value lies inside it.
    double lower = UNDEF_DOUBLE, upper = UNDEF_DOUBLE;
    for (const Data& top : tops) {
        const double d = std::fabs(top.value - value);
        if (!::isDef(d)) continue;
        if (!::isDef(lower) || top.value - d < lower) lower = top.value - d;
        if (!::isDef(upper) || top.value + d > upper) upper = top.value + d;
    }
    if (!::isDef(lower) || !::isDef(upper) || !grid_ || !result_) return false;
    const double margin = kBracketMargin * (upper - lower);
    lower -= margin;
    upper += margin;

    const ErrorFunc misfit(tops, cell, *grid_, *this, *result_);
    BrentsMethod solver(SolutionOfNonlinearEquationsBase::MINIMUM);
    if (!solver.initializeBrackets(misfit, lower, upper, false, nullptr, true)) return false;
    double x = value;
    // The search starts from the column value, and x receives the minimiser.
    const double minimum = solver.solveMinimum(misfit, &x, nullptr, true);
    if (!::isDef(minimum) || !::isDef(x)) return false;
    value = x;
    return true;
}

ErrorFunc::ErrorFunc(const AverageProperty::DataVector& tops, const Index3& cell, const PillarGrid2& grid,
                     const VirtualProperty& property, Property& result)
    : IFunction2(false), tops_(tops), cell_(cell), grid_(grid), property_(property), result_(result) {}

ErrorFunc::~ErrorFunc() = default;

// The trial goes into the shared buffer, so the interpolator, which reads through the property,
// sees it at this cell and sees cached or freshly computed values in the neighbouring cells. An
// undefined return tells the solver the trial is unusable.
double ErrorFunc::getValue(double x) const {
    // A trial value the buffer cannot hold would leave the cell uncomputed, to be recomputed by the reads below.
    const float trial = doubleToFloat(x);
    if (!::isDef(trial)) return UNDEF_DOUBLE;
    result_.setAtCell(cell_, trial);
    const PropertyCellIntepolator interpolator(&grid_, &property_, true);
    double sum = 0.0;
    for (const AverageProperty::Data& top : tops_) {
        double value = UNDEF_DOUBLE;
        // Only tops whose point lies inside this cell contribute; their interpolated value is
        // compared with the target.
        if (!interpolator.contains(cell_, top.point, &value, nullptr) || !::isDef(value)) continue;
        const double difference = value - top.value;
        if (::isDef(difference)) sum += difference * difference;
    }
    return sum;
}

// Answers undefined for every x, so the solver has only function values to work with.
double ErrorFunc::getDerivative(double) const { return UNDEF_DOUBLE; }

}  // namespace velocityModel::Adjust
