/*
 * Gives tests control over the product's key, the user's Shell Folders and the list of pending
 * renames, all in the real registry. Registry takes a copy of its two keys when constructed; its
 * static setters then open or create the key anew for each call, and the destructor deletes what
 * the test left and writes the copy back. The setters save nothing themselves, so a Registry must
 * exist before the first of them runs. PendingDeletions reads the value that PendingDeletionsKept
 * saves and restores in the same way. Set-up steps throw on a failed status, while putting back
 * reports it to the running test.
 */
#include "RegistryValues.h"

#include "Steps.h"
#include "Text.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Text.h"

#include <sddl.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace fixture {

vcl::UniqueKey OpenedKey(HKEY root, const char* name, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, name, 0, access, &key) != ERROR_SUCCESS) return {};
    return vcl::UniqueKey(key);
}

namespace {

constexpr const char* kProductKey = "SOFTWARE\\Brenzik\\Torvel98";
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Goes into each open, create and delete of the product key; without it a 64-bit process would
// work on a different key.
constexpr REGSAM k32BitView = KEY_WOW64_32KEY;

// Opens the key if it is there and otherwise makes it with its missing parents, so a setter also
// works after the key was removed.
vcl::UniqueKey CreatedKey(HKEY root, const char* name, REGSAM view) {
    HKEY key = nullptr;
    Require(
        RegCreateKeyExA(root, name, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr),
        std::string("making or opening ") + name);
    return vcl::UniqueKey(key);
}

vcl::UniqueKey OpenProductKey() {
    return CreatedKey(HKEY_LOCAL_MACHINE, kProductKey, k32BitView);
}

vcl::UniqueKey OpenShellFolders() {
    return CreatedKey(HKEY_CURRENT_USER, kShellFolders, 0);
}

LONG SetValue(const vcl::UniqueKey& key, const char* name, DWORD type, const void* data,
              DWORD size) {
    return RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

// Success for a value or key that is not there (any more).
LONG GoneOrMissing(LONG status) {
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// An access list from its text.
vcl::UniqueLocalMemory SecurityOf(const char* sddl) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    RequireDone(
        ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &raw, nullptr),
        std::string("making the access list ") + sddl);
    return vcl::UniqueLocalMemory(raw);
}

// Deletes the key with everything below it; success when it was not there. A key that a test
// made unopenable (DenyProductKey) is opened up first: its owner may always change its access
// list.
LONG DeleteKey(HKEY root, const char* name, REGSAM view) {
    HKEY raw = nullptr;
    // Asks for no right but WRITE_DAC, because a key that denies everyone would refuse a wider
    // request even to its owner.
    LONG status = RegOpenKeyExA(root, name, 0, WRITE_DAC | view, &raw);
    if (status != ERROR_SUCCESS) return GoneOrMissing(status);
    vcl::UniqueKey key(raw);
    status =
        RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, SecurityOf("D:(A;;KA;;;WD)").get());
    if (status != ERROR_SUCCESS) return status;
    // Rights are fixed when a handle is opened, so the key must be opened again to profit from the
    // new access list.
    key = OpenedKey(root, name, KEY_ALL_ACCESS | view);
    if (!key) return ERROR_ACCESS_DENIED;
    // With no subkey named, this empties the key but leaves the key itself, which the last call
    // deletes.
    status = RegDeleteTreeA(key.get(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    // Closed first, since a deleted key stays around until its last handle is closed.
    key.reset();
    return RegDeleteKeyExA(root, name, view, 0);
}

} // namespace

// A missing key is a state to keep, returned with existed false; any other failure to open throws,
// which stops the test before it has changed anything.
Registry::SavedKey Registry::Saved(HKEY root, const char* name, REGSAM view) {
    SavedKey saved;
    HKEY raw = nullptr;
    LONG status = RegOpenKeyExA(root, name, 0, KEY_READ | view, &raw);
    if (status == ERROR_FILE_NOT_FOUND) return saved;
    Require(status, std::string("opening ") + name + " to save it");
    vcl::UniqueKey key(raw);
    saved.existed = true;
    for (DWORD i = 0;; ++i) {
        // A value name has at most 16383 characters, which leaves room for the NUL.
        char valueName[16384];
        DWORD nameLength = sizeof valueName, type = 0, size = 0;
        // The first call gets the name, type and size without data; the second, with the same
        // index, fetches the data into a buffer of that size.
        status =
            RegEnumValueA(key.get(), i, valueName, &nameLength, nullptr, &type, nullptr, &size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        Require(status, std::string("reading the values of ") + name);
        Value value{valueName, type, std::vector<BYTE>(size)};
        // The first call has replaced this by the length without the NUL. For "Pfad" it would be
        // 4, too small for the 5 characters the second call writes.
        nameLength = sizeof valueName;
        Require(RegEnumValueA(key.get(), i, valueName, &nameLength, nullptr, &type,
                              value.data.data(), &size),
                std::string("reading the values of ") + name);
        saved.values.push_back(std::move(value));
    }
    return saved;
}

// Deletes before writing, because writing the saved values over the key would leave in place those
// the test added. A key that was absent at first ends here deleted.
void Registry::PutBack(HKEY root, const char* name, REGSAM view, const SavedKey& saved) {
    ExpectPutBack(DeleteKey(root, name, view), std::string("deleting ") + name);
    if (!saved.existed) return;
    HKEY raw = nullptr;
    LONG status =
        RegCreateKeyExA(root, name, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &raw, nullptr);
    ExpectPutBack(status, std::string("making ") + name + " again");
    if (status != ERROR_SUCCESS) return;
    vcl::UniqueKey key(raw);
    for (const auto& v : saved.values)
        ExpectPutBack(SetValue(key, v.name.c_str(), v.type, v.data.data(), DWORD(v.data.size())),
                      std::string("putting back ") + name + ", " + v.name);
}

namespace {

constexpr const wchar_t* kSessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr const wchar_t* kPendingRenames = L"PendingFileRenameOperations";

// The list is pairs of a source ("\\??\\C:\\...") and a destination, empty for a deletion.
std::vector<std::wstring> PendingRenames() {
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames, RRF_RT_REG_MULTI_SZ,
                     nullptr, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames, RRF_RT_REG_MULTI_SZ, nullptr,
                 data.data(), &size);
    // The first call may report more bytes than the value needs; the size from the second call
    // cuts off the rest, which would otherwise read as empty strings.
    data.resize(size / sizeof(wchar_t));
    std::vector<std::wstring> strings;
    // Empty strings must be kept, as they mark deletions. "a", NUL, NUL, "b", NUL, "c", NUL, NUL
    // splits into "a", "", "b", "c", "": five strings, of which the last is dropped below, leaving
    // one deletion and one rename.
    for (size_t start = 0; start < data.size();) {
        size_t end = data.find(L'\0', start);
        if (end == std::wstring::npos) end = data.size();
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    // The value ends in an extra NUL, which reads as one more empty string.
    if (strings.size() % 2 == 1 && strings.back().empty()) strings.pop_back();
    return strings;
}

std::string Narrow(const std::wstring& wide) {
    std::string text(wide.size() * 2 + 1, '\0');
    int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), text.data(),
                                     int(text.size()), nullptr, nullptr);
    text.resize(length);
    return text.rfind("\\??\\", 0) == 0 ? text.substr(4) : text;
}

} // namespace

