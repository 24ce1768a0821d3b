// The tests' main: GoogleTest's own, except that a failure or a skip is printed without
// OutputDebugString. That call raises an exception, and under the emulated 32-bit Wine an
// exception raised in a process with more than one thread ends the process: the first skip would
// end the whole run.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Stands in for GoogleTest's result printer and owns it. Events go on to that printer unchanged,
// except for single results, which are printed here because the printer's own handling makes the
// call to avoid. An event that is not forwarded would silently vanish from the output, as the base
// class has empty defaults for some of them.
class PrinterWithoutDebugOutput : public testing::TestEventListener {
public:
    explicit PrinterWithoutDebugOutput(testing::TestEventListener* printer) : printer_(printer) {}

    void OnTestPartResult(const testing::TestPartResult& result) override {
        // Successes print nothing.
        if (result.type() == testing::TestPartResult::kSuccess) return;
        // A result without a known place has a null file name, which must not reach %s.
        std::printf("%s:%d: %s\n%s\n", result.file_name() ? result.file_name() : "unknown file",
                    result.line_number(), result.skipped() ? "Skipped" : "Failure",
                    result.message());
        // Gets the message out even if the process ends abruptly afterwards.
        std::fflush(stdout);
    }

    void OnTestProgramStart(const testing::UnitTest& u) override {
        printer_->OnTestProgramStart(u);
    }
    void OnTestIterationStart(const testing::UnitTest& u, int i) override {
        printer_->OnTestIterationStart(u, i);
    }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override {
        printer_->OnEnvironmentsSetUpStart(u);
    }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override {
        printer_->OnEnvironmentsSetUpEnd(u);
    }
    void OnTestSuiteStart(const testing::TestSuite& s) override { printer_->OnTestSuiteStart(s); }
    void OnTestCaseStart(const testing::TestCase& s) override { printer_->OnTestCaseStart(s); }
    void OnTestStart(const testing::TestInfo& t) override { printer_->OnTestStart(t); }
    void OnTestDisabled(const testing::TestInfo& t) override { printer_->OnTestDisabled(t); }
    void OnTestEnd(const testing::TestInfo& t) override { printer_->OnTestEnd(t); }
    void OnTestSuiteEnd(const testing::TestSuite& s) override { printer_->OnTestSuiteEnd(s); }
    void OnTestCaseEnd(const testing::TestCase& s) override { printer_->OnTestCaseEnd(s); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override {
        printer_->OnEnvironmentsTearDownStart(u);
    }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override {
        printer_->OnEnvironmentsTearDownEnd(u);
    }
    void OnTestIterationEnd(const testing::UnitTest& u, int i) override {
        printer_->OnTestIterationEnd(u, i);
    }
    void OnTestProgramEnd(const testing::UnitTest& u) override { printer_->OnTestProgramEnd(u); }

private:
    // The sole owner once the listeners have released the printer.
    std::unique_ptr<testing::TestEventListener> printer_;
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    // The default printer may be absent, and then nothing is replaced. Release takes it out of the
    // list without deleting it; left there, it would print each event a second time and be deleted
    // twice. Append hands the wrapper to the list, which deletes it.
    if (auto* printer = listeners.default_result_printer())
        listeners.Append(new PrinterWithoutDebugOutput(listeners.Release(printer)));
    return RUN_ALL_TESTS();
}
