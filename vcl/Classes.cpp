#include "Classes.h"

#include "vcl/platform/SysUtils.h"

#include <utility>
#include <vector>

namespace vcl {

namespace {

using ControlClass = std::pair<std::string, ControlFactory>;

std::vector<ControlClass>& ControlClasses() {
    static std::vector<ControlClass> classes;
    return classes;
}

} // namespace

void RegisterControlClass(const std::string& className, ControlFactory factory) {
    for (auto& [name, known] : ControlClasses())
        if (name == className) {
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

void RegisterWindowClass(const std::string& name, WNDPROC proc) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    if (GetClassInfoA(instance, name.c_str(), &existing)) return;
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
    wc.lpszClassName = name.c_str();
    if (!RegisterClassExA(&wc))
        throw Exception(Format("Fensterklasse %s nicht registriert", name.c_str()));
}

} // namespace vcl
