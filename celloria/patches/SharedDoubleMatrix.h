#pragma once
// A reference-counted dense matrix of doubles, rows × cols, kept in row order in one SharedDoubleVector
// with a shared array of row pointers into it: copies share the values, deepCopy makes an independent
// matrix. Element access is unchecked: m[i][j] with 0 <= i < rows(), 0 <= j < cols().
// Throws std::length_error when rows · cols does not fit an int.
#include "celloria/Export.h"
#include "celloria/patches/SharedDoubleVector.h"

#include <memory>

class CELLORIA_API SharedDoubleMatrix {
public:
    SharedDoubleMatrix() = default;
    // rows × cols zeros; a count of 0 or less in either gives an empty matrix.
    SharedDoubleMatrix(int rows, int cols);
    SharedDoubleMatrix(int rows, int cols, double value);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool empty() const { return rows_ == 0; }
    double* operator[](int i) { return rowPointers_[i]; }
    const double* operator[](int i) const { return rowPointers_[i]; }

    SharedDoubleMatrix deepCopy() const;
    // The number of handles sharing the values.
    int useCount() const { return values_.useCount(); }

private:
    void makeRows();

    SharedDoubleVector values_;
    std::shared_ptr<double*[]> rowPointers_;
    int rows_ = 0;
    int cols_ = 0;
};
