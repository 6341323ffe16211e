/*
 * Copies the lower triangle of the row-vector matrix into an Eigen matrix and runs the
 * self-adjoint solver. The results are copied back so that each eigenvector is a row next to its
 * eigenvalue.
 */
#include "host/math/Jacobi.h"

#include <cmath>

#include <Eigen/Eigenvalues>

template <typename T>
int Jacobi::jacobi(const std::vector<std::vector<T>>& matrix, std::vector<T>& eigenvalues,
                   std::vector<std::vector<T>>& eigenvectors) {
    eigenvalues.clear();
    eigenvectors.clear();
    const auto n = static_cast<Eigen::Index>(matrix.size());
    if (n == 0) return 0;
    using Matrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;
    Matrix a = Matrix::Zero(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        // Each row's length is checked as it is read. A short row returns 0 with both outputs
        // already cleared.
        if (static_cast<Eigen::Index>(matrix[i].size()) != n) return 0;
        // Only j ≤ i is read, so the upper triangle is never checked or used; Eigen's self-adjoint
        // solver reads the lower triangle.
        for (Eigen::Index j = 0; j <= i; ++j) {
            if (!std::isfinite(matrix[i][j])) return 0;
            a(i, j) = matrix[i][j];
        }
    }
    Eigen::SelfAdjointEigenSolver<Matrix> solver(a, Eigen::ComputeEigenvectors);
    if (solver.info() != Eigen::Success) return 0;
    eigenvalues.assign(solver.eigenvalues().data(), solver.eigenvalues().data() + n);
    eigenvectors.assign(n, std::vector<T>(n));
    for (Eigen::Index r = 0; r < n; ++r)
        for (Eigen::Index c = 0; c < n; ++c) eigenvectors[r][c] = solver.eigenvectors()(c, r);
    return 1;
}

// Only double is instantiated here; the header's extern declaration makes other files link to this
// copy.
template int Jacobi::jacobi<double>(const std::vector<std::vector<double>>&, std::vector<double>&,
                                    std::vector<std::vector<double>>&);
