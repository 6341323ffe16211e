#pragma once
// BrentsMethod: Brent's minimiser of a function of one variable inside a bracket: parabolic interpolation
// through the three best points, with a golden-section step whenever the parabola's step is not
// acceptable (outside the bracket, or not shrinking fast enough). It finds a local minimum; on a unimodal
// function that is the minimum in the bracket. An undefined function value counts as +infinity.
//
// Stops when the bracket around the best point is narrower than 2 x (relativeTolerance x |x| +
// absoluteTolerance), or after maxIterations steps (the best point so far is then the answer).
// Not thread-safe: one solver serves one thread.
#include "host/math/SolutionOfNonlinearEquationsBase.h"

class BrentsMethod : public SolutionOfNonlinearEquationsBase {
public:
    static constexpr double relativeTolerance = 1.0e-8;
    static constexpr double absoluteTolerance = 1.0e-10;
    static constexpr int maxIterations = 100;

    explicit BrentsMethod(Type type = MINIMUM) : SolutionOfNonlinearEquationsBase(type) {}

    // The minimum of the function in the bracket of initializeBrackets; *x receives the minimiser. With
    // useStart and *x inside the bracket the search starts at *x, else at the golden-section point.
    // `points`, when given, receives the final bracket ends. UNDEF_DOUBLE, *x untouched, without a bracket,
    // for another type, or when no evaluated point has a defined value.
    double solveMinimum(const IFunction2& function, double* x, std::vector<double>* points, bool useStart);
    // Function evaluations of the last solveMinimum.
    int getNoEvaluations() const { return evaluations_; }

private:
    int evaluations_ = 0;
};
