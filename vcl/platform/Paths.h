// Path text: the system's names in wide characters, compared as the file system compares them,
// and the folders the system names, each read with its buffer grown once.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vcl {

// ANSI text (the code page of the "A" functions) in wide characters.
std::wstring Widen(std::string_view ansi);
// Wide text as the "A" functions give it: a character the code page lacks becomes a look-alike
// ("Ł" gives "L") or "?".
std::string Narrow(std::wstring_view wide);

// Equal without regard to case, as the file system compares names (ordinal, not by locale).
bool SameText(std::wstring_view a, std::wstring_view b);
// Whether the path lies in the folder or is it, both without a trailing backslash, compared
// as SameText compares ("C:\A\B" lies in "C:\A", "C:\AB" does not).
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

// Text that a function writes into a buffer of the given size, returning its length, or the
// size it needs when the buffer is too small, or 0 on failure: read with one buffer of MAX_PATH
// and, when that is too small, once more with the size asked for. Empty on failure.
template <class Get> std::wstring GrownText(Get get) {
    std::wstring text(MAX_PATH, L'\0');
    DWORD length = get(text.data(), DWORD(text.size()));
    // Some functions count the terminating NUL in the size they ask for, some do not: one more.
    if (length >= text.size()) {
        text.resize(size_t(length) + 1);
        length = get(text.data(), DWORD(text.size()));
    }
    text.resize(length < text.size() ? length : 0);
    return text;
}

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
// The path without its "\\?\" or "\\?\UNC\" form.
std::wstring WithoutLongPrefix(const std::wstring& path);
// The program file of a process opened with PROCESS_QUERY_LIMITED_INFORMATION; empty when the
// system does not tell.
std::wstring ProcessImagePath(HANDLE process);
// The running program's own file, as it was started.
std::wstring ModuleFileName();
// The temporary folder, ending in a backslash.
std::wstring TempFolder();
// The Windows folder of the system (not a user's private one on a terminal server).
std::wstring WindowsFolder();
std::wstring SystemFolder();
std::wstring EnvironmentVariable(const wchar_t* name);

} // namespace vcl
