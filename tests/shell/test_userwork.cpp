// Commands leave alone what the user made unless it is what they are about,
// on songs opened through the main window's open path and worked through the
// real widgets: the layout change takes the song's own tempo and texts, cut
// parts pasted go back to their tracks at the play position, leaving the
// score view changes nothing, each clip key and its undo step say the same,
// and every command of the menus keeps the song and its folder as they were.
#include "modaldriver.h"
#include "savegrabs.h"
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/edits/combobox.h"
#include "controls/panels/tabcontrol.h"
#include "desktoppalettes.h"
#include "dialogs/scoredialogs/changelayoutdlg.h"
#include "document/pagehead.h"
#include "document/song.h"
#include "dialogs/songdialogs/deleteinsertbarsdlg.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorbase.h"
#include "settings/scoreoptionsdlg.h"
#include "settings/scoreoptionswork.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/arrangement/trackroll.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/noteeditor/notegrid.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/songformhost.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <functional>
#include <iostream>
#include <map>
#include <set>

namespace userwork_tests {

class UserWork : public ShellTest {
protected:
    // The MIDI file copied into the songs folder and opened there through the
    // main window's open path, in the view of the kind (2 tape, 3 score).
    TTapeSong *Open(const std::string &midi, int viewKind)
    {
        Start();
        SetSeqIntSetting(sidSongViewKind, viewKind);
        QDir().mkpath(Home("Songs"));
        const QString path = Home("Songs/") + QString::fromStdString(midi);
        EXPECT_TRUE(QFile::copy(ToQString(ScoresData(midi)), path));
        {
            TModalDriver driver({ImportMidi()});
            if (!window_->OpenFile(FromQString(path)))
                return nullptr;
        }
        window_->resize(1250, 900);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QApplication::setActiveWindow(window_.get());
        song = session_->Songs().Count() == 1 ? session_->Songs().Song(0) : nullptr;
        return song;
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TTapeView *Tape() { return Form().View() ? dynamic_cast<TTapeView *>(Form().View()->Widget()) : nullptr; }
    TScoreForm *Score() { return ScoreFormOf(Form().View()); }
    TTapeView &ShowTape()
    {
        if (!Tape())
            window_->RunCommand("SequenzerMenu");
        return *Tape();
    }
    TScoreForm &ShowScore()
    {
        if (!Score())
            window_->RunCommand("NotationsblattMenu");
        return *Score();
    }
    int Steps() const { return song->UndoStore.UndoList().Count(); }
    std::string TopStep() const
    {
        if (Steps() == 0)
            return {};
        // The store keeps the text as the Undo item shows it after its word.
        const std::string &text = song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)->Description;
        return text.starts_with(" - ") ? text.substr(3) : text;
    }
    // The Edit menu's item as it shows when the menu opens.
    std::string EditItem(const char *name)
    {
        emit window_->Menu("BearbeitenMenu")->aboutToShow();
        return window_->CommandCaption(name);
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QApplication::setActiveWindow(window_.get());
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // The page editor after its first pages were laid out.
    TScoreEditor &LaidOutPages()
    {
        TScoreEditor &page = *Score()->EditorForm()->PageEditor();
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.Pages() && page.Pages()->PageCount() >= 2; }, 10000));
        QApplication::processEvents();
        return page;
    }

    TTapeSong *song = nullptr;
};

// The line's first note clicked, its bar the place a paste goes to, then
// the line's notes marked.
void ClickFirstNote(TLineEditor &line)
{
    line.repaint();
    QTest::keyClick(&line, Qt::Key_A, Qt::ControlModifier);
    line.repaint();
    ASSERT_FALSE(line.Marks().empty());
    QTest::mouseClick(&line, Qt::LeftButton, {}, line.Marks().front().Area.center());
    ASSERT_TRUE(line.Hit().Found());
    QTest::keyClick(&line, Qt::Key_A, Qt::ControlModifier);
}

