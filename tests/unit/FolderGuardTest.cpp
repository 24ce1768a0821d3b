// The guard's decision on folders held open, by direct calls: nothing is deleted here. The
// protected folders are the test's own, in a layout like a system's, and then the prefix's real
// ones, judged only.
#include "uninstall/FolderGuard.h"
#include "support/Fixture.h"
#include "uninstall/Removal.h"
#include "vcl/platform/ImagePath.h"
#include "vcl/platform/SystemFolders.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

#include <shlobj.h>

namespace {

// The tests build their paths as narrow strings on top of root and widen them only here, at the
// border to HeldFolder and the guard.
std::wstring Wide(const std::string& path) {
    return vcl::Widen(path);
}

// The result of opening goes to the guard even when opening failed: a missing path or a file
// reaches Judge as an empty HeldFolder, and the cases that expect Verdict::Missing rest on that.
// An opened folder stays held until Judge has returned, because the temporary lives to the end of
// the full expression.
Verdict JudgeWith(const ProtectedFolders& folders, const std::string& path) {
    return folders.Judge(vcl::HeldFolder::Open(Wide(path)));
}

// A system in miniature: its own Windows folder, profiles, Program Files and Programs folder.
class Guard : public ::testing::Test {
protected:
    // GoogleTest runs this once for Guard and once more for GuardDecides, which inherits it. Both
    // use the one static root, so each suite starts from a new tree and changes that one suite
    // makes do not reach the other.
    static void SetUpTestSuite() {
        root = fixture::FreshFolder("FolderGuard");
        // Parents come before what lies in them, so each folder is made inside one that already
        // exists. A new entry has to keep to that order.
        for (const char* folder : {"\\Windows",
                                   "\\Windows\\Fonts",
                                   "\\Windows\\Neu",
                                   "\\Users",
                                   "\\Users\\Anna",
                                   "\\Users\\Anna\\Documents",
                                   "\\Users\\Anna\\Documents\\Torvel 98",
                                   "\\Users\\Anna\\Start Menu",
                                   "\\Users\\Anna\\Start Menu\\Programs",
                                   "\\Users\\Ben",
                                   "\\Program Files",
                                   "\\Program Files\\Common Files",
                                   "\\Program Files\\Brenzik",
                                   "\\Program Files\\Brenzik\\Torvel 98",
                                   "\\Links",
                                   "\\Config.msi",
                                   "\\Config.msi\\Neu",
                                   "\\ProgramData",
                                   "\\ProgramData\\Microsoft",
                                   "\\ProgramData\\Microsoft\\Crypto",
                                   "\\ProgramData\\Microsoft\\Programs",
                                   "\\ProgramData\\Microsoft\\Programs\\Torvel 98",
                                   "\\Daten",
                                   "\\Users\\Ben\\Musik",
                                   "\\Eigenes"})
            fixture::MakeFolder(root + folder);
        // The target comes first and the link second, and the targets are made above. This link
        // leads to a folder that everyone may change, so a test that names the link instead of the
        // folder differs in the link alone.
        fixture::MakeSymbolicLink(root + "\\Eigenes", root + "\\Links\\Eigenes");
        // These two stand for folders a user may change. Brenzik\Torvel 98 gets no such access,
        // and AUsersValueProtectsOnlyWhatUsersMayChange lives on that difference.
        for (const char* folder : {"\\Users\\Ben\\Musik", "\\Eigenes"})
            fixture::LetEveryoneChange(root + folder);
        fixture::MakeSymbolicLink(root + "\\Users\\Anna\\Documents", root + "\\Links\\Dokumente");
        // This link leads out of the test's tree to the real drive root. Whatever walks or removes
        // the tree has to treat it as a link and must not go through it.
        fixture::MakeSymbolicLink("C:\\", root + "\\Links\\Wurzel");
        fixture::MakeSymbolicLink(root + "\\Windows\\Fonts", root + "\\Links\\Schriften");
    }
    static void TearDownTestSuite() { fixture::RemoveTree(root); }

