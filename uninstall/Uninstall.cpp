#include "Uninstall.h"

#include "FolderGuard.h"
#include "SelfRemoval.h"

#include "vcl/Dialogs.h"
#include "vcl/Paths.h"
#include "vcl/Registry.h"

TUninstallF* UninstallF = nullptr;

namespace {

constexpr const char* kProductKey = "SOFTWARE\\Brenzik\\Torvel98";
constexpr const char* kShellFoldersKey =
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\SHELL FOLDERS";
constexpr const wchar_t* kGroupFolder = L"Torvel 98";
constexpr const char* kRightsNeeded = "Für die Deinstallation werden Administratorrechte benötigt.";
// Entries 0 to 10000 of a folder are processed, no more.
constexpr int kLastEntry = 10000;

// A product key that exists but may not be opened is no absence: the run would delete nothing
// and report success.
std::string ReadProgramPath() {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(kProductKey, false) && registry.LastError() == ERROR_ACCESS_DENIED)
        throw vcl::Exception(kRightsNeeded);
    return registry.ReadString("Pfad");
}

std::string ReadProgramsPath() {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.OpenKey(kShellFoldersKey, true);
    return registry.ReadString("Programs");
}

// Deletes the listed entries of the folder, one step of the bar each, until the list runs out
// (reading past its end raises) or the limit is reached. Folders are listed too: deleting one
// of their "[name]" entries fails, and the bar steps all the same. Each entry is deleted by its
// own name, which the list's text may not hold ("Łódź" shows as "Lodz").
void DeleteListedEntries(const vcl::HeldFolder& folder) {
    UninstallF->FileListBox1->ApplyFilePath(folder);
    for (int i = 0; i <= kLastEntry; ++i) {
        folder.DeleteFile(UninstallF->FileListBox1->FileName(i));
        UninstallF->PB1->StepBy(1);
    }
}

// Windows does not remove a folder that is a current directory, and the listing left one.
void LeaveListedFolder() {
    SetCurrentDirectoryA("C:\\");
}

// Removes the emptied program folder. When the running program's own file lies in it, that file
// cannot go before the program ends: a helper deletes it then, and the folder with it when the
// file is all that keeps it. Whether the folder counts as removed.
bool RemoveProgramFolder(vcl::HeldFolder& folder) {
    if (!folder) return false;
    if (folder.Remove() == 0) return true;
    auto own = OwnFileIn(folder);
    if (!own) return false;
    bool onlyOwnFileLeft = FolderHoldsOnly(folder, *own);
    return HandOverRemovalAfterExit(*own, onlyOwnFileLeft) && onlyOwnFileLeft;
}

} // namespace

void DeleteListedEntriesQuietly(const vcl::HeldFolder& folder) {
    try {
        DeleteListedEntries(folder);
    } catch (const std::exception&) {
    }
}

vcl::HeldFolder OpenProgramFolder(const std::string& path) {
    if (!IsFullFolderPath(path)) return {};
    auto folder = vcl::HeldFolder::Open(vcl::Widen(path));
    if (ProtectedFolders::OfThisSystem().Judge(folder) != Verdict::Usable) return {};
    return folder;
}

vcl::HeldFolder OpenProgramGroup(const std::string& programs) {
    // Without a full path there is no group to find: "\Torvel 98" on the current drive is not it.
    if (!IsFullFolderPath(programs)) throw vcl::EInOutError(ERROR_FILE_NOT_FOUND);
    auto parent = vcl::HeldFolder::Open(vcl::Widen(programs));
    if (!parent) throw vcl::EInOutError(ERROR_PATH_NOT_FOUND);
    if (IsRootFolder(parent)) throw vcl::EInOutError(ERROR_FILE_NOT_FOUND);
    // Only a real folder directly in the Programs folder is the group: a link or junction of
    // that name may lead anywhere.
    auto group = parent.Child(kGroupFolder);
    if (!group) throw vcl::EInOutError(group.Error());
    if (ProtectedFolders::OfThisSystem().Judge(group) != Verdict::Usable)
        throw vcl::EInOutError(ERROR_FILE_NOT_FOUND);
    return group;
}

void DeleteProgramFolder() {
    std::string path;
    try {
        path = ReadProgramPath();
    } catch (const vcl::ERegistryException&) {
        vcl::ShowMessage("Registry Fehler! 092");
    }
    // A folder that could be the wrong one counts as none: nothing is deleted, 095 follows.
    auto folder = OpenProgramFolder(path);
    if (folder) DeleteListedEntriesQuietly(folder);
    LeaveListedFolder();
    if (!RemoveProgramFolder(folder))
        vcl::ShowMessage("Verzeichnis konnte nicht gelöscht werden! 095");
}

void DeleteProgramGroup() {
    std::string programs;
    try {
        programs = ReadProgramsPath();
    } catch (const vcl::ERegistryException&) {
        vcl::ShowMessage("Registry Fehler! 093");
    }
    vcl::HeldFolder group;
    try {
        group = OpenProgramGroup(programs);
    } catch (const vcl::EInOutError&) {
        LeaveListedFolder();
        throw;
    }
    DeleteListedEntriesQuietly(group);
    LeaveListedFolder();
    if (DWORD error = group.Remove()) throw vcl::EInOutError(error);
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
