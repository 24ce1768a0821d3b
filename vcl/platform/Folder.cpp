#include "Folder.h"

#include "Paths.h"
#include "SystemFolders.h"
#include "Text.h"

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

} // namespace

DWORD ErrorOfStatus(NTSTATUS status) {
    constexpr NTSTATUS kDeletePending = NTSTATUS(0xC0000056);
    constexpr NTSTATUS kReparsePointEncountered = NTSTATUS(0xC000050B);
    constexpr NTSTATUS kOplockBreakInProgress = NTSTATUS(0x00000108);
    if (status == kDeletePending) return ERROR_DELETE_PENDING;
    if (status == kOplockBreakInProgress) return ERROR_SHARING_VIOLATION;
    // A link, junction or mount point on a way that was to be opened without following any.
    if (status == kReparsePointEncountered) return ERROR_CANT_ACCESS_FILE;
    return status == 0 ? 0 : RtlNtStatusToDosError(status);
}

namespace {

// How long a deletion or a rename may wait for another process: it waits only while a user's
// oplock on the entry is being broken, which an ordinary program acknowledges at once.
constexpr DWORD kOplockBound = 5000;

// A native call to set information on a file, made on a thread of its own.
struct InformationCall {
    HANDLE file;
    void* information;
    ULONG size;
    FILE_INFORMATION_CLASS kind;
    NTSTATUS status = 0;
};

DWORD WINAPI SetInformation(void* parameter) {
    auto* call = static_cast<InformationCall*>(parameter);
    IO_STATUS_BLOCK io;
    call->status = NtSetInformationFile(call->file, &io, call->information, call->size, call->kind);
    return 0;
}

// Sets information (a disposition, a new name) on a synchronous handle, which waits until a
// user who holds an oplock on the entry acknowledges its break, or for ever when she never does.
// The call runs on a thread of its own and is cancelled when the bound runs out: the entry then
// counts as in use.
DWORD SetInformationWithinBound(HANDLE file, void* information, ULONG size,
                                FILE_INFORMATION_CLASS kind) {
    constexpr NTSTATUS kCancelled = NTSTATUS(0xC0000120);
    InformationCall call{file, information, size, kind};
    UniqueKernelObject thread(CreateThread(nullptr, 0, SetInformation, &call, 0, nullptr));
    if (!thread) {
        SetInformation(&call);
        return ErrorOfStatus(call.status);
    }
    if (WaitForSingleObject(thread.get(), kOplockBound) == WAIT_TIMEOUT) {
        CancelSynchronousIo(thread.get());
        WaitForSingleObject(thread.get(), INFINITE);
        if (call.status == kCancelled) return ERROR_SHARING_VIOLATION;
    }
    return ErrorOfStatus(call.status);
}

// Marks the open file or folder for deletion when its last handle closes.
Result<> MarkForDeletion(HANDLE file) {
    FILE_DISPOSITION_INFORMATION disposition{TRUE};
    return Result<>::Of(SetInformationWithinBound(file, &disposition, sizeof disposition,
                                                  FileDispositionInformation));
}

// Gives the open file these attributes, its times left as they are.
Result<> SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) return {};
    return Result<>::Failure(GetLastError());
}

// A file whose deletion failed gets back the read-only attribute that was cleared for it.
void RestoreReadOnly(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        (void)SetAttributes(file, basic.FileAttributes | FILE_ATTRIBUTE_READONLY);
}

