// Path text: joined, split and put in its full, long and "\\?\" forms.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vcl {

// Whether the path lies in the folder or is it, both without a trailing backslash, compared
// as SameText compares ("C:\A\B" lies in "C:\A", "C:\AB" does not). Nothing lies in an empty
// folder.
bool LiesIn(std::wstring_view path, std::wstring_view folder);
// A full path on a drive ("C:\..."), not on a share and in no "\\?\" form.
bool IsDrivePath(std::wstring_view path);

// The entry called name in the folder, with one backslash between ("C:\" and "a" give "C:\a").
std::wstring JoinPath(const std::wstring& folder, std::wstring_view name);
// The path without the backslashes it ends in ("C:\" gives "C:").
std::wstring ExcludeTrailingBackslash(std::wstring path);
// The path up to its last backslash, without it ("C:\A\b.txt" gives "C:\A", "C:\b.txt" gives "C:");
// empty when it has none.
std::wstring ExtractFileDir(const std::wstring& path);
// The path up to and with its last backslash: the folder that holds the file, "D:\" for
// "D:\b.txt", where "D:" would name the current folder of drive D:; empty when it has none.
std::wstring ExtractFilePath(const std::wstring& path);
// The path after its last backslash: the name of the file or folder it ends in.
std::wstring ExtractFileName(const std::wstring& path);

// The full path of a path, "." and ".." resolved against the current directory; empty when it
// has none.
std::wstring FullPathName(const std::wstring& path);
// The full path with every 8.3 name of an existing part spelled out and without the "\\?\"
// form ("\\?\C:\PROGRA~1" gives "C:\Program Files", "\\?\UNC\s\x" gives "\\s\x"); links are
// not followed. Empty when it has no full path.
std::wstring LongFullPath(const std::wstring& path);
// The full path in the "\\?\" form that the system opens at any length, when it is too long
// for the plain form ("C:\A..." gives "\\?\C:\A...", "\\s\x..." gives "\\?\UNC\s\x...");
// otherwise the path as given.
std::wstring ExtendedLengthPath(const std::wstring& path);
// A full path as the system must take it, letter for letter: in the "\\?\" form, which keeps
// the trailing dots and spaces of a name that the plain form drops ("C:\A\b." gives
// "\\?\C:\A\b."). A path in that form already, or a device's, is given back as it is.
std::wstring VerbatimPath(const std::wstring& fullPath);
// The path without its "\\?\" or "\\?\UNC\" form ("UNC" in any case).
std::wstring WithoutLongPrefix(const std::wstring& path);
} // namespace vcl
