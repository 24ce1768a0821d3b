// The fixtures' own steps, which must not fail quietly: a set-up step that fails raises, and
// GoogleTest fails the test with what the step was; a putting back that fails in a destructor,
// where nothing may be raised, fails the running test. And waits, which count time, not rounds.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace fixture {

// Raises std::runtime_error naming the step and the system's error when the status is no
// success (a registry call's result, a Win32 error code).
void Require(LONG status, const std::string& step);
// The same for a call that says whether it succeeded and leaves its error in GetLastError.
void RequireDone(BOOL done, const std::string& step);
// Fails the running test, naming the step and the error, when the status is no success.
void ExpectPutBack(LONG status, const std::string& step);

// Polls until the condition holds; false when it still does not once the time has passed, however
// long each look at it takes.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000);

} // namespace fixture
