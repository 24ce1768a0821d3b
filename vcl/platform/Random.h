// Names that nobody can guess beforehand, from the system's random generator: a folder or file
// that a program with administrator rights makes where users may make their own (a volume's root,
// the Windows folder's Temp) must not be one that a user made first under the same name.
#pragma once

#include <string>

namespace vcl {

// The given number of random bytes as hexadecimal digits; empty when the system's generator
// cannot be had.
std::wstring RandomHexDigits(unsigned bytes);

} // namespace vcl
