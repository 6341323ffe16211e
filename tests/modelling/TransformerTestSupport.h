#pragma once
// Builders of the transformer tests: records on the cells of a small lattice, and a float property that
// records the order in which its cells are written.
#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/FloatProperty.h"

#include <initializer_list>
#include <vector>

namespace transformtest {

// Record r on cell (r mod ni, (r / ni) mod nj, r / (ni nj)) of the lattice, with the value and that cell's
// centre at (100 i, 100 j, -10 k).
inline Cell3InfoArray makeRecords(const Index3& cells, const std::vector<float>& values) {
    Cell3InfoArray records;
    for (size_t r = 0; r < values.size(); ++r) {
        const int n = static_cast<int>(r);
        const Index3 cell(n % cells.i, (n / cells.i) % cells.j, n / (cells.i * cells.j));
        Cell3Info record;
        record.setCell(cell);
        record.setCenter(Vertex3(100.0 * cell.i, 100.0 * cell.j, -10.0 * cell.k));
        record.setValue(values[r]);
        records.push_back(record);
    }
    return records;
}

inline std::vector<float> valuesOf(const Cell3InfoArray& records) {
    std::vector<float> out;
    for (const Cell3Info& record : records) out.push_back(record.getFloatValue());
    return out;
}

inline shared::Ptr<FloatProperty> makeProperty(const Index3& cells, const std::vector<float>& values) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(cells);
    for (size_t n = 0; n < values.size() && int(n) < p->getNoCells(); ++n) p->setFloatAt(int(n), values[n]);
    return p;
}

inline std::vector<float> valuesOf(const Property& p) {
    std::vector<float> out;
    for (int n = 0; n < p.getNoCells(); ++n) out.push_back(p.getVirtualAt(n));
    return out;
}

// A float property that lists the linear indices written through setVirtualAt, in order.
class RecordingProperty : public FloatProperty {
public:
    static shared::Ptr<RecordingProperty> make(const Index3& cells, float value) {
        shared::Ptr<RecordingProperty> p(new RecordingProperty());
        p->initialize(cells, nullptr);
        for (int n = 0; n < p->getNoCells(); ++n) p->setFloatAt(n, value);
        return p;
    }
    void setVirtualAt(int n, float value) override {
        written.push_back(n);
        FloatProperty::setVirtualAt(n, value);
    }
    std::vector<int> written;
};

}  // namespace transformtest
