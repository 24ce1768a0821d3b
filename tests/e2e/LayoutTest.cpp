// Installations of the product laid out at random from a seed, each looked at with /LIST and then
// removed with /S by the real program: the list's code is the removal's, and the removal's end
// tells one truth, whatever files the product has and wherever the uninstaller starts from.
// TORVEL_LAYOUTS=n runs n layouts instead of the few that CI runs; TORVEL_LAYOUT_SEED=s starts
// at another seed. A failure names the seed and the layout.
#include "Driver.h"
#include "support/Fixture.h"
#include "support/Text.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

using namespace driver;

namespace {

constexpr DWORD kSuccess = 0, kRestartNeeded = 3010, kFailure = 1603;
constexpr int kLayoutsInCI = 6;
constexpr const char* kUsersSid = "S-1-5-21-1000-2000-3000-1003";

int Setting(const char* name, int fallback) {
    char value[32];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::atoi(value) : fallback;
}

// Names a Win32 path cannot always reach, and names the code page lacks.
const wchar_t* const kNames[] = {L"Daten.dat",
                                 L"[Liesmich]",
                                 L"Hilfe.",
                                 L"Notiz ",
                                 L"CON",
                                 L"nul.txt",
                                 L"\u0141\u00f3d\u017a.txt",
                                 L"\u65e5\u672c.ini",
                                 L"Bild.bmp",
                                 L"lib.dll"};
const DWORD kAttributes[] = {0, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN,
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_READONLY};
// How another program keeps a file open: never sharing its deletion, so that it is in use.
const DWORD kSharing[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE};

std::wstring Verbatim(const std::string& path) {
    return L"\\\\?\\" + vcl::Widen(path);
}

bool ExistsW(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The entries of a folder by their full verbatim paths: names that the code page lacks, or that
// end in a dot, kept as they are.
std::vector<std::wstring> EntriesOf(const std::wstring& folder) {
    std::vector<std::wstring> paths;
    WIN32_FIND_DATAW data;
    vcl::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return paths;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") paths.push_back(folder + L"\\" + name);
    } while (FindNextFileW(find.get(), &data));
    return paths;
}

// The restart folders in the system drive's root, which files in use are moved into.
std::vector<std::string> RestartFolders() {
    std::vector<std::string> folders;
    WIN32_FIND_DATAA data;
    vcl::UniqueFind find(FindFirstFileA("C:\\Torvel98-Neustart-*", &data));
    if (!find) return folders;
    do {
        folders.push_back(std::string("C:\\") + data.cFileName);
    } while (FindNextFileA(find.get(), &data));
    return folders;
}

// What the uninstaller's entries name, by the file's full path.
enum class Names {
    TheUninstallerThere,
    TheProgramRun,
    AnotherFileThere,
    AMissingFileThere,
    Outside
};

class Layout {
public:
    Layout(unsigned seed, const std::string& root) : random_(seed), root_(root) {
        described_ << "seed " << seed << ":";
        fixture::Installation made = fixture::InstallProduct(root);
        program_ = made.program;
        group_ = made.group;
        outside_ = root + "\\Anderes";
        fixture::MakeFolder(outside_);
        fixture::MakeFile(outside_ + "\\Entferner.exe");
        AddFiles(program_, 1 + Pick(5));
        AddFiles(group_, Pick(3));
        if (Chance(3)) {
            subfolder_ = program_ + "\\Daten";
            fixture::MakeFolder(subfolder_);
            fixture::MakeFile(subfolder_ + "\\Brief.txt");
            Describe("a user's subfolder");
        }
        if (Chance(4)) {
            fixture::LetEveryoneChange(program_);
            Describe("a program folder that users may change");
        }
        fromTheFolder_ = Chance(2);
        copy_ = program_ + "\\UninstallP.exe";
        if (fromTheFolder_ || Chance(2)) {
            CopyFileA(ProgramPath().c_str(), copy_.c_str(), FALSE);
            hasCopy_ = true;
        }
        Describe(fromTheFolder_ ? "run from the program folder" : "run from elsewhere");
        AddEntries();
    }