Registry::Registry()
    : product_(Saved(HKEY_LOCAL_MACHINE, kProductKey, k32BitView)),
      shellFolders_(Saved(HKEY_CURRENT_USER, kShellFolders, 0)) {}

Registry::~Registry() {
    PutBack(HKEY_LOCAL_MACHINE, kProductKey, k32BitView, product_);
    PutBack(HKEY_CURRENT_USER, kShellFolders, 0, shellFolders_);
}

void Registry::SetProgramPath(const std::string& path) {
    // The size counts the NUL, so "C:\T" is stored as 5 bytes; the wide overload stores the same
    // path as 10.
    SetProgramValue(REG_SZ, path.c_str(), DWORD(path.size() + 1));
}

void Registry::SetProgramPath(const std::wstring& path) {
    Require(RegSetValueExW(OpenProductKey().get(), L"Pfad", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(path.c_str()),
                           DWORD((path.size() + 1) * sizeof(wchar_t))),
            "setting the product's Pfad");
}

// Writes type and bytes unchecked, so a test can also store a value of another type or a string
// without its NUL.
void Registry::SetProgramValue(DWORD type, const void* data, DWORD size) {
    Require(SetValue(OpenProductKey(), "Pfad", type, data, size), "setting the product's Pfad");
}

void Registry::RemoveProductKey() {
    Require(DeleteKey(HKEY_LOCAL_MACHINE, kProductKey, k32BitView), "deleting the product key");
}

