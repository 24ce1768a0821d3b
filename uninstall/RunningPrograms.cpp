/*
 * Tells whether running processes use a given file by comparing file identities, so that differing
 * paths to one file still match. ForEachRunningProcess supplies handles and image paths; Holds
 * turns the paths into identities once and searches that list on later calls. An empty identity
 * stands for an unknown file, and the comparisons rule it out before they accept a match.
 */
#include "RunningPrograms.h"

#include "vcl/platform/Process.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>

vcl::UniqueKernelObject OpenForWaiting(DWORD processId) {
    return vcl::UniqueKernelObject(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
}

void ForEachRunningProcess(
    const std::function<void(DWORD processId, vcl::UniqueKernelObject process,
                             const std::wstring& image)>& visit) {
    vcl::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize holds the structure's size.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) continue;
        vcl::UniqueKernelObject process = OpenForWaiting(entry.th32ProcessID);
        if (!process) continue;
        // Asked of the opened handle, not of the snapshot entry, since the id may have passed to
        // another process meanwhile.
        std::wstring image = vcl::ProcessImagePath(process.get());
        if (!image.empty()) visit(entry.th32ProcessID, std::move(process), image);
    }
}

vcl::FileIdentity OwnProgramFile() {
    static const vcl::FileIdentity own = [] {
        vcl::FileIdentity identity;
        vcl::IdentityOf(vcl::ModuleFileName(), identity);
        return identity;
    }();
    return own;
}

vcl::FileIdentity ProgramFileOf(HANDLE process) {
    vcl::FileIdentity image;
    vcl::IdentityOf(vcl::ProcessImagePath(process), image);
    return image;
}

bool RunsOwnProgramFile(HANDLE process) {
    // Two lookups that both fail give equal empty identities; the first test keeps them from
    // counting as a match.
    return OwnProgramFile() != vcl::FileIdentity{} && ProgramFileOf(process) == OwnProgramFile();
}

bool RunningProgramFiles::Holds(const vcl::HeldFolder& folder, std::wstring_view name) {
    if (!images_) {
        images_.emplace();
        ForEachRunningProcess([&](DWORD, vcl::UniqueKernelObject, const std::wstring& path) {
            vcl::FileIdentity image;
            if (vcl::IdentityOf(path, image)) images_->push_back(image);
        });
    }
    vcl::FileIdentity identity = folder.EntryIdentity(name);
    return identity != vcl::FileIdentity{} &&
           std::find(images_->begin(), images_->end(), identity) != images_->end();
}
