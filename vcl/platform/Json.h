// JSON text for scripts that read what the program writes: each string is valid JSON whatever a
// name holds.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

// The text as a JSON string, quotes included, in UTF-8. Quotes, backslashes, control characters
// and the format and bidirectional controls (which could reorder what a terminal shows) are
// escaped. A code unit of an unpaired surrogate, which NTFS allows in names and no UTF-8 holds,
// is written as U+FFFD; valid, when given, tells whether the text was valid UTF-16.
std::string JsonString(std::wstring_view text, bool* valid = nullptr);
// The text's UTF-16 code units, four hexadecimal digits each: exactly what a name is that is no
// valid UTF-16.
std::string CodeUnitsHex(std::wstring_view text);

} // namespace vcl
