#pragma once
// Eigenvalues and eigenvectors of a real symmetric matrix (Eigen's self-adjoint solver).
// jacobi(matrix, eigenvalues, eigenvectors): matrix is n × n as rows, of which only the lower triangle is
// read; on success eigenvalues holds the n eigenvalues in ascending order, row i of eigenvectors the unit
// eigenvector of eigenvalue i, and the result is 1. A matrix that is empty, not square or holds a
// non-finite value, or a solver that does not converge, gives 0 and leaves both outputs empty.
// Thread-safe (no shared state). Instantiated for double.
#include <vector>

class Jacobi {
public:
    template <typename T>
    static int jacobi(const std::vector<std::vector<T>>& matrix, std::vector<T>& eigenvalues,
                      std::vector<std::vector<T>>& eigenvectors);
};

extern template int Jacobi::jacobi<double>(const std::vector<std::vector<double>>&, std::vector<double>&,
                                           std::vector<std::vector<double>>&);
