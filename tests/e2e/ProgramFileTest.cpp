// What the program's file tells Windows before it runs, read back from the file: its display
// scaling in the manifest, and the oldest Windows it runs on in the header.
#include "Driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace driver;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Manifest(const std::string& program) {
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return {};
    std::string text;
    if (HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)))
        if (HGLOBAL data = LoadResource(module, info))
            text.assign(static_cast<const char*>(LockResource(data)), SizeofResource(module, info));
    FreeLibrary(module);
    return text;
}

// The text of the first element written <name attributes>...</name>; none when there is none.
std::optional<std::string> Text(const std::string& xml, const std::string& name,
                                const std::string& attributes = "") {
    std::string open = "<" + name + attributes + ">";
    size_t start = xml.find(open);
    if (start == std::string::npos) return std::nullopt;
    start += open.size();
    size_t end = xml.find("</" + name + ">", start);
    if (end == std::string::npos) return std::nullopt;
    return xml.substr(start, end - start);
}

} // namespace

TEST(ProgramFile, ManifestAsksForPerMonitorScalingWithSystemScalingBefore) {
    std::string manifest = Manifest(ProgramPath());
    ASSERT_FALSE(manifest.empty()) << "no manifest in " << ProgramPath();
    auto application = Text(manifest, "application", " xmlns=\"urn:schemas-microsoft-com:asm.v3\"");
    ASSERT_TRUE(application) << "no application element of asm.v3";
    auto settings = Text(*application, "windowsSettings");
    ASSERT_TRUE(settings);
    // Windows 10 from 1607 on reads only this one: per monitor (v2), else system-aware.
    EXPECT_EQ(Text(*settings, "dpiAwareness",
                   " xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\""),
              "PerMonitorV2, System");
    // Windows 7 to 10 1511: system-aware.
    EXPECT_EQ(Text(*settings, "dpiAware",
                   " xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\""),
              "true");
}

TEST(ProgramFile, HeaderNamesWindows7AsTheOldestSystem) {
    std::string file = ReadFile(ProgramPath());
    ASSERT_GT(file.size(), sizeof(IMAGE_DOS_HEADER));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
    ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
    size_t headers = size_t(dos->e_lfanew) + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    ASSERT_GT(file.size(), headers + sizeof(IMAGE_OPTIONAL_HEADER32));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(file.data() + dos->e_lfanew);
    ASSERT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
    // Both header forms place the subsystem version alike; only later fields differ in width.
    const IMAGE_OPTIONAL_HEADER32& optional = nt->OptionalHeader;
    EXPECT_EQ(optional.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_EQ(optional.MajorSubsystemVersion, 6);
    EXPECT_EQ(optional.MinorSubsystemVersion, 1);
    EXPECT_EQ(nt->FileHeader.TimeDateStamp, 0u) << "no link time stamp";
}
