#include "Classes.h"

#include "vcl/platform/SysUtils.h"

#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

namespace {

// The name is the class's own literal (TControlClass::name).
using ControlClass = std::pair<const char*, ControlFactory>;

std::vector<ControlClass>& ControlClasses() {
    static std::vector<ControlClass> classes;
    return classes;
}

} // namespace

void RegisterControlClass(const char* className, ControlFactory factory) {
    for (auto& [name, known] : ControlClasses())
        if (std::string_view(name) == className) {
            known = factory;
            return;
        }
    ControlClasses().emplace_back(className, factory);
}

ControlFactory FindControlClass(const std::string& className) {
    for (const auto& [name, factory] : ControlClasses())
        if (name == className) return factory;
    return nullptr;
}

void RegisterWindowClass(const char* name, WNDPROC proc) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    if (GetClassInfoA(instance, name, &existing)) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "MAINICON");
    // The small icon from the resource, loaded once for every class: without one, each class
    // registered makes its own copy of the large icon at the small size.
    wc.hIconSm = HICON(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                  GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    if (!RegisterClassExA(&wc)) throw Exception(Format("Fensterklasse %s nicht registriert", name));
}

} // namespace vcl
