/*
 * Puts an installed product, its uninstall entries and a user profile into the prefix for tests.
 * InstallProduct lays out the files and points the program's settings at them, while AppsEntry and
 * ListedProfile own registry keys that their destructors delete. These keys are made through
 * NewKey, which throws if one is already there. AppsEntry remembers the links added to it, because
 * they have to go before the rest of its tree.
 */
#include "Installation.h"

#include "Folders.h"
#include "RegistryValues.h"
#include "Steps.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Text.h"

#include <stdexcept>

namespace fixture {

namespace {

// Used below HKEY_LOCAL_MACHINE and, after a SID, below HKEY_USERS.
constexpr const char* kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// A key made now, which must not have been there.
vcl::UniqueKey NewKey(HKEY root, const std::string& name, REGSAM view, DWORD options = 0) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // The call opens an existing key as readily as it makes a new one; only the disposition tells
    // the two apart.
    if (RegCreateKeyExA(root, name.c_str(), 0, nullptr, options, KEY_ALL_ACCESS | view, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        throw std::runtime_error("key not made: " + name);
    // Owned before the check, so the handle is closed when the next line throws.
    vcl::UniqueKey made(key);
    if (disposition != REG_CREATED_NEW_KEY) throw std::runtime_error("key already there: " + name);
    return made;
}

void SetText(HKEY key, const char* name, const std::string& text, DWORD type = REG_SZ) {
    // The length of registry text includes the terminating NUL: "Brenzik" is stored as 8 bytes.
    Require(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() + 1)),
            std::string("setting ") + name);
}

} // namespace

Installation InstallProduct(const std::string& root) {
    Installation made{root + "\\Torvel 98", root + "\\Programs", root + "\\Programs\\Torvel 98"};
    // MakeFolder makes one level at a time, so programs has to come before group, which lies
    // inside it, and root has to exist already.
    for (const auto& folder : {made.program, made.programs, made.group})
        MakeFolder(folder);
    for (const char* name : {"Torvel98.exe", "Liesmich.txt", "Beispiel.tv8"})
        MakeFile(made.program + "\\" + name);
    for (const char* name : {"Torvel 98.lnk", "Liesmich.lnk"})
        MakeFile(made.group + "\\" + name);
    Registry::SetProgramPath(made.program);
    Registry::SetPrograms(made.programs);
    return made;
}

AppsEntry AppsEntry::OfMachine(REGSAM view, const std::string& name,
                               const std::string& uninstallString,
                               const std::string& quietUninstallString) {
    // The view picks the 64-bit or 32-bit branch of SOFTWARE, and later opening and deleting have
    // to use the same one. The last argument is the key's readable name, in which a view other
    // than KEY_WOW64_64KEY is shown as 32-bit.
    AppsEntry entry(HKEY_LOCAL_MACHINE, std::string(kUninstall) + "\\" + name, view,
                    std::string("HKLM\\") + kUninstall + "\\" + name +
                        (view == KEY_WOW64_64KEY ? " (64-Bit-Ansicht)" : " (32-Bit-Ansicht)"));
    entry.Write(name, uninstallString, quietUninstallString);
    return entry;
}

AppsEntry AppsEntry::OfUser(const std::string& sid, const std::string& name,
                            const std::string& uninstallString,
                            const std::string& quietUninstallString) {
    std::string key = sid + "\\" + kUninstall + "\\" + name;
    // The user's branch is addressed by SID, so it need not belong to the account running the
    // tests; view 0 adds no flag.
    AppsEntry entry(HKEY_USERS, key, 0, "HKU\\" + key);
    entry.Write(name, uninstallString, quietUninstallString);
    return entry;
}

AppsEntry::AppsEntry(HKEY root, const std::string& key, REGSAM view, const std::string& shown)
    : root_(root), key_(key), view_(view), shown_(shown) {}

AppsEntry::AppsEntry(AppsEntry&& other) noexcept
    : root_(other.root_), key_(std::move(other.key_)), view_(other.view_),
      shown_(std::move(other.shown_)), links_(std::move(other.links_)), owned_(other.owned_) {
    // Otherwise the destructor of the moved-from object would delete the keys the new one now
    // stands for.
    other.owned_ = false;
}