// The comment lines of the score's page head.
struct THead {
    std::string TeL1, TeL2, TeR1, TeR2;
    bool TeL1WOXF = false;
};
THead HeadOfScore(const TScoreData &score)
{
    const TPrintSectionData &s = *score.PrintSection;
    return {s.TeL1, s.TeL2, s.TeR1, s.TeR2, s.TeL1WOXF};
}

TEST_F(UserWork, ChangeLayoutTakesTheSongsTempoAndTextsAndListsThemReadably)
{
    // The orchestral song starts at 64 beats a minute; its file names no author.
    ASSERT_TRUE(Open("concerto_for_orchestra_1.mid", 3));
    TScoreForm &score = ShowScore();
    const std::string mark = MetronomeMarkText(64);
    const THead before = HeadOfScore(*score.CurrentScoreData());
    ASSERT_EQ(before.TeL2, mark);
    const std::string saved = SongState(*song);
    // The page tabs show, one for each page laid out as far as they have room,
    // also once the pages laid out later came in.
    const auto tabsFollowPages = [&](const char *when) {
        TScoreEditor &page = LaidOutPages();
        const TC2_WOXTabControl &tabs = *score.EditorForm()->PageControl();
        EXPECT_TRUE(tabs.isVisible()) << when;
        const int room = std::max(1, (tabs.width() - 20) / 48);
        EXPECT_EQ(int(tabs.Tabs().size()), std::min(page.Pages()->PageCount(), room)) << when;
    };
    tabsFollowPages("before");
    const auto look = [&](const QString &name) {
        if (!SavingGrabs())
            return;
        TScoreEditor &page = LaidOutPages();
        page.ScrollToPage(0, false);
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            QApplication::processEvents();
            SaveGrabs(*score.EditorForm(), name + (dark ? "-dark" : "-light"));
        }
        QApplication::setPalette(LightDesktopPalette());
    };
    look(QStringLiteral("layout-before"));

    // Score box, Change layout, the standard layout, Apply.
    std::vector<std::string> listed;
    {
        TModalDriver driver({[&](QWidget &widget) {
            auto &dialog = dynamic_cast<TChangeLayoutDlg &>(widget);
            EXPECT_EQ(dialog.LayoutComboBox->ItemIndex(), 0);
            for (int i = 0; i < dialog.LayoutDataCheckList->count(); ++i)
                listed.push_back(FromQString(dialog.LayoutDataCheckList->item(i)->text()));
            if (SavingGrabs()) {
                for (const bool dark : {false, true}) {
                    QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
                    QApplication::processEvents();
                    SaveGrabs(dialog, dark ? QStringLiteral("layout-dialog-dark") : QStringLiteral("layout-dialog-light"));
                }
                QApplication::setPalette(LightDesktopPalette());
            }
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        }});
        static_cast<TSongFormHost &>(*window_).OpenArrangeMenu(10, 10);
        QMenu &box = *window_->findChild<QMenu *>(QStringLiteral("ScoreMenu"));
        QAction *change = box.findChild<QAction *>(QStringLiteral("LayoutChangeMenu"));
        ASSERT_TRUE(change && change->isEnabled());
        change->trigger();
        box.close();
        EXPECT_EQ(driver.Met(), std::vector<std::string>{"TChangeLayoutDlg"});
    }
    // The list names the head's lines as they will print, the tempo as a note sign.
    const std::string shownMark = FromQString(QStringLiteral("\u2669 = 64"));
    bool markListed = false;
    for (const std::string &line : listed) {
        // Each value by its name, not its key in the layout file ("Titel.Comment1").
        const std::string name = line.substr(0, line.find(':'));
        EXPECT_EQ(name.find('.'), std::string::npos) << line;
        EXPECT_EQ(line.find("[="), std::string::npos) << line;
        EXPECT_EQ(line.find("60"), std::string::npos) << line;
        EXPECT_EQ(line.find("Tempo:"), std::string::npos) << line;
        EXPECT_EQ(line.find("Words and"), std::string::npos) << line;
        markListed = markListed || line == TranslateE(14301) + ":  -> " + shownMark;
    }
    EXPECT_TRUE(markListed);
    ASSERT_EQ(Steps(), 1);
    // The standard layout puts its mark in the upper line: the song's tempo, once, and no bare label.
    const THead after = HeadOfScore(*score.CurrentScoreData());
    EXPECT_EQ(after.TeL1, mark);
    EXPECT_TRUE(after.TeL1WOXF);
    EXPECT_EQ(after.TeL2, "");
    EXPECT_EQ(after.TeR1, before.TeR1);
    EXPECT_EQ(after.TeR2, before.TeR2);
    tabsFollowPages("after");
    QTest::qWait(300);
    tabsFollowPages("after, later");
    look(QStringLiteral("layout-after"));

    // Undone by Ctrl+Z in the page editor.
    LaidOutPages().setFocus(Qt::OtherFocusReason);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(SongState(*song) == saved) << "undo gives the song back";
    EXPECT_EQ(HeadOfScore(*score.CurrentScoreData()).TeL2, mark);
    tabsFollowPages("after undo");
    QTest::qWait(300);
    tabsFollowPages("after undo, later");
}

