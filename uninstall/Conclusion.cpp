#include "Conclusion.h"

#include <windows.h>

#include <algorithm>

namespace {

// The program folder and the running account's group: a run that did not end both has failed.
constexpr ptrdiff_t kRequiredFolders = 2;

} // namespace

int FolderRecord::Listed() const {
    int listed = 0;
    for (int count : met)
        listed += count;
    return listed;
}

// A group's subfolder is no user's data: the group's removal leaves it, and so the group.
bool FolderRecord::OthersRemain() const {
    return Count(Met::Stays) > 0 || keptUninstallerStays || limitReached ||
           (pass != Pass::ProgramFolder && Count(Met::Subfolder) > 0);
}

FolderEnd EndOfFolderKept(const FolderRecord& folder, unsigned long error,
                          bool inUseMarkedInPlace) {
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    bool onlyInUse = !folder.OthersRemain() && !folder.inUse.empty();
    // No file of the product left in it: only subfolders, or uninstallers kept to the end.
    bool onlyWhatStaysByDesign = !folder.OthersRemain() && folder.inUse.empty();
    if (folder.Listed() == 0 && missing) return FolderEnd::Absent;
    if (onlyInUse && inUseMarkedInPlace) return FolderEnd::InUse;
    if (onlyWhatStaysByDesign && folder.Count(Met::Subfolder) > 0) return FolderEnd::Subfolders;
    if (onlyWhatStaysByDesign && folder.Count(Met::KeptToTheEnd) > 0) return FolderEnd::Removed;
    return FolderEnd::Remains;
}

Outcome Conclude(const std::vector<FolderRecord>& folders, bool stepFailed) {
    auto any = [&](auto test) { return std::any_of(folders.begin(), folders.end(), test); };
    auto ended = [](FolderEnd end) {
        return [end](const FolderRecord& f) { return f.end == end; };
    };
    auto required = [](const FolderRecord& f) { return f.pass != Pass::OtherGroup; };
    // A file moved out of the product's folder but marked nowhere would stay for good.
    auto lostInRestartFolder = [](const FolderRecord& f) {
        return f.Count(Met::MovedUnmarked) > 0;
    };
    auto waitsForRestart = [](const FolderRecord& f) {
        return f.Count(Met::MovedAside) > 0 || f.end == FolderEnd::InUse;
    };
    Outcome outcome;
    if (stepFailed || std::count_if(folders.begin(), folders.end(), required) != kRequiredFolders ||
        any([](const FolderRecord& f) { return !f.end; }) || any(ended(FolderEnd::Remains)) ||
        any(ended(FolderEnd::Refused)) || any(lostInRestartFolder))
        outcome.code = kExitFailure;
    else if (any(waitsForRestart))
        outcome.code = kExitRestartNeeded;
    for (const FolderRecord& folder : folders) {
        if (!folder.end || folder.end == FolderEnd::Removed || folder.end == FolderEnd::Absent)
            continue;
        outcome.stays.push_back({folder.name, folder.Where(), folder.how});
    }
    return outcome;
}
