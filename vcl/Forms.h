// Forms built from their text description.
#pragma once

#include "Accessible.h"
#include "Classes.h"
#include "Controls.h"
#include "FormDescription.h"
#include "vcl/platform/SysUtils.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

enum class TBorderStyle { None, Single, Sizeable, Dialog };
// The buttons of the title bar (BorderIcons), as flags; All is the three together.
enum class TBorderIcon : unsigned { SystemMenu = 1, Minimize = 2, Maximize = 4, All = 7 };
enum class TPosition { Designed, ScreenCenter };

class TForm : public TComponent, public TControlParent {
public:
    // windowClass names the form's window class and its description resource.
    explicit TForm(std::string windowClass);
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Reads the description resource named after the window class and creates the window.
    void LoadFromResource();
    // Reads a description (code page 1252 text) and creates the window.
    void LoadFromDescription(const ObjectDescription& description);

    TEventBinding FindMethod(const std::string& name) override;

    // The control called name, of class T or one derived from it; raises EReadError when there
    // is none of that name or it is of another class.
    template <class T> T& FindControl(const std::string& name) {
        return static_cast<T&>(FindControlOfClass(name, T::kClass));
    }
    const std::vector<std::unique_ptr<TControl>>& Controls() const override { return controls_; }
    // The visible, enabled windowless control at a client point; the last in the list wins.
    TControl* ControlAtPos(POINT p) const;

    bool HandleAllocated() const override { return static_cast<bool>(handle_); }
    HWND Handle() const override { return handle_.get(); }
    const std::string& Caption() const { return caption_; }
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    TColor Color() const override { return color_; }
    const TFont& Font() const override { return font_; }

    // Shows the form; the first showing places it by its Position.
    void Show(int showCommand = SW_SHOWNORMAL);
    // Closing the main form ends the application's message loop.
    void Close();
    void Repaint();
    // Paints the windowless controls that meet the area, in list order, each clipped to itself.
    void PaintTo(HDC dc, const RECT& area);
    // Scales the client size, the controls and their own fonts to multiplier / divisor of their
    // design values, so that scaling again and again never drifts.
    void ScaleBy(int multiplier, int divisor);
    // The resolution the form is laid out for.
    int Dpi() const { return dpi_; }

    // While input is held, the form drops mouse and keyboard input and default actions, posted
    // ones included, and later what was queued while it lasted: a handler that runs long and
    // shows dialogs meanwhile is never entered a second time by a click that an automation tool
    // posts. Others see nothing of it.
    void HoldInput(bool held);

    bool RequestDefaultAction(TControl& control) override;
    void NotifyAccessible(const TControl& control, DWORD event) const override;

    LRESULT WndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef VCL_DESIGN_INFO
    // The form and its controls as a description, leaving out declared defaults.
    ObjectDescription Describe();
#endif

private:
    TControl& FindControlOfClass(const std::string& name, const TControlClass& controlClass) const;
    void DefineProperties(PropertyTable& table) override;
    void ApplyProperties(TComponent& component, const ObjectDescription& description);
    // The monitor the form will appear on.
    HMONITOR StartMonitor() const;
    int StartDpi() const;
    // The form's font as designed, scaled from the design resolution to dpi.
    TFont FontForDpi(int dpi) const;
    // How the text height of that font compares to the design's, as multiplier and divisor.
    std::pair<int, int> TextScale(const TFont& font) const;
    // Lays the form out as a start at that resolution does: its font by the resolution, then
    // everything by how the font's text height differs from the design's.
    void ScaleForDpi(int dpi);
    void ChangeDpi(int dpi, const RECT& suggested);
    SIZE DpiScaledSize(int dpi) const;
    void CreateHandle();
    DWORD WindowStyle() const;
    void PlaceAtFirstShowing();
    // Where a window of that size appears: centred on the screen, or where its description
    // places it.
    POINT PlaceFor(int width, int height) const;
    bool DispatchMouse(UINT message, WPARAM wParam, LPARAM lParam);
    bool AcceptsDefaultAction(const TControl& control) const;
    bool InputHeld() const;
    void PerformDefaultAction(size_t index);
    LRESULT AnswerGetObject(WPARAM wParam, LPARAM lParam);
    void DetachAccessible();

    std::string windowClass_;
    std::vector<std::unique_ptr<TControl>> controls_;
    UniqueWindow handle_;
    std::string caption_;
    int left_ = 0, top_ = 0;
    int clientWidth_ = 0, clientHeight_ = 0;
    int designClientWidth_ = 0, designClientHeight_ = 0;
    TBorderStyle borderStyle_ = TBorderStyle::Sizeable;
    unsigned borderIcons_ = unsigned(TBorderIcon::All);
    TPosition position_ = TPosition::Designed;
    TColor color_ = clBtnFace;
    TFont font_;
    int designFontHeight_ = -11;
    int pixelsPerInch_ = 96;
    int dpi_ = 96;
    int textHeight_ = 13;
    bool shown_ = false;
    // Made at the first request of a client, given up when the window goes.
    ComPtr<TFormAccessible> accessible_;
    bool inDefaultAction_ = false;
    bool inputHeld_ = false;
    // When the last hold ended, by the system's tick count.
    std::optional<DWORD> heldUntil_;
};

} // namespace vcl
