/*
 * Implements the CString operations on the wrapped std::string. Every position or count taken from
 * a caller goes through clampPos, so no out-of-range argument reaches a std::string call that
 * would throw. A null const char* argument is read as an empty text. The formatting calls measure
 * the output first and then write it into a buffer of that size. The trimming calls run right then
 * left, and return the string itself so that calls chain.
 */
#include "platform/mfc/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
// Negative positions become 0 and those past the end become the size: clampPos(-3, 5) is 0 and
// clampPos(9, 5) is 5.
size_t clampPos(int pos, size_t size) {
    if (pos < 0) return 0;
    return std::min(static_cast<size_t>(pos), size);
}
}  // namespace

int CString::Compare(const char* text) const { return std::strcmp(text_.c_str(), text ? text : ""); }
int CString::CompareNoCase(const char* text) const { return strcasecmp(text_.c_str(), text ? text : ""); }

CString CString::Left(int count) const { return CString(text_.substr(0, clampPos(count, text_.size()))); }
// Clamping n to the size keeps the start of the substring from going below zero: "abcde".Right(9)
// gives the whole text.
CString CString::Right(int count) const {
    size_t n = clampPos(count, text_.size());
    return CString(text_.substr(text_.size() - n));
}
CString CString::Mid(int first) const { return CString(text_.substr(clampPos(first, text_.size()))); }
// The count is clamped to what remains after the start: "abcde".Mid(3, 10) gives "de".
CString CString::Mid(int first, int count) const {
    size_t start = clampPos(first, text_.size());
    return CString(text_.substr(start, clampPos(count, text_.size() - start)));
}

// A start at or past the end finds nothing; the text form below accepts a start equal to the
// length, so an empty needle is found there.
int CString::Find(char ch, int start) const {
    if (start < 0 || static_cast<size_t>(start) >= text_.size()) return -1;
    size_t pos = text_.find(ch, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}
int CString::Find(const char* sub, int start) const {
    if (!sub || start < 0 || static_cast<size_t>(start) > text_.size()) return -1;
    size_t pos = text_.find(sub, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}
int CString::ReverseFind(char ch) const {
    size_t pos = text_.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}
// The search resumes past the inserted replacement, so a replacement that contains the old text is
// not matched again: "aa" with "a" to "aa" becomes "aaaa", count 2.
int CString::Replace(const char* oldText, const char* newText) {
    if (!oldText || !*oldText) return 0;
    std::string replacement = newText ? newText : "";
    size_t oldLen = std::strlen(oldText);
    int count = 0;
    for (size_t pos = text_.find(oldText); pos != std::string::npos;
         pos = text_.find(oldText, pos + replacement.size())) {
        text_.replace(pos, oldLen, replacement);
        ++count;
    }
    return count;
}
int CString::Replace(char oldCh, char newCh) {
    int count = 0;
    for (char& c : text_)
        if (c == oldCh) {
            c = newCh;
            ++count;
        }
    return count;
}
int CString::Remove(char ch) {
    size_t before = text_.size();
    text_.erase(std::remove(text_.begin(), text_.end(), ch), text_.end());
    // Returns the number of bytes removed, found by comparing the sizes before and after.
    return static_cast<int>(before - text_.size());
}
// An index past the end appends the text; the result is the new length.
int CString::Insert(int index, const char* text) {
    text_.insert(clampPos(index, text_.size()), text ? text : "");
    return GetLength();
}
// The erased count is clamped to the bytes after the start, so deleting past the end only shortens
// the text.
int CString::Delete(int index, int count) {
    size_t start = clampPos(index, text_.size());
    text_.erase(start, clampPos(count, text_.size() - start));
    return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < text_.size() && std::isspace(static_cast<unsigned char>(text_[i]))) ++i;
    text_.erase(0, i);
    return *this;
}
CString& CString::TrimRight() {
    size_t n = text_.size();
    while (n > 0 && std::isspace(static_cast<unsigned char>(text_[n - 1]))) --n;
    text_.resize(n);
    return *this;
}
CString& CString::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }
CString& CString::TrimLeft(const char* chars) {
    size_t pos = text_.find_first_not_of(chars ? chars : "");
    text_.erase(0, pos == std::string::npos ? text_.size() : pos);
    return *this;
}
// A text made wholly of the given characters finds nothing, and npos resizes it to empty; a null
// or empty set trims nothing.
CString& CString::TrimRight(const char* chars) {
    size_t pos = text_.find_last_not_of(chars ? chars : "");
    text_.resize(pos == std::string::npos ? 0 : pos + 1);
    return *this;
}
CString& CString::MakeUpper() {
    for (char& c : text_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}
CString& CString::MakeLower() {
    for (char& c : text_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

// The first pass on a copy only measures, because vsnprintf consumes the va_list it reads. A
// negative length clears the text. The buffer holds one more byte for the terminator, then it is
// cut back to the length: "%d" with 42 gives 2, then a 3-byte buffer.
void CString::FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        text_.clear();
        return;
    }
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    text_ = std::move(out);
}
void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}
// Formats into a temporary because FormatV replaces the contents, and this call must keep them.
void CString::AppendFormat(const char* format, ...) {
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    text_ += tail.text_;
}

// Leading delimiters are skipped, and start moves past the delimiter that ends the token. For
// "a,,b" with ",": "a" with start 2, then "b" with start 4, then empty with start -1, since no
// non-delimiter is left at 4.
CString CString::Tokenize(const char* delims, int& start) const {
    if (start < 0) return CString();
    std::string d = delims ? delims : "";
    size_t begin = text_.find_first_not_of(d, static_cast<size_t>(start));
    if (begin == std::string::npos) {
        start = -1;
        return CString();
    }
    size_t end = text_.find_first_of(d, begin);
    if (end == std::string::npos) end = text_.size();
    start = static_cast<int>(end < text_.size() ? end + 1 : end);
    return CString(text_.substr(begin, end - begin));
}

CString operator+(const CString& a, const CString& b) { return CString(a.str() + b.str()); }
CString operator+(const CString& a, const char* b) { return CString(a.str() + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.str()); }
CString operator+(const CString& a, char b) { return CString(a.str() + b); }