// Opens the entry called name of the folder through the folder's handle, never through a path:
// whatever is at the folder's path by now plays no part. Whoever serves the name learns only who
// opens it and may not act as the opener. With extra object attributes (OBJ_DONT_REPARSE), name
// may be a way of several names.
UniqueFile OpenInside(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG options,
                      DWORD& error, ULONG disposition = FILE_OPEN, ULONG share = kShareAll,
                      ULONG extraAttributes = 0) {
    // A longer name than a counted string holds would be cut to another one.
    if (name.size() > UNICODE_STRING_MAX_CHARS) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return UniqueFile();
    }
    UNICODE_STRING text{USHORT(name.size() * sizeof(WCHAR)), USHORT(name.size() * sizeof(WCHAR)),
                        const_cast<PWSTR>(name.data())};
    SECURITY_QUALITY_OF_SERVICE quality{sizeof quality, SecurityIdentification,
                                        SECURITY_STATIC_TRACKING, FALSE};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE | extraAttributes, folder,
                               nullptr);
    attributes.SecurityQualityOfService = &quality;
    IO_STATUS_BLOCK io;
    HANDLE handle = nullptr;
    // An oplock that another process holds on the entry and never acknowledges would hold the
    // open for ever: the open completes at once instead, and the entry counts as in use.
    NTSTATUS status = NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr,
                                   FILE_ATTRIBUTE_NORMAL, share, disposition,
                                   options | FILE_OPEN_REPARSE_POINT |
                                       FILE_SYNCHRONOUS_IO_NONALERT | FILE_COMPLETE_IF_OPLOCKED,
                                   nullptr, 0);
    error = ErrorOfStatus(status);
    // A success status that is no success here still gave a handle.
    UniqueFile opened(NT_SUCCESS(status) ? handle : INVALID_HANDLE_VALUE);
    if (error) opened.reset();
    return opened;
}

// The attributes alone: GetFileInformationByHandle also asks for the volume's serial number,
// which Wine fetches from its mount manager, another process, on every call.
DWORD AttributesOf(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO info;
    return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)
               ? info.FileAttributes
               : INVALID_FILE_ATTRIBUTES;
}

