#include "AdminFolder.h"

#include "vcl/platform/AccessList.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"

namespace {

// The system, the Administrators and the folder's owner, nobody else, and nothing inherited
// from the parent.
constexpr const wchar_t* kAdminOnlyAccess = L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

} // namespace

std::wstring MakeAdminOnlyFolder(const std::wstring& parent, const std::wstring& prefix) {
    if (parent.empty()) return {};
    vcl::AccessList access(kAdminOnlyAccess);
    if (!access) return {};
    std::wstring base = vcl::ExcludeTrailingBackslash(parent) + L"\\" + prefix +
                        vcl::Widen(vcl::Format("%lu-", GetCurrentProcessId()));
    for (int n = 0; n < 100; ++n) {
        std::wstring folder = base + vcl::Widen(vcl::Format("%d", n));
        if (CreateDirectoryW(folder.c_str(), access.Attributes())) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}
