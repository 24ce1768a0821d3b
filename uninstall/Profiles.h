// The users' profiles that the system lists, and where a profile keeps its shell folders. The
// uninstaller often runs as another account than the one that installed the product (the system
// account of a deployment tool, an administrator who was asked for his password): the product's
// traces and the folders to protect lie in every profile, not only in the running account's.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Where the shell keeps a user's folders, below a user's key or the machine's.
inline constexpr const char* kUserShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

struct Profile {
    std::wstring sid;
    // Its folder as the profile list names it, the variables put in; empty when none is named.
    std::wstring folder;
    // Whether its registry hive is loaded (below HKEY_USERS) as the list is read.
    bool hiveLoaded = false;
    // The values of its "User Shell Folders" as stored (name, text), while its hive is loaded;
    // none otherwise.
    std::vector<std::pair<std::wstring, std::wstring>> shellFolders;
};

// Every profile of the system's profile list, each read once: its entry, and its hive's shell
// folders while the hive is loaded. Hives that are not loaded stay so.
std::vector<Profile> ListedProfiles();

// The folders the profile list names besides the profiles: ProfilesDirectory, ProgramData,
// Public and Default.
std::vector<std::wstring> ProfileListFolders();
// One of them by its value name ("ProgramData"...).
std::wstring ProfileListFolder(const wchar_t* name);

// Where the profile keeps a shell folder (a value name of "User Shell Folders", such as
// "Programs"): while the profile's registry hive is loaded, its own value, the profile's folder
// put in for %USERPROFILE%; otherwise, or without such a value, the default place below the
// profile's folder. Empty when the profile names no folder.
std::wstring ProfileShellFolder(const Profile& profile, const wchar_t* name,
                                const wchar_t* defaultPlace);

// Where the shell keeps the profile's folders by default (Desktop, Documents, Downloads,
// AppData, Start Menu...), below the profile's folder.
std::vector<std::wstring> ProfileDefaultPlaces(const Profile& profile);
// The places that the "User Shell Folders" of the profile's hive name, while it is loaded.
std::vector<std::wstring> ProfileNamedFolders(const Profile& profile);

// A shell folder of all users (a value name of the machine's "User Shell Folders", such as
// "Common Programs"), or of its older "Shell Folders" where the first has none; empty when
// neither names one.
std::wstring AllUsersShellFolder(const wchar_t* name);
