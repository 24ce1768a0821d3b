// Forms built from their text description, and the application object that owns them.
#pragma once

#include "Accessible.h"
#include "Controls.h"
#include "FormDescription.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

enum class TBorderStyle { None, Single, Sizeable, Dialog };
enum class TPosition { Designed, ScreenCenter };

class TForm : public TComponent {
public:
    using ControlFactory = std::unique_ptr<TControl> (*)(TForm&);

    // windowClass names the form's window class and its description resource.
    explicit TForm(std::string windowClass);
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Makes the controls a description names available to every form of the process.
    static void RegisterControlClass(const std::string& className, ControlFactory factory);

    // Reads the description resource named after the window class and creates the window.
    void LoadFromResource();
    // Reads a description (code page 1252 text) and creates the window.
    void LoadFromDescription(const ObjectDescription& description);

    // The handler a description names in an event property; raises EReadError when unknown.
    virtual TEventBinding FindMethod(const std::string& name);

    template <class T> T& FindControl(const std::string& name) {
        if (auto* control = dynamic_cast<T*>(FindControlByName(name))) return *control;
        throw EReadError(Format("Komponente %s fehlt", name.c_str()));
    }
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }
    // The visible, enabled windowless control at a client point; the last in the list wins.
    TControl* ControlAtPos(POINT p) const;

    bool HandleAllocated() const { return static_cast<bool>(handle_); }
    HWND Handle() const { return handle_.get(); }
    const std::string& Caption() const { return caption_; }
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    TColor Color() const { return color_; }
    const TFont& Font() const { return font_; }

    // Shows the form; the first showing places it by its Position.
    void Show(int showCommand = SW_SHOWNORMAL);
    // Closing the main form ends the application's message loop.
    void Close();
    void Repaint();
    // Paints the windowless controls that meet the area, in list order, each clipped to itself.
    void PaintTo(HDC dc, const RECT& area);
    // Scales the client size, the controls and their own fonts by multiplier / divisor.
    void ScaleBy(int multiplier, int divisor);

    // Clicks a windowless control for assistive technology as the mouse does: later, from the
    // message loop, while the control is visible and enabled, the window takes input and no
    // click of this kind is under way. False when the click is refused at once.
    bool RequestDefaultAction(TControl& control);

    LRESULT WndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef VCL_DESIGN_INFO
    // The form and its controls as a description, leaving out declared defaults.
    ObjectDescription Describe();
#endif

private:
    TControl* FindControlByName(const std::string& name) const;
    void DefineProperties(PropertyTable& table) override;
    void ApplyProperties(TComponent& component, const ObjectDescription& description);
    void ScaleToScreen();
    void CreateHandle();
    DWORD WindowStyle() const;
    void PlaceAtFirstShowing();
    bool DispatchMouse(UINT message, WPARAM wParam, LPARAM lParam);
    bool AcceptsDefaultAction(const TControl& control) const;
    void PerformDefaultAction(size_t index);
    LRESULT AnswerGetObject(WPARAM wParam, LPARAM lParam);
    void DetachAccessible();

    std::string windowClass_;
    std::vector<std::unique_ptr<TControl>> controls_;
    UniqueWindow handle_;
    std::string caption_;
    int left_ = 0, top_ = 0;
    int clientWidth_ = 0, clientHeight_ = 0;
    TBorderStyle borderStyle_ = TBorderStyle::Sizeable;
    IdentSet borderIcons_{"biSystemMenu", "biMinimize", "biMaximize"};
    TPosition position_ = TPosition::Designed;
    TColor color_ = clBtnFace;
    TFont font_;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    bool shown_ = false;
    // Made at the first request of a client, given up when the window goes.
    ComPtr<TFormAccessible> accessible_;
    bool inDefaultAction_ = false;
};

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

    // Starts COM for the thread (assistive technology reaches the forms through it), registers
    // the window classes, takes the title and makes the hidden application window.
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
    const std::string& Title() const { return title_; }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
    // The default error handler: an error box over the disabled program.
    void HandleException(const std::exception& error);
    void Minimize();
    void Restore();

private:
    void AddForm(std::unique_ptr<TForm> form);
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::string title_;
    UniqueWindow handle_;
    std::vector<std::unique_ptr<TForm>> forms_;
    bool comInitialized_ = false;
};

// The one application object of the process.
TApplication& Application();

} // namespace vcl
