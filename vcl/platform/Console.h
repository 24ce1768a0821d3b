// The text output of a program without a console window of its own: what a command prompt, a
// script or a deployment tool that started it reads.
#pragma once

#include "Handles.h"

#include <string_view>

namespace vcl {

class ConsoleOutput {
public:
    // The standard output that the starter handed over (a file or pipe it redirects to), or else
    // the console of the process that started this one; none when there is neither.
    ConsoleOutput();

    // One line: to a console as wide characters, to a file or pipe as UTF-8. A failed write is
    // passed over.
    void WriteLine(std::wstring_view text);
    // One line of UTF-8 that is already what it must be (JSON), ended by a line feed alone: to a
    // console as wide characters, to a file or pipe as it is.
    void WriteUtf8Line(std::string_view utf8);

private:
    HANDLE out_ = nullptr;
    // The console's own handle, when this process attached to its starter's console.
    UniqueFile console_;
};

} // namespace vcl
