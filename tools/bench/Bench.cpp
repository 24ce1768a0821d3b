// Measures the uninstaller against peers under the same Wine, in one run:
//   bench start RUNS [PROGRAM MINIMAL]
//                               start until the window is shown, against a minimal program;
//                               by default the test build's and their peer beside this driver
//   bench removal RUNS COUNT... a program folder of COUNT files removed by the run, against
//                               "cmd /c del /q" of the same files; then how the run's time per
//                               file grows from the first count to the last
//   bench silent RUNS COUNT     a silent run's removal of a program folder of COUNT files, from
//                               its start to its end, against the window run from its start
//                               and against "cmd /c del /q"
//   bench small RUNS [PEER]     a silent run's removal of a small product (three files, two
//                               shortcuts), from its start to its end, against the minimal
//                               program's start (the floor of any run), or against the same
//                               removal by another build of the uninstaller
//   bench profiles RUNS COUNT   the silent removal of the small product with COUNT more profiles
//                               in the profile list (each with Documents, Desktop and a start
//                               menu), against the same removal with none: what a profile costs
//   bench list RUNS COUNT       "/LIST" (and "/LIST /JSON") of a program folder of COUNT files, its
//   output into a
//                               file, against the silent removal of the same folder, both logged
//   bench guard RUNS COUNT      one file deleted by the guarded deletion, against DeleteFile and
//                               against the guarded deletion's open, disposition and close
//                               without its check: what the check itself costs
// Prints medians in milliseconds and their ratios.
#include "support/Fixture.h"
#include "vcl/platform/Folder.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Beside(const char* name) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    return dir.substr(0, dir.find_last_of('\\') + 1) + name;
}

struct Process {
    PROCESS_INFORMATION info{};
    // With output, the program's standard output goes there.
    explicit Process(std::string commandLine, HANDLE output = nullptr) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (output) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = output;
            startup.hStdError = output;
        }
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, output != nullptr, 0,
                            nullptr, nullptr, &startup, &info)) {
            std::fprintf(stderr, "cannot start %s\n", commandLine.c_str());
            std::exit(2);
        }
    }
    ~Process() {
        if (WaitForSingleObject(info.hProcess, 20000) != WAIT_OBJECT_0)
            TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
};

// The visible window of the class that the process owns, or null. One look costs the server a
// list of that class's windows, not a round trip for each window on the desktop.
HWND FindProcessWindow(DWORD processId, const char* className) {
    for (HWND wnd = FindWindowExA(nullptr, nullptr, className, nullptr); wnd;
         wnd = FindWindowExA(nullptr, wnd, className, nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        if (pid == processId && IsWindowVisible(wnd)) return wnd;
    }
    return nullptr;
}

// Looks every pause milliseconds: polling without one floods the one wineserver that the
// measured program needs for each file it opens, and the peer runs without a poller.
HWND WaitForWindow(DWORD processId, const char* className, DWORD pause) {
    for (int i = 0; i < 100000; ++i) {
        if (HWND found = FindProcessWindow(processId, className)) return found;
        Sleep(pause);
    }
    return nullptr;
}

// Medians of both sides and of the ratios of the pairs, each pair taken back to back: load
// from other programs on the machine changes over seconds and then touches both of a pair.
struct Pairs {
    std::vector<double> measured, peer, ratios, differences;
    void Add(double a, double b) {
        measured.push_back(a);
        peer.push_back(b);
        ratios.push_back(a / b);
        differences.push_back(a - b);
    }
};

// Milliseconds from the start of a program until its window of the class is visible.
double TimeStart(const std::string& exe, const char* className) {
    double start = Now();
    Process p("\"" + exe + "\"");
    HWND wnd = WaitForWindow(p.info.dwProcessId, className, 1);
    double elapsed = Now() - start;
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    return elapsed;
}

void CompareStart(int runs, const std::string& programExe, const std::string& minimalExe) {
    Pairs pairs;
    for (int i = 0; i < runs; ++i) {
        double program = TimeStart(programExe, "TUninstallF");
        pairs.Add(program, TimeStart(minimalExe, "MinimalWindow"));
    }
    std::printf("start until shown: uninstaller %.1f ms, minimal program %.1f ms, ratio %.2f\n",
                Median(pairs.measured), Median(pairs.peer), Median(pairs.ratios));
}

void MakeFiles(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "\\datei%05d.dat", i);
        HANDLE file =
            CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        CloseHandle(file);
    }
}

