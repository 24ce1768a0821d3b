// The product as its installer leaves it, its entries in Apps & features, and profiles listed as
// Windows lists users who are logged on.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

// The product as its installer leaves it below a folder: the program folder "Torvel 98" with its
// program, its read-me and an example, the Programs folder with the group "Torvel 98" and its two
// shortcuts, and the registry values that name both (Registry puts them back).
struct Installation {
    std::string program, programs, group;
};
Installation InstallProduct(const std::string& root);

// An entry of Apps & features as an installer writes it: the product's name and the two command
// lines that remove it, in the machine's Uninstall key in one view or in a user's hive. It must
// not be there before; it goes on destruction, with whatever was added below it.
class AppsEntry {
public:
    // In the machine's key, in the view named (KEY_WOW64_64KEY or KEY_WOW64_32KEY).
    static AppsEntry OfMachine(REGSAM view, const std::string& name,
                               const std::string& uninstallString,
                               const std::string& quietUninstallString = {});
    // In the hive of the user with that SID, as it is while the user is logged on.
    static AppsEntry OfUser(const std::string& sid, const std::string& name,
                            const std::string& uninstallString,
                            const std::string& quietUninstallString = {});
    AppsEntry(AppsEntry&& other) noexcept;
    ~AppsEntry();
    AppsEntry(const AppsEntry&) = delete;
    AppsEntry& operator=(const AppsEntry&) = delete;
    AppsEntry& operator=(AppsEntry&&) = delete;

    bool Exists() const;
    // A key below the entry (a path relative to it), as some installers keep more there.
    void AddSubkey(const std::string& path);
    // A symbolic link below the entry to a key of the machine, named as the kernel names it
    // ("\Registry\Machine\SOFTWARE\..."); on destruction the link goes, not what it leads to.
    void AddLink(const std::string& name, const std::string& target);
    // The entry as the uninstaller's log names it: "HKLM\SOFTWARE\...\Uninstall\name
    // (32-Bit-Ansicht)", "HKU\sid\SOFTWARE\...\Uninstall\name".
    std::string Shown() const { return shown_; }

private:
    AppsEntry(HKEY root, const std::string& key, REGSAM view, const std::string& shown);
    void Write(const std::string& name, const std::string& uninstallString,
               const std::string& quietUninstallString);

    HKEY root_;
    std::string key_;
    REGSAM view_;
    std::string shown_;
    std::vector<std::string> links_;
    bool owned_ = true;
};

// A profile entered in the system's profile list with its folder, and its hive loaded (a key
// below HKEY_USERS), as Windows lists a user who is logged on; both go on destruction.
class ListedProfile {
public:
    ListedProfile(const std::string& sid, const std::string& folder);
    ~ListedProfile();
    ListedProfile(const ListedProfile&) = delete;
    ListedProfile& operator=(const ListedProfile&) = delete;

private:
    std::string sid_;
};

} // namespace fixture
