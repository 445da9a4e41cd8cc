#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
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

// What lies at a path, links followed; a dangling link is a file a save replaces.
TEST(FileStreams, PathKindsFollowLinks)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    WriteTextLines(folder + "file.txt", {"x"});
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_EQ(symlink("sub", (folder + "to-sub").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.txt", (folder + "dangling").c_str()), 0);
    const struct {
        std::string path;
        TPathKind kind;
    } rows[] = {
        {"", TPathKind::Missing},
        {folder + "none.txt", TPathKind::Missing},
        {folder + "file.txt", TPathKind::File},
        {folder + "sub", TPathKind::Folder},
        {folder + "to-sub", TPathKind::Folder},
        {folder + "dangling", TPathKind::File},
    };
    for (const auto &row : rows)
        EXPECT_EQ(PathKind(row.path), row.kind) << row.path;
}

// A save through a link replaces the file the link names, relative or
// absolute, even one that does not exist yet; the link stays a link and the
// replaced file keeps its permissions.
TEST(FileStreams, ASaveThroughALinkReplacesItsTarget)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    ASSERT_TRUE(QDir(dir.path()).mkdir("songs"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("links"));
    WriteTextLines(folder + "songs/a.txt", {"old"});
    ASSERT_EQ(chmod((folder + "songs/a.txt").c_str(), 0640), 0);
    ASSERT_EQ(symlink("../songs/a.txt", (folder + "links/relative").c_str()), 0);
    ASSERT_EQ(symlink((folder + "songs/a.txt").c_str(), (folder + "links/absolute").c_str()), 0);
    ASSERT_EQ(symlink("../songs/b.txt", (folder + "links/new").c_str()), 0);

    WriteTextLines(folder + "links/relative", {"first"});
    EXPECT_EQ(Contents(folder + "songs/a.txt"), "first\r\n");
    WriteTextLines(folder + "links/absolute", {"second"});
    EXPECT_EQ(Contents(folder + "songs/a.txt"), "second\r\n");
    WriteTextLines(folder + "links/new", {"third"});
    EXPECT_EQ(Contents(folder + "songs/b.txt"), "third\r\n");

    for (const char *link : {"links/relative", "links/absolute", "links/new"})
        EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + link)).isSymLink()) << link;
    struct stat info {};
    ASSERT_EQ(stat((folder + "songs/a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path() + "/songs").entryList(QDir::Files).size(), 2);
}

// Reads of any size, single bytes among them, give the file's bytes in order
// across the blocks read ahead; a seek moves the position back or forward.
// The name holds a character above ASCII (in memory in the code page).
TEST(FileStreams, ReadsAndSeeksGiveTheFilesBytes)
{
    QTemporaryDir dir;
    const std::string name = dir.path().toStdString() + "/M\xFCller.bin";
    std::vector<uint8_t> bytes(200000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    {
        TFileStream out(name, TFileStream::Create);
        out.Write(bytes.data(), bytes.size());
        out.Commit();
    }
    ASSERT_TRUE(QFileInfo::exists(dir.path() + QString::fromUtf8("/M\u00fcller.bin")));

    TFileStream in(name, TFileStream::OpenRead);
    EXPECT_EQ(in.Size(), int64_t(bytes.size()));
    // Room for more than is left: the last read asks for more than the file holds.
    std::vector<uint8_t> got(bytes.size() + 1000);
    size_t at = 0;
    for (const size_t n : {size_t(1), size_t(7), size_t(65530), size_t(1), size_t(100000), size_t(3)}) {
        ASSERT_EQ(in.Read(got.data() + at, n), n);
        at += n;
        EXPECT_EQ(in.Position(), int64_t(at));
    }
    EXPECT_EQ(in.Read(got.data() + at, 1000 + bytes.size() - at), bytes.size() - at);
    got.resize(bytes.size());
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(in.Read(got.data(), 10), 0u);

    for (const int64_t position : {int64_t(70000), int64_t(5), int64_t(199999)}) {
        in.Seek(position);
        uint8_t one = 0;
        ASSERT_EQ(in.Read(&one, 1), 1u);
        EXPECT_EQ(one, bytes[size_t(position)]);
        EXPECT_EQ(in.Position(), position + 1);
    }
    EXPECT_THROW(in.Seek(-1), EReadError);
}
