// A look before a removal goes to many machines: what it would do on this one, found as the
// removal finds it (the registry, the program folder by identity, every start menu, the guard's
// decisions, the programs that keep files of the product) and written as a plain list, with
// nothing of the product deleted, closed, marked or written.
#pragma once

#include "vcl/platform/LogFile.h"

// Writes the list to the console or the output that the starter handed over, and into the log.
// The exit code: 0 when a removal would leave nothing, 1603 when it would refuse or leave
// something, 1618 while another run is removing.
int ListWhatARemovalWouldDo(vcl::TLogFile& log);
