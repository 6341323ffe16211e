#pragma once
// The seed settings of the host's stochastic methods: a seed value that may be bound to a workflow-variable
// expression, and two switches of the host's seed choice, "use" and "enable" (kept, copied and archived; the
// zone settings' seed regeneration reads them).
// A new one has the seed 1 with no expression and both switches off.
//
// Archive (serialize): int32 version 0 (newer throws sys::NewerVersionException*), the seed in its record
// form (int32 version 0, int32 value, CString expression), then the two switches as one byte each (written
// 0 or 1, non-zero reads true). A short archive throws CArchiveException*. A copyable value type; not
// thread-safe.
#include "host/base/Variable.h"
#include "host/util/Vectors.h"

class DsSeed {
public:
    DsSeed() = default;

    // The seed, evaluated from its expression when it has one.
    int get() const { return seed_.get(); }
    Variable<int>& getSeed() { return seed_; }
    const Variable<int>& getSeed() const { return seed_; }

    bool isUsed() const { return switches_[0]; }
    void setUsed(bool on) { switches_[0] = on; }
    bool isEnabled() const { return switches_[1]; }
    void setEnabled(bool on) { switches_[1] = on; }

    void serialize(CArchive& ar);
    // Fixes the seed at its expression's current result and drops the expression.
    void clearVariableExpr() { seed_.clearExpr(); }
    // Appends the seed's text (its expression, or the value).
    void getVariableExpr(StringVector& out) const { out.push_back(seed_.getString()); }

private:
    Variable<int> seed_{1};
    bool switches_[2] = {false, false};
};
