#include "Result.h"

#include "SysUtils.h"

#include <string>

namespace vcl {

void StopOnFailedRead(DWORD error) {
    std::string reason = Format(
        "Programmfehler: ein fehlgeschlagenes Ergebnis (Fehler %lu) wurde als Wert gelesen\r\n",
        static_cast<unsigned long>(error));
    HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (standardError && standardError != INVALID_HANDLE_VALUE)
        WriteFile(standardError, reason.data(), DWORD(reason.size()), &written, nullptr);
    // The system's own end for a broken rule: no handler of the program runs, and Windows keeps
    // a report of where it happened.
    RaiseFailFastException(nullptr, nullptr, 0);
    __builtin_unreachable();
}

} // namespace vcl
