#include "FolderGuard.h"

#include "SystemFolderLists.h"

#include "vcl/platform/AccessList.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Registry.h"
#include "vcl/platform/SystemFolders.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <algorithm>
#include <unordered_set>

namespace {

using vcl::FileIdentity;

// The length of the root part of a final path, without its backslash: "C:" of "C:\A",
// "\\server\share" of "\\server\share\A"; 0 for a form that has none.
size_t RootLength(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':') return 2;
    if (path.rfind(L"\\\\", 0) != 0) return 0;
    size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2 || server + 1 == path.size()) return 0;
    size_t share = path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share;
}

// The folders that hold a final path, nearest first, down to its root ("C:\",
// "\\server\share\"); none for a root.
std::vector<std::wstring> ParentsOf(const std::wstring& finalPath) {
    std::vector<std::wstring> parents;
    size_t root = RootLength(finalPath);
    std::wstring path = vcl::ExcludeTrailingBackslash(finalPath);
    if (root == 0 || path.size() <= root) return parents;
    for (;;) {
        path.resize(path.find_last_of(L'\\'));
        if (path.size() <= root) {
            parents.push_back(path + L"\\");
            return parents;
        }
        parents.push_back(path);
    }
}

bool IsRootPath(const std::wstring& finalPath) {
    size_t root = RootLength(finalPath);
    return root != 0 && vcl::ExcludeTrailingBackslash(finalPath).size() <= root;
}

bool Contains(const std::vector<FileIdentity>& identities, const FileIdentity& identity) {
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

void AddIdentity(std::vector<FileIdentity>& identities, const FileIdentity& identity) {
    if (!Contains(identities, identity)) identities.push_back(identity);
}

// A final path as kept here, without its trailing backslash, in a form that opens: a root
// gets its backslash back ("C:" alone would be the drive's current folder).
std::wstring Openable(const std::wstring& finalPath) {
    return RootLength(finalPath) == finalPath.size() ? finalPath + L"\\" : finalPath;
}

bool IsOnDrive(const std::wstring& finalPath) {
    return vcl::IsDrivePath(finalPath + L"\\");
}

// The final paths of the folders that exist. The system's own lists may name a folder in any
// form, a share's included: a text that is no full path on a drive is opened.
std::vector<std::wstring> FinalPaths(vcl::FinalPathFinder& finder,
                                     const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> found;
    for (const auto& path : paths) {
        if (path.empty()) continue;
        std::wstring finalPath =
            IsLocalFolderPath(vcl::WithoutLongPrefix(path))
                ? finder.Find(path)
                : vcl::ExcludeTrailingBackslash(vcl::FinalPathOf(path).ValueOr({}));
        if (!finalPath.empty()) found.push_back(std::move(finalPath));
    }
    return found;
}

std::vector<FileIdentity> IdentitiesOf(const std::vector<std::wstring>& finalPaths) {
    std::vector<FileIdentity> identities;
    for (const auto& path : finalPaths) {
        if (auto identity = vcl::IdentityOf(Openable(path))) AddIdentity(identities, *identity);
    }
    return identities;
}

// Each folder and every folder on its way up, which its final path spells out: the drive's root
// holds them all. The folders share their ways (a profile is also the way up to its Documents),
// and each open costs: a folder met before is not opened again, nor the way above it.
std::vector<FileIdentity> IdentitiesWithTheirWays(const std::vector<std::wstring>& finalPaths) {
    std::vector<FileIdentity> identities;
    std::unordered_set<std::wstring> met;
    for (const auto& path : finalPaths) {
        if (!met.insert(path).second) continue;
        if (auto identity = vcl::IdentityOf(Openable(path))) AddIdentity(identities, *identity);
        for (const auto& parent : ParentsOf(path)) {
            if (!met.insert(vcl::ExcludeTrailingBackslash(parent)).second) break;
            if (auto identity = vcl::IdentityOf(parent)) AddIdentity(identities, *identity);
        }
    }
    return identities;
}

// Whether a user's folder protects the folder held: not when only the administrators may
// change it, whatever her registry names.
bool UsersMayChange(const vcl::HeldFolder& folder) {
    return !vcl::OnlyAdministratorsMayChangeFile(folder.Handle(), vcl::Change::Any);
}

bool AnySame(const std::vector<std::wstring>& folders, const std::wstring& path) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::wstring& folder) { return vcl::SameText(folder, path); });
}

} // namespace

