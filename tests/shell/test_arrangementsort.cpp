// The extract sorting of the arrangement menu on a real song with three
// arrangements: moves by dragging's keys (last to top, onto itself),
// renames, the attribute numbers, names and the shown arrangement after OK,
// one undo step that gives the saved bytes back and redoes the sorted ones,
// and an older edit undone after the sort landing on its arrangement.
#include "modaldriver.h"
#include "recordingview.h"
#include "shellfixture.h"

#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/scoredialogs/sortscorelayoutdlg.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "editing/scorelayoutoperations.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "layout/scoredata.h"
#include "shell/song/songform.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// The dialog's list as the user leaves it, then OK or Cancel.
TModalDriver::TStep SortWith(std::function<void(TSortScoreLayoutDlg &)> act, bool ok = true)
{
    // The step owns act because it runs only when the dialog opens, after this function has
    // returned.
    return [act = std::move(act), ok](QWidget &widget) {
        auto *dialog = qobject_cast<TSortScoreLayoutDlg *>(&widget);
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        QTest::mouseClick(ok ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
    };
}

void PressCtrl(TSortScoreLayoutDlg &dialog, int row, Qt::Key key, int times)
{
    // The keys act on the current row, and the selection has to travel with the moved entry: row 2
    // with two presses of Up brings the third entry to row 0.
    dialog.ArrangeListBox->setCurrentRow(row);
    for (int i = 0; i < times; ++i)
        QTest::keyClick(dialog.ArrangeListBox, key, Qt::ControlModifier);
}

}  // namespace

// Works on a song with the arrangements First, Second and Third, a note whose attributes name them
// by number, and a view showing arrangement 1. A test calls Open before anything else; Sort then
// drives the dialog from the menu, and the song is compared with the state kept in saved.
class ArrangementSort : public ShellTest {
protected:
    void Open()
    {
        Start(true);
        // Set up before ShowSong, so that the view the window makes for the song is the one Last
        // returns below.
        views = std::make_unique<TRecordingViews>(log);
        const TOpenResult opening = session_->OpenFile(ScoresData("popsong.kar"));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->EnsureScoreData();
        song->ArrangeList.Entry(0)->Name = "First";
        for (const char *name : {"Second", "Third"})
            song->ArrangeList.Add(std::make_unique<TRegisterObject>(
                name, TScoreData::CreateCopy(*song->GetScoreData(0)), rkScore));
        // A note names each arrangement in its attributes.
        for (int32_t t = 1; t <= TTapeSong::TrackCount && !noteAttributes; ++t)
            if (TPart *part = song->GetPart(t, 0); part && part->Notes->Count() > 0) {
                // The attributes carry the numbers 0, 1 and 2 in list order. After a sort, the
                // number at place n tells where the arrangement formerly at n has gone.
                auto list = std::make_unique<TAttributeList>();
                for (int32_t a = 0; a < 3; ++a)
                    list->Append(std::make_unique<TBarInfoAttribut>(a));
                auto &msg = *part->Notes->Counter(0)->Msgs.Msg(0);
                // The message takes ownership of the list. The fixture keeps a plain pointer,
                // which also ends the search loop and is valid only as long as the message holds
                // this same list.
                msg.Attributes = std::move(list);
                noteAttributes = msg.Attributes.get();
            }
        ASSERT_NE(noteAttributes, nullptr);
        song->ViewState.ViewKind = 3;
        window_->show();
        window_->ShowSong(*song);
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
        view = views->Last();
        ASSERT_NE(view, nullptr);
        view->Arrangement = 1;
        // Taken last, after the names, copies and attributes were set directly on the song without
        // an undo step. Undoing a sort must lead back to exactly this state.
        saved = SongState(*song);
    }
    void TearDown() override
    {
        // The window goes first, while the recording views and the session's song still exist; the
        // base then ends the session. Its own reset of the window finds a null pointer and does
        // nothing.
        window_.reset();
        views.reset();
        ShellTest::TearDown();
    }
    void Sort(TModalDriver::TStep step)
    {
        // The menu is rebuilt so that the item's enabled state fits the arrangements the song has
        // now.
        window_->RebuildScoreMenu(*song);
        QAction *item = window_->ScoreMenu()->findChild<QAction *>(QStringLiteral("SortScoreLayout"));
        ASSERT_TRUE(item->isEnabled());
        // The driver must exist before the trigger, which comes back only after the dialog has
        // closed; Done is checked straight afterwards.
        TModalDriver driver({std::move(step)});
        item->trigger();
        EXPECT_TRUE(driver.Done());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < song->ArrangeList.Count(); ++i)
            names.push_back(song->ArrangeList.Entry(i)->Name);
        return names;
    }
    // The arrangement numbers the note's attributes name, in list order.
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> numbers;
        for (int i = 0; i < noteAttributes->Count(); ++i)
            numbers.push_back(noteAttributes->Attr(i)->PartNr);
        return numbers;
    }
    int Steps() const { return song->UndoStore.UndoList().Count(); }

    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    TTapeSong *song = nullptr;
    TSongForm *form = nullptr;
    TRecordingView *view = nullptr;
    TAttributeList *noteAttributes = nullptr;
    std::string saved;
};

