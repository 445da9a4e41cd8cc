#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Contents(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

}  // namespace

// The last buffered bytes that do not reach the disk fail the save; the old
// file stays and no temporary file is left beside it.
TEST(FileStreams, ACommitWhoseLastBytesFailKeepsTheOldFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("lines.txt").toStdString();
    WriteTextLines(path, {"old"});
    const std::vector<std::string> lines(200, std::string(60, 'x'));
    {
        TFileSizeLimit limit(1000);
        EXPECT_THROW(WriteTextLines(path, lines), EWriteError);
    }
    EXPECT_EQ(Contents(path), "old\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    WriteTextLines(path, lines);
    EXPECT_EQ(Contents(path).size(), 200u * 62u);
}
