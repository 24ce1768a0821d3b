/*
 * Asks the system for random bytes and spells each as two digits, high half first; the function is
 * looked up once and kept for later calls.
 */
#include "Random.h"

#include "SystemLibrary.h"

#include <windows.h>

#include <bcrypt.h>

#include <vector>

namespace vcl {

std::wstring RandomHexDigits(unsigned bytes) {
    // Loaded when first needed: most runs make no such name.
    static const auto generate =
        SystemFunction<decltype(&BCryptGenRandom)>("bcrypt.dll", "BCryptGenRandom");
    std::vector<UCHAR> random(bytes);
    // The flag for the system's generator requires a null algorithm handle; status 0 is success.
    if (!generate || generate(nullptr, random.data(), ULONG(random.size()),
                              BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        return {};
    constexpr const wchar_t* kDigits = L"0123456789abcdef";
    std::wstring text;
    for (UCHAR byte : random) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

} // namespace vcl
