// The score editor form's popup menus on real songs: which bar-menu items a
// selection enables, the hidden-bars menu by place and count, the page
// chooser and the page export, and chord, lyric and karaoke entries edited
// in the single-event dialog with undo.
#include "mousefixture.h"
#include "scoreformfixture.h"
#include "test_scorecommandsfixture.h"

#include "controls/dialogs/messagedlg.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/textbttn.h"
#include "document/markedlist.h"
#include "editing/undoapply.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "sequencer/eventlist/eventdlg.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"
#include "song/maps/timesigmap.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Gives the tests a shortcut to the menus object of the shown form, so they can trigger its
// actions and replace its dialog hooks. It inherits the base constructors and is built straight
// from a song.
struct TMenusForm : editortest::TShownScoreForm {
    using TShownScoreForm::TShownScoreForm;
    TScoreFormMenus &Menus() { return Form().Menus(); }
};

// The names of the enabled items of a menu.
std::vector<std::string> EnabledItems(QMenu *menu)
{
    // Names come back in menu order, so comparing the result with a vector checks the order of the
    // items as well as which are enabled. Separators are skipped because they carry no command.
    std::vector<std::string> names;
    for (QAction *item : menu->actions())
        if (!item->isSeparator() && item->isEnabled())
            names.push_back(item->objectName().toStdString());
    return names;
}

// Answers the next message box; its text and caption come back.
void AnswerMenusMessage(std::string *text)
{
    // The zero timer fires once an event loop runs, so this has to be called before the code that
    // opens the message box and waits in it. The string behind the pointer must still exist when
    // the timer fires.
    QTimer::singleShot(0, [text] {
        ASSERT_TRUE(WOXMessageDlg);
        *text = FromQString(WOXMessageDlg->windowTitle()) + ": " + FromQString(WOXMessageDlg->Text1->text()) +
                FromQString(WOXMessageDlg->Text2->text());
        // Clicking OK ends the wait of the code that opened the box. The texts are copied first,
        // while the box is still there.
        WOXMessageDlg->OKBtn->click();
    });
}

// Runs each test with its own settings file in a temporary folder and the English language file,
// by swapping the global objects in SetUp and putting the earlier ones back in TearDown.
class ScoreMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global files are moved out rather than copied, so ownership rests with the fixture
        // until TearDown hands it back.
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        // The language file is loaded because the tests compare English texts such as "Show hidden
        // bars". InitStartGlobals runs after both files are in place.
        LanguageFile->Load();
        InitStartGlobals();
    }
    void TearDown() override
    {
        // The move assignment destroys the test's settings object here, while its temporary folder
        // still exists; the folder goes later, with the fixture.
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    static TTapeSong &Bach()
    {
        // Imported on the first call and then shared by the tests that call this, so they must
        // leave the song unchanged. Tests that edit a song import their own copy.
        static std::unique_ptr<TTapeSong> bach = editortest::ImportSong("bach_846.mid");
        return *bach;
    }
    QTemporaryDir dir_;

private:
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
};

}  // namespace

