/*
 * Reads a command line in two independent ways, neither keeping state between calls. One skips the
 * first word, then builds the arguments in a single forward pass; the other tries ever longer
 * prefixes of an unquoted line until one looks like a program.
 */
#include "CommandLine.h"

#include "Text.h"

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

constexpr std::wstring_view kBlanks = L" \t";

bool EndsInExe(std::wstring_view name) {
    return name.size() >= 4 && SameText(name.substr(name.size() - 4), L".exe");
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
            // What a run of backslashes means depends on the character after it, so it is counted
            // first: three before a quote give one backslash and a literal quote.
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
                    // Steps over the first quote of the pair, the shared step below over the
                    // second; quoted stays true, so "a""b c" gives a"b c.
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

std::wstring ProgramOfCommandLine(std::wstring_view line) {
    size_t start = line.find_first_not_of(kBlanks);
    if (start == std::wstring_view::npos) return {};
    line.remove_prefix(start);
    if (line.front() == L'"') {
        line.remove_prefix(1);
        return std::wstring(line.substr(0, line.find(L'"')));
    }
    for (size_t end = line.find_first_of(kBlanks);; end = line.find_first_of(kBlanks, end + 1)) {
        if (EndsInExe(line.substr(0, end))) return std::wstring(line.substr(0, end));
        // The whole line was the last candidate; going on from npos + 1, which is 0, would start
        // the search over without end.
        if (end == std::wstring_view::npos) break;
    }
    return std::wstring(line.substr(0, line.find_first_of(kBlanks)));
}

} // namespace vcl
