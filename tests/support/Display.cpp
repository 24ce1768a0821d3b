#include "Display.h"

namespace fixture {

LogPixels::LogPixels(DWORD dpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    key_.reset(key);
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExA(key, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
        previous_ = value;
    RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
}

LogPixels::~LogPixels() {
    if (!key_) return;
    if (previous_)
        RegSetValueExA(key_.get(), "LogPixels", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&*previous_), sizeof *previous_);
    else
        RegDeleteValueA(key_.get(), "LogPixels");
}

} // namespace fixture
