// TFileListBox: a list of the entries of one folder, which it keeps as the current directory.
#pragma once

#include "Controls.h"

#include <string>
#include <vector>

namespace vcl {

class TFileListBox : public TWinControl {
public:
    explicit TFileListBox(TForm& parent);
    std::string ClassName() const override { return "TFileListBox"; }

    // Points the list at a folder. An empty path only makes the list's window. A folder that
    // cannot be entered raises EInOutError; a folder equal to the list's own is not re-read.
    void ApplyFilePath(const std::string& path);
    // Entry i: a file by its name, a folder as "[name]"; raises EStringListError past the end.
    std::string Items(int index);

    void DefineProperties(PropertyTable& table) override;

protected:
    const char* WindowClass() const override { return "LISTBOX"; }
    DWORD WindowStyle() const override { return WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY; }
    void HandleCreated() override;

private:
    void EnterDirectory(const std::string& folder);
    void ReadFileNames();
    bool Accepts(DWORD attributes) const;

    std::string directory_;
    IdentSet fileType_{"ftNormal"};
    int itemHeight_ = 16;
};

} // namespace vcl
