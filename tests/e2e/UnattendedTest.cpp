// The unattended removal through the real program, as deployment tools run it: no window at any
// moment, the outcome in the exit code and the log.
#include "Driver.h"
#include "support/Environment.h"
#include "support/Fixture.h"
#include "support/Text.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/MachineMutex.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

using namespace driver;
using fixture::Lines;
using fixture::ReadLog;

namespace {

constexpr DWORD kSuccess = 0, kRestartNeeded = 3010, kFailure = 1603, kAnotherRun = 1618,
                kInvalidCommandLine = 1639;
// What a log held before the run: kept, since the run only appends.
const std::string kEarlierLine = "eine Zeile von vorher";
// A user who installed the product for herself, logged on while it is removed.
constexpr const char* kUsersSid = "S-1-5-21-1000-2000-3000-1002";
// A value of the wrong type where the program expects a path.
constexpr DWORD kNumber = 42;

// Whether the log's last line names the exit code: it comes last.
bool EndsWithExitCode(const std::vector<std::string>& lines, DWORD code) {
    std::string last = "Exitcode " + std::to_string(code);
    return !lines.empty() && lines.back().size() >= last.size() &&
           lines.back().compare(lines.back().size() - last.size(), last.size(), last) == 0;
}

// The lines of a list written as JSON Lines, each parsed: their texts, which end in the exit
// code's; a line that is no valid JSON fails the test.
std::vector<std::string> JsonListTexts(const std::string& utf8, DWORD exitCode) {
    std::vector<std::string> texts;
    nlohmann::json last;
    for (const std::string& line : Lines(utf8)) {
        try {
            last = nlohmann::json::parse(line);
        } catch (const nlohmann::json::exception& error) {
            ADD_FAILURE() << "no JSON: " << line << ": " << error.what();
            continue;
        }
        texts.push_back(last.value("text", std::string()));
    }
    EXPECT_EQ(last.value("kind", std::string()), "exitCode");
    EXPECT_EQ(last.value("code", -1), int(exitCode));
    return texts;
}

class Unattended : public ::testing::Test {
public:
    void SetUp() override {
        root = fixture::FreshFolderOfThisTest();
        Install();
        log = root + "\\Protokoll.log";
        helpersBefore = fixture::HelperFolders();
    }
    void TearDown() override {
        for (const std::string& folder : fixture::NewHelperFolders(helpersBefore))
            fixture::RemoveTree(folder);
        fixture::RemoveTree(root);
    }

    // The product as its installer leaves it, in the test's own folder.
    void Install() {
        fixture::Installation made = fixture::InstallProduct(root);
        program = made.program;
        programs = made.programs;
        group = made.group;
    }

    // Runs the program with the switches and the log, watched; its exit code.
    std::optional<DWORD> RunSilently(const std::string& switches, const std::string& exe,
                                     const std::string& workingDirectory = {}) {
        WatchedRun run(switches + " \"/LOG=" + log + "\"", exe, workingDirectory);
        auto code = run.Wait();
        EXPECT_EQ(run.WindowsShown(), std::vector<std::string>{}) << "no window at any moment";
        return code;
    }

    // Put back after everything else: the runs mark files for the next restart.
    fixture::PendingDeletionsKept pending;
    fixture::Registry registry;
    std::string root, program, programs, group, log;
    // A file of the product that another process keeps open while the program looks.
    vcl::UniqueFile heldWhileListing;
    // The helper folders that were there before the test's runs.
    std::vector<std::string> helpersBefore;
};

class EachOutcome;

// One situation of a silent run: what the test prepares beyond the installation, and what the
// run must end with.
struct Outcome {
    const char* name;
    void (*prepare)(EachOutcome&);
    DWORD exitCode;
    bool programFolderStays, groupStays;
    std::vector<std::string> logLines;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << o.name;
}

// Public: the rows' preparations set up its state.
class EachOutcome : public Unattended, public ::testing::WithParamInterface<Outcome> {
public:
    void TearDown() override {
        if (!servedAs.empty()) fixture::StopServingAsHost(servedAs);
        if (!refused.empty()) fixture::RemoveTree(refused);
        if (!outside.empty()) fixture::RemoveTree(outside);
        Unattended::TearDown();
    }

    // The product installed anew outside every profile, as in Program Files: only there does a
    // run mark files in use for the next restart where they lie.
    void InstallOutsideTheProfiles() {
        outside = fixture::FreshFolderOutsideProfiles(GetParam().name);
        fixture::Installation made = fixture::InstallProduct(outside);
        program = made.program;
        programs = made.programs;
        group = made.group;
    }

    // An entry of Apps & features that the run must leave, or remove.
    void Expect(fixture::AppsEntry entry, bool stays) {
        entries.emplace_back(std::move(entry), stays);
    }

