#include "Profiles.h"

#include "vcl/Paths.h"
#include "vcl/Registry.h"

#include <windows.h>

namespace {

constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr const char* kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::wstring_view kUserProfileVariable = L"%USERPROFILE%";

// The machine's keys in the 64-bit view: a 32-bit program would not see them all otherwise.
vcl::TRegistry MachineKey(const std::string& key) {
    vcl::TRegistry registry(KEY_READ | KEY_WOW64_64KEY);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    registry.OpenKeyReadOnly(key);
    return registry;
}

// A value of another user's hive: %USERPROFILE% is that user's profile, not the running
// account's; the machine's variables (%SystemRoot%...) are everyone's.
std::wstring ExpandedForProfile(std::wstring text, const std::wstring& profileFolder) {
    if (text.size() >= kUserProfileVariable.size() &&
        vcl::SameText(std::wstring_view(text).substr(0, kUserProfileVariable.size()),
                      kUserProfileVariable))
        text.replace(0, kUserProfileVariable.size(), profileFolder);
    return vcl::GrownText([&](wchar_t* buffer, DWORD size) {
        DWORD length = ExpandEnvironmentStringsW(text.c_str(), buffer, size);
        // The count includes the terminating NUL.
        return length == 0 ? 0 : length - 1 < size ? length - 1 : length;
    });
}

} // namespace

std::vector<Profile> ListedProfiles() {
    std::vector<Profile> profiles;
    vcl::TRegistry list = MachineKey(kProfileList);
    for (const auto& sid : list.GetKeyNames()) {
        vcl::TRegistry entry = MachineKey(std::string(kProfileList) + "\\" + vcl::Narrow(sid));
        profiles.push_back({sid, entry.ReadExpandedString(L"ProfileImagePath")});
    }
    return profiles;
}

std::vector<std::wstring> ProfileListFolders() {
    vcl::TRegistry list = MachineKey(kProfileList);
    std::vector<std::wstring> folders;
    for (const wchar_t* name : {L"ProfilesDirectory", L"ProgramData", L"Public", L"Default"})
        folders.push_back(list.ReadExpandedString(name));
    return folders;
}

std::wstring ProfileShellFolder(const Profile& profile, const wchar_t* name,
                                const wchar_t* defaultPlace) {
    if (profile.folder.empty()) return {};
    vcl::TRegistry hive(KEY_READ);
    hive.SetRootKey(HKEY_USERS);
    if (hive.OpenKeyReadOnly(vcl::Narrow(profile.sid) + "\\" + kUserShellFolders)) {
        std::wstring value;
        try {
            value = hive.ReadWideString(name);
        } catch (const vcl::ERegistryException&) {
        }
        if (!value.empty()) return ExpandedForProfile(value, profile.folder);
    }
    return vcl::ExcludeTrailingBackslash(profile.folder) + L"\\" + defaultPlace;
}

std::wstring AllUsersShellFolder(const wchar_t* name) {
    std::wstring folder = MachineKey(kUserShellFolders).ReadExpandedString(name);
    return folder.empty() ? MachineKey(kShellFolders).ReadExpandedString(name) : folder;
}
