// The layer's own controls, registered for form descriptions by name.
#pragma once

namespace vcl {

// TLabel, TSpeedButton, TFileListBox and TProgressBar.
void RegisterStandardControls();

} // namespace vcl
