// From what the passes met to what a run comes to: the one conclusion that the window, the
// unattended run and the dry run share.
#include "uninstall/Conclusion.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

namespace {

// Builds the record that a pass would have left. Each pass other than ProgramFolder gets the name
// "Gruppe", so the expected names cannot tell the own group from another one.
FolderRecord Folder(Pass pass, std::initializer_list<std::pair<Met, int>> met, FolderEnd end) {
    FolderRecord record;
    record.name = pass == Pass::ProgramFolder ? "Programmordner" : "Gruppe";
    record.pass = pass;
    record.path = L"C:\\Torvel 98";
    // The counts are indexed by the value of Met. Kinds that a case does not name keep what a new
    // record holds.
    for (auto [kind, count] : met)
        record.met[int(kind)] = count;
    record.end = end;
    record.how = "wie";
    return record;
}

// The program folder as its pass left it, beside a group that was removed.
std::vector<FolderRecord> BesideItsGroup(FolderRecord program) {
    return {std::move(program), Folder(Pass::OwnGroup, {{Met::Deleted, 1}}, FolderEnd::Removed)};
}

// The folders come from a function, so each case builds its records only when its turn comes, and
// can adjust them first.
struct Case {
    const char* what;
    std::function<std::vector<FolderRecord>()> folders;
    bool stepFailed;
    int code;
    // The folders that stay, by name.
    std::vector<std::string> stays;
};

TEST(Conclusion, TurnsWhatThePassesMetIntoTheCodeAndWhatStays) {
    using F = FolderEnd;
    const Case cases[] = {
        {"everything deleted",
         [] {
             return BesideItsGroup(Folder(Pass::ProgramFolder, {{Met::Deleted, 3}}, F::Removed));
         },
         false,
         kExitSuccess,
         {}},
        {"nothing installed",
         [] {
             // Both folders were absent from the start. With nothing to remove, the run is a
             // success and no folder is listed as staying.
             return std::vector{Folder(Pass::ProgramFolder, {}, F::Absent),
                                Folder(Pass::OwnGroup, {}, F::Absent)};
         },
         false,
         kExitSuccess,
         {}},
        {"a user's subfolder stays by design",
         [] {
             // The folder is listed as staying, and yet the code is success: a subfolder in the
             // program folder does not count as a failure.
             return BesideItsGroup(
                 Folder(Pass::ProgramFolder, {{Met::Subfolder, 1}}, F::Subfolders));
         },
         false,
         kExitSuccess,
         {"Programmordner"}},
        {"another user's start menu not entered",
         [] {
             auto folders =
                 BesideItsGroup(Folder(Pass::ProgramFolder, {{Met::Deleted, 1}}, F::Removed));
             // A group that was not entered is named among those that stay but does not spoil the
             // success. Compare the later case where such a group ends as Remains and the run
             // fails.
             folders.push_back(Folder(Pass::OtherGroup, {}, F::NotEntered));
             return folders;
         },
         false,
         kExitSuccess,
         {"Gruppe"}},
        {"a file moved aside for the restart",
         [] {
             // The folder is gone, so nothing is listed, but one file moved aside is enough to
             // turn success into a needed restart.
             return BesideItsGroup(Folder(Pass::ProgramFolder,
                                          {{Met::Deleted, 2}, {Met::MovedAside, 1}}, F::Removed));
         },
         false,
         kExitRestartNeeded,
         {}},
        {"files in use marked in place",
         [] {
             // The code is the same as for the file moved aside, but here the folder itself is
             // still there and must be listed.
             return BesideItsGroup(Folder(Pass::ProgramFolder, {{Met::InUse, 1}}, F::InUse));
         },
         false,
         kExitRestartNeeded,
         {"Programmordner"}},
        {"a file moved aside that the system took no mark of",
         [] {
             // The folder ended as Removed and none stays, and still the run fails: the count of
             // MovedUnmarked decides, not the folder's end.
             return BesideItsGroup(
                 Folder(Pass::ProgramFolder, {{Met::MovedUnmarked, 1}}, F::Removed));
         },
         false,
         kExitFailure,
         {}},
        {"something remains",
         [] {
             return BesideItsGroup(Folder(Pass::ProgramFolder, {{Met::Stays, 1}}, F::Remains));
         },
         false,
         kExitFailure,
         {"Programmordner"}},
        {"a refused folder",
         [] { return BesideItsGroup(Folder(Pass::ProgramFolder, {}, F::Refused)); },
         false,
         kExitFailure,
         {"Programmordner"}},
        {"a group in another start menu stays",
         [] {
             auto folders =
                 BesideItsGroup(Folder(Pass::ProgramFolder, {{Met::Deleted, 1}}, F::Removed));
             // The two folders before this one were removed. One group that remains makes the
             // whole run fail.
             folders.push_back(Folder(Pass::OtherGroup, {{Met::Stays, 1}}, F::Remains));
             return folders;
         },
         false,
         kExitFailure,
         {"Gruppe"}},
        {"a pass that never ended (the run broke off)",
         [] {
             auto folders =
                 BesideItsGroup(Folder(Pass::ProgramFolder, {{Met::Deleted, 1}}, F::Removed));
             // The last record is that of the own group. Without an end it makes the run fail, but
             // it is not listed as staying, since nothing is known of how it ended.
             folders.back().end.reset();
             return folders;
         },
         false,
         kExitFailure,
         {}},
        {"the own group's pass never began",
         [] {
             // The only record is a good one. The run fails because a record of the own group is
             // missing, so a missing pass does not pass for an absent folder.
             return std::vector{Folder(Pass::ProgramFolder, {{Met::Deleted, 1}}, F::Removed)};
         },
         false,
         kExitFailure,
         {}},
        {"a failed step outside the folders (a registry value)",
         [] {
             // These are the same folders as in a successful run. Only the flag for the failed
             // step makes the difference, and no folder is named for it.
             return BesideItsGroup(Folder(Pass::ProgramFolder, {{Met::Deleted, 1}}, F::Removed));
         },
         true,
         kExitFailure,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome = Conclude(c.folders(), c.stepFailed);
        EXPECT_EQ(outcome.code, c.code);
        std::vector<std::string> stays;
        for (const Outcome::Staying& staying : outcome.stays)
            stays.push_back(staying.folder);
        // Compares whole lists, so the number and the order of the names count as well as the
        // names.
        EXPECT_EQ(stays, c.stays);
    }
}

// How a folder whose removal failed ended is read from what its pass met: never from a name, so
// a file named like a folder ("[Liesmich]") that stayed is something that remains.
TEST(Conclusion, AFolderKeptEndsByWhatItsPassMet) {
    struct EndCase {
        const char* what;
        Pass pass;
        std::initializer_list<std::pair<Met, int>> met;
        unsigned long error;
        bool markedInPlace;
        FolderEnd end;
    };
    // Several cases differ in a single value: one Subfolder gives Subfolders in the program folder
    // but Remains in a group, and two files in use give InUse or Remains depending on
    // markedInPlace.
    const EndCase cases[] = {
        {"missing and never listed",
         Pass::ProgramFolder,
         {},
         ERROR_FILE_NOT_FOUND,
         false,
         FolderEnd::Absent},
        {"a subfolder alone",
         Pass::ProgramFolder,
         {{Met::Subfolder, 1}, {Met::Deleted, 2}},
         145,
         false,
         FolderEnd::Subfolders},
        {"a subfolder in a group is something the group leaves",
         Pass::OwnGroup,
         {{Met::Subfolder, 1}},
         145,
         false,
         FolderEnd::Remains},
        {"a file that stayed beside a subfolder",
         Pass::ProgramFolder,
         {{Met::Subfolder, 1}, {Met::Stays, 1}},
         145,
         false,
         FolderEnd::Remains},
        {"only the kept uninstallers",
         Pass::ProgramFolder,
         {{Met::KeptToTheEnd, 1}},
         145,
         false,
         FolderEnd::Removed},
        {"files in use marked where they lie",
         Pass::ProgramFolder,
         {{Met::InUse, 2}},
         145,
         true,
         FolderEnd::InUse},
        {"files in use that could not be marked",
         Pass::ProgramFolder,
         {{Met::InUse, 2}},
         145,
         false,
         FolderEnd::Remains},
        {"a folder that another process keeps as its current one",
         Pass::ProgramFolder,
         {{Met::Deleted, 2}},
         ERROR_SHARING_VIOLATION,
         false,
         FolderEnd::Remains},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The end given here is only a filler. What is tested is the value that EndOfFolderKept
        // returns, and only one of the cases tells it of a missing folder.
        FolderRecord record = Folder(c.pass, c.met, FolderEnd::Remains);
        // Keeps the list of paths in step with the count: for an InUse of 2 it holds "datei0" and
        // "datei1", for 0 it stays empty.
        for (int i = 0; i < record.Count(Met::InUse); ++i)
            record.inUse.push_back(L"datei" + std::to_wstring(i));
        EXPECT_EQ(EndOfFolderKept(record, c.error, c.markedInPlace), c.end);
    }
    FolderRecord kept = Folder(Pass::ProgramFolder, {{Met::KeptToTheEnd, 1}}, FolderEnd::Remains);
    // The same counts and the same error end as Removed in the table above. This flag alone turns
    // the result into Remains.
    kept.keptUninstallerStays = true;
    EXPECT_EQ(EndOfFolderKept(kept, 145, false), FolderEnd::Remains)
        << "a kept uninstaller that could not be held for the end remains";
}

} // namespace
