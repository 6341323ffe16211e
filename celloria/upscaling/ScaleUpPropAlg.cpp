#include "celloria/upscaling/ScaleUpPropAlg.h"

#include "celloria/properties/Property.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "celloria/upscaling/VolumeContributionCalculator.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Grid3.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/simgrid/ISimParentQuery.h"
#include "host/util/Messages.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <new>

namespace {
constexpr int kPoolSize = 512;

// The source cell of a linear index, by the source lattice's counts.
bool findSourceCell(const PillarGrid2& grid, const Grid3& grid3, int c, Cell3& cell) {
    const int ni = grid3.getNoCellsI();
    const int nij = ni * grid3.getNoCellsJ();
    if (ni <= 0 || nij <= 0) return false;
    const Index3 index(c % ni, (c % nij) / ni, c / nij);
    return grid.findCell3(index, cell, false);
}

// The averager's result into the target cell: 0 without values, nothing for an undefined average.
template <class AveragerType>
void storeAverage(Property& target, const Index3& cellIndex, const AveragerType& averager) {
    if (averager.getNoValues() == 0) {
        target.setAtCell(cellIndex, 0.0f);
        return;
    }
    const double average = averager.getAverage();
    if (isDef(average)) target.setAtCell(cellIndex, static_cast<float>(average));
}

// Multiplies the weight by every defined weight-property value at c.
double applyWeightProperties(double weight, const BaseVector<const Property*>& weights, int c) {
    for (const Property* property : weights) {
        if (!property) continue;
        const float w = property->getVirtualAt(c);
        if (isDef(w)) weight *= static_cast<double>(w);
    }
    return weight;
}

// Hole filling averages neighbours: a sum (method 3) would add them up, so it fills by the mean.
mathEnums::AverageMethod holeFillingMethod(mathEnums::AverageMethod method) {
    return method == mathEnums::AVERAGE_SUM ? mathEnums::AVERAGE_ARITHMETIC : method;
}
}  // namespace

// ---- averagers ----

void ScaleUpPropAlg::SumAverager::clear() {
    sum_ = 0.0;
    count_ = 0;
}

void ScaleUpPropAlg::SumAverager::addValue(double value, double weight) {
    if (useLimit_ && value < limit_) value = 0.0;
    sum_ += value * weight;
    ++count_;
}

ScaleUpPropAlg::PowerAverager::PowerAverager(bool useLimit, double exponent, double limit)
    : IAverager(useLimit, limit), exponent_(exponent) {}

void ScaleUpPropAlg::PowerAverager::clear() {
    sum_ = 0.0;
    weights_ = 0.0;
    count_ = 0;
    zero_ = false;
}

void ScaleUpPropAlg::PowerAverager::addValue(double value, double weight) {
    ++count_;
    if (zero_) return;
    if (exponent_ < 0.0 && value <= limit_) {
        zero_ = true;
        return;
    }
    if (exponent_ >= 0.0 && useLimit_ && value <= limit_) value = 0.0;
    sum_ += weight * std::pow(value, exponent_);
    weights_ += weight;
}

double ScaleUpPropAlg::PowerAverager::getAverage() const {
    if (zero_) return 0.0;
    return std::pow(sum_ / weights_, 1.0 / exponent_);
}

void ScaleUpPropAlg::StandardAverager::addValue(double value, double weight) {
    if (useLimit_ && value < limit_) value = 0.0;
    averager_.addValue(value, weight, 1.0);
}

// ---- construction ----

ScaleUpPropAlg::ScaleUpPropAlg(const PillarGrid2* target, const PillarGrid2* source, const DefGrid3* mask,
                               const ScaleUpPropStyle* style, const Qmk::Trov::SimGrid::ISimParentQuery* parentQuery)
    : target_(target), source_(source), style_(style), parentQuery_(parentQuery) {
    filter_.setFilterGrid(mask);
}

