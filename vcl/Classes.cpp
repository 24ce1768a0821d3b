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
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "MAINICON");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name.c_str();
    if (!RegisterClassA(&wc))
        throw Exception(Format("Fensterklasse %s nicht registriert", name.c_str()));
}

} // namespace vcl
