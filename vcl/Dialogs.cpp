/*
 * Shows a modal message dialog built from plain Win32 windows: it measures the text and the
 * captions, computes a layout from them, creates the frame with a static text and a row of
 * buttons, and pumps messages until one of them closes it. The window procedure and the call that
 * shows the dialog share a ModalState on that call's stack; the procedure writes the result there
 * and the loop watches the closed flag. The monitor is chosen first, because the font, the frame
 * and the height left for the text all follow from it.
 */
#include "Dialogs.h"

#include "Application.h"
#include "vcl/platform/Dpi.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/SystemLibrary.h"

#include <algorithm>

namespace vcl {

namespace {

constexpr const char* kDialogClass = "TMessageForm";
// WS_VISIBLE is left out on purpose of order: the window stays hidden until its children exist and
// MessageDlg shows it.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | DS_MODALFRAME;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;

// What a dialog's window procedure needs of the call that shows it.
struct ModalState {
    int defaultId;
    int cancelResult;
    bool closed = false;
    int result = 0;
};

// A click sent from another thread or process (screen readers, automation tools) is handled
// inside GetMessage, which then waits on for a posted message: the posted one lets the modal
// loop see the flag at once.
void EndModal(HWND wnd, ModalState& state, int result) {
    state.closed = true;
    state.result = result;
    PostMessageA(wnd, WM_NULL, 0, 0);
}

LRESULT CALLBACK DialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_NCCREATE has stored it. Messages that come earlier, such as WM_GETMINMAXINFO,
    // fall through to DefWindowProc and do not touch it.
    auto* state = reinterpret_cast<ModalState*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    switch (message) {
    // Goes on to DefWindowProc, whose nonzero answer lets the creation continue; returning 0 here
    // would make CreateWindowExA fail.
    case WM_NCCREATE:
        SetWindowLongPtrA(
            wnd, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        break;
    // IsDialogMessage asks this to learn which button Enter presses. The low word is the id, the
    // high word says that there is one.
    case DM_GETDEFID:
        return MAKELRESULT(state->defaultId, DC_HASDEFID);
    // A button's id is its result and comes back as a low word, so results must fit in 16 bits. A
    // button that carries IDCANCEL takes the first branch too and gives cancelResult. The
    // GetDlgItem test ignores an id that no child of the dialog has.
    case WM_COMMAND:
        // Esc arrives as IDCANCEL whether or not a button carries that id.
        if (LOWORD(wParam) == IDCANCEL)
            EndModal(wnd, *state, state->cancelResult);
        else if (HIWORD(wParam) == BN_CLICKED && GetDlgItem(wnd, LOWORD(wParam)))
            EndModal(wnd, *state, LOWORD(wParam));
        return 0;
    // Not passed on, since DefWindowProc would destroy the window here; MessageDlg still has to
    // hide it and owns it until it returns.
    case WM_CLOSE:
        EndModal(wnd, *state, state->cancelResult);
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkColor(HDC(wParam), GetSysColor(COLOR_BTNFACE));
        return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcA(wnd, message, wParam, lParam);
}

void RegisterDialogClass() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    // The class stays registered after the first dialog, so later calls end here.
    if (GetClassInfoA(instance, kDialogClass, &existing)) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DialogProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A class background may be a system colour's index plus one in place of a brush handle.
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = kDialogClass;
    RegisterClassA(&wc);
}

// The dialog appears on the monitor of the window the user works in, at that monitor's resolution.
HMONITOR DialogMonitor() {
    // GetActiveWindow knows only windows of the calling thread; when it has none, the
    // application's window decides.
    HWND reference = GetActiveWindow();
    return MonitorFromWindow(reference ? reference : Application().Handle(),
                             MONITOR_DEFAULTTOPRIMARY);
}

MONITORINFO MonitorInfo(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info))
        info.rcWork =
            info.rcMonitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return info;
}

// The metrics of another resolution than the system's come from Windows 10 on; before, the
// system's font is scaled to it.
UniqueFont MessageFont(int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    using ForDpi = decltype(&SystemParametersInfoForDpi);
    // Looked up at run time: an import of a function that older systems lack would keep the
    // program from starting there.
    static const auto forDpi = SystemFunction<ForDpi>("user32.dll", "SystemParametersInfoForDpi");
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, UINT(dpi))) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        // Reached also when the lookup succeeded but the call failed. A height of -12 at a system
        // resolution of 96 becomes -18 for 144; the sign, which marks a character height, is kept.
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
    }
    return UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
}

