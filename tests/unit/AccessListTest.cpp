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
        ListCase{"ProgramFiles", kProgramFiles, vcl::Change::Any, true},
        ListCase{"DriveRootsEntries", kDriveRoot, vcl::Change::OfEntries, true},
        ListCase{"DriveRootItself", kDriveRoot, vcl::Change::Any, false},
        // A folder made in a drive's root inherits what users may do in their own folders.
        ListCase{"FolderMadeInARoot",
                 "O:BAD:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)",
                 vcl::Change::Any, false},
        ListCase{"OwnedByAUser", "O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;SY)(A;;FA;;;BA)",
                 vcl::Change::OfEntries, false},
        ListCase{"UsersMayDeleteIt", "O:BAD:P(A;;FA;;;BA)(A;;0x10000;;;BU)", vcl::Change::Any,
                 false},
        ListCase{"UsersMayDeleteWhatItHolds", "O:BAD:P(A;;FA;;;BA)(A;;0x40;;;BU)",
                 vcl::Change::OfEntries, false},
        ListCase{"UsersMayAddFiles", "O:BAD:P(A;;FA;;;BA)(A;;0x2;;;WD)", vcl::Change::Any, false},
        ListCase{"UsersMayRewriteTheList", "O:BAD:P(A;;FA;;;BA)(A;;WD;;;BU)",
                 vcl::Change::OfEntries, false},
        ListCase{"NoListAtAll", "O:BA", vcl::Change::Any, false},
        ListCase{"AnEmptyList", "O:BAD:P", vcl::Change::Any, true},
        // Entries that deny are passed over: a user may still be let in by a group's entry.
        ListCase{"DeniedAndAllowed", "O:BAD:P(D;;FA;;;WD)(A;;FA;;;SY)(A;;FA;;;BU)",
                 vcl::Change::Any, false},
        ListCase{"OwnerRightsOfAnAdministrator", "O:SYD:P(A;;FA;;;OW)(A;;FA;;;SY)",
                 vcl::Change::Any, true},
        ListCase{"ReadingForEveryone", "O:SYD:P(A;;FA;;;SY)(A;;FR;;;WD)", vcl::Change::Any, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
