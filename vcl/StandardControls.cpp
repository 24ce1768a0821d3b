/*
 * Passes four concrete control types to RegisterControlClass, one template call each, keeping
 * their headers out of StandardControls.h.
 */
#include "StandardControls.h"

#include "Buttons.h"
#include "Classes.h"
#include "ComCtrls.h"
#include "FileCtrl.h"
#include "StdCtrls.h"

namespace vcl {

void RegisterStandardControls() {
    RegisterControlClass<TLabel>();
    RegisterControlClass<TSpeedButton>();
    RegisterControlClass<TFileListBox>();
    RegisterControlClass<TProgressBar>();
}

} // namespace vcl
