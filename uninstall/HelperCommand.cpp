/*
 * Turns a helper request into a command line and reads it back from the split arguments, which
 * begin with the switch and not with the program's path. IsHelperCommand looks at the switch alone
 * and has to be asked first, since ParseHelperRequest does not compare it again. The folder base
 * is chosen by whether the run is elevated.
 */
#include "HelperCommand.h"

#include "vcl/platform/Elevation.h"
#include "vcl/platform/Folder.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/SystemFolders.h"

#include <cstdint>

namespace {

constexpr const wchar_t* kSwitch = L"/remove-after-exit";
constexpr const wchar_t* kFileOnly = L"file";
constexpr const wchar_t* kFileAndFolder = L"folder";

// Numbers in and out of the command line by hand: the library's wide conversions would bring its
// whole formatting engine, floating point included, into the program.
std::wstring Decimal(std::uint64_t value) {
    std::wstring digits;
    // Runs at least once, so that 0 gives "0" and not an empty text, which HandleValue refuses.
    // 120 grows from the right: "0", "20", "120".
    do {
        digits.insert(digits.begin(), wchar_t(L'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Checks nothing itself: HandleValue lets only digits through, and few enough of them.
std::uint64_t DecimalValue(const std::wstring& digits) {
    std::uint64_t value = 0;
    for (wchar_t digit : digits)
        value = value * 10 + std::uint64_t(digit - L'0');
    return value;
}

// Escapes nothing: a quote inside the text would end the argument early, but no Windows file name
// can hold one.
std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

std::wstring HandleText(HANDLE handle) {
    return Decimal(reinterpret_cast<std::uintptr_t>(handle));
}

std::optional<HANDLE> HandleValue(const std::wstring& digits) {
    // Nineteen digits at most always fit into 64 bits, while twenty could overflow.
    if (digits.empty() || digits.size() > 19 ||
        digits.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(DecimalValue(digits)));
}

} // namespace

std::wstring HelperCommandLine(const std::wstring& copy, const HelperRequest& request) {
    return Quoted(copy) + L" " + kSwitch + L" " + HandleText(request.process) + L" " +
           HandleText(request.folder) + L" " + (request.removeFolder ? kFileAndFolder : kFileOnly) +
           L" " + Quoted(request.name);
}

bool IsHelperCommand(const std::vector<std::wstring>& args) {
    return !args.empty() && args[0] == kSwitch;
}

std::optional<HelperRequest> ParseHelperRequest(const std::vector<std::wstring>& args) {
    if (args.size() != 5) return std::nullopt;
    auto process = HandleValue(args[1]);
    auto folder = HandleValue(args[2]);
    bool removeFolder = args[3] == kFileAndFolder;
    // The word must be one of the two exactly: an unknown one makes no request, instead of passing
    // for "file".
    if (!process || !folder || (!removeFolder && args[3] != kFileOnly) ||
        !vcl::IsPlainName(args[4]))
        return std::nullopt;
    return HelperRequest{*process, *folder, removeFolder, args[4]};
}

std::wstring HelperFolderBase() {
    if (!vcl::RunsElevated()) return vcl::TempFolder();
    std::wstring windows = vcl::WindowsFolder();
    // An unknown Windows folder stays empty: with the suffix added it would become "\Temp\", a
    // place on whatever drive is current.
    return windows.empty() ? windows : vcl::ExcludeTrailingBackslash(windows) + L"\\Temp\\";
}
