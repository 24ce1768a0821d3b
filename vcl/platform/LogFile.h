// An event log in a plain text file that others may read: appended to, one UTF-8 line per event,
// each headed by its local time.
#pragma once

#include "Folder.h"
#include "Handles.h"

#include <string>
#include <string_view>

namespace vcl {

class TLogFile {
public:
    // A log that writes nothing.
    TLogFile() = default;
    // The file called name in the folder held open, opened once, for appending only: what it
    // holds is never truncated or replaced. A name that is anything but one plain file of its
    // own (a folder, a device, a link, a file with a second name elsewhere) is refused, and the
    // log writes nothing.
    TLogFile(const HeldFolder& folder, std::wstring_view name,
             Creation creation = Creation::OpenOrMake);

    // Whether no one but the administrators can change the open file (see AccessList).
    bool OnlyAdministratorsMayChange() const;
    // Why the file could not be opened: the system's error code, 0 when it is open or unnamed.
    unsigned long Error() const { return error_; }
    // Appends one line: the time, then the text (in the program's code page). Line breaks in it
    // become blanks, so that a value read from elsewhere cannot pose as a line of its own. A
    // failed write is passed over.
    void Write(std::string_view text);
    void Write(std::wstring_view text);

private:
    UniqueFile file_;
    unsigned long error_ = 0;
};

} // namespace vcl
