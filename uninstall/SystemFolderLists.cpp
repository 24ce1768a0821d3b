/*
 * Collects folder paths from the mounted volumes, the registry, the environment and the profile
 * list, and returns them as plain lists. No state is kept between calls: each call reads its
 * sources anew, except for the profiles and volume roots that the caller passes in. Nothing here
 * checks that a folder exists or drops duplicates, and a source without a value can leave an empty
 * string in some lists, so whoever uses them must cope with both.
 */
#include "SystemFolderLists.h"

#include "Profiles.h"

#include "vcl/platform/Handles.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Registry.h"
#include "vcl/platform/SystemFolders.h"

namespace {

constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Returns one entry per name in the order asked, empty ones included, which is why callers that
// append a subfolder test for empty first.
std::vector<std::wstring> MachineValues(const std::string& key,
                                        std::initializer_list<const wchar_t*> names) {
    vcl::TRegistry registry = vcl::MachineKey64(key);
    std::vector<std::wstring> values;
    for (const wchar_t* name : names)
        values.push_back(registry.ReadExpandedString(name));
    return values;
}

// Every profile of the list: the product may be removed by another account than the user whose
// Documents a damaged value names.
std::vector<std::wstring> ProfileFolders(const std::vector<Profile>& profiles) {
    auto folders = ProfileListFolders();
    for (const Profile& profile : profiles)
        folders.push_back(profile.folder);
    return folders;
}

// Every folder that the shell keeps for the user or for all users (Desktop, Documents,
// Downloads, Music, Pictures, Videos, Favorites, AppData, Start Menu, Programs, Startup...), read
// where the shell keeps them. The shell's own lookup would also write them back into the old
// "Shell Folders" key, which this program only reads.
std::vector<std::wstring> ShellFolders(HKEY root, REGSAM view) {
    // The view matters for the machine's hive: with KEY_WOW64_64KEY a 32-bit process reads the
    // 64-bit keys too, instead of being redirected.
    vcl::TRegistry registry(KEY_READ | view);
    registry.SetRootKey(root);
    std::vector<std::wstring> folders;
    // A key that cannot be opened counts as naming no folders; the other sources still fill the
    // caller's list.
    if (!registry.OpenKeyReadOnly(kUserShellFoldersKey)) return folders;
    // Only REG_EXPAND_SZ is expanded, as in "%USERPROFILE%\Desktop"; in a plain string percent
    // signs are part of the name. The variables are those of this process.
    for (const vcl::TextValue& value : registry.ReadTextValues())
        folders.push_back(value.type == REG_EXPAND_SZ ? vcl::ExpandEnvironment(value.text)
                                                      : value.text);
    return folders;
}

// The user's profile and the folders in it that not every system lists as shell folders.
std::vector<std::wstring> UserFolders() {
    std::wstring profile = vcl::EnvironmentVariable(L"USERPROFILE");
    std::wstring local = vcl::EnvironmentVariable(L"LOCALAPPDATA");
    // The two derived paths stay empty when their base is: "\AppData\LocalLow" alone would mean a
    // folder on whatever drive is current.
    return {profile,
            vcl::EnvironmentVariable(L"APPDATA"),
            local,
            profile.empty() ? L"" : profile + L"\\AppData\\LocalLow",
            local.empty() ? L"" : local + L"\\Programs",
            vcl::EnvironmentVariable(L"PUBLIC"),
            vcl::EnvironmentVariable(L"ALLUSERSPROFILE"),
            vcl::EnvironmentVariable(L"ProgramData"),
            vcl::TempFolder()};
}

} // namespace

std::vector<std::wstring> VolumeMountPaths() {
    std::vector<std::wstring> paths;
    wchar_t volume[MAX_PATH];
    vcl::UniqueFindVolume find(FindFirstVolumeW(volume, MAX_PATH));
    if (!find) return paths;
    do {
        std::wstring names(1024, L'\0');
        DWORD length = 0;
        // In a do-while, continue goes on to the condition, so a volume whose paths cannot be read
        // is passed over and the next one is still fetched.
        if (!GetVolumePathNamesForVolumeNameW(volume, names.data(), DWORD(names.size()), &length))
            continue;
        // The names lie one after another, each ended by a null, with an empty one at the end:
        // "C:\" has length 3, so the next begins 4 characters on. A volume mounted nowhere adds
        // nothing.
        for (const wchar_t* name = names.c_str(); *name; name += wcslen(name) + 1)
            paths.emplace_back(name);
    } while (FindNextVolumeW(find.get(), volume, MAX_PATH));
    return paths;
}

std::vector<std::wstring> SystemFoldersNothingInside(const std::vector<std::wstring>& roots) {
    std::vector<std::wstring> folders{vcl::WindowsFolder()};
    // Each root is paired with each name, so two roots give eight paths.
    for (const std::wstring& root : roots)
        for (const wchar_t* name :
             {L"Config.msi", L"System Volume Information", L"$Recycle.Bin", L"Recovery"})
            folders.push_back(vcl::JoinPath(root, name));
    // The environment comes from whoever started the process and may differ from the profile list,
    // so both are taken; where they agree the path is listed twice.
    for (const std::wstring& data :
         {vcl::EnvironmentVariable(L"ProgramData"), ProfileListFolder(L"ProgramData")})
        if (!data.empty()) folders.push_back(vcl::JoinPath(data, L"Microsoft"));
    for (const std::wstring& programFiles :
         MachineValues(kCurrentVersion, {L"ProgramFilesDir", L"ProgramW6432Dir"}))
        if (!programFiles.empty()) folders.push_back(vcl::JoinPath(programFiles, L"WindowsApps"));
    return folders;
}

std::vector<std::wstring> SystemFoldersNotToEmpty(const std::vector<Profile>& profiles) {
    auto folders = MachineValues(kCurrentVersion,
                                 {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir",
                                  L"CommonFilesDir", L"CommonFilesDir (x86)", L"CommonW6432Dir"});
    // The elements of a braced list are const, so the strings are copied here, not moved.
    for (auto& list : {ProfileFolders(profiles), ShellFolders(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY)})
        folders.insert(folders.end(), list.begin(), list.end());
    folders.push_back(vcl::WindowsFolder());
    return folders;
}

UsersFolders UsersFoldersNotToEmpty(const std::vector<Profile>& profiles) {
    UsersFolders folders{UserFolders(), {}};
    for (const Profile& profile : profiles) {
        for (std::wstring& place : ProfileDefaultPlaces(profile))
            folders.places.push_back(std::move(place));
        for (std::wstring& named : ProfileNamedFolders(profile))
            folders.named.push_back(std::move(named));
    }
    // The running account need not be among the listed profiles, so its own registry is read as
    // well.
    for (std::wstring& own : ShellFolders(HKEY_CURRENT_USER, 0))
        folders.named.push_back(std::move(own));
    return folders;
}