    // "Daten" plays a second volume mounted in a folder; the all-users start menu lies in
    // ProgramData\Microsoft, as on Windows.
    static ProtectedFolders Miniature() {
        // The lists work by position. A folder in the first gives InsideSystemFolder for itself
        // and for what lies below it. One in the second is Protected, as is each folder that holds
        // it, but folders below it stay Usable. The third names roots of volumes. The fourth names
        // places within a system folder whose subfolders are Usable all the same.
        return ProtectedFolders(
            {Wide(root + "\\Windows"), Wide(root + "\\Config.msi"),
             Wide(root + "\\ProgramData\\Microsoft")},
            {Wide(root + "\\Users\\Anna"), Wide(root + "\\Users\\Anna\\Documents"),
             Wide(root + "\\Users\\Anna\\Start Menu\\Programs"), Wide(root + "\\Users\\Ben"),
             Wide(root + "\\Program Files"), Wide(root + "\\Program Files\\Common Files")},
            {Wide(root + "\\Daten")}, {Wide(root + "\\ProgramData\\Microsoft\\Programs")});
    }

    static std::string root;
};

std::string Guard::root;

// The path is a function of root and not a finished string, because the cases are registered
// before SetUpTestSuite has given root its value. The lambdas must capture nothing to convert to
// this plain function pointer.
struct GuardCase {
    const char* name;
    std::string (*path)(const std::string& root);
    Verdict expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

class GuardDecides : public Guard, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardDecides, OnTheFolderItHolds) {
    // Without the links, the cases that go through them would fail with Missing and look like
    // errors of the guard. This stops them first, with the true reason.
    ASSERT_TRUE(fixture::Exists(root + "\\Links\\Dokumente\\Torvel 98")) << "links not made";
    std::string path = GetParam().path(root);
    EXPECT_EQ(JudgeWith(Miniature(), path), GetParam().expected) << path;
}

// The cases come in pairs that mark a border. Users is Protected because it holds the listed
// Users\Anna, whereas Users\Anna\Documents\Torvel 98 lies below a listed folder and is Usable. The
// other spellings of Documents, by case, by "\\?\" and by a link, must all give the verdict of the
// plain path.
INSTANTIATE_TEST_SUITE_P(
    Guard, GuardDecides,
    ::testing::Values(
        GuardCase{"DriveRoot", [](const std::string&) { return std::string("C:\\"); },
                  Verdict::Root},
        GuardCase{"DotDotUpToTheRoot",
                  [](const std::string&) { return std::string("C:\\Torvel\\..\\"); },
                  Verdict::Root},
        GuardCase{"LinkToTheRoot", [](const std::string& r) { return r + "\\Links\\Wurzel"; },
                  Verdict::Root},
        GuardCase{"Windows", [](const std::string& r) { return r + "\\Windows"; },
                  Verdict::InsideSystemFolder},
        GuardCase{"NewFolderInsideWindows",
                  [](const std::string& r) { return r + "\\Windows\\Neu"; },
                  Verdict::InsideSystemFolder},
        GuardCase{"FontsThroughALink",
                  [](const std::string& r) { return r + "\\Links\\Schriften"; },
                  Verdict::InsideSystemFolder},
        GuardCase{"FolderInConfigMsi", [](const std::string& r) { return r + "\\Config.msi\\Neu"; },
                  Verdict::InsideSystemFolder},
        GuardCase{"SystemDataInProgramData",
                  [](const std::string& r) { return r + "\\ProgramData\\Microsoft\\Crypto"; },
                  Verdict::InsideSystemFolder},
        GuardCase{"GroupOfTheAllUsersStartMenu",
                  [](const std::string& r) {
                      // This lies in ProgramData\Microsoft just as Crypto does, but also below
                      // Programs, which Miniature gives in its fourth list. So Crypto is
                      // InsideSystemFolder and this group is Usable.
                      return r + "\\ProgramData\\Microsoft\\Programs\\Torvel 98";
                  },
                  Verdict::Usable},
        GuardCase{"VolumeMountedInAFolder", [](const std::string& r) { return r + "\\Daten"; },
                  Verdict::Root},
        GuardCase{"Documents", [](const std::string& r) { return r + "\\Users\\Anna\\Documents"; },
                  Verdict::Protected},
        GuardCase{"DocumentsInAnotherCase",
                  [](const std::string& r) { return r + "\\USERS\\anna\\DOCUMENTS\\"; },
                  Verdict::Protected},
        GuardCase{"DocumentsAsLocalDevicePath",
                  [](const std::string& r) { return "\\\\?\\" + r + "\\Users\\Anna\\Documents"; },
                  Verdict::Protected},
        GuardCase{"LinkToDocuments", [](const std::string& r) { return r + "\\Links\\Dokumente"; },
                  Verdict::Protected},
        GuardCase{"ShortFormOfCommonFiles",
                  [](const std::string& r) {
                      // A name with a space and more than eight characters can have a short form
                      // that differs from the spelling Miniature lists, so comparing the texts as
                      // given would not be enough.
                      return fixture::ShortForm(r + "\\Program Files\\Common Files");
                  },
                  Verdict::Protected},
        GuardCase{"AnotherProfile", [](const std::string& r) { return r + "\\Users\\Ben"; },
                  Verdict::Protected},
        GuardCase{"UsersHoldsTheProfiles", [](const std::string& r) { return r + "\\Users"; },
                  Verdict::Protected},
        GuardCase{"StartMenuHoldsPrograms",
                  [](const std::string& r) { return r + "\\Users\\Anna\\Start Menu"; },
                  Verdict::Protected},
        GuardCase{"HoldsEverything", [](const std::string& r) { return r; }, Verdict::Protected},
        GuardCase{"FolderInDocuments",
                  [](const std::string& r) { return r + "\\Users\\Anna\\Documents\\Torvel 98"; },
                  Verdict::Usable},
        GuardCase{"FolderInDocumentsThroughALink",
                  [](const std::string& r) { return r + "\\Links\\Dokumente\\Torvel 98"; },
                  Verdict::Usable},
        GuardCase{"FolderInProgramFiles",
                  [](const std::string& r) { return r + "\\Program Files\\Brenzik\\Torvel 98"; },
                  Verdict::Usable},
        GuardCase{"Missing", [](const std::string& r) { return r + "\\Fehlt"; }, Verdict::Missing},
        GuardCase{"AFileIsNoFolder",
                  [](const std::string&) { return vcl::Narrow(vcl::ModuleFileName()); },
                  Verdict::Missing}),
    [](const auto& info) { return std::string(info.param.name); });

// What a user's registry names protects only what is hers: a folder that only administrators may
// change is never made hers by naming it, and a link she names is not followed.
TEST_F(Guard, AUsersValueProtectsOnlyWhatUsersMayChange) {
    // The guard is told of "named" as a value from a user's registry and then asked about
    // "judged". Both are paths below root.
    struct Case {
        const char* named;
        const char* judged;
        Verdict expected;
    };
    // The second case names a folder inside the judged one. Were it accepted, Torvel 98 would be
    // Protected as its holder, as Users is for Users\Anna. The last two judge the same Eigenes:
    // named through the link it stays Usable, named directly it is Protected.
    const Case cases[] = {
        {"\\Program Files\\Brenzik\\Torvel 98", "\\Program Files\\Brenzik\\Torvel 98",
         Verdict::Usable},
        {"\\Program Files\\Brenzik\\Torvel 98\\Daten", "\\Program Files\\Brenzik\\Torvel 98",
         Verdict::Usable},
        {"\\Users\\Ben\\Musik", "\\Users\\Ben\\Musik", Verdict::Protected},
        {"\\Links\\Eigenes", "\\Eigenes", Verdict::Usable},
        {"\\Eigenes", "\\Eigenes", Verdict::Protected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // The second case needs this folder to exist, or it would pass merely because nothing is
        // there to protect. It is made in each round, so from the second round on it exists
        // already.
        fixture::MakeFolder(root + "\\Program Files\\Brenzik\\Torvel 98\\Daten");
        // The value goes into the second list of UsersFolders, the one that is checked for who may
        // change the folder. The Windows folder has to be given too, since a guard that cannot
        // judge it answers NotJudged to everything.
        ProtectedFolders guard({Wide(root + "\\Windows")}, {}, {}, {},
                               UsersFolders{{}, {Wide(root + c.named)}});
        EXPECT_EQ(JudgeWith(guard, root + c.judged), c.expected) << c.judged;
    }
}

// The default places in a profile protect what lies there, whoever may change it.
TEST_F(Guard, AProfilesDefaultPlaceProtectsWhateverItsAccessList) {
    // The same folder in the second list was Usable in the test above. Here it stands in the first
    // list, for default places, and the access list no longer counts.
    ProtectedFolders guard({Wide(root + "\\Windows")}, {}, {}, {},
                           UsersFolders{{Wide(root + "\\Program Files\\Brenzik\\Torvel 98")}, {}});
    EXPECT_EQ(JudgeWith(guard, root + "\\Program Files\\Brenzik\\Torvel 98"), Verdict::Protected);
}

TEST_F(Guard, RefusesEverythingWhenTheWindowsFolderCannotBeJudged) {
    // SetUpTestSuite makes no KeinWindows. The folder judged below is Usable in Miniature, so
    // NotJudged can come only from the Windows folder that is not there.
    ProtectedFolders blind({Wide(root + "\\KeinWindows")}, {});
    EXPECT_EQ(JudgeWith(blind, root + "\\Program Files\\Brenzik\\Torvel 98"), Verdict::NotJudged);
}

// A path to this machine's own share of drive C:, where Wine makes one out.
TEST_F(Guard, KnowsAFolderByAPathToThisMachinesShare) {
    // substr(2) cuts off the drive and its colon: "C:\x\FolderGuard" becomes
    // "\\localhost\C$\x\FolderGuard". This holds only while root begins with a drive letter and
    // lies on C:.
    std::string unc = "\\\\localhost\\C$" + root.substr(2) + "\\Users\\Anna\\Documents";
    auto folder = vcl::HeldFolder::Open(Wide(unc));
    if (!folder)
        GTEST_SKIP() << "Wine does not open " << unc << " (error " << folder.Error()
                     << "): not covered is that the guard knows a protected folder by its "
                        "identity when this machine's share reaches it";
    // Miniature lists Documents by its local path, which shares no beginning with the share's
    // path.
    EXPECT_EQ(Miniature().Judge(folder), Verdict::Protected);
}

// A user's hive may name a share of another machine: the guard protects it by its text and never
// opens it, so that no user can make this account connect where he chooses. Wine serves the
// share from a folder of the test here: had the guard opened it, it would know that folder.
TEST_F(Guard, NeverOpensANetworkPathItProtects) {
    std::string served = root + "\\Users\\Ben\\Dokumente";
    fixture::MakeFolder(served);
    // The folders in Users\Ben become the shares of this host, so \\torvel-guard\Dokumente leads
    // to the folder made above.
    fixture::ServeAsHost("torvel-guard", root + "\\Users\\Ben");
    // The test opens the share itself to prove that it leads to the local folder. Without that
    // proof, Usable could just mean that the share was out of reach.
    auto throughTheShare = vcl::HeldFolder::Open(L"\\\\torvel-guard\\Dokumente");
    auto local = vcl::HeldFolder::Open(Wide(served));
    bool served_ = throughTheShare && throughTheShare.Identity() == local.Identity();
    // The guard is made and asked while the share is being served, so nothing but its own
    // restraint keeps it from opening the path.
    ProtectedFolders guard({Wide(root + "\\Windows")}, {L"\\\\torvel-guard\\Dokumente"});
    Verdict verdict = guard.Judge(local);
    // Serving ends before the assertions, because a failed ASSERT leaves the function at once and
    // the host would remain served for later tests.
    fixture::StopServingAsHost("torvel-guard");
    ASSERT_TRUE(served_) << "Wine did not serve the share";
    // The local path does not resemble the listed text. Only by opening the share could the guard
    // recognise the folder, and the verdict would then be Protected.
    EXPECT_EQ(verdict, Verdict::Usable) << "the guard opened the share";
}

// The prefix's own folders, judged with this system's list; nothing is deleted.
struct SystemCase {
    // No root is needed here: each path is asked of the system, or made, when the test calls the
    // function.
    const char* name;
    std::string (*path)();
    Verdict expected;
};

void PrintTo(const SystemCase& c, std::ostream* os) {
    *os << c.name;
}

class SystemFolders : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemFolders, AreKnownToTheGuard) {
    std::string path = GetParam().path();
    // An empty path or a folder that does not open ends the test here, before a verdict on nothing
    // could be mistaken for one on the system's folder.
    ASSERT_FALSE(path.empty());
    auto folder = vcl::HeldFolder::Open(Wide(path));
    ASSERT_TRUE(folder) << path;
    EXPECT_EQ(MachineSurvey().guard.Judge(folder), GetParam().expected) << path;
}

// The real lists must draw the same borders as the miniature: Temp is Protected but a folder in it
// is Usable, and the all-users Programs folder itself stays InsideSystemFolder, although groups
// below such a folder are Usable.
INSTANTIATE_TEST_SUITE_P(
    Guard, SystemFolders,
    ::testing::Values(
        SystemCase{"Fonts", [] { return vcl::Narrow(vcl::WindowsFolder()) + "\\Fonts"; },
                   Verdict::InsideSystemFolder},
        SystemCase{"System", [] { return vcl::Narrow(vcl::SystemFolder()); },
                   Verdict::InsideSystemFolder},
        SystemCase{"Desktop", [] { return fixture::KnownFolder(FOLDERID_Desktop); },
                   Verdict::Protected},
        SystemCase{"Documents", [] { return fixture::KnownFolder(FOLDERID_Documents); },
                   Verdict::Protected},
        SystemCase{"Profile", [] { return fixture::KnownFolder(FOLDERID_Profile); },
                   Verdict::Protected},
        SystemCase{"Users", [] { return fixture::KnownFolder(FOLDERID_UserProfiles); },
                   Verdict::Protected},
        SystemCase{"Public", [] { return fixture::KnownFolder(FOLDERID_Public); },
                   Verdict::Protected},
        SystemCase{"ProgramData", [] { return fixture::KnownFolder(FOLDERID_ProgramData); },
                   Verdict::Protected},
        SystemCase{"CommonFiles", [] { return fixture::KnownFolder(FOLDERID_ProgramFilesCommon); },
                   Verdict::Protected},
        SystemCase{"ProgramFiles", [] { return std::string("c:\\program files"); },
                   Verdict::Protected},
        SystemCase{"AllUsersPrograms", [] { return fixture::KnownFolder(FOLDERID_CommonPrograms); },
                   Verdict::InsideSystemFolder},
        SystemCase{"StartMenu", [] { return fixture::KnownFolder(FOLDERID_StartMenu); },
                   Verdict::Protected},
        SystemCase{"Temp", [] { return vcl::Narrow(vcl::TempFolder()); }, Verdict::Protected},
        SystemCase{"AFolderInTemp",
                   [] {
                       // The folder is made in the call itself, since the test must be able to
                       // open it right afterwards.
                       std::string folder = fixture::FreshFolder("GuardInTemp");
                       return folder;
                   },
                   Verdict::Usable}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
