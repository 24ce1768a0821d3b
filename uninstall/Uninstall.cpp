#include "Uninstall.h"

#include "FolderGuard.h"
#include "SelfRemoval.h"

#include "vcl/platform/MachineMutex.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Registry.h"

TUninstallF* UninstallF = nullptr;

namespace {

constexpr const char* kProductKey = "SOFTWARE\\Brenzik\\Torvel98";
constexpr const char* kShellFoldersKey =
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\SHELL FOLDERS";
constexpr const wchar_t* kGroupFolder = L"Torvel 98";
constexpr const char* kRightsNeeded = "Für die Deinstallation werden Administratorrechte benötigt.";
// Entries 0 to 10000 of a folder are processed, no more.
constexpr int kLastEntry = 10000;
// How long "JA" waits for an unattended run that is removing at the same moment.
constexpr DWORD kWaitForAnotherRun = 30000;

// Reads the value of the key opened (or not) in the registry, and logs what it read or why it
// read nothing.
std::string ReadLoggedValue(vcl::TRegistry& registry, bool opened, const char* key,
                            const char* value, RunReport& report) {
    std::string where = std::string("Registry ") + key + ", " + value + ": ";
    if (!opened) {
        report.Event(where + vcl::Format("Schlüssel nicht geöffnet (Fehler %ld)",
                                         long(registry.LastError())));
        return {};
    }
    std::string text = registry.ReadString(value);
    report.Event(where + (text.empty() ? "leer oder nicht vorhanden" : text));
    return text;
}

// A product key that exists but may not be opened is no absence: the run would delete nothing
// and report success.
std::string ReadProgramPath(RunReport& report) {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    bool opened = registry.OpenKey(kProductKey, false);
    std::string path = ReadLoggedValue(registry, opened, kProductKey, "Pfad", report);
    if (!opened && registry.LastError() == ERROR_ACCESS_DENIED) throw vcl::Exception(kRightsNeeded);
    return path;
}

std::string ReadProgramsPath(RunReport& report) {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    bool opened = registry.OpenKey(kShellFoldersKey, true);
    return ReadLoggedValue(registry, opened, kShellFoldersKey, "Programs", report);
}

// A lookup that raised: the message that the window shows for it, and the run has failed.
void ReportRegistryError(const char* value, const std::exception& error, const char* message,
                         RunReport& report) {
    report.StepFailed(std::string("Registry, ") + value + ": " + error.what());
    report.Message(message);
}

// Deletes the listed entries of the folder, one step of the bar each, until the list runs out
// (reading past its end raises) or the limit is reached. Folders are listed too: deleting one
// of their "[name]" entries fails, and the bar steps all the same. Each entry is deleted by its
// own name, which the list's text may not hold ("Łódź" shows as "Lodz").
void DeleteListedEntries(const vcl::HeldFolder& folder, RunReport& report) {
    UninstallF->FileListBox1->ApplyFilePath(folder);
    for (int i = 0; i <= kLastEntry; ++i) {
        std::string listed = UninstallF->FileListBox1->Items(i);
        const std::wstring& name = UninstallF->FileListBox1->FileName(i);
        bool deleted = folder.DeleteFile(name);
        report.Entry(listed, name, deleted, deleted ? 0 : GetLastError());
        UninstallF->PB1->StepBy(1);
    }
    report.EntryLimitReached();
}

// Windows does not remove a folder that is a current directory, and the listing left one.
void LeaveListedFolder() {
    SetCurrentDirectoryA("C:\\");
}

// Removes the emptied program folder. When the running program's own file lies in it, that file
// cannot go before the program ends: a helper deletes it then, and the folder with it when the
// file is all that keeps it. Whether the folder counts as removed.
bool RemoveProgramFolder(vcl::HeldFolder& folder, RunReport& report) {
    if (!folder) return false;
    DWORD error = folder.Remove();
    if (error == 0) {
        report.FolderRemoved();
        return true;
    }
    auto own = OwnFileIn(folder);
    if (!own) {
        report.FolderKept(error);
        return false;
    }
    bool onlyOwnFileLeft = FolderHoldsOnly(folder, *own);
    bool handedOver = HandOverRemovalAfterExit(*own, onlyOwnFileLeft);
    report.Event(
        vcl::Widen(handedOver ? "Übergabe an das Hilfsprogramm: " : "Übergabe misslungen: ") +
        *own);
    if (handedOver && onlyOwnFileLeft)
        report.FolderHandedOver();
    else
        report.FolderKept(error);
    return handedOver && onlyOwnFileLeft;
}

// Whether the folder holds an entry of that name, of whatever kind.
bool HoldsEntry(const vcl::HeldFolder& folder, std::wstring_view name) {
    for (const vcl::FolderEntry& entry : folder.List())
        if (vcl::SameText(entry.name, name)) return true;
    return false;
}

// The group is not opened: no Programs folder or group means nothing of the product there, any
// other reason is a refusal. Raises as the group's removal would.
[[noreturn]] void GroupNotOpened(const char* reason, DWORD error, RunReport& report) {
    if (reason)
        report.FolderRefused(reason);
    else
        report.FolderKept(error);
    throw vcl::EInOutError(error);
}

} // namespace

