/*
 * Checks the comparison of text and pictures with stored files, and the environment variable that
 * makes that comparison write the files instead. Each test makes its files in a temporary
 * directory of its own, so nothing stored with the tests is touched. The variable belongs to the
 * whole process, so the tests set it through a scope object that restores it at the end. That way
 * a run started with the switch on still tests the comparing path. The wording of failures is
 * checked as well as the result.
 */
#include "support/golden.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The update switch for the scope, given back afterwards.
class UpdateSwitch {
public:
    // The old value is read in the initializer list, before the body changes the variable. A
    // variable that was not set gives a null array, which tells the destructor to remove it again
    // rather than set it to nothing.
    explicit UpdateSwitch(const char *value) : before_(qgetenv("SONAVIA_UPDATE_GOLDEN"))
    {
        if (value)
            qputenv("SONAVIA_UPDATE_GOLDEN", value);
        else
            qunsetenv("SONAVIA_UPDATE_GOLDEN");
    }
    ~UpdateSwitch()
    {
        if (before_.isNull())
            qunsetenv("SONAVIA_UPDATE_GOLDEN");
        else
            qputenv("SONAVIA_UPDATE_GOLDEN", before_);
    }
    // A copy would restore the variable a second time, perhaps over a value set by a later scope.
    UpdateSwitch(const UpdateSwitch &) = delete;
    UpdateSwitch &operator=(const UpdateSwitch &) = delete;

private:
    QByteArray before_;
};

// Opened without the text flag, so "\r\n" reaches the disk unchanged. The file is closed on return
// and can be read at once. A failed open ends only this function, not the calling test.
void Put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

std::string Message(const ::testing::AssertionResult &result)
{
    return result.message();
}

QImage Grey(int width, int height, int level)
{
    // The format has an alpha channel, so a test can make a single pixel transparent. qRgb fills
    // with full opacity.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgb(level, level, level));
    return image;
}

}  // namespace

TEST(GoldenFiles, TextsMatchLineByLineWhateverTheLineEnds)
{
    const UpdateSwitch off(nullptr);
    QTemporaryDir dir;
    const std::string path = dir.filePath("expected.txt").toStdString();
    Put(dir.filePath("expected.txt"), "a\r\nb\r\nc\r\n");
    EXPECT_TRUE(MatchesGoldenText("a\nb\nc\n", path));

    const ::testing::AssertionResult changed = MatchesGoldenText("a\nB\nc\n", path);
    EXPECT_FALSE(changed);
    EXPECT_NE(Message(changed).find("from line 2 (expected 3 lines, got 3)"), std::string::npos) << Message(changed);
    EXPECT_NE(Message(changed).find("expected 2: b\n"), std::string::npos) << Message(changed);
    EXPECT_NE(Message(changed).find("actual   2: B\n"), std::string::npos) << Message(changed);
    EXPECT_EQ(Message(changed).find(": c"), std::string::npos) << "the common end is not shown";

    const ::testing::AssertionResult inserted = MatchesGoldenText("a\nb\nx\nc\n", path);
    EXPECT_NE(Message(inserted).find("from line 3 (expected 3 lines, got 4)"), std::string::npos) << Message(inserted);
    EXPECT_NE(Message(inserted).find("actual   3: x\n"), std::string::npos) << Message(inserted);
}

TEST(GoldenFiles, AMissingFileFailsUnlessTheSwitchWritesIt)
{
    QTemporaryDir dir;
    // The folder "data" does not exist yet, so the writing run has to create it as well.
    const std::string path = dir.filePath("data/new.txt").toStdString();
    {
        const UpdateSwitch off(nullptr);
        const ::testing::AssertionResult missing = MatchesGoldenText("line\n", path);
        EXPECT_FALSE(missing);
        EXPECT_NE(Message(missing).find("is missing"), std::string::npos) << Message(missing);
        EXPECT_NE(Message(missing).find("SONAVIA_UPDATE_GOLDEN=1"), std::string::npos) << Message(missing);
    }
    {
        const UpdateSwitch on("1");
        EXPECT_TRUE(UpdatingGoldenFiles());
        EXPECT_TRUE(MatchesGoldenText("line\n", path));
        EXPECT_TRUE(MatchesGoldenImage(Grey(4, 3, 100), dir.filePath("data/new.png").toStdString()));
    }
    // The value "0" counts as off although the variable is set. The files written in the block
    // above must exist by now, so this part has to come last.
    const UpdateSwitch zero("0");
    EXPECT_FALSE(UpdatingGoldenFiles());
    EXPECT_TRUE(MatchesGoldenText("line\n", path));
    EXPECT_FALSE(MatchesGoldenText("other\n", path));
    EXPECT_TRUE(MatchesGoldenImage(Grey(4, 3, 100), dir.filePath("data/new.png").toStdString()));
}

TEST(GoldenFiles, PicturesMayDifferWithinTheTolerance)
{
    const UpdateSwitch off(nullptr);
    QTemporaryDir dir;
    const std::string path = dir.filePath("expected.png").toStdString();
    ASSERT_TRUE(Grey(10, 8, 100).save(QString::fromStdString(path)));

    EXPECT_TRUE(MatchesGoldenImage(Grey(10, 8, 100), path));
    QImage shaded = Grey(10, 8, 100);
    // Red is 20 away from the stored 100, which the default tolerance accepts.
    shaded.setPixel(2, 2, qRgb(120, 100, 100));   // antialiasing
    EXPECT_TRUE(MatchesGoldenImage(shaded, path));

    QImage marked = Grey(10, 8, 100);
    marked.setPixel(3, 4, qRgb(0, 100, 100));
    // The colour is unchanged and only alpha drops to 0, so transparency is compared too. The
    // differing pixels 3,4 and 6,5 span 6 - 3 + 1 = 4 columns and 5 - 4 + 1 = 2 rows.
    marked.setPixel(6, 5, qRgba(100, 100, 100, 0));
    const ::testing::AssertionResult differs = MatchesGoldenImage(marked, path);
    EXPECT_FALSE(differs);
    EXPECT_NE(Message(differs).find("2 pixels differ"), std::string::npos) << Message(differs);
    EXPECT_NE(Message(differs).find("area x 3, y 4, 4 x 2"), std::string::npos) << Message(differs);
    // No 8-bit channel can differ by more than 255, so any picture of equal size passes here.
    EXPECT_TRUE(MatchesGoldenImage(marked, path, 255));

    const ::testing::AssertionResult resized = MatchesGoldenImage(Grey(10, 9, 100), path);
    EXPECT_FALSE(resized);
    EXPECT_NE(Message(resized).find("10 x 9"), std::string::npos) << Message(resized);
}
