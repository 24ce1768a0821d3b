// The program that a command line of an entry in Apps & features starts, found as Windows finds it.
#include "vcl/platform/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, TheProgramIsTheQuotedPathOrTheFirstNameEndingInExe) {
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* program;
    };
    const Case cases[] = {
        {L"\"C:\\Programme\\Torvel 98\\UninstallP.exe\" /S",
         L"C:\\Programme\\Torvel 98\\UninstallP.exe"},
        {L" \t\"C:\\Programme\\Torvel 98\\UninstallP.exe\"",
         L"C:\\Programme\\Torvel 98\\UninstallP.exe"},
        // Without its closing quote, the rest of the line.
        {L"\"C:\\Programme\\Torvel 98\\UninstallP.exe /S",
         L"C:\\Programme\\Torvel 98\\UninstallP.exe /S"},
        {L"C:\\Programme\\Torvel 98\\UninstallP.exe /S /LOG",
         L"C:\\Programme\\Torvel 98\\UninstallP.exe"},
        {L"C:\\Programme\\Torvel 98\\UNINSTALLP.EXE\t/S",
         L"C:\\Programme\\Torvel 98\\UNINSTALLP.EXE"},
        // The name must end in ".exe" where a blank follows, not merely hold it.
        {L"C:\\Alt.exe.d\\Torvel 98\\UninstallP.exe /S",
         L"C:\\Alt.exe.d\\Torvel 98\\UninstallP.exe"},
        // Windows tries the shorter name first.
        {L"C:\\Neu.exe Ordner\\UninstallP.exe", L"C:\\Neu.exe"},
        {L"MsiExec.exe /X{5A3F0C21-0000-4000-8000-000000000098}", L"MsiExec.exe"},
        {L"C:\\Programme\\Torvel 98\\UninstallP /S", L"C:\\Programme\\Torvel"},
        {L"", L""},
        {L"   ", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.commandLine)));
        EXPECT_EQ(vcl::ProgramOfCommandLine(c.commandLine), c.program);
    }
}

} // namespace