// Answers the program's messages until it ends.
void AnswerUntilEnd(const Process& p) {
    while (WaitForSingleObject(p.info.hProcess, 0) == WAIT_TIMEOUT) {
        HWND dialog = nullptr;
        if (fixture::FindDialog(p.info.dwProcessId, &dialog) && !fixture::PressOk(dialog))
            std::fprintf(stderr, "a message did not close after its OK\n");
        Sleep(5);
    }
}

// A program folder of count files and an empty group, named in the registry; the program folder.
std::string Install(const std::string& root, int count) {
    std::string program = root + "\\Programm", programs = root + "\\Programs";
    fixture::MakeFolder(root);
    fixture::MakeFolder(program);
    fixture::MakeFolder(programs);
    fixture::MakeFolder(programs + "\\Torvel 98");
    MakeFiles(program, count);
    fixture::Registry::SetProgramPath(program);
    fixture::Registry::SetPrograms(programs);
    return program;
}

// Entries 0 to 10000 include "." and "..": of more than 9,999 files some stay.
void CheckLeft(const std::string& program, int count) {
    size_t left = fixture::Entries(program).size();
    if (left != size_t(std::max(0, count - 9999))) std::fprintf(stderr, "%zu files left\n", left);
}

// Milliseconds from the click on "JA" until the first message shows: the program folder's pass.
// With fromStart, from the program's start: the whole run that a user waits for.
double TimeRemovalRun(const std::string& root, int count, bool fromStart = false) {
    std::string program = Install(root, count);
    double started = Now();
    Process p("\"" + Beside("..\\UninstallP.exe") + "\"");
    HWND form = WaitForWindow(p.info.dwProcessId, "TUninstallF", 1);
    double start = fromStart ? started : Now();
    PostMessageA(form, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(333, 153));
    PostMessageA(form, WM_LBUTTONUP, 0, MAKELPARAM(333, 153));
    // Ten milliseconds between looks: at most 1 % of the shortest run, and the program keeps the
    // server to itself.
    WaitForWindow(p.info.dwProcessId, "TMessageForm", 10);
    double elapsed = Now() - start;
    CheckLeft(program, count);
    AnswerUntilEnd(p);
    return elapsed;
}

// Milliseconds from the start of a silent run until its end.
double TimeSilentRun(const std::string& root, int count) {
    std::string program = Install(root, count);
    double start = Now();
    {
        Process p("\"" + Beside("..\\UninstallP.exe") + "\" /S");
        WaitForSingleObject(p.info.hProcess, INFINITE);
    }
    double elapsed = Now() - start;
    CheckLeft(program, count);
    return elapsed;
}

double TimeDel(const std::string& root, int count) {
    std::string folder = root + "\\Del";
    fixture::MakeFolder(folder);
    MakeFiles(folder, count);
    double start = Now();
    { Process p("cmd /c del /q \"" + folder + "\\*.*\""); }
    double elapsed = Now() - start;
    if (!fixture::Entries(folder).empty()) std::fprintf(stderr, "del left files behind\n");
    return elapsed;
}

// Returns the run's median in milliseconds.
double CompareRemoval(int count, int runs) {
    fixture::Registry registry;
    Pairs pairs;
    for (int i = 0; i < runs; ++i) {
        std::string root = fixture::FreshFolder("bench");
        double run = TimeRemovalRun(root, count);
        pairs.Add(run, TimeDel(root, count));
        fixture::RemoveTree(root);
    }
    double a = Median(pairs.measured), b = Median(pairs.peer);
    std::printf(
        "removal of %d files: run %.0f ms (%.1f us a file), cmd /c del %.0f ms, ratio %.2f\n",
        count, a, a * 1000.0 / count, b, Median(pairs.ratios));
    return a;
}

