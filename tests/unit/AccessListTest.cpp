// Who may change a file or folder, judged from owner and access list as the system reads them:
// the lists of this table are Windows' own (Program Files, a drive's root) and the ones that
// let users in. Wine keeps no access list of a file, so the table feeds the decision directly.
#include "vcl/platform/AccessList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

struct ListCase {
    const char* name;
    std::string sddl;
    vcl::Change what;
    bool onlyAdministrators;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class OnlyAdministrators : public ::testing::TestWithParam<ListCase> {};

TEST_P(OnlyAdministrators, DecidesFromOwnerAndList) {
    const ListCase& c = GetParam();
    std::wstring sddl(c.sddl.begin(), c.sddl.end());
    vcl::AccessList list(sddl.c_str());
    ASSERT_TRUE(list) << c.sddl << " (error " << list.Error() << ")";
    EXPECT_EQ(vcl::OnlyAdministratorsMayChange(list.Descriptor(), c.what), c.onlyAdministrators)
        << c.sddl;
}

const std::string kProgramFiles =
    std::string("O:") + kInstaller + "D:P(A;;FA;;;" + kInstaller + ")(A;CIIO;GA;;;" + kInstaller +
    ")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)"
    "(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)";
// A drive's root: users may add folders of their own, and are owners of what they add.
const std::string kDriveRoot = "O:SYD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
                               "(A;OICIIO;SDGXGWGR;;;AU)(A;;0x4;;;AU)";

INSTANTIATE_TEST_SUITE_P(
    AccessList, OnlyAdministrators,
    ::testing::Values(
        ListCase{.name = "ProgramFiles",
                 .sddl = kProgramFiles,
                 .what = vcl::Change::Any,
                 .onlyAdministrators = true},
        ListCase{.name = "DriveRootsEntries",
                 .sddl = kDriveRoot,
                 .what = vcl::Change::OfEntries,
                 .onlyAdministrators = true},
        ListCase{.name = "DriveRootItself",
                 .sddl = kDriveRoot,
                 .what = vcl::Change::Any,
                 .onlyAdministrators = false},
        // A folder made in a drive's root inherits what users may do in their own folders.
        ListCase{
            .name = "FolderMadeInARoot",
            .sddl = "O:BAD:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)",
            .what = vcl::Change::Any,
            .onlyAdministrators = false},
        ListCase{.name = "OwnedByAUser",
                 .sddl = "O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;SY)(A;;FA;;;BA)",
                 .what = vcl::Change::OfEntries,
                 .onlyAdministrators = false},
        ListCase{.name = "UsersMayDeleteIt",
                 .sddl = "O:BAD:P(A;;FA;;;BA)(A;;0x10000;;;BU)",
                 .what = vcl::Change::Any,
                 .onlyAdministrators = false},
        ListCase{.name = "UsersMayDeleteWhatItHolds",
                 .sddl = "O:BAD:P(A;;FA;;;BA)(A;;0x40;;;BU)",
                 .what = vcl::Change::OfEntries,
                 .onlyAdministrators = false},
        ListCase{.name = "UsersMayAddFiles",
                 .sddl = "O:BAD:P(A;;FA;;;BA)(A;;0x2;;;WD)",
                 .what = vcl::Change::Any,
                 .onlyAdministrators = false},
        ListCase{.name = "UsersMayRewriteTheList",
                 .sddl = "O:BAD:P(A;;FA;;;BA)(A;;WD;;;BU)",
                 .what = vcl::Change::OfEntries,
                 .onlyAdministrators = false},
        ListCase{.name = "NoListAtAll",
                 .sddl = "O:BA",
                 .what = vcl::Change::Any,
                 .onlyAdministrators = false},
        ListCase{.name = "AnEmptyList",
                 .sddl = "O:BAD:P",
                 .what = vcl::Change::Any,
                 .onlyAdministrators = true},
        // Entries that deny are passed over: a user may still be let in by a group's entry.
        ListCase{.name = "DeniedAndAllowed",
                 .sddl = "O:BAD:P(D;;FA;;;WD)(A;;FA;;;SY)(A;;FA;;;BU)",
                 .what = vcl::Change::Any,
                 .onlyAdministrators = false},
        ListCase{.name = "OwnerRightsOfAnAdministrator",
                 .sddl = "O:SYD:P(A;;FA;;;OW)(A;;FA;;;SY)",
                 .what = vcl::Change::Any,
                 .onlyAdministrators = true},
        ListCase{.name = "ReadingForEveryone",
                 .sddl = "O:SYD:P(A;;FA;;;SY)(A;;FR;;;WD)",
                 .what = vcl::Change::Any,
                 .onlyAdministrators = true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
