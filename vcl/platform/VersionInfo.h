// The program's own version, as its version resource states it.
#pragma once

#include <string>

namespace vcl {

// The file version of the running program ("1.0.1.1"); empty when it has no version resource.
std::string ProgramFileVersion();

} // namespace vcl
