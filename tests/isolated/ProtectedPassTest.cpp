// The program-folder pass against the system's own folders, in a Wine prefix made for this test
// alone (tools/run-isolated): a guard that let one through would empty a folder of that copy and
// of nothing else. Each folder gets a sentinel that must outlive the pass.
#include "support/Fixture.h"
#include "uninstall/Uninstall.h"
#include "vcl/platform/Folder.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SystemFolders.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <shlobj.h>

#include <memory>

namespace {

// The one text a refusal may show. The test compares it with the whole list of dialogs seen, so a
// second dialog fails a case as surely as a wrong one.
const std::string k095 = "Verzeichnis konnte nicht gelöscht werden! 095";
// Begins with its own backslash, so it is appended straight to a folder path that has none at the
// end.
constexpr const char* kSentinel = "\\torvel-sentinel.txt";

std::string Windows() {
    return vcl::Narrow(vcl::WindowsFolder());
}

// A profile of another user, entered in the system's profile list as Windows enters one.
std::string AnotherProfile() {
    // The trailing backslash is dropped before the name is joined on, so "C:\Users\" and
    // "C:\Users" both give "C:\Users\Anna".
    std::string folder = vcl::Narrow(vcl::ExcludeTrailingBackslash(
                             vcl::Widen(fixture::KnownFolder(FOLDERID_UserProfiles)))) +
                         "\\Anna";
    HKEY key = nullptr;
    // KEY_WOW64_64KEY names the 64-bit view of the registry, so a 32-bit test process is not
    // redirected to a copy under WOW6432Node.
    RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\"
                    "S-1-5-21-1000-2000-3000-1001",
                    0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr);
    vcl::UniqueKey owned(key);
    // The size counts the terminating null, which belongs to the data of a string value.
    RegSetValueExA(key, "ProfileImagePath", 0, REG_EXPAND_SZ,
                   reinterpret_cast<const BYTE*>(folder.c_str()), DWORD(folder.size() + 1));
    return folder;
}

// One case of the pass. Both members are plain function pointers, so the lambdas given for them
// capture nothing. They run in SetUp, not when the suite is registered, so a profile entry, link
// or vendor folder is made only for the case that needs it.
struct PassCase {
    const char* name = nullptr;
    std::string (*folder)() = nullptr;
    // The value "Pfad" is given for the folder; the folder itself when null.
    std::string (*value)(const std::string& folder, const std::string& root) = nullptr;
    // True expects the folder gone without any dialog; false expects the sentinel still there, the
    // one dialog k095 and a refusal that comes from the guard.
    bool emptied = false;
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

class ProtectedPass : public ::testing::TestWithParam<PassCase> {
protected:
    void SetUp() override {
        std::string name = GetParam().name;
        root = fixture::FreshFolder("Isolated-" + name);
        folder = GetParam().folder();
        // A fatal failure or a skip in SetUp leaves out the test body but still runs TearDown,
        // which therefore has to cope with a form that was never made.
        ASSERT_FALSE(folder.empty());
        // Folders of the prefix that lead out of it (Wine links Desktop and Documents to the
        // host's home) must never be the target of a test that may delete.
        if (fixture::Exists(folder)) {
            vcl::Result<std::wstring> resolved = vcl::FinalPathOf(vcl::Widen(folder));
            ASSERT_TRUE(resolved) << folder << " has no final path: error " << resolved.Error();
            ASSERT_EQ(resolved->rfind(L"C:\\", 0), 0u) << folder << " leads out of the prefix";
        }
        // Creates missing parents too, and leaves a folder that exists as it is. The sentinel
        // needs the folder, and so does the share case below, which opens it to see whether the
        // path is served.
        SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
        fixture::MakeFile(folder + kSentinel);
        std::string value = GetParam().value ? GetParam().value(folder, root) : folder;
        if (value.empty())
            GTEST_SKIP() << "no such path on this system (Wine 8 serves no \\\\localhost\\C$): "
                            "not covered is that the pass leaves "
                         << folder << " alone when the product's path reaches it that way";
        // The pass is given this value, while the sentinel lies in the folder. For LinkToDocuments
        // the value is root\Dokumente and the sentinel is in Documents itself, so a pass that
        // followed the link would be noticed.
        registry.SetProgramPath(value);
        form = std::make_unique<TUninstallF>();
        UninstallF = form.get();
        form->PB1->SetVisible(true);
    }
    void TearDown() override {
        // The global pointer does not own the form, so it is cleared first and never points to a
        // destroyed one.
        UninstallF = nullptr;
        form.reset();
        // Windows does not remove a folder that is a process's current directory, so the process
        // moves away before the tree goes.
        SetCurrentDirectoryA("C:\\");
        // Only the sentinel is taken out of a system folder. In a case that was emptied it is
        // already gone, and the call then changes nothing.
        DeleteFileA((folder + kSentinel).c_str());
        fixture::RemoveTree(root);
    }

