// The log of a run: where it goes, and how it starts.
#pragma once

#include "RunOptions.h"

#include "vcl/platform/LogFile.h"

// The log that the options ask for, opened once; one that writes nothing without /LOG.
vcl::TLogFile OpenRunLog(const RunOptions& options);

// The log's first line: the version, the arguments, and whether the program runs elevated.
void LogStart(vcl::TLogFile& log, const wchar_t* commandLine);
