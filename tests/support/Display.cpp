/*
 * Swaps one registry value for an object's lifetime: the constructor saves the old type and bytes
 * before it overwrites them, and the destructor writes them back or deletes the value.
 */
#include "Display.h"

namespace fixture {

namespace {

constexpr const char* kName = "LogPixels";

} // namespace

LogPixels::LogPixels(DWORD dpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // Until here key_ is empty, which tells the destructor to leave the registry alone.
    key_.reset(key);
    DWORD size = 0;
    existed_ = RegQueryValueExA(key, kName, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
    if (existed_) {
        previous_.resize(size);
        existed_ =
            RegQueryValueExA(key, kName, nullptr, &type_, previous_.data(), &size) == ERROR_SUCCESS;
        previous_.resize(size);
    }
    RegSetValueExA(key, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
}

LogPixels::~LogPixels() {
    if (!key_) return;
    if (existed_)
        RegSetValueExA(key_.get(), kName, 0, type_, previous_.data(), DWORD(previous_.size()));
    else
        RegDeleteValueA(key_.get(), kName);
}

} // namespace fixture
