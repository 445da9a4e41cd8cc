/*
 * Exercises the folder search and the file operations on real files in temporary folders. The
 * search tests share a fixture that builds the same small tree before each test and compares
 * results as paths relative to its root, in the order found. The operation tests create their own
 * files, call one function with an operation code, and check both the returned code and what is on
 * disk afterwards.
 */
#include "foundation/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

// Creates the parent folders first, because opening a file for writing does not make them. A
// failed ASSERT leaves just this helper, so the calling test goes on.
void Touch(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened and an empty file give the same result, so the tests compare with
// contents that are not empty.
QByteArray Content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// root/.hidden.tsn, a.TSN, b.tsn, c.mid, sub.tsn/x.tsn, sub.tsn/y.txt, zz/deep.tsn
class FolderTree : public ::testing::Test {
protected:
    // A failed ASSERT directly in SetUp keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {".hidden.tsn", "a.TSN", "b.tsn", "c.mid", "sub.tsn/x.tsn", "sub.tsn/y.txt",
                                 "zz/deep.tsn"})
            Touch(dir.filePath(name));
        root = dir.path().toStdString();
    }

    // Cuts the root off each path, which leaves a leading slash, and keeps the order of the
    // search, so comparing with a list checks the order too.
    std::vector<std::pair<std::string, bool>> Find(const std::string &mask, bool recurse, bool withFolders,
                                                   bool foldersWithoutMask)
    {
        std::vector<TFolderEntry> list;
        FindFilesInFolder(list, root, mask, recurse, withFolders, foldersWithoutMask);
        std::vector<std::pair<std::string, bool>> result;
        for (const TFolderEntry &entry : list)
            result.emplace_back(entry.Path.substr(root.size()), entry.IsFolder);
        return result;
    }

    // Deletes the tree when the fixture is destroyed, after each test.
    QTemporaryDir dir;
    std::string root;
};

using Found = std::vector<std::pair<std::string, bool>>;

} // namespace

// The upper-case mask finds lower-case names, and hidden files are included. Folder zz does not
// match and is not listed, yet it is still searched for files.
TEST_F(FolderTree, RecursiveSearchAddsAMatchingFolderThenItsFilesBeforeTheNextEntry)
{
    const Found expected = {
        {"/.hidden.tsn", false}, {"/a.TSN", false},         {"/b.tsn", false},
        {"/sub.tsn", true},      {"/sub.tsn/x.tsn", false}, {"/zz/deep.tsn", false},
    };
    EXPECT_EQ(Find("*.TSN", true, true, false), expected);
}

// Without withFolders, sub.tsn is left out although its name fits the mask.
TEST_F(FolderTree, FlagsChooseFilesFoldersAndDepth)
{
    EXPECT_EQ(Find("*.tsn", false, false, false),
              (Found{{"/.hidden.tsn", false}, {"/a.TSN", false}, {"/b.tsn", false}}));
    // With foldersWithoutMask both folders are listed although neither name fits "*.mid".
    EXPECT_EQ(Find("*.mid", false, true, true), (Found{{"/c.mid", false}, {"/sub.tsn", true}, {"/zz", true}}));
    EXPECT_EQ(Find("*.txt", true, false, false), (Found{{"/sub.tsn/y.txt", false}}));
    EXPECT_EQ(Find("?.mid", false, false, false), (Found{{"/c.mid", false}}));
}

TEST_F(FolderTree, TheListIsAppendedToAndAFolderSeparatorIsNotDoubled)
{
    std::vector<TFolderEntry> list = {{"kept", false}};
    ScanFolder(list, root + "/", "c.mid", false, false, false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Path, "kept");
    EXPECT_EQ(list[1].Path, root + "/c.mid");

    // An empty folder name finds nothing, even with the widest mask and all flags on.
    std::vector<TFolderEntry> none;
    FindFilesInFolder(none, "", "*", true, true, true);
    EXPECT_TRUE(none.empty());
}

// The link leads back to the root. The tree has five matching files, so a larger count would mean
// that they were found again below zz/loop.
TEST_F(FolderTree, ALinkBackToAParentIsNotWalkedAgain)
{
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("zz/loop")));
    const Found found = Find("*.tsn", true, false, false);
    EXPECT_EQ(found.size(), 5u);
}