void AppsEntry::Write(const std::string& name, const std::string& uninstallString,
                      const std::string& quietUninstallString) {
    vcl::UniqueKey key = NewKey(root_, key_, view_);
    SetText(key.get(), "DisplayName", name);
    SetText(key.get(), "Publisher", "Brenzik");
    SetText(key.get(), "UninstallString", uninstallString);
    // An empty string leaves the value out altogether, which gives an entry without a quiet
    // uninstall command.
    if (!quietUninstallString.empty())
        SetText(key.get(), "QuietUninstallString", quietUninstallString);
}

AppsEntry::~AppsEntry() {
    if (!owned_) return;
    // Each link first, opened as itself: deleting a tree by names would follow it.
    for (const std::string& link : links_) {
        HKEY raw = nullptr;
        if (RegOpenKeyExA(root_, (key_ + "\\" + link).c_str(), REG_OPTION_OPEN_LINK,
                          KEY_READ | view_, &raw) == ERROR_SUCCESS) {
            vcl::UniqueKey held(raw);
            // The empty name makes the deletion apply to the opened key, which is the link and not
            // its target.
            RegDeleteKeyExA(held.get(), "", view_, 0);
        }
    }
    vcl::UniqueKey entry = OpenedKey(root_, key_.c_str(), KEY_ALL_ACCESS | view_);
    // The entry may be gone already, for instance because the uninstaller under test removed it.
    if (!entry) return;
    // With a null subkey this deletes the values and subkeys but keeps the key itself, hence the
    // separate deletion below.
    ExpectPutBack(RegDeleteTreeA(entry.get(), nullptr), "emptying the entry " + key_);
    // A deleted key lingers until its last handle is closed, so this one is given up first.
    entry.reset();
    ExpectPutBack(RegDeleteKeyExA(root_, key_.c_str(), view_, 0), "deleting the entry " + key_);
}

bool AppsEntry::Exists() const {
    return bool(OpenedKey(root_, key_.c_str(), KEY_READ | view_));
}

void AppsEntry::AddSubkey(const std::string& path) {
    // Missing keys on the way are made too, so "A\B" gives both; the handle is closed at once.
    NewKey(root_, key_ + "\\" + path, view_);
}

void AppsEntry::AddLink(const std::string& name, const std::string& target) {
    vcl::UniqueKey link = NewKey(root_, key_ + "\\" + name, view_, REG_OPTION_CREATE_LINK);
    // Noted before the target is set, so the destructor removes the link even if that step throws.
    links_.push_back(name);
    std::wstring wide = vcl::Widen(target);
    // The target is stored without its terminating NUL.
    Require(RegSetValueExW(link.get(), L"SymbolicLinkValue", 0, REG_LINK,
                           reinterpret_cast<const BYTE*>(wide.c_str()),
                           DWORD(wide.size() * sizeof(wchar_t))),
            "pointing the link " + name + " at " + target);
}

ListedProfile::ListedProfile(const std::string& sid, const std::string& folder) : sid_(sid) {
    // The hive is an ordinary key named after the SID, not one loaded from a file; its handle is
    // closed at once.
    NewKey(HKEY_USERS, sid, 0);
    try {
        vcl::UniqueKey entry =
            NewKey(HKEY_LOCAL_MACHINE, std::string(kProfileList) + "\\" + sid, KEY_WOW64_64KEY);
        SetText(entry.get(), "ProfileImagePath", folder, REG_EXPAND_SZ);
    } catch (const std::exception&) {
        // The destructor does not run for an object whose constructor throws, so the hive key has
        // to be removed here.
        RegDeleteTreeA(HKEY_USERS, sid.c_str());
        throw;
    }
}

ListedProfile::~ListedProfile() {
    // Given a subkey name, this deletes the key itself along with whatever a test put below it.
    ExpectPutBack(RegDeleteTreeA(HKEY_USERS, sid_.c_str()), "deleting the hive of " + sid_);
    // Takes the same 64-bit view as the constructor, and works only while the entry has no
    // subkeys.
    ExpectPutBack(RegDeleteKeyExA(HKEY_LOCAL_MACHINE,
                                  (std::string(kProfileList) + "\\" + sid_).c_str(),
                                  KEY_WOW64_64KEY, 0),
                  "deleting the profile entry of " + sid_);
}

} // namespace fixture
