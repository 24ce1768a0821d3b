// Measures the uninstaller against peers under the same Wine, in one run:
//   bench start RUNS [PROGRAM MINIMAL]
//                               start until the window is shown, against a minimal program;
//                               by default the test build's and their peer beside this driver
//   bench removal RUNS COUNT... a program folder of COUNT files removed by the run, against
//                               "cmd /c del /q" of the same files; then how the run's time per
//                               file grows from the first count to the last
// Prints medians in milliseconds and their ratios.
#include "support/Fixture.h"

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
    explicit Process(std::string commandLine) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &info)) {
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

struct WindowSearch {
    DWORD processId;
    const char* className;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND wnd, LPARAM lParam) {
    auto* s = reinterpret_cast<WindowSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    char cls[64];
    GetClassNameA(wnd, cls, sizeof cls);
    if (pid == s->processId && IsWindowVisible(wnd) && !lstrcmpA(cls, s->className)) {
        s->found = wnd;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForWindow(DWORD processId, const char* className) {
    for (int i = 0; i < 100000; ++i) {
        WindowSearch search{processId, className, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        // A pause between looks: polling without one floods the one wineserver that the
        // measured program needs for each file it opens, and the peer runs without a poller.
        Sleep(1);
    }
    return nullptr;
}

// Milliseconds from the start of a program until its window of the class is visible.
double TimeStart(const std::string& exe, const char* className) {
    double start = Now();
    Process p("\"" + exe + "\"");
    HWND wnd = WaitForWindow(p.info.dwProcessId, className);
    double elapsed = Now() - start;
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    return elapsed;
}

void CompareStart(int runs, const std::string& programExe, const std::string& minimalExe) {
    std::vector<double> program, minimal;
    for (int i = 0; i < runs; ++i) {
        program.push_back(TimeStart(programExe, "TUninstallF"));
        minimal.push_back(TimeStart(minimalExe, "MinimalWindow"));
    }
    double a = Median(program), b = Median(minimal);
    std::printf("start until shown: uninstaller %.1f ms, minimal program %.1f ms, ratio %.2f\n", a,
                b, a / b);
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

// Milliseconds from the click on "JA" until the first message shows: the program folder's pass.
double TimeRemovalRun(const std::string& root, int count) {
    std::string program = root + "\\Programm", programs = root + "\\Programs";
    fixture::MakeFolder(program);
    fixture::MakeFolder(programs);
    fixture::MakeFolder(programs + "\\Torvel 98");
    MakeFiles(program, count);
    fixture::Registry::SetProgramPath(program);
    fixture::Registry::SetPrograms(programs);
    Process p("\"" + Beside("..\\UninstallP.exe") + "\"");
    HWND form = WaitForWindow(p.info.dwProcessId, "TUninstallF");
    double start = Now();
    PostMessageA(form, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(333, 153));
    PostMessageA(form, WM_LBUTTONUP, 0, MAKELPARAM(333, 153));
    WaitForWindow(p.info.dwProcessId, "TMessageForm");
    double elapsed = Now() - start;
    // Entries 0 to 10000 include "." and "..": of more than 9,999 files some stay.
    size_t left = fixture::Entries(program).size();
    if (left != size_t(std::max(0, count - 9999))) std::fprintf(stderr, "%zu files left\n", left);
    AnswerUntilEnd(p);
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
    std::vector<double> run, del;
    for (int i = 0; i < runs; ++i) {
        std::string root = fixture::FreshFolder("bench");
        run.push_back(TimeRemovalRun(root, count));
        del.push_back(TimeDel(root, count));
        fixture::RemoveTree(root);
    }
    double a = Median(run), b = Median(del);
    std::printf(
        "removal of %d files: run %.0f ms (%.1f us a file), cmd /c del %.0f ms, ratio %.2f\n",
        count, a, a * 1000.0 / count, b, a / b);
    return a;
}

void CompareRemovals(int runs, const std::vector<int>& counts) {
    std::vector<double> medians;
    for (int count : counts)
        medians.push_back(CompareRemoval(count, runs));
    double first = medians.front() / counts.front(), last = medians.back() / counts.back();
    std::printf("time per file, %d against %d files: %.1f us against %.1f us, ratio %.2f\n",
                counts.back(), counts.front(), last * 1000.0, first * 1000.0, last / first);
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
    } else {
        std::fprintf(stderr,
                     "usage: bench start RUNS [PROGRAM MINIMAL] | bench removal RUNS COUNT...\n");
        return 2;
    }
    return 0;
}
