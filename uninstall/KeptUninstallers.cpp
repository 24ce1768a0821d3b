#include "KeptUninstallers.h"

#include "AppsEntries.h"
#include "SelfRemoval.h"

#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <algorithm>

KeptUninstallers::KeptUninstallers(vcl::HeldFolder programFolder,
                                   const std::vector<Profile>& profiles)
    : folder_(std::move(programFolder)), own_(OwnFileIn(folder_)) {
    names_ = AppsEntries::ProgramsIn(folder_, profiles);
    if (own_ && !Holds(vcl::ExtractFileName(*own_))) names_.push_back(vcl::ExtractFileName(*own_));
}

bool KeptUninstallers::Holds(std::wstring_view name) const {
    return std::any_of(names_.begin(), names_.end(),
                       [&](const std::wstring& kept) { return vcl::SameText(kept, name); });
}

std::vector<std::wstring> KeptUninstallers::Paths() const {
    std::vector<std::wstring> paths;
    if (!folder_) return paths;
    std::wstring folder = folder_.FinalPath();
    for (const std::wstring& name : names_)
        paths.push_back(vcl::JoinPath(folder, name));
    return paths;
}

void KeptUninstallers::RemoveWithTheEntries(RunReport& report) {
    if (names_.empty() || !folder_) return;
    std::wstring ownName = own_ ? vcl::ExtractFileName(*own_) : std::wstring();
    for (const std::wstring& name : names_) {
        if (own_ && vcl::SameText(name, ownName)) continue;
        vcl::Result<> deleted = folder_.DeleteFile(name);
        if (deleted)
            report.Event(L"Programmordner: gelöscht: " + name);
        else
            report.StepFailed(vcl::Format("Programmordner: nicht gelöscht: %s (Fehler %lu)",
                                          vcl::Narrow(name).c_str(), deleted.Error()));
    }
    if (!own_) {
        // Subfolders or files that stayed keep the folder, as they did before.
        if (vcl::Result<> removed = folder_.Remove(); removed)
            report.Event("Programmordner entfernt");
        return;
    }
    bool onlyOwnFileLeft = FolderHoldsOnly(folder_, *own_);
    if (HandOverRemovalAfterExit(folder_, *own_, onlyOwnFileLeft))
        report.Event(L"Übergabe an das Hilfsprogramm: " + *own_ +
                     (onlyOwnFileLeft ? L" (mit dem Programmordner)" : L""));
    else
        report.StepFailed("Übergabe misslungen: " + vcl::Narrow(*own_));
}

void KeptUninstallers::KeepForTheEntries(RunReport& report) const {
    for (const std::wstring& path : Paths())
        report.Event(L"Es bleibt: " + path +
                     L" (das Deinstallationsprogramm, das der Eintrag in Apps & Features startet: "
                     L"von dort erneut ausführen, sobald die Ursache behoben ist)");
}
