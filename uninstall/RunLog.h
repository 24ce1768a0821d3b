// The log of a run: where it goes, and how it starts.
#pragma once

#include "RunOptions.h"

#include "vcl/platform/LogFile.h"

// The log that the options ask for, opened once; one that writes nothing without /LOG. With
// administrator rights it never appends to a file that users may change: a new file of a random
// name beside it takes the log, and the console says which.
vcl::TLogFile OpenRunLog(const RunOptions& options);

// The log's first line: the version, the arguments, and whether the program runs elevated.
void LogStart(vcl::TLogFile& log, const wchar_t* commandLine);
