#include "Folder.h"

#include "Paths.h"

#include <winternl.h>

namespace vcl {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kListAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// The name the system gives an open file or folder, every link that the open followed resolved:
// "\??\C:\dir\file" under Wine, "\Device\HarddiskVolume2\dir\file" on Windows. One query
// through the handle; the drive-letter form would search every drive letter on each call under
// Wine. Empty when the query fails.
std::wstring ObjectName(HANDLE file) {
    alignas(UNICODE_STRING) char small[1024];
    std::string large;
    void* buffer = small;
    ULONG size = sizeof small, needed = 0;
    NTSTATUS status = NtQueryObject(file, ObjectNameInformation, buffer, size, &needed);
    if (status != 0 && needed > size) {
        large.resize(needed);
        buffer = large.data();
        size = needed;
        status = NtQueryObject(file, ObjectNameInformation, buffer, size, &needed);
    }
    if (status != 0) return {};
    const auto* name = static_cast<const UNICODE_STRING*>(buffer);
    return std::wstring(name->Buffer, name->Length / sizeof(WCHAR));
}

// Opens the entry called name of the folder through the folder's handle, never through a path:
// whatever is at the folder's path by now plays no part.
UniqueFile OpenInside(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG options,
                      DWORD& error) {
    UNICODE_STRING text{USHORT(name.size() * sizeof(WCHAR)), USHORT(name.size() * sizeof(WCHAR)),
                        const_cast<PWSTR>(name.data())};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io;
    HANDLE handle = nullptr;
    NTSTATUS status = NtCreateFile(
        &handle, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, kShareAll, FILE_OPEN,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    error = status == 0 ? 0 : RtlNtStatusToDosError(status);
    return UniqueFile(status == 0 ? handle : INVALID_HANDLE_VALUE);
}

DWORD AttributesOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(file, &info) ? info.dwFileAttributes
                                                   : INVALID_FILE_ATTRIBUTES;
}

FileIdentity IdentityOfHandle(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return {};
    return {info.dwVolumeSerialNumber, (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

UniqueFile OpenByPath(const std::wstring& path, DWORD access, DWORD& error) {
    UniqueFile file(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    error = file ? 0 : GetLastError();
    return file;
}

// "C:\A" for "\\?\C:\A", "\\server\share" for "\\?\UNC\server\share".
std::wstring FinalPathOfHandle(HANDLE file) {
    std::wstring path = GrownText([&](wchar_t* buffer, DWORD size) {
        return GetFinalPathNameByHandleW(file, buffer, size, FILE_NAME_NORMALIZED);
    });
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

} // namespace

HeldFolder HeldFolder::Open(const std::wstring& path) {
    DWORD error;
    UniqueFile handle = OpenByPath(path, kListAccess, error);
    return HeldFolder(std::move(handle), error);
}

HeldFolder::HeldFolder(UniqueFile handle, DWORD error) : handle_(std::move(handle)) {
    if (!handle_) {
        error_ = error ? error : ERROR_INVALID_HANDLE;
        return;
    }
    // A file is not a folder, whatever name reached it.
    DWORD attributes = AttributesOf(handle_.get());
    objectName_ = ObjectName(handle_.get());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        objectName_.empty()) {
        handle_.reset();
        error_ = ERROR_DIRECTORY;
        return;
    }
    error_ = 0;
}

HeldFolder HeldFolder::Child(std::wstring_view name) const {
    DWORD error = ERROR_INVALID_HANDLE;
    UniqueFile child;
    if (handle_) child = OpenInside(handle_.get(), name, kListAccess, FILE_DIRECTORY_FILE, error);
    if (!child) return HeldFolder(UniqueFile(), error);
    // On Windows a link or junction opens as itself; Wine follows it all the same, and then the
    // system names the folder it leads to.
    bool real = !(AttributesOf(child.get()) & FILE_ATTRIBUTE_REPARSE_POINT) &&
                SameText(ObjectName(child.get()),
                         ExcludeTrailingBackslash(objectName_) + L"\\" + std::wstring(name));
    if (!real) return HeldFolder(UniqueFile(), ERROR_FILE_NOT_FOUND);
    return HeldFolder(std::move(child), 0);
}

FileIdentity HeldFolder::Identity() const {
    return handle_ ? IdentityOfHandle(handle_.get()) : FileIdentity{};
}

std::wstring HeldFolder::FinalPath() const {
    return handle_ ? FinalPathOfHandle(handle_.get()) : std::wstring();
}

std::vector<FolderEntry> HeldFolder::List() const {
    std::vector<FolderEntry> entries;
    if (!handle_) return entries;
    // Many entries a call: a folder of ten thousand files is read in a few hundred calls.
    std::vector<LONGLONG> buffer(8 * 1024);
    const auto* bytes = reinterpret_cast<const char*>(buffer.data());
    FILE_INFO_BY_HANDLE_CLASS next = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(handle_.get(), next, buffer.data(),
                                        DWORD(buffer.size() * sizeof(LONGLONG)))) {
        next = FileIdBothDirectoryInfo;
        for (size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
            entries.push_back({std::wstring(entry->FileName, entry->FileNameLength / sizeof(WCHAR)),
                               entry->FileAttributes});
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
    return entries;
}

bool HeldFolder::DeleteFile(std::wstring_view name) const {
    DWORD error;
    UniqueFile file = handle_
                          ? OpenInside(handle_.get(), name, DELETE, FILE_NON_DIRECTORY_FILE, error)
                          : UniqueFile();
    if (!file) {
        SetLastError(handle_ ? error : ERROR_INVALID_HANDLE);
        return false;
    }
    std::wstring expected = ExcludeTrailingBackslash(objectName_) + L"\\" + std::wstring(name);
    if (!SameText(ObjectName(file.get()), expected)) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return false;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

DWORD HeldFolder::Remove() {
    if (!handle_) return error_;
    // The same folder opened once more, now for deletion: the handle for listing allows others
    // to make the folder their current directory, which a handle with deletion rights would not.
    UniqueFile deletable(
        ReOpenFile(handle_.get(), DELETE | SYNCHRONIZE, kShareAll, FILE_FLAG_BACKUP_SEMANTICS));
    if (!deletable) return GetLastError();
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(deletable.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition))
        return GetLastError();
    deletable.reset();
    handle_.reset();
    error_ = ERROR_FILE_NOT_FOUND;
    return 0;
}

bool IdentityOf(const std::wstring& path, FileIdentity& identity) {
    DWORD error;
    UniqueFile file = OpenByPath(path, FILE_READ_ATTRIBUTES, error);
    if (!file) return false;
    identity = IdentityOfHandle(file.get());
    return true;
}

std::wstring FinalPathOf(const std::wstring& path) {
    DWORD error;
    UniqueFile file = OpenByPath(path, FILE_READ_ATTRIBUTES, error);
    return file ? FinalPathOfHandle(file.get()) : std::wstring();
}

} // namespace vcl