// The tracks' names and their parts as "name: first bar-last bar".
std::vector<std::string> TracksAndParts(TTapeSong &song)
{
    std::vector<std::string> tracks;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        if (track.IsUnused())
            continue;
        std::string entry = std::to_string(t) + " " + track.TrackName + ":";
        for (int i = 0; i < track.Parts->Count(); ++i) {
            const TPart &part = *track.Parts->Part(i);
            entry += ' ';
            entry += std::to_string(song.TaktArtList.BarAtTick(part.PartStart));
            entry += '-';
            entry += std::to_string(song.TaktArtList.BarAtTick(part.PartEnd));
        }
        tracks.push_back(entry);
    }
    return tracks;
}

TEST_F(UserWork, CutPartsPastedGoBackToTheirTracksAtThePlayPositionAndRenameNothing)
{
    ASSERT_TRUE(Open("bach_846.mid", 2));
    TTapeView &tape = ShowTape();
    TPartRoll &parts = *tape.Arrangement().PartView;
    parts.setFocus(Qt::OtherFocusReason);
    // The parts of tracks 3 and 4 (the prelude's hands) marked with the mouse and Shift+Down.
    ASSERT_EQ(song->Track(3)->Parts->Count(), 1);
    ASSERT_EQ(song->Track(4)->Parts->Count(), 1);
    const TRect box = parts.PartBox(*song->Track(3)->Parts->Part(0), 3);
    QTest::mouseClick(&parts, Qt::LeftButton, {}, QPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
    Press(Qt::Key_Down, Qt::ShiftModifier);
    TPart *last = nullptr;
    ASSERT_EQ(song->CountSelectedParts(last), 2);
    const std::vector<std::string> before = TracksAndParts(*song);
    const int32_t bars = song->TaktArtList.BarAtTick(song->Track(3)->Parts->Part(0)->PartEnd);
    const std::string saved = SongState(*song);
    // No question comes up; one that did is answered and named.
    TBoxAnswers boxes(std::vector<int>(10, 2));

    Press(Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(TopStep(), TranslateE(15762));
    // Played on to bar 5, beyond its start: pasted there, at the bar's start.
    window_->LocatePlayer(*song, song->TaktArtList.BarToTick(5) + 100);
    EXPECT_EQ(EditItem("InsertMenu"), TranslateE(18200));
    Press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Steps(), 2);
    EXPECT_EQ(TopStep(), TranslateE(18200));
    std::vector<std::string> expected = before;
    for (std::string &entry : expected)
        if (entry.starts_with("3 ") || entry.starts_with("4 "))
            entry = entry.substr(0, entry.find(':') + 1) + " 5-" + std::to_string(bars + 4);
    EXPECT_EQ(TracksAndParts(*song), expected);

    // Undone, the parts are back where they were, the song as it was.
    Form().UndoRedo(true);
    Form().UndoRedo(true);
    EXPECT_TRUE(SongState(*song) == saved);

    // A part copied and pasted with a track marked in the column: on that
    // track, which keeps its name and settings though it had no part.
    tape.Arrangement().DeselectAllParts();
    QTest::mouseClick(&parts, Qt::LeftButton, {}, QPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
    ASSERT_EQ(song->CountSelectedParts(last), 1);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Steps(), 0) << "a copy changes nothing";
    ASSERT_TRUE(song->Track(2)->Parts->Count() == 0 && !song->Track(2)->IsUnused());
    TTrackRoll &column = *tape.Arrangement().TrackColumn;
    QTest::mouseClick(&column, Qt::LeftButton, {}, QPoint(40, (2 - column.TopRow) * column.RowHeight + column.RowHeight / 2));
    ASSERT_EQ(song->NextSelectedTrack(1), 2);
    parts.setFocus(Qt::TabFocusReason);
    window_->LocatePlayer(*song, 0);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(TopStep(), TranslateE(18200));
    expected = before;
    expected[size_t(std::find_if(before.begin(), before.end(), [](const std::string &e) { return e.starts_with("2 "); }) -
                    before.begin())] += " 1-" + std::to_string(bars);
    EXPECT_EQ(TracksAndParts(*song), expected) << "no track renamed or taken into use";
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front();
}

TEST_F(UserWork, LeavingTheScoreViewChangesNothingAndAddsNoStep)
{
    // A drum groove whose conductor track plays no note: the score shows no staff for it.
    ASSERT_TRUE(Open("drum_setup.mid", 3));
    ShowScore();
    ASSERT_FALSE(song->Modified);
    const std::string saved = SongState(*song);
    for (int round = 0; round < 2; ++round) {
        window_->RunCommand("SequenzerMenu");
        ASSERT_TRUE(Tape());
        EXPECT_EQ(Steps(), 0);
        EXPECT_FALSE(song->Modified) << "the song does not ask to be saved";
        EXPECT_TRUE(SongState(*song) == saved);
        window_->RunCommand("NotationsblattMenu");
        ASSERT_TRUE(Score());
    }
}

// The score options are where the user takes a staff out of the main score:
// its track's main-score flag follows in the same step, and only its.
TEST_F(UserWork, AStaffTakenOutOfTheMainScoreTakesItsTracksFlagInTheSameStep)
{
    ASSERT_TRUE(Open("bach_846.mid", 3));
    TScoreForm &score = ShowScore();
    const TPrintTrackList &staves = *score.CurrentScoreData()->PrintSection->PrintTrackList;
    const int count = staves.Count();
    ASSERT_GE(count, 2);
    const int32_t taken = staves.Track(1)->TrackNr;
    std::map<int, bool> flags;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        flags[t] = song->Track(t)->ShowInMainScore;
    ASSERT_TRUE(flags[taken]);
    const std::string saved = SongState(*song);
    TScoreForm::RunScoreOptions = [](TScoreOptionsDlg &dialog) {
        dialog.Work().RemoveStaff(1);
        dialog.OkBtnClick();
        return dialog.result();
    };
    window_->RunCommand("Spureinstellungen");
    TScoreForm::RunScoreOptions = nullptr;
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(score.CurrentScoreData()->PrintSection->PrintTrackList->Count(), count - 1);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        EXPECT_EQ(song->Track(t)->ShowInMainScore, t == taken ? false : flags[t]) << "track " << t;
    Form().UndoRedo(true);
    EXPECT_TRUE(song->Track(taken)->ShowInMainScore);
    EXPECT_TRUE(SongState(*song) == saved);
}

// Each clip key where it acts, with the Edit menu's item and the undo step
// it makes: the item and the step say what the key does (a copy makes no step).
TEST_F(UserWork, EachClipKeyAndItsUndoStepSayWhatItDoes)
{
    ASSERT_TRUE(Open("guitar_study.mid", 2));
    const auto firstNoteTick = [this](int track) {
        const TPart &part = *song->Track(track)->Parts->Part(0);
        return part.PartStart + part.Notes->Counter(0)->Tick;
    };
    int track = 1;
    while (track < TTapeSong::TrackCount && song->Track(track)->Parts->Count() == 0)
        ++track;
    struct TPlace {
        const char *Name;
        std::function<QWidget *()> Prepare;   // marks what the keys act on; the widget with the focus
        int32_t Copy, Cut, Paste;             // the texts of the items and steps
    };
    const auto partView = [&]() -> QWidget * {
        TTapeView &tape = ShowTape();
        TPartRoll &parts = *tape.Arrangement().PartView;
        parts.setFocus(Qt::OtherFocusReason);
        tape.Arrangement().DeselectAllParts();
        QTest::keyClick(&parts, Qt::Key_Home);
        return &parts;
    };
    const auto score = [&](int mode) -> QWidget * {
        TScoreEditorForm &form = *ShowScore().EditorForm();
        form.SwitchEditorFromPalette(mode);
        TScoreEditorBase &editor = *form.ActiveEditor();
        editor.setFocus(Qt::OtherFocusReason);
        editor.UnmarkAll(false);
        editor.repaint();
        if (mode == 4) {
            // A note marked and its bar clicked: the place a paste goes to.
            EXPECT_TRUE(MarkNoteNear(editor, firstNoteTick(track), track, 0));
            TScoreEditor &page = static_cast<TScoreEditor &>(editor);
            const TMarkPlace &mark = page.Marks().front();
            const QPoint at = page.ViewPointOf(mark.Page, mark.Area.center().x(), mark.Area.center().y());
            page.SetScrollY(page.Strip().ScrollY + at.y() - page.height() / 2);
            page.SetScrollX(page.Strip().ScrollX + at.x() - page.width() / 2);
            QTest::mouseClick(&page, Qt::LeftButton, {},
                              page.ViewPointOf(mark.Page, mark.Area.center().x(), mark.Area.center().y()));
            if (page.Selection().Count() == 0)
                EXPECT_TRUE(MarkNoteNear(editor, firstNoteTick(track), track, 0));
        } else {
            auto *line = dynamic_cast<TLineEditor *>(&editor);
            EXPECT_TRUE(line);
            if (line)
                ClickFirstNote(*line);
        }
        return &editor;
    };
    const TPlace places[] = {
        {"part view", partView, 13284, 15762, 18200},
        {"note editor",
         [&]() -> QWidget * {
             QWidget *parts = partView();
             QTest::keyClick(parts, Qt::Key_Return);
             TTapePanel *panel = Tape()->LowerPanel();
             if (!panel || panel->Number() != tpNoteEditor)
                 return nullptr;
             TFirstGridWindow &grid = static_cast<TEditorForm *>(panel->Widget())->GridForm()->VisibleGrid();
             grid.setFocus(Qt::OtherFocusReason);
             QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
             return &grid;
         },
         15763, 15764, 15765},
        {"page editor", [&] { return score(4); }, 15763, 15764, 15765},
        {"line editor", [&] { return score(6); }, 15763, 15764, 15765},
        {"score panel",
         [&]() -> QWidget * {
             TTapeView &tape = ShowTape();
             if (!tape.LowerPanel() || tape.LowerPanel()->Number() != tpScore)
                 tape.ShowSplitView(skScore);
             TLineEditor *line = nullptr;
             for (QWidget *child : tape.LowerPanel()->Widget()->findChildren<QWidget *>())
                 line = line ? line : dynamic_cast<TLineEditor *>(child);
             if (!line)
                 return nullptr;
             line->setFocus(Qt::OtherFocusReason);
             ClickFirstNote(*line);
             return line;
         },
         15763, 15764, 15765},
    };
    std::string table = "place | key | Edit menu item | undo step\n";
    for (const TPlace &place : places) {
        SCOPED_TRACE(place.Name);
        ASSERT_TRUE(place.Prepare());   // the view made once: its score built before the song is kept
        const std::string saved = SongState(*song);
        const std::pair<Qt::Key, int32_t> keys[] = {
            {Qt::Key_C, place.Copy}, {Qt::Key_X, place.Cut}, {Qt::Key_V, place.Paste}};
        for (const auto &[key, text] : keys) {
            QWidget *focus = place.Prepare();
            ASSERT_TRUE(focus);
            ASSERT_EQ(QApplication::focusWidget(), focus);
            const char *item = key == Qt::Key_C ? "CopyMenu" : key == Qt::Key_X ? "DeleteCopyMenu" : "InsertMenu";
            const std::string shown = EditItem(item);
            const int steps = Steps();
            TBoxAnswers boxes({});
            TModalDriver dialogs({CancelDialog(), CancelDialog()});
            Press(key, Qt::ControlModifier);
            EXPECT_TRUE(boxes.Shown().empty());
            EXPECT_TRUE(dialogs.Met().empty()) << "the bar commands' dialog";
            const std::string step = Steps() > steps ? TopStep() : std::string("(none)");
            const std::string name = QKeySequence(QKeyCombination(Qt::ControlModifier, key)).toString().toStdString();
            table += std::string(place.Name) + " | " + name + " | " + shown + " | " + step + "\n";
            EXPECT_EQ(shown, TranslateE(text)) << name;
            EXPECT_EQ(Steps(), steps + (key == Qt::Key_C ? 0 : 1)) << name;
            if (key != Qt::Key_C)
                EXPECT_EQ(step, TranslateE(text)) << name;
        }
        while (Steps() > 0)
            Form().UndoRedo(true);
        EXPECT_TRUE(SongState(*song) == saved) << "undo gives the song back";
    }
    // In the track column the keys are the Edit menu's bar commands: asked
    // in their dialog, their steps named as their items.
    TTapeView &tape = ShowTape();
    QApplication::setActiveWindow(window_.get());
    tape.Arrangement().TrackColumn->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), tape.Arrangement().TrackColumn);
    const std::string saved = SongState(*song);
    for (const auto &[key, item] : {std::pair{Qt::Key_C, "CopyMenu"}, std::pair{Qt::Key_X, "DeleteCopyMenu"},
                                    std::pair{Qt::Key_V, "InsertMenu"}}) {
        std::string shown = EditItem(item);
        const int steps = Steps();
        TBoxAnswers boxes({});
        TModalDriver dialogs({[](QWidget &widget) {
            auto &dialog = dynamic_cast<TDeleteInsertBarsDlg &>(widget);
            QTest::keyClick(dialog.nTakteEdit, Qt::Key_Return);
        }});
        Press(key, Qt::ControlModifier);
        EXPECT_EQ(dialogs.Met(), std::vector<std::string>{"TDeleteInsertBarsDlg"});
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front();
        const std::string step = Steps() > steps ? TopStep() : std::string("(none)");
        const std::string name = QKeySequence(QKeyCombination(Qt::ControlModifier, key)).toString().toStdString();
        table += "bars (tape view) | " + name + " | " + shown + " | " + step + "\n";
        if (shown.ends_with("..."))
            shown.resize(shown.size() - 3);
        EXPECT_EQ(Steps(), steps + (key == Qt::Key_C ? 0 : 1)) << name;
        if (key != Qt::Key_C)
            EXPECT_EQ(step, shown) << name;
    }
    while (Steps() > 0)
        Form().UndoRedo(true);
    EXPECT_TRUE(SongState(*song) == saved) << "undo gives the song back";
    std::cout << table;
}

}   // namespace userwork_tests