// The P keeps inherited entries out and the one entry denies everyone full access. The key is made
// if missing, so it exists afterwards but cannot be read; DeleteKey opens it up again.
void Registry::DenyProductKey() {
    Require(RegSetKeySecurity(OpenProductKey().get(), DACL_SECURITY_INFORMATION,
                              SecurityOf("D:P(D;;KA;;;WD)").get()),
            "denying the product key to everyone");
}

// Opening creates a missing key, so afterwards the key is there without the value, unlike after
// RemoveProductKey.
void Registry::RemoveProgramValue() {
    Require(GoneOrMissing(RegDeleteValueA(OpenProductKey().get(), "Pfad")),
            "deleting the product's Pfad");
}

// Tells whether the key can be opened for reading, so it is also false after DenyProductKey.
bool Registry::ProductKeyExists() {
    return bool(OpenedKey(HKEY_LOCAL_MACHINE, kProductKey, KEY_READ | k32BitView));
}

void Registry::SetPrograms(const std::string& path) {
    SetProgramsValue(REG_SZ, path.c_str(), DWORD(path.size() + 1));
}

void Registry::SetProgramsValue(DWORD type, const void* data, DWORD size) {
    Require(SetValue(OpenShellFolders(), "Programs", type, data, size),
            "setting the Programs of Shell Folders");
}

void Registry::RemoveShellFoldersKey() {
    Require(DeleteKey(HKEY_CURRENT_USER, kShellFolders, 0), "deleting Shell Folders");
}

bool Registry::ShellFoldersKeyExists() {
    return bool(OpenedKey(HKEY_CURRENT_USER, kShellFolders, KEY_READ));
}

std::vector<std::string> PendingDeletions() {
    std::vector<std::wstring> renames = PendingRenames();
    std::vector<std::string> deletions;
    // Steps by pairs; a source with a destination is a rename and is left out.
    for (size_t i = 0; i + 1 < renames.size(); i += 2)
        if (renames[i + 1].empty()) deletions.push_back(Narrow(renames[i]));
    return deletions;
}

std::vector<std::string> MarksWith(const std::vector<std::string>& marks, const std::string& text,
                                   InMark where) {
    std::string lowered = Lower(text);
    auto holds = [&](const std::string& mark) {
        std::string m = Lower(mark);
        switch (where) {
        case InMark::Whole:
            return m == lowered;
        case InMark::AtTheEnd:
            // The sizes are unsigned, so the length must be compared first or the subtraction
            // would wrap. For "c:\t\a.exe" and "a.exe" the comparison starts at 10 - 5 = 5.
            return m.size() >= lowered.size() &&
                   m.compare(m.size() - lowered.size(), lowered.size(), lowered) == 0;
        case InMark::Anywhere:
            return m.find(lowered) != std::string::npos;
        }
        return false;
    };
    std::vector<std::string> found;
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(found), holds);
    return found;
}

PendingDeletionsKept::PendingDeletionsKept() {
    DWORD size = 0;
    // Accepts any type and leaves environment variables unexpanded, so that the bytes saved are
    // those stored.
    existed_ = RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames,
                            RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr, &size) == ERROR_SUCCESS;
    if (!existed_) return;
    data_.resize(size);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames,
                     RRF_RT_ANY | RRF_NOEXPAND, &type_, data_.data(), &size) != ERROR_SUCCESS)
        throw std::runtime_error("PendingFileRenameOperations could not be read");
    data_.resize(size);
}

PendingDeletionsKept::~PendingDeletionsKept() {
    HKEY raw = nullptr;
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &raw);
    ExpectPutBack(status, "opening the Session Manager's key");
    if (status != ERROR_SUCCESS) return;
    vcl::UniqueKey key(raw);
    // A value that was absent is deleted again, and finding it already gone counts as success.
    ExpectPutBack(existed_ ? RegSetValueExW(key.get(), kPendingRenames, 0, type_, data_.data(),
                                            DWORD(data_.size()))
                           : GoneOrMissing(RegDeleteValueW(key.get(), kPendingRenames)),
                  "putting back PendingFileRenameOperations");
}

} // namespace fixture
