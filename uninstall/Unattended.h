// The runs without a window, for deployment tools that remove the product from many machines:
// the unattended removal and its dry run, which goes the same way and changes nothing.
#pragma once

#include "Removal.h"
#include "RunOptions.h"

#include "vcl/platform/LogFile.h"

// The removal that "JA" starts, run at once with the window never shown, as long as no other run
// on the machine is removing (controls.kind Unattended); or the same run only looking
// (controls.kind Dry), which writes what the removal would do into list, line by line. Programs
// that keep files of the product are asked to close first, unless the options say otherwise;
// the dry run names them. The passes list and step with the controls of the window that is never
// shown. Shows nothing; returns the exit code, which is logged last whatever fails.
int RunWithoutWindow(const RunOptions& options, vcl::TLogFile& log, PassControls controls,
                     ListLines* list = nullptr);
