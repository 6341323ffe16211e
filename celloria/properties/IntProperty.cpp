#include "celloria/properties/IntProperty.h"

#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/util/AllocationGuard.h"
#include "platform/mfc/CException.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <typeinfo>

IMPLEMENT_SERIAL(IntProperty, Storable, 1)
CELLORIA_IDENTITY_ID(IntProperty, "IntProperty")

namespace {

// The one lock of every float store into any integer property. A process-wide lock keeps the rule simple
// for the parallel calculators: whatever property they write, a widening never overlaps another store.
std::mutex& floatStoreLock() {
    static std::mutex lock;
    return lock;
}

// Plugs the integer kind into Property's factories and into the code filter of findCorrCoeff.
const bool discreteKindRegistered = [] {
    Property::DiscreteKind kind;
    kind.create = [] { return shared::Ptr<Property>(IntProperty::create()); };
    kind.createByCellSize = [](const Index3& cellCounts, const Grid3IndexMap* map) {
        return shared::Ptr<Property>(IntProperty::createByCellSize(cellCounts, map));
    };
    kind.createBySameSize = [](const Property* other) {
        return shared::Ptr<Property>(IntProperty::createBySameSize(other));
    };
    kind.createByVirtual = [](const VirtualProperty* source, const Grid3IndexMap* map) {
        return shared::Ptr<Property>(IntProperty::createByVirtual(source, map));
    };
    kind.getCodeAt = [](const IntProperty& codes, const Index3& cell) { return codes.getIntAt(cell); };
    Property::setDiscreteKind(kind);
    return true;
}();

}  // namespace

IntProperty::IntProperty() : buffer_(DiscreteByteVector::create()) {}

IntProperty::IntProperty(const IntProperty& other) : CellBasedProperty(other) {
    buffer_ = DiscreteVector::duplicate(other.buffer_.get());
    if (!buffer_) buffer_ = DiscreteByteVector::create();  // duplicate() sees the short copy and gives null
}

shared::Ptr<IntProperty> IntProperty::create() {
    return shared::Ptr<IntProperty>(sys::guardedAllocation([] { return new IntProperty; }));
}

shared::Ptr<IntProperty> IntProperty::createByCellSize(const Index3& cellCounts, const Grid3IndexMap* map) {
    shared::Ptr<IntProperty> property = create();
    if (!property->initialize(cellCounts, map)) return {};
    return property;
}

shared::Ptr<IntProperty> IntProperty::createBySameSize(const Property* other) {
    if (!other) return {};
    const CellBasedProperty* cellBased = CellBasedProperty::narrow(other);
    return createByCellSize(other->getCell3Size(), cellBased ? cellBased->getIndexMap() : nullptr);
}

shared::Ptr<IntProperty> IntProperty::createByVirtual(const VirtualProperty* source, const Grid3IndexMap* map) {
    if (!source) return {};
    if (!map)
        if (const CellBasedProperty* cellBased = CellBasedProperty::narrow(source)) map = cellBased->getIndexMap();
    shared::Ptr<IntProperty> property = createByCellSize(source->getCell3Size(), map);
    if (!property) return {};
    for (int n = source->getNoCells() - 1; n >= 0; --n) property->setVirtualIntAt(n, source->getVirtualIntAt(n));
    return property;
}

shared::Ptr<IntProperty> IntProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<IntProperty>(object);
}

Shared* IntProperty::duplicate() const {
    IntProperty* copy = nullptr;
    try {
        copy = sys::guardedAllocation([&] { return new IntProperty(*this); });
    } catch (CMemoryException* e) {
        e->Delete();
        return nullptr;
    }
    if (copy->buffer_->size() != buffer_->size()) {
        shared::Ptr<IntProperty> discard(copy);
        return nullptr;
    }
    return copy;
}

// ---- stores ----

void IntProperty::storeCode(int b, int code) {
    // A byte buffer refuses 255..65534 (-> 16 bits) and larger codes (-> 32 bits); a 16-bit buffer refuses
    // 65535 and up (-> 32 bits), which takes every code. So one widening at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (buffer_->setAt(static_cast<unsigned>(b), code)) return;
        extendBuffer(code);
    }
}

void IntProperty::setIntAt(int n, int code) {
    const int b = slotOf(n);
    if (b < 0) return;
    storeCode(b, code);
    setChanged();
}

