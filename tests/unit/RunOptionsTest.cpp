// The switches as a deployment tool or a user types them, through the real command-line split.
#include "uninstall/RunOptions.h"
#include "vcl/platform/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(RunOptions, SwitchesAreFoundInEveryFormAndEverythingElseIsUnknown) {
    using Unknown = std::vector<std::wstring>;
    struct Case {
        const wchar_t* commandLine;
        bool unattended, log;
        std::wstring logPath;
        bool help;
        Unknown unknown;
    };
    const Case cases[] = {
        {L"UninstallP.exe", false, false, L"", false, {}},
        {L"UninstallP.exe /S", true, false, L"", false, {}},
        {L"UninstallP.exe -s", true, false, L"", false, {}},
        {L"UninstallP.exe /silent", true, false, L"", false, {}},
        {L"UninstallP.exe -VerySilent", true, false, L"", false, {}},
        {L"UninstallP.exe /QUIET", true, false, L"", false, {}},
        {L"\"C:\\Program Files\\Torvel 98\\UninstallP.exe\" /S", true, false, L"", false, {}},
        {L"UninstallP.exe S /SX /silently --S /S=1 /", false, false, L"", false,
         Unknown{L"S", L"/SX", L"/silently", L"--S", L"/S=1", L"/"}},
        {L"UninstallP.exe /LOG", false, true, L"", false, {}},
        {L"UninstallP.exe -log=", false, true, L"", false, {}},
        {L"UninstallP.exe /LOGX", false, false, L"", false, Unknown{L"/LOGX"}},
        {L"UninstallP.exe /S \"/LOG=C:\\Mit Leer\\p.log\"",
         true,
         true,
         L"C:\\Mit Leer\\p.log",
         false,
         {}},
        {L"UninstallP.exe /Log=\"C:\\Mit Leer\\p.log\" /quiet",
         true,
         true,
         L"C:\\Mit Leer\\p.log",
         false,
         {}},
        {L"UninstallP.exe /LOG=\"C:\\Ordner\\\\\" /S", true, true, L"C:\\Ordner\\", false, {}},
        {L"UninstallP.exe\t/LOG=C:\\a\\\"b.log", false, true, L"C:\\a\"b.log", false, {}},
        {L"UninstallP.exe /?", false, false, L"", true, {}},
        {L"UninstallP.exe -? /S", true, false, L"", true, {}},
        // Taken and ignored: the program never restarts the machine.
        {L"UninstallP.exe /norestart", false, false, L"", false, {}},
        {L"UninstallP.exe /S -NORESTART", true, false, L"", false, {}},
        // Other installers' switches, and what a tool may put in an argument of its own.
        {L"UninstallP.exe /qn", false, false, L"", false, Unknown{L"/qn"}},
        {L"UninstallP.exe /S /qn /norestart", true, false, L"", false, Unknown{L"/qn"}},
        {L"UninstallP.exe /S \"\" /x", true, false, L"", false, Unknown{L"", L"/x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.commandLine)));
        RunOptions options = ParseRunOptions(vcl::CommandLineArguments(c.commandLine));
        EXPECT_EQ(options.unattended, c.unattended);
        EXPECT_EQ(options.log, c.log);
        EXPECT_EQ(options.logPath, c.logPath);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.unknown, c.unknown);
    }
}

} // namespace
