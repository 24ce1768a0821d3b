#include "SysUtils.h"

#include "Paths.h"

#include <windows.h>

#include <cstdarg>
#include <stdio.h>

namespace vcl {

std::string InOutErrorText(unsigned long code) {
    switch (code) {
    case 2:
        return "Datei nicht gefunden";
    case 3:
        return "Ungültiger Dateiname";
    case 4:
        return "Zu viele Dateien geöffnet";
    case 5:
        return "Dateizugriff verweigert";
    case 100:
        return "Lesen nach Dateiende (EOF)";
    case 101:
        return "Kapazität der Diskette/Festplatte erschöpft";
    case 106:
        return "Ungültige numerische Eingabe";
    default:
        return Format("I/O-Fehler %lu", code);
    }
}

EInOutError::EInOutError(unsigned long code) : Exception(InOutErrorText(code)), code_(code) {}

std::string Format(const char* format, ...) {
    // The system's own formatting (msvcrt), not the C99 one of the tool chain, which would bring
    // its floating-point conversions into a program that prints no number with a fraction.
    va_list args;
    va_start(args, format);
    int length = _vscprintf(format, args);
    va_end(args);
    if (length <= 0) return {};
    std::string text(size_t(length) + 1, '\0');
    va_start(args, format);
    _vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(size_t(length));
    return text;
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

void* SystemProcedure(const char* library, const char* name) {
    std::wstring file = Widen(library);
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 without update KB2533623 knows no search flags and refuses them: there the
    // library is named by its full path in the system folder, and its own dependencies are
    // looked for beside it first.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
        std::wstring system = SystemFolder();
        if (!system.empty())
            module = LoadLibraryExW(JoinPath(system, file).c_str(), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

} // namespace vcl