void IntProperty::setFloatAt(int n, float value) {
    const int mapped = getBufferIndex(n);  // the index map is immutable: no lock needed
    if (mapped < 0) return;
    {
        const std::lock_guard<std::mutex> guard(floatStoreLock());
        if (mapped >= buffer_->size()) return;
        storeCode(mapped, floatToInt(value));
    }
    setChanged();
}

void IntProperty::simSetFloatPropValue(int n, double value) {
    // Checked before the truncation: no undefined or out-of-range value turns into a code.
    if (!isDef(value) || !(value > -2147483649.0 && value < 2147483648.0)) {
        setIntAt(n, UNDEF_INT);
        return;
    }
    setIntAt(n, static_cast<int>(value));
}

bool IntProperty::simGetIntPropValue(int n, int& value) const {
    const int code = getIntAt(n);
    value = code != UNDEF_INT ? code : 0;
    return code != UNDEF_INT;
}

bool IntProperty::simGetFloatPropValue(int n, double& value) const {
    const int code = getIntAt(n);
    value = code != UNDEF_INT ? double(code) : 0.0;
    return code != UNDEF_INT;
}

// ---- buffer width ----

void IntProperty::extendBuffer(int code) {
    if (code < 65535) {
        shared::Ptr<DiscreteUShortVector> wider = sys::guardedAllocation([] { return DiscreteUShortVector::create(); });
        replaceBuffer(wider.get());
    } else {
        shared::Ptr<DiscreteUIntVector> wider = sys::guardedAllocation([] { return DiscreteUIntVector::create(); });
        replaceBuffer(wider.get());
    }
}

void IntProperty::replaceBuffer(DiscreteVector* newBuffer) {
    if (!newBuffer || typeid(*newBuffer) == typeid(*buffer_)) return;
    const shared::Ptr<DiscreteVector> next(newBuffer);
    DiscreteVector& from = *buffer_;
    const int count = from.size();
    newBuffer->getData()->resize(count, true);
    // Reading the last code of a page frees that page of the old buffer, unless someone else still holds
    // the buffer (then its pages must stay); writing the first code of a page creates it in the new one.
    const bool freeAsMoved = from.getRefCount() == 1;
    try {
        for (int b = 0; b < count; ++b) {
            int code = 0;
            if (freeAsMoved)
                from.getAtSaveMemory(static_cast<unsigned>(b), code);
            else
                from.getAt(static_cast<unsigned>(b), code);
            newBuffer->setAtSaveMemory(static_cast<unsigned>(b), code);
        }
    } catch (CMemoryException*) {
        // The new buffer could not grow and has dropped its pages; the old one has lost the pages already
        // moved. Re-create those undefined so that every cell stays readable; if even that fails the old
        // buffer is empty and every cell reads undefined.
        try {
            from.getData()->ensureBuffers(true);
        } catch (CMemoryException* again) { again->Delete(); }
        throw;
    }
    buffer_ = next;
    buffer_->getData()->ensureBuffers(true);
}

void IntProperty::optimizeBuffer() {
    int high = 0;
    const int count = buffer_->size();
    for (int b = 0; b < count; ++b) {
        int code = 0;
        buffer_->getAt(static_cast<unsigned>(b), code);
        if (code != UNDEF_INT && code > high) high = code;
    }
    if (high <= 254) {
        shared::Ptr<DiscreteByteVector> narrow = sys::guardedAllocation([] { return DiscreteByteVector::create(); });
        replaceBuffer(narrow.get());
    } else if (high <= 65534) {
        shared::Ptr<DiscreteUShortVector> narrow =
            sys::guardedAllocation([] { return DiscreteUShortVector::create(); });
        replaceBuffer(narrow.get());
    }
}

bool IntProperty::saveMemory() {
    const DiscreteVector* before = buffer_.get();
    optimizeBuffer();
    const bool narrowed = buffer_.get() != before;
    return CellBasedProperty::saveMemory() || narrowed;
}

// ---- storage ----

void IntProperty::clear() {
    buffer_->getData()->setUndef();
    setChanged();
}

bool IntProperty::allocateBuffer(bool clearValues) {
    if (!buffer_->getData()->resize(getBufferSize(), false)) return false;
    if (clearValues) buffer_->getData()->setUndef();
    setChanged();
    return true;
}

void IntProperty::deleteBuffer() {
    buffer_->getData()->clear();
    setChanged();
}

