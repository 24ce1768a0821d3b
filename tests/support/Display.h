// The display resolution that Wine gives the programs started while it is set.
#pragma once

#include "vcl/platform/Handles.h"

#include <vector>

namespace fixture {

// Sets HKCU\Control Panel\Desktop, value LogPixels, and puts back exactly the value there was
// (its type and bytes), or none, on destruction.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi);
    ~LogPixels();
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;

private:
    vcl::UniqueKey key_;
    bool existed_ = false;
    DWORD type_ = REG_NONE;
    std::vector<BYTE> previous_;
};

} // namespace fixture
