// The product's group in every start menu, removed through the real program by an account that
// is not the one who installed it (the system account of a deployment tool, another
// administrator). The prefix's own account plays that account; the user who installed the
// product is a profile entered in the profile list, whose hive is not loaded. Runs only in a
// copy of the prefix made for it (tools/run-isolated): the all-users start menu is the system's.
#include "e2e/Driver.h"
#include "support/Fixture.h"
#include "support/Text.h"
#include "vcl/platform/Handles.h"

#include <gtest/gtest.h>

using namespace driver;

namespace {

constexpr DWORD kSuccess = 0, kFailure = 1603;
constexpr const char* kAnnasSid = "S-1-5-21-1000-2000-3000-1001";
constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr const char* kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const std::string kSuccessMessage = "Torvel 98 wurde erfolgreich deinstalliert!";

// Anna, who installed the product, as Windows lists a user who is not logged on.
std::string EnterAnnasProfile() {
    std::string folder = fixture::KnownFolder(FOLDERID_UserProfiles) + "\\Anna";
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              (std::string(kProfileList) + "\\" + kAnnasSid).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    vcl::UniqueKey owned(key);
    RegSetValueExA(key, "ProfileImagePath", 0, REG_EXPAND_SZ,
                   reinterpret_cast<const BYTE*>(folder.c_str()), DWORD(folder.size() + 1));
    return folder;
}

enum class Run { Silent, Window };

// What Anna, an ordinary user, made of the way to her Programs folder; Bert keeps a folder
// "Torvel 98" of his own with his document in it.
enum class AnnasWay {
    Default,
    // Her Programs folder is a link to Bert's Documents.
    LinkToBertsDocuments,
    // Her own hive, loaded while she is logged on, names Bert's Documents as her Programs.
    HiveNamesBertsDocuments,
    // Her hive names a share of another machine, where a folder "Torvel 98" waits.
    HiveNamesAShare,
};

struct Scenario {
    const char* name = nullptr;
    bool ownGroup = false, annasGroup = false, allUsersGroup = false;
    // Anna's "Torvel 98" is a link to a private folder of hers.
    bool annasGroupIsALink = false;
    Run run = Run::Silent;
    // Silent: the exit code. Window: the one dialog's text.
    DWORD exitCode = 0;
    std::string dialog{};
    // Log lines that must be there (silent runs).
    std::vector<std::string> logLines{};
    AnnasWay annasWay = AnnasWay::Default;
    // The all-users group holds a folder of its own, which the removal leaves.
    bool allUsersGroupHasAFolder = false;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class EveryStartMenu : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        root = fixture::FreshFolder(std::string("StartMenus-") + GetParam().name);
        program = root + "\\Torvel 98";
        programs = root + "\\Programs";
        ownGroup = programs + "\\Torvel 98";
        anna = EnterAnnasProfile();
        annasPrograms = anna + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
        annasGroup = annasPrograms + "\\Torvel 98";
        allUsersGroup = fixture::KnownFolder(FOLDERID_CommonPrograms) + "\\Torvel 98";
        annasPrivate = anna + "\\Documents\\Privat";
        ASSERT_FALSE(fixture::Exists(allUsersGroup)) << "left by another test";

