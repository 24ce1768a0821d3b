// The unattended run, for deployment tools that remove the product from many machines.
#pragma once

#include "Removal.h"
#include "RunOptions.h"

#include "vcl/platform/LogFile.h"

// The removal that "JA" starts, run at once with the window never shown, as long as no other run
// on the machine is removing. Programs that keep files of the product are asked to close first,
// unless the options say otherwise. The passes list and step with the controls of the window that
// is never shown. Shows nothing; returns the exit code, which is logged last.
int RunUnattended(const RunOptions& options, vcl::TLogFile& log, PassControls controls);
