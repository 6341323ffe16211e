#pragma once
// Splits one line of text into its words, in order: a word is a run of characters other than blanks, where
// blanks are spaces, tabs and line ends ("\r", "\n", as a record of a text file may carry). The finder keeps
// its own copy of the text. Not thread-safe: one finder, one thread.
#include "platform/mfc/CString.h"

#include <string>
#include <string_view>

class WordFinder {
public:
    WordFinder() = default;
    explicit WordFinder(const CString& text) : text_(text.str()) {}

    // Starts over on a new text.
    void setText(const CString& text) {
        text_ = text.str();
        position_ = 0;
    }
    void setText(std::string_view text) {
        text_.assign(text);
        position_ = 0;
    }

    // The next word; false at the end of the text, leaving `word` unchanged. The view form points into the
    // finder's copy and stays valid until the next setText or the finder's end.
    bool findNext(std::string_view& word);
    bool findNext(CString& word);

private:
    std::string text_;
    size_t position_ = 0;
};
