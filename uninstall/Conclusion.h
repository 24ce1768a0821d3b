// What a removal run comes to. The passes record what they met in each folder, by kind; one
// function turns those records into the outcome that the window, the unattended run and the dry
// run all report: the exit code, and what stays and why. So the dry run's code is the code that
// a removal of the same machine would end with.
#pragma once

#include "ExitCodes.h"

#include <optional>
#include <string>
#include <vector>

// Which folder a pass works on. The program folder and the running account's group are
// required: a run that did not end both has failed. The groups of other start menus are not.
enum class Pass { ProgramFolder, OwnGroup, OtherGroup };

// What a pass met of one entry of its folder, read from the entry itself (its attributes and
// what the system answered), never from how a list shows it.
enum class Met {
    Deleted,       // gone, or going: another process is deleting it at this moment
    InUse,         // a file that another process keeps, left where it is
    MovedAside,    // a file in use, moved into a restart folder and marked there
    MovedUnmarked, // a file in use, moved into a restart folder that the system took no mark of
    KeptToTheEnd,  // an uninstaller that an entry in Apps & features starts
    Subfolder,     // a folder, which a pass never enters
    Stays,         // a file that could not be deleted for any other reason
};

// How a pass's folder ended.
enum class FolderEnd {
    Removed,    // removed, or emptied but for the uninstallers that go with it at the run's end
    Absent,     // not there: nothing of the product to remove
    InUse,      // only files in use remain, marked with their folder for the next restart
    Subfolders, // the program folder stays for its subfolders, which the removal never enters
    Remains,    // something of the product remains
    Refused,    // refused: nothing listed or deleted
    NotEntered, // a start menu of another profile that the run may not enter: no failure
};

// One pass's folder: where it is, what the pass met there, and how it ended.
struct FolderRecord {
    // How the log calls it ("Programmordner").
    std::string name;
    Pass pass = Pass::ProgramFolder;
    // The folder as its value names it, and as the system names it once it was held open.
    std::wstring path, finalPath;
    // How many entries of each kind the pass met; "." and ".." are no entry of the product.
    int met[int(Met::Stays) + 1] = {};
    int selfAndParent = 0;
    // The files in use left where they are, and the files deleted, by name.
    std::vector<std::wstring> inUse, deleted;
    // A kept uninstaller that the run could not hold for its deletion at the end.
    bool keptUninstallerStays = false;
    // The listing stopped at the window list's bound: more entries may remain.
    bool limitReached = false;
    std::optional<FolderEnd> end;
    // How it ended, and why it was refused, in the log's words.
    std::string how, refusal;

    int Count(Met kind) const { return met[int(kind)]; }
    // The folder by its final path, or as its value names it where it was never held.
    const std::wstring& Where() const { return finalPath.empty() ? path : finalPath; }
    int Listed() const;
    // Whether something of the product other than files in use is left in it.
    bool OthersRemain() const;
};

// How a folder whose removal failed (with the system's error code) ended, from what its pass
// met; inUseMarkedInPlace: its files in use were marked for the next restart where they lie.
FolderEnd EndOfFolderKept(const FolderRecord& folder, unsigned long error, bool inUseMarkedInPlace);

// What a run comes to.
struct Outcome {
    int code = kExitSuccess;
    // A folder that stays, and why: a failure with 1603, or by design (a user's subfolder, a
    // start menu not entered).
    struct Staying {
        std::string folder;
        std::wstring where;
        std::string why;
    };
    std::vector<Staying> stays;
};

// The outcome of the folders' records; stepFailed: a step of the run failed outside them (a
// registry value that could not be read, an error that broke the run off).
Outcome Conclude(const std::vector<FolderRecord>& folders, bool stepFailed);
