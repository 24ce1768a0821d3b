#include "AdminFolder.h"

#include "vcl/platform/Handles.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"

#include <windows.h>

#include <sddl.h>

std::wstring MakeAdminOnlyFolder(const std::wstring& parent, const std::wstring& prefix) {
    if (parent.empty()) return {};
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyAccess, SDDL_REVISION_1,
                                                              &raw, nullptr))
        return {};
    vcl::UniqueLocalMemory descriptor(raw);
    SECURITY_ATTRIBUTES access{sizeof access, descriptor.get(), FALSE};
    std::wstring base = vcl::ExcludeTrailingBackslash(parent) + L"\\" + prefix +
                        vcl::Widen(vcl::Format("%lu-", GetCurrentProcessId()));
    for (int n = 0; n < 100; ++n) {
        std::wstring folder = base + vcl::Widen(vcl::Format("%d", n));
        if (CreateDirectoryW(folder.c_str(), &access)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}
