#include "CommandLine.h"

namespace vcl {

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The program's name ends at the first blank outside quotes; backslashes are plain there.
size_t EndOfProgramName(std::wstring_view line) {
    bool quoted = false;
    size_t i = 0;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i)
        if (line[i] == L'"') quoted = !quoted;
    return i;
}

} // namespace

std::vector<std::wstring> CommandLineArguments(std::wstring_view line) {
    std::vector<std::wstring> args;
    size_t i = EndOfProgramName(line);
    for (;;) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size()) return args;
        std::wstring arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                arg.append(backslashes / 2, L'\\');
                if (backslashes % 2) {
                    arg += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    // "" inside quotes is a literal quote, as the run-time reads it.
                    arg += L'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, L'\\');
                if (i < line.size() && (quoted || !IsBlank(line[i]))) arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
}

} // namespace vcl