UniqueFile OpenByPath(const std::wstring& path, DWORD access, DWORD& error) {
    UniqueFile file(CreateFileW(ExtendedLengthPath(path).c_str(), access, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    error = file ? 0 : GetLastError();
    return file;
}

// A way of plain names, one folder below the other ("A\\B").
bool IsPlainWay(std::wstring_view way) {
    for (;;) {
        size_t end = way.find(L'\\');
        if (!IsPlainName(way.substr(0, end))) return false;
        if (end == std::wstring_view::npos) return true;
        way = way.substr(end + 1);
    }
}

// The final path that a name of the system's own is already ("C:\A" for "\??\C:\A", as Wine
// names open files); empty for a device's name ("\Device\HarddiskVolume2\A", as Windows does).
std::wstring PathOfObjectName(const std::wstring& name) {
    if (name.rfind(L"\\??\\", 0) != 0) return {};
    return WithoutLongPrefix(L"\\\\?\\" + name.substr(4));
}

// "C:\A" for "\\?\C:\A", "\\server\share" for "\\?\UNC\server\share".
std::wstring FinalPathOfHandle(HANDLE file) {
    std::wstring path = GrownText([&](wchar_t* buffer, DWORD size) {
        return GetFinalPathNameByHandleW(file, buffer, size, FILE_NAME_NORMALIZED);
    });
    // Wine gives no final path longer than MAX_PATH, whatever the buffer.
    return path.empty() ? PathOfObjectName(ObjectName(file)) : WithoutLongPrefix(path);
}

} // namespace

HeldFolder HeldFolder::Open(const std::wstring& path) {
    DWORD error;
    UniqueFile handle = OpenByPath(path, kListAccess, error);
    return HeldFolder(std::move(handle), error);
}

HeldFolder HeldFolder::Inherited(HANDLE handle) {
    DWORD attributes = AttributesOf(handle);
    if (GetFileType(handle) != FILE_TYPE_DISK || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return NotOpened(ERROR_INVALID_HANDLE);
    return HeldFolder(UniqueFile(handle), 0);
}

HeldFolder::HeldFolder(UniqueFile folder, std::wstring objectName)
    : handle_(std::move(folder)), error_(0), objectName_(std::move(objectName)) {}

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
    return Step(name, EntryName(name));
}

HeldFolder HeldFolder::Step(std::wstring_view name, const std::wstring& finalName) const {
    if (!IsPlainName(name)) return NotOpened(ERROR_INVALID_NAME);
    DWORD error = ERROR_INVALID_HANDLE;
    UniqueFile child;
    if (handle_) child = OpenInside(handle_.get(), name, kListAccess, FILE_DIRECTORY_FILE, error);
    return Reached(std::move(child), error, name, finalName);
}

HeldFolder HeldFolder::Reached(UniqueFile folder, DWORD error, std::wstring_view way,
                               const std::wstring& finalName) const {
    if (!folder) return HeldFolder(UniqueFile(), error);
    // On Windows a link or junction opens as itself; Wine follows it all the same, and then the
    // system names the folder it leads to.
    if (AttributesOf(folder.get()) & FILE_ATTRIBUTE_REPARSE_POINT)
        return HeldFolder(UniqueFile(), ERROR_CANT_ACCESS_FILE);
    if (finalName.empty()) return HeldFolder(std::move(folder), EntryName(way));
    std::wstring name = ObjectName(folder.get());
    if (!SameText(name, finalName)) return HeldFolder(UniqueFile(), ERROR_CANT_ACCESS_FILE);
    return HeldFolder(std::move(folder), std::move(name));
}

HeldFolder HeldFolder::AtOnce(std::wstring_view way, const std::wstring& finalName,
                              DWORD& error) const {
    UniqueFile folder = OpenInside(handle_.get(), way, kListAccess, FILE_DIRECTORY_FILE, error,
                                   FILE_OPEN, kShareAll, OBJ_DONT_REPARSE);
    return Reached(std::move(folder), error, way, finalName);
}

HeldFolder HeldFolder::Descendant(std::wstring_view relativePath) const {
    while (!relativePath.empty() && relativePath.back() == L'\\')
        relativePath.remove_suffix(1);
    if (relativePath.empty())
        return HeldFolder(UniqueFile(handle_ ? ReOpenFile(handle_.get(), kListAccess, kShareAll,
                                                          FILE_FLAG_BACKUP_SEMANTICS)
                                             : INVALID_HANDLE_VALUE),
                          handle_ ? GetLastError() : error_);
    // No link on the way may be followed: a symbolic link could lead to a share, which this
    // account would connect to before the name gave the link away. Where the system refuses every
    // link on the way itself (Windows 10 1607 and later), the way is one open; older systems take
    // that for an invalid parameter, and there each step is opened as itself through the one
    // before. Where a link is followed all the same (Wine), the name of the last step is that of
    // where it led: asked once, it gives away a link on any step.
    std::wstring finalName = EntryName(relativePath);
    if (handle_ && IsPlainWay(relativePath)) {
        DWORD error;
        HeldFolder folder = AtOnce(relativePath, finalName, error);
        if (error != ERROR_INVALID_PARAMETER) return folder;
    }
    const HeldFolder* from = this;
    HeldFolder folder;
    for (;;) {
        size_t end = relativePath.find(L'\\');
        bool last = end == std::wstring_view::npos;
        folder = from->Step(relativePath.substr(0, end), last ? finalName : std::wstring());
        if (!folder || last) return folder;
        relativePath = relativePath.substr(end + 1);
        from = &folder;
    }
}

std::wstring HeldFolder::EntryName(std::wstring_view name) const {
    return JoinPath(objectName_, name);
}

bool HeldFolder::NamesEntry(HANDLE entry, std::wstring_view name) const {
    std::wstring named = ObjectName(entry);
    if (SameText(named, EntryName(name))) return true;
    // Wine names an entry whose name ends in dots or blanks without them; the entry opened is
    // still the one of this folder, whatever else lies beside it.
    size_t kept = name.find_last_not_of(L". ");
    return kept != std::wstring_view::npos && kept + 1 < name.size() &&
           SameText(named, EntryName(name.substr(0, kept + 1)));
}

FileIdentity HeldFolder::Identity() const {
    return handle_ ? IdentityOfHandle(handle_.get()) : FileIdentity{};
}

bool HeldFolder::IsSame(const HeldFolder& other) const {
    return handle_ && other.handle_ && SameFile(handle_.get(), other.handle_.get());
}

ULONGLONG HeldFolder::Index() const {
    return handle_ ? FileIndexOfHandle(handle_.get()) : 0;
}

Result<FileIdentity> HeldFolder::EntryIdentity(std::wstring_view name) const {
    if (!handle_) return Result<FileIdentity>::Failure(error_);
    DWORD error;
    UniqueFile entry = OpenInside(handle_.get(), name, FILE_READ_ATTRIBUTES, 0, error);
    if (!entry) return Result<FileIdentity>::Failure(error);
    FileIdentity identity = IdentityOfHandle(entry.get());
    if (identity == FileIdentity{}) return Result<FileIdentity>::Failure(ERROR_GEN_FAILURE);
    return identity;
}

DWORD HeldFolder::EntryAttributes(std::wstring_view name) const {
    DWORD error;
    UniqueFile entry =
        handle_ ? OpenInside(handle_.get(), name, FILE_READ_ATTRIBUTES, 0, error) : UniqueFile();
    return entry ? AttributesOf(entry.get()) : INVALID_FILE_ATTRIBUTES;
}

Result<std::wstring> HeldFolder::FinalPath() const {
    if (!handle_) return Result<std::wstring>::Failure(error_);
    // Where the folder's name taken at its opening is its path already, the system is not asked
    // again.
    std::wstring path = PathOfObjectName(objectName_);
    if (path.empty()) path = FinalPathOfHandle(handle_.get());
    if (path.empty()) return Result<std::wstring>::Failure(ERROR_PATH_NOT_FOUND);
    return path;
}

Result<std::wstring> HeldFolder::NativePath() const {
    if (!handle_) return Result<std::wstring>::Failure(error_);
    std::wstring path = GrownText([&](wchar_t* buffer, DWORD size) {
        return GetFinalPathNameByHandleW(handle_.get(), buffer, size,
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
    });
    if (path.empty()) return Result<std::wstring>::Failure(ERROR_PATH_NOT_FOUND);
    return path;
}

std::vector<FolderEntry> HeldFolder::List() const {
    std::vector<FolderEntry> entries;
    if (!handle_) return entries;
    // Many entries a call: a folder of ten thousand files is read in a few hundred calls. Names
    // and attributes are all that is asked: Wine makes up a short name for each entry otherwise.
    std::vector<LONGLONG> buffer(8 * 1024);
    const auto* bytes = reinterpret_cast<const char*>(buffer.data());
    FILE_INFO_BY_HANDLE_CLASS next = FileFullDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(handle_.get(), next, buffer.data(),
                                        DWORD(buffer.size() * sizeof(LONGLONG)))) {
        next = FileFullDirectoryInfo;
        for (size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes + offset);
            entries.push_back({std::wstring(entry->FileName, entry->FileNameLength / sizeof(WCHAR)),
                               entry->FileAttributes});
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
    return entries;
}

std::vector<std::wstring> HeldFolder::FilePaths() const {
    std::vector<std::wstring> paths;
    Result<std::wstring> folder = FinalPath();
    if (!folder) return paths;
    for (const FolderEntry& entry : List())
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY))
            paths.push_back(JoinPath(*folder, entry.name));
    return paths;
}

