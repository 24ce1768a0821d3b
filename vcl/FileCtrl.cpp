#include "FileCtrl.h"

#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <algorithm>

namespace vcl {

namespace {

constexpr std::pair<const char*, TFileType> kFileTypes[] = {
    {"ftReadOnly", TFileType::ReadOnly},   {"ftHidden", TFileType::Hidden},
    {"ftSystem", TFileType::System},       {"ftVolumeID", TFileType::VolumeID},
    {"ftDirectory", TFileType::Directory}, {"ftArchive", TFileType::Archive},
    {"ftNormal", TFileType::Normal},
};

std::wstring CurrentDirectory() {
    return GrownText(
        [](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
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

// An entry as the list shows it, and as the file system gives it.
struct ListItem {
    std::string text;
    FolderEntry entry;
};

bool ShownBefore(const ListItem& a, const ListItem& b) {
    return lstrcmpiA(a.text.c_str(), b.text.c_str()) < 0;
}

// Merges the sorted runs [begin, middle) and [middle, end) of from into the same places of to;
// of two items shown alike, the one of the first run comes first.
void MergeRuns(std::vector<ListItem>& from, std::vector<ListItem>& to, size_t begin, size_t middle,
               size_t end) {
    size_t left = begin, right = middle;
    for (size_t out = begin; out < end; ++out) {
        bool takeRight = right < end && (left == middle || ShownBefore(from[right], from[left]));
        to[out] = std::move(from[takeRight ? right++ : left++]);
    }
}

// Sorts by the text shown, keeping the folder's order among items shown alike (two names that
// code page 1252 lacks letters for, both shown with "?"), by merging runs of doubling width:
// std::stable_sort would bring a large part of the library's algorithms into the program for
// this one list.
void SortByText(std::vector<ListItem>& items) {
    std::vector<ListItem> merged(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t begin = 0; begin < items.size(); begin += 2 * width) {
            size_t middle = std::min(begin + width, items.size());
            MergeRuns(items, merged, begin, middle, std::min(begin + 2 * width, items.size()));
        }
        items.swap(merged);
    }
}

} // namespace

TFileListBox::TFileListBox(TControlParent& parent)
    : TWinControl(parent), directory_(CurrentDirectory()) {
    SetBounds(0, 0, 145, 97);
}

void TFileListBox::HandleCreated() {
    ReadFileNames(HeldFolder::Open(directory_));
}

void TFileListBox::ApplyFilePath(const HeldFolder& folder) {
    Handle();
    Result<std::wstring> finalPath = folder.FinalPath();
    if (!finalPath) throw EInOutError(finalPath.Error());
    const std::wstring& path = *finalPath;
    if (!SetCurrentDirectoryW(path.c_str())) throw EInOutError(GetLastError());
    if (SameText(path, directory_)) return;
    directory_ = path;
    ReadFileNames(folder);
}

bool TFileListBox::Accepts(DWORD attributes) const {
    auto has = [this](TFileType type) { return (fileType_ & unsigned(type)) != 0; };
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !has(TFileType::Directory)) return false;
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !has(TFileType::Hidden)) return false;
    if ((attributes & FILE_ATTRIBUTE_SYSTEM) && !has(TFileType::System)) return false;
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !has(TFileType::ReadOnly)) return false;
    constexpr DWORD kSpecial = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY |
                               FILE_ATTRIBUTE_ARCHIVE;
    return (attributes & kSpecial) || has(TFileType::Normal);
}

void TFileListBox::ReadFileNames(const HeldFolder& folder) {
    std::vector<ListItem> items;
    WaitCursor wait;
    for (auto& entry : folder.List()) {
        if (!Accepts(entry.attributes)) continue;
        std::string text = Narrow(entry.name);
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) text = Format("[%s]", text.c_str());
        items.push_back({std::move(text), std::move(entry)});
        if (items.size() == 101) wait.Start();
    }
    // Sorted here rather than by the list box: one sort instead of an insertion per entry.
    SortByText(items);
    HWND list = Handle();
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    SendMessageA(list, LB_INITSTORAGE, items.size(), items.size() * 16);
    entries_.clear();
    entries_.reserve(items.size());
    for (auto& item : items) {
        SendMessageA(list, LB_ADDSTRING, 0, LPARAM(item.text.c_str()));
        entries_.push_back(std::move(item.entry));
    }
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

const FolderEntry& TFileListBox::Entry(int index) const {
    if (index < 0 || size_t(index) >= entries_.size())
        throw EStringListError(Format("Listenindex überschreitet das Maximum (%d)", index));
    return entries_[size_t(index)];
}

const std::wstring& TFileListBox::FileName(int index) const {
    return Entry(index).name;
}

DWORD TFileListBox::Attributes(int index) const {
    return Entry(index).attributes;
}

void TFileListBox::DefineProperties(PropertyTable& t) {
    TWinControl::DefineProperties(t);
    t.Add(
        "FileType",
        [this](const PropertyValue& v) { fileType_ = ReadFlags(kFileTypes, v, "FileType"); },
        [this] { return FlagsValue(kFileTypes, fileType_); },
        [] { return FlagsValue(kFileTypes, unsigned(TFileType::Normal)); });
    t.Add(
        "ItemHeight",
        [this](const PropertyValue& v) { itemHeight_ = int(AsInteger(v, "ItemHeight")); },
        [this] { return PropertyValue(itemHeight_); }, [] { return PropertyValue(16); });
}

} // namespace vcl
