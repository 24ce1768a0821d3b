// Where this system keeps its folders, as lists of paths read from the volumes, the registry,
// the environment and the profile list: what the folder guard protects, and what it knows by
// identity.
#pragma once

#include "Profiles.h"

#include <string>
#include <vector>

// Where each volume is mounted: its drive letter's root, and every folder of another volume that
// it is mounted in ("C:\Daten\" as the root of a second disk).
std::vector<std::wstring> VolumeMountPaths();

// Folders of the system in which nothing may be emptied: besides the Windows folder, Windows
// Installer's rollback folder and the system's own folders of every volume (their roots given),
// the system's data in ProgramData and the store's programs.
std::vector<std::wstring> SystemFoldersNothingInside(const std::vector<std::wstring>& roots);

// Folders that may not be emptied themselves, as the system names them: Program Files and Common
// Files in both views, the Windows folder, the profile list's folders and every listed profile,
// and the shell folders of all users.
std::vector<std::wstring> SystemFoldersNotToEmpty(const std::vector<Profile>& profiles);

// Folders that may not be emptied themselves, in the users' hands.
struct UsersFolders {
    // Where the shell keeps the folders of every listed profile by default, and the folders that
    // the running account's environment names (its profile, its temporary folder...).
    std::vector<std::wstring> places;
    // What the users' registries name: the shell folders of the profiles' hives and of the
    // running account.
    std::vector<std::wstring> named;
};
UsersFolders UsersFoldersNotToEmpty(const std::vector<Profile>& profiles);