    std::vector<std::pair<fixture::AppsEntry, bool>> entries;
    std::optional<fixture::ListedProfile> profile;
    // The host that serves a folder as a share, until the test ends.
    std::string servedAs;
    // A folder that a row made and that must keep its sentinel; removed after it.
    std::string refused;
    // Where the product lies outside every profile, when a row installed it there.
    std::string outside;
    // A program folder named in wide characters that the run must remove.
    std::wstring programFolderGone;
    // A file of the program folder that another process holds open; whether it stays unmarked.
    vcl::UniqueFile held;
    bool heldStays = false;
    // A file of the group that another process holds open, and its path.
    vcl::UniqueFile groupFileHeld;
    // Another file that another process holds open until the test ends.
    vcl::UniqueFile heldElsewhere;
    std::string groupFile;
    // A folder in which no file may be marked for the next restart.
    std::string unmarked;
    // The uninstaller run from a copy (in the program folder), and the folder it starts in.
    std::string ownCopy, startIn;
    // What the product's entry starts, when that is not the program run.
    std::string entryNames;
    // Once the held file is free, the entry's command is run again and must finish the removal.
    bool runAgainOnceFree = false;
};

// How many of the marks for the next restart name the path.
size_t MarksOf(const std::vector<std::string>& marks, const std::string& path) {
    return fixture::MarksWith(marks, path, fixture::InMark::Whole).size();
}

TEST_P(EachOutcome, HasItsExitCodeFolderStateAndLog) {
    const Outcome& o = GetParam();
    fixture::MakeFile(log, kEarlierLine + "\r\n");
    ASSERT_NO_FATAL_FAILURE(o.prepare(*this));
    // The product's own entry, as its 32-bit installer writes it, naming the program run.
    std::string exe = fixture::QuotedFullPath(!entryNames.empty() ? entryNames
                                              : ownCopy.empty()   ? ProgramPath()
                                                                  : ownCopy);
    fixture::AppsEntry productEntry = fixture::AppsEntry::OfMachine(
        KEY_WOW64_32KEY, "TorvelPruefung Torvel 98", exe, exe + " /S");

    auto pendingBefore = fixture::PendingDeletions();
    auto code = ownCopy.empty() ? RunSilently("/S", ProgramPath(), startIn)
                                : RunSilently("/S", ownCopy, program);
    EXPECT_EQ(code, o.exitCode);
    bool entryStays = o.exitCode == kFailure;
    EXPECT_EQ(productEntry.Exists(), entryStays) << "the product's entry in Apps & features";
    for (const auto& [entry, stays] : entries)
        EXPECT_EQ(entry.Exists(), stays) << entry.Shown();
    if (!ownCopy.empty() && !entryStays) {
        // With the folder, unless a user's subfolder keeps it.
        std::string gone = refused.empty() ? program : ownCopy;
        EXPECT_TRUE(WaitFor([&] { return !fixture::Exists(gone); }, 10000))
            << gone << " gone once the helper has ended";
    }
    if (!ownCopy.empty() && entryStays) {
        EXPECT_TRUE(fixture::Exists(ownCopy)) << "the entry names an uninstaller that is gone";
        EXPECT_EQ(fixture::NewHelperFolders(helpersBefore), std::vector<std::string>{})
            << "handed to the self-removal";
    }
    EXPECT_EQ(fixture::Exists(program + "\\Liesmich.txt"), o.programFolderStays);
    EXPECT_EQ(fixture::Exists(group), o.groupStays);
    EXPECT_TRUE(fixture::Exists(programs));
    if (!refused.empty()) {
        EXPECT_TRUE(fixture::Exists(refused + "\\torvel-sentinel.txt"));
    }
    if (!programFolderGone.empty()) {
        EXPECT_EQ(GetFileAttributesW(programFolderGone.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // A mark names what is there: a name's trailing dots and spaces kept, never a path that
    // leads nowhere (and keeps 3010 for ever).
    auto pendingAfter = fixture::PendingDeletions();
    for (size_t i = pendingBefore.size(); i < pendingAfter.size(); ++i)
        EXPECT_NE(GetFileAttributesA(("\\\\?\\" + pendingAfter[i]).c_str()),
                  INVALID_FILE_ATTRIBUTES)
            << "marked, but not there: " << pendingAfter[i];
    if (!groupFile.empty()) {
        EXPECT_GT(MarksOf(pendingAfter, groupFile), MarksOf(pendingBefore, groupFile)) << groupFile;
    }
    if (!unmarked.empty()) {
        EXPECT_EQ(fixture::MarksWith(pendingAfter, unmarked, fixture::InMark::Anywhere).size(),
                  fixture::MarksWith(pendingBefore, unmarked, fixture::InMark::Anywhere).size())
            << "a mark in a profile: " << unmarked;
    }
    if (held) {
        // The value may hold marks of the same paths already: only a new one counts.
        for (const std::string& path : {program + "\\Liesmich.txt", program})
            EXPECT_EQ(MarksOf(pendingAfter, path) > MarksOf(pendingBefore, path), !heldStays)
                << path << " marked for the next restart";
        EXPECT_FALSE(fixture::Exists(program + "\\Torvel98.exe"));
    }

    std::string text = ReadLog(log);
    auto lines = Lines(text);
    ASSERT_GE(lines.size(), 3u) << text;
    EXPECT_EQ(lines.front(), kEarlierLine) << "appended, never replaced";
    EXPECT_NE(lines[1].find("Start: Deinstallation von Torvel 98, Version 1.0.1.1"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("Befehlszeile: "), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("/S"), std::string::npos) << lines[2];
    std::vector<std::string> expectedLines = o.logLines;
    expectedLines.push_back(std::string("Eintrag in Apps & Features ") +
                            (entryStays ? "bleibt: " : "entfernt: ") + productEntry.Shown());
    for (const std::string& expected : expectedLines) {
        EXPECT_NE(text.find(expected), std::string::npos) << "log lacks: " << expected << "\nlog:\n"
                                                          << text;
    }
    // The log's last words are the truth: success only with 0, the restart named with 3010.
    EXPECT_EQ(text.find("Meldung: Torvel 98 wurde erfolgreich deinstalliert!") != std::string::npos,
              o.exitCode == kSuccess)
        << text;
    EXPECT_EQ(text.find("wird beim nächsten Neustart entfernt") != std::string::npos,
              o.exitCode == kRestartNeeded)
        << text;
    EXPECT_TRUE(EndsWithExitCode(lines, o.exitCode)) << lines.back();

    if (runAgainOnceFree) {
        held.reset();
        EXPECT_EQ(RunSilently("/S", ownCopy, program), kSuccess) << ReadLog(log);
        EXPECT_TRUE(WaitFor([&] { return !fixture::Exists(program); }, 10000))
            << "gone once the helper has ended";
        EXPECT_FALSE(productEntry.Exists()) << "the entry goes with the finished removal";
    }
}

// A value of the "User Shell Folders" in the hive of a listed profile, which goes with it.
void SetUsersShellFolder(const std::string& sid, const char* name, const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_USERS,
                              (sid + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                                     "User Shell Folders")
                                  .c_str(),
                              0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    vcl::UniqueKey owned(key);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             DWORD(path.size() + 1)),
              ERROR_SUCCESS);
}

// Opens the read-me as another program holds a document: for reading, shared only for reading.
void HoldReadMe(EachOutcome& t) {
    t.held.reset(CreateFileA((t.program + "\\Liesmich.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                             nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(t.held) << "the read-me not held";
}

INSTANTIATE_TEST_SUITE_P(
    Unattended, EachOutcome,
    ::testing::Values(
        Outcome{.name = "FullRemoval",
                .prepare = [](EachOutcome&) {},
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Registry SOFTWARE\\Brenzik\\Torvel98, Pfad: ", "Programmordner: ",
                             "Programmordner: 5 Einträge gelistet, 3 gelöscht, 0 nicht gelöscht, 2 "
                             "Ordnereinträge übergangen",
                             "Programmordner entfernt", "Gruppe entfernt",
                             "Meldung: Torvel 98 wurde erfolgreich deinstalliert!"}},
        // Whichever command line names the program and wherever the entry lies, it goes with
        // the product; an entry that starts another file stays, though it be a copy of the same
        // name and bytes. A link below an entry is never followed: the entry stays.
        Outcome{.name = "AppsEntriesOfTheOwnFileAndOthers",
                .prepare =
                    [](EachOutcome& t) {
                        std::string own = fixture::QuotedFullPath(ProgramPath());
                        fixture::MakeFolder(t.root + "\\Kopie");
                        std::string copy = t.root + "\\Kopie\\UninstallP.exe";
                        CopyFileA(ProgramPath().c_str(), copy.c_str(), FALSE);
                        fixture::MakeFolder(t.root + "\\Anderes");
                        fixture::MakeFile(t.root + "\\Anderes\\Entferner.exe");
                        fixture::MakeFolder(t.root + "\\Profil");
                        t.profile.emplace(kUsersSid, t.root + "\\Profil");
                        using Entry = fixture::AppsEntry;
                        std::string unquoted = fixture::FullPath(ProgramPath());
                        t.Expect(Entry::OfMachine(KEY_WOW64_64KEY, "TorvelPruefung Leise",
                                                  "MsiExec.exe /X{0}", unquoted + " /S"),
                                 false);
                        t.Expect(Entry::OfUser(kUsersSid, "TorvelPruefung Benutzer", own), false);
                        Entry tree = Entry::OfMachine(KEY_WOW64_64KEY, "TorvelPruefung Baum", own);
                        tree.AddSubkey("Sprachen\\Deutsch");
                        t.Expect(std::move(tree), false);
                        Entry other = Entry::OfMachine(
                            KEY_WOW64_64KEY, "TorvelPruefung Anderes",
                            fixture::QuotedFullPath(t.root + "\\Anderes\\Entferner.exe"));
                        Entry linked =
                            Entry::OfMachine(KEY_WOW64_64KEY, "TorvelPruefung Verweis", own);
                        linked.AddLink("Anderes",
                                       "\\Registry\\Machine\\SOFTWARE\\Microsoft\\Windows\\"
                                       "CurrentVersion\\Uninstall\\TorvelPruefung Anderes");
                        t.Expect(std::move(other), true);
                        t.Expect(std::move(linked), true);
                        t.Expect(Entry::OfMachine(KEY_WOW64_64KEY, "TorvelPruefung Kopie",
                                                  fixture::QuotedFullPath(copy)),
                                 true);
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines =
                    {"Eintrag in Apps & Features entfernt: "
                     "HKU\\S-1-5-21-1000-2000-3000-1002\\SOFTWARE\\"
                     "Microsoft\\Windows\\CurrentVersion\\Uninstall\\TorvelPruefung Benutzer",
                     "Eintrag in Apps & Features bleibt: HKLM\\SOFTWARE\\Microsoft\\Windows\\"
                     "CurrentVersion\\Uninstall\\TorvelPruefung Verweis (64-Bit-Ansicht) (Fehler "
                     "1920)"}},
        Outcome{.name = "PfadNotText",
                .prepare =
                    [](EachOutcome&) {
                        fixture::Registry::SetProgramValue(REG_DWORD, &kNumber, sizeof kNumber);
                    },
                .exitCode = kFailure,
                .programFolderStays = true,
                .groupStays = false,
                .logLines = {"Registry, Pfad: Ungültiger Datentyp für 'Pfad'",
                             "Meldung: Registry Fehler! 092",
                             "Meldung: Verzeichnis konnte nicht gelöscht werden! 095"}},
        Outcome{.name = "ProgramsNotText",
                .prepare =
                    [](EachOutcome&) {
                        fixture::Registry::SetProgramsValue(REG_DWORD, &kNumber, sizeof kNumber);
                    },
                .exitCode = kFailure,
                .programFolderStays = false,
                .groupStays = true,
                .logLines = {"Registry, Programs: Ungültiger Datentyp für 'Programs'",
                             "Meldung: Registry Fehler! 093",
                             "Fehlermeldung: Datei nicht gefunden."}},
        Outcome{.name = "MissingGroup",
                .prepare = [](EachOutcome& t) { fixture::RemoveTree(t.group); },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Gruppe nicht vorhanden", "Fehlermeldung: Datei nicht gefunden."}},
        // Nothing installed: the key and the folders gone.
        Outcome{.name = "NothingInstalled",
                .prepare =
                    [](EachOutcome& t) {
                        fixture::Registry::RemoveProductKey();
                        fixture::RemoveTree(t.program);
                        fixture::RemoveTree(t.group);
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Pfad: Schlüssel nicht geöffnet", "Programmordner nicht vorhanden",
                             "Gruppe nicht vorhanden"}},
        // A second run: the key left as the first run leaves it, the folders gone.
        Outcome{.name = "SecondRun",
                .prepare =
                    [](EachOutcome& t) {
                        fixture::RemoveTree(t.program);
                        fixture::RemoveTree(t.group);
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Programmordner nicht vorhanden", "Gruppe nicht vorhanden"}},
        // A folder inside Windows is never the product's; the test makes its own there, so that
        // a guard that let it through would empty nothing but that.
        Outcome{.name = "PfadInsideWindowsRefused",
                .prepare =
                    [](EachOutcome& t) {
                        char windows[MAX_PATH];
                        GetWindowsDirectoryA(windows, MAX_PATH);
                        t.refused = std::string(windows) + "\\TorvelPruefung-" +
                                    std::to_string(GetCurrentProcessId());
                        fixture::MakeFolder(t.refused);
                        fixture::MakeFile(t.refused + "\\torvel-sentinel.txt");
                        fixture::Registry::SetProgramPath(t.refused);
                    },
                .exitCode = kFailure,
                .programFolderStays = true,
                .groupStays = false,
                .logLines = {"Programmordner abgelehnt",
                             "Meldung: Verzeichnis konnte nicht gelöscht werden! 095"}},
        // A Pfad that the code page cannot hold, beside its look-alike: "Łódź Werk" in code page
        // 1252 is "Lodz Werk", which keeps what it holds.
        Outcome{.name = "PfadBeyondTheCodePageBesideItsLookAlike",
                .prepare =
                    [](EachOutcome& t) {
                        std::wstring real = vcl::Widen(t.root) + L"\\\u0141\u00f3d\u017a Werk";
                        ASSERT_TRUE(CreateDirectoryW(real.c_str(), nullptr));
                        ASSERT_TRUE(MoveFileExW((vcl::Widen(t.program) + L"\\Torvel98.exe").c_str(),
                                                (real + L"\\Torvel98.exe").c_str(), 0));
                        t.refused = t.root + "\\Lodz Werk";
                        fixture::MakeFolder(t.refused);
                        fixture::MakeFile(t.refused + "\\torvel-sentinel.txt");
                        fixture::Registry::SetProgramPath(real);
                        t.programFolderGone = real;
                    },
                .exitCode = kSuccess,
                .programFolderStays = true,
                .groupStays = false,
                .logLines = {"Programmordner entfernt"}},
        // A link on the way may lead anywhere: the folder that the path names is refused.
        Outcome{.name = "PfadIsALinkToAFolder",
                .prepare =
                    [](EachOutcome& t) {
                        t.refused = t.root + "\\Ziel";
                        fixture::MakeFolder(t.refused);
                        fixture::MakeFile(t.refused + "\\torvel-sentinel.txt");
                        fixture::MakeSymbolicLink(t.refused, t.root + "\\Verweis");
                        fixture::Registry::SetProgramPath(t.root + "\\Verweis");
                    },
                .exitCode = kFailure,
                .programFolderStays = true,
                .groupStays = false,
                .logLines =
                    {"Programmordner abgelehnt: Verknüpfung oder Abzweigung auf dem Weg zum Ordner",
                     "Meldung: Verzeichnis konnte nicht gelöscht werden! 095"}},
        Outcome{
            .name = "PfadBelowAFolderThatIsALink",
            .prepare =
                [](EachOutcome& t) {
                    t.refused = t.root + "\\Ziel";
                    fixture::MakeFolder(t.refused);
                    fixture::MakeFolder(t.refused + "\\Torvel 98");
                    fixture::MakeFile(t.refused + "\\Torvel 98\\torvel-sentinel.txt");
                    fixture::MakeSymbolicLink(t.refused, t.root + "\\Verweis");
                    fixture::Registry::SetProgramPath(t.root + "\\Verweis\\Torvel 98");
                    t.refused += "\\Torvel 98";
                },
            .exitCode = kFailure,
            .programFolderStays = true,
            .groupStays = false,
            .logLines =
                {"Programmordner abgelehnt: Verknüpfung oder Abzweigung auf dem Weg zum Ordner"}},
        Outcome{.name = "FileHeldOpenByAnotherProcess",
                .prepare =
                    [](EachOutcome& t) {
                        t.InstallOutsideTheProfiles();
                        HoldReadMe(t);
                    },
                .exitCode = kRestartNeeded,
                .programFolderStays = true,
                .groupStays = false,
                .logLines = {"Programmordner: nicht gelöscht: Liesmich.txt (Fehler 32)",
                             "Programmordner: beim nächsten Neustart: ",
                             "zum Entfernen beim nächsten Neustart"}},
        // Marked by its path, the file would be deleted wherever a junction that a user put in
        // the way before the restart leads: it stays, and the log says what to do.
        // The mark names the file as it is called, the dot included.
        Outcome{.name = "HeldGroupFileWhoseNameEndsInADot",
                .prepare =
                    [](EachOutcome& t) {
                        t.InstallOutsideTheProfiles();
                        t.groupFile = t.group + "\\Hilfe.";
                        std::string verbatim = "\\\\?\\" + t.groupFile;
                        fixture::MakeFile(verbatim);
                        t.groupFileHeld.reset(CreateFileA(verbatim.c_str(), GENERIC_READ,
                                                          FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                          0, nullptr));
                        ASSERT_TRUE(t.groupFileHeld) << "the group's file not held";
                    },
                .exitCode = kRestartNeeded,
                .programFolderStays = false,
                .groupStays = true,
                .logLines = {"Gruppe: nicht gelöscht: Hilfe. (Fehler 32)"}},
        // A profile is its user's: his programs may change it, the running administrator's
        // own included, whose programs run without his elevation. The test's folders lie in the
        // running account's profile.
        Outcome{.name = "HeldFileInTheRunningAccountsOwnGroup",
                .prepare =
                    [](EachOutcome& t) {
                        std::string held = t.group + "\\Hilfe.lnk";
                        fixture::MakeFile(held);
                        t.groupFileHeld.reset(CreateFileA(held.c_str(), GENERIC_READ,
                                                          FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                          0, nullptr));
                        ASSERT_TRUE(t.groupFileHeld) << "the group's file not held";
                        t.unmarked = t.group;
                    },
                .exitCode = kFailure,
                .programFolderStays = false,
                .groupStays = true,
                .logLines = {"Datei in Gebrauch: ",
                             "Gruppe: bleibt, da sie im Ordner eines Benutzerprofils liegt: ",
                             "Hilfe.lnk (das Programm schließen, das sie verwendet"}},
        // What a user's hive names protects only what is hers: the program folder, which only
        // administrators may change, is no user's Documents for her naming it so.
        Outcome{.name = "AUsersShellFolderNamingTheProgramFolder",
                .prepare =
                    [](EachOutcome& t) {
                        fixture::MakeFolder(t.root + "\\Profil");
                        t.profile.emplace(kUsersSid, t.root + "\\Profil");
                        SetUsersShellFolder(kUsersSid, "Personal", t.program);
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Programmordner entfernt"}},
        Outcome{.name = "FileHeldOpenInAFolderThatUsersMayChange",
                .prepare =
                    [](EachOutcome& t) {
                        HoldReadMe(t);
                        fixture::LetEveryoneChange(t.program);
                        t.heldStays = true;
                    },
                .exitCode = kFailure,
                .programFolderStays = true,
                .groupStays = false,
                .logLines =
                    {"Programmordner: bleibt, da Benutzer den Weg zur Datei ändern können: ",
                     "(das Programm schließen, das sie verwendet, und die Deinstallation erneut "
                     "ausführen)",
                     "Programmordner nicht entfernt"}},
        // The uninstaller in the program folder, as the entry starts it: the removal that could
        // not finish keeps it for the entry, and the entry's command finishes the removal once
        // the file is free.
        Outcome{.name = "HeldFileKeepsTheUninstallerThatTheEntryStarts",
                .prepare =
                    [](EachOutcome& t) {
                        HoldReadMe(t);
                        fixture::LetEveryoneChange(t.program);
                        t.heldStays = true;
                        t.ownCopy = t.program + "\\UninstallP.exe";
                        CopyFileA(ProgramPath().c_str(), t.ownCopy.c_str(), FALSE);
                        t.runAgainOnceFree = true;
                    },
                .exitCode = kFailure,
                .programFolderStays = true,
                .groupStays = false,
                .logLines =
                    {"Programmordner: bis zum Ende des Laufs behalten, da ein Eintrag in Apps & "
                     "Features es startet: UninstallP.exe",
                     "Torvel 98 wurde nicht vollständig deinstalliert",
                     "Es bleibt: Programmordner ",
                     "\\UninstallP.exe (das Deinstallationsprogramm, das "
                     "der Eintrag in Apps & Features startet"}},
        // A subfolder of the program folder is its user's: the removal never enters it, and what
        // stays by design fails no run.
        Outcome{.name = "AUsersSubfolderStaysAndFailsNothing",
                .prepare =
                    [](EachOutcome& t) {
                        t.refused = t.program + "\\Daten";
                        fixture::MakeFolder(t.refused);
                        fixture::MakeFile(t.refused + "\\torvel-sentinel.txt");
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines =
                    {"Programmordner: bleibt, Unterordner: ", "\\Torvel 98\\Daten",
                     "Programmordner bleibt mit Unterordnern, die die Deinstallation nicht betritt",
                     "Es bleibt: Programmordner "}},
        // Started inside the program folder, the uninstaller elsewhere: a shortcut's "Start in"
        // or a double click in Explorer starts it so.
        Outcome{.name = "StartedInsideTheProgramFolder",
                .prepare = [](EachOutcome& t) { t.startIn = t.program; },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Programmordner entfernt"}},
        Outcome{.name = "PfadLongerThan260Characters",
                .prepare =
                    [](EachOutcome& t) {
                        std::string longer = t.root + "\\" + std::string(120, 'L') + "\\" +
                                             std::string(120, 'M') + "\\Torvel 98";
                        ASSERT_GT(longer.size(), 260u);
                        // Made in the form that has no length limit, one folder at a time.
                        std::wstring extended = L"\\\\?\\" + vcl::Widen(longer);
                        for (size_t end = extended.find(L'\\', 7); end != std::wstring::npos;
                             end = extended.find(L'\\', end + 1))
                            CreateDirectoryW(extended.substr(0, end).c_str(), nullptr);
                        ASSERT_TRUE(CreateDirectoryW(extended.c_str(), nullptr));
                        vcl::UniqueFile file(CreateFileW((extended + L"\\Torvel98.exe").c_str(),
                                                         GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                                         nullptr));
                        ASSERT_TRUE(file);
                        fixture::Registry::SetProgramPath(longer);
                        t.programFolderGone = L"\\\\?\\" + vcl::Widen(longer);
                    },
                .exitCode = kSuccess,
                .programFolderStays = true,
                .groupStays = false,
                .logLines = {"Programmordner entfernt"}},
        // The usual layout, the program inside its folder. An entry that names another file of
        // the folder could start nothing afterwards and goes too; one that names the program's
        // own file through a share, which is never opened, stays.
        Outcome{.name = "ProgramInsideItsFolder",
                .prepare =
                    [](EachOutcome& t) {
                        t.ownCopy = t.program + "\\UninstallP.exe";
                        CopyFileA(ProgramPath().c_str(), t.ownCopy.c_str(), FALSE);
                        t.servedAs = "torvel-host";
                        fixture::ServeAsHost(t.servedAs, t.root);
                        t.Expect(fixture::AppsEntry::OfMachine(
                                     KEY_WOW64_64KEY, "TorvelPruefung Programm",
                                     fixture::QuotedFullPath(t.program + "\\Torvel98.exe")),
                                 false);
                        t.Expect(fixture::AppsEntry::OfMachine(
                                     KEY_WOW64_64KEY, "TorvelPruefung Freigabe",
                                     "\"\\\\torvel-host\\Torvel 98\\UninstallP.exe\" /S"),
                                 true);
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Übergabe an das Hilfsprogramm: ",
                             "Programmordner wird am Ende des Laufs mit dem "
                             "Deinstallationsprogramm entfernt"}},
        // A deployment tool starts the uninstaller from its own cache, while the entry names the
        // one in the program folder: that entry could start nothing afterwards, and goes.
        Outcome{.name = "ARunFromAnotherCopyTakesTheEntryOfTheProgramFolder",
                .prepare =
                    [](EachOutcome& t) {
                        t.entryNames = t.program + "\\UninstallP.exe";
                        CopyFileA(ProgramPath().c_str(), t.entryNames.c_str(), FALSE);
                        t.programFolderGone = vcl::Widen(t.program);
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Programmordner: gelöscht: UninstallP.exe"}},
        // A user's own entry that names a folder of hers inside the program folder keeps nothing
        // of the product, vetoes nothing, and stays with the folder it names.
        Outcome{.name = "AUsersOwnEntryKeepsNothingAndVetoesNothing",
                .prepare =
                    [](EachOutcome& t) {
                        t.ownCopy = t.program + "\\UninstallP.exe";
                        CopyFileA(ProgramPath().c_str(), t.ownCopy.c_str(), FALSE);
                        t.refused = t.program + "\\Daten";
                        fixture::MakeFolder(t.refused);
                        fixture::MakeFile(t.refused + "\\torvel-sentinel.txt");
                        fixture::MakeFolder(t.root + "\\Profil");
                        t.profile.emplace(kUsersSid, t.root + "\\Profil");
                        t.Expect(fixture::AppsEntry::OfUser(kUsersSid, "TorvelPruefung Ihres",
                                                            fixture::QuotedFullPath(t.refused)),
                                 true);
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Übergabe an das Hilfsprogramm: ",
                             "Programmordner bleibt mit Unterordnern"}},
        // A file is a file whatever its name shows: one called like a folder of the list that
        // another process keeps is no subfolder, and fails the run.
        Outcome{.name = "AFileNamedLikeAFolderThatStaysIsNoSubfolder",
                .prepare =
                    [](EachOutcome& t) {
                        std::string named = t.program + "\\[Liesmich]";
                        fixture::MakeFile(named);
                        SetFileAttributesA(named.c_str(), FILE_ATTRIBUTE_READONLY);
                        t.heldElsewhere.reset(CreateFileA(named.c_str(), GENERIC_READ,
                                                          FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                          0, nullptr));
                        ASSERT_TRUE(t.heldElsewhere) << "not held";
                        fixture::LetEveryoneChange(t.program);
                    },
                .exitCode = kFailure,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Programmordner: nicht gelöscht: [Liesmich] (Fehler 32)",
                             "Programmordner nicht entfernt"}},
        // An installation copied from a CD keeps its files read-only, and a name that no Win32
        // path reaches is still a file of the product: all of them go.
        Outcome{.name = "ReadOnlyFilesAndNamesNoWin32PathReachesGo",
                .prepare =
                    [](EachOutcome& t) {
                        SetFileAttributesA((t.program + "\\Torvel98.exe").c_str(),
                                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                               FILE_ATTRIBUTE_SYSTEM);
                        for (const char* name : {"Hilfe.", "Notiz ", "CON", "nul.txt"})
                            fixture::MakeFile("\\\\?\\" + t.program + "\\" + name);
                        t.programFolderGone = vcl::Widen(t.program);
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Programmordner entfernt"}},
        // The window's list stops at 10,001 entries; the unattended run goes on to the last.
        Outcome{.name = "MoreEntriesThanTheWindowsListTakesGoInOneRun",
                .prepare =
                    [](EachOutcome& t) {
                        for (int i = 0; i < 10010; ++i) {
                            std::string name = t.program + "\\Datei" + std::to_string(i) + ".txt";
                            vcl::UniqueFile file(CreateFileA(name.c_str(), GENERIC_WRITE, 0,
                                                             nullptr, CREATE_NEW, 0, nullptr));
                            ASSERT_TRUE(file) << name;
                        }
                        t.programFolderGone = vcl::Widen(t.program);
                    },
                .exitCode = kSuccess,
                .programFolderStays = false,
                .groupStays = false,
                .logLines = {"Programmordner entfernt"}},
        // The key stays closed to the program until the test ends.
        Outcome{
            .name = "ProductKeyThatTheProgramMayNotOpen",
            .prepare = [](EachOutcome&) { fixture::Registry::DenyProductKey(); },
            .exitCode = kFailure,
            .programFolderStays = true,
            .groupStays = true,
            .logLines =
                {"Pfad: Schlüssel nicht geöffnet (Fehler 5)",
                 "Fehlermeldung: Für die Deinstallation werden Administratorrechte benötigt."}}),
    [](const ::testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

TEST_F(Unattended, EveryFormOfTheSwitchRemovesWithoutAWindowAndHelpShowsOne) {
    for (const char* form : {"/S", "-s", "/SILENT", "-VerySilent", "/quiet", "-QUIET"}) {
        SCOPED_TRACE(form);
        Install();
        EXPECT_EQ(RunSilently(form, ProgramPath()), kSuccess);
        EXPECT_FALSE(fixture::Exists(program));
    }
    // The watch does see a window: the help's message box, answered by its OK.
    Install();
    WatchedRun help("/?");
    std::string text;
    auto code = help.Wait([&](HWND box) {
        WaitFor([&] { return GetDlgItem(box, 0xFFFF) != nullptr; });
        text = WindowText(GetDlgItem(box, 0xFFFF));
        EXPECT_TRUE(fixture::PressOk(box));
    });
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(help.WindowsShown(), std::vector<std::string>{"#32770"});
    for (const char* part :
         {"/VERYSILENT", "/LOG=Datei", "/NORESTART", "3010", "1603", "1618", "1639"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
    }
    EXPECT_TRUE(fixture::Exists(program + "\\Liesmich.txt")) << "help removes nothing";
}

// A deployment tool that takes the program for another installer gets its answer at once: no
// window waits for someone who is not there. /norestart is taken as deployment tools send it.
TEST_F(Unattended, AnUnknownArgumentEndsAtOnceWith1639AndNorestartIsTaken) {
    struct Case {
        const char* switches;
        DWORD exitCode;
        const char* logLine;
    };
    for (const Case& c : {Case{"/qn", kInvalidCommandLine, "Unbekanntes Argument: /qn"},
                          Case{"/S /qn", kInvalidCommandLine, "Unbekanntes Argument: /qn"},
                          Case{"-json", kInvalidCommandLine, "Unbekanntes Argument: -json"},
                          Case{"/S /norestart", kSuccess, "Gruppe entfernt"}}) {
        SCOPED_TRACE(c.switches);
        Install();
        fixture::RemoveTree(log);
        ULONGLONG started = GetTickCount64();
        EXPECT_EQ(RunSilently(c.switches, ProgramPath()), c.exitCode);
        // Far less than any question could wait; an emulated start takes about a second.
        EXPECT_LT(GetTickCount64() - started, 10000u);
        bool removes = c.exitCode == kSuccess;
        EXPECT_EQ(fixture::Exists(program + "\\Liesmich.txt"), !removes);
        EXPECT_EQ(fixture::Exists(group), !removes);
        std::string text = ReadLog(log);
        EXPECT_NE(text.find(c.logLine), std::string::npos) << text;
        EXPECT_TRUE(EndsWithExitCode(Lines(text), c.exitCode)) << text;
    }
}

// The run that removes holds the machine's mutex: runs started meanwhile remove nothing and end
// with 1618, each writing whole lines into the one log; once the mutex is free, a run removes.
TEST_F(Unattended, OfTwoRunsAtOnceOneRemovesAndTheOtherGives1618) {
    {
        // Held as the removing run holds it, by its name in its namespace.
        vcl::TMachineMutex removing(L"Torvel98-Deinstallation",
                                    vcl::AdministratorsNamespace(L"Torvel98"));
        ASSERT_TRUE(removing.Take(0));
        auto before = fixture::Entries(program);
        WatchedRun first("/S \"/LOG=" + log + "\"");
        WatchedRun second("/S \"/LOG=" + log + "\"");
        EXPECT_EQ(first.Wait(), kAnotherRun);
        EXPECT_EQ(second.Wait(), kAnotherRun);
        EXPECT_EQ(fixture::Entries(program), before) << "nothing removed meanwhile";
    }
    EXPECT_EQ(RunSilently("/S", ProgramPath()), kSuccess);
    EXPECT_FALSE(fixture::Exists(program));
    EXPECT_FALSE(fixture::Exists(group));
    std::string text = ReadLog(log);
    EXPECT_NE(text.find("Eine andere Deinstallation entfernt gerade Torvel 98"), std::string::npos);
    // Every run wrote whole lines into the one log.
    auto lines = Lines(text);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find(" Exitcode ") == 23; }),
              3);
}

TEST_F(Unattended, ALogThatCannotBeWrittenChangesNothingOfTheRemoval) {
    std::string sentinel = root + "\\Sentinel.txt";
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases{
        {"a folder", root + "\\Ordner.log"},
        {"a missing folder", root + "\\fehlt\\Protokoll.log"},
        {"a second name of another file", root + "\\Verweis.log"},
        {"a folder on the way that is a link", root + "\\Protokolle\\boese.cmd"},
        {"a link to a file", root + "\\Dateiverweis.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heldWhileListing.reset();
        fixture::RemoveTree(root);
        fixture::MakeFolder(root);
        Install();
        fixture::MakeFolder(root + "\\Ordner.log");
        fixture::MakeFile(sentinel, "Inhalt");
        ASSERT_TRUE(CreateHardLinkA((root + "\\Verweis.log").c_str(), sentinel.c_str(), nullptr));
        fixture::MakeFolder(root + "\\Ziel");
        fixture::MakeSymbolicLink(root + "\\Ziel", root + "\\Protokolle");
        fixture::MakeSymbolicLink(sentinel, root + "\\Dateiverweis.log");
        log = c.path;
        EXPECT_EQ(RunSilently("/S", ProgramPath()), kSuccess);
        EXPECT_FALSE(fixture::Exists(program));
        EXPECT_FALSE(fixture::Exists(group));
        EXPECT_EQ(fixture::FileContent(sentinel), "Inhalt");
        EXPECT_EQ(fixture::Entries(root + "\\Ordner.log"), std::vector<std::string>{});
        EXPECT_EQ(fixture::Entries(root + "\\Ziel"), std::vector<std::string>{})
            << "nothing written where the link leads";
    }
}

// The system account's temporary folder lets users make files, and so may the folder that a
// deployment script names in /LOG=file: a log that a user made first, or may change, is left as it
// is, and the log goes to a new file beside it, which the console names.
TEST_F(Unattended, ALogIsNeverAFileThatUsersMayChange) {
    const std::string kTheirs = "fremd\r\n";
    struct Case {
        const char* what;
        bool named, usersMayChange;
    };
    const Case cases[] = {
        {"the system's own default log", false, false},
        {"a default log that users may change", false, true},
        {"a named log of the system's own", true, false},
        {"a named log that users may change", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::RemoveTree(root);
        fixture::MakeFolder(root);
        Install();
        std::string temp = root + "\\Temp";
        fixture::MakeFolder(temp);
        std::string name = c.named ? "Verteilung.log" : "Torvel98-Deinstallation.log";
        std::string named = temp + "\\" + name;
        fixture::MakeFile(named, kTheirs);
        if (c.usersMayChange) fixture::LetEveryoneChange(named);
        fixture::EnvironmentSet environment;
        environment.Set("TMP", temp);
        environment.Set("TEMP", temp);
        std::string console = root + "\\Ausgabe.txt";
        WatchedRun run(c.named ? "/S \"/LOG=" + named + "\"" : std::string("/S /LOG"),
                       ProgramPath(), {}, console);
        EXPECT_EQ(run.Wait(), kSuccess);
        EXPECT_FALSE(fixture::Exists(program));

        auto entries = fixture::Entries(temp);
        std::string written = named;
        if (c.usersMayChange) {
            EXPECT_EQ(fixture::FileContent(named), kTheirs) << "left alone";
            ASSERT_EQ(entries.size(), 2u);
            written = temp + "\\" + (entries[0] == name ? entries[1] : entries[0]);
            std::string stem = name.substr(0, name.size() - 4) + "-";
            EXPECT_EQ(written.rfind(temp + "\\" + stem, 0), 0u) << written;
            EXPECT_EQ(written.size(), temp.size() + 1 + stem.size() + 16 + 4) << written;
            EXPECT_EQ(written.substr(written.size() - 4), ".log") << written;
            EXPECT_NE(ReadLog(console).find("Protokoll: " + written), std::string::npos)
                << "the console says where:\n"
                << ReadLog(console);
        } else {
            EXPECT_EQ(entries, std::vector<std::string>{name});
            EXPECT_EQ(fixture::FileContent(named).rfind(kTheirs, 0), 0u) << "appended to";
        }
        EXPECT_TRUE(EndsWithExitCode(Lines(ReadLog(written)), kSuccess)) << ReadLog(written);
    }
}

// Before a removal goes to many machines, an administrator asks on one what it would do: the list
// names every file, folder and start menu, the entry in Apps & features, the reason of a
// refusal, and nothing is changed.
TEST_F(Unattended, TheListSaysWhatARemovalWouldDoAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<std::string(Unattended&)> pfad;
        DWORD exitCode;
        std::vector<std::string> lines;
        // The product's entry, whose name comes from whoever wrote it.
        std::string entryName = "TorvelPruefung Torvel 98";
    };
    const std::vector<Case> cases{
        {"a removal that would succeed",
         [](Unattended& t) { return t.program; },
         kSuccess,
         {"Programmordner: " + program, "löschen: " + program + "\\Torvel98.exe",
          "entfernen: " + program, "Gruppe: " + programs, "löschen: " + group + "\\Torvel 98.lnk",
          "entfernen: " + group, "Exitcode 0"}},
        {"a Pfad that names the Windows folder",
         [](Unattended&) {
             char windows[MAX_PATH];
             return std::string(windows, GetWindowsDirectoryA(windows, MAX_PATH));
         },
         kFailure,
         {"abgelehnt: Windows-Ordner oder ein anderer Ordner des Systems, oder darin",
          "entfernen: " + group, "Exitcode 1603"}},
        {"a user's subfolder in the program folder",
         [](Unattended& t) {
             fixture::MakeFolder(t.program + "\\Daten");
             return t.program;
         },
         kSuccess,
         {"bleibt, Unterordner: " + program + "\\Daten", "bleibt mit den Unterordnern: " + program,
          "Exitcode 0"}},
        // The list asks what the removal asks: a read-only file and names that no Win32 path
        // reaches would go, a file in use where users may change the way would stay.
        {"a read-only file and a name ending in a dot",
         [](Unattended& t) {
             SetFileAttributesA((t.program + "\\Torvel98.exe").c_str(), FILE_ATTRIBUTE_READONLY);
             fixture::MakeFile("\\\\?\\" + t.program + "\\Hilfe.");
             return t.program;
         },
         kSuccess,
         {"löschen: " + program + "\\Torvel98.exe", "löschen: " + program + "\\Hilfe.",
          "entfernen: " + program, "Exitcode 0"}},
        {"a file in use where users may change the way",
         [](Unattended& t) {
             t.heldWhileListing.reset(CreateFileA((t.program + "\\Liesmich.txt").c_str(),
                                                  GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                  OPEN_EXISTING, 0, nullptr));
             fixture::LetEveryoneChange(t.program);
             return t.program;
         },
         kFailure,
         {"in Gebrauch: " + program + "\\Liesmich.txt (Fehler 32)", "bleibt: " + program,
          "Exitcode 1603"}},
        // Looking asks for no write access and makes nothing: not the Shell Folders key either.
        {"no Shell Folders key, and an entry named with a line of its own and an escape sequence",
         [](Unattended& t) {
             fixture::Registry::RemoveShellFoldersKey();
             return t.program;
         },
         kSuccess,
         {"Exitcode 0"},
         "TorvelPruefung\r\nExitcode 1603\x1b[2J"},
        // A name that would show its letters in another order, and one that hides a character.
        {"a group file named with a direction override and a zero width",
         [](Unattended& t) {
             vcl::UniqueFile made(
                 CreateFileW((vcl::Widen(t.group) + L"\\Hilfe\x202Eknl\x200B.lnk").c_str(),
                             GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
             EXPECT_TRUE(made) << "the group's file not made";
             return t.program;
         },
         kSuccess,
         {"löschen: " + group + "\\Hilfe<U+202E>knl<U+200B>.lnk", "Exitcode 0"}},
    };
    // What a line shows of a name: its control characters as "<U+hhhh>".
    auto printed = [](const std::string& name) {
        std::string shown;
        for (unsigned char c : name)
            shown += c < 0x20 ? vcl::Format("<U+%04X>", unsigned(c)) : std::string(1, char(c));
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heldWhileListing.reset();
        fixture::RemoveTree(root);
        fixture::MakeFolder(root);
        Install();
        fixture::Registry::SetProgramPath(c.pfad(*this));
        std::string exe = fixture::QuotedFullPath(ProgramPath());
        fixture::AppsEntry entry =
            fixture::AppsEntry::OfMachine(KEY_WOW64_32KEY, c.entryName, exe, exe + " /S");
        bool hadShellFolders = fixture::Registry::ShellFoldersKeyExists();
        auto programBefore = fixture::Entries(program), groupBefore = fixture::Entries(group);
        auto pendingBefore = fixture::PendingDeletions();
        std::string listed = root + "\\Liste.txt";
        WatchedRun run("/LIST \"/LOG=" + log + "\"", ProgramPath(), {}, listed);
        EXPECT_EQ(run.Wait(), c.exitCode);
        EXPECT_EQ(run.WindowsShown(), std::vector<std::string>{});
        EXPECT_EQ(fixture::Entries(program), programBefore);
        EXPECT_EQ(fixture::Entries(group), groupBefore);
        EXPECT_EQ(fixture::PendingDeletions(), pendingBefore) << "nothing marked";
        EXPECT_EQ(fixture::Registry::ShellFoldersKeyExists(), hadShellFolders) << "no key made";
        std::string list = ReadLog(listed), logged = ReadLog(log);
        EXPECT_TRUE(entry.Exists());
        std::string entryLine = std::string(c.exitCode == kSuccess ? "entfernen" : "bleibt") +
                                ", Eintrag in Apps & Features: " + printed(entry.Shown());
        EXPECT_NE(list.find(entryLine + "\r\n"), std::string::npos) << entryLine << "\nin:\n"
                                                                    << list;
        EXPECT_EQ(list.find("\x1b"), std::string::npos) << "no sequence reaches the terminal";
        EXPECT_EQ(list.find("\nExitcode"), list.rfind("\nExitcode")) << "one exit code line:\n"
                                                                     << list;
        for (const std::string& line : c.lines) {
            EXPECT_NE(list.find(line + "\r\n"), std::string::npos) << line << "\nin:\n" << list;
            EXPECT_NE(logged.find("Liste: " + line), std::string::npos) << line;
        }
        // The same list for scripts: the same lines in the same order, and the same code.
        std::string asJson = root + "\\Liste.json";
        WatchedRun json("/LIST /JSON", ProgramPath(), {}, asJson);
        EXPECT_EQ(json.Wait(), c.exitCode);
        EXPECT_EQ(JsonListTexts(fixture::FileContent(asJson), c.exitCode),
                  Lines(fixture::FileContent(listed)));
    }
}

// Whatever a name holds, each line of the JSON list is valid JSON, and its path is the name.
TEST_F(Unattended, TheJsonListHoldsEveryNameAsItIs) {
    const std::wstring names[] = {L"\u202Eknl.exe", L"Null\u200Bbreit.lnk",
                                  L"Lachen \U0001F600.lnk", L"a;b'c{d}.lnk"};
    for (const std::wstring& name : names) {
        vcl::UniqueFile file(CreateFileW((vcl::Widen(group) + L"\\" + name).c_str(), GENERIC_WRITE,
                                         0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file) << vcl::WideToUtf8(name);
    }
    std::string exe = fixture::QuotedFullPath(ProgramPath());
    fixture::AppsEntry entry = fixture::AppsEntry::OfMachine(
        KEY_WOW64_32KEY, "TorvelPruefung \"Zitat\" \t\x7f", exe, exe + " /S");
    std::string asJson = root + "\\Liste.json";
    WatchedRun json("/LIST /JSON \"/LOG=" + log + "\"", ProgramPath(), {}, asJson);
    EXPECT_EQ(json.Wait(), kSuccess);
    std::vector<std::string> paths;
    for (const std::string& line : Lines(fixture::FileContent(asJson))) {
        nlohmann::json parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(line)) << line;
        paths.push_back(parsed.value("path", std::string()));
    }
    for (const std::wstring& name : names) {
        std::string path = vcl::WideToUtf8(vcl::Widen(group) + L"\\" + name);
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
    }
    EXPECT_NE(std::find(paths.begin(), paths.end(), entry.Shown()), paths.end()) << entry.Shown();
    EXPECT_EQ(fixture::FileContent(log).find("\"kind\""), std::string::npos)
        << "the log keeps its text";
}

} // namespace
