// The confirmation window as a screen reader finds it: through Active Accessibility, from
// another process.
#include "Driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <oleacc.h>

using namespace driver;

namespace {

// COM for this thread while a test runs.
class ComThread {
public:
    ComThread() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComThread() { CoUninitialize(); }
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;
};

// One reference to the window's client object.
class ClientObject {
public:
    explicit ClientObject(HWND wnd) {
        AccessibleObjectFromWindow(wnd, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&object_));
    }
    ~ClientObject() {
        if (object_) object_->Release();
    }
    ClientObject(const ClientObject&) = delete;
    ClientObject& operator=(const ClientObject&) = delete;
    IAccessible* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    IAccessible* object_ = nullptr;
};

VARIANT Child(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::string Ansi(BSTR text) {
    std::string result;
    if (!text) return result;
    int length = WideCharToMultiByte(1252, 0, text, -1, nullptr, 0, nullptr, nullptr);
    result.resize(length > 0 ? length - 1 : 0);
    WideCharToMultiByte(1252, 0, text, -1, result.data(), length, nullptr, nullptr);
    SysFreeString(text);
    return result;
}

std::string Name(const ClientObject& object, long id) {
    BSTR name = nullptr;
    object->get_accName(Child(id), &name);
    return Ansi(name);
}

long Role(const ClientObject& object, long id) {
    VARIANT role;
    VariantInit(&role);
    object->get_accRole(Child(id), &role);
    return role.vt == VT_I4 ? role.lVal : -1;
}

// Answering another process through Active Accessibility runs COM's RPC threads in the program
// beside its GUI thread. The emulated 32-bit Wine runs a 32-bit program's simultaneous threads
// unreliably (it crashed there now and then, inside Wine's own client code), so these tests run
// on the 64-bit build only.
bool OnTheEmulated32BitTier() {
    const char* tier = std::getenv("TORVEL_TIER");
    return tier && std::string(tier) == "win32";
}

constexpr const char* kNotOnTheEmulatedTier =
    "skipped on the emulated 32-bit tier: COM's RPC threads run beside the GUI thread, and the "
    "emulator runs simultaneous threads of a 32-bit program unreliably";

} // namespace

TEST(Accessibility, AnotherProcessReadsTheWindowsControls) {
    if (OnTheEmulated32BitTier()) GTEST_SKIP() << kNotOnTheEmulatedTier;
    ComThread com;
    Program program;
    HWND form = program.Form();
    ASSERT_TRUE(form);
    ClientObject client(form);
    ASSERT_TRUE(client);

    long count = 0;
    ASSERT_EQ(client->get_accChildCount(&count), S_OK);
    ASSERT_EQ(count, 5) << "the windowless controls; the hidden windows are not made yet";
    VARIANT children[5];
    long obtained = 0;
    ASSERT_EQ(AccessibleChildren(client.operator->(), 0, count, children, &obtained), S_OK);
    ASSERT_EQ(obtained, count);
    const std::pair<const char*, long> expected[] = {
        {"Torvel 98 - Deinstallationsprogramm", ROLE_SYSTEM_STATICTEXT},
        {"Sind Sie sicher, daß Sie Torvel 98 mit all seinen Komponenten", ROLE_SYSTEM_STATICTEXT},
        {"deinstallieren möchten?", ROLE_SYSTEM_STATICTEXT},
        {"JA", ROLE_SYSTEM_PUSHBUTTON},
        {"NEIN", ROLE_SYSTEM_PUSHBUTTON},
    };
    for (long i = 0; i < count; ++i) {
        ASSERT_EQ(children[i].vt, VT_I4);
        long id = children[i].lVal;
        EXPECT_EQ(Name(client, id), expected[i].first);
        EXPECT_EQ(Role(client, id), expected[i].second) << expected[i].first;
    }
    BSTR action = nullptr;
    client->get_accDefaultAction(Child(4), &action);
    EXPECT_EQ(Ansi(action), "Drücken");
    EXPECT_EQ(Name(client, CHILDID_SELF), "Uninstall Torvel 98.2");
}

TEST(Accessibility, NeinsDefaultActionEndsTheProgram) {
    if (OnTheEmulated32BitTier()) GTEST_SKIP() << kNotOnTheEmulatedTier;
    ComThread com;
    Program program;
    HWND form = program.Form();
    ASSERT_TRUE(form);
    ClientObject client(form);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->accDoDefaultAction(Child(5)), S_OK);
    EXPECT_EQ(program.WaitForExit(), 0u);
}