        fixture::MakeFolder(programs);
        MakeFolderWithFiles(program, {"Torvel98.exe", "Liesmich.txt"});
        if (GetParam().ownGroup) MakeFolderWithFiles(ownGroup, {"Torvel 98.lnk"});
        if (GetParam().allUsersGroup)
            MakeFolderWithFiles(allUsersGroup, {"Torvel 98.lnk", "Liesmich.lnk"});
        if (GetParam().allUsersGroupHasAFolder) fixture::MakeFolder(allUsersGroup + "\\Extras");
        bert = fixture::KnownFolder(FOLDERID_UserProfiles) + "\\Bert";
        bertsDocument = bert + "\\Documents\\Torvel 98\\Angebot.t98";
        MakeFolderWithFiles(bert + "\\Documents\\Torvel 98", {"Angebot.t98"});
        LayAnnasWay(GetParam().annasWay);
        if (GetParam().annasGroup) MakeFolderWithFiles(annasGroup, {"Torvel 98.lnk"});
        if (GetParam().annasGroupIsALink) {
            MakeFolderWithFiles(annasPrivate, {"Brief.lnk"});
            fixture::MakeSymbolicLink(annasPrivate, annasGroup);
        }
        fixture::Registry::SetProgramPath(program);
        fixture::Registry::SetPrograms(programs);
        std::string exe = fixture::QuotedFullPath(ProgramPath());
        entry.emplace(fixture::AppsEntry::OfMachine(KEY_WOW64_32KEY, "TorvelPruefung Torvel 98",
                                                    exe, exe + " /S"));
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_USERS, kAnnasSid);
        if (GetParam().annasWay == AnnasWay::HiveNamesAShare)
            fixture::StopServingAsHost("torvel-host");
        fixture::RemoveTree(bert);
        fixture::RemoveTree(anna);
        fixture::RemoveTree(allUsersGroup);
        fixture::RemoveTree(root);
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + kAnnasSid).c_str(),
                        KEY_WOW64_64KEY, 0);
    }

    void LayAnnasWay(AnnasWay way) {
        std::string startMenu = annasPrograms.substr(0, annasPrograms.find_last_of('\\'));
        switch (way) {
        case AnnasWay::Default:
            SHCreateDirectoryExA(nullptr, annasPrograms.c_str(), nullptr);
            break;
        case AnnasWay::LinkToBertsDocuments:
            SHCreateDirectoryExA(nullptr, startMenu.c_str(), nullptr);
            fixture::MakeSymbolicLink(bert + "\\Documents", annasPrograms);
            break;
        case AnnasWay::HiveNamesBertsDocuments:
            SHCreateDirectoryExA(nullptr, annasPrograms.c_str(), nullptr);
            SetAnnasShellFolder("Programs", bert + "\\Documents");
            break;
        case AnnasWay::HiveNamesAShare:
            // Wine serves \\host\share from the prefix's dosdevices\unc: had the run opened it,
            // it would have found Bert's folder there.
            SHCreateDirectoryExA(nullptr, annasPrograms.c_str(), nullptr);
            fixture::ServeAsHost("torvel-host", bert);
            SetAnnasShellFolder("Programs", "\\\\torvel-host\\Documents");
            SetAnnasShellFolder("Personal", "\\\\torvel-host\\Documents");
            break;
        }
    }

    // A value of Anna's hive, loaded as while she is logged on.
    static void SetAnnasShellFolder(const char* name, const std::string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_USERS,
                                  (std::string(kAnnasSid) + "\\" + kUserShellFolders).c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        vcl::UniqueKey owned(key);
        RegSetValueExA(key, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD(value.size() + 1));
    }

    static void MakeFolderWithFiles(const std::string& folder,
                                    std::initializer_list<const char*> files) {
        SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
        for (const char* name : files)
            fixture::MakeFile(folder + "\\" + name);
    }

    // The window run: "JA", then the one dialog it shows, answered; its text. The program ends
    // after its success message and after nothing else.
    std::string RunWithTheWindow() {
        Program p;
        HWND form = p.Form();
        if (!form) return "no window";
        Click(form, kJa.x, kJa.y);
        HWND dialog = nullptr;
        std::optional<fixture::DialogSeen> seen;
        WaitFor([&] {
            return (seen = fixture::FindDialog(GetProcessId(p.Process()), &dialog)).has_value();
        });
        if (!seen) return "no dialog";
        EXPECT_TRUE(fixture::PressOk(dialog)) << seen->text;
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); })) << seen->text;
        // After its success message the program ends by itself, which may take a moment under
        // load; after an error box it stays and takes input.
        if (seen->text == kSuccessMessage)
            EXPECT_TRUE(WaitFor([&] { return !p.Running(); })) << "still running after success";
        else
            EXPECT_TRUE(InputHandled(p, form)) << "the window did not stay open and answering";
        return seen->text;
    }

    fixture::Registry registry;
    // The product's entry in Apps & features, naming the program run.
    std::optional<fixture::AppsEntry> entry;
    std::string root, program, programs, ownGroup;
    std::string anna, annasPrograms, annasGroup, annasPrivate, allUsersGroup;
    std::string bert, bertsDocument;
};

TEST_P(EveryStartMenu, RemovesTheGroupWhereverItIsAndTellsTheTruth) {
    const Scenario& s = GetParam();
    bool succeeded = false;
    if (s.run == Run::Silent) {
        std::string log = root + "\\Protokoll.log";
        WatchedRun run("/S \"/LOG=" + log + "\"");
        EXPECT_EQ(run.Wait(), s.exitCode);
        std::string written = fixture::ReadLog(log);
        for (const std::string& line : s.logLines)
            EXPECT_NE(written.find(line), std::string::npos) << line << "\nin:\n" << written;
        succeeded = s.exitCode == kSuccess;
    } else {
        EXPECT_EQ(RunWithTheWindow(), s.dialog);
        succeeded = s.dialog == kSuccessMessage;
    }
    EXPECT_EQ(entry->Exists(), !succeeded) << "the entry goes with the product, and only so";
    EXPECT_FALSE(fixture::Exists(program));
    EXPECT_FALSE(fixture::Exists(ownGroup));
    EXPECT_EQ(fixture::Exists(allUsersGroup), s.allUsersGroupHasAFolder);
    EXPECT_TRUE(fixture::Exists(bertsDocument)) << "Bert's document was deleted";
    if (s.annasGroupIsALink) {
        EXPECT_TRUE(fixture::Exists(annasPrivate + "\\Brief.lnk")) << "her folder was emptied";
    } else if (s.annasWay == AnnasWay::Default) {
        EXPECT_FALSE(fixture::Exists(annasGroup));
    }
}

