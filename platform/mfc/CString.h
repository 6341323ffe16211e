/*
 * Holds the text in one std::string and builds every operation on it, so length and copying follow
 * the standard string. The constructors and assignment read a null const char* as empty text. The
 * implicit conversion to const char* lets a CString be passed wherever a C string is taken. The
 * comparison operators differ in how they treat embedded NUL bytes: see operator==.
 */
#pragma once
// 8-bit text string of the MFC stand-in. Byte-oriented: lengths and positions count bytes.
// Positions out of range are clamped, as the host's string class does, except in GetAt, SetAt and
// operator[], which throw std::out_of_range for a position outside the text.
#include "platform/mfc/MfcTypes.h"

#include <cstdarg>
#include <string>
#include <string_view>

class MFC_API CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}
    // A length of zero or below gives an empty string; otherwise exactly length bytes are read
    // from text, which must hold that many.
    CString(const char* text, int length) : text_(text ? std::string(text, length > 0 ? length : 0) : std::string()) {}
    // A repeat count of zero or below gives an empty string.
    CString(char ch, int repeat = 1) : text_(repeat > 0 ? repeat : 0, ch) {}
    CString(const std::string& text) : text_(text) {}
    CString(std::string&& text) : text_(std::move(text)) {}
    CString(std::string_view text) : text_(text) {}

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    const char* GetString() const { return text_.c_str(); }
    // The pointer is into text_ and becomes invalid at any change to the string or at its
    // destruction.
    operator const char*() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

    // A negative index becomes a huge size_t after the cast, so at() throws for it as well.
    char GetAt(int index) const { return text_.at(static_cast<size_t>(index)); }
    void SetAt(int index, char ch) { text_.at(static_cast<size_t>(index)) = ch; }
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(const char* text) {
        text_ = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other) {
        text_ += other.text_;
        return *this;
    }
    CString& operator+=(const char* text) {
        if (text) text_ += text;
        return *this;
    }
    CString& operator+=(char ch) {
        text_ += ch;
        return *this;
    }

    // Returns only a sign, as strcmp does; a null argument compares as an empty text.
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int Replace(const char* oldText, const char* newText);
    int Replace(char oldCh, char newCh);
    int Remove(char ch);
    int Insert(int index, const char* text);
    // The count defaults to one byte; the result is the length after the deletion.
    int Delete(int index, int count = 1);

    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(const char* chars);
    CString& TrimLeft(const char* chars);
    CString& TrimRight(const char* chars);
    CString& MakeUpper();
    CString& MakeLower();

    // printf-style formatting; the result replaces the contents.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Consumes args, so a caller that needs the list again must va_copy it first.
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Next token from position `start` delimited by any char of `delims`; start becomes -1 at the end.
    CString Tokenize(const char* delims, int& start) const;

private:
    // The only state; every method reads or changes it directly.
    std::string text_;
};

MFC_API CString operator+(const CString& a, const CString& b);
MFC_API CString operator+(const CString& a, const char* b);
MFC_API CString operator+(const char* a, const CString& b);
MFC_API CString operator+(const CString& a, char b);
// Two CStrings compare every byte, while the const char* forms go through strcmp and stop at the
// first NUL, so a text holding a NUL can be unequal here and equal there.
inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const CString& b) { return !(b == a); }
inline bool operator<(const CString& a, const CString& b) { return a.str() < b.str(); }
inline bool operator>(const CString& a, const CString& b) { return a.str() > b.str(); }
