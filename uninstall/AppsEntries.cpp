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

// The file opened as itself: a link of that name is no program of the entry.
bool StartsFile(HKEY entry, const vcl::FileIdentity& file) {
    for (const std::wstring& program : ProgramsOf(entry)) {
        std::optional<LocalFile> located = LocateLocalFile(program);
        if (located && located->folder.EntryIdentity(located->name) == file) return true;
    }
    return false;
}

// Visits an entry held as itself, in its list, with how the log names it.
using EntryVisit = vcl::Callback<void(const EntryList&, HKEY, const std::wstring&)>;

// Each entry of every list.
void ForEachEntry(const std::vector<Profile>& profiles, EntryVisit visit) {
    for (const EntryList& list : EveryEntryList(profiles)) {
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

// Each entry that starts the file.
void ForEachEntryStarting(const vcl::FileIdentity& file, const std::vector<Profile>& profiles,
                          EntryVisit visit) {
    ForEachEntry(profiles, [&](const EntryList& list, HKEY entry, const std::wstring& shown) {
        if (StartsFile(entry, file)) visit(list, entry, shown);
    });
}

} // namespace

AppsEntries AppsEntries::OfThisProgram() {
    AppsEntries entries;
    if (OwnProgramFile() != vcl::FileIdentity{}) entries.own_ = OwnProgramFile();
    return entries;
}

void AppsEntries::SettleAfter(int exitCode, const std::vector<Profile>& profiles,
                              RunReport& report) const {
    if (!own_) {
        report.Event("Apps & Features: die eigene Programmdatei ist unbekannt, Einträge bleiben");
        return;
    }
    bool remove = RemovalFinished(exitCode);
    ForEachEntryStarting(
        *own_, profiles, [&](const EntryList& list, HKEY entry, const std::wstring& shown) {
            DWORD error = remove ? vcl::DeleteKeyTree(entry, list.view).Error() : ERROR_SUCCESS;
            if (remove && error == ERROR_SUCCESS)
                report.Event(L"Eintrag in Apps & Features entfernt: " + shown);
            else
                report.Event(
                    L"Eintrag in Apps & Features bleibt: " + shown +
                    (error ? vcl::Widen(vcl::Format(" (Fehler %lu)", error)) : std::wstring()));
        });
}

std::vector<std::wstring> AppsEntries::ProgramsIn(const vcl::HeldFolder& folder,
                                                  const std::vector<Profile>& profiles) {
    std::vector<std::wstring> names;
    ForEachEntry(profiles, [&](const EntryList&, HKEY entry, const std::wstring&) {
        for (const std::wstring& program : ProgramsOf(entry)) {
            std::optional<LocalFile> located = LocateLocalFile(program);
            if (!located || !located->folder.IsSame(folder) ||
                folder.EntryIdentity(located->name) == vcl::FileIdentity{})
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

std::vector<std::wstring> AppsEntries::Names(const std::vector<Profile>& profiles) const {
    std::vector<std::wstring> names;
    if (own_)
        ForEachEntryStarting(
            *own_, profiles,
            [&](const EntryList&, HKEY, const std::wstring& shown) { names.push_back(shown); });
    return names;
}
