// The removal run against real folders in the Wine prefix and the real registry, with its
// messages answered from another thread as a user would.
#include "support/Fixture.h"
#include "uninstall/Uninstall.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

const std::string k092 = "Registry Fehler! 092";
const std::string k093 = "Registry Fehler! 093";
const std::string k095 = "Verzeichnis konnte nicht gelöscht werden! 095";
const std::string kDone = "Torvel 98 wurde erfolgreich deinstalliert!";
using Texts = std::vector<std::string>;
using Names = std::vector<std::string>;

class Removal : public ::testing::Test {
public:
    void SetUp() override {
        // Each parameterised case in a folder of its own.
        root = fixture::FreshFolderOfThisTest();
        program = root + "\\Programm";
        programs = root + "\\Programs";
        group = programs + "\\Torvel 98";
        fixture::MakeFolder(program);
        fixture::MakeFolder(programs);
        fixture::Registry::SetProgramPath(program);
        fixture::Registry::SetPrograms(programs);
        form = std::make_unique<TUninstallF>();
        UninstallF = form.get();
        form->PB1->SetVisible(true);
    }

    void TearDown() override {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        for (auto it = outside.rbegin(); it != outside.rend(); ++it)
            if (!DeleteFileA(it->c_str())) RemoveDirectoryA(it->c_str());
        UninstallF = nullptr;
        form.reset();
        SetCurrentDirectoryA("C:\\");
        fixture::RemoveTree(root);
    }

    void Files(const std::string& folder, std::initializer_list<const char*> names) {
        for (const char* name : names)
            fixture::MakeFile(folder + "\\" + name);
    }
    int Bar() { return form->PB1->Position(); }
    // A file in the folder that must outlive the run; removed after the test.
    std::string Keep(const std::string& folder) {
        std::string file = folder + "\\torvel-keep.txt";
        fixture::MakeFile(file);
        outside.push_back(file);
        return file;
    }
    // A folder outside the test's own, removed after the test.
    std::string Outside(const std::string& folder) {
        fixture::MakeFolder(folder);
        outside.push_back(folder);
        return folder;
    }
    // Takes the steps as "JA" takes them, in one run that starts now, after the case's
    // preparation, so that the run finds the machine as the case left it. The code of the
    // input/output error that a step raised, 0 for none.
    unsigned long Run(std::initializer_list<void (*)()> steps) {
        TRemovalRun run(*form);
        try {
            for (auto step : steps)
                step();
        } catch (const vcl::EInOutError& error) {
            return error.ErrorCode();
        }
        return 0;
    }

    fixture::Registry registry;
    fixture::DialogAnswerer dialogs{[](const std::string& what) { ADD_FAILURE() << what; }};
    std::unique_ptr<TUninstallF> form;
    std::string root, program, programs, group;
    std::vector<std::string> outside;
    HANDLE held = INVALID_HANDLE_VALUE;
};

struct ProgramCase {
    const char* name;
    std::function<void(Removal&)> prepare;
    Texts messages;
    int bar;
    std::optional<std::vector<std::string>> left; // entries left in the folder; none: it is gone
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramFolder : public Removal, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramFolder, IsEmptiedAndRemovedOrReported) {
    GetParam().prepare(*this);
    Run({DeleteProgramFolder});
    EXPECT_EQ(dialogs.Texts(), GetParam().messages);
    EXPECT_EQ(Bar(), GetParam().bar);
    if (!GetParam().left)
        EXPECT_FALSE(fixture::Exists(program)) << "the emptied folder is removed";
    else
        EXPECT_EQ(fixture::Entries(program), *GetParam().left);
    EXPECT_EQ(fixture::Registry::ProductKeyExists(), std::string(GetParam().name) != "NoKey")
        << "the product's key is left in place";
}

const DWORD kNumber = 42;

