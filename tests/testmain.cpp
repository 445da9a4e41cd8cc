#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lists the skipped tests with their reasons after the run, one line each,
// so that a run that passes still tells what it did not test.
class SkipReport : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &test) override
    {
        Current = std::string(test.test_suite_name()) + "." + test.name();
    }

    void OnTestEnd(const ::testing::TestInfo &) override { Current = "(outside a test)"; }

    // Runs under gtest's own lock: it may not ask the unit test anything.
    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (!result.skipped())
            return;
        std::string reason = result.message() ? result.message() : "";
        for (char &c : reason)
            if (c == '\n')
                c = ' ';
        Skips.push_back(Current + ": " + (reason.empty() ? "no reason given" : reason));
    }

    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        for (const std::string &skip : Skips)
            std::printf("SKIPPED %s\n", skip.c_str());
        std::fflush(stdout);
    }

private:
    std::string Current = "(outside a test)";
    std::vector<std::string> Skips;
};

} // namespace

// Tests run on Qt's offscreen platform; one application object serves them all.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipReport);
    return RUN_ALL_TESTS();
}
