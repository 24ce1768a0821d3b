#include "MachineMutex.h"

#include "AccessList.h"

namespace vcl {

namespace {

// The namespace's own access list; the boundary decides who may make or open it at all.
constexpr const wchar_t* kNamespaceAccess = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";
// Another run may close the namespace between our attempt to make it and our attempt to open
// it; then it is made again.
constexpr int kAttempts = 3;

ObjectNamespace NoNamespace(unsigned long error) {
    return {{}, {}, error};
}

// Only a process with the Administrators group enabled in its token is within the boundary.
bool RequireAdministrators(UniqueBoundaryDescriptor& boundary) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return false;
    // Adding may move the descriptor.
    HANDLE raw = boundary.release();
    BOOL added = AddSIDToBoundaryDescriptor(&raw, sid);
    boundary.reset(raw);
    return added;
}

ObjectNamespace MakeOrOpen(const wchar_t* name, HANDLE boundary) {
    AccessList access(kNamespaceAccess);
    if (!access) return NoNamespace(access.Error());
    DWORD error = ERROR_PATH_NOT_FOUND;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        UniquePrivateNamespace made(CreatePrivateNamespaceW(access.Attributes(), boundary, name));
        if (made) return {name, std::move(made), 0};
        if (GetLastError() != ERROR_ALREADY_EXISTS) return NoNamespace(GetLastError());
        UniquePrivateNamespace opened(OpenPrivateNamespaceW(boundary, name));
        if (opened) return {name, std::move(opened), 0};
        error = GetLastError();
    }
    return NoNamespace(error);
}

} // namespace

ObjectNamespace PublicNamespace() {
    return {L"Global", {}, 0};
}

ObjectNamespace AdministratorsNamespace(const wchar_t* name) {
    // Wine 8 gives no boundary descriptor, and ends a process that makes a private namespace:
    // where there is no boundary, the public namespace is the only one.
    UniqueBoundaryDescriptor boundary(CreateBoundaryDescriptorW(name, 0));
    if (!boundary) return PublicNamespace();
    if (!RequireAdministrators(boundary)) return NoNamespace(GetLastError());
    return MakeOrOpen(name, boundary.get());
}

TMachineMutex::TMachineMutex(const wchar_t* name, ObjectNamespace where)
    : namespace_(std::move(where)) {
    if (namespace_.error) {
        error_ = namespace_.error;
        return;
    }
    name_ = namespace_.prefix + L"\\" + name;
    mutex_.reset(CreateMutexW(nullptr, FALSE, name_.c_str()));
    if (!mutex_) error_ = GetLastError();
}

TMachineMutex::~TMachineMutex() {
    if (held_) ReleaseMutex(mutex_.get());
}

bool TMachineMutex::Take(DWORD milliseconds) {
    if (!mutex_ || held_) return held_;
    DWORD result = WaitForSingleObject(mutex_.get(), milliseconds);
    held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return held_;
}

} // namespace vcl
