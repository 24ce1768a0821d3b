#include "AppsEntries.h"

#include "FolderGuard.h"
#include "Profiles.h"
#include "RunningImages.h"

#include "vcl/platform/Callback.h"
#include "vcl/platform/CommandLine.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Registry.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kCommandValues[] = {L"UninstallString", L"QuietUninstallString"};

// A key that holds entries: the machine's in one of its views, or a loaded user hive's.
struct EntryList {
    HKEY root;
    std::string key;
    REGSAM view;
    // How the log names it, and the view it lies in.
    std::string shown;
    std::string viewShown;
};

const char* ViewShown(REGSAM view) {
    return view == KEY_WOW64_64KEY   ? " (64-Bit-Ansicht)"
           : view == KEY_WOW64_32KEY ? " (32-Bit-Ansicht)"
                                     : "";
}

// A hive that is not loaded has no key below HKEY_USERS, and stays so. The software keys of a
// user's hive are the same in both views.
std::vector<EntryList> EveryEntryList(const std::vector<Profile>& profiles) {
    std::vector<EntryList> lists;
    for (REGSAM view : vcl::MachineViews())
        lists.push_back({HKEY_LOCAL_MACHINE, kUninstallKey, view,
                         std::string("HKLM\\") + kUninstallKey, ViewShown(view)});
    for (const Profile& profile : profiles) {
        if (!profile.hiveLoaded) continue;
        std::string key = vcl::Narrow(profile.sid) + "\\" + kUninstallKey;
        lists.push_back({HKEY_USERS, key, 0, "HKU\\" + key, ""});
    }
    return lists;
}

// A full path on a local drive: the folder that holds the file, reached from the drive's root
// through folders that are no link or junction, and the file's name there. A user's hive may
// name a path whose links would make this account open a share wherever the user chooses.
// Nothing for any other path.
struct LocalFile {
    vcl::HeldFolder folder;
    std::wstring name;
};

std::optional<LocalFile> LocateLocalFile(const std::wstring& path) {
    if (!IsLocalFolderPath(path)) return {};
    std::wstring full = vcl::FullPathName(path);
    std::wstring name = vcl::ExtractFileName(full);
    if (!IsLocalFolderPath(full) || !vcl::IsPlainName(name)) return {};
    std::wstring folder = vcl::ExtractFileDir(full);
    vcl::HeldFolder held = vcl::HeldFolder::Open(full.substr(0, 3))
                               .Descendant(folder.size() > 3 ? folder.substr(3) : std::wstring());
    if (!held) return {};
    return LocalFile{std::move(held), std::move(name)};
}

// The programs that the entry's command lines start, as Windows finds them.
std::vector<std::wstring> ProgramsOf(HKEY entry) {
    std::vector<std::wstring> programs;
    for (const wchar_t* value : kCommandValues) {
        try {
            programs.push_back(vcl::ProgramOfCommandLine(vcl::ReadWideString(entry, value)));
        } catch (const vcl::ERegistryException&) {
        }
    }
    return programs;
}

// The program folder that a removal emptied: held while it stays, and named by the path the
// system gave it when it was held, since its pass may have removed it.
struct RemovedFolder {
    const vcl::HeldFolder& held;
    const std::wstring& finalPath;
};

// Whether the entry could start nothing once the program folder is removed: it starts the file
// (opened as itself: a link of that name is no program of the entry), or a file directly in the
// program folder, there or not; a subfolder there stays, and so may what the entry starts. Where
// the pass removed the folder, a program in its place that cannot be opened starts nothing.
bool StartsNothingAfterwards(HKEY entry, const std::optional<vcl::FileIdentity>& file,
                             const RemovedFolder& folder) {
    for (const std::wstring& program : ProgramsOf(entry)) {
        std::optional<LocalFile> located = LocateLocalFile(program);
        if (!located) {
            if (!folder.held && !folder.finalPath.empty() && IsLocalFolderPath(program) &&
                vcl::SameText(vcl::ExtractFileDir(vcl::FullPathName(program)), folder.finalPath))
                return true;
            continue;
        }
        if (vcl::Result<vcl::FileIdentity> entry = located->folder.EntryIdentity(located->name);
            file && entry && *entry == *file)
            return true;
        if (folder.held && located->folder.IsSame(folder.held)) {
            DWORD attributes = folder.held.EntryAttributes(located->name);
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return true;
        }
    }
    return false;
}

