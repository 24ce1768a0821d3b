/*
 * Builds security descriptors from text, judges who may change an object, and copies an owner and
 * access list from a folder to a file. The judgement answers false whenever something cannot be
 * read or is of an unexpected kind, so true needs positive evidence. For open handles,
 * OwnerAndAccessList fetches the descriptor, and its callers put the memory under
 * UniqueLocalMemory before using it.
 */
#include "AccessList.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace vcl {

namespace {

constexpr ACCESS_MASK kAnyChange =
    DELETE | WRITE_DAC | WRITE_OWNER | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
    FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;
// Rights to add files or folders are left out, as is DELETE, which concerns the folder itself and
// not its entries. An ordinary account granted just FILE_APPEND_DATA therefore passes for
// OfEntries and fails for Any.
constexpr ACCESS_MASK kEntryChange = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
constexpr const wchar_t* kTrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

bool IsTrustedInstaller(PSID sid) {
    PSID installer = nullptr;
    if (!ConvertStringSidToSidW(kTrustedInstaller, &installer)) return false;
    // The conversion allocates the SID with LocalAlloc, so it is owned from here and freed after
    // the comparison.
    UniqueLocalMemory owned(installer);
    return EqualSid(sid, installer);
}

bool IsRunningAccount(PSID sid) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueKernelObject token(raw);
    DWORD size = 0;
    // This call is expected to fail and serves to fill in size; if size stays 0, the answer below
    // is false.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    // The Sid pointer leads into buffer, which therefore has to live until EqualSid is done.
    return size != 0 && GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size) &&
           EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

bool IsAdministrator(PSID sid) {
    return IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinBuiltinAdministratorsSid) ||
           IsTrustedInstaller(sid) || IsRunningAccount(sid);
}

// The owner and access list of an open file or folder, read through the same object opened
// once more for that: the handle given may lack the right. Freed with LocalFree.
DWORD OwnerAndAccessList(HANDLE file, PSECURITY_DESCRIPTOR& descriptor) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened as well as a file.
    UniqueFile readable(ReOpenFile(file, READ_CONTROL,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_FLAG_BACKUP_SEMANTICS));
    if (!readable) return GetLastError();
    return GetSecurityInfo(readable.get(), SE_FILE_OBJECT,
                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                           nullptr, nullptr, &descriptor);
}

} // namespace

AccessList::AccessList(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &raw,
                                                              nullptr)) {
        error_ = GetLastError();
        return;
    }
    descriptor_.reset(raw);
    // The attributes point at memory that descriptor_ owns, so they are valid only as long as this
    // object. FALSE keeps handles made with them from being inherited by child processes.
    attributes_ = {sizeof attributes_, raw, FALSE};
}

bool OnlyAdministratorsMayChange(PSECURITY_DESCRIPTOR descriptor, Change what) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    PACL list = nullptr;
    // A missing or null list grants everyone full access, hence false. A list with no entries is
    // different: it grants nothing, so the loop finds no objection and the owner decides.
    if (!descriptor || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner ||
        !GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || !list)
        return false;
    if (!IsAdministrator(owner)) return false;
    ACCESS_MASK changes = what == Change::Any ? kAnyChange : kEntryChange;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Such an entry is only passed on to children and grants nothing on this object.
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // The SID is stored inside the entry, starting at SidStart, so this points into the
        // descriptor and is not freed separately.
        PSID trustee = const_cast<DWORD*>(&allowed->SidStart);
        // "Owner rights" are the owner's, an administrator by now.
        if ((allowed->Mask & changes) && !IsAdministrator(trustee) &&
            !IsWellKnown(trustee, WinCreatorOwnerRightsSid))
            return false;
    }
    return true;
}

bool OnlyAdministratorsMayChangeFile(HANDLE file, Change what) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (OwnerAndAccessList(file, raw) != ERROR_SUCCESS) return false;
    UniqueLocalMemory descriptor(raw);
    return OnlyAdministratorsMayChange(raw, what);
}

Result<> TakeAccessListOf(HANDLE folder, HANDLE file) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    // ERROR_SUCCESS is 0, so the branch is taken only on failure.
    if (DWORD error = OwnerAndAccessList(folder, raw)) return Result<>::Failure(error);
    // The descriptor is a copy in memory: marking its list protected below leaves the folder's own
    // list as it was.
    UniqueLocalMemory descriptor(raw);
    // Set as it is, through the handle: SetSecurityInfo would reckon what the file's own folder
    // passes on, asking that folder by its path (and Wine refuses a file's list through it).
    if (!SetSecurityDescriptorControl(raw, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ||
        !SetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, raw))
        return Result<>::Failure(GetLastError());
    return {};
}

} // namespace vcl