const char* Describe(Verdict verdict) {
    switch (verdict) {
    case Verdict::Usable:
        return "darf geleert werden";
    case Verdict::Missing:
        return "kein vollständiger Pfad oder nicht zu öffnen";
    case Verdict::Root:
        return "Wurzel eines Laufwerks oder einer Freigabe";
    case Verdict::InsideSystemFolder:
        return "Windows-Ordner oder ein anderer Ordner des Systems, oder darin";
    case Verdict::Protected:
        return "Ordner des Systems oder eines Benutzers, oder enthält einen";
    case Verdict::NotJudged:
        return "Lage nicht feststellbar";
    }
    return "";
}

bool IsLocalFolderPath(std::wstring_view path) {
    return vcl::IsDrivePath(path);
}

bool IsFullFolderPath(std::wstring_view path) {
    return IsLocalFolderPath(path) || path.starts_with(L"\\\\");
}

bool ReachedWithoutLinks(const vcl::HeldFolder& folder, const std::wstring& path) {
    vcl::Result<std::wstring> reached = folder.FinalPath();
    return reached && ReachedWithoutLinks(*reached, path);
}

bool ReachedWithoutLinks(const std::wstring& finalPath, const std::wstring& path) {
    std::wstring reached = vcl::ExcludeTrailingBackslash(finalPath);
    auto names = [&](const std::wstring& given) {
        return !given.empty() && !reached.empty() &&
               vcl::SameText(vcl::ExcludeTrailingBackslash(given), reached);
    };
    // A full path that is the final path already has no short name to spell out, and spelling
    // them out looks up every part of the path.
    return names(vcl::WithoutLongPrefix(vcl::FullPathName(path))) || names(vcl::LongFullPath(path));
}

bool IsRootFolder(const vcl::HeldFolder& folder) {
    vcl::Result<std::wstring> path = folder.FinalPath();
    return path && IsRootPath(*path);
}

ProtectedFolders ProtectedFolders::OfThisSystem(const std::vector<Profile>& profiles,
                                                vcl::FinalPathFinder finder) {
    auto roots = VolumeMountPaths();
    return ProtectedFolders(SystemFoldersNothingInside(roots), SystemFoldersNotToEmpty(profiles),
                            roots, {AllUsersShellFolder(L"Common Programs")},
                            UsersFoldersNotToEmpty(profiles), std::move(finder));
}

ProtectedFolders::ProtectedFolders(const std::vector<std::wstring>& noneInside,
                                   const std::vector<std::wstring>& noneHolding,
                                   const std::vector<std::wstring>& roots,
                                   const std::vector<std::wstring>& homes,
                                   const UsersFolders& users, vcl::FinalPathFinder finder) {
    noneInside_ = FinalPaths(finder, noneInside);
    complete_ = !noneInside_.empty();
    roots_ = FinalPaths(finder, roots);
    homes_ = FinalPaths(finder, homes);
    std::unordered_set<std::wstring> met;
    for (const auto& path : noneHolding) {
        if (path.empty()) continue;
        std::wstring text = vcl::WithoutLongPrefix(path);
        if (!IsLocalFolderPath(text)) {
            byText_.push_back(vcl::ExcludeTrailingBackslash(text));
            continue;
        }
        std::wstring finalPath = finder.Find(path);
        if (!finalPath.empty() && met.insert(finalPath).second)
            noneHolding_.push_back(std::move(finalPath));
    }
    // After the system's own: what they resolved of a way is taken as it is.
    for (const auto* list : {&users.places, &users.named}) {
        auto& found = list == &users.places ? noneHolding_ : usersNamed_;
        for (const auto& path : *list) {
            if (path.empty()) continue;
            std::wstring text = vcl::WithoutLongPrefix(path);
            if (!IsLocalFolderPath(text)) {
                byText_.push_back(vcl::ExcludeTrailingBackslash(text));
                continue;
            }
            std::wstring finalPath = finder.FindWithoutLinks(path);
            if (!finalPath.empty() && met.insert(finalPath).second)
                found.push_back(std::move(finalPath));
        }
    }
    for (const auto* list : {&noneInside_, &noneHolding_, &usersNamed_, &roots_, &homes_})
        allOnDrives_ = allOnDrives_ && std::all_of(list->begin(), list->end(), IsOnDrive);
}

