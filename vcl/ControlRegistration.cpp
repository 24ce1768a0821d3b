/*
 * Fills the process-wide table of control classes with four factories, so that a form description
 * can create these controls by class name alone.
 */
#include "ControlRegistration.h"

#include "Buttons.h"
#include "Classes.h"
#include "ComCtrls.h"
#include "FileCtrl.h"
#include "StdCtrls.h"

namespace vcl {

void RegisterStandardControls() {
    RegisterControlClass("TLabel", MakeControl<TLabel>);
    RegisterControlClass("TSpeedButton", MakeControl<TSpeedButton>);
    RegisterControlClass("TFileListBox", MakeControl<TFileListBox>);
    RegisterControlClass("TProgressBar", MakeControl<TProgressBar>);
}

} // namespace vcl
