#include "DryRun.h"

#include "Unattended.h"

#include "vcl/platform/Console.h"

namespace {

// Each line goes to the console and into the log.
class List : public ListLines {
public:
    explicit List(vcl::TLogFile& log) : log_(log) {}

    void Line(const std::wstring& text) override {
        console_.WriteLine(text);
        log_.Write(L"Liste: " + text);
    }

private:
    vcl::TLogFile& log_;
    vcl::ConsoleOutput console_;
};

} // namespace

int ListWhatARemovalWouldDo(const RunOptions& options, vcl::TLogFile& log, PassControls controls) {
    List list(log);
    list.Line(L"Torvel 98: was eine Deinstallation täte (nichts wird geändert)");
    controls.kind = RunKind::Dry;
    return RunWithoutWindow(options, log, controls, &list);
}
