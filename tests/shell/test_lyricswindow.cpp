// The lyrics text tool in the running program: popsong.kar opened from the
// File menu through the import dialog, the score view's text button, lines
// typed into the window's memo and taken over, syllables placed by clicks
// on the staff as verse-1 lyrics of the clicked part, one step each; the
// window's undo takes them back to the saved bytes and the song's redo
// brings them again; another edit on top leaves nothing to take back; the
// memo's text files through the real file dialog.
#include "shellfixture.h"

#include "modaldriver.h"

#include "controls/buttons/speedbttn.h"
#include "controls/buttons/toolbttn.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/globaloperations.h"
#include "engine/scoreline.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoretexttool.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/counters.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

namespace {

// Works the score view's lyrics window through mouse and key events, then checks the outcome in
// the song's data, its undo store and the files written. OpenPopSong has to run first, because the
// accessors dereference what they look up without a check; TextTool() also needs PressTextButton
// to have brought up the window. BarsWithParts and BarPoint find places on page one in page units,
// ClickBar turns such a place into a mouse click, and VerseOne reads back what the clicks stored.
// Song states are compared as whole byte strings, so a change outside the lyrics would show too.
class LyricsWindow : public ShellTest {
protected:
    void OpenPopSong()
    {
        Start();
        // The window state is cleared before the resize, since a maximised window need not take
        // the size asked for.
        window_->setWindowState(Qt::WindowNoState);
        window_->resize(1250, 850);
        window_->show();
        QTRY_VERIFY(window_->Ready());
        QDir().mkpath(Home("Music"));
        const std::string kar = FromQString(Home("Music/pop.kar"));
        // The song opened is a copy under the test's home folder, so the test data stay untouched.
        QFile::copy(ToQString(ScoresData("popsong.kar")), ToQString(kar));
        // The driver must exist before the menu item is triggered: the dialogs run modally inside
        // trigger(), and their answers have to be waiting by then, in the order in which the
        // dialogs come up.
        TModalDriver driver({ChooseFile(kar), ImportMidi()});
        window_->Action("LadenMenu")->trigger();
        ASSERT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
        ASSERT_NE(window_->SongWindow(), nullptr);
        QTest::mouseClick(window_->Button("ShowScoreButton"), Qt::LeftButton);
        ASSERT_NE(EditorForm().PageEditor(), nullptr);
    }
    TSongForm &Window() { return *dynamic_cast<TSongForm *>(window_->SongWindow()); }
    TScoreEditorForm &EditorForm() { return *ScoreFormOf(Window().View())->EditorForm(); }
    TScoreEditor &Editor() { return *EditorForm().PageEditor(); }
    TScoreTextToolDlg &TextTool() { return *EditorForm().TextTool(); }
    // The text buttons are cells of one widget, so a button is pressed by clicking the middle of
    // its cell.
    void PressTextButton(int n)
    {
        TC2_MultiToolBttn *strip = EditorForm().ToolBoxes().Bttns_Text;
        // Buttons count from 1, row by row. With three columns, button 5 gives column 4 % 3 = 1
        // and row 4 / 3 = 1, the middle cell of the second row.
        const int column = (n - 1) % strip->nColl(), row = (n - 1) / strip->nColl();
        QTest::mouseClick(strip, Qt::LeftButton, {},
                          QPoint(column * strip->CellWidth() + strip->CellWidth() / 2,
                                 row * strip->CellHeight() + strip->CellHeight() / 2));
    }
    // The staff bars of the first page whose track has a part there, each
    // as its line, staff and bar index.
    struct TStaffBar {
        int Line, Staff, Bar;
    };
    // Searches only the top staff of each line, in reading order, and stops at the wanted number.
    // Page one may hold fewer, so callers check the size before they index the result.
    std::vector<TStaffBar> BarsWithParts(int wanted)
    {
        TScoreEditor &e = Editor();
        // The page is laid out before its lines are counted and read.
        e.LayOutThroughPage(1);
        std::vector<TStaffBar> found;
        for (int line = 0; line < e.Pages()->LineCount(1) && int(found.size()) < wanted; ++line) {
            const TPageLineObject &l = e.Pages()->Line(1, line);
            for (int bar = 1; bar < l.Bars->Count() && int(found.size()) < wanted; ++bar) {
                const QPoint at = BarPoint(line, 0, bar);
                // The editor's own hit test decides, so a bar found here is one that a click will
                // reach. Hit() is read only after LocateStaffAt has succeeded, and a negative
                // PartStart rules the bar out.
                if (e.LocateStaffAt(1, at.x(), at.y()) && e.Hit().Staff == 0 && e.Hit().PartStart >= 0)
                    found.push_back({line, 0, bar});
            }
        }
        return found;
    }
    // The middle of the bar on the staff, in page units.
    QPoint BarPoint(int line, int staff, int bar)
    {
        TScoreEditor &e = Editor();
        const TScorePages::TLineBox box = e.Pages()->LineBox(1, line);
        const TPageLineObject &l = e.Pages()->Line(1, line);
        const TBarInfoObject &b = *l.Bars->Bar(bar);
        const TPageLineTrackObject &s = *l.Staff(staff);
        const double ns = e.Pages()->NoteSize();
        const double left = b.X + b.Lead + b.LeadExtra;
        // The middle is taken of the space after the bar's lead, not of the whole bar. With X 10,
        // Lead 2, LeadExtra 1 and TotalWidth 23, left is 13, the bar ends at 33 and the middle is
        // 23, which is then scaled by the note size and moved by the box's corner.
        return QPoint(int(box.Left + (left + 0.5 * (b.X + b.TotalWidth - left)) * ns),
                      int(box.Top + (s.yOffset + s.yFirst + 20) * ns));
    }
    // A click on the bar as the user makes it: scrolled into view first.
    void ClickBar(const TStaffBar &at)
    {
        TScoreEditor &e = Editor();
        const QPoint p = BarPoint(at.Line, at.Staff, at.Bar);
        e.SetScrollX(e.Strip().StripLeft(0) + int(p.x() * e.Zoom()));
        e.SetScrollY(4 + int(p.y() * e.Zoom()));
        // Asked for after both scroll calls, so that the point belongs to the position in which
        // the click is made.
        const QPoint view = e.ViewPointOf(1, p.x(), p.y());
        QTest::mousePress(&e, Qt::LeftButton, {}, view);
        QTest::mouseRelease(&e, Qt::LeftButton, {}, view);
    }
    // The verse-1 lyrics of the track, as (song tick, text).
    std::vector<std::pair<int32_t, std::string>> VerseOne(TTapeSong &song, int32_t track)
    {
        std::vector<std::pair<int32_t, std::string>> lyrics;
        const TTrackHeader *header = song.Track(track);
        // A track without a header gives an empty list, because the loop condition tests the
        // pointer before it is used.
        for (int i = 0; header && i < header->Parts->Count(); ++i) {
            const TPart &part = *header->Parts->Part(i);
            // Ticks inside a part count from the part's start: a lyric at tick 480 of a part
            // starting at 1920 is listed at 2400.
            for (const TStrCounter *e : *part.Lyrics)
                if (e->GetSuffixCode() == 1)
                    lyrics.emplace_back(part.PartStart + e->Tick, e->GetText());
        }
        return lyrics;
    }
    // The window selects the syllable to be placed next in the memo, so the selection tells how
    // far the placing has come.
    QString Selected() { return TextTool().TextMemo->textCursor().selectedText(); }
};

}  // namespace