bool IntProperty::makeSizeConsistent(const PillarGridChangedDesc& change) {
    if (!buffer_) return false;
    return makeSizeConsistentInternal(change, buffer_->getData());
}

void IntProperty::findInfo(StringVector& lines, bool labels) const {
    lines.push_back(labels ? CString("Resolution") : buffer_->getResolutionDesc());
    Property::findInfo(lines, labels);
}

// ---- archive ----

void IntProperty::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, 2);
    if (ar.IsStoring()) {
        CellBasedProperty::Serialize(ar);
        const int expected = getStoredCount();
        if (buffer_->size() != expected) {
            // A deleted buffer no longer matches the record's cells: exactly the count that loading expects
            // is stored, every code undefined (pages never allocated are written undefined), so that the
            // record loads again.
            shared::Ptr<DiscreteByteVector> blank = sys::guardedAllocation([] { return DiscreteByteVector::create(); });
            blank->getData()->resize(expected, true);
            ar.WriteObject(blank.get());
            return;
        }
        optimizeBuffer();
        ar.WriteObject(buffer_.get());
        return;
    }
    if (version >= 2) {
        CellBasedProperty::Serialize(ar);
        const shared::Ptr<Storable> object = Storable::load(ar);
        DiscreteVector* loaded = DiscreteVector::narrow(object.get());
        if (!loaded || !loaded->getData()) AfxThrowArchiveException(CArchiveException::badClass, ar.fileName());
        checkLoadedCount(ar, loaded->size());
        if (loaded->getRefCount() > 2) {
            // An object back-reference: the buffer already belongs to another record of this archive (the
            // archive and `object` hold the other two references). A property owns its buffer alone, so
            // take a copy rather than share codes with that record.
            shared::Ptr<DiscreteVector> own = DiscreteVector::duplicate(loaded);
            if (!own) AfxThrowMemoryException();
            buffer_ = own;
        } else {
            buffer_ = loaded;
        }
    } else if (version == 1) {
        CellBasedProperty::Serialize(ar);
        int32_t count = 0;
        ar >> count;
        checkLoadedCount(ar, count);
        ar.checkCount(static_cast<uint64_t>(count), 1);
        shared::Ptr<DiscreteByteVector> bytes = sys::guardedAllocation([] { return DiscreteByteVector::create(); });
        bytes->resize(count, false);
        bytes->serialize(ar, false);
        buffer_ = bytes;
    } else {
        // The old record holds no compression and no count: one byte per cell.
        resetCompression();
        Property::Serialize(ar);
        ar.checkCount(static_cast<uint64_t>(getNoCells()), 1);
        shared::Ptr<DiscreteByteVector> bytes = sys::guardedAllocation([] { return DiscreteByteVector::create(); });
        bytes->resize(getNoCells(), false);
        bytes->serialize(ar, false);
        buffer_ = bytes;
    }
    setChanged();
}

// ---- selection and assignment ----

bool IntProperty::filterCells(DefGrid3* mask, const NumberFilterStyle* style) const {
    return filterCellsInt(mask, style);
}

void IntProperty::filterOutAllExceptCode(DefGrid3* mask, int code) const {
    if (!mask || !(mask->getCell3Size() == getCell3Size())) return;
    for (int n = 0, count = getSize(); n < count; ++n) mask->setCellDefAt(n, getIntAt(n) == code);
}

bool IntProperty::assign(const VirtualProperty* source, const PropertyFilter& filter, bool inside) {
    if (!source) return false;
    const IntProperty* codes = IntProperty::narrow(source);
    if (!codes) return Property::assign(source, filter, inside);
    if (!(codes->getCell3Size() == getCell3Size())) return false;
    bool written = false;
    forEachFilterCell(filter, *this, inside, [&](int n) {
        setIntAt(n, codes->getIntAt(n));
        written = true;
    });
    return written;
}

bool IntProperty::assign(float value, const PropertyFilter& filter, bool inside) {
    const int code = floatToInt(value);
    const bool byList = filter.useCells();
    bool written = false;
    forEachFilterCell(filter, *this, inside, [&](int n) {
        if (byList)
            setIntAt(n, code);
        else
            setVirtualAt(n, intToFloat(code));
        written = true;
    });
    return written;
}

bool IntProperty::convertFromLogarithm(const PropertyFilter&) { return false; }

bool IntProperty::convertToLogarithm(const PropertyFilter&) { return false; }
