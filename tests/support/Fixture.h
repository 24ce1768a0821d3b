// Real folders in the Wine prefix, the real registry and the program's dialogs, for tests.
#pragma once

#include "Dialogs.h"
#include "Folders.h"
#include "Installation.h"
#include "RegistryValues.h"
#include "Steps.h"

namespace fixture {

// Why a test that writes form descriptions skips where the tests are built as the program ships.
inline constexpr const char* kNoDesignInfo =
    "skipped in the release build: writing a form description needs the design-time "
    "information that only the test build (VCL_DESIGN_INFO) has";

} // namespace fixture
