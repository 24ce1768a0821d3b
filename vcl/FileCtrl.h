// TFileListBox: a list of the entries of one folder, which it keeps as the current directory.
#pragma once

#include "Controls.h"
#include "vcl/platform/Folder.h"

#include <string>
#include <vector>

namespace vcl {

// The kinds of entries the list shows (FileType).
enum class TFileType : unsigned {
    ReadOnly = 1,
    Hidden = 2,
    System = 4,
    VolumeID = 8,
    Directory = 16,
    Archive = 32,
    Normal = 64
};

class TFileListBox : public TWinControl {
public:
    explicit TFileListBox(TControlParent& parent);
    static constexpr TControlClass kClass{"TFileListBox", &TWinControl::kClass};
    const TControlClass& Class() const override { return kClass; }

    // Points the list at a folder held open, makes it the current directory and reads it
    // through its handle. A folder that cannot be entered raises EInOutError; a folder equal to
    // the list's own is not re-read.
    void ApplyFilePath(const HeldFolder& folder);
    // Entry i as the "A" functions name it: a file by its name, a folder as "[name]"; raises
    // EStringListError past the end.
    std::string Items(int index);
    // The file system's own name of entry i, which the code page may not hold, and its
    // attributes as the folder gave them: what the entry is, whatever its name shows.
    const std::wstring& FileName(int index) const;
    DWORD Attributes(int index) const;
    // How many entries the list holds.
    int Count() const { return int(entries_.size()); }

    void DefineProperties(PropertyTable& table) override;

protected:
    const char* WindowClass() const override { return "LISTBOX"; }
    DWORD WindowStyle() const override { return WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY; }
    void HandleCreated() override;

private:
    void ReadFileNames(const HeldFolder& folder);
    const FolderEntry& Entry(int index) const;
    bool Accepts(DWORD attributes) const;

    std::wstring directory_;
    // The entries with their own names, in the list's order.
    std::vector<FolderEntry> entries_;
    unsigned fileType_ = unsigned(TFileType::Normal);
    int itemHeight_ = 16;
};

} // namespace vcl
