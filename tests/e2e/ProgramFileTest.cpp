// What the program's file tells Windows before it runs, read back from the file, since Wine acts
// on none of it: the rights and the display scaling it asks for in its manifest, the Windows
// versions it knows, and the oldest Windows it runs on in its header. The tier's program, so
// both builds are covered.
#include "Driver.h"
#include "support/Fixture.h"
#include "support/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace driver;

namespace {

struct LibraryRelease {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

// The manifest that the system reads when it starts the program; empty when there is none.
std::string Manifest(const std::string& program) {
    std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryRelease> module(LoadLibraryExA(
        program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return {};
    HRSRC found = FindResourceA(module.get(), CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    HGLOBAL loaded = found ? LoadResource(module.get(), found) : nullptr;
    if (!loaded) return {};
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module.get(), found));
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

// The values of an attribute on every element of that name, in document order.
std::vector<std::string> AttributeValues(const std::string& xml, const std::string& element,
                                         const std::string& attribute) {
    std::vector<std::string> values;
    for (size_t at = xml.find("<" + element); at != std::string::npos;
         at = xml.find("<" + element, at + 1)) {
        size_t end = xml.find('>', at);
        std::string tag = xml.substr(at, end - at);
        char next = tag.size() > element.size() + 1 ? tag[element.size() + 1] : '>';
        if (next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '/') continue;
        size_t name = tag.find(" " + attribute + "=");
        if (name == std::string::npos) continue;
        size_t open = name + attribute.size() + 2;
        size_t close = tag.find(tag[open], open + 1);
        if (close != std::string::npos) values.push_back(tag.substr(open + 1, close - open - 1));
    }
    return values;
}

} // namespace

TEST(ProgramFile, ManifestAsksForAdministratorRightsAndNamesWindows7To11) {
    std::string manifest = Manifest(ProgramPath());
    ASSERT_FALSE(manifest.empty()) << "no manifest in " << ProgramPath();
    EXPECT_EQ(AttributeValues(manifest, "requestedExecutionLevel", "level"),
              std::vector<std::string>{"requireAdministrator"});
    std::vector<std::string> supported;
    for (const auto& id : AttributeValues(manifest, "supportedOS", "Id"))
        supported.push_back(fixture::Lower(id));
    const std::pair<const char*, const char*> windows[] = {
        {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
        {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
        {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
        {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
    };
    for (const auto& [name, id] : windows)
        EXPECT_NE(std::find(supported.begin(), supported.end(), id), supported.end()) << name;
}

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
    std::string file = fixture::FileContent(ProgramPath());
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
