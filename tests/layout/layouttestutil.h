#pragma once
// Shared helpers of the layout tests: text forms as one string, golden text
// files under data/ (SONAVIA_UPDATE_GOLDEN=1 rewrites them), binary round
// trips and a settings store of the test's own.
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "song/binarytestutil.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

inline std::string Joined(const Lines &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

inline ::testing::AssertionResult MatchesLayoutGolden(const Lines &lines, const std::string &name)
{
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/" + name;
    const std::string actual = Joined(lines);
    const char *update = std::getenv("SONAVIA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "missing golden file " << path << "\n" << actual;
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " differs; expected:\n" << expected.str() << "actual:\n" << actual;
}

// The layout of a file with a header of type 2: old strings, 16-bit
// integers, 6-byte reals, the version table of such headers.
inline TFileFormat OldLayout()
{
    TFileFormat format = TFileFormat::Of(2);
    format.HeaderType = 2;
    format.Versions = DefaultVersionTable2;
    return format;
}

// The current layout with integers of 2 bytes (the lists inside the
// records write only the current layout of their entries).
inline TFileFormat ShortIntegers()
{
    TFileFormat format;
    format.IntWidth = 2;
    return format;
}

// A fresh, empty settings store for the test; the program's comes back after it.
class FreshSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>(QDir::tempPath().toStdString() + "/layout-test-settings.cfd",
                                                     SettingsFileVersion);
    }
    void TearDown() override { SettingsFile = std::move(saved_); }
private:
    std::unique_ptr<TConfigFile> saved_;
};