ScaleUpPropAlg::ScaleUpPropAlg(const ScaleUpPropAlg& other)
    : tetraPoolSize_(other.tetraPoolSize_),
      vertexPoolSize_(other.vertexPoolSize_),
      ignoreNegativeTetras_(other.ignoreNegativeTetras_),
      target_(other.target_),
      source_(other.source_),
      style_(other.style_),
      parentQuery_(other.parentQuery_),
      filter_(other.filter_),
      first_(other.first_),
      end_(other.end_),
      tops_(other.tops_),
      bases_(other.bases_) {}

ScaleUpPropAlg& ScaleUpPropAlg::operator=(const ScaleUpPropAlg& other) {
    if (this == &other) return *this;
    IntVector first(other.first_), end(other.end_), tops(other.tops_), bases(other.bases_);
    tetraPoolSize_ = other.tetraPoolSize_;
    vertexPoolSize_ = other.vertexPoolSize_;
    ignoreNegativeTetras_ = other.ignoreNegativeTetras_;
    target_ = other.target_;
    source_ = other.source_;
    style_ = other.style_;
    parentQuery_ = other.parentQuery_;
    filter_ = other.filter_;
    first_.swap(first);
    end_.swap(end);
    tops_.swap(tops);
    bases_.swap(bases);
    // The engine stays this object's own.
    return *this;
}

ScaleUpPropAlg::~ScaleUpPropAlg() = default;

void ScaleUpPropAlg::setZoneMap(const IntVector& first, const IntVector& end) {
    IntVector f(first), e(end);
    first_.swap(f);
    end_.swap(e);
}

void ScaleUpPropAlg::setTopBaseZoneIndices(const IntVector& tops, const IntVector& bases) {
    IntVector t(tops), b(bases);
    tops_.swap(t);
    bases_.swap(b);
}

std::unique_ptr<NewIntersectionAlg> ScaleUpPropAlg::createEngine(int tetraPoolSize, int vertexPoolSize,
                                                                 bool ignoreNegativeTetras) {
    return std::make_unique<NewIntersectionAlg>(tetraPoolSize, vertexPoolSize, ignoreNegativeTetras);
}

// ---- steps ----

bool ScaleUpPropAlg::hasZoneMapAt(int k) const {
    return k >= 0 && static_cast<size_t>(k) < first_.size() && static_cast<size_t>(k) < end_.size();
}

bool ScaleUpPropAlg::findIntersectingCells(const Cell3& cell, int k, int targetIndex, IntVector& list) const {
    list.clear();
    if (parentQuery_) {
        const int n = parentQuery_->getNoSourceCells(targetIndex);
        for (int p = 0; p < n; ++p) list.push_back(parentQuery_->getSourceCellIndex(targetIndex, p));
        return true;
    }
    // A layer without a zone-map entry has no mapped source layers.
    if (!hasZoneMapAt(k)) return false;
    const int top = first_[static_cast<size_t>(k)];
    const int base = end_[static_cast<size_t>(k)];
    if (style_->allMappingLayers()) {
        if (source_->findCellsInsideXY(cell, list, top, base)) return true;
        return source_->findCellsInsideNewXY(cell, list, top, base);
    }
    if (source_->findCellsIntersecting(cell, list, style_->useCellCenter(), top, base)) return true;
    if (!style_->useCellCenter()) return false;
    Index3 found;
    if (!source_->findCellIntersecting(found, cell, false, true, false, top, base - 1)) return false;
    if (found.k < top || found.k >= base) return false;
    const int index = source_->getCellIndex(found);
    if (index < 0) return false;
    list.clear();
    list.push_back(index);
    return true;
}

void ScaleUpPropAlg::makeDownScaleFrame(Vertex3 (&frame)[3]) const {
    const Vertex3 a(source_->getTrendAngle());
    const Vertex3 inc = source_->getAverageXYZInc();
    frame[0] = Vertex3(a.x, a.y, a.z) / inc.x;
    frame[1] = Vertex3(-a.y, a.x, 0.0) / inc.y;
    frame[2] = Vertex3(0.0, 0.0, -1.0) / inc.z;
}

