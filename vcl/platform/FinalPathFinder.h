// The final paths of folders named by text, found with as few opens as their text allows.
#pragma once

#include "Folder.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vcl {

// The final paths of many folders named by text, each found with as few opens as its text
// allows. A part of a path whose attributes show no link, junction or mount point, and whose
// name is ASCII and cannot be a short name or a stream (no "~" or ":"), is reached as written:
// its final path is its parent's with its name. Only a drive's root and the parts that may lead
// elsewhere are opened. Each part's answer is kept, so that the folders of one way (a profile and
// the folders in it) ask for it once. What is asked is the state at the moment of asking, as an
// open would see it. A path on another drive than the Windows folder's is opened whole: Wine maps
// drives into folders of one another without a mount point on the way (drive Z: holds the whole
// host, drive C: among it).
class FinalPathFinder {
public:
    // The final path of the folder that a full path on a drive ("C:\...", also in the "\\?\"
    // form) names, links followed, without a trailing backslash ("C:\A\B"; a drive's root is
    // "C:"); empty when it names no folder that exists, or is no such path.
    std::wstring Find(const std::wstring& path);
    // The same for a path that a user's registry or environment names, without following any
    // link: empty when a part of it is a link, a junction or a mount point (which could lead
    // anywhere, a server included), when it lies on a network drive, or names no folder. A part
    // that must be opened is opened as itself for its attributes alone. Each drive is walked part
    // by part; what callers taught the finder of a way (Reached, and what Find resolved of the
    // system's own values) is taken as it is.
    std::wstring FindWithoutLinks(const std::wstring& path);
    // What a caller has learnt from folders it holds, so that nothing is asked twice: the final
    // path of the folder that a path reached, and of each folder on a way below it that was
    // reached through real folders only (none a link, junction or mount point), which is that
    // final path and the way.
    void Reached(const std::wstring& path, const std::wstring& finalPath,
                 std::wstring_view relativePath = {});
    // The entries of a folder (by its final path) as one listing gave them: their attributes are
    // taken from there instead of being asked for each name.
    void Listed(const std::wstring& finalPath, const std::vector<FolderEntry>& entries);

private:
    // A folder's entries by their names with ASCII letters in upper case; used only where every
    // name is ASCII, since then no two names that the file system takes for one compare apart.
    // Where two entries have one such name, neither is taken.
    using Listing = std::unordered_map<std::wstring, std::optional<DWORD>>;

    enum class Links { Followed, Refused };
    // For a full path without a trailing backslash, as Find, or as FindWithoutLinks.
    std::wstring Resolve(const std::wstring& path, Links links);
    std::wstring ResolvePart(const std::wstring& path, Links links);
    // The attributes of the entry called name of the folder (its final path), as
    // GetFileAttributes gives them.
    DWORD AttributesOfEntry(const std::wstring& folder, const std::wstring& name) const;
    // Whether the drive of a full path on a drive is a network drive, or none the system knows:
    // opening anything there would connect to a server. Asked once a drive: each answer costs
    // Wine a request to its mount manager, another process.
    bool OnANetworkDrive(const std::wstring& path);

    // What each path met has given, by its exact text.
    std::unordered_map<std::wstring, std::wstring> known_;
    // What each path met without following links has given.
    std::unordered_map<std::wstring, std::wstring> unlinked_;
    // The listings given, by the folders' final paths.
    std::unordered_map<std::wstring, Listing> listings_;
    // Whether each drive met, by its letter in upper case, is a network drive or unknown.
    std::unordered_map<wchar_t, bool> networkDrives_;
};

} // namespace vcl
