// What a pass does to the machine: it deletes each entry of its folder, hands files in use to the
// restart marks and removes the emptied folder. The window and the unattended run act; the dry
// run asks of each the same questions through the same opens and acts on nothing, so that what it
// reports is what a removal would meet.
#pragma once

#include "RestartMarks.h"
#include "RunReport.h"

#include "vcl/ComCtrls.h"
#include "vcl/FileCtrl.h"
#include "vcl/platform/Folder.h"

// Which run the passes work for.
enum class RunKind {
    Window,     // keeps the list's bound of 10,001 entries, and read-only files
    Unattended, // removes every file of the product, read-only ones included
    Dry,        // goes the unattended run's way and changes nothing
};

// What the passes work through: the window's controls, shown or not (the file list that lists
// each folder and the bar that steps once per entry), the restart marks that files in use are
// handed to (none in the window run, nor without administrator rights), and the run they serve.
struct PassControls {
    vcl::TFileListBox& fileList;
    vcl::TProgressBar& progress;
    RestartMarks* restartMarks = nullptr;
    RunKind kind = RunKind::Window;

    bool OnlyLooks() const { return kind == RunKind::Dry; }
    // The window list's bound: entries 0 to 10000 of a folder, no more.
    bool KeepsTheBound() const { return kind == RunKind::Window; }
    vcl::ReadOnlyFiles ReadOnly() const {
        return kind == RunKind::Window ? vcl::ReadOnlyFiles::Stay : vcl::ReadOnlyFiles::Go;
    }
};

// Deletes the entry of the folder (or finds whether it could be deleted), hands a file in use to
// the restart marks, where given, and tells the report what it met. A folder is never deleted.
void DeleteEntry(const vcl::HeldFolder& folder, const vcl::FolderEntry& entry, RunReport& report,
                 const PassControls& controls);
// Removes the folder that the pass emptied (or finds whether it would be empty); when that
// fails, files in use that are all that is left of the product are marked where they lie, where
// the marks may, and the report hears how the folder ended. The system's error code of the
// removal, 0 when the folder is gone.
unsigned long RemoveEmptiedFolder(vcl::HeldFolder& folder, RunReport& report,
                                  const PassControls& controls);
// Deletes the link or junction called name in the folder, itself and never what it leads to
// (or finds whether it could).
vcl::Result<> DeleteLinkEntry(const vcl::HeldFolder& folder, std::wstring_view name,
                              const PassControls& controls);
