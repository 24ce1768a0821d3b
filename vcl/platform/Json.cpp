#include "Json.h"

namespace vcl {

namespace {

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Characters that are written as \uXXXX: controls, and the invisible format and direction marks.
bool IsEscaped(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
           c == 0x2028 || c == 0x2029;
}

// Takes a code point up to 0x10FFFF that is no surrogate; the caller sorts those out first. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// Four lower-case hexadecimal digits.
void AppendHex4(std::string& out, unsigned codeUnit) {
    constexpr const char* kDigits = "0123456789abcdef";
    // Highest digit first, so that 0x2028 gives "2028".
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kDigits[(codeUnit >> shift) & 0xF];
}

void AppendEscaped(std::string& out, unsigned codeUnit) {
    out += "\\u";
    AppendHex4(out, codeUnit);
}

} // namespace

std::string JsonString(std::wstring_view text, bool* valid) {
    std::string out = "\"";
    bool allValid = true;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += char(c);
        } else if (IsEscaped(c)) {
            AppendEscaped(out, c);
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // The units D83D DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
            AppendUtf8(out,
                       0x10000 + ((unsigned(c) - 0xD800) << 10) + (unsigned(text[i + 1]) - 0xDC00));
            // The low half is used up here; met again on the next round, it would count as
            // unpaired.
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            allValid = false;
            AppendEscaped(out, 0xFFFD);
        } else {
            AppendUtf8(out, unsigned(c));
        }
    }
    if (valid) *valid = allValid;
    return out + "\"";
}

std::string CodeUnitsHex(std::wstring_view text) {
    std::string hex;
    for (wchar_t c : text)
        AppendHex4(hex, unsigned(c));
    return hex;
}

} // namespace vcl