TEST_F(LyricsWindow, SyllablesPlacedByClicksAreStepsTheWindowTakesBackToTheSavedBytes)
{
    OpenPopSong();
    TTapeSong &song = *session_->OwnSong(Window().Song());
    Editor().SetZoom(0.5);
    const std::vector<TStaffBar> bars = BarsWithParts(3);
    ASSERT_EQ(bars.size(), 3u);
    const QPoint first = BarPoint(bars[0].Line, 0, bars[0].Bar);
    ASSERT_TRUE(Editor().LocateStaffAt(1, first.x(), first.y()));
    // VerseOne reads this one track, so the counts below rely on all three bars, each on staff 0,
    // belonging to it.
    const int32_t track = Editor().Hit().Track;

    PressTextButton(2);
    ASSERT_NE(EditorForm().TextTool(), nullptr);
    EXPECT_TRUE(TextTool().isVisible());
    EXPECT_EQ(TextTool().Caption(), "Lyrics 1");
    EXPECT_FALSE(TextTool().UndoLyricsBtn->isEnabled());
    QPlainTextEdit &memo = *TextTool().TextMemo;
    memo.setFocus();
    QTest::keyClicks(&memo, "Hel-lo");
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "world");
    QTest::mouseClick(TextTool().TakeTextBtn, Qt::LeftButton);
    EXPECT_EQ(Selected(), "Hel-");

    // Recorded after the text is taken over and before the first click, so the comparison at the
    // end covers the placements alone.
    const std::string saved = SongState(song);
    // The song may bring lyrics and undo steps of its own, so both are counted from what is there
    // now.
    const std::vector<std::pair<int32_t, std::string>> before = VerseOne(song, track);
    const int steps = song.UndoStore.UndoList().Count();
    // The two typed lines make three syllables: a hyphen stays with its syllable, and the end of a
    // word, at a line end too, is stored as a blank.
    const char *syllables[] = {"Hel-", "lo ", "world "};
    // The empty last entry means that no selection is checked once the text is used up.
    const QString next[] = {"lo", "world", QString()};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ClickBar(bars[size_t(i)]);
        EXPECT_EQ(song.UndoStore.UndoList().Count(), steps + i + 1);
        const auto lyrics = VerseOne(song, track);
        ASSERT_EQ(lyrics.size(), before.size() + size_t(i) + 1);
        EXPECT_TRUE(std::any_of(lyrics.begin(), lyrics.end(), [&](const auto &l) { return l.second == syllables[i]; }));
        EXPECT_TRUE(TextTool().UndoLyricsBtn->isEnabled());
        if (!next[i].isEmpty())
            EXPECT_EQ(Selected().trimmed(), next[i]);
    }
    const std::string placed = SongState(song);

    // Back, the last syllable first, each a step of the song's.
    for (int i = 2; i >= 0; --i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(TextTool().UndoLyricsBtn->isEnabled());
        QTest::mouseClick(TextTool().UndoLyricsBtn, Qt::LeftButton);
        // With three placed the list holds steps + 3; the first press (i = 2) leaves steps + 2 and
        // selects "world" again, ready to be placed anew.
        EXPECT_EQ(song.UndoStore.UndoList().Count(), steps + i);
        EXPECT_EQ(Selected(), i == 0 ? "Hel-" : (i == 1 ? "lo" : "world"));
    }
    EXPECT_EQ(SongState(song), saved);
    EXPECT_FALSE(TextTool().UndoLyricsBtn->isEnabled());
    // The song's redo brings the placements again.
    for (int i = 0; i < 3; ++i)
        Window().UndoRedo(false);
    // UndoRedo(false) is the redo, called once for each of the three placements.
    EXPECT_EQ(SongState(song), placed);
}

