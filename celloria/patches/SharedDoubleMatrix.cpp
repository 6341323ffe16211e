/*
 * Builds the matrix's single value array and its row-pointer table. The constructors size the
 * values through checkedSize, and makeRows points each row at its own slice of that array.
 * deepCopy copies the values and then rebuilds its own pointers, because copied pointers would
 * still address the old array.
 */
#include "celloria/patches/SharedDoubleMatrix.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

namespace {
int checkedSize(int rows, int cols) {
    if (rows <= 0 || cols <= 0) return 0;
    // The product is formed in 64 bits, so 50000 × 50000 is caught instead of wrapping.
    if (int64_t(rows) * cols > INT_MAX) throw std::length_error("SharedDoubleMatrix: rows x cols exceeds an int");
    return rows * cols;
}
}  // namespace

SharedDoubleMatrix::SharedDoubleMatrix(int rows, int cols) : SharedDoubleMatrix(rows, cols, 0.0) {}

SharedDoubleMatrix::SharedDoubleMatrix(int rows, int cols, double value) : values_(checkedSize(rows, cols), value) {
    if (values_.empty()) return;
    rows_ = rows;
    cols_ = cols;
    makeRows();
}

void SharedDoubleMatrix::makeRows() {
    rowPointers_ = std::make_shared<double*[]>(rows_);
    for (int i = 0; i < rows_; ++i) rowPointers_[i] = values_.data() + int64_t(i) * cols_;
}

SharedDoubleMatrix SharedDoubleMatrix::deepCopy() const {
    SharedDoubleMatrix copy;
    if (empty()) return copy;
    copy.values_ = values_.deepCopy();
    copy.rows_ = rows_;
    copy.cols_ = cols_;
    copy.makeRows();
    return copy;
}
