/*
 * Keeps a global atomic pointer to the active set and the process-wide stamp, and evaluates text
 * with a recursive-descent parser over a set's name-to-value map. calculate succeeds only when the
 * whole text is consumed and the result is finite. evaluateOrThrow turns failure into
 * EvaluationError, and each getValueOrThrow overload then rounds or range-checks the double for
 * its type. Setting a value and switching the active set both raise the stamp, which Variable
 * compares to decide when to re-evaluate.
 */
#include "host/base/Variables.h"

#include "host/math/Round.h"
#include "host/util/NumberText.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string_view>

std::atomic<uint32_t> Variables::stamp_{0};

namespace {
// Not owned here; setActive only swaps the pointer.
std::atomic<Variables*> activeSet{nullptr};

// Recursive-descent evaluator: expr = term {(+|-) term}; term = power {(*|/) power};
// power = unary [^ power]; unary = [-|+] unary | primary; primary = number | name | ( expr ).
class Parser {
public:
    Parser(const std::string& text, const std::map<std::string, double>& values) : s_(text), values_(values) {}

    bool parse(double& result) {
        if (!expression(result)) return false;
        skipSpace();
        // Trailing text such as "2 3" leaves pos_ short of the end and fails, and so does a NaN or
        // infinite result, which pow can produce.
        return pos_ == s_.size() && std::isfinite(result);
    }

private:
    void skipSpace() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    bool accept(char c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // The loop works left to right, so "8-2-1" gives (8-2)-1 = 5.
    bool expression(double& v) {
        if (!term(v)) return false;
        for (;;) {
            double rhs = 0;
            if (accept('+')) {
                if (!term(rhs)) return false;
                v += rhs;
            } else if (accept('-')) {
                if (!term(rhs)) return false;
                v -= rhs;
            } else
                return true;
        }
    }
    bool term(double& v) {
        if (!power(v)) return false;
        for (;;) {
            double rhs = 0;
            if (accept('*')) {
                if (!power(rhs)) return false;
                v *= rhs;
            } else if (accept('/')) {
                // Division by an exact zero fails instead of producing infinity.
                if (!power(rhs) || rhs == 0) return false;
                v /= rhs;
            } else
                return true;
        }
    }
    // Both recursions (a chain of powers; signs and parentheses) count towards one nesting limit, which
    // guards the stack against absurd input such as an expression read from a corrupt archive.
    bool enter() { return ++depth_ <= 200; }
    // The exponent recurses into power, so "2^3^2" is 2^9 = 512. Unary binds tighter, so "-2^2" is
    // (-2)^2 = 4. depth_ is decremented on every path, failures included.
    bool power(double& v) {
        bool ok = enter() && unary(v);
        if (ok && accept('^')) {
            double e = 0;
            ok = power(e);
            v = std::pow(v, e);
        }
        --depth_;
        return ok;
    }
    // Each sign and each parenthesis level adds to depth_. With a plain number inside, 99 nested
    // parentheses reach depth 200 and parse, while 100 fail.
    bool unary(double& v) {
        bool ok = false;
        if (enter()) {
            if (accept('-')) {
                ok = unary(v);
                v = -v;
            } else if (accept('+'))
                ok = unary(v);
            else
                ok = primary(v);
        }
        --depth_;
        return ok;
    }
    bool primary(double& v) {
        skipSpace();
        if (pos_ >= s_.size()) return false;
        if (accept('(')) return expression(v) && accept(')');
        char c = s_[pos_];
        // Reading zero characters counts as failure.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            // Read with '.' whatever the process locale.
            const size_t used = str::readNumber(std::string_view(s_).substr(pos_), v);
            pos_ += used;
            return used > 0;
        }
        // A name starts with a letter, '_' or '$' and continues with alphanumerics, '_' or '$'.
        // The lookup is exact and case-sensitive, and an unknown name fails the parse.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            size_t start = pos_;
            while (pos_ < s_.size() &&
                   (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '$'))
                ++pos_;
            auto it = values_.find(s_.substr(start, pos_ - start));
            if (it == values_.end()) return false;
            v = it->second;
            return true;
        }
        return false;
    }

    const std::string& s_;
    const std::map<std::string, double>& values_;
    size_t pos_ = 0;
    int depth_ = 0;
};
}  // namespace

Variables* Variables::getActive() { return activeSet.load(); }

Variables* Variables::setActive(Variables* variables) {
    Variables* previous = activeSet.exchange(variables);
    // Re-activating the same set leaves the stamp alone, so cached values stay valid.
    if (previous != variables) ++stamp_;
    return previous;
}

void Variables::set(const CString& name, double value) {
    // A change to any set, active or not, raises the shared stamp.
    values_[name.str()] = value;
    ++stamp_;
}

bool Variables::get(const CString& name, double& value) const {
    auto it = values_.find(name.str());
    if (it == values_.end()) return false;
    value = it->second;
    return true;
}

// The showErrors flag is unused, and result is written only on success.
bool Variables::calculate(const CString& expression, double& result, bool) const {
    double value = 0;
    Parser parser(expression.str(), values_);
    if (!parser.parse(value)) return false;
    result = value;
    return true;
}

double Variables::evaluateOrThrow(const CString& expression) const {
    double value = 0;
    if (!calculate(expression, value))
        throw EvaluationError(std::string("Cannot evaluate \"") + expression.str() + "\"");
    return value;
}

int Variables::getValueOrThrow(int, const CString& expression) const {
    int v = math::round(evaluateOrThrow(expression));
    // A rounded result equal to the largest int is treated as out of range.
    if (v == std::numeric_limits<int>::max()) throw EvaluationError(std::string("Out of range: ") + expression.str());
    return v;
}
unsigned Variables::getValueOrThrow(unsigned, const CString& expression) const {
    // Rounding happens before the check, so -0.4 becomes -0, which passes and yields 0, while -0.6
    // becomes -1 and throws.
    double v = std::round(evaluateOrThrow(expression));
    if (v < 0 || v > 4294967295.0) throw EvaluationError(std::string("Out of range: ") + expression.str());
    return static_cast<unsigned>(v);
}
float Variables::getValueOrThrow(float, const CString& expression) const {
    double v = evaluateOrThrow(expression);
    // Narrowing is checked against the largest float, so 1e39 throws.
    if (std::fabs(v) > std::numeric_limits<float>::max())
        throw EvaluationError(std::string("Out of range: ") + expression.str());
    return static_cast<float>(v);
}
// Needs no range check, since the parser already rejects non-finite results.
double Variables::getValueOrThrow(double, const CString& expression) const { return evaluateOrThrow(expression); }