// Walks through selections of one or two bars, of one staff or the whole system, with either
// clipboard filled, and compares the complete list of enabled items each time.
TEST_F(ScoreMenus, TheBarMenuEnablesWhatTheSelectionAllows)
{
    TMenusForm form(Bach());
    TScoreEditor &e = form.Editor();
    e.LayOutAll();
    // Nothing selected: no menu.
    e.ReportBarSelection(true);
    form.Form().ShowBarPopup(QPoint(100, 100));
    EXPECT_FALSE(form.Menus().BarPopupMenu->isVisible());

    // Listed in menu order, because the comparison is by position. Taking out the six names of
    // notOffered leaves nine, or eight when pasting is not possible.
    const std::vector<std::string> staffItems = {
        "Takteausblenden", "TaktekopierenMenu", "TakteauschneidenMenu", "ZwischenablageeinfgenMenu",
        "TakteDeleteMenu", "LeertakteeinfgenMenu", "Linienumbrucheinfgen", "Linienumbruchaufheben",
        "Seitenumbrucheinfgen", "Begleitgenerator", "Harmoniser", "VentilZuggenerator",
        "HarmonikabeschriftungPopup", "HarmonikaBegleitGeneratorPopop", "TransponierenPopup"};
    // The generators and the transposition come with their work.
    const std::set<std::string> notOffered = {"Begleitgenerator", "Harmoniser", "VentilZuggenerator",
                                              "HarmonikabeschriftungPopup", "HarmonikaBegleitGeneratorPopop",
                                              "TransponierenPopup"};
    // Paste is expected when the filled clipboard matches the selection: the staff clip for a
    // staff selection, the song clip for a system selection. The third and fifth cases fill the
    // other clipboard and expect no paste.
    const struct {
        int Bars;
        bool System;
        bool StaffClip, SongClip;
        bool Paste;
    } cases[] = {
        {1, false, false, false, false}, {2, false, true, false, true}, {1, false, false, true, false},
        {2, true, false, true, true},    {1, true, true, false, false},
    };
    // Fresh clipboards, put back afterwards.
    std::unique_ptr<TTapeClip> savedStaff = std::move(TrackRangeClipboard), savedSong = std::move(SongBarsClipboard);
    // The clipboards are globals, so the cases work on new ones and the earlier contents return
    // after the loop.
    TrackRangeClipboard = std::make_unique<TTapeClip>(ClipboardTrackCount);
    SongBarsClipboard = std::make_unique<TTapeClip>(ClipboardTrackCount);
    for (const auto &c : cases) {
        const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
        // LocateStaffAt sets the hit that the next statement reads as its first bar. The point
        // lies 10 units inside the top left corner of the first line on page 1.
        ASSERT_TRUE(e.LocateStaffAt(1, box.Left + 10, box.Top + 10));
        // The end bar is inclusive: with Bars = 2 the selection runs from the hit bar to the hit
        // bar + 1, with Bars = 1 it starts and ends on the same bar.
        e.SelectBars(e.Hit(), e.Hit().Bar + c.Bars - 1, c.System);
        // The used flag and the length are set together in each case, so nothing stays behind from
        // the case before.
        TrackRangeClipboard->PartClip(0)->Used = c.StaffClip;
        TrackRangeClipboard->ClipLength = c.StaffClip ? 384 : 0;
        SongBarsClipboard->PartClip(0)->Used = c.SongClip;
        SongBarsClipboard->ClipLength = c.SongClip ? 384 : 0;
        int32_t first, last, staff;
        int mode;
        form.Form().GetSelectedBars(first, last, staff, mode);
        // The form reports mode 2 for a selection across the system and 1 for a single staff.
        // Checking it first separates a wrong selection from a wrong menu.
        ASSERT_EQ(mode, c.System ? 2 : 1);
        form.Form().ShowBarPopup(QPoint(100, 100));
        ASSERT_TRUE(form.Menus().BarPopupMenu->isVisible());
        // Bar properties take one bar of one staff.
        std::vector<std::string> enabled;
        // The first case therefore expects nine names: this one plus the eight that remain without
        // paste. The last case has one bar too, but spans the system and gets eight.
        if (c.Bars == 1 && !c.System)
            enabled.push_back("TaktEigenschaften");
        for (const std::string &name : staffItems)
            if ((name != "ZwischenablageeinfgenMenu" || c.Paste) && !notOffered.count(name))
                enabled.push_back(name);
        EXPECT_EQ(EnabledItems(form.Menus().BarPopupMenu), enabled) << c.Bars << " " << c.System;
        form.Menus().BarPopupMenu->hide();
    }
    TrackRangeClipboard = std::move(savedStaff);
    SongBarsClipboard = std::move(savedSong);
    // The bar commands go up to the window, never from the sequencer's score panel.
    form.host.Calls.clear();
    form.Menus().TaktekopierenMenu->trigger();
    form.Menus().LeertakteeinfgenMenu->trigger();
    EXPECT_EQ(form.host.Calls, (std::vector<std::string>{"bars 0", "bars 4"}));
    // The items not offered yet are off, whatever is selected.
    for (QAction *item : {form.Menus().Harmoniser, form.Menus().TransponierenPopup})
        EXPECT_FALSE(item->isEnabled());
}