bool ScaleUpPropAlg::findDownScaleCell(const Vertex3 (&frame)[3], int k, const Cell3& targetCell, Index3& cell) const {
    if (!hasZoneMapAt(k)) return false;
    Cell3 found;
    return source_->findDownScaleCell(frame, first_[static_cast<size_t>(k)], end_[static_cast<size_t>(k)],
                                      targetCell.getCenter(), cell, found);
}

void ScaleUpPropAlg::addCells(Averager& averager, const IntVector& list, const Property* source,
                              const Cell3& targetCell, const Grid3& sourceGrid3,
                              const BaseVector<const Property*>& weights) const {
    averager.clear();
    if (list.empty()) return;
    const int size = source->getSize();
    for (int c : list) {
        if (c < 0 || c >= size) continue;
        const float v = source->getVirtualAt(c);
        if (!isDef(v)) continue;
        if (!averager.useWeight()) {
            averager.addValue(v, 1.0, 1.0);
            continue;
        }
        double weight = 1.0;
        if (style_->useVolumeWeighting() || style_->useExactVWeight()) {
            Cell3 sourceCell;
            if (!findSourceCell(*source_, sourceGrid3, c, sourceCell)) continue;
            weight = style_->useVolumeWeighting() ? sourceCell.getVolume()
                                                  : Cell3::getIntersectionVolume(targetCell, sourceCell);
        }
        weight = applyWeightProperties(weight, weights, c);
        if (weight > 0.0) averager.addValue(v, weight, 1.0);
    }
}

void ScaleUpPropAlg::calcIntersectionVolumes(const IntVector& list, int size, const Grid3& sourceGrid3,
                                             const Cell3& targetCell, std::vector<double>& volumes) {
    volumes.assign(list.size(), 0.0);
    for (size_t p = 0; p < list.size(); ++p) {
        const int c = list[p];
        if (c < 0 || c >= size) continue;
        if (!style_->useVolumeWeighting() && !style_->useExactVWeight()) {
            volumes[p] = 1.0;
            continue;
        }
        Cell3 sourceCell;
        if (!findSourceCell(*source_, sourceGrid3, c, sourceCell)) continue;
        if (style_->useVolumeWeighting()) {
            volumes[p] = sourceCell.getVolume();
            continue;
        }
        try {
            int maxTetras = 0, maxVertices = 0;
            volumes[p] = engine_->getIntersectionVolumeFullTetras(targetCell, sourceCell, maxTetras, maxVertices);
        } catch (const std::exception&) {
            // The engine's pools ran out for this pair: the host's intersection gives the same volume.
            volumes[p] = Cell3::getIntersectionVolume(targetCell, sourceCell);
        }
    }
}

void ScaleUpPropAlg::addCells2(const IntVector& list, const Property* source, int size, IAverager& averager,
                               const std::vector<double>& volumes, const BaseVector<const Property*>& weights) const {
    for (size_t p = 0; p < list.size(); ++p) {
        const int c = list[p];
        if (c < 0 || c >= size) continue;
        const float v = source->getVirtualAt(c);
        if (!isDef(v)) continue;
        if (!averager.useWeight()) {
            averager.addValue(v, 1.0);
            continue;
        }
        const double w = applyWeightProperties(p < volumes.size() ? volumes[p] : 0.0, weights, c);
        if (w > 0.0) averager.addValue(v, w);
    }
}

// ---- runs ----

