// What the status of an open through a held folder means to the run: an entry in use, one being
// deleted, a link on the way, or one it may not open.
#include "vcl/platform/Folder.h"

#include <gtest/gtest.h>

#include <winternl.h>

TEST(OpenStatus, TellsApartWhatTheRunActsOnDifferently) {
    struct Case {
        NTSTATUS status;
        DWORD error;
        const char* meaning;
    };
    const Case cases[] = {
        {0, ERROR_SUCCESS, "opened"},
        // A success status with a handle: the open was not held up by another's oplock, and the
        // entry must count as in use, not as opened.
        {NTSTATUS(0x00000108), ERROR_SHARING_VIOLATION, "an oplock's break in progress"},
        {NTSTATUS(0xC0000043), ERROR_SHARING_VIOLATION, "a sharing violation"},
        {NTSTATUS(0xC0000056), ERROR_DELETE_PENDING, "being deleted by another process"},
        {NTSTATUS(0xC000050B), ERROR_CANT_ACCESS_FILE, "a link on a way that follows none"},
        {NTSTATUS(0xC0000022), ERROR_ACCESS_DENIED, "access denied"},
        {NTSTATUS(0xC0000034), ERROR_FILE_NOT_FOUND, "no such entry"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::ErrorOfStatus(c.status), c.error) << c.meaning;
}
