// The lyrics text tool on a real song: the memo's places against the text
// the editor splits, the hand-over and auto insert from the caret, the text
// buttons and the window each opens, the accordion's Shift keys, the
// splitter, Escape and the memo kept between two windows, the verse and
// karaoke items by what the song holds, and the lyrics text files.
#include "mousefixture.h"
#include "scoreformfixture.h"

#include "desktoppalettes.h"

#include "controls/edits/combobox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/toolbttn.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/events/textoperations.h"
#include "editing/undoapply.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/lyricsmemo.h"
#include "scoreeditor/forms/scoretexttool.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/textcolls.h"
#include "support/golden.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Opens a score form and drives its lyrics window the way a user would. The window exists only
// after a text button has been pressed, so tests check TextTool() for null before they call
// Window() or Memo().
struct TLyricsForm : editortest::TShownScoreForm {
    using TShownScoreForm::TShownScoreForm;
    TScoreToolBoxes &Tools() { return Form().ToolBoxes(); }
    // A text button pressed where the strip shows it.
    void PressTextButton(int n)
    {
        // Buttons count from 1 and fill the strip row by row, and the click lands in the middle of
        // the cell. With four columns, button 6 has index 5, which gives column 1 and row 1.
        TC2_MultiToolBttn *strip = Tools().Bttns_Text;
        const int column = (n - 1) % strip->nColl(), row = (n - 1) / strip->nColl();
        QTest::mouseClick(strip, Qt::LeftButton, {},
                          QPoint(column * strip->CellWidth() + strip->CellWidth() / 2,
                                 row * strip->CellHeight() + strip->CellHeight() / 2));
    }
    // Both accessors ask the form again on each call and dereference the result unchecked. A
    // reference taken earlier belongs to that one window and must not be used after the window is
    // closed.
    TScoreTextToolDlg &Window() { return *Form().TextTool(); }
    QPlainTextEdit &Memo() { return *Form().TextTool()->TextMemo; }
    // A negative caret means the end of the text. Places count a line break as one character, as
    // the memo does.
    void SetMemo(const QString &text, int caret)
    {
        Memo().setPlainText(text);
        // textCursor() returns a copy, so the moved cursor has to be set back before the memo's
        // caret changes.
        QTextCursor cursor = Memo().textCursor();
        cursor.setPosition(caret < 0 ? int(text.size()) : caret);
        Memo().setTextCursor(cursor);
    }
};

// Swaps the global settings and language files for the length of one test. Forms are locals of the
// test body, so they are built after SetUp and destroyed before TearDown, and whatever they read
// or store goes to the temporary files.
class LyricsTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = std::move(SettingsFile);
        // The file lies in a new temporary folder and is not loaded, so each test starts without
        // stored settings such as the splitter place or the window place.
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        savedLanguage_ = std::move(LanguageFile);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        // The tests compare captions and message texts with fixed strings or with Translate, so
        // the language must be loaded before a form is built.
        LanguageFile->Load();
    }
    void TearDown() override
    {
        // The moves destroy the test's own files and put the old ones back. The temporary folder
        // is a member and is removed only after this.
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    static TTapeSong &Bach()
    {
        // Imported once and shared by the tests that leave the song unedited. A test that puts
        // steps into the undo store imports its own copy, or its changes would show up in later
        // tests.
        static std::unique_ptr<TTapeSong> bach = editortest::ImportSong("bach_846.mid");
        return *bach;
    }
    QTemporaryDir dir_;

private:
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
};

}  // namespace