// Compares the names and texts of the whole menu for each place value. Places 1 and 2 offer to
// show everything, 2 and 3 offer steps, and 4 offers to remove a line break.
TEST_F(ScoreMenus, TheHiddenBarsMenuByPlaceAndCount)
{
    TMenusForm form(Bach());
    // At place 2 a step appears if the count reaches it: 5 hidden bars give the step of 4 but not
    // 8, while 40 give 4, 8, 16 and 32. Place 3 lists the four steps even with count 0. A count of
    // 1 has its own wording without a number.
    const struct {
        int Place;
        int32_t Count;
        std::vector<std::pair<std::string, std::string>> Items;
    } cases[] = {
        {1, 1, {{"HidePickShowAllBars", "Show hidden bars"}}},
        {1, 4, {{"HidePickShowAllBars", "Show all 4 hidden bars"}}},
        {2, 5, {{"HidePickShowAllBars", "Show all 5 hidden bars"}, {"HidePickShow_4_Bars", "Show 4 bars"}}},
        {2, 40,
         {{"HidePickShowAllBars", "Show all 40 hidden bars"},
          {"HidePickShow_4_Bars", "Show 4 bars"},
          {"HidePickShow_8_Bars", "Show 8 bars"},
          {"HidePickShow_16_Bars", "Show 16 bars"},
          {"HidePickShow_32_Bars", "Show 32 bars"}}},
        {3, 0,
         {{"HidePickShow_4_Bars", "Show 4 bars"},
          {"HidePickShow_8_Bars", "Show 8 bars"},
          {"HidePickShow_16_Bars", "Show 16 bars"},
          {"HidePickShow_32_Bars", "Show 32 bars"}}},
        {4, 3, {{"HidePickDeleteLineFeed", "Remove line break"}}},
    };
    for (const auto &c : cases) {
        // The call takes the count before the place, the reverse of the table's order.
        form.Form().Menus().ShowHiddenBarsMenu(QPoint(50, 50), c.Count, c.Place);
        QMenu *menu = form.Menus().HidePickPopupMenu;
        EXPECT_TRUE(menu->isVisible());
        std::vector<std::pair<std::string, std::string>> items;
        // No action is filtered out here, so an unexpected extra entry in the menu makes the
        // comparison fail.
        for (QAction *item : menu->actions())
            items.emplace_back(item->objectName().toStdString(), item->text().toStdString());
        EXPECT_EQ(items, c.Items) << c.Place << " " << c.Count;
        menu->hide();
    }
}