    const std::string& Program() const { return program_; }
    std::string Exe() const { return fromTheFolder_ ? copy_ : ProgramPath(); }
    std::string Described() const { return described_.str(); }

    // The product's entry (the first): it starts an uninstaller that is there.
    bool ProductEntryStartsAnUninstaller() const {
        return entries_.front().entry.Exists() && fixture::Exists(entries_.front().file);
    }
    // An entry that is still there names a file that is there, or one that stays by design.
    std::vector<std::string> EntriesStartingNothing() const {
        std::vector<std::string> broken;
        for (const auto& made : entries_)
            if (made.entry.Exists() && !fixture::Exists(made.file))
                broken.push_back(made.entry.Shown());
        return broken;
    }
    // What is left of the program folder and the group, but what stays by design: the user's
    // subfolder, and with 3010 the files in use that are marked where they lie.
    std::vector<std::string> LeftOfTheProduct(DWORD code) const {
        std::vector<std::string> left;
        for (const std::string& folder : {program_, group_}) {
            for (const std::wstring& path : EntriesOf(Verbatim(folder))) {
                bool byDesign =
                    path == Verbatim(subfolder_) || (code == kRestartNeeded && held_.count(path));
                if (!byDesign) left.push_back(vcl::Narrow(path));
            }
        }
        return left;
    }
    bool OutsideUnchanged() const {
        return fixture::Entries(outside_) == std::vector<std::string>{"Entferner.exe"} &&
               (subfolder_.empty() || fixture::Exists(subfolder_ + "\\Brief.txt"));
    }

private:
    int Pick(int n) { return int(random_() % unsigned(n)); }
    bool Chance(int oneIn) { return Pick(oneIn) == 0; }
    void Describe(const std::string& what) { described_ << "\n  " << what; }

    void AddFiles(const std::string& folder, int count) {
        for (int i = 0; i < count; ++i) {
            std::wstring path = Verbatim(folder) + L"\\" + kNames[Pick(std::size(kNames))];
            if (ExistsW(path)) continue;
            DWORD attributes = kAttributes[Pick(std::size(kAttributes))];
            {
                vcl::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_NEW, attributes, nullptr));
                ASSERT_TRUE(file) << vcl::Narrow(path);
            }
            std::ostringstream what;
            what << vcl::Narrow(path) << " attributes " << attributes;
            if (Chance(4)) {
                DWORD sharing = kSharing[Pick(std::size(kSharing))];
                vcl::UniqueFile held(CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr,
                                                 OPEN_EXISTING, 0, nullptr));
                ASSERT_TRUE(held) << vcl::Narrow(path);
                held_.emplace(path, std::move(held));
                what << ", held sharing " << sharing;
            }
            Describe(what.str());
        }
    }

    std::string FileNamed(Names names) const {
        switch (names) {
        case Names::TheUninstallerThere:
            return copy_;
        case Names::TheProgramRun:
            return Exe();
        case Names::AnotherFileThere:
            return program_ + "\\Torvel98.exe";
        case Names::AMissingFileThere:
            return program_ + "\\Fehlt.exe";
        default:
            return outside_ + "\\Entferner.exe";
        }
    }

    void AddEntry(fixture::AppsEntry entry, const std::string& file) {
        Describe(entry.Shown() + " names " + file);
        entries_.push_back({std::move(entry), file});
    }

    void AddEntries() {
        // The product's own, as its 32-bit installer writes it.
        Names product = hasCopy_ && Chance(2) ? Names::TheUninstallerThere : Names::TheProgramRun;
        std::string file = FileNamed(product);
        std::string exe = fixture::QuotedFullPath(file);
        AddEntry(fixture::AppsEntry::OfMachine(KEY_WOW64_32KEY, "TorvelLage Torvel 98", exe,
                                               exe + " /S"),
                 file);
        int others = Pick(3);
        for (int i = 0; i < others; ++i) {
            Names names = Names(Pick(5));
            if (names == Names::TheUninstallerThere && !hasCopy_) names = Names::Outside;
            std::string named = FileNamed(names);
            std::string name = "TorvelLage Eintrag " + std::to_string(i);
            if (Chance(2)) {
                if (!profile_) {
                    fixture::MakeFolder(root_ + "\\Profil");
                    profile_ =
                        std::make_unique<fixture::ListedProfile>(kUsersSid, root_ + "\\Profil");
                }
                AddEntry(
                    fixture::AppsEntry::OfUser(kUsersSid, name, fixture::QuotedFullPath(named)),
                    named);
            } else {
                AddEntry(fixture::AppsEntry::OfMachine(KEY_WOW64_64KEY, name,
                                                       fixture::QuotedFullPath(named)),
                         named);
            }
        }
    }

    std::mt19937 random_;
    std::string root_, program_, group_, outside_, subfolder_, copy_;
    bool fromTheFolder_ = false, hasCopy_ = false;
    std::ostringstream described_;
    std::unique_ptr<fixture::ListedProfile> profile_;
    struct MadeEntry {
        fixture::AppsEntry entry;
        std::string file;
    };
    std::vector<MadeEntry> entries_;
    // The files another program keeps open, by their verbatim paths.
    std::map<std::wstring, vcl::UniqueFile> held_;
};