void DeleteListedEntriesQuietly(const vcl::HeldFolder& folder, RunReport& report) {
    try {
        DeleteListedEntries(folder, report);
    } catch (const std::exception&) {
    }
}

vcl::HeldFolder OpenProgramFolder(const std::string& path, RunReport& report) {
    if (path.empty()) return {};
    if (!IsFullFolderPath(path)) {
        report.FolderRefused(Describe(Verdict::Missing));
        return {};
    }
    auto folder = vcl::HeldFolder::Open(vcl::Widen(path));
    if (!folder) return folder;
    Verdict verdict = ProtectedFolders::OfThisSystem().Judge(folder);
    report.Judged(verdict, folder);
    if (verdict != Verdict::Usable) return {};
    return folder;
}

vcl::HeldFolder OpenProgramGroup(const std::string& programs, RunReport& report) {
    // Without a full path there is no group to find: "\Torvel 98" on the current drive is not it.
    if (!IsFullFolderPath(programs))
        GroupNotOpened(programs.empty() ? nullptr : Describe(Verdict::Missing),
                       ERROR_FILE_NOT_FOUND, report);
    auto parent = vcl::HeldFolder::Open(vcl::Widen(programs));
    if (!parent) GroupNotOpened(nullptr, ERROR_PATH_NOT_FOUND, report);
    if (IsRootFolder(parent)) GroupNotOpened(Describe(Verdict::Root), ERROR_FILE_NOT_FOUND, report);
    // Only a real folder directly in the Programs folder is the group: a link or junction of
    // that name may lead anywhere.
    auto group = parent.Child(kGroupFolder);
    if (!group)
        GroupNotOpened(HoldsEntry(parent, kGroupFolder) ? "kein echter Ordner im Programs-Ordner"
                                                        : nullptr,
                       group.Error(), report);
    Verdict verdict = ProtectedFolders::OfThisSystem().Judge(group);
    report.Judged(verdict, group);
    if (verdict != Verdict::Usable) throw vcl::EInOutError(ERROR_FILE_NOT_FOUND);
    return group;
}

void DeleteProgramFolder(RunReport& report) {
    std::string path;
    try {
        path = ReadProgramPath(report);
    } catch (const vcl::ERegistryException& error) {
        ReportRegistryError("Pfad", error, "Registry Fehler! 092", report);
    }
    report.BeginFolder("Programmordner", path);
    // A folder that could be the wrong one counts as none: nothing is deleted, 095 follows.
    auto folder = OpenProgramFolder(path, report);
    if (folder)
        DeleteListedEntriesQuietly(folder, report);
    else
        report.FolderKept(path.empty() ? ERROR_FILE_NOT_FOUND : folder.Error());
    LeaveListedFolder();
    if (!RemoveProgramFolder(folder, report))
        report.Message("Verzeichnis konnte nicht gelöscht werden! 095");
}

void DeleteProgramGroup(RunReport& report) {
    std::string programs;
    try {
        programs = ReadProgramsPath(report);
    } catch (const vcl::ERegistryException& error) {
        ReportRegistryError("Programs", error, "Registry Fehler! 093", report);
    }
    report.BeginFolder("Gruppe", programs);
    vcl::HeldFolder group;
    try {
        group = OpenProgramGroup(programs, report);
    } catch (const vcl::EInOutError&) {
        LeaveListedFolder();
        throw;
    }
    DeleteListedEntriesQuietly(group, report);
    LeaveListedFolder();
    if (DWORD error = group.Remove()) {
        report.FolderKept(error);
        throw vcl::EInOutError(error);
    }
    report.FolderRemoved();
    UninstallF->PB1->StepIt();
}

void DeleteProgramFolder() {
    RunReport report;
    DeleteProgramFolder(report);
}

void DeleteProgramGroup() {
    RunReport report;
    DeleteProgramGroup(report);
}

void FinishProgress() {
    UninstallF->PB1->StepIt();
}

void RemoveProduct(RunReport& report) {
    DeleteProgramFolder(report);
    DeleteProgramGroup(report);
    FinishProgress();
    report.Message("Torvel 98 wurde erfolgreich deinstalliert!");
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
    {
        vcl::TLogFile none;
        RunReport report(RunReport::Mode::Window, log_ ? *log_ : none);
        // An unattended run that is removing now ends within seconds: this one waits for it,
        // but not for ever, since any process could make the mutex and keep it; the removal
        // is safe beside another one, each deletion being judged through its own folder.
        vcl::TMachineMutex oneRemovalAtATime(kRemovalMutexName);
        oneRemovalAtATime.Take(kWaitForAnotherRun);
        try {
            RemoveProduct(report);
        } catch (const std::exception& error) {
            report.BrokenOff(error.what());
            throw;
        }
    }
    Close();
}
