/*
 * Creates folders under unguessable names with a restricted access list, and judges folders
 * already held open by where they really lie. Both checks start from the final path the system
 * reports for the handle, not from the path a caller used. Their failure answers differ so that
 * each errs on the side of caution: an unknown path counts as changeable by others, and as lying
 * in a profile.
 */
#include "AdminFolder.h"

#include "FolderGuard.h"
#include "Profiles.h"

#include "vcl/platform/AccessList.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Random.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <algorithm>

namespace {

// The system, the Administrators and the folder's owner, nobody else, and nothing inherited
// from the parent.
constexpr const wchar_t* kAdminOnlyAccess = L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr int kAttempts = 100;

} // namespace

std::wstring MakeAdminOnlyFolder(const std::wstring& parent, const std::wstring& prefix) {
    if (parent.empty()) return {};
    vcl::AccessList access(kAdminOnlyAccess);
    if (!access) return {};
    std::wstring base = vcl::JoinPath(parent, prefix);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::wstring name = vcl::RandomHexDigits(16);
        if (name.empty()) return {};
        std::wstring folder = base + name;
        if (CreateDirectoryW(folder.c_str(), access.Attributes())) return folder;
        // Only a name already taken is worth another draw; any other error ends the attempts at
        // once. Success proves the folder is new, since CreateDirectoryW fails on an existing one.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

bool OnlyAdministratorsCanChangeTheWay(const vcl::HeldFolder& folder) {
    vcl::Result<std::wstring> finalPath = folder.FinalPath();
    if (!finalPath) return false;
    std::wstring path = vcl::ExcludeTrailingBackslash(*finalPath);
    if (!IsLocalFolderPath(path + L"\\")) return false;
    vcl::HeldFolder step = vcl::HeldFolder::Open(path.substr(0, 3));
    // Users may add folders of their own to a volume's root; renaming another's is what counts.
    if (!step || !vcl::OnlyAdministratorsMayChangeFile(step.Handle(), vcl::Change::OfEntries))
        return false;
    // For C:\Program Files\App, start 3 and end 16 give "Program Files", then 17 and 20 give
    // "App"; start becomes 21 and the loop ends.
    for (size_t start = 3; start < path.size();) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        step = step.Child(std::wstring_view(path).substr(start, end - start));
        if (!step || !vcl::OnlyAdministratorsMayChangeFile(step.Handle(), vcl::Change::Any))
            return false;
        start = end + 1;
    }
    // The names may have led elsewhere if a folder was swapped since the path was read, so the
    // verdict counts only for the same folder.
    return step.Identity() == folder.Identity();
}

bool LiesInAProfile(const vcl::HeldFolder& folder) {
    // A folder whose place the system does not tell may lie in one.
    vcl::Result<std::wstring> finalPath = folder.FinalPath();
    if (!finalPath) return true;
    std::wstring path = vcl::ExcludeTrailingBackslash(*finalPath);
    std::vector<std::wstring> profiles{ProfileListFolder(L"ProfilesDirectory")};
    for (Profile& profile : ListedProfiles())
        profiles.push_back(std::move(profile.folder));
    return std::any_of(profiles.begin(), profiles.end(), [&](const std::wstring& profile) {
        // An empty or unresolvable profile path matches nothing, and the remaining profiles are
        // still compared.
        vcl::Result<std::wstring> finalPath =
            profile.empty() ? vcl::Result<std::wstring>::Failure(ERROR_PATH_NOT_FOUND)
                            : vcl::FinalPathOf(profile);
        return finalPath && vcl::LiesIn(path, vcl::ExcludeTrailingBackslash(*finalPath));
    });
}
