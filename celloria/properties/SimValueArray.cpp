/*
 * Holds the code that both arrays share, compiled once for float and once for int by the explicit
 * instantiations at the end. Every loop runs over the storage's own size. After deleteBuffer,
 * statistics, histograms and clear therefore see no values, although getSize still reports the old
 * size.
 */
#include "celloria/properties/SimValueArray.h"

#include "celloria/properties/CellValues.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"

#include <type_traits>

namespace {

template <class T>
constexpr T undefinedValue() {
    // The marker is chosen at compile time, so clear writes each array's own undefined value
    // without a runtime branch.
    if constexpr (std::is_same_v<T, float>)
        return UNDEF_FLOAT;
    else
        return UNDEF_INT;
}

}  // namespace

template <class T>
SimValueArray<T>::SimValueArray(const SimValueArray& other) : SimProperty(other), size_(other.size_) {
    // The copy's storage may end up shorter than the source; completeCopy compares the two sizes
    // to catch that.
    values_.copy(other.values_);
}

template <class T>
void SimValueArray<T>::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    Numbers::Serialize(ar);
    values_.serialize(ar);
    // The count read from the archive sets the size, so size and storage agree after loading.
    if (ar.IsLoading()) size_ = values_.size();
}

template <class T>
bool SimValueArray<T>::allocateBuffer(bool clearValues) {
    // Grows the capacity to the page boundary above the size when it is smaller.
    if (!values_.resize(size_)) return false;
    if (clearValues) clear();
    setChanged();
    return true;
}

template <class T>
void SimValueArray<T>::deleteBuffer() {
    values_.reserve(0);
    setChanged();
}

template <class T>
bool SimValueArray<T>::push_back(T value) {
    // When the size differs from the storage, as after deleteBuffer and before allocateBuffer, the
    // append is refused instead of writing past the recorded size.
    if (values_.size() != size_ || !values_.push_back(value)) return false;
    size_ = values_.size();
    return true;
}

template <class T>
bool SimValueArray<T>::findStatDesc(StatDesc& desc) const {
    desc.setDiscrete(false);
    for (int i = values_.size() - 1; i >= 0; --i) addToStatDesc(desc, T(values_[i]));
    return true;
}

template <class T>
bool SimValueArray<T>::findHistogram(HistogramDesc& desc) const {
    for (int i = values_.size() - 1; i >= 0; --i) addToHistogram(desc, 0, T(values_[i]));
    return true;
}

template <class T>
void SimValueArray<T>::clear() {
    for (int i = values_.size() - 1; i >= 0; --i) values_[i] = undefinedValue<T>();
}

template class SimValueArray<float>;
template class SimValueArray<int>;