// Visits an entry held as itself, in its list, with how the log names it.
using EntryVisit = vcl::Callback<void(const EntryList&, HKEY, const std::wstring&)>;

// Each entry of every list.
void ForEachEntry(const std::vector<EntryList>& lists, EntryVisit visit) {
    for (const EntryList& list : lists) {
        vcl::Result<vcl::UniqueKey> listKey =
            vcl::OpenKeyAsItself(list.root, vcl::Widen(list.key), KEY_READ | list.view);
        if (!listKey) continue;
        for (const std::wstring& name : vcl::KeyNames(listKey->get())) {
            vcl::Result<vcl::UniqueKey> entry =
                vcl::OpenKeyAsItself(listKey->get(), name, KEY_READ | list.view);
            if (!entry) continue;
            visit(list, entry->get(),
                  vcl::Widen(list.shown + "\\") + name + vcl::Widen(list.viewShown));
        }
    }
}

} // namespace

AppsEntries AppsEntries::OfThisProgram() {
    AppsEntries entries;
    if (OwnProgramFile() != vcl::FileIdentity{}) entries.own_ = OwnProgramFile();
    return entries;
}

void AppsEntries::SettleAfter(int exitCode, const vcl::HeldFolder& programFolder,
                              const std::wstring& programFolderPath,
                              const std::vector<Profile>& profiles, RunReport& report,
                              bool onlyLook) const {
    RemovedFolder removed{programFolder, programFolderPath};
    if (!own_) report.Event("Apps & Features: die eigene Programmdatei ist unbekannt");
    bool remove = RemovalFinished(exitCode);
    auto settle = [&](const EntryList& list, HKEY entry, const std::wstring& shown) {
        if (!StartsNothingAfterwards(entry, own_, removed)) return;
        if (onlyLook) {
            report.ListLine({remove ? "removeEntry" : "stays", shown,
                             (remove ? L"entfernen" : L"bleibt") +
                                 std::wstring(L", Eintrag in Apps & Features: ") + shown,
                             remove ? nullptr : "entryStays"});
            return;
        }
        DWORD error = remove ? vcl::DeleteKeyTree(entry, list.view).Error() : ERROR_SUCCESS;
        if (remove && error == ERROR_SUCCESS)
            report.Event(L"Eintrag in Apps & Features entfernt: " + shown);
        else
            report.Event(
                L"Eintrag in Apps & Features bleibt: " + shown +
                (error ? vcl::Widen(vcl::Format(" (Fehler %lu)", error)) : std::wstring()));
    };
    ForEachEntry(EveryEntryList(profiles),
                 [&settle](const EntryList& list, HKEY entry, const std::wstring& shown) {
                     settle(list, entry, shown);
                 });
}

std::vector<std::wstring> AppsEntries::ProgramsIn(const vcl::HeldFolder& folder) {
    std::vector<std::wstring> names;
    ForEachEntry(EveryEntryList({}), [&](const EntryList&, HKEY entry, const std::wstring&) {
        for (const std::wstring& program : ProgramsOf(entry)) {
            std::optional<LocalFile> located = LocateLocalFile(program);
            if (!located || !located->folder.IsSame(folder)) continue;
            DWORD attributes = folder.EntryAttributes(located->name);
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            auto known = [&](const std::wstring& name) {
                return vcl::SameText(name, located->name);
            };
            if (std::none_of(names.begin(), names.end(), known))
                names.push_back(std::move(located->name));
        }
    });
    return names;
}
