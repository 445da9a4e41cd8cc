#pragma once
// Shared helpers of the layout tests: text forms against golden files,
// binary layouts and a settings store of the test's own.
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "song/binarytestutil.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>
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

// The lines against a golden text file under data/.
inline ::testing::AssertionResult MatchesLayoutGolden(const Lines &lines, const std::string &name)
{
    return MatchesGoldenText(Joined(lines), std::string(SONAVIA_TEST_DATA) + "/" + name);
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