// The steps build on one another: the copy made first is the file moved later, and the folder is
// deleted after it has been copied.
TEST(ShellFileOperation, MovesCopiesRenamesAndDeletes)
{
    QTemporaryDir dir;
    const auto path = [&](const char *name) { return dir.filePath(name); };
    const auto at = [&](const char *name) { return dir.filePath(name).toStdString(); };
    Touch(path("a.tsn"), "A");
    Touch(path("folder/inner/b.tsn"), "B");
    QDir().mkdir(path("target"));

    EXPECT_EQ(ShellFileOperation(foCopy, at("a.tsn"), at("copy.tsn"), 0), ShellOpOk);
    EXPECT_EQ(Content(path("copy.tsn")), "A");
    // An existing folder as target receives the source inside it under its own name, here
    // target/folder.
    EXPECT_EQ(ShellFileOperation(foCopy, at("folder"), at("target"), 0), ShellOpOk);
    EXPECT_EQ(Content(path("target/folder/inner/b.tsn")), "B");
    EXPECT_EQ(ShellFileOperation(foMove, at("copy.tsn"), at("target"), 0), ShellOpOk);
    EXPECT_TRUE(QFile::exists(path("target/copy.tsn")));
    EXPECT_FALSE(QFile::exists(path("copy.tsn")));
    // Rename takes a bare name, not a path, and the file stays in its folder.
    EXPECT_EQ(ShellFileOperation(foRename, at("a.tsn"), "renamed.tsn", 0), ShellOpOk);
    EXPECT_EQ(Content(path("renamed.tsn")), "A");
    EXPECT_EQ(ShellFileOperation(foDelete, at("folder"), "", 0), ShellOpOk);
    EXPECT_FALSE(QFile::exists(path("folder")));
}

// Each refusal has its own code, and after the three clashes both files must still hold their old
// contents. An empty source counts as an unknown operation, not as a missing source.
TEST(ShellFileOperation, RefusesWithoutDamage)
{
    QTemporaryDir dir;
    const auto at = [&](const char *name) { return dir.filePath(name).toStdString(); };
    Touch(dir.filePath("a.tsn"), "A");
    Touch(dir.filePath("b.tsn"), "B");
    Touch(dir.filePath("f/x"), "X");

    EXPECT_EQ(ShellFileOperation(foCopy, at("a.tsn"), at("b.tsn"), 0), ShellOpTargetExists);
    EXPECT_EQ(ShellFileOperation(foMove, at("a.tsn"), at("b.tsn"), 0), ShellOpTargetExists);
    EXPECT_EQ(ShellFileOperation(foRename, at("a.tsn"), "b.tsn", 0), ShellOpTargetExists);
    EXPECT_EQ(Content(dir.filePath("b.tsn")), "B");
    EXPECT_EQ(Content(dir.filePath("a.tsn")), "A");
    EXPECT_EQ(ShellFileOperation(foCopy, at("missing"), at("c.tsn"), 0), ShellOpNoSource);
    EXPECT_EQ(ShellFileOperation(9, at("a.tsn"), at("c.tsn"), 0), ShellOpUnknown);
    EXPECT_EQ(ShellFileOperation(foDelete, "", "", 0), ShellOpUnknown);
    // Copying a folder into itself would keep meeting its own output, so it has to fail before
    // f/sub is created.
    EXPECT_EQ(ShellFileOperation(foCopy, at("f"), at("f/sub"), 0), ShellOpFailed);
    EXPECT_FALSE(QFile::exists(dir.filePath("f/sub")));
}

TEST(ShellFileOperation, DeleteWithUndoMovesToTheTrash)
{
    QTemporaryDir dir;
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    // Sends the trash to the temporary folder, so the test leaves the user's own trash alone.
    qputenv("XDG_DATA_HOME", dir.filePath("share").toUtf8());
    Touch(dir.filePath("doomed.tsn"));
    const int32_t result = ShellFileOperation(foDelete, dir.filePath("doomed.tsn").toStdString(), "", fofAllowUndo);
    // A null value means that the variable was not set, so it is removed again instead of being
    // left as empty text.
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);
    EXPECT_EQ(result, ShellOpOk);
    EXPECT_FALSE(QFile::exists(dir.filePath("doomed.tsn")));
    EXPECT_TRUE(QFile::exists(dir.filePath("share/Trash/files/doomed.tsn")));
}
