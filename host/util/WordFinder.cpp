/*
 * The finder is a cursor over its copied text. Each findNext skips blanks, takes the following
 * non-blank run and leaves position_ just past it. The CString form wraps the view form.
 */
#include "host/util/WordFinder.h"

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

bool WordFinder::findNext(std::string_view& word) {
    const size_t size = text_.size();
    while (position_ < size && isBlank(text_[position_])) ++position_;
    // Only blanks were left, or the text is empty. position_ stays at the end, so later calls keep
    // answering false.
    if (position_ >= size) return false;
    const size_t start = position_;
    while (position_ < size && !isBlank(text_[position_])) ++position_;
    word = std::string_view(text_).substr(start, position_ - start);
    return true;
}

bool WordFinder::findNext(CString& word) {
    std::string_view view;
    if (!findNext(view)) return false;
    word = CString(view);
    return true;
}
