#pragma once
// IFunction2: a real function of one real variable that the host's solvers evaluate. A subclass gives
// the value and, when it has one, the derivative; the flag says whether getDerivative is meaningful.
// Undefined results are UNDEF_DOUBLE (or non-finite). Thread-safety is that of the subclass.

class IFunction2 {
public:
    explicit IFunction2(bool hasDerivative = false) : hasDerivative_(hasDerivative) {}
    virtual ~IFunction2() = default;

    virtual double getValue(double x) const = 0;
    // The derivative at x; UNDEF_DOUBLE when the function provides none.
    virtual double getDerivative(double x) const = 0;
    bool hasDerivative() const { return hasDerivative_; }

private:
    bool hasDerivative_;
};
