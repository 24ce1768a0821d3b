#include "LogFile.h"

#include "AccessList.h"
#include "SysUtils.h"
#include "Text.h"

namespace vcl {

namespace {

// One plain file on a volume, reached by no link and named nowhere else: appending to a file
// that a link or a second name leads to would change someone else's file.
unsigned long CheckPlainFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    wchar_t name[8];
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        GetFinalPathNameByHandleW(file, name, 8, FILE_NAME_NORMALIZED) == 0)
        return ERROR_BAD_FILE_TYPE;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return ERROR_BAD_FILE_TYPE;
    if (info.nNumberOfLinks != 1) return ERROR_BAD_FILE_TYPE;
    return 0;
}

std::string LocalTime() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return Format("%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
}

} // namespace

TLogFile::TLogFile(const HeldFolder& folder, std::wstring_view name, Creation creation) {
    // Append access cannot truncate or overwrite; others may read and log as well.
    Result<UniqueFile> opened = folder.OpenForAppending(name, creation);
    if (!opened) {
        error_ = opened.Error();
        return;
    }
    file_ = std::move(*opened);
    if (unsigned long refused = CheckPlainFile(file_.get())) {
        error_ = refused;
        file_.reset();
    }
}

bool TLogFile::OnlyAdministratorsMayChange() const {
    return file_ && OnlyAdministratorsMayChangeFile(file_.get(), Change::Any);
}

void TLogFile::Write(std::string_view text) {
    if (file_) Write(std::wstring_view(Widen(text)));
}

void TLogFile::Write(std::wstring_view text) {
    if (!file_) return;
    std::string line = LocalTime() + " " + WideToUtf8(PrintableLine(text)) + "\r\n";
    // One write a line: each lands whole at the end, also with another run logging at once.
    DWORD written = 0;
    WriteFile(file_.get(), line.data(), DWORD(line.size()), &written, nullptr);
}

} // namespace vcl
