#pragma once
// SolutionOfNonlinearEquationsBase: the bracket shared by the host's one-dimensional solvers. A solver is
// made for one kind of problem (Type); initializeBrackets checks and keeps the interval it then works in.
//
// Not thread-safe: one solver serves one thread; the function must not change while it is evaluated.
#include "host/math/IFunction2.h"
#include <vector>

class SolutionOfNonlinearEquationsBase {
public:
    // The kind of problem: 1 = the minimum of the function (the only kind these solvers take).
    enum Type : int { MINIMUM = 1 };

    explicit SolutionOfNonlinearEquationsBase(Type type) : type_(type) {}
    virtual ~SolutionOfNonlinearEquationsBase() = default;

    Type getType() const { return type_; }

    // Keeps [lower, upper] (ends given in either order) as the bracket. `expand` is reserved: the bracket is
    // never grown beyond the given ends. With checkValues the function must be defined at both ends.
    // `points`, when given, receives the two ends. False, and no bracket kept, for an undefined end, a
    // bracket of zero width, or (with checkValues) an undefined value at an end.
    bool initializeBrackets(const IFunction2& function, double lower, double upper, bool expand,
                            std::vector<double>* points, bool checkValues);
    bool hasBrackets() const { return hasBrackets_; }
    double getLower() const { return lower_; }
    double getUpper() const { return upper_; }

protected:
    Type type_;
    bool hasBrackets_ = false;
    double lower_ = 0.0;
    double upper_ = 0.0;
};