TEST_F(ArrangementSort, MovesAndRenamesBecomeOneStep)
{
    Open();
    using TNames = std::vector<std::string>;
    // Numbers and Shown follow from the new order. With the last moved to the top, First goes from
    // 0 to 1, Second from 1 to 2 and Third from 2 to 0, which gives {1, 2, 0}; the view that
    // showed Second at 1 must then show 2.
    const struct {
        const char *Name;
        std::function<void(TSortScoreLayoutDlg &)> Act;
        TNames Names;
        std::vector<int32_t> Numbers;   // what the attributes naming 0, 1, 2 name then
        int Shown;                      // the arrangement shown before at 1
    } cases[] = {
        {"last to top", [](TSortScoreLayoutDlg &d) { PressCtrl(d, 2, Qt::Key_Up, 2); },
         {"Third", "First", "Second"}, {1, 2, 0}, 2},
        {"first down", [](TSortScoreLayoutDlg &d) { PressCtrl(d, 0, Qt::Key_Down, 1); },
         {"Second", "First", "Third"}, {1, 0, 2}, 0},
        {"renamed in place",
         [](TSortScoreLayoutDlg &d) {
             d.ArrangeListBox->setCurrentRow(1);
             d.NameEdit->selectAll();
             QTest::keyClicks(d.NameEdit, QStringLiteral("Horns"));
             // The list shows the typed name at once, while the dialog is still open.
             EXPECT_EQ(d.ArrangeListBox->item(1)->text(), QStringLiteral("Horns"));
         },
         {"First", "Horns", "Third"}, {0, 1, 2}, 1},
        {"emptied name kept",
         [](TSortScoreLayoutDlg &d) {
             // An empty edit does not rename: the entry is still called Third when it moves from
             // row 2 to row 1. Second slips to row 2, and the view follows it there.
             d.ArrangeListBox->setCurrentRow(2);
             d.NameEdit->selectAll();
             QTest::keyClick(d.NameEdit, Qt::Key_Backspace);
             PressCtrl(d, 2, Qt::Key_Up, 1);
         },
         {"First", "Third", "Second"}, {0, 2, 1}, 2},
    };
    for (const auto &c : cases) {
        log.clear();
        Sort(SortWith([&](TSortScoreLayoutDlg &d) {
            // Opened: the first entry selected, its name in the edit.
            EXPECT_EQ(d.ArrangeListBox->currentRow(), 0);
            EXPECT_EQ(d.NameEdit->text(), QStringLiteral("First"));
            c.Act(d);
        }));
        EXPECT_EQ(Names(), c.Names) << c.Name;
        EXPECT_EQ(Numbers(), c.Numbers) << c.Name;
        EXPECT_EQ(view->Arrangement, c.Shown) << c.Name;
        EXPECT_EQ(Steps(), 1) << c.Name;
        EXPECT_TRUE(song->Modified);
        // The sorted state is kept so that redo can be compared with it after undo has given back
        // the saved one.
        const std::string sorted = SongState(*song);
        form->UndoRedo(true);
        EXPECT_EQ(SongState(*song), saved) << c.Name;
        EXPECT_EQ(Names(), (TNames{"First", "Second", "Third"})) << c.Name;
        form->UndoRedo(false);
        EXPECT_EQ(SongState(*song), sorted) << c.Name;
        form->UndoRedo(true);
        // Each case must start alike: the last undo restored the song, the cleared store lets
        // Steps count 1 again, and the view goes back to 1, from which the Shown values are
        // reckoned.
        song->UndoStore.Clear();
        view->Arrangement = 1;
    }
}

