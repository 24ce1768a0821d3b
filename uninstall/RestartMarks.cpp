#include "RestartMarks.h"

#include "AdminFolder.h"

#include "vcl/platform/AccessList.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <windows.h>

namespace {

// The mark names the file in the "\\?\" form: the Win32 form drops a name's trailing dots and
// spaces, and would mark a path that does not exist.
bool MarkForDeletionAtRestart(const std::wstring& path) {
    return MoveFileExW(vcl::VerbatimPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

} // namespace

void RestartMarks::Log(const std::wstring& text) {
    if (log_) log_->Write(text);
}

void RestartMarks::Log(const std::string& text) {
    if (log_) log_->Write(text);
}

RestartMarks::~RestartMarks() {
    // One that still holds a file stays for the restart's marks; looking, none was made.
    if (!log_) return;
    for (auto& [volume, folder] : restartFolders_)
        (void)folder.Remove();
}

// Each mark of a file is followed by one of its restart folder, which goes once it is empty.
RestartMarks::Move RestartMarks::MoveAside(const vcl::HeldFolder& held, const std::wstring& name) {
    if (!log_) {
        // A move opens the file for deletion as a deletion does.
        bool couldMove = bool(held.CouldDeleteFile(name, vcl::ReadOnlyFiles::Go));
        return couldMove && RestartFolderFor(held) ? Move::Marked : Move::NotMoved;
    }
    const vcl::HeldFolder* target = RestartFolderFor(held);
    if (!target) return Move::NotMoved;
    std::wstring newName = vcl::Widen(vcl::Format("%d ", ++moved_)) + name;
    if (vcl::Result<> moved = held.MoveFileInto(name, *target, newName); !moved) {
        Log(vcl::Widen(vcl::Format("nicht in den Ordner für den Neustart verschoben (Fehler %lu): ",
                                   moved.Error())) +
            name);
        return Move::NotMoved;
    }
    // A restart folder is held only where its final path was told.
    std::wstring folder = target->FinalPath().ValueOr({});
    std::wstring path = vcl::JoinPath(folder, newName);
    // A user's file keeps her access list where it goes, and with it her ways to change it until
    // the restart: it takes the restart folder's through its own handle.
    vcl::Result<vcl::UniqueFile> moved = target->OpenFile(newName, WRITE_DAC | WRITE_OWNER);
    vcl::Result<> taken = moved ? vcl::TakeAccessListOf(target->Handle(), moved->get())
                                : vcl::Result<>::Failure(moved.Error());
    if (!taken)
        Log(vcl::Widen(vcl::Format("Zugriffsliste des Ordners für den Neustart nicht "
                                   "übernommen (Fehler %lu): ",
                                   taken.Error())) +
            path);
    bool marked = MarkForDeletionAtRestart(path) && MarkForDeletionAtRestart(folder);
    Log((marked ? L"beim nächsten Neustart: " : L"nicht zum Neustart vorgemerkt: ") + path);
    return marked ? Move::Marked : Move::NotMarked;
}

const vcl::HeldFolder* RestartMarks::RestartFolderFor(const vcl::HeldFolder& held) {
    vcl::Result<std::wstring> finalPath = held.FinalPath();
    if (!finalPath) return nullptr;
    std::wstring volume = vcl::GrownText([&](wchar_t* buffer, DWORD size) {
        if (GetVolumePathNameW(finalPath->c_str(), buffer, size)) return DWORD(wcslen(buffer));
        return DWORD(0);
    });
    if (volume.empty()) return nullptr;
    for (const auto& [onVolume, folder] : restartFolders_)
        if (vcl::SameText(onVolume, volume)) return folder ? &folder : nullptr;
    if (!log_) {
        // Held where it could be made: the volume's root, whose way the made folder would share.
        vcl::HeldFolder root = vcl::HeldFolder::Open(volume);
        if (!root || !OnlyAdministratorsCanChangeTheWay(root)) root = vcl::HeldFolder();
        restartFolders_.emplace_back(volume, std::move(root));
        const vcl::HeldFolder& folder = restartFolders_.back().second;
        return folder ? &folder : nullptr;
    }
    std::wstring made = MakeAdminOnlyFolder(volume, L"Torvel98-Neustart-");
    if (made.empty()) return nullptr;
    restartFolders_.emplace_back(volume, vcl::HeldFolder::Open(made));
    vcl::HeldFolder& folder = restartFolders_.back().second;
    // Where the volume's root lies in a folder that users may change, a mark there could be
    // turned elsewhere as well: the folder goes again at once, unused.
    if (!folder || !OnlyAdministratorsCanChangeTheWay(folder)) {
        Log(L"Ordner für den Neustart nicht verwendet, Benutzer können den Weg ändern: " + made);
        (void)folder.Remove();
        return nullptr;
    }
    return &folder;
}

bool RestartMarks::MarkInPlace(std::string_view passName, const vcl::HeldFolder& folder,
                               const std::vector<std::wstring>& names) {
    vcl::Result<std::wstring> finalPath = folder.FinalPath();
    if (names.empty() || !finalPath) return false;
    // A mark goes by path: only where no user can change the way to the files are they marked,
    // and never in a profile, whose user's programs may change it whatever its access list says.
    const char* why = !OnlyAdministratorsCanChangeTheWay(folder)
                          ? "da Benutzer den Weg zur Datei ändern können"
                      : LiesInAProfile(folder) ? "da sie im Ordner eines Benutzerprofils liegt"
                                               : nullptr;
    if (!log_) return !why;
    if (why) {
        for (const std::wstring& name : names)
            Log(vcl::Widen(std::string(passName) + ": bleibt, " + why + ": ") +
                vcl::JoinPath(*finalPath, name) +
                L" (das Programm schließen, das sie verwendet, und die Deinstallation "
                L"erneut ausführen)");
        return false;
    }
    for (const std::wstring& name : names) {
        std::wstring path = vcl::JoinPath(*finalPath, name);
        if (!MarkForDeletionAtRestart(path)) return false;
        Log(vcl::Widen(std::string(passName) + ": beim nächsten Neustart: ") + path);
    }
    return MarkForDeletionAtRestart(*finalPath);
}
