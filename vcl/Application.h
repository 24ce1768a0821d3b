// The application object: the hidden window that carries the taskbar button, the forms it
// owns, the message loop and the default error handler.
#pragma once

#include "Forms.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

// Disables every enabled, visible top-level window of the thread but one, and enables them
// again on scope exit, with the window that was active before made active again.
class TaskWindowsDisabled {
public:
    explicit TaskWindowsDisabled(HWND except = nullptr);
    TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
    TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;
    ~TaskWindowsDisabled();

private:
    std::vector<HWND> disabled_;
    HWND active_;
};

// The application title rule: the file name of the executable's path (OEM converted to ANSI),
// cut at its first full stop, every character after the first lower-cased.
std::string TitleFromExeName(const std::string& oemPath);
// Appends a full stop when the message's last character sorts after ".".
std::string WithFullStop(std::string message);

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // Registers the standard controls and the window classes, takes the title and makes the
    // hidden application window; raises when that window cannot be made.
    void Initialize();
    // Creates a form; the first one becomes the main form. The reference is set once the form
    // exists and stays null when its construction fails.
    template <class T> void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        AddForm(std::move(form));
    }
    // Shows the main form and runs the message loop until it closes.
    void Run();

    HWND Handle() const { return handle_.get(); }
    // COM for the GUI thread, through which assistive technology reaches the forms: started at
    // its first request, ended after the last window.
    ComApartment& Com() { return com_; }
    const std::string& Title() const { return title_; }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
    // The default error handler: an error box over the disabled program.
    void HandleException(const std::exception& error);
    void Minimize();
    void Restore();

private:
    void AddForm(std::unique_ptr<TForm> form);
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

    // First, so that it ends last.
    ComApartment com_;
    std::string title_;
    UniqueWindow handle_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The one application object of the process.
TApplication& Application();

// The next message for this thread, waiting for one when wait is set. False at the quit message,
// which is posted again so that the outer loop ends with its code, and when there is none.
bool NextMessage(MSG& msg, bool wait);
// Handles the messages that are waiting, as the outer loop would, and returns when none is left
// or the program is ending.
void ProcessMessages();

} // namespace vcl
