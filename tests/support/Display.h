// The display resolution that Wine gives the programs started while it is set.
#pragma once

#include "vcl/platform/Handles.h"

#include <optional>

namespace fixture {

// Sets HKCU\Control Panel\Desktop, value LogPixels, and puts back the value there was (or none)
// on destruction.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi);
    ~LogPixels();
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;

private:
    vcl::UniqueKey key_;
    std::optional<DWORD> previous_;
};

} // namespace fixture
