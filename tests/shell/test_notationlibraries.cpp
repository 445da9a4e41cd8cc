// The notation libraries over program sessions in a home folder of the
// test's own: loaded at the start, a changed free-text preset written at the
// end and found by the next session, a damaged file named to the user with
// the rest of the library at its defaults.
#include "shellfixture.h"

#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "notation/freetext.h"
#include "notation/libraries.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

void WriteNotationFile(const std::string &path, const std::string &text)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), qint64(text.size()));
}

std::vector<std::string> PresetNames(const TNotationLibraries &libraries)
{
    std::vector<std::string> names;
    for (int i = 0; libraries.FreeTexts && i < libraries.FreeTexts->Count(); ++i)
        names.push_back(libraries.FreeTexts->Preset(i)->Name);
    return names;
}

} // namespace

TEST_F(ShellTest, APresetWrittenInOneSessionIsThereInTheNext)
{
    Start(false);
    EXPECT_EQ(session_->Notation().FreeTexts, nullptr);
    session_->LoadNotationLibraries();
    TNotationLibraries libraries = session_->Notation();
    ASSERT_NE(libraries.FreeTexts, nullptr);
    ASSERT_NE(libraries.NoteMaps, nullptr);
    EXPECT_TRUE(session_->NotationNotices().empty());
    // A first start: the file made, the one preset of a new list.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(DataFolder + FreeTrackTextFileName)));
    EXPECT_EQ(PresetNames(libraries), (std::vector<std::string>{"Fine"}));
    // The tool boxes add a preset and mark the list changed.
    auto preset = std::make_unique<TFreeTextObject>("Coda");
    preset->FontSize = 14;
    libraries.FreeTexts->Add(std::move(preset));
    FreeTextPresetsModified = true;
    End();
    Start(false);
    session_->LoadNotationLibraries();
    ASSERT_EQ(PresetNames(session_->Notation()), (std::vector<std::string>{"Fine", "Coda"}));
    EXPECT_EQ(session_->Notation().FreeTexts->Preset(1)->FontSize, 14);
    // Nothing changed: the end writes nothing.
    WriteNotationFile(DataFolder + FreeTrackTextFileName, "[Segno]\n");
    session_->EndNotationLibraries();
    EXPECT_EQ(session_->Notation().FreeTexts, nullptr);
    EXPECT_EQ(ReadFileBytes(DataFolder + FreeTrackTextFileName), "[Segno]\n");
}

// Each damaged file is named with the line and the reason; what it could
// not give keeps its defaults and the file stays as it was.
TEST_F(ShellTest, ADamagedNotationFileIsNamedAndTheDefaultsServe)
{
    Start(false);
    End();
    QDir().mkpath(Home(".local/share/sonavia"));
    const std::string folder = FromQString(Home(".local/share/sonavia")) + "/";
    const std::string damaged = "[Bold]\nFontSize=big\nFontColor=255\n";
    WriteNotationFile(folder + FreeTrackTextFileName, damaged);
    Start();
    ASSERT_EQ(DataFolder, folder);
    TBoxAnswers answers({1});
    window_->show();
    QTRY_VERIFY(window_->Ready());
    ASSERT_EQ(session_->NotationNotices().size(), 1u);
    const std::string &notice = session_->NotationNotices()[0];
    EXPECT_NE(notice.find(FreeTrackTextFileName + std::string(", line 2: ")), std::string::npos) << notice;
    const TNotationLibraries libraries = session_->Notation();
    ASSERT_EQ(PresetNames(libraries), (std::vector<std::string>{"Bold"}));
    EXPECT_EQ(libraries.FreeTexts->Preset(0)->FontSize, 20.0);
    EXPECT_EQ(libraries.FreeTexts->Preset(0)->FontColor, 255);
    // The user is told once, at the start.
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_NE(answers.Shown()[0].find("line 2"), std::string::npos) << answers.Shown()[0];
    ASSERT_TRUE(CloseWindow());
    End();
    EXPECT_EQ(ReadFileBytes(folder + FreeTrackTextFileName), damaged);
}