// Replaces the running of the page dialog with a hook that checks its contents and returns a
// chosen result, then checks the page number that comes back and the message shown when there is
// none.
TEST_F(ScoreMenus, ThePageChooserTakesOnePageAndCancelSaysSo)
{
    TMenusForm form(Bach());
    form.Editor().LayOutAll();
    const int pages = form.Form().PageCount();
    // Two pages are needed: one case preselects the second page, and a song with a single page
    // skips the chooser.
    ASSERT_GE(pages, 2);
    // Tabs and pages count from 1, list rows from 0: tab 2 preselects row 1 and gives page 2. Tab
    // -1 and the tab after the last page preselect nothing and give 0. Result 3 gives 0 although
    // row 1 was preselected.
    const struct {
        int ActiveTab;
        int Result;      // the dialog's modal result
        int Choose;      // row chosen in the dialog, -1 none
        int Preselected;
        int Page;
    } cases[] = {{2, 1, -1, 1, 2}, {-1, 1, -1, -1, 0}, {1, 1, 0, 0, 1}, {2, 3, -1, 1, 0}, {pages + 1, 1, -1, -1, 0}};
    for (const auto &c : cases) {
        int shown = 0;
        // The hook captures locals of this pass by reference. It is replaced at the start of the
        // next pass, before those locals could be used again.
        form.Menus().RunPageDialog = [&](TExportPageDlg &dialog) {
            ++shown;
            EXPECT_EQ(dialog.ListBox1->count(), pages);
            EXPECT_EQ(dialog.ListBox1->item(0)->text(), QStringLiteral("Page 1"));
            EXPECT_EQ(dialog.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export page"));
            EXPECT_EQ(dialog.ListBox1->currentRow(), c.Preselected);
            if (c.Choose >= 0)
                dialog.ListBox1->setCurrentRow(c.Choose);
            return c.Result;
        };
        std::string message;
        // Queued just for the cases that end in a message. A timer without a box to answer would
        // fire in a later event loop, when this pass's string is gone.
        if (c.Page == 0)
            AnswerMenusMessage(&message);
        EXPECT_EQ(form.Form().Menus().ExportPageNumber(c.ActiveTab), c.Page) << c.ActiveTab << " " << c.Result;
        // The dialog must have run exactly once; without this count, a chooser that was skipped
        // would leave the checks inside the hook unnoticed.
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(message, c.Page == 0 ? "Information: No page was chosen to export." : "");
    }
    // Escape closes the chooser without a page.
    TExportPageDlg dialog(&form.Form());
    dialog.ListBox1->addItem(QStringLiteral("1. Seite"));
    dialog.ListBox1->setCurrentRow(0);
    // The key press is queued beforehand because exec blocks until the dialog closes. Its result 0
    // is QDialog's rejected value, even though a row is selected.
    QTimer::singleShot(0, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), 0);
}

// Triggers both export items with the save dialog replaced by a hook, then looks at the written
// file and the remembered folder.
TEST_F(ScoreMenus, TheExportWritesTheChosenPageAsSvgAndKeepsItsFolder)
{
    // A short song: one page, exported without asking.
    auto song = std::make_unique<TTapeSong>("short");
    TTrackHeader &track = *song->Track(1);
    track.Condition = 0;
    track.ShowInMainScore = true;
    // The part covers ticks 0 to 1535, the last one before 4 * 384 = 1536. It holds one note, key
    // 60, switched on at tick 0 and off at 96.
    auto part = std::make_unique<TPart>("P", 0, 4 * 384 - 1, 0, 2, 4, 0);
    part->Notes->AddMsg(0, 0x90, 60, 80, 0, nullptr);
    part->Notes->AddMsg(96, 0x80, 60, 0, 0, nullptr);
    track.InsertPart(std::move(part));
    // The form works on this song by reference. Being declared later, it is destroyed before the
    // song is.
    TMenusForm form(*song);
    form.Editor().LayOutAll();
    ASSERT_EQ(form.Form().PageCount(), 1);
    // With one page the chooser must not run, so the hook itself reports a failure if it is
    // called.
    form.Menus().RunPageDialog = [](TExportPageDlg &) {
        ADD_FAILURE() << "one page needs no choice";
        return 0;
    };
    // The trailing slash matters twice: file names are appended directly, and the stored setting
    // is compared with this exact text.
    const std::string folder = dir_.path().toStdString() + "/pages/";
    QDir().mkpath(QString::fromStdString(folder));
    for (QAction *item : {form.Menus().ExportToFile, form.Menus().ExportToSVG}) {
        // The chosen name ends in .emf on purpose. The export has to replace the ending, so a
        // choice of name.emf is looked for as name.svg below.
        const std::string path = folder + item->objectName().toStdString() + ".emf";
        form.Menus().AskExportFile = [&](std::string &chosen) {
            chosen = path;
            return true;
        };
        // Reset before each trigger, so the second item cannot pass on the folder stored by the
        // first.
        SettingsFile->SetString(sidPageExportFolder, "");
        item->trigger();
        const QFileInfo written(QString::fromStdString(folder + item->objectName().toStdString() + ".svg"));
        EXPECT_TRUE(written.exists()) << written.filePath().toStdString();
        EXPECT_GT(written.size(), 1000);
        EXPECT_EQ(GetStringSetting(*SettingsFile, sidPageExportFolder), folder);
    }
    // Cancelling the save dialog writes nothing and keeps the folder.
    SettingsFile->SetString(sidPageExportFolder, "/elsewhere/");
    // Returning false stands for a cancelled save dialog; the setting placed just above must then
    // survive the trigger.
    form.Menus().AskExportFile = [](std::string &) { return false; };
    form.Menus().ExportToFile->trigger();
    EXPECT_EQ(GetStringSetting(*SettingsFile, sidPageExportFolder), "/elsewhere/");
    // The other format is not offered: its item is off.
    EXPECT_FALSE(form.Menus().ExportToWOXEMF->isEnabled());
    // The page tabs carry the export menu.
    EXPECT_EQ(form.Form().PageControl()->contextMenuPolicy(), Qt::CustomContextMenu);
}

