#pragma once
// A settings value that may be bound to an expression over the host's workflow variables. It keeps the
// expression, the last value and the variable stamp of its last evaluation, and re-evaluates only when a
// variable set is active, the expression is not empty and the host's stamp has changed since.
// T is int, unsigned, float or double. A new value is undefined (3.4028235e38 for float and double,
// UNDEF_INT for int and unsigned). Copies keep expression and value but start with stamp 0, so a copy
// bound to an expression evaluates afresh. Not thread-safe: read settings on one thread.
#include "host/base/Storable.h"
#include "host/base/Variables.h"
#include "host/math/Undef.h"
#include "host/util/Str.h"
#include "platform/mfc/CArchive.h"

#include <type_traits>

template <class T>
class Variable {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned> || std::is_same_v<T, float> ||
                  std::is_same_v<T, double>);

public:
    Variable() = default;
    explicit Variable(T value) : value_(value) {}
    Variable(const Variable& other) : expression_(other.expression_), value_(other.value_), stamp_(0) {}
    Variable& operator=(const Variable& other) {
        expression_ = other.expression_;
        value_ = other.value_;
        stamp_ = 0;
        return *this;
    }

    // The value, re-evaluated first when needed. An expression that cannot be evaluated throws
    // Variables::EvaluationError and leaves value and stamp unchanged.
    T get() const {
        Variables* active = Variables::getActive();
        if (!active || expression_.IsEmpty()) return value_;
        uint32_t now = Variables::stamp_.load();
        if (stamp_ == now) return value_;
        T v = active->getValueOrThrow(value_, expression_);
        value_ = v;
        stamp_ = now;
        return v;
    }
    T getValue() const { return get(); }

    // The value as last stored or evaluated, without evaluating the expression.
    T getStoredValue() const { return value_; }
    void set(T value) { value_ = value; }
    const CString& getExpr() const { return expression_; }
    void setExpr(const CString& expression) {
        expression_ = expression;
        stamp_ = 0;
    }
    uint32_t getStamp() const { return stamp_; }

    // The expression when there is one, else the value as text.
    CString getString() const {
        if (!expression_.IsEmpty()) return expression_;
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
            return str::get(value_, str::GOOD_NO_ZEROS, 0);
        else
            return str::get(value_, str::GOOD_NO_ZEROS);
    }

    // Fixes the value at the expression's current result (when it evaluates) and drops the expression.
    // Never throws.
    void clearExpr() {
        if (expression_.IsEmpty()) return;
        Variables* active = Variables::getActive();
        double probe = 0;
        if (active && active->calculate(expression_, probe, false)) {
            try {
                get();
            } catch (const Variables::EvaluationError&) {}
        }
        expression_ = CString();
    }

    // Record form (withRecord): int32 version 0, the value, the expression as CString. Bare form: the value
    // only; the expression is neither written nor read.
    void serialize(CArchive& ar, bool withRecord) {
        if (withRecord) Storable::serializeVersion(ar, 0);
        if (ar.IsStoring())
            ar << value_;
        else
            ar >> value_;
        if (!withRecord) return;
        if (ar.IsStoring())
            ar << expression_;
        else {
            ar >> expression_;
            stamp_ = 0;
        }
    }

private:
    static constexpr T undefinedValue() {
        if constexpr (std::is_same_v<T, float>)
            return UNDEF_FLOAT;
        else if constexpr (std::is_same_v<T, double>)
            return UNDEF_DOUBLE;
        else
            return static_cast<T>(UNDEF_INT);
    }

    CString expression_;
    mutable T value_ = undefinedValue();
    mutable uint32_t stamp_ = 0;
};
