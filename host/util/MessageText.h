#pragma once
// Text from outside (a file, a project's names) made fit for a one-line message, pure and thread-safe.
//
// withoutByteOrderMark: the text without a UTF-8 byte-order mark at its start, so that every reader takes a
// file whichever editor saved it.
// visibleText: the text with every character that a terminal would act on or not show written out as <U+XXXX>
// (C0 and C1 controls, DEL, the line and paragraph separators U+2028 and U+2029, zero-width and direction marks,
// the byte-order mark U+FEFF) and every byte that is not part of valid UTF-8 as <0xNN>. Printable characters of
// any script pass unchanged; the result is valid UTF-8 and holds no control character, so a message that quotes
// user text stays on its line. Applying it twice gives the same text.
#include <string>
#include <string_view>

namespace str {

std::string_view withoutByteOrderMark(std::string_view text);
std::string visibleText(std::string_view text);

}  // namespace str
