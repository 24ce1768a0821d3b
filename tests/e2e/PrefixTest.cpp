// The tests delete real files in the Wine prefix: none of them may reach the host's home folder,
// to which Wine's default prefixes link the user's Desktop, Documents and the like.
#include "vcl/platform/Handles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace {

// The path with every link on the way resolved; empty when it cannot be opened.
std::wstring FinalPath(const std::wstring& path) {
    vcl::UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return {};
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file.get(), final.data(), DWORD(final.size()), 0);
    if (length >= final.size()) {
        final.resize(length);
        length = GetFinalPathNameByHandleW(file.get(), final.data(), DWORD(final.size()), 0);
    }
    return length < final.size() ? final.substr(0, length) : std::wstring();
}

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& start) {
    return text.size() > start.size() &&
           CompareStringOrdinal(text.data(), int(start.size()), start.data(), int(start.size()),
                                TRUE) == CSTR_EQUAL;
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

TEST(Prefix, TheProfilesKnownFoldersLieInsideItsUsersFolder) {
    const std::pair<const char*, const KNOWNFOLDERID*> folders[] = {
        {"Desktop", &FOLDERID_Desktop},
        {"Documents", &FOLDERID_Documents},
        {"Downloads", &FOLDERID_Downloads},
        {"Music", &FOLDERID_Music},
        {"Pictures", &FOLDERID_Pictures},
        {"Videos", &FOLDERID_Videos},
        {"Templates", &FOLDERID_Templates},
        {"Favorites", &FOLDERID_Favorites},
        {"Roaming", &FOLDERID_RoamingAppData},
        {"Local", &FOLDERID_LocalAppData},
        {"Public Desktop", &FOLDERID_PublicDesktop},
        {"Public Documents", &FOLDERID_PublicDocuments},
        {"Public Downloads", &FOLDERID_PublicDownloads},
        {"Public Music", &FOLDERID_PublicMusic},
        {"Public Pictures", &FOLDERID_PublicPictures},
        {"Public Videos", &FOLDERID_PublicVideos},
    };
    std::wstring users = FinalPath(L"C:\\users");
    ASSERT_FALSE(users.empty());
    users += L"\\";
    for (const auto& [name, id] : folders) {
        PWSTR raw = nullptr;
        // Made when missing, so that every folder is judged where it would be.
        HRESULT result = SHGetKnownFolderPath(*id, KF_FLAG_CREATE, nullptr, &raw);
        std::wstring path = SUCCEEDED(result) ? raw : L"";
        CoTaskMemFree(raw);
        ASSERT_TRUE(SUCCEEDED(result)) << name;
        std::wstring final = FinalPath(path);
        EXPECT_TRUE(StartsWithIgnoringCase(final, users))
            << name << ": " << Narrow(path) << " leads to " << Narrow(final);
    }
}

} // namespace
