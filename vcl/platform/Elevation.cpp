/*
 * Asks the process's own token whether it is elevated; when the token cannot be opened or queried,
 * the answer is false.
 */
#include "Elevation.h"

#include "Handles.h"

namespace vcl {

bool RunsElevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueKernelObject token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated;
}

} // namespace vcl
