// A folder held open: what it is, what lies in it and what may be deleted from it are all asked
// of the one handle, so that a path changed after the folder was opened (swapped for a link, a
// junction or another folder) changes nothing that is done in it.
// What every open through it promises: the entry is opened relative to the held folder by its
// exact wide name, as itself (a link is not followed), and acted on only when the system, asked
// through the entry's own handle, names it as that entry of this folder; a way below it passes
// through real folders only. No open waits for another process's oplock, and no rename or
// deletion waits for one longer than a bound: the entry then counts as in use.
#pragma once

#include "Handles.h"
#include "Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// Which file or folder it is, whatever name reached it: its volume and its number there.
struct FileIdentity {
    DWORD volume = 0;
    ULONGLONG index = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FolderEntry {
    std::wstring name;
    DWORD attributes;
    // "." or "..": the folder itself or its parent, which some systems list.
    bool IsSelfOrParent() const { return name == L"." || name == L".."; }
};

// Whether a file opened for appending may be one that exists.
enum class Creation { OpenOrMake, OnlyNew };

// What a deletion does with a read-only file: leaves it (the system's own rule), or clears the
// attribute through the handle it opened and deletes it.
enum class ReadOnlyFiles { Stay, Go };
// Whether an open for deletion lets other processes keep the file open (as a deletion does), or
// none (as a file held for its deletion later is).
enum class Sharing { WithOthers, None };

class HeldFolder {
public:
    HeldFolder() = default;
    // Opens an existing folder; a link on the way, or the folder itself being one, is followed.
    // On failure the folder is not open and Error() tells why.
    static HeldFolder Open(const std::wstring& path);
    // A folder that was not opened, for the reason given.
    static HeldFolder NotOpened(DWORD error) { return HeldFolder(UniqueFile(), error); }
    // The folder of a handle that another process passed on; when the handle is no folder's, the
    // result is not open and the handle is left alone, being no handle this process may close.
    static HeldFolder Inherited(HANDLE handle);

    explicit operator bool() const { return bool(handle_); }
    DWORD Error() const { return error_; }
    HANDLE Handle() const { return handle_.get(); }

    // The folder called name directly in this one, opened as it is found there: when that entry
    // is a link or a junction (Error() then gives ERROR_CANT_ACCESS_FILE), or anything but a
    // folder, the result is not open.
    HeldFolder Child(std::wstring_view name) const;

    // The folder that a relative path ("A\B\C") names below this one, reached through real
    // folders only: in one open that fails at any link on the way where the system can open so,
    // otherwise each step opened through the one before as Child opens it; the system's name is
    // asked of the folder reached only. Not open when a step is not there or is a link, a
    // junction or no folder, and then Error() gives the error (ERROR_CANT_ACCESS_FILE for a
    // link). An empty path gives this folder once more.
    HeldFolder Descendant(std::wstring_view relativePath) const;

    FileIdentity Identity() const;
    // Whether the other folder held is this one, by identity (see SameFile).
    bool IsSame(const HeldFolder& other) const;
    // Its number on its volume (see FileIndexOfHandle).
    ULONGLONG Index() const;
    // The identity of the entry called name, opened through this folder's handle; the error when
    // it cannot be opened or the system tells none.
    Result<FileIdentity> EntryIdentity(std::wstring_view name) const;
    // The attributes of the entry called name, opened through this folder's handle as itself;
    // INVALID_FILE_ATTRIBUTES when it cannot be opened.
    DWORD EntryAttributes(std::wstring_view name) const;
    // The path the system gives the folder now, links resolved: "C:\A\B", "\\server\share\A";
    // the error when it gives none (or the folder is not open).
    Result<std::wstring> FinalPath() const;
    // The system's native name of the folder now ("\Device\HarddiskVolume2\A\B"), as it names
    // processes' program files natively; the error when it gives none (Wine: beyond MAX_PATH).
    Result<std::wstring> NativePath() const;

