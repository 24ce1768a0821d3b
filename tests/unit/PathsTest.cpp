// Path text: which folder a path lies in, which names are one entry's, and the "\\?\" forms that
// the system takes at any length and letter for letter.
#include "vcl/platform/Paths.h"
#include "vcl/platform/Folder.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

namespace {

using vcl::WideToUtf8;

// The match ignores case, also for "Ä" and "ä", and must end at a backslash or at the end of the
// path: "C:\AB" starts with "C:\A" but does not lie in it. A folder lies in itself.
TEST(LiesIn, HoldsForTheFolderAndWhatIsBelowItAlone) {
    struct Case {
        std::wstring_view path, folder;
        bool liesIn;
    };
    const Case cases[] = {
        {.path = L"C:\\A\\B", .folder = L"C:\\A", .liesIn = true},
        {.path = L"C:\\A\\B\\c.txt", .folder = L"C:\\A", .liesIn = true},
        {.path = L"C:\\A", .folder = L"C:\\A", .liesIn = true},
        {.path = L"c:\\a\\b", .folder = L"C:\\A", .liesIn = true},
        {.path = L"C:\\\u00c4rger\\b", .folder = L"c:\\\u00e4rger", .liesIn = true},
        {.path = L"\\\\server\\share\\x", .folder = L"\\\\server\\share", .liesIn = true},
        {.path = L"C:\\AB", .folder = L"C:\\A", .liesIn = false},
        {.path = L"C:\\A", .folder = L"C:\\A\\B", .liesIn = false},
        {.path = L"D:\\A\\B", .folder = L"C:\\A", .liesIn = false},
        {.path = L"\\\\server\\shares", .folder = L"\\\\server\\share", .liesIn = false},
        // An empty folder holds nothing: not the paths that start with a backslash either.
        {.path = L"\\\\server\\share", .folder = L"", .liesIn = false},
        {.path = L"\\", .folder = L"", .liesIn = false},
        {.path = L"C:\\A", .folder = L"", .liesIn = false},
        {.path = L"", .folder = L"", .liesIn = false},
        {.path = L"", .folder = L"C:\\A", .liesIn = false},
    };
    // A failed row does not stop the loop, so one run reports every wrong row, each named by its
    // path in UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(vcl::LiesIn(c.path, c.folder), c.liesIn)
            << WideToUtf8(c.path) << " in " << WideToUtf8(c.folder);
}

// Only "." and ".." are refused among names of dots; "..." is an ordinary name. A colon is refused
// wherever it stands, since it can name a stream or a drive, and so are both kinds of slash.
TEST(IsPlainName, TakesOneEntrysNameAndNoWayElsewhere) {
    struct Case {
        std::wstring_view name;
        bool plain;
    };
    const Case cases[] = {
        {.name = L"Liesmich.txt", .plain = true},
        {.name = L"Torvel 98", .plain = true},
        {.name = L"...", .plain = true},
        {.name = L".hidden", .plain = true},
        {.name = L"\u0141\u00f3d\u017a.txt", .plain = true},
        {.name = L"", .plain = false},
        {.name = L".", .plain = false},
        {.name = L"..", .plain = false},
        {.name = L"a\\b", .plain = false},
        {.name = L"\\b", .plain = false},
        {.name = L"a/b", .plain = false},
        {.name = L"../b", .plain = false},
        {.name = L"a.txt:stream", .plain = false},
        {.name = L"C:", .plain = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::IsPlainName(c.name), c.plain) << WideToUtf8(c.name);
}

// For a share, "\\?\UNC\" gives way to the two leading backslashes, not to nothing. Paths without
// the long prefix come back as they are, the device path "\\.\pipe\x" among them.
TEST(WithoutLongPrefix, GivesThePlainFormOfEveryLongForm) {
    struct Case {
        std::wstring path, plain;
    };
    const Case cases[] = {
        {.path = L"\\\\?\\C:\\A\\b.", .plain = L"C:\\A\\b."},
        {.path = L"\\\\?\\UNC\\server\\share\\x", .plain = L"\\\\server\\share\\x"},
        // The system takes the device's name in any case.
        {.path = L"\\\\?\\unc\\server\\share\\x", .plain = L"\\\\server\\share\\x"},
        {.path = L"C:\\A", .plain = L"C:\\A"},
        {.path = L"\\\\server\\share", .plain = L"\\\\server\\share"},
        {.path = L"\\\\.\\pipe\\x", .plain = L"\\\\.\\pipe\\x"},
        {.path = L"", .plain = L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::WithoutLongPrefix(c.path), c.plain) << WideToUtf8(c.path);
}

// A folder name that takes the path to the given length.
std::wstring PathOfLength(std::wstring start, size_t length) {
    // The backslash starts a new component, so the filling lengthens a name below the start and
    // not the start's own last name.
    start += L"\\";
    // The length counts the whole path without a closing NUL. A start longer than the length would
    // be cut off here.
    start.resize(length, L'x');
    return start;
}

TEST(ExtendedLengthPath, TakesTheLongFormOnlyWhereThePlainOneEnds) {
    // The plain form's limit less room for an 8.3 name that some calls add.
    constexpr size_t kLimit = MAX_PATH - 12;
    // With MAX_PATH at 260 the limit is 248: a path of 247 characters stays plain, one of 248
    // takes the prefix.
    const std::wstring longest = PathOfLength(L"C:\\A", kLimit - 1);
    const std::wstring tooLong = PathOfLength(L"C:\\A", kLimit);
    const std::wstring shareTooLong = PathOfLength(L"\\\\server\\share", kLimit);
    // Drops "C:\A\" and leaves 243 letters, so that other ways of writing a long path can end in
    // the same name.
    const std::wstring tail = tooLong.substr(5);
    struct Case {
        // The strings own their text, because several rows are put together from temporaries that
        // a view would outlive.
        std::wstring path, extended;
    };
    // The length that counts is the one before resolving: the row with ".." has 251 characters and
    // resolves to 246, below the limit, yet still takes the long form. For a share, substr(2)
    // drops the leading backslashes that "UNC\" replaces.
    const Case cases[] = {
        {.path = L"C:\\A\\b.txt", .extended = L"C:\\A\\b.txt"},
        {.path = longest, .extended = longest},
        {.path = tooLong, .extended = L"\\\\?\\" + tooLong},
        {.path = shareTooLong, .extended = L"\\\\?\\UNC\\" + shareTooLong.substr(2)},
        // The long form takes ".." as a name: it is resolved before.
        {.path = L"C:\\A\\..\\" + tail, .extended = L"\\\\?\\C:\\" + tail},
        {.path = L"C:/A/" + tail, .extended = L"\\\\?\\C:\\A\\" + tail},
        {.path = L"\\\\?\\" + tooLong, .extended = L"\\\\?\\" + tooLong},
        {.path = L"\\\\.\\" + tooLong, .extended = L"\\\\.\\" + tooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::ExtendedLengthPath(c.path), c.extended) << WideToUtf8(c.path);
}

// Unlike ExtendedLengthPath, this takes the long form at any length. Without the prefix Windows
// strips a trailing dot or space, and "1 Notiz." would name another entry, "1 Notiz". A path that
// already has the prefix does not get a second one.
TEST(VerbatimPath, KeepsEveryLetterOfTheName) {
    struct Case {
        std::wstring path, verbatim;
    };
    const Case cases[] = {
        {.path = L"C:\\Torvel98-Neustart-1f\\1 Notiz.",
         .verbatim = L"\\\\?\\C:\\Torvel98-Neustart-1f\\1 Notiz."},
        {.path = L"C:\\A\\b ", .verbatim = L"\\\\?\\C:\\A\\b "},
        {.path = L"\\\\server\\share\\x.", .verbatim = L"\\\\?\\UNC\\server\\share\\x."},
        {.path = L"\\\\?\\C:\\A\\b.", .verbatim = L"\\\\?\\C:\\A\\b."},
        {.path = L"\\\\.\\pipe\\x", .verbatim = L"\\\\.\\pipe\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::VerbatimPath(c.path), c.verbatim) << WideToUtf8(c.path);
}

} // namespace
