// Fuzz target: the archive records of Variable<T>. The first byte chooses the value type (int, unsigned,
// float, double) and the form (record with version and expression, or the bare value); the rest is the
// record. A loaded setting is read under an active variable set (which evaluates its stored expression),
// shown as text, and stored again: the record must load back to the same value and expression.
#include "fuzz/FuzzSupport.h"
#include "host/base/Variable.h"
#include "host/base/Variables.h"

namespace {

Variables& variableSet() {
    static Variables variables = [] {
        Variables v;
        v.set("a", 2.5);
        v.set("b", -4.0);
        v.set("depth", 1500.0);
        return v;
    }();
    return variables;
}

template <class T>
void run(const uint8_t* data, size_t size, bool withRecord) {
    Variable<T> setting;
    if (!fuzz::loadArchive(data, size, [&](CArchive& ar) { setting.serialize(ar, withRecord); })) return;

    const fuzz::Bytes bytes = fuzz::storeArchive([&](CArchive& ar) { setting.serialize(ar, withRecord); });
    Variable<T> back;
    FUZZ_CHECK(fuzz::loadArchive(bytes, [&](CArchive& ar) {
        back.serialize(ar, withRecord);
        FUZZ_CHECK(ar.bytesLeft() == 0);
    }));
    FUZZ_CHECK(back.getExpr() == setting.getExpr());

    ScopedActiveVariables active(&variableSet());
    T value{}, backValue{};
    bool evaluated = true, backEvaluated = true;
    try {
        value = setting.get();
    } catch (const Variables::EvaluationError&) { evaluated = false; }
    try {
        backValue = back.get();
    } catch (const Variables::EvaluationError&) { backEvaluated = false; }
    FUZZ_CHECK(evaluated == backEvaluated);
    if (evaluated) FUZZ_CHECK(fuzz::sameBits(value, backValue));
    (void)setting.getString();
    setting.clearExpr();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::Quiet quiet;
    const bool withRecord = (data[0] & 4) == 0;
    switch (data[0] % 4) {
    case 0: run<int>(data + 1, size - 1, withRecord); break;
    case 1: run<unsigned>(data + 1, size - 1, withRecord); break;
    case 2: run<float>(data + 1, size - 1, withRecord); break;
    default: run<double>(data + 1, size - 1, withRecord); break;
    }
    return 0;
}