INSTANTIATE_TEST_SUITE_P(
    Removal, ProgramFolder,
    ::testing::Values(
        // ".", ".." and three files: five steps.
        ProgramCase{"ThreePlainFiles",
                    [](Removal& r) {
                        r.Files(r.program, {"a.txt", "b.dat", "Torvel98.exe"});
                    },
                    {},
                    5,
                    {}},
        ProgramCase{"Subfolder",
                    [](Removal& r) {
                        fixture::MakeFolder(r.program + "\\sub");
                        r.Files(r.program, {"top.txt", "sub\\inner.txt"});
                    },
                    {k095},
                    4,
                    Names{"sub"}},
        ProgramCase{"NoKey",
                    [](Removal& r) {
                        fixture::Registry::RemoveProductKey();
                        r.Files(r.program, {"x"});
                    },
                    {k095},
                    0,
                    Names{"x"}},
        ProgramCase{"NoValue",
                    [](Removal& r) {
                        fixture::Registry::RemoveProgramValue();
                        r.Files(r.program, {"x"});
                    },
                    {k095},
                    0,
                    Names{"x"}},
        ProgramCase{"EmptyValue",
                    [](Removal& r) {
                        fixture::Registry::SetProgramPath("");
                        r.Files(r.program, {"x"});
                    },
                    {k095},
                    0,
                    Names{"x"}},
        ProgramCase{"NumberValue",
                    [](Removal& r) {
                        fixture::Registry::SetProgramValue(REG_DWORD, &kNumber, sizeof kNumber);
                        r.Files(r.program, {"x"});
                    },
                    {k092, k095},
                    0,
                    Names{"x"}},
        ProgramCase{"StringWithoutNul",
                    [](Removal& r) {
                        fixture::Registry::SetProgramValue(REG_SZ, r.program.data(),
                                                           DWORD(r.program.size()));
                        r.Files(r.program, {"a"});
                    },
                    {},
                    3,
                    {}},
        ProgramCase{"ReadOnlyAndOpenFiles",
                    [](Removal& r) {
                        r.Files(r.program, {"open.txt", "plain.txt", "ro.txt"});
                        SetFileAttributesA((r.program + "\\ro.txt").c_str(),
                                           FILE_ATTRIBUTE_READONLY);
                        r.held = CreateFileA((r.program + "\\open.txt").c_str(), GENERIC_READ,
                                             FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
                    },
                    {k095},
                    5,
                    Names{"open.txt", "ro.txt"}},
        ProgramCase{"TrailingBackslash",
                    [](Removal& r) {
                        fixture::Registry::SetProgramPath(r.program + "\\");
                        r.Files(r.program, {"a", "b"});
                    },
                    {},
                    4,
                    {}},
        ProgramCase{
            "GermanNamesAndSpaces",
            [](Removal& r) {
                r.Files(r.program, {"Straße.txt", "Übersicht der Daten.doc", "mit Leer zeichen"});
            },
            {},
            5,
            {}},
        ProgramCase{"MissingFolder",
                    [](Removal& r) { fixture::Registry::SetProgramPath(r.program + "\\fehlt"); },
                    {k095},
                    0,
                    Names{}}),
    [](const auto& info) { return std::string(info.param.name); });

// A "Pfad" that names a folder the removal must not empty, and what must outlive the pass.
struct UnsafeCase {
    const char* name;
    std::function<std::vector<std::string>(Removal&)> prepare;
};

void PrintTo(const UnsafeCase& c, std::ostream* os) {
    *os << c.name;
}

class UnsafeProgramPath : public Removal, public ::testing::WithParamInterface<UnsafeCase> {};

TEST_P(UnsafeProgramPath, IsTreatedAsNoPath) {
    std::vector<std::string> kept = GetParam().prepare(*this);
    Run({DeleteProgramFolder});
    EXPECT_EQ(dialogs.Texts(), Texts{k095});
    EXPECT_EQ(Bar(), 0) << "nothing listed";
    for (const auto& path : kept)
        EXPECT_TRUE(fixture::Exists(path)) << path;
}

// The start directory of a program started there: the folder a relative value names.
std::string StartIn(const std::string& folder) {
    fixture::MakeFolder(folder);
    SetCurrentDirectoryA(folder.c_str());
    return folder;
}

std::vector<std::string> PathNaming(const std::string& value, const std::string& folder,
                                    Removal& r) {
    fixture::Registry::SetProgramPath(value);
    return {r.Keep(folder)};
}

// Values that name no folder of their own: a relative path means whatever folder is current.
// Which full paths name folders that must not be emptied is the guard's own table.
INSTANTIATE_TEST_SUITE_P(
    Removal, UnsafeProgramPath,
    ::testing::Values(
        UnsafeCase{"DriveWithoutBackslash",
                   [](Removal& r) { return PathNaming("C:", StartIn(r.root + "\\Start"), r); }},
        UnsafeCase{"Dot",
                   [](Removal& r) { return PathNaming(".", StartIn(r.root + "\\Start"), r); }},
        UnsafeCase{"RelativeName",
                   [](Removal& r) {
                       StartIn(r.root);
                       fixture::MakeFolder(r.root + "\\TorvelRelativ");
                       auto kept = PathNaming("TorvelRelativ", r.root + "\\TorvelRelativ", r);
                       kept.push_back(r.Outside("C:\\TorvelRelativ"));
                       return kept;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Removal, NamesOutsideTheCodePageAreDeletedButNotFollowed) {
    std::string sentinel = root + "\\Sentinel";
    fixture::MakeFolder(sentinel);
    Files(sentinel, {"keep.txt"});
    // Cyrillic and Japanese names, which code page 1252 shows as "?".
    for (const wchar_t* name : {L"\u0417\u043d\u0430\u043a.txt", L"\u65e5\u672c.txt"}) {
        std::wstring path = std::wstring(program.begin(), program.end()) + L"\\" + name;
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    }
    fixture::MakeSymbolicLinkNamed(sentinel + "\\keep.txt", program,
                                   "\xe6\x97\xa5\xe6\x9c\xac link.txt");
    ASSERT_EQ(fixture::Entries(program).size(), 3u) << "the files or the link could not be made";

    Run({DeleteProgramFolder});

    EXPECT_EQ(fixture::Entries(program), Names{"?? link.txt"});
    EXPECT_TRUE(fixture::Exists(sentinel + "\\keep.txt"));
    EXPECT_EQ(dialogs.Texts(), Texts{k095});
}

// Names that the code page shows by look-alikes ("Łódź" as "Lodz"): the list shows them so, and
// each goes by its own name.
TEST_F(Removal, NamesShownByLookAlikesAreDeleted) {
    for (const wchar_t* name :
         {L"\u0141\u00f3d\u017a.txt", L"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1.txt"}) {
        std::wstring path = vcl::Widen(program) + L"\\" + name;
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    }
    ASSERT_EQ(fixture::Entries(program).size(), 2u) << "the files could not be made";
    Run({DeleteProgramFolder});
    EXPECT_FALSE(fixture::Exists(program));
    EXPECT_EQ(dialogs.Texts(), Texts{});
}

// A file that another process is deleting at this moment is no file this run may not delete:
// the system's own mapping would call both "access denied", and the report would count it as one
// that remains.
TEST_F(Removal, AFileAnotherProcessIsDeletingIsToldApartFromOneDenied) {
    Files(program, {"pending.txt"});
    std::string path = program + "\\pending.txt";
    held = CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    FILE_DISPOSITION_INFO disposition{TRUE};
    ASSERT_TRUE(
        SetFileInformationByHandle(held, FileDispositionInfo, &disposition, sizeof disposition));
    HANDLE probe = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        GTEST_SKIP() << "this system opens a file that is pending deletion (Wine 8 does), so "
                        "none can be made here: not covered is that deleting one fails with "
                        "ERROR_DELETE_PENDING, told apart from access denied";
    }
    auto folder = vcl::HeldFolder::Open(vcl::Widen(program));
    ASSERT_TRUE(folder);
    vcl::Result<> deleted = folder.DeleteFile(L"pending.txt");
    EXPECT_FALSE(deleted);
    EXPECT_EQ(deleted.Error(), DWORD(ERROR_DELETE_PENDING));
    CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(fixture::Exists(path));
}

// The folder is judged and held open; swapped for a link to another folder afterwards, the pass
// goes on in what it holds and deletes nothing where the link leads.
TEST_F(Removal, AFolderSwappedForALinkAfterTheDecisionLeadsNowhere) {
    std::string sentinel = root + "\\Sentinel";
    fixture::MakeFolder(sentinel);
    Files(sentinel, {"keep.txt"});
    Files(program, {"a.txt"});
    RunReport report(RunReport::Mode::Window);
    auto folder = OpenProgramFolder(vcl::Widen(program), MachineSurvey().guard, report);
    ASSERT_TRUE(folder);
    ASSERT_TRUE(MoveFileA(program.c_str(), (root + "\\Weg").c_str()));
    fixture::MakeSymbolicLink(sentinel, program);
    ASSERT_TRUE(fixture::Exists(program + "\\keep.txt")) << "the link could not be made";

    DeleteListedEntriesQuietly(folder, report, UninstallF->Passes());

    EXPECT_TRUE(fixture::Exists(sentinel + "\\keep.txt"));
}

TEST_F(Removal, ProcessesOnlyTheFirst10001EntriesInListOrder) {
    // ".", ".." and 10002 files: entries 0 to 10000 are ".", "..", f00000 ... f09998.
    for (int i = 0; i < 10002; ++i)
        fixture::MakeFile(vcl::Format("%s\\f%05d", program.c_str(), i), "");
    Run({DeleteProgramFolder});
    EXPECT_EQ(fixture::Entries(program), (std::vector<std::string>{"f09999", "f10000", "f10001"}));
    EXPECT_EQ(Bar(), 30);
    EXPECT_EQ(dialogs.Texts(), Texts{k095});
}

struct GroupCase {
    const char* name;
    std::function<void(Removal&)> prepare;
    Texts messages;
    unsigned long error; // the input/output error that breaks the run off, 0 for none
    int bar;
};

void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.name;
}

// What lies around the group and must outlive every group pass: a folder "\Torvel 98" on drive
// C: (what a path that is no full one would name), a file beside the group in the Programs
// folder, and the program folder's file.
struct GroupSurroundings {
    std::string onDriveC, beside, programFile;
};

GroupSurroundings Surround(Removal& r) {
    GroupSurroundings s{r.Outside("C:\\Torvel 98"), r.programs + "\\Beside.lnk",
                        r.program + "\\Torvel98.exe"};
    r.Keep(s.onDriveC);
    fixture::MakeFile(s.beside);
    fixture::MakeFile(s.programFile);
    return s;
}

void ExpectNothingElseTouched(const GroupSurroundings& s) {
    EXPECT_TRUE(fixture::Exists(s.onDriveC + "\\torvel-keep.txt")) << s.onDriveC;
    EXPECT_TRUE(fixture::Exists(s.beside)) << s.beside;
    EXPECT_TRUE(fixture::Exists(s.programFile)) << s.programFile;
    EXPECT_TRUE(fixture::Registry::ShellFoldersKeyExists());
}

class ProgramGroup : public Removal, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(ProgramGroup, IsEmptiedAndRemovedOrBreaksTheRunOff) {
    GroupSurroundings around = Surround(*this);
    GetParam().prepare(*this);
    EXPECT_EQ(Run({DeleteProgramGroup}), GetParam().error);
    EXPECT_EQ(dialogs.Texts(), GetParam().messages);
    EXPECT_EQ(Bar(), GetParam().bar);
    ExpectNothingElseTouched(around);
}

INSTANTIATE_TEST_SUITE_P(
    Removal, ProgramGroup,
    ::testing::Values(
        // ".", ".." and two links, then the step of 10 for the removed folder.
        GroupCase{"TwoLinks",
                  [](Removal& r) {
                      fixture::MakeFolder(r.group);
                      r.Files(r.group, {"Torvel 98.lnk", "Liesmich.lnk"});
                  },
                  {},
                  0,
                  14},
        GroupCase{"MissingGroupFolder", [](Removal&) {}, {}, ERROR_FILE_NOT_FOUND, 0},
        GroupCase{"GroupWithSubfolder",
                  [](Removal& r) {
                      fixture::MakeFolder(r.group);
                      fixture::MakeFolder(r.group + "\\Extras");
                      r.Files(r.group, {"a.lnk"});
                  },
                  {},
                  ERROR_DIR_NOT_EMPTY,
                  4}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a real folder is the group: a file of its name breaks the pass off, and stays.
TEST_F(Removal, AFileInPlaceOfTheGroupIsRefusedAndStays) {
    GroupSurroundings around = Surround(*this);
    Files(programs, {"Torvel 98"});
    EXPECT_EQ(Run({DeleteProgramGroup}), DWORD(ERROR_DIRECTORY));
    EXPECT_TRUE(fixture::Exists(group));
    EXPECT_EQ(dialogs.Texts(), Texts{});
    ExpectNothingElseTouched(around);
}

// A "Programs" value that is no full path: the group pass finds no group and breaks off as for
// a missing one, leaving "\Torvel 98" of the current drive alone.
class GroupWithoutFullPath : public Removal, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupWithoutFullPath, BreaksOffAsForAMissingGroup) {
    GroupSurroundings around = Surround(*this);
    fixture::MakeFolder(group);
    Files(group, {"Torvel 98.lnk"});
    GetParam().prepare(*this);
    EXPECT_EQ(Run({DeleteProgramGroup}), GetParam().error);
    EXPECT_EQ(dialogs.Texts(), GetParam().messages);
    EXPECT_EQ(Bar(), GetParam().bar);
    EXPECT_TRUE(fixture::Exists(group + "\\Torvel 98.lnk"));
    ExpectNothingElseTouched(around);
}

INSTANTIATE_TEST_SUITE_P(
    Removal, GroupWithoutFullPath,
    ::testing::Values(GroupCase{"Empty",
                                [](Removal&) { fixture::Registry::SetPrograms(""); },
                                {},
                                ERROR_FILE_NOT_FOUND,
                                0},
                      // The key is created; the empty Programs path names "\Torvel 98" on
                      // drive C:.
                      GroupCase{"NoShellFoldersKey",
                                [](Removal&) { fixture::Registry::RemoveShellFoldersKey(); },
                                {},
                                ERROR_FILE_NOT_FOUND,
                                0},
                      GroupCase{"NumberType",
                                [](Removal&) {
                                    fixture::Registry::SetProgramsValue(REG_DWORD, &kNumber,
                                                                        sizeof kNumber);
                                },
                                {k093},
                                ERROR_FILE_NOT_FOUND,
                                0},
                      GroupCase{"Relative",
                                [](Removal& r) {
                                    SetCurrentDirectoryA(r.root.c_str());
                                    fixture::Registry::SetPrograms("Programs");
                                },
                                {},
                                ERROR_FILE_NOT_FOUND,
                                0},
                      GroupCase{"DriveRoot",
                                [](Removal&) { fixture::Registry::SetPrograms("C:\\"); },
                                {},
                                ERROR_FILE_NOT_FOUND,
                                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Removal, GroupFolderIsEmptiedAfterTheProgramFolderIsGone) {
    Files(program, {"a"});
    fixture::MakeFolder(group);
    Files(group, {"b.lnk"});
    EXPECT_EQ(Run({DeleteProgramFolder, DeleteProgramGroup}), 0u);
    ASSERT_FALSE(fixture::Exists(program));
    EXPECT_FALSE(fixture::Exists(group));
    EXPECT_EQ(Bar(), 3 + 3 + 10);
}

TEST_F(Removal, BarStartsOverWhenTheEntriesFilledIt) {
    for (int i = 0; i < 30; ++i)
        fixture::MakeFile(vcl::Format("%s\\f%02d", program.c_str(), i), "");
    fixture::MakeFolder(group);
    Run({DeleteProgramFolder});
    EXPECT_EQ(Bar(), 30);
    EXPECT_EQ(Run({DeleteProgramGroup}), 0u);
    EXPECT_EQ(Bar(), 10) << "full, then one step of 10 past the end";
    Run({FinishProgress});
    EXPECT_EQ(Bar(), 20);
}

TEST_F(Removal, TouchesNothingBesideOrBelowTheFolders) {
    std::string sentinel = root + "\\Sentinel";
    fixture::MakeFolder(sentinel);
    Files(sentinel, {"keep.txt"});
    Files(root, {"beside.txt"});
    fixture::MakeFolder(program + "\\sub");
    Files(program, {"sub\\keep.txt", "plain.txt"});
    fixture::MakeSymbolicLink(sentinel, program + "\\link to folder");
    fixture::MakeSymbolicLink(sentinel + "\\keep.txt", program + "\\link to file");
    fixture::MakeFolder(group);
    fixture::MakeSymbolicLink(root, group + "\\link up");
    Files(group, {"a.lnk"});
    // Each link is there and leads where it should.
    ASSERT_TRUE(fixture::Exists(program + "\\link to folder\\keep.txt"));
    ASSERT_TRUE(fixture::Exists(program + "\\link to file"));
    ASSERT_TRUE(fixture::Exists(group + "\\link up\\beside.txt"));

    Run({DeleteProgramFolder, DeleteProgramGroup});

    EXPECT_TRUE(fixture::Exists(sentinel + "\\keep.txt"));
    EXPECT_TRUE(fixture::Exists(root + "\\beside.txt"));
    EXPECT_TRUE(fixture::Exists(program + "\\sub\\keep.txt"));
    EXPECT_FALSE(fixture::Exists(program + "\\plain.txt"));
    EXPECT_FALSE(fixture::Exists(group + "\\a.lnk"));
    EXPECT_EQ(fixture::Entries(root),
              (std::vector<std::string>{"beside.txt", "Programm", "Programs", "Sentinel"}));
}

// A group that is a link is no group of the product's: whatever it leads to stays.
TEST_F(Removal, AGroupThatIsALinkBreaksOffAsAMissingGroup) {
    std::string sentinel = root + "\\Sentinel";
    fixture::MakeFolder(sentinel);
    Files(sentinel, {"keep.lnk"});
    fixture::MakeSymbolicLink(sentinel, group);
    ASSERT_TRUE(fixture::Exists(group + "\\keep.lnk")) << "the link could not be made";
    EXPECT_EQ(Run({DeleteProgramGroup}), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(fixture::Exists(sentinel + "\\keep.lnk"));
    EXPECT_EQ(Bar(), 0);
}

// A link that cannot be made (here: in a folder that does not exist) fails the test that wanted
// it, instead of leaving it to pass without its link.
TEST_F(Removal, ALinkThatCannotBeMadeFailsTheTest) {
    EXPECT_THROW(fixture::MakeSymbolicLink("C:\\", root + "\\fehlt\\Wurzel"), std::runtime_error);
    EXPECT_THROW(fixture::RunHostShell("exit 3"), std::runtime_error);
    EXPECT_NO_THROW(fixture::RunHostShell("true"));
}

// "JA" clicked in its middle, as the message loop delivers it.
void ClickJa(TUninstallF& form) {
    RECT ja = form.BJA->BoundsRect();
    LPARAM middle = MAKELPARAM((ja.left + ja.right) / 2, (ja.top + ja.bottom) / 2);
    SendMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageA(form.Handle(), WM_LBUTTONUP, 0, middle);
}

TEST_F(Removal, AFailedRunLeavesTheWindowOpenAndJaRunsItAgain) {
    Files(program, {"a", "b"});
    ClickJa(*form);
    auto seen = dialogs.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].className, "#32770");
    EXPECT_EQ(seen[0].text, "Datei nicht gefunden.");
    EXPECT_FALSE(form->Label1->Visible());
    EXPECT_FALSE(form->Label2->Visible());
    EXPECT_TRUE(form->PB1->Visible());
    EXPECT_TRUE(form->BJA->Visible());
    EXPECT_EQ(Bar(), 4);
    EXPECT_EQ(vcl::GetCaptureControl(), nullptr);

    fixture::MakeFolder(group);
    Files(group, {"c.lnk"});
    ClickJa(*form);
    // The program folder went in the first run: now it is missing, hence 095.
    EXPECT_EQ(dialogs.Texts(), (Texts{"Datei nicht gefunden.", k095, kDone}));
    EXPECT_FALSE(fixture::Exists(group));
    EXPECT_EQ(Bar(), 4 + 3 + 10 + 10);
}

// A product key that exists but may not be opened (a standard user's run) is a failure, not an
// absence: nothing is deleted, and the run ends in the error box with the window open.
TEST_F(Removal, AProductKeyThatMayNotBeOpenedEndsInTheErrorBox) {
    Files(program, {"a"});
    fixture::MakeFolder(group);
    Files(group, {"b.lnk"});
    fixture::Registry::DenyProductKey();
    ClickJa(*form);
    auto seen = dialogs.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].className, "#32770");
    EXPECT_EQ(seen[0].text, "Für die Deinstallation werden Administratorrechte benötigt.");
    EXPECT_EQ(fixture::Entries(program), Names{"a"});
    EXPECT_EQ(fixture::Entries(group), Names{"b.lnk"});
    EXPECT_TRUE(form->PB1->Visible());
    EXPECT_TRUE(form->BJA->Visible());
}

} // namespace