// Chord, lyric and karaoke entries through the single-event dialog: nothing
// recorded without a change, the lyric's suffix and the position kept, one
// undo step that restores the song's text.
TEST_F(ScoreMenus, TextEntriesEditedInTheEventDialog)
{
    // A private copy, since this test adds entries and edits them.
    std::unique_ptr<TTapeSong> song = editortest::ImportSong("bach_846.mid");
    TTaktArtListe &map = song->TaktArtList;
    // Lyrics belong to a part, so the first track that has one is searched for. The loop stops as
    // soon as a part is found, and partTrack keeps its number for marking.
    int partTrack = 0;
    TPart *part = nullptr;
    for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
        if (song->Track(t)->Parts->Count() > 0) {
            partTrack = t;
            part = song->Track(t)->Parts->Part(0);
        }
    ASSERT_TRUE(part);
    const int32_t bar3 = map.BarToTick(3);
    // Far beyond the song's end: the position stays where it is.
    const int32_t far = map.BarToTick(std::min(song->BarCount() + 200, int32_t(9000)));
    song->ChordList.AddText(bar3, 0, "C7@x32310", false);
    song->KaraokeList.AddText(far, 0, "Hey", false);
    if (!part->Lyrics)
        part->Lyrics = std::make_unique<TStrCounterColl>();
    // A lyric's tick counts from the start of its part, so this entry appears in the dialog at
    // PartStart + 96. Chord and karaoke ticks are song positions.
    part->Lyrics->AddText(96, 0, "la@2", false);
    const auto listOf = [&](uint8_t kind) -> TStrCounterColl & {
        return kind == mkChordText ? song->ChordList : kind == mkKaraoke ? song->KaraokeList : *part->Lyrics;
    };
    // The entry of the kind holding the text; null without one.
    const auto entryOf = [&](uint8_t kind, const std::string &text) -> TStrCounter * {
        TStrCounterColl &list = listOf(kind);
        for (int i = 0; i < list.Count(); ++i)
            if (list.Entry(i)->GetText() == text)
                return list.Entry(i);
        return nullptr;
    };
    TMenusForm form(*song);
    TScoreEditor &e = form.Editor();
    // Taken after the three entries were added, so undoing an edit has to lead back to them and
    // not to the song as imported.
    const std::string saved = editortest::SongText(*song);
    // Makes the given entry the sole marked object, which EditTextEvent then works on. The track
    // is filled in for lyrics and stays 0 for chords and karaoke; part index 0 matches the part
    // found above.
    const auto mark = [&](uint8_t kind, TStrCounter *entry) {
        e.UnmarkAll(false);
        TScoreHitRec hit;
        hit.Element = entry;
        hit.Track = kind == mkLyric ? partTrack : 0;
        hit.PartIndex = 0;
        e.Selection().InsertMarked(std::make_unique<TMarkedStringObj>(kind, hit));
    };
    // The part of a text from @ on is hidden in the dialog but kept: "la@2" shows as "la", and
    // typing "lo" gives "lo@2". Grip 1 turns "C7@x32310" into "C7@320003", grip 2 leaves "C7".
    const struct {
        uint8_t Kind;
        std::string Old;
        std::string Shown;    // what the dialog shows
        int32_t ShownTick;
        std::string Typed;    // empty: unchanged
        int32_t MoveBy;       // ticks added in the tick field
        std::string Text;     // the entry's text after OK
        bool Recorded;
        int32_t Kept = 0;     // ticks of the move the bound takes back
        int Grip = 0;         // 1 the chord page's Change takes grip 320003, 2 its Delete drops the grip
    } cases[] = {
        {mkChordText, "C7@x32310", "C7", bar3, "", 0, "C7@x32310", false},
        {mkLyric, "la@2", "la", part->PartStart + 96, "", 0, "la@2", false},
        {mkKaraoke, "Hey", "Hey", far, "", 0, "Hey", false},
        {mkChordText, "C7@x32310", "C7", bar3, "Dm", 0, "Dm@x32310", true},
        {mkLyric, "la@2", "la", part->PartStart + 96, "lo", 0, "lo@2", true},
        {mkKaraoke, "Hey", "Hey", far, "Ho", 0, "Ho", true},
        {mkChordText, "C7@x32310", "C7", bar3, "", 12, "C7@x32310", true},
        {mkLyric, "la@2", "la", part->PartStart + 96, "lu", 24, "lu@2", true},
        // Past the song's end the bound is the entry itself: it cannot move on.
        {mkKaraoke, "Hey", "Hey", far, "", 12, "Hey", false, 12},
        {mkChordText, "C7@x32310", "C7", bar3, "", 0, "C7@320003", true, 0, 1},
        {mkChordText, "C7@x32310", "C7", bar3, "", 0, "C7", true, 0, 2},
    };
    for (const auto &c : cases) {
        // Each case needs the same starting text. This fails at once if the previous case was not
        // undone completely.
        ASSERT_EQ(cmdtest::FirstDifference(editortest::SongText(*song), saved), "");
        TStrCounter *old = entryOf(c.Kind, c.Old);
        ASSERT_TRUE(old) << c.Old;
        mark(c.Kind, old);
        const int steps = song->UndoStore.UndoList().Count();
        // Takes the place of the user: it checks what the dialog shows, makes the case's changes
        // and returns true for OK.
        form.Menus().RunEventDialog = [&](TEventDlg &dialog) {
            EXPECT_EQ(FromQString(dialog.EditTextChord->text()), c.Shown);
            EXPECT_EQ(dialog.EventTick, c.ShownTick);
            EXPECT_GE(dialog.MaxTick, c.ShownTick);
            if (!c.Typed.empty())
                dialog.EditTextChord->setText(ToQString(c.Typed));
            // Added to the number already in the field, so the case needs no knowledge of how the
            // rest of the position is split over other fields.
            if (c.MoveBy)
                dialog.TickerEditTop->setText(QString::number(dialog.TickerEditTop->text().toInt() + c.MoveBy));
            if (c.Grip == 1) {
                // The grip chooser is replaced too, so the click on Change returns at once with a
                // code. The hook belongs to the class, not to this dialog, and is therefore
                // cleared right after the click.
                TEventDlg::PickGrip = [](TEventDlg &, std::string &code) {
                    code = "320003";
                    return true;
                };
                QTest::mouseClick(dialog.ChordChangeButton, Qt::LeftButton);
                TEventDlg::PickGrip = nullptr;
            } else if (c.Grip == 2) {
                QTest::mouseClick(dialog.ChordDeleteButton, Qt::LeftButton);
            }
            // The position fields are applied explicitly before the hook reports OK, since the
            // dialog is not run and closed in the usual way here.
            dialog.ApplyPositionEdits();
            return true;
        };
        // True means the dialog was accepted, not that something changed: the first three cases
        // return true and record nothing.
        ASSERT_TRUE(form.Form().EditTextEvent());
        const int added = song->UndoStore.UndoList().Count() - steps;
        EXPECT_EQ(added, c.Recorded ? 1 : 0) << c.Shown << " " << c.Typed;
        // The entry, or the one that took its place.
        const TStrCounter *now = entryOf(c.Kind, c.Text);
        ASSERT_TRUE(now) << c.Text;
        // The part start is added for lyrics to compare song positions. The lyric moved by 24 must
        // end at PartStart + 96 + 24; the karaoke entry moved by 12 has all 12 taken back and
        // stays at far.
        EXPECT_EQ(now->Tick + (c.Kind == mkLyric ? part->PartStart : 0), c.ShownTick + c.MoveBy - c.Kept) << c.Text;
        // Undo runs just when this case added a step.
        if (added) {
            cmdtest::UndoLast(*song);
            EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song), saved), "") << c.Typed;
        }
    }
    // Cancel changes nothing.
    mark(mkChordText, entryOf(mkChordText, "C7@x32310"));
    form.Menus().RunEventDialog = [](TEventDlg &dialog) {
        dialog.EditTextChord->setText(QStringLiteral("G"));
        return false;
    };
    EXPECT_FALSE(form.Form().EditTextEvent());
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song), saved), "");
}

