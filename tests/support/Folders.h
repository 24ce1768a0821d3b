// Real folders and files in the Wine prefix for tests, and the host commands that make what Wine
// cannot (links, shares, trees removed without following links).
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

// A fresh, empty folder for one test below the temporary folder.
std::string FreshFolder(const std::string& name);
// The same, named after the running test; a parameterised case's "Test/Case" gives "Test-Case".
std::string FreshFolderOfThisTest();
// Has the harness that started the tests (tools/wine-run) run a command of the host's shell and
// waits for it; a command that fails (or does not end within 60 s) raises std::runtime_error
// with its exit status and what it wrote to stderr.
void RunHostShell(const std::string& command);
// Removes a tree with the host's rm, which never follows a symbolic link.
void RemoveTree(const std::string& windowsPath);
// Makes a host symbolic link at linkPath pointing to target (both Windows paths).
void MakeSymbolicLink(const std::string& target, const std::string& linkPath);
// The same for a link whose name (UTF-8) the code page may not hold.
void MakeSymbolicLinkNamed(const std::string& target, const std::string& folder,
                           const std::string& utf8Name);

// The folder spelled through Wine's drive Z:, which holds the whole host: by the host's path
// to it with every link resolved, so that no part on the way is a link. Empty where no drive Z:
// holds the host's root.
std::string ThroughDriveZ(const std::string& windowsPath);

// Lets everyone change the file or folder: write for all on the host, which Wine shows as an
// access list entry for Everyone that allows changing it.
void LetEveryoneChange(const std::string& windowsPath);

// Has Wine serve \\host\... from the folder, as if another machine shared it (through the
// prefix's dosdevices\unc), until StopServingAsHost.
void ServeAsHost(const std::string& host, const std::string& folder);
void StopServingAsHost(const std::string& host);

// A known folder of the shell (FOLDERID_...), and the 8.3 form of an existing path; empty when
// there is none.
std::string KnownFolder(const KNOWNFOLDERID& id);
std::string ShortForm(const std::string& path);

// The folders in which uninstallers hand the removal of their own file over to a helper, by
// their full paths: in the Windows folder's Temp, where every elevated run makes them, and Wine
// runs every program elevated. Their names are random; a test tells its own runs' apart from
// what was there before it (NewHelperFolders).
std::vector<std::string> HelperFolders();
// Those of HelperFolders() that are not among the ones given.
std::vector<std::string> NewHelperFolders(const std::vector<std::string>& before);

void MakeFolder(const std::string& path);
void MakeFile(const std::string& path, const std::string& content = "Torvel 98");
// What a file holds, byte for byte; empty when it cannot be read. Others may be writing it.
std::string FileContent(const std::string& path);
bool Exists(const std::string& path);
// The names in a folder, without "." and "..", sorted as the file list sorts them.
std::vector<std::string> Entries(const std::string& folder);

// The full path of a path, "." and ".." resolved against the current folder.
std::string FullPath(const std::string& path);
// The full path of a file in quotes, as an installer writes it into a command line.
std::string QuotedFullPath(const std::string& path);

// A fresh, empty folder for one test outside every profile (in ProgramData): the temporary folder
// lies in the running account's profile, where the removal marks nothing for the next restart.
std::string FreshFolderOutsideProfiles(const std::string& name);

} // namespace fixture
