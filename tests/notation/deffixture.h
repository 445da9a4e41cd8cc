#pragma once
// A data folder of its own for each test of the definition files.
#include "foundation/textfile.h"
#include "notation/deffile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ClearDefinitionWarnings(); }
    std::string Folder() const { return dir_.path().toStdString() + "/"; }
    std::string PathOf(const std::string &name) const { return Folder() + name; }
    void Write(const std::string &name, const std::vector<std::string> &lines) const
    {
        WriteTextLines(PathOf(name), lines);
    }
    std::vector<std::string> Read(const std::string &name) const { return ReadTextLines(PathOf(name)); }
    // The warnings' line numbers, in order.
    static std::vector<int> WarnedLines()
    {
        std::vector<int> lines;
        for (const TDefinitionWarning &warning : DefinitionWarnings())
            lines.push_back(warning.Line);
        return lines;
    }

private:
    QTemporaryDir dir_;
};