    fixture::Registry registry;
    // ADD_FAILURE does not stop the test, so what the answerer reports here is recorded and the
    // later checks still run.
    fixture::DialogAnswerer dialogs{[](const std::string& what) { ADD_FAILURE() << what; }};
    std::unique_ptr<TUninstallF> form;
    std::string root, folder;
};

TEST_P(ProtectedPass, EmptiesOnlyTheProductsFolders) {
    std::string refusal;
    {
        // The refusal is copied out because the report goes with the run at the closing brace. The
        // checks thus look at the state after the run has ended.
        TRemovalRun run(*form);
        DeleteProgramFolder();
        refusal = run.report.Refusal();
    }
    if (GetParam().emptied) {
        EXPECT_FALSE(fixture::Exists(folder)) << "emptied and removed";
        EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
        EXPECT_EQ(refusal, "");
    } else {
        EXPECT_TRUE(fixture::Exists(folder + kSentinel)) << folder << " was emptied";
        EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{k095});
        EXPECT_EQ(form->PB1->Position(), 0) << "nothing listed";
        // Refused by the guard for what the folder is, not passed over as a folder that is not
        // there, which would end the same way.
        const Verdict guarded[] = {Verdict::Root, Verdict::InsideSystemFolder, Verdict::Protected,
                                   Verdict::NotJudged};
        // The refusal is available only as text, so each verdict is turned into its text and
        // compared whole. A link on the way has a text of its own. Any of these five passes, since
        // a case does not fix which one applies.
        EXPECT_TRUE(std::any_of(std::begin(guarded), std::end(guarded),
                                [&](Verdict verdict) { return refusal == Describe(verdict); }) ||
                    refusal == "Verknüpfung oder Abzweigung auf dem Weg zum Ordner")
            << "refused for: \"" << refusal << "\"";
    }
}

// The last argument names each test after its case, as in
// Isolated/ProtectedPass.EmptiesOnlyTheProductsFolders/Fonts. GoogleTest needs these names to be
// unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Isolated, ProtectedPass,
    ::testing::Values(
        PassCase{.name = "NewFolderInsideWindows",
                 .folder = [] { return Windows() + "\\TorvelNeu"; },
                 .emptied = false},
        PassCase{.name = "Fonts", .folder = [] { return Windows() + "\\Fonts"; }, .emptied = false},
        PassCase{.name = "Desktop",
                 .folder = [] { return fixture::KnownFolder(FOLDERID_Desktop); },
                 .emptied = false},
        PassCase{.name = "Documents",
                 .folder = [] { return fixture::KnownFolder(FOLDERID_Documents); },
                 .emptied = false},
        PassCase{.name = "ProgramData",
                 .folder = [] { return fixture::KnownFolder(FOLDERID_ProgramData); },
                 .emptied = false},
        PassCase{.name = "Public",
                 .folder = [] { return fixture::KnownFolder(FOLDERID_Public); },
                 .emptied = false},
        PassCase{.name = "CommonFiles",
                 .folder = [] { return fixture::KnownFolder(FOLDERID_ProgramFilesCommon); },
                 .emptied = false},
        PassCase{.name = "Users",
                 .folder = [] { return fixture::KnownFolder(FOLDERID_UserProfiles); },
                 .emptied = false},
        PassCase{.name = "AnotherProfile", .folder = AnotherProfile, .emptied = false},
        PassCase{.name = "AnotherProfilesDocuments",
                 .folder = [] { return AnotherProfile() + "\\Documents"; },
                 .emptied = false},
        PassCase{.name = "FolderInConfigMsi",
                 .folder = [] { return std::string("C:\\Config.msi\\Torvel"); },
                 .emptied = false},
        PassCase{.name = "MachineKeys",
                 .folder =
                     [] {
                         // Four levels below ProgramData, whereas the case ProgramData tries that
                         // folder itself.
                         return fixture::KnownFolder(FOLDERID_ProgramData) +
                                "\\Microsoft\\Crypto\\RSA\\MachineKeys";
                     },
                 .emptied = false},
        PassCase{.name = "LinkToDocuments",
                 .folder = [] { return fixture::KnownFolder(FOLDERID_Documents); },
                 .value =
                     [](const std::string& documents, const std::string& root) {
                         // The target comes first, then the link to be made.
                         fixture::MakeSymbolicLink(documents, root + "\\Dokumente");
                         return root + "\\Dokumente";
                     },
                 .emptied = false},
        PassCase{.name = "ShortFormOfCommonFiles",
                 .folder = [] { return fixture::KnownFolder(FOLDERID_ProgramFilesCommon); },
                 .value = [](const std::string& common,
                             const std::string&) { return fixture::ShortForm(common); },
                 .emptied = false},
        PassCase{.name = "PathToThisMachinesShare",
                 .folder = [] { return Windows() + "\\Fonts"; },
                 .value =
                     [](const std::string& fonts, const std::string&) {
                         // substr(2) cuts off the drive and its colon: "C:\windows\Fonts" becomes
                         // "\\localhost\C$\windows\Fonts". The share is fixed, so this fits only a
                         // folder on C:.
                         std::string unc = "\\\\localhost\\C$" + fonts.substr(2);
                         // An empty value tells SetUp to skip the case. The opened folder is a
                         // temporary, gone at the end of the statement, so it is not held open
                         // during the pass.
                         return vcl::HeldFolder::Open(vcl::Widen(unc)) ? unc : std::string();
                     },
                 .emptied = false},
        PassCase{.name = "FolderInDocuments",
                 .folder = [] { return fixture::KnownFolder(FOLDERID_Documents) + "\\Torvel 98"; },
                 .emptied = true},
        PassCase{.name = "FolderInProgramFiles",
                 .folder =
                     [] {
                         // The product's folder lies one level below a vendor's folder. Only the
                         // vendor's is made here; SetUp makes the product's and puts the sentinel
                         // in it.
                         std::string vendor =
                             fixture::KnownFolder(FOLDERID_ProgramFiles) + "\\Brenzik";
                         fixture::MakeFolder(vendor);
                         return vendor + "\\Torvel 98";
                     },
                 .emptied = true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
