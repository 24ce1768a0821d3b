/*
 * Runs the removal's windowless pass in dry mode and gives it a sink for what it finds. The sink
 * writes to the log first and then to the console, in the form that the options choose; items come
 * in through Line, the result through ExitCode. The pass's return value goes back to the caller
 * unchanged.
 */
#include "DryRun.h"

#include "Unattended.h"

#include "vcl/platform/Console.h"
#include "vcl/platform/Json.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

namespace {

// Each line goes to the console, as text or as JSON, and as text into the log.
class List : public ListLines {
public:
    List(vcl::TLogFile& log, bool json) : log_(log), json_(json) {}

    void Line(const ListItem& item) override {
        log_.Write(L"Liste: " + item.text);
        if (!json_) {
            console_.WriteLine(item.text);
            return;
        }
        // The kind and the reason go between the quotes as they are, so they must hold nothing
        // that JSON escapes; path and text pass through JsonString.
        std::string line = std::string("{\"kind\":\"") + item.kind + "\"";
        if (!item.subject.empty()) {
            bool valid;
            line += ",\"path\":" + vcl::JsonString(item.subject, &valid);
            // A Windows file name may hold unpaired surrogates, which UTF-8 cannot carry: the code
            // units in hex still tell exactly which path was meant.
            if (!valid) line += ",\"pathUtf16\":\"" + vcl::CodeUnitsHex(item.subject) + "\"";
        }
        if (item.reason) line += std::string(",\"reason\":\"") + item.reason + "\"";
        if (item.error) line += ",\"error\":" + vcl::Format("%lu", *item.error);
        console_.WriteUtf8Line(line +
                               ",\"text\":" + vcl::JsonString(vcl::PrintableLine(item.text)) + "}");
    }

    void ExitCode(int code) override {
        std::string text = vcl::Format("Exitcode %d", code);
        log_.Write("Liste: " + text);
        if (json_)
            console_.WriteUtf8Line("{\"kind\":\"exitCode\",\"code\":" + vcl::Format("%d", code) +
                                   ",\"text\":\"" + text + "\"}");
        else
            console_.WriteLine(vcl::Widen(text));
    }

private:
    vcl::TLogFile& log_;
    bool json_;
    vcl::ConsoleOutput console_;
};

} // namespace

int ListWhatARemovalWouldDo(const RunOptions& options, vcl::TLogFile& log, PassControls controls) {
    List list(log, options.json);
    list.Line({"title", {}, L"Torvel 98: was eine Deinstallation täte (nichts wird geändert)"});
    // Set on this function's own copy, whatever kind the caller passed in.
    controls.kind = RunKind::Dry;
    return RunWithoutWindow(options, log, controls, &list);
}
