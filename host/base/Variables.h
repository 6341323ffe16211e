#pragma once
// The host's workflow variables: a set of named values and a small expression evaluator over them
// (numbers, names, + - * / ^, unary minus, parentheses). One set may be active at a time; `stamp_` is the
// process-wide change counter, raised whenever a variable of any set changes or the active set changes.
// Setting and activating are meant for one thread; reading the stamp is atomic.
#include "platform/mfc/CString.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

class Variables {
public:
    // Raised by getValueOrThrow when an expression cannot be evaluated.
    class EvaluationError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static std::atomic<uint32_t> stamp_;

    static Variables* getActive();
    // Makes `variables` (or none) the active set; returns the previous one.
    static Variables* setActive(Variables* variables);

    void set(const CString& name, double value);
    bool get(const CString& name, double& value) const;

    // Evaluates `expression`; false (result untouched) when it cannot be evaluated.
    bool calculate(const CString& expression, double& result, bool showErrors = false) const;

    // The expression's value converted to T; throws EvaluationError when it cannot be evaluated.
    // `fallback` is the value the caller had (kept for the host's interface; not returned on failure).
    int getValueOrThrow(int fallback, const CString& expression) const;
    unsigned getValueOrThrow(unsigned fallback, const CString& expression) const;
    float getValueOrThrow(float fallback, const CString& expression) const;
    double getValueOrThrow(double fallback, const CString& expression) const;

private:
    double evaluateOrThrow(const CString& expression) const;
    std::map<std::string, double> values_;
};

// Activates a variable set for a scope (tests and the example host).
class ScopedActiveVariables {
public:
    explicit ScopedActiveVariables(Variables* variables) : previous_(Variables::setActive(variables)) {}
    ~ScopedActiveVariables() { Variables::setActive(previous_); }
    ScopedActiveVariables(const ScopedActiveVariables&) = delete;
    ScopedActiveVariables& operator=(const ScopedActiveVariables&) = delete;

private:
    Variables* previous_;
};
