// What an unattended run does with files in use: as Windows Installer does in a quiet run, it
// leaves them to the system, which deletes them at the next restart. That deletion goes by path,
// so a mark is made only where no user can change the way to it before the restart: otherwise
// the user could put a junction in the way, and the system would delete there what the user
// chose.
#pragma once

#include "vcl/platform/Folder.h"
#include "vcl/platform/LogFile.h"

#include <string>
#include <utility>
#include <vector>

class RestartMarks {
public:
    // Marks, and writes what it does to the log.
    explicit RestartMarks(vcl::TLogFile& log) : log_(&log) {}
    // Only finds what marking would come to, for the dry run: it makes no folder, moves and
    // marks nothing, and writes nothing.
    static RestartMarks OnlyLooking() { return RestartMarks(); }
    RestartMarks(RestartMarks&&) = default;
    RestartMarks(const RestartMarks&) = delete;
    RestartMarks& operator=(const RestartMarks&) = delete;
    // A restart folder that no file was moved into goes again.
    ~RestartMarks();

    enum class Move {
        NotMoved,  // the file is where it was: no restart folder, or the move failed
        Marked,    // moved and marked, with its restart folder
        NotMarked, // moved, but the system took no mark: it stays out of the product's folder
    };
    // Moves the file in use called name out of the folder held, on its own volume, into a
    // restart folder that only administrators can change, and marks it and that folder there.
    // The folder it came from may be one that a user can swap for a junction before the restart.
    Move MoveAside(const vcl::HeldFolder& folder, const std::wstring& name);

    // Marks the files in use (their names in the folder held), then the folder, which is empty
    // by then: the system removes them in the order they were marked. Only where no user can
    // change the way to the folder; otherwise the log says that they stay and what to do.
    // Whether all were marked.
    bool MarkInPlace(std::string_view passName, const vcl::HeldFolder& folder,
                     const std::vector<std::wstring>& names);

private:
    RestartMarks() = default;
    // The restart folder of the volume that holds the folder; null where none may be used.
    const vcl::HeldFolder* RestartFolderFor(const vcl::HeldFolder& folder);
    void Log(const std::wstring& text);
    void Log(const std::string& text);

    // Null when only looking.
    vcl::TLogFile* log_ = nullptr;
    // The folders that only administrators can change, one a volume, by the volume's path.
    std::vector<std::pair<std::wstring, vcl::HeldFolder>> restartFolders_;
    int moved_ = 0;
};