// The page editor's clicks open the form's menus: a click on the marker of
// hidden bars offers to show them, a right click on selected bars offers to
// hide them; each command is one undo step that gives the song back.
TEST_F(ScoreMenus, ClicksOnMarkersAndBarsOpenTheMenus)
{
    std::unique_ptr<TTapeSong> song = editortest::ImportSong("popsong.kar");
    TScoreData &score = *song->GetScoreData(0);
    // Song bars 3..12 shown: two hidden before score bar 1.
    score.FieldList->SetSingleRange(2, 10);
    score.PrintSection->TNrHigh = 18;
    TMenusForm form(*song);
    TScoreEditor &e = form.Editor();
    e.ScrollToPage(0, true);
    const std::string saved = editortest::SongText(*song);
    const double ns = e.Pages()->NoteSize();
    const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
    const TPageLineObject &line = e.Pages()->Line(1, 0);
    // Positions inside a line are in units of the note size, so they are multiplied by ns and
    // rounded before the box corner is added.
    const int32_t left = box.Left + int32_t(std::nearbyint(line.Bars->Bar(0)->X * ns));
    const int32_t top = box.Top + int32_t(std::nearbyint(line.Staff(0)->yOffset * ns));
    // 10 units right of the first bar's left edge and 20 above the staff's top, converted from
    // page to view coordinates for the mouse.
    const QPoint marker = e.ViewPointOf(1, left + int32_t(10 * ns), top - int32_t(20 * ns));

    // The view point lands on the marker box, whatever its rounding.
    {
        // Converts the view point back and asks for the marker directly, so a missed marker is
        // told apart from a click that opens no menu.
        int page = 0, place = 0;
        int32_t x = 0, y = 0, count = 0;
        ASSERT_TRUE(e.PageAtPoint(marker, page, x, y));
        ASSERT_TRUE(e.HiddenBarsMarkerAt(page, x, y, count, place));
    }
    QTest::mouseClick(&e, Qt::LeftButton, {}, marker);
    QMenu *hidden = form.Menus().HidePickPopupMenu;
    ASSERT_TRUE(hidden->isVisible());
    ASSERT_EQ(hidden->actions().size(), 1);
    EXPECT_EQ(hidden->actions()[0]->text(), QStringLiteral("Show all 2 hidden bars"));
    const int steps = song->UndoStore.UndoList().Count();
    hidden->actions()[0]->trigger();
    hidden->hide();
    EXPECT_EQ(song->UndoStore.UndoList().Count(), steps + 1);
    // Score bar 0 was song bar 2 while the two bars were hidden; shown again, it is song bar 0.
    EXPECT_EQ(score.FieldList->ScoreBarToSongBar(0), 0);
    cmdtest::UndoLast(*song);
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song), saved), "");

    // Right click on two selected bars: hide them.
    e.Relayout();
    const TScorePages::TLineBox first = e.Pages()->LineBox(1, 0);
    ASSERT_TRUE(e.LocateStaffAt(1, first.Left + 10, first.Top + 10));
    e.SelectBars(e.Hit(), e.Hit().Bar + 1, false);
    // The same point that located the staff, so the right click falls on the selected bars.
    const QPoint onBar = e.ViewPointOf(1, first.Left + 10, first.Top + 10);
    QTest::mouseClick(&e, Qt::RightButton, {}, onBar);
    TScoreFormMenus &menus = form.Menus();
    ASSERT_TRUE(menus.BarPopupMenu->isVisible());
    EXPECT_TRUE(menus.Takteausblenden->isEnabled());
    EXPECT_FALSE(menus.Takteeinblenden->isEnabled());
    const int32_t shownBefore = score.FieldList->TotalBars();
    menus.Takteausblenden->trigger();
    menus.BarPopupMenu->hide();
    // Two selected bars are hidden, so the number of shown bars drops by two, from 10 to 8 here.
    EXPECT_EQ(score.FieldList->TotalBars(), shownBefore - 2);
    cmdtest::UndoLast(*song);
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song), saved), "");

    // Nothing selected or marked under a right click: no menu.
    e.ReportBarSelection(true);
    e.UnmarkAll(false);
    QTest::mouseClick(&e, Qt::RightButton, {}, onBar);
    EXPECT_FALSE(menus.BarPopupMenu->isVisible());
    EXPECT_FALSE(menus.EigenschaftenPopup->isVisible());
}

