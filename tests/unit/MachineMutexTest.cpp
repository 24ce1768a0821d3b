// One removal at a time: the mutex in the namespace it is handed. In the public namespace any
// process may make the name first and so hold off every run; in a namespace of the runs' own a
// mutex of that name made elsewhere changes nothing.
#include "vcl/platform/MachineMutex.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winternl.h>

#include <string>

extern "C" NTSTATUS NTAPI NtCreateDirectoryObject(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES);

namespace {

constexpr const wchar_t* kName = L"TorvelMutexTest";
constexpr const wchar_t* kGlobalName = L"Global\\TorvelMutexTest";

// A namespace that only the test's runs use, as a private namespace is one for the runs within
// its boundary, which Wine 8 cannot make: an object folder of the global namespace, kept open.
class OwnNamespace {
public:
    OwnNamespace() {
        UNICODE_STRING name;
        RtlInitUnicodeString(&name, L"\\BaseNamedObjects\\TorvelMutexTestSpace");
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &name, OBJ_OPENIF, nullptr, nullptr);
        HANDLE raw = nullptr;
        if (NtCreateDirectoryObject(&raw, kFolderAccess, &attributes) == 0) folder_.reset(raw);
    }
    explicit operator bool() const { return bool(folder_); }
    vcl::ObjectNamespace Where() const { return {L"Global\\TorvelMutexTestSpace", {}, 0}; }

private:
    static constexpr ACCESS_MASK kFolderAccess = STANDARD_RIGHTS_REQUIRED | 0xF;
    vcl::UniqueKernelObject folder_;
};

// A mutex that another process holds: a mutex belongs to a thread, so a thread of the test
// takes it and keeps it until this ends.
class HeldElsewhere {
public:
    explicit HeldElsewhere(std::wstring name)
        : name_(std::move(name)), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread_(CreateThread(nullptr, 0, &Hold, this, 0, nullptr)) {
        WaitForSingleObject(ready_.get(), 5000);
    }
    ~HeldElsewhere() {
        SetEvent(release_.get());
        WaitForSingleObject(thread_.get(), 5000);
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

    // Whether the thread made the mutex and holds it.
    bool Holds() const { return holds_; }

private:
    static DWORD WINAPI Hold(void* self) {
        auto& me = *static_cast<HeldElsewhere*>(self);
        vcl::UniqueKernelObject mutex(CreateMutexW(nullptr, TRUE, me.name_.c_str()));
        me.holds_ = mutex && GetLastError() != ERROR_ALREADY_EXISTS;
        SetEvent(me.ready_.get());
        WaitForSingleObject(me.release_.get(), INFINITE);
        if (me.holds_) ReleaseMutex(mutex.get());
        return 0;
    }

    std::wstring name_;
    bool holds_ = false;
    vcl::UniqueKernelObject ready_, release_, thread_;
};

TEST(MachineMutex, AMutexMadeElsewhereHoldsOffOnlyARunInTheSameNamespace) {
    OwnNamespace own;
    ASSERT_TRUE(own);
    struct Case {
        const char* what;
        bool ownNamespace;
        std::wstring heldElsewhere;
        bool taken;
    };
    const Case cases[] = {
        {.what = "the public name, made first by another process",
         .ownNamespace = false,
         .heldElsewhere = kGlobalName,
         .taken = false},
        {.what = "a namespace of its own, the public name made by another process",
         .ownNamespace = true,
         .heldElsewhere = kGlobalName,
         .taken = true},
        {.what = "a namespace of its own, another run holding the mutex there",
         .ownNamespace = true,
         .heldElsewhere = L"Global\\TorvelMutexTestSpace\\TorvelMutexTest",
         .taken = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldElsewhere other(c.heldElsewhere);
        ASSERT_TRUE(other.Holds());
        vcl::TMachineMutex mutex(kName, c.ownNamespace ? own.Where() : vcl::PublicNamespace());
        ASSERT_TRUE(mutex.Exists()) << mutex.Error();
        EXPECT_EQ(mutex.Take(0), c.taken);
    }
}

TEST(MachineMutex, ANamespaceThatCouldNotBeOpenedMakesNoMutexAnywhere) {
    vcl::TMachineMutex mutex(kName, {{}, {}, ERROR_ACCESS_DENIED});
    EXPECT_FALSE(mutex.Exists());
    EXPECT_EQ(mutex.Error(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(mutex.Take(0));
    vcl::UniqueKernelObject publicOne(OpenMutexW(SYNCHRONIZE, FALSE, kGlobalName));
    EXPECT_FALSE(publicOne) << "fell back to the name that anyone can make first";
}

// Wine 8 has no boundary descriptors and ends a process that makes a private namespace: the
// Administrators' namespace is then the public one, and the process lives on to use it.
TEST(MachineMutex, WithoutBoundariesTheAdministratorsNamespaceIsThePublicOne) {
    vcl::UniqueBoundaryDescriptor boundary(CreateBoundaryDescriptorW(kName, 0));
    ASSERT_FALSE(boundary) << "this system has boundary descriptors: not the Wine this test knows";
    vcl::TMachineMutex mutex(kName, vcl::AdministratorsNamespace(kName));
    ASSERT_TRUE(mutex.Exists()) << mutex.Error();
    EXPECT_EQ(mutex.Name(), kGlobalName);
    EXPECT_TRUE(mutex.Take(0));
    HeldElsewhere other(kGlobalName);
    EXPECT_FALSE(other.Holds()) << "held by this run under the public name";
}

} // namespace
