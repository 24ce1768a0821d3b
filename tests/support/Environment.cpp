/*
 * Reads and changes this process's environment; each Set saves the former value first, for the
 * destructor to restore.
 */
#include "Environment.h"

#include "Steps.h"

#include <windows.h>

namespace fixture {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
    char value[32767];
    DWORD length = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string(value, length < sizeof value ? length : 0);
}

EnvironmentSet::~EnvironmentSet() {
    // Newest first: after two Sets of one name, the value from before the first is written last
    // and stays.
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved)
        SetEnvironmentVariableA(saved->first.c_str(),
                                saved->second ? saved->second->c_str() : nullptr);
}

void EnvironmentSet::Set(const std::string& name, const std::string& value) {
    saved_.emplace_back(name, EnvironmentVariable(name));
    RequireDone(SetEnvironmentVariableA(name.c_str(), value.c_str()), "setting " + name);
}

} // namespace fixture
