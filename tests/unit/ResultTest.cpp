// A failed result has no value: read anyway, it stops the program and says why; asked with a
// fallback, it gives the fallback. A good one gives its value either way.
#include "support/Fixture.h"
#include "vcl/platform/Folder.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Result, GivesItsValueOrTheFallback) {
    std::string folder = fixture::FreshFolderOfThisTest();
    std::wstring missing = vcl::Widen(folder + "\\fehlt");
    vcl::Result<std::wstring> found = vcl::FinalPathOf(vcl::Widen(folder));
    ASSERT_TRUE(found) << "error " << found.Error();
    EXPECT_EQ(found.ValueOr(L"Ersatz"), *found);
    EXPECT_FALSE(found->empty());
    EXPECT_EQ(vcl::FinalPathOf(missing).ValueOr(L"Ersatz"), L"Ersatz");
    EXPECT_EQ(vcl::IdentityOf(missing).ValueOr({}), vcl::FileIdentity{});
    EXPECT_NE(vcl::IdentityOf(vcl::Widen(folder)).ValueOr({}), vcl::FileIdentity{});
}

TEST(ResultDeathTest, AFailedOneReadAsAValueStopsTheProgram) {
    vcl::Result<std::wstring> failed = vcl::Result<std::wstring>::Failure(ERROR_FILE_NOT_FOUND);
    EXPECT_DEATH((void)*failed, "Fehler 2\\) wurde als Wert gelesen");
    EXPECT_DEATH((void)failed->size(), "Fehler 2\\) wurde als Wert gelesen");
}

} // namespace