// Draws two boxes so that there is an order to change, then uses the object menu on the second,
// which is marked after being drawn.
TEST_F(ScoreMenus, ThePageObjectMenuReordersTheMarkedObjects)
{
    std::unique_ptr<TTapeSong> song = editortest::ImportSong("bach_846.mid");
    TMenusForm form(*song);
    TScoreEditor &e = form.Editor();
    e.LayOutAll();
    ASSERT_TRUE(e.InsertPaintBox(1, 500, 500, 1500, 300));
    ASSERT_TRUE(e.InsertPaintBox(1, 700, 600, 800, 400));
    TScoreFormMenus &menus = form.Menus();
    // The box just drawn is marked alone: order, properties and delete offered.
    form.Form().Menus().ShowObjectPopup(QPoint(100, 100));
    EXPECT_EQ(EnabledItems(menus.EigenschaftenPopup),
              (std::vector<std::string>{"NachvornMenu", "NachhintenMenu", "DeleteMenu", "EigenschaftenMenu"}));
    menus.EigenschaftenPopup->hide();
    // Already in front: nothing to record.
    song->UndoStore.Clear();
    menus.NachvornMenu->trigger();
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
    // Taken between the two commands, as the state that undoing the move to the back must restore.
    const std::string before = editortest::SongText(*song);
    menus.NachhintenMenu->trigger();
    EXPECT_TRUE(mousetest::OneStepUndone(*song, before, "behind"));
}
