#include "Uninstall.h"

#include "FolderGuard.h"
#include "SelfRemoval.h"

#include "vcl/Dialogs.h"
#include "vcl/Registry.h"

TUninstallF* UninstallF = nullptr;

namespace {

constexpr const char* kProductKey = "SOFTWARE\\Brenzik\\Torvel98";
constexpr const char* kShellFoldersKey =
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\SHELL FOLDERS";
constexpr const char* kGroupFolder = "\\Torvel 98";
// Entries 0 to 10000 of a folder are processed, no more.
constexpr int kLastEntry = 10000;

std::string ReadRegistryPath(HKEY root, const char* key, bool create, const char* value) {
    vcl::TRegistry registry;
    registry.SetRootKey(root);
    registry.OpenKey(key, create);
    std::string path = registry.ReadString(value);
    registry.CloseKey();
    return path;
}

// Deletes the listed entries of a folder, one step of the bar each, until the list runs out
// (reading past its end raises) or the limit is reached. Folders are listed too: deleting
// one of their "[name]" entries fails, and the bar steps all the same. Only what lies in the
// folder itself goes: a link is never followed out of it. A name that the code page cannot hold
// is listed with "?" in place of what it lacks and found again by its wide name.
void DeleteListedEntries(const std::string& folder) {
    UninstallF->FileListBox1->ApplyFilePath(folder);
    std::string object = vcl::ObjectPath(folder);
    for (int i = 0; i <= kLastEntry; ++i) {
        std::string entry = UninstallF->FileListBox1->Items(i);
        if (entry.find('?') != std::string::npos)
            vcl::DeleteListedFileByWideName(folder, object, entry);
        else
            vcl::DeleteFileInside(object, folder + "\\" + entry, entry);
        UninstallF->PB1->StepBy(1);
    }
}

// Folders that cannot be listed and entries that cannot be deleted pass silently.
void DeleteListedEntriesQuietly(const std::string& folder) {
    try {
        DeleteListedEntries(folder);
    } catch (const std::exception&) {
    }
}

// Windows does not remove a folder that is a current directory, and the listing left one.
void LeaveListedFolder() {
    SetCurrentDirectoryA("C:\\");
}

// Removes the emptied program folder. When the running program's own file lies in it, that file
// cannot go before the program ends: a helper deletes it then, and the folder with it when the
// file is all that keeps it. Whether the folder counts as removed.
bool RemoveProgramFolder(const std::string& path) {
    if (RemoveDirectoryA(path.c_str())) return true;
    if (path.empty()) return false;
    auto own = OwnFileIn(path);
    if (!own) return false;
    bool onlyOwnFileLeft = FolderHoldsOnly(path, *own);
    return HandOverRemovalAfterExit(*own, onlyOwnFileLeft) && onlyOwnFileLeft;
}

} // namespace

void DeleteProgramFolder() {
    std::string path;
    try {
        path = ReadRegistryPath(HKEY_LOCAL_MACHINE, kProductKey, false, "Pfad");
    } catch (const std::exception&) {
        vcl::ShowMessage("Registry Fehler! 092");
    }
    // A value that could name the wrong folder counts as none: nothing is deleted, 095 follows.
    if (!IsUsableProgramFolder(path)) path.clear();
    if (!path.empty()) DeleteListedEntriesQuietly(path);
    LeaveListedFolder();
    if (!RemoveProgramFolder(path))
        vcl::ShowMessage("Verzeichnis konnte nicht gelöscht werden! 095");
}

void DeleteProgramGroup() {
    std::string programs;
    try {
        programs = ReadRegistryPath(HKEY_CURRENT_USER, kShellFoldersKey, true, "Programs");
    } catch (const std::exception&) {
        vcl::ShowMessage("Registry Fehler! 093");
    }
    // Without a full path there is no group to find: "\Torvel 98" on the current drive is not it.
    if (!IsFullFolderPath(programs)) {
        LeaveListedFolder();
        throw vcl::EInOutError(ERROR_FILE_NOT_FOUND);
    }
    DeleteListedEntriesQuietly(programs + kGroupFolder);
    LeaveListedFolder();
    vcl::RemoveDirChecked(programs + kGroupFolder);
    UninstallF->PB1->StepIt();
}

void FinishProgress() {
    UninstallF->PB1->StepIt();
}

TUninstallF::TUninstallF() : TForm("TUninstallF") {
    LoadFromResource();
    myLabel3d1 = &FindControl<TmyLabel3d>("myLabel3d1");
    Label1 = &FindControl<vcl::TLabel>("Label1");
    Label2 = &FindControl<vcl::TLabel>("Label2");
    BJA = &FindControl<vcl::TSpeedButton>("BJA");
    BNein = &FindControl<vcl::TSpeedButton>("BNein");
    FileListBox1 = &FindControl<vcl::TFileListBox>("FileListBox1");
    PB1 = &FindControl<vcl::TProgressBar>("PB1");
}

vcl::TEventBinding TUninstallF::FindMethod(const std::string& name) {
    if (name == "BJAClick") return {name, [this](vcl::TObject& sender) { BJAClick(sender); }};
    if (name == "BNeinClick") return {name, [this](vcl::TObject& sender) { BNeinClick(sender); }};
    return TForm::FindMethod(name);
}

void TUninstallF::BNeinClick(vcl::TObject&) {
    Close();
}

void TUninstallF::BJAClick(vcl::TObject&) {
    Label1->SetVisible(false);
    Label2->SetVisible(false);
    PB1->SetVisible(true);
    Repaint();
    DeleteProgramFolder();
    DeleteProgramGroup();
    FinishProgress();
    vcl::ShowMessage("Torvel 98 wurde erfolgreich deinstalliert!");
    Close();
}
