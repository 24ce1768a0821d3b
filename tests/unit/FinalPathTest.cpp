// The final paths that the finder reckons from texts and the attributes of their parts, against
// what opening each folder tells: links at the end or on the way, short names, "\\?\" forms,
// another case, another drive that holds this one (Wine's Z:), files and missing folders; alone,
// and with what folders held showed it first. And the guard, which judges by them, told what a
// profile's folder showed; and the ways below a held folder, which lead through no link.
#include "support/Fixture.h"
#include "uninstall/FolderGuard.h"
#include "vcl/platform/FinalPathFinder.h"
#include "vcl/platform/Folder.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SystemFolders.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

namespace {

// A profile's folder with folders of its own, a file and a link to a folder elsewhere, a link to
// the profile's folder, and a link to a folder elsewhere named beyond ASCII.
class FinalPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = fixture::FreshFolder("FinalPaths");
        for (const char* folder :
             {"\\Profil", "\\Profil\\Dokumente", "\\Profil\\AppData", "\\Profil\\AppData\\Roaming",
              "\\Ziel", "\\Ziel\\Innen", "\\Ein langer Ordnername"})
            fixture::MakeFolder(root + folder);
        fixture::MakeFile(root + "\\Profil\\Datei.txt");
        fixture::MakeSymbolicLink(root + "\\Ziel", root + "\\Profil\\Bilder");
        fixture::MakeSymbolicLink(root + "\\Profil", root + "\\Verweis");
        // A name beyond ASCII, which the finder must open to know.
        fixture::MakeSymbolicLinkNamed(root + "\\Ziel", root,
                                       "B\xC3\xBC"
                                       "cher");
    }
    static void TearDownTestSuite() { fixture::RemoveTree(root); }

    static std::string root;
};

std::string FinalPaths::root;

// What opening it tells: the final path of the folder, nothing for what is none.
std::wstring OpenedFinalPath(const std::wstring& path) {
    auto folder = vcl::HeldFolder::Open(path);
    return folder ? vcl::ExcludeTrailingBackslash(*folder.FinalPath()) : std::wstring();
}

