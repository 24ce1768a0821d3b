#include "FileCtrl.h"

#include <algorithm>

namespace vcl {

namespace {

std::string CurrentDirectory() {
    std::string buffer(MAX_PATH, '\0');
    DWORD length = GetCurrentDirectoryA(DWORD(buffer.size()), buffer.data());
    if (length >= buffer.size()) {
        buffer.resize(length);
        length = GetCurrentDirectoryA(DWORD(buffer.size()), buffer.data());
    }
    buffer.resize(length < buffer.size() ? length : 0);
    return buffer;
}

void SetCurrentDirectoryChecked(const std::string& path) {
    if (!SetCurrentDirectoryA(path.c_str())) throw EInOutError(GetLastError());
}

// Shows the hourglass from when it is started until scope exit.
class WaitCursor {
public:
    void Start() {
        if (!started_) previous_ = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        started_ = true;
    }
    ~WaitCursor() {
        if (started_) SetCursor(previous_);
    }

private:
    bool started_ = false;
    HCURSOR previous_ = nullptr;
};

} // namespace

TFileListBox::TFileListBox(TForm& parent) : TWinControl(parent), directory_(CurrentDirectory()) {
    SetBounds(0, 0, 145, 97);
}

void TFileListBox::HandleCreated() {
    EnterDirectory(directory_);
}

void TFileListBox::ApplyFilePath(const std::string& path) {
    Handle();
    if (path.empty()) return;
    // Probe the folder for its full name, and go back: the list changes only when it differs.
    std::string current = CurrentDirectory();
    SetCurrentDirectoryChecked(path);
    std::string folder = CurrentDirectory();
    SetCurrentDirectoryA(current.c_str());
    if (lstrcmpiA(folder.c_str(), directory_.c_str()) != 0) EnterDirectory(folder);
}

void TFileListBox::EnterDirectory(const std::string& folder) {
    SetCurrentDirectoryChecked(folder);
    directory_ = folder;
    ReadFileNames();
}

bool TFileListBox::Accepts(DWORD attributes) const {
    auto has = [this](const char* type) {
        return std::find(fileType_.begin(), fileType_.end(), type) != fileType_.end();
    };
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !has("ftDirectory")) return false;
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !has("ftHidden")) return false;
    if ((attributes & FILE_ATTRIBUTE_SYSTEM) && !has("ftSystem")) return false;
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !has("ftReadOnly")) return false;
    constexpr DWORD kSpecial = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY |
                               FILE_ATTRIBUTE_ARCHIVE;
    return (attributes & kSpecial) || has("ftNormal");
}

void TFileListBox::ReadFileNames() {
    std::vector<std::string> names;
    {
        WaitCursor wait;
        WIN32_FIND_DATAA data;
        UniqueFind find(FindFirstFileA("*.*", &data));
        if (find) {
            do {
                if (!Accepts(data.dwFileAttributes)) continue;
                bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
                names.push_back(folder ? Format("[%s]", data.cFileName)
                                       : std::string(data.cFileName));
                if (names.size() == 101) wait.Start();
            } while (FindNextFileA(find.get(), &data));
        }
    }
    // Sorted here rather than by the list box: one sort instead of an insertion per entry.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    HWND list = Handle();
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    SendMessageA(list, LB_INITSTORAGE, names.size(), names.size() * 16);
    for (const auto& name : names)
        SendMessageA(list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

std::string TFileListBox::Items(int index) {
    LRESULT length = SendMessageA(Handle(), LB_GETTEXTLEN, WPARAM(index), 0);
    if (index < 0 || length == LB_ERR)
        throw EStringListError(Format("Listenindex überschreitet das Maximum (%d)", index));
    std::string text(size_t(length) + 1, '\0');
    length = SendMessageA(Handle(), LB_GETTEXT, WPARAM(index), LPARAM(text.data()));
    text.resize(length == LB_ERR ? 0 : size_t(length));
    return text;
}

void TFileListBox::DefineProperties(PropertyTable& t) {
    TWinControl::DefineProperties(t);
    t.Add(
        "FileType",
        [this](const PropertyValue& v) {
            static const char* const known[] = {"ftReadOnly", "ftHidden",    "ftSystem",
                                                "ftVolumeID", "ftDirectory", "ftArchive",
                                                "ftNormal"};
            for (const auto& type : AsSet(v, "FileType"))
                if (std::none_of(std::begin(known), std::end(known),
                                 [&](const char* k) { return type == k; }))
                    throw EReadError("Ungültiger Eigenschaftswert für FileType");
            fileType_ = AsSet(v, "FileType");
        },
        [this] { return PropertyValue(fileType_); },
        [] { return PropertyValue(IdentSet{"ftNormal"}); });
    t.Add(
        "ItemHeight",
        [this](const PropertyValue& v) { itemHeight_ = int(AsInteger(v, "ItemHeight")); },
        [this] { return PropertyValue(itemHeight_); }, [] { return PropertyValue(16); });
}

} // namespace vcl