// The silent run against the window run, both from the program's start (the window's until its
// first message after "JA"), and against "cmd /c del".
void CompareSilent(int runs, int count) {
    fixture::Registry registry;
    Pairs window, del;
    for (int i = 0; i < runs; ++i) {
        std::string root = fixture::FreshFolder("bench");
        double silent = TimeSilentRun(root + "\\Leise", count);
        window.Add(silent, TimeRemovalRun(root + "\\Fenster", count, true));
        del.Add(silent, TimeDel(root, count));
        fixture::RemoveTree(root);
    }
    double a = Median(window.measured);
    std::printf("silent removal of %d files: %.0f ms (%.1f us an entry), window run %.0f ms "
                "(%.1f us), ratio %.2f; cmd /c del %.0f ms, ratio %.2f\n",
                count, a, a * 1000.0 / count, Median(window.peer),
                Median(window.peer) * 1000.0 / count, Median(window.ratios), Median(del.peer),
                Median(del.ratios));
}

// Milliseconds from the start of a silent run of exe until its end, for a small product.
double TimeSmallRemoval(const std::string& root, const std::string& exe) {
    std::string program = Install(root, 3);
    for (const char* name : {"\\Torvel 98.lnk", "\\Liesmich.lnk"})
        fixture::MakeFile(root + "\\Programs\\Torvel 98" + name);
    double start = Now();
    {
        Process p("\"" + exe + "\" /S");
        WaitForSingleObject(p.info.hProcess, INFINITE);
    }
    double elapsed = Now() - start;
    if (fixture::Exists(program)) std::fprintf(stderr, "the program folder stayed\n");
    return elapsed;
}

void CompareSmall(int runs, const std::string& peerExe) {
    fixture::Registry registry;
    Pairs pairs;
    for (int i = 0; i < runs; ++i) {
        std::string root = fixture::FreshFolder("bench");
        double ours = TimeSmallRemoval(root + "\\Dieser", Beside("..\\UninstallP.exe"));
        pairs.Add(ours, peerExe.empty() ? TimeStart(Beside("Minimal.exe"), "MinimalWindow")
                                        : TimeSmallRemoval(root + "\\Anderer", peerExe));
        fixture::RemoveTree(root);
    }
    std::printf("silent removal of a small product (3 files, 2 shortcuts): %.0f ms, %s %.0f ms, "
                "ratio %.2f, %+.0f ms\n",
                Median(pairs.measured),
                peerExe.empty() ? "minimal program's start" : "the other build", Median(pairs.peer),
                Median(pairs.ratios), Median(pairs.differences));
}

constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// The benchmark's own profiles: no account of the prefix has such a number.
constexpr const char* kBenchSid = "S-1-5-21-7398-7398-7398-";

void RemoveBenchProfileEntries() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return;
    vcl::UniqueKey list(key);
    std::vector<std::string> ours;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(list.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        if (std::string(name).rfind(kBenchSid, 0) == 0) ours.push_back(name);
    }
    for (const std::string& sid : ours)
        RegDeleteKeyExA(list.get(), sid.c_str(), KEY_WOW64_64KEY, 0);
}