    // Every entry, "." and ".." included where the system gives them, in the system's order.
    std::vector<FolderEntry> List() const;
    // The full paths of the files it holds, for a caller that can only be given paths (the
    // Restart Manager).
    std::vector<std::wstring> FilePaths() const;
    // The file called name, opened with the access only if the system, asked through the file's
    // own handle, names it as that entry of this folder (ERROR_CANT_ACCESS_FILE otherwise).
    Result<UniqueFile> OpenFile(std::wstring_view name, ACCESS_MASK access) const;
    // Deletes the file called name, only if the system, asked through the file's own handle,
    // names it as that entry of this folder: a link to anything elsewhere stays (Wine follows a
    // link to a file even when asked not to, and would delete what it leads to). Folders are
    // never deleted. The name is the entry's exact one, so a name that no Win32 path reaches
    // (a trailing dot or blank, a device's name) is deleted too. The deletion is asked for at
    // the open, where another process's oplock cannot hold it up (the entry then counts as in
    // use). ERROR_CANT_ACCESS_FILE for a name that leads out of the folder; ERROR_DELETE_PENDING
    // for a file that another process is deleting, never "access denied"; ERROR_ACCESS_DENIED
    // for a read-only file that stays.
    Result<> DeleteFile(std::wstring_view name, ReadOnlyFiles readOnly = ReadOnlyFiles::Stay) const;
    // Whether DeleteFile (or, sharing with none, HoldForDeletion) would take the file now, found
    // through the same open with nothing changed: the same errors, but none for a program that
    // runs from the file.
    Result<> CouldDeleteFile(std::wstring_view name, ReadOnlyFiles readOnly,
                             Sharing sharing = Sharing::WithOthers) const;
    // The file called name, opened for deletion alone (no other process may open it meanwhile)
    // and found as DeleteFile finds it, with a read-only attribute that may go cleared: deleting
    // it later through the handle (DeleteHeldFile) can no longer fail for another process.
    Result<UniqueFile> HoldForDeletion(std::wstring_view name, ReadOnlyFiles readOnly) const;
    // Moves the file called name out of this folder into the target folder as newName, both
    // folders reached through their handles, only if the system names the file as that entry of
    // this folder (as DeleteFile). A file in use can often be moved where it cannot be deleted.
    Result<> MoveFileInto(std::wstring_view name, const HeldFolder& target,
                          std::wstring_view newName) const;
    // The file called name directly in this folder, opened through the folder's handle for
    // appending and made when missing. Never a link (the system must name it as that entry of
    // this folder), a folder, a pipe or a device, and it may not act as its opener: a server
    // behind the name could otherwise take the rights of this program. With OnlyNew it must be
    // made now.
    Result<UniqueFile> OpenForAppending(std::wstring_view name,
                                        Creation creation = Creation::OpenOrMake) const;
    // Deletes the entry called name when it is a symbolic link or a junction, the link itself and
    // never what it leads to (ERROR_CANT_ACCESS_FILE for an entry that is no link, or that the
    // system does not open as the link itself).
    Result<> DeleteLink(std::wstring_view name) const;
    // Whether DeleteLink would delete it now, found through the same open.
    Result<> CouldDeleteLink(std::wstring_view name) const;
    // Removes the folder, which must be empty, and closes it (the system's error 145 while it is
    // not empty, 32 while it is another process's current directory).
    Result<> Remove();

private:
    HeldFolder(UniqueFile handle, DWORD error);
    // A folder already known to be one, with the name the system gave it.
    HeldFolder(UniqueFile folder, std::wstring objectName);
    // The folder called name directly in this one, as Child opens it; its name is asked of the
    // system and must be finalName only when that is given, and is taken as this folder's name
    // and the entry's otherwise.
    HeldFolder Step(std::wstring_view name, const std::wstring& finalName) const;
    // The folder opened at the way below this one, checked as Step checks it.
    HeldFolder Reached(UniqueFile folder, DWORD error, std::wstring_view way,
                       const std::wstring& finalName) const;
    // The folder at the way below this one in one open that follows no link on the way; error is
    // ERROR_INVALID_PARAMETER where the system cannot open a way so.
    HeldFolder AtOnce(std::wstring_view way, const std::wstring& finalName, DWORD& error) const;
    // The file called name, opened as DeleteFile finds it with the access and sharing given, and
    // with the access to clear its read-only attribute when read-only files go; that attribute
    // is cleared when cleared is given (and then set), left when it is null (only looking).
    // ERROR_ACCESS_DENIED for a read-only file that stays.
    Result<UniqueFile> OpenForDeletion(std::wstring_view name, ReadOnlyFiles readOnly,
                                       ACCESS_MASK access, ULONG share, bool* cleared) const;
    // The entry called name opened as the link itself, for deletion (see DeleteLink).
    Result<UniqueFile> OpenLink(std::wstring_view name) const;
    // The system's name that the entry called name of this folder has.
    std::wstring EntryName(std::wstring_view name) const;
    // Whether the system, asked through an entry's own handle, names it as the entry called name
    // of this folder, and not as what a link of that name leads to.
    bool NamesEntry(HANDLE entry, std::wstring_view name) const;

    UniqueFile handle_;
    DWORD error_ = ERROR_INVALID_HANDLE;
    // The system's name of the folder, taken once when it was opened.
    std::wstring objectName_;
};

// Deletes the file held by HoldForDeletion.
Result<> DeleteHeldFile(HANDLE file);

// The Win32 error for a native call's status. An entry that another process is deleting at this
// moment is told apart from one this process may not open (the system's own mapping gives
// "access denied" for both), and an open that an oplock would hold up, completed at once, counts
// as a sharing violation: the entry is in use.
DWORD ErrorOfStatus(NTSTATUS status);
// Whether the name is one entry's of a folder: not empty, not "." or "..", and no way into
// another folder or a stream.
bool IsPlainName(std::wstring_view name);
// The identity of an open file or folder; empty when the system gives none.
FileIdentity IdentityOfHandle(HANDLE file);
// The number of an open file or folder on its volume, which the system tells at once; 0 when it
// does not. Only with its volume is it the identity, whose volume serial number costs Wine a
// request to its mount manager, another process, each time.
ULONGLONG FileIndexOfHandle(HANDLE file);
// Whether two open files or folders are one, by identity: their numbers are compared first, and
// their volumes only when those agree.
bool SameFile(HANDLE a, HANDLE b);
// The identity of an existing file or folder, links followed; the error when it cannot be opened.
Result<FileIdentity> IdentityOf(const std::wstring& path);
// The path the system gives an existing file or folder, links resolved ("C:\A\b.txt"); the error
// when it cannot be opened or the system names it by no path.
Result<std::wstring> FinalPathOf(const std::wstring& path);
// The same for the entry that the path names as itself, opened for its attributes alone (which
// no oplock of another process holds up): ERROR_CANT_ACCESS_FILE when it is a link, a junction or
// a mount point, or the system's name for it is not the path's, short names spelt out (Wine
// follows a link all the same). For a path that is a final path up to its last part.
Result<std::wstring> FinalPathOfEntry(const std::wstring& path);

} // namespace vcl
