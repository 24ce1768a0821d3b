#include "Text.h"

#include "SysUtils.h"

namespace vcl {

std::wstring Widen(std::string_view ansi) {
    if (ansi.empty()) return {};
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(length, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), ansi.data(), length, nullptr,
                        nullptr);
    return ansi;
}

bool SameText(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::string WideToUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string utf8(size_t(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

namespace {

// Control characters, line and paragraph separators, and the invisible characters that steer
// how text around them is shown: zero widths and marks (U+200B to U+200F), embeddings and
// overrides of the writing direction (U+202A to U+202E), isolates (U+2066 to U+2069) and the
// byte order mark. A file's name with an override would show its letters in another order.
bool IsNotShownAsIs(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

} // namespace

std::wstring PrintableLine(std::wstring_view text) {
    std::wstring line;
    line.reserve(text.size());
    for (wchar_t c : text) {
        if (!IsNotShownAsIs(c)) {
            line += c;
            continue;
        }
        line += L"<U+";
        for (int shift = 12; shift >= 0; shift -= 4)
            line += L"0123456789ABCDEF"[(c >> shift) & 0xF];
        line += L'>';
    }
    return line;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    if (utf8.empty()) return {};
    int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         int(utf8.size()), nullptr, 0);
    if (wideLength == 0) throw Exception("Text ist kein gültiges UTF-8");
    std::wstring wide(wideLength, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), wideLength);
    // Without best fit, a character the code page lacks is an error, not a look-alike ("ā" is
    // not "a").
    BOOL lossy = FALSE;
    int length = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr,
                                     0, nullptr, &lossy);
    std::string ansi(length, '\0');
    WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, ansi.data(), length,
                        nullptr, nullptr);
    if (lossy) throw Exception("Text enthält Zeichen außerhalb von Codepage 1252");
    return ansi;
}

} // namespace vcl
