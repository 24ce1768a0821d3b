// The registry values the uninstaller reads, and the marks for the next restart, each put back
// as they were after a test.
#pragma once

#include "vcl/platform/Handles.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

// A key opened with the access; not open when it cannot be.
vcl::UniqueKey OpenedKey(HKEY root, const char* name, REGSAM access);

// The registry values the uninstaller reads: the product's key and the user's Shell Folders, each
// saved as found on construction and put back so on destruction. A setter that cannot write
// raises, and so fails its test.
class Registry {
public:
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // HKLM\SOFTWARE\Brenzik\Torvel98 in the 32-bit view, as the installer wrote it.
    static void SetProgramPath(const std::string& path);
    // The same as the installer writes it in wide characters, which the code page may not hold.
    static void SetProgramPath(const std::wstring& path);
    static void SetProgramValue(DWORD type, const void* data, DWORD size);
    static void RemoveProductKey();
    // Lets no one open the product key, as a standard user cannot open it for full access.
    static void DenyProductKey();
    static void RemoveProgramValue();
    static bool ProductKeyExists();
    // HKCU\...\Explorer\Shell Folders, value "Programs".
    static void SetPrograms(const std::string& path);
    static void SetProgramsValue(DWORD type, const void* data, DWORD size);
    static void RemoveShellFoldersKey();
    static bool ShellFoldersKeyExists();

private:
    struct Value {
        std::string name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // A key as it was found: whether it was there, and its values.
    struct SavedKey {
        bool existed = false;
        std::vector<Value> values;
    };
    static SavedKey Saved(HKEY root, const char* name, REGSAM view);
    // Deletes the key as a test left it and makes it again as it was found; a step that fails
    // fails the running test.
    static void PutBack(HKEY root, const char* name, REGSAM view, const SavedKey& saved);

    SavedKey product_;
    SavedKey shellFolders_;
};

// The files and folders marked for deletion at the next restart (MoveFileEx), as DOS paths.
std::vector<std::string> PendingDeletions();
// Where a mark holds the text looked for: as its whole path, at its end, or anywhere in it.
enum class InMark { Whole, AtTheEnd, Anywhere };
// The marks among these that hold the text there, whatever its case: Windows ignores case in
// paths, and a folder's case on disk may differ from the case asked.
std::vector<std::string> MarksWith(const std::vector<std::string>& marks, const std::string& text,
                                   InMark where);
// The value that holds those marks (PendingFileRenameOperations), saved on construction and put
// back exactly as it was on destruction: absent, or with the same type and bytes. A test that
// starts something which marks files keeps one of these beyond the end of whatever marks them.
class PendingDeletionsKept {
public:
    PendingDeletionsKept();
    ~PendingDeletionsKept();
    PendingDeletionsKept(const PendingDeletionsKept&) = delete;
    PendingDeletionsKept& operator=(const PendingDeletionsKept&) = delete;

private:
    bool existed_ = false;
    DWORD type_ = REG_NONE;
    std::vector<BYTE> data_;
};

} // namespace fixture
