// Which folders the removal may empty. Both folders come from values that others can shape: an
// installer that let the user pick "C:\", a damaged value, or a link laid in the way is all it
// takes to name a folder of the system or of a user. The decision is made on the folder that is
// held open, by its identity, so that no other spelling of the same folder gets past it.
#pragma once

#include "vcl/platform/Folder.h"

#include <string>
#include <vector>

enum class Verdict {
    Usable,
    Missing,       // nothing to hold: not a full path, or it could not be opened
    Root,          // a drive's or a share's root
    InsideWindows, // the Windows folder or a folder inside it
    Protected,     // a protected folder, or one that holds one
    NotJudged,     // its place could not be made out: refused all the same
};

// The folders that are never emptied, each known by its identity.
class ProtectedFolders {
public:
    // This system's: the Windows folder; Program Files and Common Files in both views;
    // ProgramData, the Users folder, every profile of the profile list, the Public profile and
    // its folders; the shell folders of the user (Desktop, Documents, Downloads, AppData, Start
    // Menu, Programs...) and of all users; the user's temporary folder.
    static ProtectedFolders OfThisSystem();

    // Nothing inside the folders of the first list may be emptied; the folders of the second,
    // and every folder that holds one of them, may not be emptied themselves. A folder that
    // does not exist protects nothing; a first list of which none exists protects everything.
    ProtectedFolders(const std::vector<std::wstring>& noneInside,
                     const std::vector<std::wstring>& noneHolding);

    // The decision on a folder held open.
    Verdict Judge(const vcl::HeldFolder& folder) const;

private:
    std::vector<vcl::FileIdentity> noneInside_;
    std::vector<vcl::FileIdentity> noneHolding_;
    bool complete_ = false;
};

// Why a folder may or may not be emptied, in words for a log.
const char* Describe(Verdict verdict);

// A full path to a folder: "C:\..." or "\\server\share\..." (also "\\?\" and "\\.\" forms). A
// relative path would mean whatever folder happens to be current.
bool IsFullFolderPath(const std::string& path);

// Whether the folder held open is a drive's or a share's root.
bool IsRootFolder(const vcl::HeldFolder& folder);