// Profiles entered in the profile list, as a terminal server lists its users, each folder with
// Documents, Desktop and an empty start menu; their entries go again on destruction, and any
// that a run broken off left behind before they are made.
class BenchProfiles {
public:
    BenchProfiles(const std::string& folder, int count) {
        RemoveBenchProfileEntries();
        fixture::MakeFolder(folder);
        for (int i = 0; i < count; ++i) {
            std::string profile = folder + "\\Benutzer" + std::to_string(1000 + i);
            for (const char* sub :
                 {"", "\\Documents", "\\Desktop", "\\AppData", "\\AppData\\Roaming",
                  "\\AppData\\Roaming\\Microsoft", "\\AppData\\Roaming\\Microsoft\\Windows",
                  "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
                  "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"})
                fixture::MakeFolder(profile + sub);
            Enter(kBenchSid + std::to_string(1000 + i), profile);
        }
    }
    ~BenchProfiles() { RemoveBenchProfileEntries(); }
    BenchProfiles(const BenchProfiles&) = delete;
    BenchProfiles& operator=(const BenchProfiles&) = delete;

private:
    static void Enter(const std::string& sid, const std::string& folder) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid).c_str(), 0,
                            nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            std::fprintf(stderr, "profile %s not entered\n", sid.c_str());
            return;
        }
        vcl::UniqueKey owned(key);
        RegSetValueExA(key, "ProfileImagePath", 0, REG_EXPAND_SZ,
                       reinterpret_cast<const BYTE*>(folder.c_str()), DWORD(folder.size() + 1));
    }
};

// The small product's silent removal with count more listed profiles, against the same removal
// with none: the difference, a profile's share of it.
void CompareProfiles(int runs, int count) {
    fixture::Registry registry;
    Pairs pairs;
    std::string exe = Beside("..\\UninstallP.exe");
    for (int i = 0; i < runs; ++i) {
        std::string root = fixture::FreshFolder("bench");
        double none = TimeSmallRemoval(root + "\\Ohne", exe);
        {
            BenchProfiles profiles(root + "\\Profile", count);
            pairs.Add(TimeSmallRemoval(root + "\\Mit", exe), none);
        }
        fixture::RemoveTree(root);
    }
    std::printf("silent removal of a small product with %d listed profiles: %.0f ms, with none "
                "%.0f ms, %.2f ms a profile\n",
                count, Median(pairs.measured), Median(pairs.peer),
                Median(pairs.differences) / count);
}

// Milliseconds from the start of a run with the switches until its end, its output into a file
// of the folder.
double TimeRunWithOutput(const std::string& switches, const std::string& output) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    vcl::UniqueFile file(CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                     CREATE_ALWAYS, 0, nullptr));
    double start = Now();
    {
        Process p("\"" + Beside("..\\UninstallP.exe") + "\" " + switches, file.get());
        WaitForSingleObject(p.info.hProcess, INFINITE);
    }
    return Now() - start;
}

// The dry run of a program folder of count files, as text and as JSON Lines, against the silent
// removal of that folder right after them; each writes a log, as the dry run always does.
void CompareList(int runs, int count) {
    fixture::Registry registry;
    Pairs pairs, json;
    for (int i = 0; i < runs; ++i) {
        std::string root = fixture::FreshFolder("bench");
        std::string program = Install(root + "\\Liste", count);
        double list =
            TimeRunWithOutput("/LIST \"/LOG=" + root + "\\liste.log\"", root + "\\liste.txt");
        double asJson =
            TimeRunWithOutput("/LIST /JSON \"/LOG=" + root + "\\json.log\"", root + "\\liste.json");
        if (fixture::Entries(program).size() != size_t(count))
            std::fprintf(stderr, "the dry run changed the program folder\n");
        double silent =
            TimeRunWithOutput("/S \"/LOG=" + root + "\\leise.log\"", root + "\\leise.txt");
        pairs.Add(list, silent);
        json.Add(asJson, list);
        CheckLeft(program, count);
        fixture::RemoveTree(root);
    }
    std::printf("/LIST of %d files: %.0f ms, silent removal of the same folder %.0f ms, ratio "
                "%.2f\n",
                count, Median(pairs.measured), Median(pairs.peer), Median(pairs.ratios));
    std::printf("/LIST /JSON of %d files: %.0f ms, /LIST of the same folder %.0f ms, ratio %.2f\n",
                count, Median(json.measured), Median(json.peer), Median(json.ratios));
}