TEST_F(LyricsWindow, AnotherEditOnTopLeavesNoSyllableToTakeBack)
{
    OpenPopSong();
    TTapeSong &song = *session_->OwnSong(Window().Song());
    Editor().SetZoom(0.5);
    const std::vector<TStaffBar> bars = BarsWithParts(2);
    ASSERT_EQ(bars.size(), 2u);
    PressTextButton(2);
    ASSERT_NE(EditorForm().TextTool(), nullptr);
    TextTool().TextMemo->setPlainText("one two three");
    QTest::mouseClick(TextTool().TakeTextBtn, Qt::LeftButton);
    ClickBar(bars[0]);
    ASSERT_TRUE(TextTool().UndoLyricsBtn->isEnabled());
    // A karaoke text put in by another way: the newest step is no syllable's.
    {
        auto entry = TStrCounter::CreateText(0, "other", 0, 0, false);
        // This step goes through the song's edit classes and past the window, which must notice by
        // itself that the newest step is not its own.
        TSongEdit edit(song, 13223);
        edit.Take(DoKaraokeEdit(song, 1, *entry, nullptr, nullptr));
        edit.Commit();
    }
    EXPECT_FALSE(TextTool().UndoLyricsBtn->isEnabled());
    const std::string after = SongState(song);
    // The button is clicked although it is off, to show that the click leaves the song's bytes
    // alone.
    QTest::mouseClick(TextTool().UndoLyricsBtn, Qt::LeftButton);
    EXPECT_EQ(SongState(song), after);
    // The next placement can be taken back again.
    ClickBar(bars[1]);
    EXPECT_TRUE(TextTool().UndoLyricsBtn->isEnabled());
    QTest::mouseClick(TextTool().UndoLyricsBtn, Qt::LeftButton);
    EXPECT_EQ(SongState(song), after);
    // The foreign step is the newest again, so the button goes off, although the first syllable
    // still lies beneath it.
    EXPECT_FALSE(TextTool().UndoLyricsBtn->isEnabled());
}