bool ScaleUpPropAlg::walkTargetCells(bool useFilter, int progressTotal, bool downScale,
                                     const std::function<void(const Index3&, const Index3&)>& onDownScale,
                                     const std::function<void(const Index3&, const Cell3&, const IntVector&)>& onCell) {
    const Grid3& targetGrid3 = target_->getGrid3();
    const int ni = targetGrid3.getNoCellsI();
    const int nj = targetGrid3.getNoCellsJ();
    const int nk = targetGrid3.getNoCellsK();
    Vertex3 frame[3];
    if (downScale) makeDownScaleFrame(frame);
    // Source cells of no volume take no part in any average; each is tested once in the run.
    CellsWithoutVolumeAsAsked noVolume(source_);
    IntVector list;
    for (int i = 0; i < ni; ++i) {
        for (int j = 0; j < nj; ++j) {
            ms::progress(i * nj + j, progressTotal);
            if (ms::isCancelRequested()) return false;
            if (!target_->isCellDefAt(Index2(i, j))) continue;
            Index3 downScaleCell;
            for (int k = 0; k < nk; ++k) {
                const Index3 cellIndex(i, j, k);
                if (useFilter && !filter_.isFilterDef(cellIndex)) continue;
                Cell3 cell;
                if (!target_->findCell3(cellIndex, cell, false)) continue;
                if (downScale) {
                    if (findDownScaleCell(frame, k, cell, downScaleCell)) onDownScale(cellIndex, downScaleCell);
                    continue;
                }
                if (!findIntersectingCells(cell, k, target_->getCellIndex(cellIndex), list)) continue;
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&noVolume](int c) { return noVolume.isWithoutVolumeAt(c); }),
                           list.end());
                onCell(cellIndex, cell, list);
            }
        }
    }
    return true;
}

bool ScaleUpPropAlg::execute(Property* target, const Property* source, const BaseVector<const Property*>& weights) {
    if (!target || !source || !target_ || !source_ || !style_) return false;
    if (target->getSize() != target_->getNoCells3()) return false;
    const int sourceSize = source->getSize();
    for (const Property* w : weights)
        if (w && w->getSize() < sourceSize) return false;

    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    Averager averager(style_->getAverageMethod());
    const bool useFilter = style_->useFilter();
    if (useFilter && !filter_.getFilterGrid()) return true;

    const Grid3& targetGrid3 = target_->getGrid3();
    const Grid3& sourceGrid3 = source_->getGrid3();
    const int total = static_cast<int>(targetGrid3.getNoCellsI() * targetGrid3.getNoCellsJ() * 1.1);
    const bool walked = walkTargetCells(
        useFilter, total, !parentQuery_ && style_->useDownScale(),
        [&](const Index3& cellIndex, const Index3& sourceCell) {
            target->setAtCell(cellIndex, source->getAtCell(sourceCell));
        },
        [&](const Index3& cellIndex, const Cell3& cell, const IntVector& list) {
            addCells(averager, list, source, cell, sourceGrid3, weights);
            storeAverage(*target, cellIndex, averager);
        });
    if (!walked) return false;
    const PropertyFilter& runFilter = useFilter ? filter_ : PropertyFilter::null();
    if (style_->doEnsureValues()) {
        PropertyFilter zoneFilter(runFilter);
        const size_t zones = std::min(tops_.size(), bases_.size());
        for (size_t z = 0; z < zones; ++z) {
            zoneFilter.setInsideZone(tops_[z], bases_[z]);
            target->ensureValues(zoneFilter, holeFillingMethod(style_->getAverageMethod()), false, 0);
        }
    }
    target->makeConsistent(target_, runFilter, false, 0.0f);
    return true;
}

