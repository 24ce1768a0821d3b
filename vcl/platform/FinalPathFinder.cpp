#include "FinalPathFinder.h"

#include "Paths.h"
#include "SystemFolders.h"

#include <algorithm>

namespace vcl {

namespace {

bool IsAscii(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; });
}

// Whether the name of a part of a path may name something other than the entry of that name
// as written: a short name ("PROGRA~1"), a stream ("A::$INDEX_ALLOCATION" is the folder A).
// Beyond ASCII, how the file system compares letters regardless of case is the volume's own, as
// it was when the volume was made: only the name it gives the entry compares as text.
bool MayNameAnotherEntry(std::wstring_view name) {
    return name.find_first_of(L"~:") != std::wstring_view::npos || !IsAscii(name);
}

std::wstring AsciiUpperCase(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
    return text;
}

// The full path without its trailing backslash, on a drive; empty for anything else.
std::wstring DrivePathText(const std::wstring& path) {
    std::wstring full = FullPathName(WithoutLongPrefix(path));
    return IsDrivePath(full) ? ExcludeTrailingBackslash(full) : std::wstring();
}

// The final path of the folder, opened, without a trailing backslash; empty when it is none.
std::wstring OpenedFinalPath(const std::wstring& path) {
    auto folder = HeldFolder::Open(path);
    Result<std::wstring> finalPath = folder.FinalPath();
    return finalPath ? ExcludeTrailingBackslash(*finalPath) : std::wstring();
}

// Whether the path lies on the drive of the Windows folder.
bool OnTheWindowsDrive(const std::wstring& path) {
    static const std::wstring windows = WindowsFolder();
    return !windows.empty() && (path[0] & ~0x20) == (windows[0] & ~0x20);
}

// The final path of the entry itself, without a trailing backslash; empty when it is a link or
// no folder.
std::wstring EntryFinalPath(const std::wstring& path) {
    Result<std::wstring> found = FinalPathOfEntry(path);
    return found ? ExcludeTrailingBackslash(*found) : std::wstring();
}

} // namespace

bool FinalPathFinder::OnANetworkDrive(const std::wstring& path) {
    wchar_t letter = wchar_t(path[0] & ~0x20);
    if (auto known = networkDrives_.find(letter); known != networkDrives_.end())
        return known->second;
    std::wstring root = path.substr(0, 2) + L"\\";
    UINT type = GetDriveTypeW(root.c_str());
    bool network = type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN;
    networkDrives_.emplace(letter, network);
    return network;
}

std::wstring FinalPathFinder::FindWithoutLinks(const std::wstring& path) {
    std::wstring text = DrivePathText(path);
    if (text.empty() || OnANetworkDrive(text)) return {};
    return Resolve(text, Links::Refused);
}

std::wstring FinalPathFinder::Find(const std::wstring& path) {
    std::wstring text = DrivePathText(path);
    if (text.empty()) return text;
    return OnTheWindowsDrive(text) ? Resolve(text, Links::Followed) : OpenedFinalPath(text + L"\\");
}

void FinalPathFinder::Reached(const std::wstring& path, const std::wstring& finalPath,
                              std::wstring_view relativePath) {
    std::wstring text = DrivePathText(path);
    std::wstring reached = ExcludeTrailingBackslash(finalPath);
    if (text.empty() || reached.empty()) return;
    known_[text] = reached;
    for (size_t start = 0; start < relativePath.size();) {
        size_t end = std::min(relativePath.find(L'\\', start), relativePath.size());
        std::wstring_view part = relativePath.substr(start, end - start);
        // Names beyond ASCII are known by the system's spelling only (see MayNameAnotherEntry).
        if (!IsAscii(part)) return;
        text.append(L"\\").append(part);
        reached.append(L"\\").append(part);
        known_[text] = reached;
        start = end + 1;
    }
}

void FinalPathFinder::Listed(const std::wstring& finalPath,
                             const std::vector<FolderEntry>& entries) {
    // A folder lists "." at least, unless it is a drive's root: one that lists nothing may not
    // have been listed at all.
    bool usable = !entries.empty() &&
                  std::all_of(entries.begin(), entries.end(),
                              [](const FolderEntry& entry) { return IsAscii(entry.name); });
    if (!usable || finalPath.empty()) return;
    Listing& listing = listings_[ExcludeTrailingBackslash(finalPath)];
    for (const FolderEntry& entry : entries) {
        if (entry.IsSelfOrParent()) continue;
        auto [named, first] = listing.try_emplace(AsciiUpperCase(entry.name), entry.attributes);
        if (!first) named->second.reset();
    }
}

std::wstring FinalPathFinder::Resolve(const std::wstring& path, Links links) {
    // What the system's own paths resolved of a way is taken as it is.
    if (auto known = known_.find(path); known != known_.end()) return known->second;
    auto& met = links == Links::Followed ? known_ : unlinked_;
    if (auto found = met.find(path); found != met.end()) return found->second;
    std::wstring found = ResolvePart(path, links);
    met.emplace(path, found);
    return found;
}

std::wstring FinalPathFinder::ResolvePart(const std::wstring& path, Links links) {
    size_t slash = path.find_last_of(L'\\');
    // A drive letter may stand for a folder elsewhere (subst, a share): its root is opened.
    if (slash == std::wstring::npos) return OpenedFinalPath(path + L"\\");
    std::wstring parent = Resolve(path.substr(0, slash), links);
    if (parent.empty()) return {};
    std::wstring name = path.substr(slash + 1);
    std::wstring reached = parent + L"\\" + name;
    bool follow = links == Links::Followed;
    if (MayNameAnotherEntry(name))
        return follow ? OpenedFinalPath(reached) : EntryFinalPath(reached);
    // The attributes of the part itself: a link, junction or mount point shows as one here.
    DWORD attributes = AttributesOfEntry(parent, name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return follow ? OpenedFinalPath(reached) : L"";
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? reached : std::wstring();
}

DWORD FinalPathFinder::AttributesOfEntry(const std::wstring& folder,
                                         const std::wstring& name) const {
    auto listing = listings_.find(folder);
    if (listing != listings_.end()) {
        auto entry = listing->second.find(AsciiUpperCase(name));
        if (entry == listing->second.end()) return INVALID_FILE_ATTRIBUTES;
        if (entry->second) return *entry->second;
    }
    return GetFileAttributesW(ExtendedLengthPath(JoinPath(folder, name)).c_str());
}

} // namespace vcl
