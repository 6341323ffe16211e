#pragma once
// Numbers as text for the files that external programs read and write: printf's "%f", "%.4f", "%E" and "%d"
// texts and one parser, all independent of the process locale (the decimal separator is always '.').
// The formatters give byte for byte what the C library's printf gives in the C locale, also for
// non-finite values ("inf", "-nan", "INF" under "%E"). Pure and thread-safe.
#include <cstddef>
#include <string>
#include <string_view>

namespace str {

// "%.*f": fixed notation with `decimals` (clamped to 0 .. 30) digits after the point; "%f" is 6.
void appendFixed(std::string& out, double value, int decimals = 6);
// "%E": one digit, the point, six digits, "E", the sign and at least two exponent digits.
void appendScientific(std::string& out, double value);
// "%d".
void appendInt(std::string& out, long long value);
// The shortest text that reads back as the same value in the value's own type; a finite whole number keeps
// ".0" ("7.0", "-0.0", "16777216.0") so that readers take it as floating; exponents as "1e+21", "1.5e-07".
void appendShortest(std::string& out, double value);
void appendShortest(std::string& out, float value);

std::string formatFixed(double value, int decimals = 6);
std::string formatScientific(double value);
std::string formatInt(long long value);

// Reads one word that is a whole number and nothing else: an optional sign ('+' or '-'), then decimal digits
// with an optional point and exponent ("1.5", "-2e-3", "7."), or "inf"/"infinity"/"nan" in any case. No
// blank, no hexadecimal form, no trailing character. False (value unchanged) when the word is no number or
// its value lies beyond the type's range; a float too small for the type reads as 0 with its sign.
bool parseNumber(std::string_view word, double& value);
bool parseNumber(std::string_view word, float& value);
// Reads the number that starts `text` and may be followed by anything: an optional '-', then digits with an
// optional point and exponent, or "inf"/"nan". The count of characters read; 0 (value unchanged) when `text`
// starts with no number or the number lies beyond the range of double.
size_t readNumber(std::string_view text, double& value);
// Decimal integers only ("3", "-12", "+7"); "3.0" is no integer.
bool parseNumber(std::string_view word, int& value);

}  // namespace str