const std::string kAnnasLog = std::string("Gruppe (Profil ") + kAnnasSid + ")";

INSTANTIATE_TEST_SUITE_P(
    Isolated, EveryStartMenu,
    ::testing::Values(
        Scenario{.name = "ThreeStartMenusSilently",
                 .ownGroup = true,
                 .annasGroup = true,
                 .allUsersGroup = true,
                 .run = Run::Silent,
                 .exitCode = kSuccess,
                 .logLines = {"Gruppe (alle Benutzer) entfernt", kAnnasLog + " entfernt",
                              "Gruppe entfernt", "Exitcode 0"}},
        Scenario{.name = "OnlyOtherStartMenusSilently",
                 .ownGroup = false,
                 .annasGroup = true,
                 .allUsersGroup = true,
                 .run = Run::Silent,
                 .exitCode = kSuccess,
                 .logLines = {"Gruppe (alle Benutzer) entfernt", kAnnasLog + " entfernt",
                              "Gruppe nicht vorhanden", "Exitcode 0"}},
        Scenario{.name = "OnlyOtherStartMenusWithTheWindow",
                 .ownGroup = false,
                 .annasGroup = true,
                 .allUsersGroup = true,
                 .run = Run::Window,
                 .dialog = kSuccessMessage},
        Scenario{.name = "AnotherUsersGroupIsALink",
                 .ownGroup = true,
                 .annasGroup = false,
                 .allUsersGroup = true,
                 .annasGroupIsALink = true,
                 .run = Run::Silent,
                 .exitCode = kFailure,
                 .logLines = {kAnnasLog + " abgelehnt: Verknüpfung oder Abzweigung, nicht zu "
                                          "entfernen (Fehler 1920)",
                              "Exitcode 1603"}},
        // A start menu that the run may not enter is named, and fails nothing.
        Scenario{.name = "AnnasProgramsIsALinkToBertsDocuments",
                 .ownGroup = true,
                 .annasGroup = false,
                 .allUsersGroup = true,
                 .run = Run::Silent,
                 .exitCode = kSuccess,
                 .logLines = {kAnnasLog + " nicht betreten: Verknüpfung oder Abzweigung auf dem "
                                          "Weg vom Ordner des Profils",
                              "Exitcode 0"},
                 .annasWay = AnnasWay::LinkToBertsDocuments},
        Scenario{
            .name = "AnnasHiveNamesBertsDocuments",
            .ownGroup = true,
            .annasGroup = false,
            .allUsersGroup = true,
            .run = Run::Silent,
            .exitCode = kSuccess,
            .logLines = {kAnnasLog + " nicht betreten: nicht im Ordner des Profils", "Exitcode 0"},
            .annasWay = AnnasWay::HiveNamesBertsDocuments},
        Scenario{.name = "AnnasHiveNamesAShare",
                 .ownGroup = true,
                 .annasGroup = false,
                 .allUsersGroup = true,
                 .run = Run::Silent,
                 .exitCode = kSuccess,
                 .logLines = {kAnnasLog + ": \\\\torvel-host\\Documents",
                              kAnnasLog + " nicht betreten: kein lokaler Pfad", "Exitcode 0"},
                 .annasWay = AnnasWay::HiveNamesAShare},
        Scenario{.name = "AnnasHiveNamesAShareWithTheWindow",
                 .ownGroup = true,
                 .annasGroup = false,
                 .allUsersGroup = true,
                 .run = Run::Window,
                 .dialog = kSuccessMessage,
                 .annasWay = AnnasWay::HiveNamesAShare},
        // The window tells no success while a group stays in any start menu.
        Scenario{.name = "AFolderLeftInTheAllUsersGroupWithTheWindow",
                 .ownGroup = true,
                 .annasGroup = false,
                 .allUsersGroup = true,
                 .run = Run::Window,
                 .dialog = "I/O-Fehler 145.",
                 .annasWay = AnnasWay::Default,
                 .allUsersGroupHasAFolder = true},
        Scenario{.name = "NoGroupAnywhere",
                 .ownGroup = false,
                 .annasGroup = false,
                 .allUsersGroup = false,
                 .run = Run::Window,
                 .dialog = "Datei nicht gefunden."}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

} // namespace