MessageDialogLayout MeasureMessage(const std::string& text,
                                   const std::vector<DialogButton>& buttons, HFONT font,
                                   int maxWidth, int maxHeight) {
    WindowDC screen(nullptr);
    SelectedObject selected(screen.get(), font);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE letters{};
    GetTextExtentPoint32A(screen.get(), kLetters, 52, &letters);
    // Goes in as the width limit and comes out as the size needed: DT_CALCRECT draws nothing,
    // narrows the rectangle to the longest line and sets the bottom. A single word wider than
    // maxWidth widens it instead.
    RECT r{0, 0, maxWidth, 0};
    DrawTextA(screen.get(), text.c_str(), int(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    int widest = 0;
    for (const DialogButton& button : buttons) {
        SIZE caption{};
        GetTextExtentPoint32A(screen.get(), button.caption.c_str(), int(button.caption.size()),
                              &caption);
        widest = std::max<int>(widest, caption.cx);
    }
    return LayoutMessageDialog({r.right, r.bottom}, letters.cx / 52, letters.cy,
                               int(buttons.size()), widest, maxHeight);
}

// The control does not copy the font, so the caller must keep it alive as long as the child
// window.
HWND CreateChild(HWND dialog, const char* windowClass, const std::string& text, DWORD style,
                 const RECT& r, int id, HFONT font) {
    HWND child = CreateWindowExA(0, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                 r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                 HMENU(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(child, WM_SETFONT, WPARAM(font), FALSE);
    return child;
}

// closed refers to the flag in the caller's ModalState, which DialogProc sets while a message is
// dispatched. IsDialogMessage turns Tab, Enter and Esc into focus moves and WM_COMMAND; what it
// declines, also for other windows, is dispatched normally.
void RunModalLoop(HWND dialog, const bool& closed) {
    MSG msg{};
    while (!closed && NextMessage(msg, true)) {
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

} // namespace

// The constants are dialog units, 4 to an average letter's width and 8 to the font's height. With
// a width of 6 and a height of 13, the margins are 12 and 13, the gap 16, a button at least 75 by
// 23 and the spacing 6; two such buttons make a row of 156.
MessageDialogLayout LayoutMessageDialog(SIZE textSize, int averageWidth, int height, int buttons,
                                        int widestCaption, int maxClientHeight) {
    int horzMargin = MulDiv(8, averageWidth, 4);
    int vertMargin = MulDiv(8, height, 8);
    int gap = MulDiv(10, height, 8);
    int buttonWidth = std::max(MulDiv(50, averageWidth, 4), widestCaption + 2 * horzMargin);
    int buttonHeight = MulDiv(14, height, 8);
    int spacing = MulDiv(4, averageWidth, 4);
    int row = buttons * buttonWidth + (buttons - 1) * spacing;
    // With those numbers and a limit of 600 the text keeps at most 535 pixels. A limit too small
    // even for the buttons gives a text height of 0, not a negative one.
    textSize.cy = std::max(
        0, std::min<int>(textSize.cy, maxClientHeight - buttonHeight - gap - 2 * vertMargin));
    MessageDialogLayout layout;
    layout.clientWidth = std::max<int>(textSize.cx, row) + 2 * horzMargin;
    layout.clientHeight = textSize.cy + buttonHeight + gap + 2 * vertMargin;
    layout.text = {horzMargin, vertMargin, horzMargin + textSize.cx, vertMargin + textSize.cy};
    int left = (layout.clientWidth - row) / 2;
    int top = layout.text.bottom + gap;
    for (int i = 0; i < buttons; ++i, left += buttonWidth + spacing)
        layout.buttons.push_back({left, top, left + buttonWidth, top + buttonHeight});
    return layout;
}

void ShowMessage(const std::string& text) {
    MessageDlg(text, {{"OK", IDOK}}, IDOK);
}

// buttons must not be empty: the first one is the default and gets the focus.
int MessageDlg(const std::string& text, const std::vector<DialogButton>& buttons,
               int cancelResult) {
    RegisterDialogClass();
    HMONITOR monitor = DialogMonitor();
    // The work area: the taskbar's place is no place for the dialog's buttons.
    const RECT screen = MonitorInfo(monitor).rcWork;
    const int screenWidth = screen.right - screen.left, screenHeight = screen.bottom - screen.top;
    const int dpi = MonitorDpi(monitor);
    // Declared before the dialog and so destroyed after it, as the child windows use the font to
    // the end. The same holds for state below, which the window procedure reaches through a
    // pointer.
    UniqueFont font = MessageFont(dpi);
    // A long list (many programs in use) may not push the buttons off the screen.
    const int frameHeight = WindowSizeForDpi(0, 0, kDialogStyle, kDialogExStyle, dpi).cy;
    MessageDialogLayout layout =
        MeasureMessage(text, buttons, font.get(), screenWidth / 2, screenHeight - frameHeight);
    SIZE size = WindowSizeForDpi(layout.clientWidth, layout.clientHeight, kDialogStyle,
                                 kDialogExStyle, dpi);
    ModalState state{buttons.front().result, cancelResult};
    UniqueWindow dialog(CreateWindowExA(
        kDialogExStyle, kDialogClass, Application().Title().c_str(), kDialogStyle,
        screen.left + screenWidth / 2 - size.cx / 2, screen.top + screenHeight / 2 - size.cy / 2,
        size.cx, size.cy, Application().Handle(), nullptr, GetModuleHandleA(nullptr), &state));
    if (!dialog) throw Exception("Meldungsfenster nicht erzeugt");
    CreateChild(dialog.get(), "STATIC", text, SS_LEFT, layout.text, -1, font.get());
    HWND first = nullptr;
    for (size_t i = 0; i < buttons.size(); ++i) {
        HWND button = CreateChild(dialog.get(), "BUTTON", buttons[i].caption,
                                  (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP,
                                  layout.buttons[i], buttons[i].result, font.get());
        if (i == 0) first = button;
    }
    {
        TaskWindowsDisabled disabled(dialog.get());
        ShowWindow(dialog.get(), SW_SHOW);
        SetFocus(first);
        // The caller may have set another pointer, such as an hourglass, and Windows asks for a
        // new shape only when the mouse moves.
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        RunModalLoop(dialog.get(), state.closed);
        ShowWindow(dialog.get(), SW_HIDE);
    }
    // Still 0 if the loop ended because NextMessage returned false and nothing closed the dialog.
    return state.result;
}

} // namespace vcl
