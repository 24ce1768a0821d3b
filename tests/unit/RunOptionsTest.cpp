// The switches as a deployment tool or a user types them, through the real command-line split.
#include "uninstall/Unattended.h"
#include "vcl/platform/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(RunOptions, SwitchesAreFoundInEveryFormAndEverythingElseIsIgnored) {
    struct Case {
        const wchar_t* commandLine;
        bool unattended, log;
        std::wstring logPath;
        bool help;
    };
    const Case cases[] = {
        {L"UninstallP.exe", false, false, L"", false},
        {L"UninstallP.exe /S", true, false, L"", false},
        {L"UninstallP.exe -s", true, false, L"", false},
        {L"UninstallP.exe /silent", true, false, L"", false},
        {L"UninstallP.exe -VerySilent", true, false, L"", false},
        {L"UninstallP.exe /QUIET", true, false, L"", false},
        {L"\"C:\\Program Files\\Torvel 98\\UninstallP.exe\" /S", true, false, L"", false},
        {L"UninstallP.exe S /SX /silently --S /S=1 /", false, false, L"", false},
        {L"UninstallP.exe /LOG", false, true, L"", false},
        {L"UninstallP.exe -log=", false, true, L"", false},
        {L"UninstallP.exe /LOGX", false, false, L"", false},
        {L"UninstallP.exe /S \"/LOG=C:\\Mit Leer\\p.log\"", true, true, L"C:\\Mit Leer\\p.log",
         false},
        {L"UninstallP.exe /Log=\"C:\\Mit Leer\\p.log\" /quiet", true, true, L"C:\\Mit Leer\\p.log",
         false},
        {L"UninstallP.exe /LOG=\"C:\\Ordner\\\\\" /S", true, true, L"C:\\Ordner\\", false},
        {L"UninstallP.exe\t/LOG=C:\\a\\\"b.log", false, true, L"C:\\a\"b.log", false},
        {L"UninstallP.exe /?", false, false, L"", true},
        {L"UninstallP.exe -? /S", true, false, L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.commandLine)));
        RunOptions options = ParseRunOptions(vcl::CommandLineArguments(c.commandLine));
        EXPECT_EQ(options.unattended, c.unattended);
        EXPECT_EQ(options.log, c.log);
        EXPECT_EQ(options.logPath, c.logPath);
        EXPECT_EQ(options.help, c.help);
    }
}

} // namespace
