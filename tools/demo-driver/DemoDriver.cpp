// What the demo needs to know of the running uninstaller, read as screen readers read it, so
// that it clicks where things really are and takes each screenshot the moment there is something
// to see. Each command waits up to 30 seconds for what it names, saves the whole screen then as a
// BMP file and returns 0, or returns 1 when that does not come; positions are screen coordinates:
//   DemoDriver locate <class> <name> <bmp>        the window of the class shows the control of
//                                                 that accessible name, painted: prints "x y", its
//                                                 centre
//   DemoDriver shown <class> <child class> <bmp>  a child window of that class is visible in it;
//                                                 prints "watching" first, once it looks
//   DemoDriver next <class> <bmp>                 a message of the window's process is shown,
//                                                 painted: prints "message x y", the centre of its
//                                                 OK button, and the message's text on the next
//                                                 line; or the window is gone: prints "ended" and
//                                                 saves nothing
#include "support/Fixture.h"
#include "support/Msaa.h"
#include "support/Pixels.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr DWORD kPatience = 30000;
// Short: the removal behind "JA" takes a fraction of a second.
constexpr DWORD kPollInterval = 10;

// Asks again and again until the answer is there or the patience runs out.
template <class Ask> auto WaitFor(Ask ask) -> decltype(ask()) {
    for (DWORD waited = 0;; waited += kPollInterval) {
        if (auto answer = ask()) return answer;
        if (waited >= kPatience) return {};
        Sleep(kPollInterval);
    }
}

POINT Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Paints what is pending in a window of a thread that answers messages, before the picture is
// taken: a window that has just appeared may not have drawn itself yet.
void Painted(HWND wnd) {
    DWORD_PTR ignored;
    if (SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored))
        RedrawWindow(wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool SaveScreen(const char* path) {
    fixture::PixelBuffer shot(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    vcl::WindowDC screen(nullptr);
    return BitBlt(shot.Dc(), 0, 0, shot.Width(), shot.Height(), screen.get(), 0, 0, SRCCOPY) &&
           shot.Save(path);
}

std::optional<POINT> NamedControlCentre(HWND wnd, const std::string& name) {
    auto client = fixture::ClientObject(wnd);
    long count = 0;
    if (!client || FAILED(client->get_accChildCount(&count))) return std::nullopt;
    for (long id = 1; id <= count; ++id) {
        if (fixture::Name(client.get(), id) != name) continue;
        long left = 0, top = 0, width = 0, height = 0;
        if (FAILED(client->accLocation(&left, &top, &width, &height, fixture::ChildId(id))))
            return std::nullopt;
        return Centre({left, top, left + width, top + height});
    }
    return std::nullopt;
}

int Locate(const char* windowClass, const std::string& name, const char* shot) {
    fixture::ComThread com;
    HWND wnd = nullptr;
    auto centre = WaitFor([&]() -> std::optional<POINT> {
        wnd = FindWindowA(windowClass, nullptr);
        return wnd && IsWindowVisible(wnd) ? NamedControlCentre(wnd, name) : std::nullopt;
    });
    if (!centre) return 1;
    Painted(wnd);
    if (!SaveScreen(shot)) return 1;
    std::printf("%ld %ld\n", centre->x, centre->y);
    return 0;
}

// Nothing is painted first: the window's thread is busy with the removal and answers no message.
int Shown(const char* windowClass, const char* childClass, const char* shot) {
    std::printf("watching\n");
    std::fflush(stdout);
    HWND child = WaitFor([&]() -> HWND {
        HWND wnd = FindWindowA(windowClass, nullptr);
        HWND found = wnd ? FindWindowExA(wnd, nullptr, childClass, nullptr) : nullptr;
        return found && IsWindowVisible(found) ? found : nullptr;
    });
    return child && SaveScreen(shot) ? 0 : 1;
}

// The program's windows all belong to the process of its main window, which outlives every
// message: once that window is gone, so is the run.
int Next(const char* windowClass, const char* shot) {
    struct Seen {
        bool ended = false;
        HWND window = nullptr;
        HWND dialog = nullptr;
        std::string text;
        explicit operator bool() const { return ended || dialog; }
    };
    Seen seen = WaitFor([&] {
        Seen now;
        now.window = FindWindowA(windowClass, nullptr);
        now.ended = !now.window;
        DWORD processId = 0;
        if (now.window) GetWindowThreadProcessId(now.window, &processId);
        if (auto dialog = processId ? fixture::FindDialog(processId, &now.dialog) : std::nullopt)
            now.text = dialog->text;
        return now;
    });
    if (seen.ended) {
        std::printf("ended\n");
        return 0;
    }
    HWND ok = seen.dialog ? GetDlgItem(seen.dialog, IDOK) : nullptr;
    RECT r;
    if (!ok || !GetWindowRect(ok, &r)) return 1;
    Painted(seen.window);
    Painted(seen.dialog);
    if (!SaveScreen(shot)) return 1;
    POINT centre = Centre(r);
    std::printf("message %ld %ld\n%s\n", centre.x, centre.y, seen.text.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    auto is = [&](const char* command, int arguments) {
        return argc == arguments + 2 && std::strcmp(argv[1], command) == 0;
    };
    if (is("locate", 3)) return Locate(argv[2], argv[3], argv[4]);
    if (is("shown", 3)) return Shown(argv[2], argv[3], argv[4]);
    if (is("next", 2)) return Next(argv[2], argv[3]);
    std::fputs("usage: DemoDriver locate <class> <name> <bmp> | shown <class> <child class> <bmp> "
               "| next <class> <bmp>\n",
               stderr);
    return 2;
}
