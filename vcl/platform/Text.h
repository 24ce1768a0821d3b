// Text in the program's code page and in wide characters, compared as the file system compares
// names, and text that the system writes into a buffer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vcl {

// ANSI text (the code page of the "A" functions) in wide characters.
std::wstring Widen(std::string_view ansi);
// Wide text as the "A" functions give it: a character the code page lacks becomes a look-alike
// ("Ł" gives "L") or "?".
std::string Narrow(std::wstring_view wide);

// Equal without regard to case, as the file system compares names (ordinal, not by locale).
bool SameText(std::wstring_view a, std::wstring_view b);
// Wide text as UTF-8.
std::string WideToUtf8(std::wstring_view wide);
// Text for one line of output that scripts and people read: each control character, each line
// or paragraph separator and each invisible character that steers the text's direction or
// joins (U+200B to U+200F, U+202A to U+202E, U+2066 to U+2069, U+FEFF) is written as
// "<U+hhhh>", so that no name or value can make a line of its own, send a sequence to a terminal
// or show its letters in another order. "<" and ">" cannot be in a file's name.
std::wstring PrintableLine(std::wstring_view text);
// UTF-8 text in code page 1252; raises Exception for text that is not UTF-8 or has no 1252 form.
std::string Utf8ToAnsi(std::string_view utf8);

// Text that a function writes into a buffer of the given size, returning its length, or the
// size it needs when the buffer is too small, or 0 on failure: read with one buffer of MAX_PATH
// and, when that is too small, once more with the size asked for. Empty on failure.
template <class Get> std::wstring GrownText(Get get) {
    std::wstring text(MAX_PATH, L'\0');
    DWORD length = get(text.data(), DWORD(text.size()));
    // Some functions count the terminating NUL in the size they ask for, some do not: one more.
    if (length >= text.size()) {
        text.resize(size_t(length) + 1);
        length = get(text.data(), DWORD(text.size()));
    }
    text.resize(length < text.size() ? length : 0);
    return text;
}

} // namespace vcl