TEST_F(ArrangementSort, NothingMovedOrCancelledMakesNoStep)
{
    Open();
    // Onto itself, a rename taken back, and a cancelled rename.
    Sort(SortWith([](TSortScoreLayoutDlg &d) { PressCtrl(d, 0, Qt::Key_Up, 1); }));
    // What counts is the list at OK, not the keys pressed: the name goes to Other and back to
    // First, so nothing differs and no step may arise.
    Sort(SortWith([](TSortScoreLayoutDlg &d) {
        d.NameEdit->selectAll();
        QTest::keyClicks(d.NameEdit, QStringLiteral("Other"));
        d.NameEdit->selectAll();
        QTest::keyClicks(d.NameEdit, QStringLiteral("First"));
    }));
    // Here Third really moves to the top and its name is typed over, but Cancel must drop both
    // changes.
    Sort(SortWith(
        [](TSortScoreLayoutDlg &d) {
            PressCtrl(d, 2, Qt::Key_Up, 2);
            QTest::keyClicks(d.NameEdit, QStringLiteral("X"));
        },
        false));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(SongState(*song), saved);
    // One arrangement: nothing to sort.
    while (song->ArrangeList.Count() > 1)
        song->ArrangeList.DeleteItem(song->ArrangeList.Count() - 1);
    window_->RebuildScoreMenu(*song);
    EXPECT_FALSE(window_->ScoreMenu()->findChild<QAction *>(QStringLiteral("SortScoreLayout"))->isEnabled());
    TSortScoreLayoutDlg dialog;
    // The disabled menu item cannot open the dialog, so it is filled directly; a single
    // arrangement leaves its list empty.
    dialog.Fill(*song);
    EXPECT_EQ(dialog.ArrangeListBox->count(), 0);
}

TEST_F(ArrangementSort, AnEditBeforeTheSortIsUndoneOnItsArrangement)
{
    Open();
    const int32_t before = song->GetScoreData(1)->TM;
    {
        // The margin change on arrangement 1 is committed as an undo step of its own, older than
        // the sort that follows.
        TSongEdit edit(*song, DoChangeScoreMargin(*song, 1, 1, before + 120, -1));
        ASSERT_TRUE(edit.Commit());
    }
    const int32_t changed = song->GetScoreData(1)->TM;
    ASSERT_NE(changed, before);
    // The score data is held by pointer, as the sort moves the object itself: it stands at index 2
    // afterwards and at 1 again once the sort is undone.
    const TScoreData *second = song->GetScoreData(1);
    Sort(SortWith([](TSortScoreLayoutDlg &d) { PressCtrl(d, 2, Qt::Key_Up, 2); }));
    ASSERT_EQ(song->GetScoreData(2), second);
    // Undo runs from the newest step back. The first call returns Second to index 1, and the
    // second then restores its margin there. With the sort still in force, index 1 would be First,
    // and the old margin would land on the wrong arrangement.
    form->UndoRedo(true);
    form->UndoRedo(true);
    EXPECT_EQ(second->TM, before);
    EXPECT_EQ(song->GetScoreData(1), second);
    EXPECT_EQ(SongState(*song), saved);
}
