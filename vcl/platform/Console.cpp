/*
 * Settles on one output handle at construction, then sends each line to it as wide text or as
 * bytes, depending on what the handle is. out_ only borrows: it is the process's standard handle
 * or the one that console_ owns, so it must not be closed through out_.
 */
#include "Console.h"

#include "Text.h"

#include <string>

namespace vcl {

namespace {

bool IsConsole(HANDLE handle) {
    // The mode itself is not used: the query fails for a file or a pipe, and that failure is the
    // answer.
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode);
}

} // namespace

ConsoleOutput::ConsoleOutput() {
    HANDLE standard = GetStdHandle(STD_OUTPUT_HANDLE);
    if (standard && standard != INVALID_HANDLE_VALUE &&
        GetFileType(standard) != FILE_TYPE_UNKNOWN) {
        out_ = standard;
        return;
    }
    // A program of the windows subsystem gets no console; a command prompt that started it has
    // one to lend. Once lent, it stays this process's for every later output.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
    // Also reached on ERROR_ACCESS_DENIED, which means that the process already has a console.
    console_.reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    out_ = console_.get();
}

void ConsoleOutput::WriteLine(std::wstring_view text) {
    if (!out_ || out_ == INVALID_HANDLE_VALUE) return;
    std::wstring line = PrintableLine(text) + L"\r\n";
    DWORD written = 0;
    if (IsConsole(out_)) {
        WriteConsoleW(out_, line.data(), DWORD(line.size()), &written, nullptr);
        return;
    }
    std::string utf8 = WideToUtf8(line);
    WriteFile(out_, utf8.data(), DWORD(utf8.size()), &written, nullptr);
}

void ConsoleOutput::WriteUtf8Line(std::string_view utf8) {
    if (!out_ || out_ == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (IsConsole(out_)) {
        // UTF-8 never becomes more UTF-16 units than it has bytes (three bytes give one unit, four
        // give two), so the byte count is room enough.
        std::wstring line(utf8.size() + 2, L'\0');
        int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), line.data(),
                                         int(utf8.size()));
        line.resize(size_t(length > 0 ? length : 0));
        line += L"\r\n";
        WriteConsoleW(out_, line.data(), DWORD(line.size()), &written, nullptr);
        return;
    }
    std::string line = std::string(utf8) + "\n";
    WriteFile(out_, line.data(), DWORD(line.size()), &written, nullptr);
}

} // namespace vcl
