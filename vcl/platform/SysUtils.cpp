#include "SysUtils.h"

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

} // namespace vcl
