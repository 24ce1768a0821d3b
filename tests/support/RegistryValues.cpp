#include "RegistryValues.h"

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
constexpr REGSAM k32BitView = KEY_WOW64_32KEY;

vcl::UniqueKey CreatedKey(HKEY root, const char* name, REGSAM view) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, name, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return {};
    return vcl::UniqueKey(key);
}

vcl::UniqueKey OpenProductKey() {
    return CreatedKey(HKEY_LOCAL_MACHINE, kProductKey, k32BitView);
}

vcl::UniqueKey OpenShellFolders() {
    return CreatedKey(HKEY_CURRENT_USER, kShellFolders, 0);
}

void SetValue(const vcl::UniqueKey& key, const char* name, DWORD type, const void* data,
              DWORD size) {
    RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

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
    data.resize(size / sizeof(wchar_t));
    std::vector<std::wstring> strings;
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

Registry::Registry() {
    vcl::UniqueKey key = OpenedKey(HKEY_CURRENT_USER, kShellFolders, KEY_READ);
    hadShellFolders_ = bool(key);
    if (!hadShellFolders_) return;
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameLength = sizeof name, type = 0, size = 0;
        if (RegEnumValueA(key.get(), i, name, &nameLength, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        Value value{name, type, std::vector<BYTE>(size)};
        nameLength = sizeof name;
        RegEnumValueA(key.get(), i, name, &nameLength, nullptr, &type, value.data.data(), &size);
        shellFolders_.push_back(std::move(value));
    }
}

Registry::~Registry() {
    RemoveProductKey();
    RemoveShellFoldersKey();
    if (!hadShellFolders_) return;
    vcl::UniqueKey key = OpenShellFolders();
    for (const auto& v : shellFolders_)
        SetValue(key, v.name.c_str(), v.type, v.data.data(), DWORD(v.data.size()));
}

void Registry::SetProgramPath(const std::string& path) {
    SetProgramValue(REG_SZ, path.c_str(), DWORD(path.size() + 1));
}

void Registry::SetProgramPath(const std::wstring& path) {
    RegSetValueExW(OpenProductKey().get(), L"Pfad", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(path.c_str()),
                   DWORD((path.size() + 1) * sizeof(wchar_t)));
}

void Registry::SetProgramValue(DWORD type, const void* data, DWORD size) {
    SetValue(OpenProductKey(), "Pfad", type, data, size);
}

void Registry::RemoveProductKey() {
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kProductKey, k32BitView, 0);
}

void Registry::DenyProductKey() {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(D;;KA;;;WD)", SDDL_REVISION_1,
                                                              &raw, nullptr))
        throw std::runtime_error("access list not made");
    vcl::UniqueLocalMemory denied(raw);
    LONG result =
        RegSetKeySecurity(OpenProductKey().get(), DACL_SECURITY_INFORMATION, denied.get());
    if (result != ERROR_SUCCESS) throw std::runtime_error("product key not denied");
}

void Registry::RemoveProgramValue() {
    RegDeleteValueA(OpenProductKey().get(), "Pfad");
}

bool Registry::ProductKeyExists() {
    return bool(OpenedKey(HKEY_LOCAL_MACHINE, kProductKey, KEY_READ | k32BitView));
}

void Registry::SetPrograms(const std::string& path) {
    SetProgramsValue(REG_SZ, path.c_str(), DWORD(path.size() + 1));
}

void Registry::SetProgramsValue(DWORD type, const void* data, DWORD size) {
    SetValue(OpenShellFolders(), "Programs", type, data, size);
}

void Registry::RemoveShellFoldersKey() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kShellFolders);
}

bool Registry::ShellFoldersKeyExists() {
    return bool(OpenedKey(HKEY_CURRENT_USER, kShellFolders, KEY_READ));
}

std::vector<std::string> PendingDeletions() {
    std::vector<std::wstring> renames = PendingRenames();
    std::vector<std::string> deletions;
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
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS)
        return;
    vcl::UniqueKey key(raw);
    if (existed_)
        RegSetValueExW(key.get(), kPendingRenames, 0, type_, data_.data(), DWORD(data_.size()));
    else
        RegDeleteValueW(key.get(), kPendingRenames);
}

} // namespace fixture