class Layouts : public ::testing::Test {
public:
    void SetUp() override {
        root = fixture::FreshFolderOfThisTest();
        helpersBefore = fixture::HelperFolders();
        restartBefore = RestartFolders();
    }
    void TearDown() override {
        for (const std::string& folder : fixture::NewHelperFolders(helpersBefore))
            fixture::RemoveTree(folder);
        for (const std::string& folder : RestartFolders())
            if (std::find(restartBefore.begin(), restartBefore.end(), folder) ==
                restartBefore.end())
                fixture::RemoveTree(folder);
        fixture::RemoveTree(root);
    }

    fixture::PendingDeletionsKept pending;
    fixture::Registry registry;
    std::string root;
    std::vector<std::string> helpersBefore, restartBefore;
};

TEST_F(Layouts, TheListPredictsTheRemovalAndTheRemovalsEndTellsOneTruth) {
    int count = Setting("TORVEL_LAYOUTS", kLayoutsInCI);
    unsigned first = unsigned(Setting("TORVEL_LAYOUT_SEED", 1));
    for (unsigned seed = first; seed < first + unsigned(count); ++seed) {
        std::string folder = root + "\\L" + std::to_string(seed);
        fixture::MakeFolder(folder);
        std::optional<Layout> layout;
        layout.emplace(seed, folder);
        if (HasFatalFailure()) return;
        SCOPED_TRACE(layout->Described());
        std::string log = folder + "\\Protokoll.log";

        WatchedRun list("/LIST", layout->Exe(), folder, folder + "\\Liste.txt");
        std::optional<DWORD> listed = list.Wait();
        WatchedRun removal("/S \"/LOG=" + log + "\"", layout->Exe(), folder);
        std::optional<DWORD> code = removal.Wait();
        ASSERT_TRUE(code && listed);
        EXPECT_EQ(*listed, *code) << "the list's code\n"
                                  << fixture::ReadLog(folder + "\\Liste.txt");

        std::string text = fixture::ReadLog(log);
        std::vector<std::string> lines = fixture::Lines(text);
        ASSERT_FALSE(lines.empty());
        std::string last = "Exitcode " + std::to_string(*code);
        EXPECT_EQ(
            lines.back().substr(lines.back().size() - std::min(lines.back().size(), last.size())),
            last);
        EXPECT_EQ(text.find("erfolgreich deinstalliert") != std::string::npos, *code == kSuccess)
            << text;
        if (*code == kSuccess || *code == kRestartNeeded) {
            // The running program's own file goes once it has ended.
            WaitFor(
                [&] { return !fixture::Exists(layout->Exe()) || layout->Exe() == ProgramPath(); });
            EXPECT_EQ(layout->LeftOfTheProduct(*code), std::vector<std::string>{}) << text;
            EXPECT_EQ(layout->EntriesStartingNothing(), std::vector<std::string>{}) << text;
        } else {
            EXPECT_EQ(*code, kFailure);
            EXPECT_TRUE(layout->ProductEntryStartsAnUninstaller()) << text;
        }
        EXPECT_TRUE(layout->OutsideUnchanged());
        layout.reset();
        fixture::RemoveTree(folder);
    }
}

} // namespace
