// The rights the program runs with.
#pragma once

namespace vcl {

// Whether the process runs with rights beyond a standard user's: elevated by the user account
// control, an administrator with that control off, or the system account. Wine runs every
// program so.
bool RunsElevated();

} // namespace vcl
