// The song text window: the text built from the karaoke and chord lists,
// and the window reached from the karaoke lane's button, switching the
// chord lines, saving the text as a CR LF file in the program's code page,
// cancelled or refused.
#include "globalctrlfixture.h"
#include "modaldriver.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/speedbttn.h"
#include "foundation/codepage.h"
#include "sequencer/globalpanel/songtext.h"
#include "song/events/textcolls.h"

#include <QFile>
#include <QPlainTextEdit>

namespace songtextwindow_tests {

using TTexts = std::vector<std::pair<int32_t, std::string>>;

// Makes a song called "Song", fills its karaoke list and chord list straight from tick and text
// pairs, and returns what SongTextLines builds from it. The song's name comes back as the first
// line with an empty line below it, so the expected results start with these two.
std::vector<std::string> Built(const TTexts &syllables, const TTexts &chords, bool withChords)
{
    TTapeSong song("Song");
    for (const auto &[tick, text] : syllables)
        song.KaraokeList.AddText(tick, 0, text, false);
    for (const auto &[tick, text] : chords)
        song.ChordList.AddText(tick, 0, text, false);
    return SongTextLines(song, withChords);
}

TEST(SongText, LinesWithoutChordsBreakAtLineBreaksAndPast79Characters)
{
    EXPECT_EQ(Built({}, {}, false), (std::vector<std::string>{"Song", ""}));
    // The syllable "\r" only ends the line: it adds no text of its own, and "world" starts the
    // next line.
    EXPECT_EQ(Built({{0, "Hel"}, {10, "lo"}, {20, "\r"}, {30, "world"}}, {}, false),
              (std::vector<std::string>{"Song", "", "Hello", "world"}));
    // A line feed that starts a syllable, as karaoke files mark new lines, ends the line.
    EXPECT_EQ(Built({{0, "one"}, {10, "\n two"}}, {}, false), (std::vector<std::string>{"Song", "", "one", " two"}));
    // Twenty syllables of five characters. After fifteen the line holds 75, so the sixteenth still
    // joins it and makes 80. Only then is the line past 79 and broken, and the last four syllables
    // make a line of 20.
    TTexts many;
    for (int i = 0; i < 20; ++i)
        many.emplace_back(i * 10, "abcde");
    std::string full;
    for (int i = 0; i < 16; ++i)
        full += "abcde";
    EXPECT_EQ(Built(many, {}, false), (std::vector<std::string>{"Song", "", full, "abcdeabcdeabcdeabcde"}));
}

TEST(SongText, ChordLinesStandAboveTheirLyricLines)
{
    struct Case {
        const char *name;
        TTexts syllables, chords;
        std::vector<std::string> expected;
    };
    // One space, the C and 78 spaces are 80 characters, so the G starts at column 80, counted from
    // 0, however late its tick is.
    const std::string far = " C" + std::string(78, ' ') + "G";
    // In the proportion case tick 150 lies halfway between the syllables at 100 (column 4) and 200
    // (column 8), so the G stands at column 6. With chords on, a lyric line keeps its chord line
    // even when that is empty, which is why a break at the start gives three empty strings before
    // "la".
    const Case cases[] = {
        {"no karaoke: the chords alone are kept", {}, {{0, "C"}, {96, "G"}}, {" C G"}},
        {"a chord at a syllable's tick follows it", {{0, "la"}}, {{0, "C"}}, {" C", "la"}},
        {"a line break at the start", {{0, "\r"}, {10, "la"}}, {}, {"", "", "", "la"}},
        {"a chord placed in proportion",
         {{0, "aaaa"}, {100, "bbbb"}, {200, "cccc"}},
         {{0, "C"}, {150, "G"}},
         {" C    G", "aaaabbbbcccc"}},
        {"a chord after the last syllable pads to 80 at most",
         {{0, "aaaa"}, {10, "bbbb"}},
         {{0, "C"}, {1000, "G"}},
         {far, "aaaabbbb"}},
        {"a line feed in a syllable", {{0, "one"}, {10, "\ntwo"}}, {{0, "C"}, {10, "G"}}, {" C", "one", " G", "two"}},
        {"chord names shown with flats and sharps", {{0, "la"}}, {{0, "B%"}, {5, "F$"}}, {" Bb F#", "la"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The table lists only what follows the title and its empty line, so these two are put in
        // front here.
        std::vector<std::string> expected{"Song", ""};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Built(c.syllables, c.chords, true), expected);
    }
}

class SongTextWindow : public GlobalCtrlTest {
protected:
    void SetUp() override
    {
        GlobalCtrlTest::SetUp();
        OpenPanel(glKaraoke, "popsong.kar");
        // A failed ASSERT inside a called helper returns from that helper only. Without this check
        // the set-up would go on and use a panel that may not be there.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(panel->SaveTextBttn->isEnabled());
        QTest::mouseClick(panel->SaveTextBttn, Qt::LeftButton);
        tool = panel->TextTool();
        ASSERT_NE(tool, nullptr);
    }
    // The bytes a saved file must hold. The last line ends in CR LF too, so the file does not stop
    // at bare text.
    std::string Expected(bool withChords)
    {
        std::string bytes;
        for (const std::string &line : SongTextLines(*song, withChords))
            bytes += line + "\r\n";
        return bytes;
    }
    // Fetched from the panel, not owned here. The panel gives null once the window is closed, so
    // this pointer must not be used after a click on CloseBtn.
    TSongTextWindow *tool = nullptr;
};

TEST_F(SongTextWindow, TheButtonShowsTheTextAndTheChordButtonSwitchesChordLines)
{
    EXPECT_TRUE(tool->isVisible());
    // Chord lines are on when the window opens, so the single click below switches them off.
    EXPECT_EQ(tool->Lines(), SongTextLines(*song, true));
    QTest::mouseClick(tool->WriteChordsBttn, Qt::LeftButton);
    EXPECT_FALSE(tool->WithChords());
    EXPECT_EQ(tool->Lines(), SongTextLines(*song, false));
    QTest::mouseClick(tool->CloseBtn, Qt::LeftButton);
    EXPECT_EQ(panel->TextTool(), nullptr);
}

TEST_F(SongTextWindow, SavingWritesTheLinesWithCrLfAndCancelWritesNothing)
{
    const std::string path = FromQString(Home("song.txt"));
    {
        // The cancelled round has its own block, so its driver is gone before the second driver is
        // set up for the same button.
        TModalDriver driver({CancelDialog()});
        QTest::mouseClick(tool->SaveTxtBtn, Qt::LeftButton);
        EXPECT_TRUE(driver.Done());
        EXPECT_FALSE(QFile::exists(ToQString(path)));
    }
    TModalDriver driver({ChooseFile(path)});
    QTest::mouseClick(tool->SaveTxtBtn, Qt::LeftButton);
    ASSERT_TRUE(driver.Done());
    // The chord button was not touched, so the file must hold the text with chord lines.
    EXPECT_EQ(ReadFileBytes(path), Expected(true));
}

TEST_F(SongTextWindow, ACharacterTheCodePageLacksIsNamedAndNothingIsWritten)
{
    // Written as the lyrics files are: the code page cannot hold a Cyrillic letter.
    tool->TextMemo->setPlainText(QStringLiteral("Song\n\nla la \u0416uk"));
    const std::string path = FromQString(Home("refused.txt"));
    TBoxAnswers answers({1});
    TModalDriver driver({ChooseFile(path)});
    QTest::mouseClick(tool->SaveTxtBtn, Qt::LeftButton);
    EXPECT_TRUE(driver.Done());
    // An ASSERT, because the next line reads the first entry, which must exist. The message has to
    // name the character by its code point.
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_NE(answers.Shown()[0].find("U+0416"), std::string::npos) << answers.Shown()[0];
    EXPECT_FALSE(QFile::exists(ToQString(path)));
}

TEST_F(SongTextWindow, AnUnwritableFolderIsReportedAndWritesNothing)
{
    // A folder nobody may write into, root neither, that holds only folders
    // (the file dialog reads no file of it to tell its type).
    const std::string path = "/sys/sonavia-song.txt";
    // One box is expected, and it gets its answer here. The file dialog itself is completed
    // normally: the refusal comes after the path is chosen.
    TBoxAnswers answers({1});
    TModalDriver driver({ChooseFile(path)});
    QTest::mouseClick(tool->SaveTxtBtn, Qt::LeftButton);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(answers.Shown().size(), 1u);
    EXPECT_FALSE(QFile::exists(ToQString(path)));
}

}  // namespace songtextwindow_tests