Result<UniqueFile> HeldFolder::OpenFile(std::wstring_view name, ACCESS_MASK access) const {
    if (!handle_) return Result<UniqueFile>::Failure(ERROR_INVALID_HANDLE);
    DWORD error;
    UniqueFile file = OpenInside(handle_.get(), name, access, FILE_NON_DIRECTORY_FILE, error);
    if (!file) return Result<UniqueFile>::Failure(error);
    if (!NamesEntry(file.get(), name)) return Result<UniqueFile>::Failure(ERROR_CANT_ACCESS_FILE);
    return file;
}

Result<> HeldFolder::MoveFileInto(std::wstring_view name, const HeldFolder& target,
                                  std::wstring_view newName) const {
    Result<UniqueFile> file = OpenFile(name, DELETE);
    if (!file) return Result<>::Failure(file.Error());
    if (!target) return Result<>::Failure(ERROR_INVALID_HANDLE);
    // The structure ends in the name's characters. Only the native call takes the target folder
    // as a handle.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + newName.size() * sizeof(WCHAR));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = target.Handle();
    rename->FileNameLength = DWORD(newName.size() * sizeof(WCHAR));
    std::copy(newName.begin(), newName.end(), rename->FileName);
    return Result<>::Of(SetInformationWithinBound(file->get(), rename, ULONG(buffer.size()),
                                                  FileRenameInformation));
}

