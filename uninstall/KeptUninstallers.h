// The product's entry in "Apps & features" starts an uninstaller that usually lies in the program
// folder. While a run may still end with the entry in place, that uninstaller must stay where
// the entry names it: otherwise every later attempt to finish the removal from the entry fails
// to start. So the uninstallers that entries start are kept to the end of the run, and go only
// with the entries.
#pragma once

#include "Profiles.h"
#include "RunReport.h"

#include "vcl/platform/Folder.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KeptUninstallers {
public:
    KeptUninstallers() = default;
    // The running program's own file when it lies directly in the program folder held (it cannot
    // go before the program ends anyway), and every file there that an entry starts.
    KeptUninstallers(vcl::HeldFolder programFolder, const std::vector<Profile>& profiles);

    // The program folder, held for the whole run; not open when there is none.
    vcl::HeldFolder& Folder() { return folder_; }
    // Whether the program folder's entry of that name is kept to the end.
    bool Holds(std::wstring_view name) const;

    // The kept files by their full paths, in the folder's final path.
    std::vector<std::wstring> Paths() const;

    // At the end of a run whose entries go (0, 3010): the kept files are deleted through the
    // folder held, the running program's own by a helper once the program has ended, and the
    // folder with them when they were all it held. A failure is a failed step of the report.
    void RemoveWithTheEntries(RunReport& report);
    // At the end of a run whose entries stay: the log names what stays for them.
    void KeepForTheEntries(RunReport& report) const;

private:
    vcl::HeldFolder folder_;
    // The names of the files kept, the running program's own among them.
    std::vector<std::wstring> names_;
    // The running program's own file, by its full path, when it lies there.
    std::optional<std::wstring> own_;
};
