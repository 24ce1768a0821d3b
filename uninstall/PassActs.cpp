#include "PassActs.h"

#include <windows.h>

namespace {

// Whether the file could be deleted now, asked as the deletion asks: one that another process
// keeps open while sharing its deletion would go only once that process closes it (it lingers,
// ERROR_DELETE_PENDING), which an open by this process alone tells.
unsigned long CouldDelete(const vcl::HeldFolder& folder, const vcl::FolderEntry& entry,
                          vcl::ReadOnlyFiles readOnly) {
    unsigned long alone = folder.CouldDeleteFile(entry.name, readOnly, vcl::Sharing::None).Error();
    if (alone != ERROR_SHARING_VIOLATION) return alone;
    return folder.CouldDeleteFile(entry.name, readOnly) ? ERROR_DELETE_PENDING : alone;
}

// After a removal that found the folder not empty: a file deleted that is still there lingers
// until another process that keeps it open closes it.
void TellWhatLingers(const vcl::HeldFolder& folder, RunReport& report) {
    for (const vcl::FolderEntry& entry : folder.List())
        if (!entry.IsSelfOrParent()) report.StillThere(entry.name);
}

} // namespace

void DeleteEntry(const vcl::HeldFolder& folder, const vcl::FolderEntry& entry, RunReport& report,
                 const PassControls& controls) {
    if (entry.IsSelfOrParent() || (entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        report.Entry(folder, entry, ERROR_ACCESS_DENIED);
        return;
    }
    unsigned long error = controls.OnlyLooks()
                              ? CouldDelete(folder, entry, controls.ReadOnly())
                              : folder.DeleteFile(entry.name, controls.ReadOnly()).Error();
    // A file that lingers can no longer be moved.
    if (error && error != ERROR_DELETE_PENDING && controls.restartMarks &&
        report.InUse(folder, entry, error)) {
        if (RestartMarks::Move move = controls.restartMarks->MoveAside(folder, entry.name);
            move != RestartMarks::Move::NotMoved) {
            report.MovedAside(entry.name, move == RestartMarks::Move::Marked);
            return;
        }
    }
    report.Entry(folder, entry, error);
}

unsigned long RemoveEmptiedFolder(vcl::HeldFolder& folder, RunReport& report,
                                  const PassControls& controls) {
    unsigned long error = ERROR_INVALID_HANDLE;
    if (controls.OnlyLooks())
        error = !folder ? folder.Error() : report.FolderEmptied() ? 0 : ERROR_DIR_NOT_EMPTY;
    else
        error = folder.Remove().Error();
    if (error == 0) {
        report.FolderRemoved();
        return 0;
    }
    if (error == ERROR_DIR_NOT_EMPTY && !controls.OnlyLooks()) TellWhatLingers(folder, report);
    const std::vector<std::wstring>* inUse = report.InUseAlone();
    bool marked = controls.restartMarks && inUse &&
                  controls.restartMarks->MarkInPlace(report.FolderName(), folder, *inUse);
    report.FolderKept(error, marked);
    return error;
}

vcl::Result<> DeleteLinkEntry(const vcl::HeldFolder& folder, std::wstring_view name,
                              const PassControls& controls) {
    return controls.OnlyLooks() ? folder.CouldDeleteLink(name) : folder.DeleteLink(name);
}