bool ScaleUpPropAlg::execute2(const BaseVector<Property*>& targets, const BaseVector<const Property*>& sources,
                              const BaseVector<const ScaleUpPropStyle*>& styles,
                              const BaseVector<BaseVector<const Property*>>& weights, bool forceFilter,
                              BoolVector& write) {
    tetraPoolSize_ = kPoolSize;
    vertexPoolSize_ = kPoolSize;
    ignoreNegativeTetras_ = true;
    engine_.reset();
    engine_ = createEngine(tetraPoolSize_, vertexPoolSize_, ignoreNegativeTetras_);

    const size_t n = styles.size();
    if (n < 1 || targets.size() != n || sources.size() != n || weights.size() != n || write.size() != n) return false;
    if (!engine_ || !target_ || !source_ || !style_) return false;
    for (size_t p = 0; p < n; ++p) {
        if (!targets[p] || !sources[p] || !styles[p]) return false;
        for (const Property* w : weights[p])
            if (!w) return false;
    }
    // Every source and weight property is read up to the size of the first source.
    const int size = sources[0]->getSize();
    const int targetCells = target_->getNoCells3();
    for (size_t p = 0; p < n; ++p) {
        if (targets[p]->getSize() != targetCells || sources[p]->getSize() < size) return false;
        for (const Property* w : weights[p])
            if (w->getSize() < size) return false;
        // A power mean of exponent 0 is no mean: every value would turn into 1.
        if (styles[p]->usePowerMethod() && styles[p]->getPowerExpon() == 0.0) return false;
    }

    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    const Grid3& targetGrid3 = target_->getGrid3();
    const Grid3& sourceGrid3 = source_->getGrid3();
    const bool useFilter = style_->useFilter() || forceFilter;
    if (useFilter && !filter_.getFilterGrid()) return true;

    std::vector<std::unique_ptr<IAverager>> averagers;
    try {
        for (const ScaleUpPropStyle* s : styles) {
            if (s->usePowerMethod()) {
                const double exponent = s->getPowerExpon();
                averagers.push_back(std::make_unique<PowerAverager>(exponent < 0.0 || s->useMinimum(), exponent,
                                                                    s->useMinimum() ? s->getMinimumValue() : 0.0));
            } else if (s->getAverageMethod() == mathEnums::AVERAGE_SUM) {
                averagers.push_back(std::make_unique<SumAverager>());
            } else if (s->useMinimum()) {
                averagers.push_back(std::make_unique<StandardAverager>(s->getAverageMethod(), s->getMinimumValue()));
            } else {
                averagers.push_back(std::make_unique<StandardAverager>(s->getAverageMethod()));
            }
        }
    } catch (const std::bad_alloc&) { return false; }
    const bool weighted = std::any_of(averagers.begin(), averagers.end(), [](const auto& a) { return a->useWeight(); });

    std::vector<double> volumes;
    const bool walked = walkTargetCells(
        useFilter, targetGrid3.getNoCellsI() * targetGrid3.getNoCellsJ(), style_->useDownScale(),
        [&](const Index3& cellIndex, const Index3& sourceCell) {
            for (size_t p = 0; p < n; ++p)
                if (write[p]) targets[p]->setAtCell(cellIndex, sources[p]->getAtCell(sourceCell));
        },
        [&](const Index3& cellIndex, const Cell3& cell, const IntVector& list) {
            if (weighted) calcIntersectionVolumes(list, size, sourceGrid3, cell, volumes);
            for (size_t p = 0; p < n; ++p) {
                if (!write[p]) continue;
                IAverager& averager = *averagers[p];
                averager.clear();
                addCells2(list, sources[p], size, averager, volumes, weights[p]);
                storeAverage(*targets[p], cellIndex, averager);
            }
        });
    if (!walked) return false;
    const PropertyFilter& runFilter = useFilter ? filter_ : PropertyFilter::null();
    if (style_->doEnsureValues()) {
        PropertyFilter zoneFilter(runFilter);
        const size_t zones = std::min(tops_.size(), bases_.size());
        for (size_t z = 0; z < zones; ++z) {
            zoneFilter.setInsideZone(tops_[z], bases_[z]);
            for (size_t p = 0; p < n; ++p) {
                if (!write[p]) continue;
                const ScaleUpPropStyle* s = styles[p];
                const mathEnums::AverageMethod method =
                    s->usePowerMethod() ? mathEnums::AVERAGE_ARITHMETIC : holeFillingMethod(s->getAverageMethod());
                targets[p]->ensureValues(zoneFilter, method, false, 0);
            }
        }
    }
    for (size_t p = 0; p < n; ++p)
        if (write[p]) targets[p]->makeConsistent(target_, runFilter, false, 0.0f);
    return true;
}
