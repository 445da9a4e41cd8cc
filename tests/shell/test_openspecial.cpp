// The main window's open path given a pipe, a device or a folder: it says
// what the path is, opens nothing and does not wait on the pipe.
#include "shellfixture.h"

#include "document/files/songlist.h"

#include <QTest>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

TEST_F(ShellTest, OpeningAPipeADeviceOrAFolderSaysWhatItIs)
{
    Start();
    const std::string folder = dir_.path().toStdString() + "/";
    ASSERT_EQ(mkfifo((folder + "pipe.tsn").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (folder + "zero.mid").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "dir.tsn").c_str(), 0755), 0);
    const struct {
        const char *Name;
        const char *Says;
    } rows[] = {
        {"pipe.tsn", "is a named pipe (FIFO)"},
        {"zero.mid", "is a device"},
        {"dir.tsn", "is a folder"},
        {"none.tsn", "no such file"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        TBoxAnswers boxes({1});
        EXPECT_FALSE(window_->OpenFile(folder + row.Name));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Shown().empty(); }, 5000));
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].find(row.Says), std::string::npos) << boxes.Shown()[0];
    }
    EXPECT_EQ(session_->Songs().Count(), 0);
}