bool ProtectedFolders::HoldsByText(const std::wstring& finalPath) const {
    std::wstring folder = vcl::ExcludeTrailingBackslash(finalPath);
    return std::any_of(byText_.begin(), byText_.end(),
                       [&](const std::wstring& path) { return vcl::LiesIn(path, folder); });
}

Verdict ProtectedFolders::Judge(const vcl::HeldFolder& folder) const {
    if (!folder) return Verdict::Missing;
    vcl::Result<std::wstring> finalPath = folder.FinalPath();
    if (!complete_ || !finalPath) return Verdict::NotJudged;
    const std::wstring& path = *finalPath;
    if (IsRootPath(path)) return Verdict::Root;
    if (ParentsOf(path).empty()) return Verdict::NotJudged;
    if (allOnDrives_ && vcl::IsDrivePath(path)) return JudgeByPath(folder, path);
    return JudgeByIdentity(folder, path);
}

// A folder on a drive has one final path, whatever way reached it: case, short names, "\\?\"
// forms, links, junctions and mount points on the way are resolved in it, and a volume that has
// a drive letter is named by it wherever else it is mounted. So a folder is one of the lists'
// when its final path is one of theirs, and holds one when theirs lies in its own, as text.
Verdict ProtectedFolders::JudgeByPath(const vcl::HeldFolder& folder,
                                      const std::wstring& finalPath) const {
    std::wstring path = vcl::ExcludeTrailingBackslash(finalPath);
    if (AnySame(roots_, path)) return Verdict::Root;
    bool inHome = AnySame(homes_, vcl::ExcludeTrailingBackslash(ParentsOf(path).front()));
    bool insideSystemFolder =
        std::any_of(noneInside_.begin(), noneInside_.end(), [&](const std::wstring& system) {
            return inHome ? vcl::SameText(path, system) : vcl::LiesIn(path, system);
        });
    if (insideSystemFolder) return Verdict::InsideSystemFolder;
    bool holdsOne = std::any_of(
        noneHolding_.begin(), noneHolding_.end(),
        [&](const std::wstring& protectedPath) { return vcl::LiesIn(protectedPath, path); });
    if (holdsOne || HoldsByText(path)) return Verdict::Protected;
    bool holdsUsers =
        std::any_of(usersNamed_.begin(), usersNamed_.end(),
                    [&](const std::wstring& usersPath) { return vcl::LiesIn(usersPath, path); });
    return holdsUsers && UsersMayChange(folder) ? Verdict::Protected : Verdict::Usable;
}

// A folder that a share reaches (\\localhost\C$\...) has that share's path as its final path:
// only its identity tells which folder it is, and so for every folder of the lists.
Verdict ProtectedFolders::JudgeByIdentity(const vcl::HeldFolder& folder,
                                          const std::wstring& finalPath) const {
    FileIdentity identity = folder.Identity();
    if (identity == FileIdentity{}) return Verdict::NotJudged;
    const Identities& known = IdentitiesOfTheFolders();
    if (Contains(known.roots, identity)) return Verdict::Root;
    if (Contains(known.noneInside, identity)) return Verdict::InsideSystemFolder;
    auto parents = ParentsOf(finalPath);
    for (size_t i = 0; i < parents.size(); ++i) {
        vcl::Result<FileIdentity> parentIdentity = vcl::IdentityOf(parents[i]);
        if (!parentIdentity) return Verdict::NotJudged;
        if (i == 0 && Contains(known.homes, *parentIdentity)) break;
        if (Contains(known.noneInside, *parentIdentity)) return Verdict::InsideSystemFolder;
    }
    if (Contains(known.noneHolding, identity) || HoldsByText(finalPath)) return Verdict::Protected;
    return Contains(known.usersNamed, identity) && UsersMayChange(folder) ? Verdict::Protected
                                                                          : Verdict::Usable;
}

const ProtectedFolders::Identities& ProtectedFolders::IdentitiesOfTheFolders() const {
    if (!identities_)
        identities_ = Identities{IdentitiesOf(noneInside_), IdentitiesWithTheirWays(noneHolding_),
                                 IdentitiesOf(roots_), IdentitiesOf(homes_),
                                 IdentitiesWithTheirWays(usersNamed_)};
    return *identities_;
}