Result<UniqueFile> HeldFolder::OpenForDeletion(std::wstring_view name, ReadOnlyFiles readOnly,
                                               ACCESS_MASK access, ULONG share,
                                               bool* cleared) const {
    if (!handle_) return Result<UniqueFile>::Failure(ERROR_INVALID_HANDLE);
    if (readOnly == ReadOnlyFiles::Go) access |= FILE_WRITE_ATTRIBUTES;
    DWORD error;
    UniqueFile file = OpenInside(handle_.get(), name, access | FILE_READ_ATTRIBUTES,
                                 FILE_NON_DIRECTORY_FILE, error, FILE_OPEN, share);
    if (!file) return Result<UniqueFile>::Failure(error);
    if (!NamesEntry(file.get(), name)) return Result<UniqueFile>::Failure(ERROR_CANT_ACCESS_FILE);
    // A read-only file that stays needs no asking: the system refuses its deletion.
    if (readOnly == ReadOnlyFiles::Stay && (access & DELETE) == 0) return file;
    DWORD attributes = AttributesOf(file.get());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Result<UniqueFile>::Failure(GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return file;
    if (readOnly == ReadOnlyFiles::Stay) return Result<UniqueFile>::Failure(ERROR_ACCESS_DENIED);
    // Only looking, nothing is cleared.
    if (!cleared) return file;
    Result<> madeWritable = SetAttributes(file.get(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!madeWritable) return Result<UniqueFile>::Failure(madeWritable.Error());
    *cleared = true;
    return file;
}

Result<> HeldFolder::DeleteFile(std::wstring_view name, ReadOnlyFiles readOnly) const {
    bool cleared = false;
    Result<UniqueFile> file = OpenForDeletion(name, readOnly, 0, kShareAll, &cleared);
    if (!file) return Result<>::Failure(file.Error());
    // Opened again through the same handle, so that no name is looked up anew: a deletion set on
    // an open file waits for a user's oplock to be broken, one asked for at the open does not.
    DWORD error;
    UniqueFile deleting =
        OpenInside(file->get(), L"", DELETE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, error);
    if (deleting) return {};
    if (cleared) RestoreReadOnly(file->get());
    return Result<>::Failure(error);
}

Result<> HeldFolder::CouldDeleteFile(std::wstring_view name, ReadOnlyFiles readOnly,
                                     Sharing sharing) const {
    // Asked with the access that the deletion asks for, so that another process that keeps the
    // file without sharing its deletion refuses this open as it would refuse the deletion.
    return Result<>::Of(
        OpenForDeletion(name, readOnly, DELETE, sharing == Sharing::None ? 0 : kShareAll, nullptr)
            .Error());
}

Result<UniqueFile> HeldFolder::HoldForDeletion(std::wstring_view name,
                                               ReadOnlyFiles readOnly) const {
    bool cleared = false;
    return OpenForDeletion(name, readOnly, DELETE, 0, &cleared);
}

Result<> DeleteHeldFile(HANDLE file) {
    return MarkForDeletion(file);
}

Result<UniqueFile> HeldFolder::OpenForAppending(std::wstring_view name, Creation creation) const {
    if (!handle_) return Result<UniqueFile>::Failure(ERROR_INVALID_HANDLE);
    if (!IsPlainName(name)) return Result<UniqueFile>::Failure(ERROR_INVALID_NAME);
    DWORD error;
    UniqueFile file = OpenInside(handle_.get(), name, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                 FILE_NON_DIRECTORY_FILE, error,
                                 creation == Creation::OnlyNew ? FILE_CREATE : FILE_OPEN_IF,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!file) return Result<UniqueFile>::Failure(error);
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !NamesEntry(file.get(), name))
        return Result<UniqueFile>::Failure(ERROR_BAD_FILE_TYPE);
    return file;
}

Result<UniqueFile> HeldFolder::OpenLink(std::wstring_view name) const {
    if (!handle_) return Result<UniqueFile>::Failure(ERROR_INVALID_HANDLE);
    DWORD error;
    UniqueFile link = OpenInside(handle_.get(), name, DELETE | FILE_READ_ATTRIBUTES, 0, error);
    if (!link) return Result<UniqueFile>::Failure(error);
    // Windows opens the link itself when asked to; Wine follows it all the same, and then neither
    // the attributes nor the system's name are the link's.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !IsReparseTagNameSurrogate(tag.ReparseTag) || !NamesEntry(link.get(), name))
        return Result<UniqueFile>::Failure(ERROR_CANT_ACCESS_FILE);
    return link;
}

Result<> HeldFolder::DeleteLink(std::wstring_view name) const {
    Result<UniqueFile> link = OpenLink(name);
    if (!link) return Result<>::Failure(link.Error());
    // As DeleteFile: asked for at the open, of the link that this handle opened.
    DWORD error;
    UniqueFile deleting = OpenInside(link->get(), L"", DELETE, FILE_DELETE_ON_CLOSE, error);
    return deleting ? Result<>() : Result<>::Failure(error);
}

Result<> HeldFolder::CouldDeleteLink(std::wstring_view name) const {
    return Result<>::Of(OpenLink(name).Error());
}

Result<> HeldFolder::Remove() {
    if (!handle_) return Result<>::Failure(error_);
    // The same folder opened once more, now for deletion: the handle for listing allows others
    // to make the folder their current directory, which a handle with deletion rights would not.
    UniqueFile deletable(
        ReOpenFile(handle_.get(), DELETE | SYNCHRONIZE, kShareAll, FILE_FLAG_BACKUP_SEMANTICS));
    if (!deletable) return Result<>::Failure(GetLastError());
    if (Result<> marked = MarkForDeletion(deletable.get()); !marked) return marked;
    deletable.reset();
    handle_.reset();
    error_ = ERROR_FILE_NOT_FOUND;
    return {};
}

bool IsPlainName(std::wstring_view name) {
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

FileIdentity IdentityOfHandle(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return {};
    return {info.dwVolumeSerialNumber, (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

ULONGLONG FileIndexOfHandle(HANDLE file) {
    FILE_INTERNAL_INFORMATION info{};
    IO_STATUS_BLOCK io;
    if (NtQueryInformationFile(file, &io, &info, sizeof info, FileInternalInformation) != 0)
        return 0;
    return ULONGLONG(info.IndexNumber.QuadPart);
}

bool SameFile(HANDLE a, HANDLE b) {
    ULONGLONG indexA = FileIndexOfHandle(a), indexB = FileIndexOfHandle(b);
    if (indexA != 0 && indexB != 0 && indexA != indexB) return false;
    FileIdentity identity = IdentityOfHandle(a);
    return identity != FileIdentity{} && identity == IdentityOfHandle(b);
}

Result<FileIdentity> IdentityOf(const std::wstring& path) {
    DWORD error;
    UniqueFile file = OpenByPath(path, FILE_READ_ATTRIBUTES, error);
    if (!file) return Result<FileIdentity>::Failure(error);
    return IdentityOfHandle(file.get());
}

Result<std::wstring> FinalPathOf(const std::wstring& path) {
    DWORD error;
    UniqueFile file = OpenByPath(path, FILE_READ_ATTRIBUTES, error);
    if (!file) return Result<std::wstring>::Failure(error);
    std::wstring finalPath = FinalPathOfHandle(file.get());
    if (finalPath.empty()) return Result<std::wstring>::Failure(ERROR_PATH_NOT_FOUND);
    return finalPath;
}

Result<std::wstring> FinalPathOfEntry(const std::wstring& path) {
    UniqueFile entry(CreateFileW(
        ExtendedLengthPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry) return Result<std::wstring>::Failure(GetLastError());
    DWORD attributes = AttributesOf(entry.get());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return Result<std::wstring>::Failure(ERROR_CANT_ACCESS_FILE);
    std::wstring finalPath = FinalPathOfHandle(entry.get());
    if (finalPath.empty()) return Result<std::wstring>::Failure(ERROR_PATH_NOT_FOUND);
    // The path with its short names spelt out, as the entries on the way are called: what a
    // followed link leads to is called otherwise.
    if (!SameText(ExcludeTrailingBackslash(finalPath),
                  ExcludeTrailingBackslash(LongFullPath(path))))
        return Result<std::wstring>::Failure(ERROR_CANT_ACCESS_FILE);
    return finalPath;
}

} // namespace vcl
