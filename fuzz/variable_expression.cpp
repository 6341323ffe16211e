// Fuzz target: the workflow-variable evaluator on any text, as settings bound to expressions hand it. The
// text is evaluated over a small variable set, converted to each value type of Variable<T>, and read
// through a Variable bound to it.
#include "fuzz/FuzzSupport.h"
#include "host/base/Variable.h"
#include "host/base/Variables.h"

#include <cmath>
#include <string>

namespace {

template <class T>
void throughVariable(const CString& expression, Variables& variables) {
    T fallback = T(7);
    try {
        (void)variables.getValueOrThrow(fallback, expression);
    } catch (const Variables::EvaluationError&) {}
    Variable<T> setting(T(3));
    setting.setExpr(expression);
    try {
        (void)setting.get();
    } catch (const Variables::EvaluationError&) {}
    (void)setting.getString();
    setting.clearExpr();
    FUZZ_CHECK(setting.getExpr().IsEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet quiet;
    static Variables variables = [] {
        Variables v;
        v.set("a", 2.5);
        v.set("b", -4.0);
        v.set("zero", 0.0);
        v.set("big", 1.0e300);
        v.set("tiny", 1.0e-300);
        v.set("$porosity", 0.25);
        v.set("layer_count", 40.0);
        return v;
    }();
    const CString expression(std::string(reinterpret_cast<const char*>(data), size));

    double result = 0.0, again = 0.0;
    const bool ok = variables.calculate(expression, result, false);
    // An evaluation that succeeds gives a finite number, the same one every time.
    if (ok) {
        FUZZ_CHECK(std::isfinite(result));
        FUZZ_CHECK(variables.calculate(expression, again, false) && fuzz::sameBits(result, again));
    }

    ScopedActiveVariables active(&variables);
    throughVariable<int>(expression, variables);
    throughVariable<unsigned>(expression, variables);
    throughVariable<float>(expression, variables);
    throughVariable<double>(expression, variables);
    return 0;
}
