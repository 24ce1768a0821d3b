// Which folders the removal may empty. Both folders come from values that others can shape: an
// installer that let the user pick "C:\", a damaged value, or a link laid in the way is all it
// takes to name a folder of the system or of a user. The decision is made on the folder that is
// held open, by its identity, so that no other spelling of the same folder gets past it.
#pragma once

#include "Profiles.h"
#include "SystemFolderLists.h"

#include "vcl/platform/FinalPathFinder.h"
#include "vcl/platform/Folder.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Verdict {
    Usable,
    Missing,            // nothing to hold: not a full path, or it could not be opened
    Root,               // a drive's or a share's root
    InsideSystemFolder, // the Windows folder or another folder of the system, or inside one
    Protected,          // a protected folder, or one that holds one
    NotJudged,          // its place could not be made out: refused all the same
};

// The folders that are never emptied. Each is known by its final path, the one name that the
// system gives a folder on a drive whatever way reached it; a folder judged through a share, or
// a list that a share's path resolved into, is judged by identity (volume and file number).
class ProtectedFolders {
public:
    // This system's: the Windows folder and the system's folders of every volume (nothing inside
    // them), every volume's root wherever it is mounted; Program Files and Common Files in both
    // views; ProgramData, the Users folder, every profile of the profile list, the Public profile
    // and its folders; the shell folders of the user and of every listed profile (Desktop,
    // Documents, Downloads, AppData, Start Menu, Programs...) and of all users; the user's
    // temporary folder. The profiles are those of the list as the run has read them, and the
    // finder holds what it has learnt of their folders.
    static ProtectedFolders OfThisSystem(const std::vector<Profile>& profiles,
                                         vcl::FinalPathFinder finder = {});

    // Nothing inside the folders of the first list may be emptied; the folders of the second,
    // and every folder that holds one of them, may not be emptied themselves; the roots are
    // volumes' roots wherever they are mounted; a folder directly in one of the homes may be
    // emptied although a folder of the first list holds it (the all-users start menu's groups
    // lie in ProgramData\Microsoft). A folder that does not exist protects nothing; a first list
    // of which none exists protects everything. A folder of the second list that is not on a
    // drive of this machine (\\server\share...) is never opened: the users' own hives name such
    // places, and opening one would make this account connect wherever a user chooses. It is
    // protected by its path's text alone. The final paths are found here, opening only what
    // the texts do not tell (see vcl::FinalPathFinder).
    // The users' folders (their profiles' default places, their shell folders, the running
    // account's environment) are in the users' hands: each is followed through no link, since a
    // link could lead anywhere, a server included. What they name protects only what is theirs:
    // a folder that no one but the administrators may change (the program folder in Program
    // Files, the all-users group) is never made a user's folder by her naming it.
    ProtectedFolders(const std::vector<std::wstring>& noneInside,
                     const std::vector<std::wstring>& noneHolding,
                     const std::vector<std::wstring>& roots = {},
                     const std::vector<std::wstring>& homes = {}, const UsersFolders& users = {},
                     vcl::FinalPathFinder finder = {});

    // The decision on a folder held open.
    Verdict Judge(const vcl::HeldFolder& folder) const;

private:
    // The lists' folders by identity, each folder of the second list with every folder on its
    // way up.
    struct Identities {
        std::vector<vcl::FileIdentity> noneInside, noneHolding, roots, homes, usersNamed;
    };

    Verdict JudgeByPath(const vcl::HeldFolder& folder, const std::wstring& finalPath) const;
    Verdict JudgeByIdentity(const vcl::HeldFolder& folder, const std::wstring& finalPath) const;
    // Found at the first folder that only identities can judge, and kept.
    const Identities& IdentitiesOfTheFolders() const;
    // Whether a protected path known only by its text is the folder or lies in it.
    bool HoldsByText(const std::wstring& finalPath) const;

    // The final paths of the folders that exist, without trailing backslashes.
    std::vector<std::wstring> noneInside_;
    std::vector<std::wstring> noneHolding_;
    // The folders that users name, by final paths.
    std::vector<std::wstring> usersNamed_;
    std::vector<std::wstring> roots_;
    std::vector<std::wstring> homes_;
    std::vector<std::wstring> byText_;
    bool complete_ = false;
    // Whether every final path is on a drive: only then does a folder's final path on a drive
    // tell by its text alone whether it is one of them or holds one.
    bool allOnDrives_ = true;
    mutable std::optional<Identities> identities_;
};

// Why a folder may or may not be emptied, in words for a log.
const char* Describe(Verdict verdict);

// A full path to a folder: "C:\..." or "\\server\share\..." (also "\\?\" and "\\.\" forms). A
// relative path would mean whatever folder happens to be current.
bool IsFullFolderPath(std::wstring_view path);

// A full path on a drive of this machine ("C:\..."): nothing that opening it could make this
// account connect to another machine.
bool IsLocalFolderPath(std::wstring_view path);

// Whether the folder held open is the one that the path names with no link or junction at any
// step from the volume's root: the system's final path of the folder is the path itself, case,
// 8.3 names and "\\?\" forms aside. Whoever may write a folder on the way could otherwise swap
// a part of it for a junction and choose what is emptied.
bool ReachedWithoutLinks(const vcl::HeldFolder& folder, const std::wstring& path);
// The same for the folder's final path, asked of it already.
bool ReachedWithoutLinks(const std::wstring& finalPath, const std::wstring& path);

// Whether the folder held open is a drive's or a share's root.
bool IsRootFolder(const vcl::HeldFolder& folder);
