#include "RunLog.h"

#include "FolderGuard.h"

#include "vcl/platform/AccessList.h"
#include "vcl/platform/Console.h"
#include "vcl/platform/Elevation.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Random.h"
#include "vcl/platform/SystemFolders.h"
#include "vcl/platform/VersionInfo.h"

namespace {

constexpr const wchar_t* kDefaultLogName = L"Torvel98-Deinstallation.log";
constexpr const wchar_t* kDefaultLogStem = L"Torvel98-Deinstallation-";

// The temporary folder of whoever runs the program: the system account's when a deployment tool
// runs it.
std::wstring DefaultLogPath() {
    std::wstring temp = vcl::TempFolder();
    return temp.empty() ? temp : temp + kDefaultLogName;
}

// Whether the default log may be opened for appending: when it is not there yet, or only the
// administrators may change it. A file that a user made is judged through an open that asks for
// its access list alone, which an oplock that she holds cannot hold up; an open for writing could
// wait for ever.
bool MayBeAppendedTo(const vcl::HeldFolder& folder, const std::wstring& name) {
    vcl::Result<vcl::UniqueFile> existing =
        folder.OpenFile(name, READ_CONTROL | FILE_READ_ATTRIBUTES);
    if (!existing) return existing.Error() == ERROR_FILE_NOT_FOUND;
    return vcl::OnlyAdministratorsMayChangeFile(existing->get(), vcl::Change::Any);
}

// The name with the digits before its extension: "Setup-3f9a0c17d2e46b85.log" for "Setup.log".
std::wstring NameWithDigits(const std::wstring& name, const std::wstring& digits) {
    size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos || dot == 0) return name + L"-" + digits;
    return name.substr(0, dot) + L"-" + digits + name.substr(dot);
}

} // namespace

vcl::TLogFile OpenRunLog(const RunOptions& options) {
    // The list of what a removal would do goes into the log as well, the default one unasked.
    if (!options.log && !options.list) return {};
    std::wstring path = options.logPath.empty() ? DefaultLogPath() : options.logPath;
    if (path.empty()) return {};
    // The log's folder as the program folder: the one the path names, no link on the way.
    std::wstring full = vcl::FullPathName(path);
    std::wstring folderPath = vcl::ExtractFilePath(full);
    if (folderPath.empty()) return {};
    vcl::HeldFolder folder = vcl::HeldFolder::Open(folderPath);
    if (!folder || !ReachedWithoutLinks(folder, folderPath)) return {};
    std::wstring name = vcl::ExtractFileName(full);
    if (!vcl::RunsElevated()) return vcl::TLogFile(folder, name);
    // The system account's temporary folder lets users make files, and so may the folder that a
    // deployment script names: a file that a user made first, or may change, is left alone, and
    // the log goes to a new file of a name nobody can guess.
    if (MayBeAppendedTo(folder, name)) {
        vcl::TLogFile log(folder, name);
        if (log.OnlyAdministratorsMayChange()) return log;
    }
    std::wstring digits = vcl::RandomHexDigits(8);
    if (digits.empty()) return {};
    std::wstring newName =
        options.logPath.empty() ? kDefaultLogStem + digits + L".log" : NameWithDigits(name, digits);
    vcl::TLogFile log(folder, newName, vcl::Creation::OnlyNew);
    if (!log.Error())
        vcl::ConsoleOutput().WriteLine(L"Protokoll: " + vcl::JoinPath(folderPath, newName) + L" (" +
                                       full + L" dürfen auch Benutzer ändern)");
    return log;
}

void LogStart(vcl::TLogFile& log, const wchar_t* commandLine) {
    log.Write("Start: Deinstallation von Torvel 98, Version " + vcl::ProgramFileVersion() +
              (vcl::RunsElevated() ? ", mit Administratorrechten" : ", ohne Administratorrechte"));
    log.Write(L"Befehlszeile: " + std::wstring(commandLine));
}
