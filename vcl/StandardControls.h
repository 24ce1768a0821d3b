// The layer's standard controls, as form descriptions name them: each registered with the
// classes (see Classes), which know no concrete control themselves.
#pragma once

namespace vcl {

// TLabel, TSpeedButton, TFileListBox and TProgressBar.
void RegisterStandardControls();

} // namespace vcl
