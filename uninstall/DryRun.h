// A look before a removal goes to many machines: what it would do on this one, found as the
// removal finds it, through the same passes, each asking of every file and folder what the
// removal would ask and acting on nothing, and written as a plain list, with nothing of the
// product deleted, closed, marked or written. Its exit code is the one a removal would end with.
#pragma once

#include "PassActs.h"
#include "RunOptions.h"

#include "vcl/platform/LogFile.h"

// Writes the list to the console or the output that the starter handed over, and into the log.
// The exit code: 0 or 3010 when a removal would finish (the rest at the next restart), 1603 when
// it would refuse or leave something, 1618 while another run is removing.
int ListWhatARemovalWouldDo(const RunOptions& options, vcl::TLogFile& log, PassControls controls);