// Checks TMemoText in both directions: a caret place in the memo to an offset in the joined text,
// and back. Only the number of blanks that stand for a line break makes the two differ.
TEST(LyricsMemoText, MemoPlacesAndTextOffsetsMapBothWays)
{
    // In the memo the first line ends at place 5, the empty line is place 6 and "ef-gh" starts at
    // 7. With two blanks per line the empty line starts at offset 5 + 2 = 7 and "ef-gh" at 7 + 2 =
    // 9, so each line break passed adds one to the difference.
    const QStringList lines = {"ab cd", "", "ef-gh"};
    struct TCase {
        int Blanks;
        std::string Text;
        std::vector<std::pair<int, int32_t>> Places;   // memo place, text offset
    };
    const TCase cases[] = {
        // A line break is one memo character; the text puts two blanks after every line.
        {2, "ab cd    ef-gh  ", {{0, 0}, {3, 3}, {5, 5}, {6, 7}, {7, 9}, {10, 12}, {12, 14}}},
        // One blank: the places agree.
        {1, "ab cd  ef-gh ", {{0, 0}, {3, 3}, {5, 5}, {6, 6}, {7, 7}, {10, 10}, {12, 12}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Blanks);
        const TMemoText text(lines, c.Blanks);
        EXPECT_EQ(text.Text(), c.Text);
        for (const auto &[memo, offset] : c.Places) {
            EXPECT_EQ(text.TextPosition(memo), offset) << memo;
            EXPECT_EQ(text.MemoPosition(offset), memo) << offset;
        }
        // The blanks after a line are its end in the memo; past the memo: the text's end.
        if (c.Blanks == 2)
            EXPECT_EQ(text.MemoPosition(6), 5);
        // The end includes the blanks after the last line. With two blanks, place 99 gives 16,
        // while the memo's real end, place 12, gives 14.
        EXPECT_EQ(text.TextPosition(99), int32_t(c.Text.size()));
    }
    // An empty memo has no lines at all, not one empty line, whereas a line break at the end does
    // open a further empty line.
    EXPECT_EQ(MemoLines(QString()), QStringList());
    EXPECT_EQ(MemoLines("a\n"), (QStringList{"a", ""}));
}

// Take and auto insert both look up the syllable that holds the caret and hand it to the editor as
// the current lyric. A syllable keeps its hyphen or one blank at its end, even where the memo has
// a line break or nothing more.
TEST_F(LyricsTool, HandOverAndAutoInsertStartAtTheSyllableUnderTheCaret)
{
    TLyricsForm form(Bach());
    form.PressTextButton(2);
    ASSERT_NE(form.Form().TextTool(), nullptr);
    TScoreEditorBase &e = *form.Form().ActiveEditor();
    const QString memo = "la-la la\nsing on\nend of it";
    struct TCase {
        const char *Name;
        QString Memo;
        int Caret;   // -1 the end
        bool Take;
        std::string Current;
        QString Selected;   // after a take; auto insert selects nothing
    };
    // The second line starts at place 9 and the third at 17. Caret 22 therefore stands between the
    // letters of "of", and caret 15 between those of "on". In the last case the two line breaks
    // are places 3 and 4, so caret 7 is inside "two".
    const TCase cases[] = {
        {"caret at the end: from the first", memo, -1, true, "la-", "la-"},
        {"caret inside the first line", memo, 4, true, "la ", "la "},
        {"caret on the third line", memo, 22, true, "of ", "of "},
        {"auto insert on the third line", memo, 22, false, "of ", ""},
        {"auto insert on the second line", memo, 15, false, "on ", ""},
        {"a blank line between", "one\n\ntwo three", 7, true, "two ", "two "},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Setting the text anew also drops the selection left by the case before, so an empty
        // selection after auto insert is the button's own result.
        form.SetMemo(c.Memo, c.Caret);
        QTest::mouseClick(c.Take ? form.Window().TakeTextBtn : form.Window().AutoInsertBtn, Qt::LeftButton);
        EXPECT_EQ(e.CurrentLyric(), c.Current);
        EXPECT_EQ(form.Memo().textCursor().selectedText(), c.Selected);
        if (c.Take)
            EXPECT_EQ(e.ScreenWorkMode(), swm_TextMode);
    }
    // An empty memo hands nothing over.
    form.SetMemo(QString(), 0);
    QTest::mouseClick(form.Window().TakeTextBtn, Qt::LeftButton);
    QTest::mouseClick(form.Window().AutoInsertBtn, Qt::LeftButton);
    // The editor still holds the syllable of the last case above, so this value changes if the
    // cases are reordered.
    EXPECT_EQ(e.CurrentLyric(), "two ");
}

// The window is pressed from kind to kind without being closed, so each case also checks that the
// caption, both kinds and the auto insert button are switched over from the case before.
TEST_F(LyricsTool, EachTextButtonOpensTheWindowForItsKind)
{
    TLyricsForm form(Bach());
    TScoreEditorBase &e = *form.Form().ActiveEditor();
    struct TCase {
        int Button;
        std::string Caption;
        int WindowKind;
        uint8_t EditorKind;
        bool AutoInsert;
    };
    const TCase cases[] = {
        {1, "KaraokeText", 1, tkKaraoke, true}, {2, "Lyrics 1", 2, tkLyric1, true},
        {4, "Lyrics 3", 2, tkLyric1 + 2, true}, {6, "Lyrics 5", 2, tkLyric1 + 4, true},
        {8, "Chords", 3, tkChords, false},      {3, "Lyrics 2", 2, tkLyric1 + 1, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Button);
        form.PressTextButton(c.Button);
        ASSERT_NE(form.Form().TextTool(), nullptr);
        EXPECT_TRUE(form.Window().isVisible());
        EXPECT_EQ(form.Window().Caption(), c.Caption);
        EXPECT_EQ(form.Window().TextKind(), c.WindowKind);
        EXPECT_EQ(e.TextKind(), c.EditorKind);
        EXPECT_EQ(e.ScreenWorkMode(), swm_TextMode);
        EXPECT_EQ(form.Window().AutoInsertBtn->isEnabled(), c.AutoInsert);
        EXPECT_TRUE(form.Window().AutoInsertBtn->isVisible());
    }
    // One window at a time.
    EXPECT_EQ(form.Form().findChildren<TScoreTextToolDlg *>().size(), 1);
    // The free text waits for its dialog: its button takes no press.
    form.PressTextButton(7);
    // Button 3 was the last case, so the editor must still be on the second lyric line.
    EXPECT_EQ(e.TextKind(), tkLyric1 + 1);
}

TEST_F(LyricsTool, AccordionTextTakesTheShiftedCharacterOfTheKeysPlace)
{
    struct TCase {
        int Key;
        uint32_t ScanCode;
        char Typed;
    };
    // With scan code 0 the key value decides. With any other scan code in these cases the place
    // decides, so Key_3 gives '*' by itself but nothing together with scan code 38. A result of 0
    // means that no character is put in place of the typed one.
    const TCase cases[] = {
        {Qt::Key_3, 0, '*'},      {Qt::Key_1, 0, '!'},       {Qt::Key_9, 0, ')'},
        {Qt::Key_Comma, 0, ';'},  {Qt::Key_Minus, 0, '_'},   {Qt::Key_Period, 0, ':'},
        {Qt::Key_A, 0, 0},        {Qt::Key_0, 0, 0},
        // By place: the key left of "4" on any layout, whatever it types shifted.
        {Qt::Key_NumberSign, 12, '*'}, {Qt::Key_section, 11, '"'}, {Qt::Key_3, 38, 0},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(AccordionShiftedChar(c.Key, c.ScanCode), c.Typed) << c.Key << " " << c.ScanCode;

    TLyricsForm form(Bach());
    form.PressTextButton(2);
    ASSERT_NE(form.Form().TextTool(), nullptr);
    TScoreTextToolDlg &w = form.Window();
    // The same two keys are sent under both kinds. Only kind 4 turns Shift and 3 into '*'; under
    // kind 2 the simulated key's own text, a plain 3, reaches the memo. The unshifted A passes
    // unchanged in both.
    for (const int kind : {4, 2}) {
        SCOPED_TRACE(kind);
        w.SetTextKind("KaraokeText", "Arial", nullptr, kind);
        form.SetMemo(QString(), 0);
        w.TextMemo->setFocus();
        QTest::keyClick(w.TextMemo, Qt::Key_3, Qt::ShiftModifier);
        QTest::keyClick(w.TextMemo, Qt::Key_A);
        EXPECT_EQ(w.TextMemo->toPlainText(), kind == 4 ? "*a" : "3a");
    }
    // The harmonica font's code 231 stands for the dollar sign.
    w.SetTextKind("KaraokeText", "Vanto6 Harmonika", nullptr, 1);
    form.SetMemo(QString(), 0);
    QTest::keyClick(w.TextMemo, Qt::Key_X);
    // The event is built by hand so that it carries the character as its text: byte E7 is 231. The
    // x typed before it shows that other characters pass unchanged under this font.
    QKeyEvent cedilla(QEvent::KeyPress, Qt::Key_Ccedilla, Qt::NoModifier, ToQString("\xE7"));
    QApplication::sendEvent(w.TextMemo, &cedilla);
    EXPECT_EQ(w.TextMemo->toPlainText(), "x$");
}

TEST_F(LyricsTool, SplitterEscapeAndTheMemoKeptBetweenWindows)
{
    TLyricsForm form(Bach());
    form.PressTextButton(2);
    ASSERT_NE(form.Form().TextTool(), nullptr);
    TScoreTextToolDlg &w = form.Window();
    // Nothing is stored in the new settings file yet, so the window falls back to its default
    // place.
    EXPECT_EQ(w.SplitterTop(), TScoreTextToolDlg::SplitterDefault);
    // Dragged far beyond either end, the splitter stops at 100 and 300.
    struct TCase {
        int Travel, Top;
    };
    // The drags build on each other: -500 stops at 100, 40 more gives 140, and 900 more stops at
    // 300. The last value is the one the reopened window must show at the end of the test.
    for (const TCase &c : {TCase{-500, 100}, TCase{40, 140}, TCase{900, 300}}) {
        SCOPED_TRACE(c.Travel);
        const QPoint grab(50, 2);
        QTest::mousePress(w.SplitterPanel, Qt::LeftButton, {}, grab);
        // A move event names no button of its own but lists the left one as held, which is how Qt
        // reports a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(0, c.Travel)), w.SplitterPanel->mapToGlobal(QPointF(grab)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.SplitterPanel, &move);
        QTest::mouseRelease(w.SplitterPanel, Qt::LeftButton, {}, grab + QPoint(0, c.Travel));
        EXPECT_EQ(w.SplitterTop(), c.Top);
        // The place is stored with the drag itself, not only when the window closes.
        EXPECT_EQ(SettingsFile->GetInteger(sidTextToolSplitter, 0), c.Top);
        // The splitter place fixes the whole layout. At 140 the memo ends at 139, the buttons
        // start at 146, and the window is as high as 146 plus a button and 2 more.
        EXPECT_EQ(w.TakeTextBtn->y(), c.Top + 6);
        EXPECT_EQ(w.TextMemo->y() + w.TextMemo->height(), c.Top - 1);
        EXPECT_EQ(w.height(), c.Top + 6 + w.TakeTextBtn->height() + 2);
    }
    // Escape hides the window; the next choice shows it again.
    form.SetMemo("kept text\nline two", -1);
    w.TextMemo->setFocus();
    QTest::keyClick(w.TextMemo, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    form.PressTextButton(3);
    // The same object comes back, since Escape only hides the window and does not close it.
    EXPECT_EQ(form.Form().TextTool(), &w);
    EXPECT_TRUE(w.isVisible());
    // Closed, the memo and the place are kept for the next window.
    w.move(120, 130);
    QTest::mouseClick(w.CloseTextEditorBttn, Qt::LeftButton);
    // Closing clears the form's pointer, unlike Escape. The reference w is not used past this
    // point; the lines below fetch the new window through the form.
    EXPECT_EQ(form.Form().TextTool(), nullptr);
    // The cast relies on the item kind passed to FindItem, which asks for a window entry only.
    const auto *place = static_cast<const TConfigWindow *>(SettingsFile->FindItem(sidTextToolWindow, TConfigWindow::ItemKind));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(QPoint(place->Left, place->Top), QPoint(120, 130));
    form.PressTextButton(2);
    ASSERT_NE(form.Form().TextTool(), nullptr);
    EXPECT_EQ(form.Memo().toPlainText(), "kept text\nline two");
    EXPECT_EQ(form.Window().SplitterTop(), 300);
}

TEST_F(LyricsTool, VerseAndKaraokeItemsFollowWhatTheSongHoldsAndReadingChangesNothing)
{
    std::unique_ptr<TTapeSong> pop = editortest::ImportSong("popsong.kar");
    // Without karaoke entries in the song the checks on the item and on the memo would have
    // nothing to show.
    ASSERT_GT(pop->KaraokeList.Count(), 0);
    TLyricsForm form(*pop);
    // A staff with a track: the text track follows the hit staff.
    TScoreEditorBase &e = *form.Form().ActiveEditor();
    form.PressTextButton(2);
    ASSERT_NE(form.Form().TextTool(), nullptr);
    TScoreTextToolDlg &w = form.Window();
    EXPECT_TRUE(w.KaraoketextMenu->isEnabled());
    // The song written out as text serves as a snapshot. Comparing it after the menu item shows
    // that building the memo text leaves the song's own entries alone.
    const std::string before = editortest::SongText(*pop);
    w.KaraoketextMenu->trigger();
    const QString karaoke = w.TextMemo->toPlainText();
    EXPECT_FALSE(karaoke.trimmed().isEmpty());
    EXPECT_EQ(editortest::SongText(*pop), before);   // the entries' places stay theirs
    // Verses by what the text track holds: the first staff's track.
    // The pointer over the first staff makes its track the text track.
    const QPoint staff = mousetest::ShowSpot(form.Editor(), {1, 0, 0, 1, 0.5, 4});
    // A plain hover with no button held is enough to make the editor look for the staff under the
    // pointer, and the form's text track follows that hit.
    QMouseEvent over(QEvent::MouseMove, QPointF(staff), form.Editor().mapToGlobal(QPointF(staff)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&form.Editor(), &over);
    ASSERT_TRUE(e.Hit().Found());
    const int32_t track = form.Form().TextTrack();
    EXPECT_EQ(track, e.Hit().Track);
    ASSERT_GE(track, 1);
    TTrackHeader &header = *pop->Track(track);
    // Verses count from 1 and the menu array from 0, so verse 3 is item 2.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(w.StropheMenus[size_t(n - 1)]->isEnabled(), header.Parts->HasLyricVerse(n)) << n;
    // Verse 3 must be missing at first, or the item enabled further down would not prove that it
    // followed the insertion.
    ASSERT_FALSE(header.Parts->HasLyricVerse(3));
    ASSERT_GT(header.Parts->Count(), 0);
    // A third verse put in: its item follows, and reading it changes nothing.
    {
        auto entry = TStrCounter::CreateText(0, "third ", 0, 0, false);
        // This places the text in verse 3. The item then has to become enabled without another
        // hover or button press.
        entry->SuffixCode = 3;
        TSongEdit edit(*pop, 13223);
        edit.AddAlways(DoPartTextEdit(*pop, 1, track, nullptr, *entry, 0));
        edit.Commit();
    }
    EXPECT_TRUE(w.StropheMenus[2]->isEnabled());
    // A new snapshot is needed here, because the inserted verse has changed the song since the
    // first one.
    const std::string withVerse = editortest::SongText(*pop);
    w.StropheMenus[2]->trigger();
    EXPECT_EQ(w.TextMemo->toPlainText(), "third ");
    EXPECT_EQ(editortest::SongText(*pop), withVerse);
}

// Checks reading with each kind of line end, both encodings, and the inputs that are refused. A
// refusal must name the file in its message.
TEST(LyricsFile, ReadsAnyLineEndAndRefusesWhatIsNoText)
{
    QTemporaryDir dir;
    struct TCase {
        const char *Name;
        QByteArray Bytes;
        bool Read;
        QStringList Lines;
    };
    // A line end closes its line and opens no further one, so "two" followed by CR LF gives no
    // empty line at the end. In the mixed case CR LF closes "one", the lone LF closes an empty
    // line and CR closes "two". Bytes that are not valid UTF-8, such as FC DF, are read in the
    // code page. The literals are split before "e" because a hex escape would take that letter as
    // another digit, and the NUL case gives its length because the text would otherwise end at the
    // NUL.
    const TCase cases[] = {
        {"CR LF", "one\r\ntwo\r\n", true, {"one", "two"}},
        {"LF", "one\ntwo", true, {"one", "two"}},
        {"CR", "one\rtwo\r", true, {"one", "two"}},
        {"mixed with a blank line", "one\r\n\ntwo\rthree", true, {"one", "", "two", "three"}},
        {"UTF-8", "gr\xC3\xBC\xC3\x9F" "e", true, {QString::fromUtf8("gr\xC3\xBC\xC3\x9F" "e")}},
        {"code page", "gr\xFC\xDF" "e", true, {QString::fromUtf8("gr\xC3\xBC\xC3\x9F" "e")}},
        {"empty", "", true, {}},
        {"NUL", QByteArray("a\0b", 3), false, {}},
        {"2 MB", QByteArray(2 << 20, 'a'), false, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath("lyrics.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Bytes);
        file.close();
        // The list starts filled so that a successful read has to replace it. The empty file shows
        // this: it counts as read and must leave no lines.
        QStringList lines = {"untouched"};
        std::string error;
        EXPECT_EQ(ReadLyricsFile(path.toStdString(), lines, error), c.Read);
        if (c.Read)
            EXPECT_EQ(lines, c.Lines);
        else
            EXPECT_NE(error.find("lyrics.txt"), std::string::npos) << error;
    }
    std::string error;
    QStringList lines;
    EXPECT_FALSE(ReadLyricsFile(dir.filePath("missing.txt").toStdString(), lines, error));
}

// Checks the bytes written and that a failed write leaves the earlier file as it was.
TEST(LyricsFile, WritesTheCodePageWithCrLfOrSaysWhatItCannot)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.txt").toStdString();
    std::string error;
    ASSERT_TRUE(WriteLyricsFile(path, {QString::fromUtf8("gr\xC3\xBC\xC3\x9F" "e"), "", "two"}, error)) << error;
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every line ends with CR LF, the last one too, and an empty line becomes a bare CR LF. The
    // two accented letters take one byte each.
    EXPECT_EQ(file.readAll(), QByteArray("gr\xFC\xDF" "e\r\n\r\ntwo\r\n"));
    file.close();
    // A character the code page lacks is named; the old file stays.
    EXPECT_FALSE(WriteLyricsFile(path, {"ok", QString::fromUtf8("\xD0\x91")}, error));
    EXPECT_NE(error.find("U+0411"), std::string::npos) << error;
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("gr\xFC\xDF" "e\r\n\r\ntwo\r\n"));
    file.close();
    // A place that cannot take the file (its folder is a file): said, never taken as done.
    EXPECT_FALSE(WriteLyricsFile(path + "/x.txt", {"a"}, error));
    EXPECT_NE(error.find("x.txt"), std::string::npos) << error;
}

// Compares the window with a stored text of its geometry and drawing. In picture mode it also
// renders the window to images, which are written out but not compared.
TEST_F(LyricsTool, TheWindowAsRecordedAndAsSeen)
{
    TLyricsForm form(Bach());
    form.PressTextButton(2);
    ASSERT_NE(form.Form().TextTool(), nullptr);
    TScoreTextToolDlg &w = form.Window();
    form.SetMemo("Hel-lo world,\nsing a-long", 0);
    QTest::mouseClick(w.TakeTextBtn, Qt::LeftButton);
    TRecording_Canvas canvas;
    // The notes go into the same recording as the drawing, so a moved, renamed or disabled control
    // shows up as a difference just as a changed stroke does.
    canvas.Note("size " + std::to_string(w.width()) + "x" + std::to_string(w.height()) + " caption '" + w.Caption() +
                "' memo at " + std::to_string(w.TextMemo->x()) + "," + std::to_string(w.TextMemo->y()) + " size " +
                std::to_string(w.TextMemo->width()) + "x" + std::to_string(w.TextMemo->height()));
    // The buttons are listed in the order findChildren returns them, so creating them in another
    // order also changes the recorded text.
    for (const TC2_SpeedBttn *b : w.findChildren<TC2_SpeedBttn *>())
        canvas.Note(b->objectName().toStdString() + " '" + b->Caption() + "' at " + std::to_string(b->x()) + "," +
                    std::to_string(b->y()) + " size " + std::to_string(b->width()) + "x" +
                    std::to_string(b->height()) + (b->isEnabled() ? "" : " disabled") +
                    (b->toolTip().isEmpty() ? "" : " hint '" + FromQString(b->toolTip()) + "'"));
    canvas.Note("font box at " + std::to_string(w.FontComboBox->x()) + " items " +
                std::to_string(w.FontComboBox->Items().size()) + " item " + std::to_string(w.FontComboBox->ItemIndex()));
    for (const QAction *item : w.FontPopupMenu->actions())
        canvas.Note("menu '" + FromQString(item->text()) + "'" + (item->isEnabled() ? "" : " disabled"));
    w.Paint(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/lyrics_window.txt"));
    if (editortest::WritingPictures())
        for (const bool dark : {false, true}) {
            // A desktop dark from the start: the windows are made in its palette.
            QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            TLyricsForm shown(Bach());
            shown.PressTextButton(2);
            ASSERT_NE(shown.Form().TextTool(), nullptr);
            shown.SetMemo("Hel-lo world,\nsing a-long", 0);
            QTest::mouseClick(shown.Window().TakeTextBtn, Qt::LeftButton);
            for (const int ratio : {1, 2}) {
                // The image has ratio times the pixels in each direction and is told so, which
                // keeps the window at its logical size and draws it finer at ratio 2.
                QImage picture(shown.Window().size() * ratio, QImage::Format_RGB32);
                picture.setDevicePixelRatio(ratio);
                shown.Window().render(&picture);
                editortest::WritePicture(picture, "lyrics_window_" + std::string(dark ? "dark" : "light") + "_" +
                                                      std::to_string(ratio));
            }
            // The palette belongs to the whole application, so it is set back to light after each
            // pass for the tests that follow.
            QApplication::setPalette(LightDesktopPalette());
        }
}

// Follows one chord from the memo into the score, through a change of spelling, and back by undo.
// The song is imported for this test alone because it is edited.
TEST_F(LyricsTool, ChordsPlacedFromTheMemoAndTheirSpellingChangedByButtonNineAreOneStepEach)
{
    std::unique_ptr<TTapeSong> song = editortest::ImportSong("bach_846.mid");
    TLyricsForm form(*song);
    TScoreEditor &e = form.Editor();
    e.SetZoom(0.5);
    form.PressTextButton(8);
    ASSERT_NE(form.Form().TextTool(), nullptr);
    form.SetMemo("C# F#", 0);
    QTest::mouseClick(form.Window().TakeTextBtn, Qt::LeftButton);
    ASSERT_EQ(e.CurrentLyric(), "C# ");
    // Taken after the hand-over and before the click, so the last undo must come back to exactly
    // this text.
    const std::string saved = editortest::SongText(*song);
    const int chords = song->ChordList.Count();
    const QPoint at = mousetest::ShowSpot(e, {1, 1, 0, 1, 0.3, 2});
    QTest::mousePress(&e, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&e, Qt::LeftButton, {}, at);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
    ASSERT_EQ(song->ChordList.Count(), chords + 1);
    const void *placedChord = nullptr;
    // The new entry's index is not known, so it is found by its text; rfind from position 0 tests
    // for a prefix. Its address is kept to pick out the chord's own drawing below.
    for (int i = 0; i < song->ChordList.Count(); ++i)
        if (song->ChordList.Entry(i)->GetText().rfind("C#", 0) == 0)
            placedChord = song->ChordList.Entry(i);
    ASSERT_NE(placedChord, nullptr);
    const std::string placed = editortest::SongText(*song);
    // Placing a chord moves on to the next one in the memo.
    EXPECT_EQ(e.CurrentLyric(), "F# ");
    // The chord marked by a click on its ink, then spelled the other way.
    e.SetWorkMode(swm_SelectMode);
    // The page is drawn into a recording to learn where the chord's ink lies. Each recorded
    // operation names the object it belongs to, and Show turns the page point into a point on the
    // screen.
    TRecording_Canvas page(TScoreEditorBase::LayoutDpi);
    e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return page; }, [](int) {});
    QRect chord;
    // A chord may be drawn in several operations, so their boxes are joined, leaving out those
    // without width. Right and Bottom lie just outside the box, while QRect's corner belongs to
    // it, hence the 1 taken off: a box from 10 to 20 ends at 19.
    for (const TRecordedOperation &op : page.Operations())
        if (op.Item.Kind == pkChordSymbol && op.Item.Object == placedChord && op.Box.Right > op.Box.Left)
            chord = chord.united(QRect(QPoint(op.Box.Left, op.Box.Top), QPoint(op.Box.Right - 1, op.Box.Bottom - 1)));
    ASSERT_FALSE(chord.isNull());
    QTest::mouseClick(&e, Qt::LeftButton, {}, mousetest::Show(e, 1, chord.center()));
    ASSERT_EQ(e.Selection().Count(), 1);
    // The click must have marked the chord text and nothing else, since button 9 is expected to
    // work on the selection.
    ASSERT_EQ(e.Selection().Marked(0)->Kind, mkChordText);
    form.PressTextButton(9);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 2);
    EXPECT_NE(editortest::SongText(*song), placed);
    EXPECT_EQ(form.Tools().Fields.MultiToolKind, rtkChordSpelling);
    // Button 9 acts at once and does not stay down, so the chord button remains the checked one.
    EXPECT_EQ(form.Tools().Bttns_Text->GetCheckedBttn(), 8);
    // Each undone alone: the placed chord, then the saved song.
    for (const std::string *expected : {&placed, &saved}) {
        TUndoBasisObject &step = *song->UndoStore.PopUndo();
        ApplyUndoRecord(step, *song, *song, true, {});
        EXPECT_EQ(editortest::SongText(*song), *expected);
    }
}

// While the line editor shows its working score, the lyric line buttons and the chord spelling
// button answer with a message and open no window.
TEST_F(LyricsTool, LyricLinesAndChordSpellingRefuseTheLineEditorsWorkingScore)
{
    editortest::UseMusicFonts();
    editortest::TFormWindowHost host(Bach());
    TScoreForm shown(nullptr, &host, 6);
    shown.resize(1000, 700);
    shown.show();
    shown.SetSong(&Bach(), false, true);
    TScoreEditorForm &form = *shown.EditorForm();
    ASSERT_NE(form.LineEditor(), nullptr);
    // The refusal depends on this state, so the test stops here if the form is not on the working
    // score.
    ASSERT_TRUE(form.UseWorkingScore());
    TC2_MultiToolBttn *strip = form.ToolBoxes().Bttns_Text;
    for (const int button : {2, 6, 9}) {
        SCOPED_TRACE(button);
        std::string text;
        // The click does not return until the message is closed, so the timer is set beforehand.
        // It fires inside the message's own event loop, copies the text and presses OK; without it
        // the test would hang.
        QTimer::singleShot(0, [&text] {
            ASSERT_TRUE(WOXMessageDlg);
            text = FromQString(WOXMessageDlg->Text1->text()) + FromQString(WOXMessageDlg->Text2->text());
            WOXMessageDlg->OKBtn->click();
        });
        const int column = (button - 1) % strip->nColl(), row = (button - 1) / strip->nColl();
        QTest::mouseClick(strip, Qt::LeftButton, {},
                          QPoint(column * strip->CellWidth() + strip->CellWidth() / 2,
                                 row * strip->CellHeight() + strip->CellHeight() / 2));
        EXPECT_EQ(text, Translate(12244, ".E."));
        EXPECT_EQ(form.TextTool(), nullptr);
    }
    // The karaoke text and the chords go on.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->CellWidth() / 2, strip->CellHeight() / 2));
    EXPECT_NE(form.TextTool(), nullptr);
}

// A font picked in the window goes into the fields of the text kind being edited, as one undo
// step, and only when it differs from what is there.
TEST_F(LyricsTool, AFontChosenInTheWindowGoesIntoItsOwnTextKindAsOneStepWhenItDiffers)
{
    std::unique_ptr<TTapeSong> song = editortest::ImportSong("bach_846.mid");
    TLyricsForm form(*song);
    TPrintSectionData &section = *form.Editor().Score()->PrintSection;
    // The chord font gets a face and size that can be recognised later. Both are set directly,
    // before the snapshot, so undo comes back to them and they count as no step.
    section.CFontName = "Liberation Serif";
    section.CHigh = 57;
    const std::string saved = editortest::SongText(*song);
    const std::string line1Face = section.SLFontNameArray[0];
    const int32_t line1Size = section.SLHighArray[0];
    // Lyric line 2 takes the chord font; line 1 keeps its own.
    form.PressTextButton(3);
    ASSERT_NE(form.Form().TextTool(), nullptr);
    form.Window().FontComboBox->PickItem(3);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
    EXPECT_EQ(section.SLFontNameArray[1], "Liberation Serif");
    EXPECT_EQ(section.SLHighArray[1], 57);
    EXPECT_EQ(section.SLFontNameArray[0], line1Face);
    EXPECT_EQ(section.SLHighArray[0], line1Size);
    EXPECT_TRUE(song->Modified);
    // The same font again writes nothing.
    form.Window().FontComboBox->PickItem(3);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
    // The karaoke text takes the window's font into the karaoke font.
    form.PressTextButton(1);
    form.Window().FontComboBox->PickItem(3);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 2);
    EXPECT_EQ(section.LFontName, "Liberation Serif");
    EXPECT_EQ(section.LHigh, 57);
    // Undone step by step: the song as it was, byte for byte.
    for (int n = 0; n < 2; ++n) {
        TUndoBasisObject &step = *song->UndoStore.PopUndo();
        ApplyUndoRecord(step, *song, *song, true, {});
    }
    EXPECT_EQ(editortest::SongText(*song), saved);
}
