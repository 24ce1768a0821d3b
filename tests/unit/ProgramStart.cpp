// The unit tests' process has the control classes registered, as the program has at start-up.
#include "controls/Mylabel.h"
#include "vcl/StandardControls.h"

#include <gtest/gtest.h>

namespace {

class ProgramStart : public ::testing::Environment {
public:
    void SetUp() override {
        vcl::RegisterStandardControls();
        TmyLabel3d::Register();
    }
};

// The framework takes ownership of the environment.
const auto* const programStart = ::testing::AddGlobalTestEnvironment(new ProgramStart);

} // namespace
