// The switches as a deployment tool or a user types them, through the real command-line split.
#include "uninstall/RunOptions.h"
#include "vcl/platform/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Runs whole command lines through vcl::CommandLineArguments and gives the pieces to
// ParseRunOptions, so splitting and recognition are checked as one path. Each table row sets just
// the fields it expects to differ from a run without switches. The loop compares all five results
// for every row, so a switch that also sets something it should not fails as well.
TEST(RunOptions, SwitchesAreFoundInEveryFormAndEverythingElseIsUnknown) {
    using Unknown = std::vector<std::wstring>;
    // The defaults are what a bare program name must give, as the first row checks. Rows use
    // designated initialisers, so they have to name the fields in this order.
    struct Case {
        const wchar_t* commandLine = nullptr;
        bool unattended = false, log = false;
        std::wstring logPath{};
        bool help = false;
        Unknown unknown{};
    };
    // The quoting rows rest on the backslash rules of the split. In /LOG="C:\Ordner\\" the doubled
    // backslash gives one and the quote closes, so /S stays an argument of its own; in C:\a\"b.log
    // the backslash makes the quote part of the path. An argument given as "" is kept and reported
    // as an empty unknown one.
    const Case cases[] = {
        {.commandLine = L"UninstallP.exe"},
        {.commandLine = L"UninstallP.exe /S", .unattended = true},
        {.commandLine = L"UninstallP.exe -s", .unattended = true},
        {.commandLine = L"UninstallP.exe /silent", .unattended = true},
        {.commandLine = L"UninstallP.exe -VerySilent", .unattended = true},
        {.commandLine = L"UninstallP.exe /QUIET", .unattended = true},
        {.commandLine = L"\"C:\\Program Files\\Torvel 98\\UninstallP.exe\" /S", .unattended = true},
        {.commandLine = L"UninstallP.exe S /SX /silently --S /S=1 /",
         .unknown = Unknown{L"S", L"/SX", L"/silently", L"--S", L"/S=1", L"/"}},
        {.commandLine = L"UninstallP.exe /LOG", .log = true},
        {.commandLine = L"UninstallP.exe -log=", .log = true},
        {.commandLine = L"UninstallP.exe /LOGX", .unknown = Unknown{L"/LOGX"}},
        {.commandLine = L"UninstallP.exe /S \"/LOG=C:\\Mit Leer\\p.log\"",
         .unattended = true,
         .log = true,
         .logPath = L"C:\\Mit Leer\\p.log"},
        {.commandLine = L"UninstallP.exe /Log=\"C:\\Mit Leer\\p.log\" /quiet",
         .unattended = true,
         .log = true,
         .logPath = L"C:\\Mit Leer\\p.log"},
        {.commandLine = L"UninstallP.exe /LOG=\"C:\\Ordner\\\\\" /S",
         .unattended = true,
         .log = true,
         .logPath = L"C:\\Ordner\\"},
        {.commandLine = L"UninstallP.exe\t/LOG=C:\\a\\\"b.log",
         .log = true,
         .logPath = L"C:\\a\"b.log"},
        {.commandLine = L"UninstallP.exe /?", .help = true},
        {.commandLine = L"UninstallP.exe -? /S", .unattended = true, .help = true},
        // Taken and ignored: the program never restarts the machine.
        {.commandLine = L"UninstallP.exe /norestart"},
        {.commandLine = L"UninstallP.exe /S -NORESTART", .unattended = true},
        // Other installers' switches, and what a tool may put in an argument of its own.
        {.commandLine = L"UninstallP.exe /qn", .unknown = Unknown{L"/qn"}},
        {.commandLine = L"UninstallP.exe /S /qn /norestart",
         .unattended = true,
         .unknown = Unknown{L"/qn"}},
        {.commandLine = L"UninstallP.exe /S \"\" /x",
         .unattended = true,
         .unknown = Unknown{L"", L"/x"}},
    };
    for (const Case& c : cases) {
        // The checks below name just the field, so a failure needs the command line to show its
        // row.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.commandLine)));
        RunOptions options = ParseRunOptions(vcl::CommandLineArguments(c.commandLine));
        EXPECT_EQ(options.unattended, c.unattended);
        EXPECT_EQ(options.log, c.log);
        EXPECT_EQ(options.logPath, c.logPath);
        EXPECT_EQ(options.help, c.help);
        // Compared as a list: the unknown arguments must come in the order typed, without the
        // program's own name.
        EXPECT_EQ(options.unknown, c.unknown);
    }
}

} // namespace
