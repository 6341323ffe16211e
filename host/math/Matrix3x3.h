#pragma once
// Small fixed-size dense matrices of doubles, row-major: the 3 x 3 permeability tensor (element (r, s) is
// element r·3 + s; axis 0 is I/X, 1 J/Y, 2 K/Z) and the 9 x 9 system with its right-hand side that fits a
// tensor to three solves. Plain values on the stack; element access is unchecked.
#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>

namespace numeric {

using Matrix3x3 = boost::numeric::ublas::c_matrix<double, 3, 3>;
using Matrix9x9 = boost::numeric::ublas::c_matrix<double, 9, 9>;
using Vector9 = boost::numeric::ublas::c_vector<double, 9>;

}  // namespace numeric
