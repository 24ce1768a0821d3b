/*
 * Turns a failed step into a message with its error number, which is either thrown or recorded as
 * a test failure, and polls conditions against a deadline.
 */
#include "Steps.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fixture {

namespace {

std::string Failed(LONG status, const std::string& step) {
    return step + " failed with error " + std::to_string(status);
}

} // namespace

void Require(LONG status, const std::string& step) {
    if (status != ERROR_SUCCESS) throw std::runtime_error(Failed(status, step));
}

void RequireDone(BOOL done, const std::string& step) {
    if (!done) throw std::runtime_error(Failed(LONG(GetLastError()), step));
}

void ExpectPutBack(LONG status, const std::string& step) {
    if (status != ERROR_SUCCESS) ADD_FAILURE() << Failed(status, step);
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    ULONGLONG deadline = GetTickCount64() + ULONGLONG(milliseconds);
    for (;;) {
        // Checked before the deadline, so the condition gets one look even with 0 milliseconds and
        // another after the last sleep.
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(10);
    }
}

} // namespace fixture