struct PathCase {
    const char* name;
    std::string (*path)(const std::string& root);
    bool isFolder;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class FinalPathsFound : public FinalPaths, public ::testing::WithParamInterface<PathCase> {
protected:
    void ExpectFoundAsOpened(vcl::FinalPathFinder& finder) {
        ASSERT_TRUE(fixture::Exists(root + "\\Profil\\Bilder\\Innen")) << "links not made";
        std::string text = GetParam().path(root);
        if (text.empty()) GTEST_SKIP() << "no such spelling on this system";
        std::wstring path = vcl::Widen(text);
        std::wstring opened = OpenedFinalPath(path);
        ASSERT_EQ(!opened.empty(), GetParam().isFolder) << vcl::Narrow(path);
        std::wstring found = finder.Find(path);
        EXPECT_TRUE(vcl::SameText(found, opened))
            << vcl::Narrow(path) << ": " << vcl::Narrow(found) << " for " << vcl::Narrow(opened);
    }
};

TEST_P(FinalPathsFound, AsOpeningTheFolderTellsThem) {
    vcl::FinalPathFinder finder;
    ExpectFoundAsOpened(finder);
}

// As the start menus tell it what a profile's folder showed: its final path, its entries, and
// the real folders on the way down.
TEST_P(FinalPathsFound, AlikeWithWhatAHeldFolderShowed) {
    std::wstring profilePath = vcl::Widen(root + "\\Profil");
    auto profile = vcl::HeldFolder::Open(profilePath);
    ASSERT_TRUE(profile);
    vcl::FinalPathFinder finder;
    finder.Reached(profilePath, *profile.FinalPath(), L"AppData\\Roaming");
    finder.Listed(*profile.FinalPath(), profile.List());
    ExpectFoundAsOpened(finder);
}

INSTANTIATE_TEST_SUITE_P(
    FinalPath, FinalPathsFound,
    ::testing::Values(
        PathCase{.name = "Folder",
                 .path = [](const std::string& r) { return r + "\\Profil\\Dokumente"; },
                 .isFolder = true},
        PathCase{.name = "AnotherCase",
                 .path = [](const std::string& r) { return r + "\\PROFIL\\dokumente"; },
                 .isFolder = true},
        PathCase{.name = "TrailingBackslash",
                 .path = [](const std::string& r) { return r + "\\Profil\\Dokumente\\"; },
                 .isFolder = true},
        PathCase{.name = "LocalDevicePath",
                 .path = [](const std::string& r) { return "\\\\?\\" + r + "\\Profil\\Dokumente"; },
                 .isFolder = true},
        PathCase{
            .name = "DotDotOnTheWay",
            .path = [](const std::string& r) { return r + "\\Profil\\AppData\\..\\Dokumente"; },
            .isFolder = true},
        PathCase{.name = "WayBelowTheProfile",
                 .path = [](const std::string& r) { return r + "\\Profil\\AppData\\Roaming"; },
                 .isFolder = true},
        PathCase{.name = "LinkAtTheEnd",
                 .path = [](const std::string& r) { return r + "\\Profil\\Bilder"; },
                 .isFolder = true},
        PathCase{.name = "LinkOnTheWay",
                 .path = [](const std::string& r) { return r + "\\Verweis\\Dokumente"; },
                 .isFolder = true},
        PathCase{.name = "BelowALinkInTheProfile",
                 .path = [](const std::string& r) { return r + "\\Profil\\Bilder\\Innen"; },
                 .isFolder = true},
        PathCase{.name = "ShortName",
                 .path =
                     [](const std::string& r) {
                         return fixture::ShortForm(r + "\\Ein langer Ordnername");
                     },
                 .isFolder = true},
        PathCase{.name = "ThroughADriveThatHoldsTheWindowsDrive",
                 .path =
                     [](const std::string& r) {
                         return fixture::ThroughDriveZ(r + "\\Profil\\Dokumente");
                     },
                 .isFolder = true},
        PathCase{.name = "AFile",
                 .path = [](const std::string& r) { return r + "\\Profil\\Datei.txt"; },
                 .isFolder = false},
        PathCase{.name = "Missing",
                 .path = [](const std::string& r) { return r + "\\Profil\\Fehlt"; },
                 .isFolder = false},
        PathCase{.name = "BelowAMissingOne",
                 .path = [](const std::string& r) { return r + "\\Profil\\Fehlt\\Auch"; },
                 .isFolder = false}),
    [](const auto& info) { return std::string(info.param.name); });

// A profile's folder that links to a folder elsewhere: the guard, told what the profile's
// folder showed when it was held, protects that folder as it does when it asks itself.
TEST_F(FinalPaths, TheGuardToldWhatAProfilesFolderShowedProtectsWhereItsLinkLeads) {
    std::wstring profilePath = vcl::Widen(root + "\\Profil");
    auto profile = vcl::HeldFolder::Open(profilePath);
    ASSERT_TRUE(profile);
    auto target = vcl::HeldFolder::Open(vcl::Widen(root + "\\Ziel"));
    ASSERT_TRUE(target);
    for (bool told : {false, true}) {
        vcl::FinalPathFinder finder;
        if (told) {
            finder.Reached(profilePath, *profile.FinalPath());
            finder.Listed(*profile.FinalPath(), profile.List());
        }
        ProtectedFolders guard(
            {vcl::WindowsFolder()},
            {profilePath, profilePath + L"\\Bilder", profilePath + L"\\Dokumente"}, {}, {}, {},
            std::move(finder));
        EXPECT_EQ(guard.Judge(target), Verdict::Protected) << (told ? "told" : "asking");
    }
}

// What a user's registry names is followed through no link: a link could lead to a server. A
// real folder is found as opening it tells, spelt otherwise too; a link, at the end or on the
// way, gives nothing, as do a file and a missing folder.
TEST_F(FinalPaths, WithoutLinksAUsersValueIsFoundOnlyThroughRealFolders) {
    struct Case {
        std::string path;
        std::string found;
    };
    const std::string profile = root + "\\Profil";
    const Case cases[] = {
        {profile + "\\Dokumente", profile + "\\Dokumente"},
        {root + "\\PROFIL\\appdata\\Roaming\\", profile + "\\AppData\\Roaming"},
        {fixture::ShortForm(root + "\\Ein langer Ordnername"), root + "\\Ein langer Ordnername"},
        {profile + "\\Bilder", ""},
        {root + "\\B\xFC"
                "cher",
         ""},
        {profile + "\\Bilder\\Innen", ""},
        {root + "\\Verweis\\Dokumente", ""},
        {profile + "\\Datei.txt", ""},
        {profile + "\\Fehlt", ""},
    };
    ASSERT_TRUE(fixture::Exists(profile + "\\Bilder\\Innen")) << "links not made";
    vcl::FinalPathFinder finder;
    for (const Case& c : cases) {
        std::wstring found = finder.FindWithoutLinks(vcl::Widen(c.path));
        std::wstring expected = c.found.empty() ? L"" : OpenedFinalPath(vcl::Widen(c.found));
        EXPECT_TRUE(vcl::SameText(found, expected))
            << c.path << ": " << vcl::Narrow(found) << " for " << vcl::Narrow(expected);
    }
}

struct WayCase {
    const char* way;
    // The folder's path below the profile's when it opens; otherwise the error, 0 for any.
    const char* reached;
    DWORD error;
};

// A way below a held folder opens only through real folders: a link anywhere on it, at its end
// or on the way, keeps it closed, as does a missing part, a file, a name that leaves the way or
// a way too long to name.
TEST_F(FinalPaths, AWayBelowAHeldFolderOpensThroughRealFoldersOnly) {
    auto profile = vcl::HeldFolder::Open(vcl::Widen(root + "\\Profil"));
    ASSERT_TRUE(profile);
    // Longer than one counted string holds: cut short, it would name another way.
    std::string tooLong;
    while (tooLong.size() <= UNICODE_STRING_MAX_CHARS)
        tooLong += "AppData\\";
    tooLong += "Roaming";
    for (const WayCase& c :
         {WayCase{"AppData\\Roaming", "\\AppData\\Roaming", 0},
          WayCase{"appdata\\ROAMING\\", "\\AppData\\Roaming", 0}, WayCase{"", "", 0},
          WayCase{"Bilder", nullptr, ERROR_CANT_ACCESS_FILE},
          WayCase{"Bilder\\Innen", nullptr, ERROR_CANT_ACCESS_FILE},
          WayCase{"AppData\\..\\Dokumente", nullptr, ERROR_INVALID_NAME},
          WayCase{"AppData\\Fehlt\\Roaming", nullptr, 0}, WayCase{"Datei.txt\\Innen", nullptr, 0},
          WayCase{tooLong.c_str(), nullptr, ERROR_FILENAME_EXCED_RANGE}}) {
        auto folder = profile.Descendant(vcl::Widen(c.way));
        if (c.reached) {
            ASSERT_TRUE(folder) << c.way << ": error " << folder.Error();
            EXPECT_TRUE(vcl::SameText(vcl::ExcludeTrailingBackslash(*folder.FinalPath()),
                                      vcl::Widen(root + "\\Profil" + c.reached)))
                << c.way;
        } else {
            EXPECT_FALSE(folder) << c.way;
            if (c.error)
                EXPECT_EQ(folder.Error(), c.error) << c.way;
            else
                EXPECT_NE(folder.Error(), 0u) << c.way;
        }
    }
}

} // namespace
