#include "AppsEntries.h"

#include "FolderGuard.h"
#include "Profiles.h"
#include "RunningPrograms.h"

#include "vcl/platform/CommandLine.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Registry.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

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

// The file that a full path on a local drive names, reached from the drive's root through
// folders that are no link or junction, and opened as itself: a user's hive may name a path
// whose links would make this account open a share wherever the user chooses. Nothing for any
// other path.
std::optional<vcl::FileIdentity> IdentityOfLocalFile(const std::wstring& path) {
    if (!IsLocalFolderPath(path)) return {};
    std::wstring full = vcl::FullPathName(path);
    std::wstring name = vcl::ExtractFileName(full);
    if (!IsLocalFolderPath(full) || !vcl::IsPlainName(name)) return {};
    std::wstring folder = vcl::ExtractFileDir(full);
    vcl::HeldFolder held = vcl::HeldFolder::Open(full.substr(0, 3))
                               .Descendant(folder.size() > 3 ? folder.substr(3) : std::wstring());
    vcl::FileIdentity identity = held ? held.EntryIdentity(name) : vcl::FileIdentity{};
    if (identity == vcl::FileIdentity{}) return {};
    return identity;
}

bool StartsFile(HKEY entry, const vcl::FileIdentity& file) {
    for (const wchar_t* value : kCommandValues) {
        std::wstring commandLine;
        try {
            commandLine = vcl::ReadWideString(entry, value);
        } catch (const vcl::ERegistryException&) {
            continue;
        }
        if (IdentityOfLocalFile(vcl::ProgramOfCommandLine(commandLine)) == file) return true;
    }
    return false;
}

// Each entry that starts the file, held as itself, with how the log names it.
template <class Visit>
void ForEachEntryStarting(const vcl::FileIdentity& file, const std::vector<Profile>& profiles,
                          Visit visit) {
    for (const EntryList& list : EveryEntryList(profiles)) {
        vcl::Result<vcl::UniqueKey> listKey =
            vcl::OpenKeyAsItself(list.root, vcl::Widen(list.key), KEY_READ | list.view);
        if (!listKey) continue;
        for (const std::wstring& name : vcl::KeyNames(listKey->get())) {
            vcl::Result<vcl::UniqueKey> entry =
                vcl::OpenKeyAsItself(listKey->get(), name, KEY_READ | list.view);
            if (!entry || !StartsFile(entry->get(), file)) continue;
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

void AppsEntries::SettleAfter(int exitCode, const std::vector<Profile>& profiles,
                              RunReport& report) const {
    if (!own_) {
        report.Event("Apps & Features: die eigene Programmdatei ist unbekannt, Einträge bleiben");
        return;
    }
    bool remove = exitCode == kExitSuccess || exitCode == kExitRestartNeeded;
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

std::vector<std::wstring> AppsEntries::Names(const std::vector<Profile>& profiles) const {
    std::vector<std::wstring> names;
    if (own_)
        ForEachEntryStarting(
            *own_, profiles,
            [&](const EntryList&, HKEY, const std::wstring& shown) { names.push_back(shown); });
    return names;
}
