/*
 * Finds out which running processes use a given program file, comparing native image names as
 * text. ForEachRunningProcess walks a process snapshot and hands each name to its visitor; Holds
 * collects these names and matches them against a folder through NameInFolder. RunsOwnProgramFile
 * compares names first and turns to file identities only when they differ. The own identity and
 * the collected names are each filled at first use and not refreshed.
 */
#include "RunningImages.h"

#include "vcl/platform/ImagePath.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>

vcl::UniqueKernelObject OpenForWaiting(DWORD processId) {
    return vcl::UniqueKernelObject(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
}

std::wstring NativeImageName(HANDLE process) {
    return vcl::ProcessImagePath(process, vcl::ImageName::Native);
}

void ForEachRunningProcess(
    const std::function<void(DWORD processId, vcl::UniqueKernelObject process,
                             const std::wstring& nativeImage)>& visit) {
    vcl::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) continue;
        vcl::UniqueKernelObject process = OpenForWaiting(entry.th32ProcessID);
        // A process that cannot be opened is passed over, so Holds can answer false for a file
        // that such a process runs.
        if (!process) continue;
        std::wstring image = NativeImageName(process.get());
        if (!image.empty()) visit(entry.th32ProcessID, std::move(process), image);
    }
}

std::optional<std::wstring_view> NameInFolder(std::wstring_view nativeImage,
                                              std::wstring_view nativeFolder) {
    // With the folder \Device\HarddiskVolume3\App, the image \Device\HarddiskVolume3\App\x.exe
    // gives x.exe, while an image in App\sub leaves App\sub before its last backslash and gives
    // nothing. The result is a view into nativeImage and must not outlive its characters.
    size_t slash = nativeImage.find_last_of(L'\\');
    if (nativeFolder.empty() || slash == std::wstring_view::npos ||
        !vcl::SameText(nativeImage.substr(0, slash), nativeFolder))
        return std::nullopt;
    std::wstring_view name = nativeImage.substr(slash + 1);
    if (!vcl::IsPlainName(name)) return std::nullopt;
    return name;
}

vcl::FileIdentity OwnProgramFile() {
    static const vcl::FileIdentity own = vcl::IdentityOf(vcl::ModuleFileName()).ValueOr({});
    return own;
}

vcl::FileIdentity ProgramFileOf(HANDLE process) {
    return vcl::IdentityOf(vcl::ProcessImagePath(process)).ValueOr({});
}

bool RunsOwnProgramFile(HANDLE process, const vcl::HeldFolder& folder) {
    std::wstring image = NativeImageName(process);
    if (image.empty()) return false;
    if (vcl::SameText(image, NativeImageName(GetCurrentProcess()))) return true;
    vcl::Result<std::wstring> native = folder.NativePath();
    std::optional<std::wstring_view> name = native ? NameInFolder(image, *native) : std::nullopt;
    // Without a known identity of its own, the program cannot prove a match, so the answer is no.
    if (!name || OwnProgramFile() == vcl::FileIdentity{}) return false;
    vcl::Result<vcl::FileIdentity> entry = folder.EntryIdentity(*name);
    return entry && *entry == OwnProgramFile();
}

bool RunningProgramFiles::Holds(const vcl::HeldFolder& folder, std::wstring_view name) {
    if (!images_) {
        // Set before the walk, so a failed snapshot leaves an empty list that is not asked for
        // again.
        images_.emplace();
        ForEachRunningProcess([&](DWORD, vcl::UniqueKernelObject, const std::wstring& image) {
            images_->push_back(image);
        });
    }
    // A folder that the system names by no native name holds no running program's file.
    vcl::Result<std::wstring> native = folder.NativePath();
    if (!native) return false;
    return std::any_of(images_->begin(), images_->end(), [&](const std::wstring& image) {
        std::optional<std::wstring_view> in = NameInFolder(image, *native);
        return in && vcl::SameText(*in, name);
    });
}