void CompareRemovals(int runs, const std::vector<int>& counts) {
    std::vector<double> medians;
    for (int count : counts)
        medians.push_back(CompareRemoval(count, runs));
    double first = medians.front() / counts.front(), last = medians.back() / counts.back();
    std::printf("time per file, %d against %d files: %.1f us against %.1f us, ratio %.2f\n",
                counts.back(), counts.front(), last * 1000.0, first * 1000.0, last / first);
}

// Microseconds a file for deleting count new files of a new folder one at a time.
template <class Delete> double TimeDeletes(const std::string& folder, int count, Delete erase) {
    fixture::MakeFolder(folder);
    MakeFiles(folder, count);
    auto held = vcl::HeldFolder::Open(vcl::Widen(folder));
    double start = Now();
    for (int i = 0; i < count; ++i) {
        wchar_t name[32];
        std::swprintf(name, 32, L"datei%05d.dat", i);
        erase(held, folder + "\\" + vcl::Narrow(name), name);
    }
    double elapsed = Now() - start;
    if (!fixture::Entries(folder).empty())
        std::fprintf(stderr, "files left in %s\n", folder.c_str());
    return elapsed * 1000.0 / count;
}

void DeleteUnchecked(const vcl::HeldFolder&, const std::string& path, const wchar_t*) {
    HANDLE file =
        CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(file);
}

void CompareGuard(int runs, int count) {
    Pairs plain, unchecked;
    for (int i = 0; i < runs; ++i) {
        std::string root = fixture::FreshFolder("bench");
        double guarded = TimeDeletes(root + "\\Guarded", count,
                                     [](const vcl::HeldFolder& folder, const std::string&,
                                        const wchar_t* name) { (void)folder.DeleteFile(name); });
        plain.Add(guarded, TimeDeletes(root + "\\Plain", count,
                                       [](const vcl::HeldFolder&, const std::string& path,
                                          const wchar_t*) { DeleteFileA(path.c_str()); }));
        unchecked.Add(guarded, TimeDeletes(root + "\\Unchecked", count, DeleteUnchecked));
        fixture::RemoveTree(root);
    }
    std::printf("one file deleted, %d in a row: guarded %.1f us, DeleteFile %.1f us, ratio %.2f; "
                "without the check %.1f us, ratio %.2f\n",
                count, Median(plain.measured), Median(plain.peer), Median(plain.ratios),
                Median(unchecked.peer), Median(unchecked.ratios));
}

} // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "start" && argc == 3) {
        CompareStart(std::atoi(argv[2]), Beside("..\\UninstallP.exe"), Beside("Minimal.exe"));
    } else if (what == "start" && argc == 5) {
        CompareStart(std::atoi(argv[2]), argv[3], argv[4]);
    } else if (what == "removal" && argc >= 4) {
        std::vector<int> counts;
        for (int i = 3; i < argc; ++i)
            counts.push_back(std::atoi(argv[i]));
        CompareRemovals(std::atoi(argv[2]), counts);
    } else if (what == "silent" && argc == 4) {
        CompareSilent(std::atoi(argv[2]), std::atoi(argv[3]));
    } else if (what == "small" && (argc == 3 || argc == 4)) {
        CompareSmall(std::atoi(argv[2]), argc == 4 ? argv[3] : "");
    } else if (what == "profiles" && argc == 4) {
        CompareProfiles(std::atoi(argv[2]), std::atoi(argv[3]));
    } else if (what == "list" && argc == 4) {
        CompareList(std::atoi(argv[2]), std::atoi(argv[3]));
    } else if (what == "guard" && argc == 4) {
        CompareGuard(std::atoi(argv[2]), std::atoi(argv[3]));
    } else {
        std::fprintf(
            stderr,
            "usage: bench start RUNS [PROGRAM MINIMAL] | bench removal RUNS "
            "COUNT... | bench silent RUNS COUNT | bench small RUNS [PEER] | bench profiles RUNS "
            "COUNT | bench list RUNS COUNT | bench guard RUNS COUNT\n");
        return 2;
    }
    return 0;
}
