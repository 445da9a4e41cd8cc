// What the test programs' mains share: the offscreen platform and the run
// with its report of skipped tests.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testrun {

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

// Tests run on Qt's offscreen platform unless the environment names another;
// call before the application object is made.
inline void useOffscreenPlatform()
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs every test (after the application object is made).
inline int runAllTests(int &argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipReport);
    return RUN_ALL_TESTS();
}

} // namespace testrun
