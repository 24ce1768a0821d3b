// The product's entry in "Apps & features" starts an uninstaller that usually lies in the program
// folder. While a run may still end with the entry in place, that uninstaller must stay where
// the entry names it: otherwise every later attempt to finish the removal from the entry fails
// to start. So the uninstallers that the machine's entries start are kept to the end of the run,
// each held open for its deletion from the moment the pass meets it, and go only with the
// entries. A user's own entries name nothing that is kept.
#pragma once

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
    // go before the program ends anyway), and every file there that an entry of the machine
    // starts.
    explicit KeptUninstallers(vcl::HeldFolder programFolder);

    // The program folder, held for the whole run; not open when there is none.
    vcl::HeldFolder& Folder() { return folder_; }
    const vcl::HeldFolder& Folder() const { return folder_; }
    // The path the system gave the program folder when it was held; it stays known after the
    // folder is removed.
    const std::wstring& FolderPath() const { return folderPath_; }
    // Whether the program folder's entry of that name is kept to the end.
    bool Holds(std::wstring_view name) const;
    // Holds the kept file of that name open for its deletion at the end, no other process being
    // able to open it meanwhile (or, only looking, finds whether it could); the running program's
    // own file needs no holding. The system's error code why it cannot be held, 0 when it is.
    unsigned long HoldForTheEnd(std::wstring_view name, vcl::ReadOnlyFiles readOnly, bool onlyLook);

    // At the end of a run whose entries go (0, 3010), before anything else goes: the running
    // program's own file is handed to a helper that deletes it once the program has ended, with
    // the folder when the kept files are all it holds. Whether that was done (or not needed);
    // a failure is a failed step of the report.
    bool HandOver(RunReport& report, bool onlyLook);
    // Then the kept files held are deleted, and the folder with them when they were all it held.
    void DeleteHeld(RunReport& report, bool onlyLook);
    // At the end of a run whose entries stay: the log names what stays for them.
    void KeepForTheEntries(RunReport& report) const;

private:
    // The kept files by their full paths, in the folder's final path.
    std::vector<std::wstring> Paths() const;
    // Whether the folder holds nothing but kept files.
    bool HoldsOnlyKeptFiles() const;

    vcl::HeldFolder folder_;
    std::wstring folderPath_;
    // The names of the files kept, the running program's own among them.
    std::vector<std::wstring> names_;
    // Those held open for their deletion.
    std::vector<std::pair<std::wstring, vcl::UniqueFile>> held_;
    // The running program's own file, by its full path, when it lies there.
    std::optional<std::wstring> own_;
};
