#pragma once
// A message sink for benchmark programs: nothing is shown, questions take their default answer, and the first
// error is kept so that a failing case can say why.
#include "host/util/Messages.h"

#include <string>
#include <vector>

namespace bench {

class QuietSink : public ms::Sink {
public:
    void message(Kind kind, const CString& text) override {
        if (kind == Kind::error && first_.empty()) first_ = text.str();
    }
    void outOfMemory() override {
        if (first_.empty()) first_ = "out of memory";
    }
    int question(const CString&, const CString&, const std::vector<CString>&, int defaultButton) override {
        return defaultButton;
    }
    // The first error reported, empty when none was.
    const std::string& first() const { return first_; }

private:
    std::string first_;
};

}  // namespace bench