TEST_F(LyricsWindow, TheMemoIsLoadedAndSavedThroughTheFileDialog)
{
    OpenPopSong();
    PressTextButton(2);
    ASSERT_NE(EditorForm().TextTool(), nullptr);
    QPlainTextEdit &memo = *TextTool().TextMemo;
    const std::string file = FromQString(Home("lyrics.txt"));
    {
        // The inner block closes the file, so its bytes are written out before the dialog loads
        // it.
        QFile f(ToQString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One line end of each kind. The last one only closes the third line: the memo gets no
        // empty fourth.
        f.write("first line\r\nsecond\rthird\n");
    }
    struct TFolderCase {
        const char *Name;
        std::string Setting;
    };
    // The chosen file is given by its full path, so loading has to work whatever start folder is
    // stored.
    for (const TFolderCase &c : {TFolderCase{"none", ""}, TFolderCase{"the open dialog's marker", "..."},
                                 TFolderCase{"a folder gone", FromQString(Home("gone"))}}) {
        SCOPED_TRACE(c.Name);
        SettingsFile->SetString(sidTrackFileFolder, c.Setting);
        // The old text shows that loading replaces the memo's content and does not add to it.
        memo.setPlainText("old");
        {
            TModalDriver driver({ChooseFile(file)});
            QTest::mouseClick(TextTool().LoadTxtBtn, Qt::LeftButton);
            EXPECT_TRUE(driver.Done());
        }
        EXPECT_EQ(memo.toPlainText(), "first line\nsecond\nthird");
        EXPECT_TRUE(TextTool().isVisible());
        EXPECT_EQ(SettingsFile->GetString(sidTrackFileFolder, "?"), c.Setting);   // never changed
    }
    // Cancelled: the memo as it was, the window shown again.
    memo.setPlainText("kept");
    {
        TModalDriver driver({CancelDialog()});
        QTest::mouseClick(TextTool().LoadTxtBtn, Qt::LeftButton);
    }
    EXPECT_EQ(memo.toPlainText(), "kept");
    EXPECT_TRUE(TextTool().isVisible());
    // Saved: the code page with CR LF after every line.
    memo.setPlainText(QString::fromUtf8("gr\xC3\xBC\xC3\x9F" "e\nzwei"));
    const std::string out = FromQString(Home("out.txt"));
    {
        TModalDriver driver({ChooseFile(out)});
        QTest::mouseClick(TextTool().SaveTxtBtn, Qt::LeftButton);
    }
    // The two letters take two bytes each in UTF-8 (C3 BC, C3 9F) and one each here (FC, DF).
    // "zwei" has no line end in the memo but gets one in the file. The literals are split before
    // the "e", which would otherwise be read as another hex digit.
    EXPECT_EQ(ReadFileBytes(out), std::string("gr\xFC\xDF" "e\r\nzwei\r\n"));
    EXPECT_TRUE(TextTool().isVisible());
}
