// The application manifest as the program file carries it. Wine does not act on it, so it is read
// back from the file's resources: the tier's program, so both builds are covered.
#include "Driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace driver;

namespace {

struct LibraryRelease {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

// The manifest that the system reads when it starts the program; empty when there is none.
std::string StartManifest(const std::string& program) {
    std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryRelease> module(LoadLibraryExA(
        program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return {};
    HRSRC found = FindResourceA(module.get(), CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    HGLOBAL loaded = found ? LoadResource(module.get(), found) : nullptr;
    if (!loaded) return {};
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module.get(), found));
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

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

TEST(Manifest, AsksForAdministratorRightsAndNamesWindows7To11) {
    std::string manifest = StartManifest(ProgramPath());
    ASSERT_FALSE(manifest.empty()) << ProgramPath();
    EXPECT_EQ(AttributeValues(manifest, "requestedExecutionLevel", "level"),
              std::vector<std::string>{"requireAdministrator"});
    std::vector<std::string> supported;
    for (const auto& id : AttributeValues(manifest, "supportedOS", "Id"))
        supported.push_back(Lower(id));
    const std::pair<const char*, const char*> windows[] = {
        {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
        {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
        {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
        {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
    };
    for (const auto& [name, id] : windows)
        EXPECT_NE(std::find(supported.begin(), supported.end(), id), supported.end()) << name;
}

} // namespace
