// The classes a form description may name, and the window classes of the layer. Controls are
// registered from outside (the standard ones at start-up, the program's own beside them), so
// that forms know no concrete control.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace vcl {

class TControl;
class TControlParent;

using ControlFactory = std::unique_ptr<TControl> (*)(TControlParent&);

template <class T> std::unique_ptr<TControl> MakeControl(TControlParent& parent) {
    return std::make_unique<T>(parent);
}

// Makes a control class available to every form of the process under the name its class gives
// (T::kClass); a later registration of the same name replaces the earlier one.
void RegisterControlClass(const char* className, ControlFactory factory);
template <class T> void RegisterControlClass() {
    RegisterControlClass(T::kClass.name, MakeControl<T>);
}
// The factory of a registered class; null when there is none.
ControlFactory FindControlClass(const std::string& className);

// Registers a window class of this module once, with the program's icon and the arrow cursor.
void RegisterWindowClass(const char* name, WNDPROC proc);

} // namespace vcl
