/*
 * Reads the system's profile list and turns it into folder paths, for a single profile or for all
 * users. ListedProfiles takes a snapshot: it notes which hives are loaded, then copies each
 * profile's folder and shell folder values into a Profile. The functions that take a Profile work
 * from that copy and open no registry key, so they answer for the moment of the listing. The
 * values stay unexpanded in it, since their variables can only be resolved together with the
 * profile's folder.
 */
#include "Profiles.h"

#include "vcl/platform/Paths.h"
#include "vcl/platform/Registry.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/SystemFolders.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The variables of a profile's own folders, and where they lie in a profile whose hive names
// them so ("Programs" is "%APPDATA%\Microsoft\Windows\Start Menu\Programs" on Windows).
constexpr std::pair<std::wstring_view, const wchar_t*> kProfileVariables[] = {
    {L"%USERPROFILE%", L""},
    {L"%APPDATA%", L"\\AppData\\Roaming"},
    {L"%LOCALAPPDATA%", L"\\AppData\\Local"}};

// A value of another user's hive: its profile's variables are that user's, not the running
// account's; the machine's variables (%SystemRoot%...) are everyone's.
std::wstring ExpandedForProfile(std::wstring text, const std::wstring& profileFolder) {
    // Only a variable at the very start of the text is replaced, whatever its letter case, and at
    // most one. With the folder C:\Users\x, %appdata%\Microsoft becomes
    // C:\Users\x\AppData\Roaming\Microsoft.
    for (const auto& [variable, place] : kProfileVariables)
        if (text.size() >= variable.size() &&
            vcl::SameText(std::wstring_view(text).substr(0, variable.size()), variable)) {
            // What follows the folder brings its own backslash, so one left at the folder's end
            // would be doubled.
            text.replace(0, variable.size(), vcl::ExcludeTrailingBackslash(profileFolder) + place);
            break;
        }
    // Has to come after the replacement: expanded first, %USERPROFILE% would become the folder of
    // the account running the uninstaller.
    return vcl::ExpandEnvironment(text);
}

// Where Windows puts a new profile's folders.
constexpr const wchar_t* kDefaultPlaces[] = {
    L"Desktop",
    L"Documents",
    L"Downloads",
    L"Music",
    L"Pictures",
    L"Videos",
    L"Favorites",
    L"Links",
    L"Saved Games",
    L"Contacts",
    L"Searches",
    L"OneDrive",
    L"AppData",
    L"AppData\\Roaming",
    L"AppData\\Local",
    L"AppData\\LocalLow",
    L"AppData\\Local\\Temp",
    L"AppData\\Local\\Programs",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"};

// The "User Shell Folders" of the profile's hive, while it is loaded: each value as stored.
std::vector<std::pair<std::wstring, std::wstring>> LoadedShellFolders(const std::wstring& sid) {
    vcl::TRegistry hive(KEY_READ);
    hive.SetRootKey(HKEY_USERS);
    std::vector<std::pair<std::wstring, std::wstring>> values;
    // A hive unloaded since the names were read, or one that cannot be opened, gives no values;
    // ProfileShellFolder then uses the default place.
    if (!hive.OpenKeyReadOnly(vcl::Narrow(sid) + "\\" + kUserShellFoldersKey)) return values;
    for (vcl::TextValue& value : hive.ReadTextValues())
        values.emplace_back(std::move(value.name), std::move(value.text));
    return values;
}

// The profiles whose hives are loaded: few, where the list may hold thousands.
std::vector<std::wstring> LoadedHives() {
    vcl::TRegistry users(KEY_READ);
    users.SetRootKey(HKEY_USERS);
    // The empty path opens HKEY_USERS itself, whose subkeys are the loaded hives, named by SID.
    users.OpenKeyReadOnly("");
    return users.GetKeyNames();
}

bool IsLoaded(const std::wstring& sid, const std::vector<std::wstring>& loaded) {
    // The whole name must match, so the key named after the SID with _Classes appended does not
    // count as the profile's hive.
    return std::any_of(loaded.begin(), loaded.end(),
                       [&](const std::wstring& hive) { return vcl::SameText(hive, sid); });
}

} // namespace

std::vector<Profile> ListedProfiles() {
    std::vector<Profile> profiles;
    std::vector<std::wstring> loaded = LoadedHives();
    vcl::TRegistry list = vcl::MachineKey64(kProfileList);
    for (auto& sid : list.GetKeyNames()) {
        vcl::TRegistry entry =
            vcl::MachineKey64(std::string(kProfileList) + "\\" + vcl::Narrow(sid));
        std::wstring folder = entry.ReadExpandedString(L"ProfileImagePath");
        bool hiveLoaded = IsLoaded(sid, loaded);
        std::vector<std::pair<std::wstring, std::wstring>> shellFolders;
        if (hiveLoaded) shellFolders = LoadedShellFolders(sid);
        // The SID is moved away only here, after the key path, the hive check and the shell folder
        // lookup have used it.
        profiles.push_back(
            {std::move(sid), std::move(folder), hiveLoaded, std::move(shellFolders)});
    }
    return profiles;
}

std::vector<std::wstring> ProfileListFolders() {
    vcl::TRegistry list = vcl::MachineKey64(kProfileList);
    std::vector<std::wstring> folders;
    for (const wchar_t* name : {L"ProfilesDirectory", L"ProgramData", L"Public", L"Default"})
        folders.push_back(list.ReadExpandedString(name));
    return folders;
}

std::wstring ProfileListFolder(const wchar_t* name) {
    return vcl::MachineKey64(kProfileList).ReadExpandedString(name);
}

std::wstring ProfileShellFolder(const Profile& profile, const wchar_t* name,
                                const wchar_t* defaultPlace) {
    if (profile.folder.empty()) return {};
    // An empty value, or one that expands to nothing, is passed over like a missing one, so the
    // search ends at the default place.
    for (const auto& [valueName, value] : profile.shellFolders) {
        std::wstring folder = value.empty() || !vcl::SameText(valueName, name)
                                  ? std::wstring()
                                  : ExpandedForProfile(value, profile.folder);
        if (!folder.empty()) return folder;
    }
    return vcl::JoinPath(profile.folder, defaultPlace);
}

std::vector<std::wstring> ProfileDefaultPlaces(const Profile& profile) {
    std::vector<std::wstring> folders;
    if (profile.folder.empty()) return folders;
    for (const wchar_t* place : kDefaultPlaces)
        folders.push_back(vcl::JoinPath(profile.folder, place));
    return folders;
}

std::vector<std::wstring> ProfileNamedFolders(const Profile& profile) {
    std::vector<std::wstring> folders;
    if (profile.folder.empty()) return folders;
    // An empty value keeps its place as an empty string, so the result matches shellFolders index
    // by index.
    for (const auto& [name, value] : profile.shellFolders)
        folders.push_back(value.empty() ? value : ExpandedForProfile(value, profile.folder));
    return folders;
}

std::wstring AllUsersShellFolder(const wchar_t* name) {
    std::wstring folder = vcl::MachineKey64(kUserShellFoldersKey).ReadExpandedString(name);
    // The older key is also asked when the first holds the value but it reads as empty.
    return folder.empty() ? vcl::MachineKey64(kShellFolders).ReadExpandedString(name) : folder;
}
