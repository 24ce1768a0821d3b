/*
 * Holds back the uninstallers in the program folder until the removal's outcome is known. The
 * constructor gathers their names, and HoldForTheEnd opens each for deletion when the removal
 * comes to it. At the end DeleteHeld deletes what is held, or KeepForTheEntries reports what
 * stays. The running program's own file takes another way, through HandOver to a helper that
 * outlives this process.
 */
#include "KeptUninstallers.h"

#include "AppsEntries.h"
#include "SelfRemoval.h"

#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <algorithm>

KeptUninstallers::KeptUninstallers(vcl::HeldFolder programFolder)
    : folder_(std::move(programFolder)), folderPath_(folder_.FinalPath().ValueOr({})),
      own_(OwnFileIn(folder_)) {
    names_ = AppsEntries::ProgramsIn(folder_);
    // The running program counts as kept even if no entry names it; the check keeps it from being
    // listed twice.
    if (own_ && !Holds(vcl::ExtractFileName(*own_))) names_.push_back(vcl::ExtractFileName(*own_));
}

bool KeptUninstallers::Holds(std::wstring_view name) const {
    return std::any_of(names_.begin(), names_.end(),
                       [&](const std::wstring& kept) { return vcl::SameText(kept, name); });
}

unsigned long KeptUninstallers::HoldForTheEnd(std::wstring_view name, vcl::ReadOnlyFiles readOnly,
                                              bool onlyLook) {
    // A running program's file cannot simply be deleted, so it counts as success here and is left
    // to HandOver.
    if (own_ && vcl::SameText(name, vcl::ExtractFileName(*own_))) return 0;
    // A look opens nothing for later: it returns the error that a deletion would meet, 0 if none.
    if (onlyLook) return folder_.CouldDeleteFile(name, readOnly, vcl::Sharing::None).Error();
    vcl::Result<vcl::UniqueFile> file = folder_.HoldForDeletion(name, readOnly);
    if (!file) return file.Error();
    // The handle stays open from here until DeleteHeld closes it.
    held_.emplace_back(std::wstring(name), std::move(*file));
    return 0;
}

std::vector<std::wstring> KeptUninstallers::Paths() const {
    std::vector<std::wstring> paths;
    if (!folder_) return paths;
    // Named in the log: a folder without a final path names its files by their names alone.
    std::wstring folder = folder_.FinalPath().ValueOr({});
    for (const std::wstring& name : names_)
        paths.push_back(vcl::JoinPath(folder, name));
    return paths;
}

bool KeptUninstallers::HoldsOnlyKeptFiles() const {
    std::vector<vcl::FolderEntry> entries = folder_.List();
    // One other file or subfolder is enough for false. Kept files do not count, so the answer is
    // the same before and after they are deleted.
    return std::all_of(entries.begin(), entries.end(), [&](const vcl::FolderEntry& entry) {
        return entry.IsSelfOrParent() || Holds(entry.name);
    });
}

bool KeptUninstallers::HandOver(RunReport& report, bool onlyLook) {
    // With nothing to hand over, or in a look, there is nothing that could fail.
    if (!own_ || !folder_ || onlyLook) return true;
    // With only the uninstaller left, the helper is asked to remove the folder too; with a stray
    // log file beside it, the uninstaller alone.
    bool withTheFolder = HoldsOnlyKeptFiles();
    if (!HandOverRemovalAfterExit(folder_, *own_, withTheFolder)) {
        report.StepFailed(L"Übergabe misslungen: " + *own_);
        return false;
    }
    report.Event(L"Übergabe an das Hilfsprogramm: " + *own_ +
                 (withTheFolder ? L" (mit dem Programmordner)" : L""));
    return true;
}

void KeptUninstallers::DeleteHeld(RunReport& report, bool onlyLook) {
    if (onlyLook) {
        // A look has held no files, so the list goes by the names, the running program's included.
        for (const std::wstring& path : Paths())
            report.ListLine({"deleteLast", path, L"löschen zuletzt: " + path});
        return;
    }
    for (auto& [name, file] : held_) {
        if (vcl::Result<> deleted = vcl::DeleteHeldFile(file.get()); deleted)
            report.Event(L"Programmordner: gelöscht: " + name);
        else
            report.Event(vcl::Widen(vcl::Format("Programmordner: nicht gelöscht (Fehler %lu): ",
                                                deleted.Error())) +
                         name);
        // Closed even after a failure: Windows frees a deleted file's name only when its last
        // handle closes, and until then the folder below could not be removed.
        file.reset();
    }
    held_.clear();
    // The helper removes the folder with the running program's file; subfolders or files that
    // stayed keep it, as they did before.
    if (!own_ && folder_ && !names_.empty()) {
        if (vcl::Result<> removed = folder_.Remove(); removed)
            report.Event("Programmordner entfernt");
    }
}

void KeptUninstallers::KeepForTheEntries(RunReport& report) const {
    for (const std::wstring& path : Paths()) {
        report.Event(L"Es bleibt: " + path +
                     L" (das Deinstallationsprogramm, das der Eintrag in Apps & Features startet: "
                     L"von dort erneut ausführen, sobald die Ursache behoben ist)");
        report.ListLine(
            {"stays", path, L"bleibt für den Eintrag in Apps & Features: " + path, "entryStays"});
    }
}
