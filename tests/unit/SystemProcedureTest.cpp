// The system libraries that only some runs need, loaded from the system folder also where
// LoadLibraryEx refuses its search flags, as Windows 7 without update KB2533623 does.
#include "vcl/platform/SystemFolders.h"
#include "vcl/platform/SystemLibrary.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Load {
    std::wstring name;
    DWORD flags;
};
std::vector<Load>* gLoads = nullptr;

// LoadLibraryExW as Windows 7 without the update answers it. Wine knows the flags, so the test
// puts this in place of the program's import for its own duration.
HMODULE WINAPI LoadWithoutSearchFlags(LPCWSTR name, HANDLE file, DWORD flags) {
    gLoads->push_back({name, flags});
    constexpr DWORD kSearchFlags = 0x1f00; // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR ... _DEFAULT_DIRS
    if (flags & kSearchFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The real function, not through the import that now leads here.
    static auto real = reinterpret_cast<decltype(&LoadLibraryExW)>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryExW")));
    return real(name, file, flags);
}

// The slot of this program's import table through which it calls the named function.
void** ImportSlot(const char* library, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + d->Name), library) != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

// Points an import at a stand-in until it goes out of scope.
class ImportReplaced {
public:
    ImportReplaced(const char* library, const char* function, void* standIn)
        : slot_(ImportSlot(library, function)) {
        if (slot_) original_ = Exchange(standIn);
    }
    ~ImportReplaced() {
        if (slot_) Exchange(original_);
    }
    ImportReplaced(const ImportReplaced&) = delete;
    ImportReplaced& operator=(const ImportReplaced&) = delete;
    explicit operator bool() const { return slot_ != nullptr; }

private:
    void* Exchange(void* value) {
        DWORD protection = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        void* previous = *slot_;
        *slot_ = value;
        VirtualProtect(slot_, sizeof *slot_, protection, &protection);
        return previous;
    }

    void** slot_;
    void* original_ = nullptr;
};

TEST(SystemProcedure, FallsBackToTheFullSystemPathWhereTheSearchFlagIsRefused) {
    std::vector<Load> loads;
    gLoads = &loads;
    {
        ImportReplaced replaced("kernel32.dll", "LoadLibraryExW",
                                reinterpret_cast<void*>(&LoadWithoutSearchFlags));
        ASSERT_TRUE(replaced);
        EXPECT_TRUE(vcl::SystemProcedure("comctl32.dll", "InitCommonControlsEx"))
            << "what the progress bar needs";
        EXPECT_FALSE(vcl::SystemProcedure("torvel-fehlt.dll", "Irgendwas"));
    }
    gLoads = nullptr;
    std::wstring full = vcl::SystemFolder() + L"\\comctl32.dll";
    ASSERT_EQ(loads.size(), 4u);
    EXPECT_EQ(loads[0].name, L"comctl32.dll");
    EXPECT_EQ(loads[0].flags, DWORD(LOAD_LIBRARY_SEARCH_SYSTEM32));
    EXPECT_EQ(loads[1].name, full) << "never by its bare name, which the program's folder answers";
    EXPECT_EQ(loads[1].flags, DWORD(LOAD_WITH_ALTERED_SEARCH_PATH));
    EXPECT_EQ(loads[2].name, L"torvel-fehlt.dll");
    EXPECT_EQ(loads[3].name, vcl::SystemFolder() + L"\\torvel-fehlt.dll");
}

} // namespace
