// The event list's form on the fixture song: inserts through the real
// single-event dialog (confirmed and cancelled), copies with an increment,
// single and multiple deletes; each change one undo step whose undo gives
// the song's saved text back and whose redo gives the change again. The
// style maker's mode through a recording host.
#include "eventlistfixture.h"
#include "seqfixture.h"
#include "tapefixture.h"

#include "document/song.h"
#include "controls/buttons/checkbox.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "editing/events/eventoperations.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/eventlist/eventform.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "support/songtext.h"
#include "document/files/songfile.h"
#include "mididevices/songplaysnapshot.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace evtest;

namespace {

// Stands in for the form's host. The queries answer from public fields, so a test can change the
// mode, the playing state or the position between two clicks, and both edit methods only write
// their arguments down as text, so the song stays untouched by them.
class TRecordingHost : public TEventListHost {
public:
    bool IsSequencer() const override { return Sequencer; }
    bool IsPlaying() const override { return Playing; }
    int32_t PlayPosition() const override { return Position; }
    void StyleNoteEdit(int action, int track, const TPart &, TNoteList notes) override
    {
        // An edit of one note with action 1 on track 1 is logged as "notes 1 t1 n1"; only the
        // number of notes is kept, not their pitches or ticks.
        Calls.push_back("notes " + std::to_string(action) + " t" + std::to_string(track) + " n" +
                        std::to_string(notes.size()));
    }
    void StyleCtrlEdit(int type, int track, const TPart &, std::vector<TCtrlMsg> events) override
    {
        std::string call = "ctrls " + std::to_string(type) + " t" + std::to_string(track);
        // Each message is added as status/data1@tick in decimal, so a pitch bend at tick 0 of its
        // part reads "224/0@0", 224 being 0xE0. The second data byte is left out of the text.
        for (const TCtrlMsg &e : events)
            call += " " + std::to_string(e.Status) + "/" + std::to_string(e.Data1) + "@" + std::to_string(e.Tick);
        Calls.push_back(call);
    }
    bool Sequencer = true;
    bool Playing = false;
    int32_t Position = 0;
    // One entry per edit in the order received, so comparing the whole vector also shows that no
    // other edit was sent.
    std::vector<std::string> Calls;
};

// The dialog the next insert opens: filled by the step, then confirmed or cancelled.
void Answer(std::function<void(TEventDlg &)> fill, bool ok)
{
    QTimer::singleShot(0, [fill = std::move(fill), ok] {
        TEventDlg *dialog = TEventForm::OpenDialog;
        // A fatal assertion here leaves only the lambda, not the test that called Answer.
        ASSERT_TRUE(dialog);
        if (fill)
            fill(*dialog);
        if (ok)
            dialog->EventOkClick();
        else
            dialog->reject();
    });
}

class EventFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        song_ = EventSong();
        window_ = std::make_unique<seqtest::THost>(false, QSize(300, 600));
        form_ = new TEventForm(window_.get(), host_);
        form_->setGeometry(0, 0, 283, 600);
        // The form gets a raw pointer while the fixture keeps ownership. A test that puts another
        // song into song_ therefore calls SetSong again before it uses the form's rows.
        form_->SetSong(song_.get());
        window_->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The form goes before the window it was created in. The other way round the window would
        // delete its child first and this delete would hit freed memory. The song is still alive
        // at this point, as song_ is released only with the fixture.
        delete form_;
        window_.reset();
    }
    // Makes the row with this description the current and only selected one; of several equal
    // descriptions the first is taken. When none matches, the failure is recorded but the calling
    // test carries on.
    void Current(const std::string &row)
    {
        for (size_t i = 0; i < form_->Rows().size(); ++i)
            if (Describe(form_->Rows()[i]) == row) {
                form_->SelectRows({int(i)}, int(i));
                return;
            }
        FAIL() << "no row " << row;
    }
    std::string CurrentText() const
    {
        // A negative row means there is no current one and gives an empty string, which no
        // expected row text equals.
        const int row = form_->CurrentRow();
        return row >= 0 ? Describe(form_->Rows()[size_t(row)]) : std::string();
    }
    bool Has(const std::string &row) const
    {
        for (const TEditObj &r : form_->Rows())
            if (Describe(r) == row)
                return true;
        return false;
    }
    // One step pushed; undone, the song's text is as before; redone, as after.
    void ExpectOneUndoableStep(const std::string &before, int stepsBefore)
    {
        ASSERT_EQ(song_->UndoStore.UndoList().Count(), stepsBefore + 1);
        const std::string after = SongTextOf(*song_);
        // Without this a step that records no change would pass the two comparisons below.
        EXPECT_NE(after, before);
        ApplyStoreStep(true);
        // Compared as a bool so that a failure prints the first difference instead of two whole
        // song texts.
        EXPECT_TRUE(SongTextOf(*song_) == before) << tapetest::FirstDifference(SongTextOf(*song_), before);
        ApplyStoreStep(false);
        EXPECT_TRUE(SongTextOf(*song_) == after) << tapetest::FirstDifference(SongTextOf(*song_), after);
    }
    // Takes the next record off the undo or redo side and applies it to the song. A redo finds its
    // record only after an undo has run, so the order of the two calls in ExpectOneUndoableStep
    // matters.
    void ApplyStoreStep(bool undo)
    {
        TUndoBasisObject *record = undo ? song_->UndoStore.PopUndo() : song_->UndoStore.PopRedo();
        ASSERT_TRUE(record);
        ApplyUndoRecord(*record, *song_, *song_, undo, {}, nullptr);
        // The change is published after the record is applied, so that listeners see the finished
        // state. It names just the song and no narrower region.
        TSongChange change;
        change.Song = song_.get();
        song_->Changes.Publish(change);
    }

    TRecordingHost host_;
    std::unique_ptr<TTapeSong> song_;
    std::unique_ptr<seqtest::THost> window_;
    TEventForm *form_ = nullptr;
};

}  // namespace

TEST_F(EventFormTest, TheListScrollsRowByRow)
{
    // Guards the test itself: if every row fitted into the viewport, there would be nothing to
    // scroll and the top row could not move.
    ASSERT_GT(int(form_->Rows().size()) * TEventRowPainter::RowHeight, form_->ListBox()->viewport()->height());
    form_->SetTopRow(3);
    EXPECT_EQ(form_->TopRow(), 3);
    // A negative step moves the list down, from top row 3 to 4; the two positive steps below bring
    // it back up to 2. The position is global, so the list's own point is mapped first.
    form_->MouseWheel(-1, form_->ListBox()->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(form_->TopRow(), 4);
    form_->MouseWheel(1, form_->ListBox()->mapToGlobal(QPoint(5, 5)));
    form_->MouseWheel(1, form_->ListBox()->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(form_->TopRow(), 2);
    form_->MouseWheel(1, QPoint(-100, -100));
    EXPECT_EQ(form_->TopRow(), 2) << "a wheel outside the list leaves it";
}

TEST_F(EventFormTest, InsertsThroughTheDialog)
{
    // One insert command, run twice on a fresh song: cancelled, then confirmed.
    struct Case {
        const char *name;
        int selectTrack;        // the only selected part's track; 0 none, -1 both
        const char *current;    // the current row before, "" none
        std::function<void(TEventForm &)> insert;
        std::function<void(TEventDlg &)> fill;
        std::string row;        // the row made current after
    };
    const Case cases[] = {
        {"a lyric without a current row and part is proposed at the player's position", 0, "",
         [](TEventForm &f) { f.LyricsSpeedClick(); },
         [](TEventDlg &d) {
             // With neither a part nor a row to go by, the proposal is the host's position, set to
             // 1000 below.
             EXPECT_EQ(d.GetEventTick(), 1000);
             d.EditTextChord->setText("lo");
         },
         "1000 lyric lo"},
        {"a chord", 0, "", [](TEventForm &f) { f.ChordsSpeedClick(); },
         [](TEventDlg &d) { d.EditTextChord->setText("Am"); }, "1000 chord Am"},
        {"a note running past its part ends a tick before the part's end", 1, "",
         [](TEventForm &f) { f.InsNotenEventBtnClick(); },
         [](TEventDlg &d) {
             // Left alone, the note would run from 1500 to 1596, past the part's end at 1535. The
             // length is kept and the start moves back: 1534 - 96 = 1438.
             d.ShowPosition(1500);
             d.LengthEdit->setText("96");
         },
         "1438 note 50 len 96 t1"},
        {"a pitch bend", 1, "", [](TEventForm &f) { f.PitchBendSpeedClck(); }, {}, "384 msg E0 0 64 t1"},
        {"a channel pressure", 1, "", [](TEventForm &f) { f.ChannelPressSpeedClick(); }, {}, "384 msg D0 0 0 t1"},
        {"a key pressure", 1, "", [](TEventForm &f) { f.KeyPressSpeedClick(); }, {}, "384 msg A0 0 0 t1"},
        {"a tempo at the player's position", 0, "", [](TEventForm &f) { f.TempoSpeedClick(); }, {},
         "1000 tempo 120"},
        {"a song system exclusive message", 0, "", [](TEventForm &f) { f.SysexSpeedClick(); }, {},
         "1000 song-sysex 2"},
        {"a part's system exclusive message", 1, "", [](TEventForm &f) { f.SysexSpeedClick(); }, {}, "384 sysex 2 t1"},
        {"a song meta event", 0, "", [](TEventForm &f) { f.MetaSpeedClick(); }, {}, "1000 meta 2"},
        {"a part's instrument name", 1, "", [](TEventForm &f) { f.MetaSpeedClick(); },
         [](TEventDlg &d) { d.MetaType = d.ChosenMetaType = 4; }, "384 meta 4 t1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        song_ = EventSong();
        if (c.selectTrack >= 0)
            SelectOnly(*song_, c.selectTrack, c.selectTrack == 1 ? &PartA(*song_) : nullptr);
        // Tick 1000 lies inside part A, which starts at 384. The cases that select the part and
        // still expect 384 thus show that the part's start wins over the player's position.
        host_.Position = 1000;
        form_->SetSong(song_.get());
        form_->ClearRowSelection();
        // A current row would supply the proposed tick instead, so both the selection and the
        // current index are cleared after SetSong.
        form_->ListBox()->setCurrentIndex({});
        if (*c.current)
            Current(c.current);
        const std::string before = SongTextOf(*song_);
        const int steps = song_->UndoStore.UndoList().Count();

        // The cancelled run comes first and on the same song, so the text and step count taken
        // above still hold as the starting point for the confirmed run.
        Answer(c.fill, false);
        c.insert(*form_);
        EXPECT_TRUE(SongTextOf(*song_) == before) << "cancelled, nothing changes";
        EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps);

        Answer(c.fill, true);
        c.insert(*form_);
        if (!c.row.empty())
            EXPECT_EQ(CurrentText(), c.row);
        ExpectOneUndoableStep(before, steps);
    }
}

TEST_F(EventFormTest, AControllerIsProposedAtTheCurrentRowAndNeedsANumber)
{
    SelectOnly(*song_, 1, &PartA(*song_));
    form_->SetSong(song_.get());
    Current("480 msg B0 0 1 t1");
    const std::string before = SongTextOf(*song_);
    // A start value that no proposal gives, so the check on 480 fails if the dialog never opened.
    int32_t proposed = -1;
    // The dialog is confirmed with no controller number filled in; the tick it proposes is read on
    // the way.
    Answer([&proposed](TEventDlg &d) { proposed = d.GetEventTick(); }, true);
    form_->CtrlSpeedClick();
    EXPECT_EQ(proposed, 480);
    EXPECT_TRUE(SongTextOf(*song_) == before) << "no controller was chosen";
}

TEST_F(EventFormTest, AProgramChangeGoesInAfterItsBankSelects)
{
    SelectOnly(*song_, 1, &PartA(*song_));
    form_->SetSong(song_.get());
    Current("384 meta 3 t1");
    const std::string before = SongTextOf(*song_);
    Answer([](TEventDlg &d) {
        // The program is asked for two ticks after the part's start, and the bank selects go two
        // ticks before it, to 384. Bank 129 is 1 * 128 + 1, so both the MSB (controller 0) and the
        // LSB (controller 32) carry 1. Mode 3 writes both of them.
        d.ShowPosition(384 + 2);
        d.Program = 7;
        d.Bank = 129;
        d.BankMode = 3;
    }, true);
    form_->PrgChgSpeedClick();
    for (const char *row : {"384 msg B0 0 1 t1", "384 msg B0 32 1 t1", "386 msg C0 7 0 t1"})
        EXPECT_TRUE(Has(row)) << row;
    // The program change becomes the current row, not one of the bank selects added with it.
    EXPECT_EQ(CurrentText(), "386 msg C0 7 0 t1");
    ExpectOneUndoableStep(before, 0);
}

// The bank selects and program changes at a part-relative tick of part A, in order.
std::vector<std::string> BankOrderAt(const TPart &part, int32_t tick)
{
    std::vector<std::string> order;
    const TMidiList *msgs = nullptr;
    // Any result other than a found list gives an empty order, which differs from every expected
    // one.
    if (part.Ctrls->MsgsAt(tick, msgs) != 1 || !msgs)
        return order;
    for (int i = 0; i < msgs->Count(); ++i) {
        const TMidiMsg &m = *msgs->Msg(i);
        // The mask drops the channel, leaving the message kind. Controllers other than 0 and 32,
        // such as a volume on the same tick, are skipped, so the result shows the relative order
        // alone.
        if ((m.Status & 0xF0) == 0xC0)
            order.push_back("program");
        else if ((m.Status & 0xF0) == 0xB0 && (m.Data1 == 0 || m.Data1 == 32))
            order.push_back(m.Data1 == 0 ? "msb" : "lsb");
    }
    return order;
}

TEST_F(EventFormTest, BankSelectsStayBeforeTheirProgramChangeWhereStoredSavedAndSent)
{
    // The same expected order is checked three times: in the edited part, after writing and
    // reading the song, and in the events built for playing.
    struct Case {
        const char *name;
        int32_t at;          // part-relative tick confirmed
        int32_t program;
        int32_t bank;
        uint8_t mode;
        bool volumeFirst;    // a volume controller stands at part tick 0 before
        std::vector<std::string> atZero;
    };
    // A part has no ticks before its start, so with the program at 0 the selects share its tick
    // and only the list order keeps them first. Program 7 lies between controllers 0 and 32, so
    // sorting by the first data byte would split the pair. With the program at 2 just the selects
    // stand at 0. Bank 641 gives MSB 5 and LSB 1; bank 256 in mode 1 gives MSB 2 and no LSB.
    const Case cases[] = {
        {"all three at the part's start", 0, 7, 129, 3, false, {"msb", "lsb", "program"}},
        {"a high program above the bank's numbers", 2, 100, 129, 3, false, {"msb", "lsb"}},
        {"beside a volume controller", 0, 40, 5 * 128 + 1, 3, true, {"msb", "lsb", "program"}},
        {"an MSB alone", 0, 33, 256, 1, false, {"msb", "program"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        song_ = EventSong();
        SelectOnly(*song_, 1, &PartA(*song_));
        form_->SetSong(song_.get());
        if (c.volumeFirst) {
            // Puts a message list at part tick 0 before the insert, so the selects and the program
            // have to join an existing list rather than start one.
            TSongEdit edit(*song_, 13340);
            edit.Add(DoCtrlEdit(*song_, EventListEditor, 1, {TCtrlMsg(0xB0, 7, 90, 255, 255, 0, TCtrlMsg::ckInserted)},
                                false, &PartA(*song_), 1));
            ASSERT_TRUE(edit.Commit());
        }
        Current("384 meta 3 t1");
        Answer([&c](TEventDlg &d) {
            d.ShowPosition(384 + c.at);
            d.Program = c.program;
            d.Bank = c.bank;
            d.BankMode = c.mode;
        }, true);
        form_->PrgChgSpeedClick();
        EXPECT_EQ(BankOrderAt(PartA(*song_), 0), c.atZero) << "in the part";

        // Saved and read again.
        std::vector<std::string> lines;
        // The song goes through its text form, so an order that held only in memory would be lost
        // here.
        WriteText(*song_, lines);
        auto read = std::make_unique<TTapeSong>("bank.tsn");
        ReadSongTextLines(*read, lines, "bank.tsn");
        EXPECT_EQ(BankOrderAt(*read->Track(1)->Parts->Part(0), 0), c.atZero) << "read back";

        // Sent.
        TPlayRange range;
        range.EndTick = 4000;
        // Built from the song that was read back, not from the edited one, so this check covers
        // saving and playing together. The range up to 4000 includes the program's tick.
        const TPlaySnapshotPtr snapshot = BuildPlaySnapshot(*read, range, nullptr);
        std::vector<std::string> sent;
        for (const TPlayEvent &e : snapshot->Events)
            if (e.Tick == 384 && e.TrackNr == 1) {
                if ((e.Status & 0xF0) == 0xC0)
                    sent.push_back("program");
                else if ((e.Status & 0xF0) == 0xB0 && (e.Data1 == 0 || e.Data1 == 32))
                    sent.push_back(e.Data1 == 0 ? "msb" : "lsb");
            }
        EXPECT_EQ(sent, c.atZero) << "sent";
    }
}

TEST_F(EventFormTest, APartMetaEventNeedsOnePart)
{
    const std::string before = SongTextOf(*song_);
    // Has to exist before the click, so that the message box gets its answer and is noted in
    // Shown.
    tapetest::TBoxAnswers boxes({1});
    Answer([](TEventDlg &d) { d.MetaType = d.ChosenMetaType = 3; }, true);
    form_->MetaSpeedClick();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // Compared through the same text lookup, so the check does not depend on the language in use.
    EXPECT_EQ(boxes.Shown()[0], TranslateE(12260));
    EXPECT_TRUE(SongTextOf(*song_) == before);
}

TEST_F(EventFormTest, CopiesWithTheIncrement)
{
    // One copy command on a fresh song, with an empty expected row where the command must leave
    // the song alone.
    struct Case {
        const char *name;
        const char *row;
        int32_t increment;
        std::string made;   // "" nothing
    };
    // The end of part A, 1535, is exclusive. From 794 an increment of 741 lands on 1535 and copies
    // nothing, while 740 lands on 1534, the last tick inside.
    const Case cases[] = {
        {"a controller copied within its part", "432 msg B0 7 100 t1", 12, "444 msg B0 7 100 t1"},
        {"a controller whose copy reaches the part's end is not copied", "794 msg E0 127 127 t1", 1535 - 794, ""},
        {"a controller copied to the last tick of its part", "794 msg E0 127 127 t1", 1534 - 794,
         "1534 msg E0 127 127 t1"},
        {"a chord", "432 chord C@g1", 24, "456 chord C@g1"},
        {"a lyric", "432 lyric la", 24, "456 lyric la"},
        {"a tempo", "432 tempo 100", 48, "480 tempo 100"},
        {"a song meta event", "500 meta 6", 10, "510 meta 6"},
        {"a part's track name", "384 meta 3 t1", 10, "394 meta 3 t1"},
        {"a note is not copied", "384 note 60 len 96 t1", 10, ""},
        {"a key change is not copied", "768 key 9", 10, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        song_ = EventSong();
        form_->SetSong(song_.get());
        form_->SetCopyIncrement(c.increment);
        Current(c.row);
        const std::string before = SongTextOf(*song_);
        const size_t rows = form_->Rows().size();
        form_->CopySpeedClick();
        if (c.made.empty()) {
            EXPECT_TRUE(SongTextOf(*song_) == before);
            EXPECT_EQ(form_->Rows().size(), rows);
            continue;
        }
        EXPECT_EQ(form_->Rows().size(), rows + 1);
        // The current row moves on to the copy, so a second click would continue from there.
        EXPECT_EQ(CurrentText(), c.made);
        ExpectOneUndoableStep(before, 0);
    }
}

TEST_F(EventFormTest, SingleDeletes)
{
    // One row to delete, each on a fresh song.
    struct Case {
        const char *name;
        const char *row;
        bool deleted;
    };
    const Case cases[] = {
        {"a note", "480 note 60 len 96 t1", true},
        {"a touching note keeps the note before it", "480 note 62 len 96 t1", true},
        {"a controller", "432 msg B0 10 64 t1", true},
        {"a chord", "432 chord C@g1", true},
        {"a lyric", "432 lyric la", true},
        {"a tempo", "432 tempo 100", true},
        {"a part system exclusive message", "834 sysex 16 t1", true},
        {"a key change", "768 key 9", true},
        {"a song meta event", "600 meta 6", true},
        {"a part meta event", "384 meta 3 t1", true},
        {"a song system exclusive message", "700 song-sysex 6", true},
        {"a lone note-off", "704 lone-off 66 t1", true},
        {"a note-off after the note's own", "694 lone-off 65 t1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        song_ = EventSong();
        form_->SetSong(song_.get());
        Current(c.row);
        const int index = form_->CurrentRow();
        ASSERT_GE(index, 0);
        // The row that follows takes its place; after the last row, the one before it.
        const size_t follows = size_t(index) + 1 < form_->Rows().size() || index == 0 ? size_t(index) + 1 : size_t(index) - 1;
        // The neighbour is remembered by its text because the delete shifts the indexes. With ten
        // rows, deleting row 4 expects the text of row 5, and deleting row 9 that of row 8.
        const std::string next = Describe(form_->Rows()[follows]);
        const std::string before = SongTextOf(*song_);
        form_->DelEventBtnClick();
        if (!c.deleted) {
            EXPECT_TRUE(Has(c.row));
            EXPECT_TRUE(SongTextOf(*song_) == before);
            continue;
        }
        EXPECT_FALSE(Has(c.row));
        EXPECT_EQ(CurrentText(), next);
        ExpectOneUndoableStep(before, 0);
    }
    // The touching note before the deleted one keeps its length.
    song_ = EventSong();
    form_->SetSong(song_.get());
    // The note at 384 with length 96 ends at 480, exactly where the deleted note of the same pitch
    // starts. A delete that took the note end at 480 along with it would change the earlier note.
    Current("480 note 60 len 96 t1");
    form_->DelEventBtnClick();
    EXPECT_TRUE(Has("384 note 60 len 96 t1"));
}

TEST_F(EventFormTest, SeveralRowsDeleteAsOneStepInListOrder)
{
    std::vector<int> rows;
    for (const char *row : {"432 tempo 100", "432 lyric la", "480 note 60 len 96 t1", "432 msg B0 7 100 t1",
                            "824 sysex 15 t1", "500 meta 6"})
        for (size_t i = 0; i < form_->Rows().size(); ++i)
            if (Describe(form_->Rows()[i]) == row)
                rows.push_back(int(i));
    // Catches a description that is missing from the list or matches more than one row, before
    // anything is deleted.
    ASSERT_EQ(rows.size(), 6u);
    // The descriptions are named out of list order, so the indexes are sorted, and front() is then
    // the topmost row.
    std::sort(rows.begin(), rows.end());
    form_->SelectRows(rows, rows.front());
    const std::string before = SongTextOf(*song_);
    const size_t count = form_->Rows().size();

    // The delete asks the host, and while it reports playing the command must do nothing. The same
    // selection is then used again, so it has to survive the refused click.
    host_.Playing = true;
    form_->DelEventBtnClick();
    EXPECT_TRUE(SongTextOf(*song_) == before) << "not while playing";
    host_.Playing = false;

    form_->DelEventBtnClick();
    EXPECT_EQ(form_->Rows().size(), count - 6);
    const TUndoBasisObject *step = static_cast<const TUndoBasisObject *>(song_->UndoStore.UndoList().Item(0));
    // One record for each of the six rows, all within a single step.
    EXPECT_EQ(step->Items.Count(), 6);
    ExpectOneUndoableStep(before, 0);
}

TEST_F(EventFormTest, LoneNoteMessagesDeleteAsUndoableSteps)
{
    struct Case {
        const char *name;
        std::vector<const char *> rows;
        int records;   // in the step
    };
    const Case cases[] = {
        {"a lone note-off", {"704 lone-off 66 t1"}, 1},
        {"a lone note-on", {"584 lone-on 64 t1"}, 1},
        {"lone messages among other rows", {"480 note 60 len 96 t1", "694 lone-off 65 t1", "704 lone-off 66 t1"}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        song_ = EventSong();
        form_->SetSong(song_.get());
        std::vector<int> rows;
        // The cases name their rows by rising tick, so the indexes come out in list order without
        // sorting.
        for (const char *row : c.rows)
            for (size_t i = 0; i < form_->Rows().size(); ++i)
                if (Describe(form_->Rows()[i]) == row)
                    rows.push_back(int(i));
        ASSERT_EQ(rows.size(), c.rows.size());
        form_->SelectRows(rows, rows.front());
        const std::string before = SongTextOf(*song_);
        form_->DelEventBtnClick();
        for (const char *row : c.rows)
            EXPECT_FALSE(Has(row)) << row;
        ASSERT_EQ(song_->UndoStore.UndoList().Count(), 1);
        const auto *step = static_cast<const TUndoBasisObject *>(song_->UndoStore.UndoList().Item(0));
        EXPECT_EQ(step->Items.Count(), c.records);
        ExpectOneUndoableStep(before, 0);
    }
}

TEST_F(EventFormTest, ChannelMessagesKeptInANoteListDeleteAsUndoableSteps)
{
    // A controller and a bend stored among a part's notes are listed as
    // channel rows; Delete takes them out of the note list.
    struct Case {
        const char *name;
        std::vector<const char *> rows;
        int records;   // in the step
    };
    const Case cases[] = {
        {"a controller", {"520 msg B0 11 90 t1"}, 1},
        {"a bend", {"524 msg E0 0 70 t1"}, 1},
        {"both among other rows", {"480 note 60 len 96 t1", "520 msg B0 11 90 t1", "524 msg E0 0 70 t1"}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        song_ = EventSong();
        // Written straight into the note list at part ticks 136 and 140, which adds no undo step,
        // so the count after the delete is exactly 1. This comes before SetSong so that the rows
        // built there include both messages.
        PartA(*song_).Notes->AddMsg(520 - 384, 0xB0, 11, 90, 0, nullptr);
        PartA(*song_).Notes->AddMsg(524 - 384, 0xE0, 0, 70, 0, nullptr);
        form_->SetSong(song_.get());
        std::vector<int> rows;
        for (const char *row : c.rows)
            for (size_t i = 0; i < form_->Rows().size(); ++i)
                if (Describe(form_->Rows()[i]) == row)
                    rows.push_back(int(i));
        ASSERT_EQ(rows.size(), c.rows.size());
        form_->SelectRows(rows, rows.front());
        // Taken with the two messages already stored, so the undo has to put them back into the
        // note list.
        const std::string before = SongTextOf(*song_);
        form_->DelEventBtnClick();
        for (const char *row : c.rows)
            EXPECT_FALSE(Has(row)) << row;
        ASSERT_EQ(song_->UndoStore.UndoList().Count(), 1);
        const auto *step = static_cast<const TUndoBasisObject *>(song_->UndoStore.UndoList().Item(0));
        EXPECT_EQ(step->Items.Count(), c.records);
        ExpectOneUndoableStep(before, 0);
    }
}

TEST_F(EventFormTest, TheStyleMakersEditsGoToItsOwnOperations)
{
    // Has to be set before the commands: the edits below then go to the host and not into the
    // song.
    host_.Sequencer = false;
    SelectOnly(*song_, 1, &PartA(*song_));
    form_->SetSong(song_.get());
    form_->SetStyleMakerMode();
    EXPECT_FALSE(form_->FilterBox(efChords)->isEnabled());
    EXPECT_TRUE(form_->FilterBox(efNotes)->isEnabled());
    const std::string before = SongTextOf(*song_);

    Answer([](TEventDlg &d) { d.LengthEdit->setText("48"); }, true);
    form_->InsNotenEventBtnClick();
    Answer({}, true);
    form_->PitchBendSpeedClck();
    Answer({}, true);
    // The lyric leaves no entry in the expected calls, in line with the disabled chord filter.
    form_->LyricsSpeedClick();
    // The inserts did not change the song, so the fixture's rows can still be found. The host
    // receives the tick relative to the part: 432 - 384 = 48.
    Current("432 msg B0 10 64 t1");
    form_->DelEventBtnClick();
    Current("480 note 60 len 96 t1");
    form_->DelEventBtnClick();
    EXPECT_EQ(host_.Calls, (std::vector<std::string>{"notes 1 t1 n1", "ctrls 1 t1 224/0@0", "ctrls 2 t1 176/10@48",
                                                     "notes 2 t1 n1"}));
    EXPECT_TRUE(SongTextOf(*song_) == before) << "the style maker changes its song itself";
}

TEST_F(EventFormTest, RandomListEditsOnTheOrchestralSongUndoToTheSavedSong)
{
    // Every step kept, however many.
    struct TDeepUndo {
        TDeepUndo() : saved(std::move(SettingsFile))
        {
            SettingsFile = std::make_unique<TConfigFile>("/nonexistent/eventlist.cfd", SettingsFileVersion);
            // The loop makes at most 50 steps, so a depth of 200 drops none. Losing the oldest
            // would make the way back to the saved text impossible.
            SettingsFile->SetInteger(UndoDepthSettingId, 200);
        }
        ~TDeepUndo() { SettingsFile = std::move(saved); }
        std::unique_ptr<TConfigFile> saved;
    } deep;
    song_ = tapetest::OpenScore("concerto_for_orchestra_1.mid");
    ASSERT_TRUE(song_);
    // The parts of two tracks keep the rows few enough to rebuild quickly.
    int selected = 0;
    // Tracks count from 1. Unused tracks and those without parts are passed over, and the search
    // stops at the second hit.
    for (int t = 1; t <= TTapeSong::TrackCount && selected < 2; ++t)
        if (!song_->Track(t)->IsUnused() && song_->Track(t)->Parts->Count() > 0) {
            TPart *part = song_->Track(t)->Parts->Part(0);
            // The part's own flag and the song's list of selected parts are set together, so the
            // two agree.
            part->Selected = true;
            song_->SelectedParts.Add(std::make_unique<TSelListObject>(t, part));
            ++selected;
        }
    form_->SetSong(song_.get());
    const std::string saved = SongTextOf(*song_);
    // A fixed seed gives the same commands on every run, so the operation number in a failure's
    // trace is enough to find it again.
    std::mt19937 random(50);
    int steps = 0;
    for (int op = 0; op < 50; ++op) {
        const int count = int(form_->Rows().size());
        // Keeps the modulo below from dividing by zero and leaves enough rows for the multiple
        // deletes.
        ASSERT_GT(count, 10);
        const int row = int(random() % uint32_t(count));
        const int before = song_->UndoStore.UndoList().Count();
        const std::string what = Describe(form_->Rows()[size_t(row)]);
        const int kind = int(random() % 3);
        SCOPED_TRACE(std::to_string(op) + ": " + std::to_string(kind) + " " + what);
        switch (kind) {
        case 0:
            form_->SelectRows({row}, row);
            form_->DelEventBtnClick();
            break;
        case 1: {
            std::vector<int> rows{row};
            // Adds three rows further down, held to the last one. With 100 rows and row 98 all
            // three become 99.
            for (int i = 1; i < 4; ++i)
                rows.push_back(std::min(count - 1, row + i * int(1 + random() % 7)));
            // The random distances need not rise: 1 * 7 may be followed by 2 * 1. unique drops
            // only neighbouring duplicates, so the sort has to come first; the example above ends
            // as 98 and 99.
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            form_->SelectRows(rows, rows.front());
            form_->DelEventBtnClick();
            break;
        }
        default:
            form_->SetCopyIncrement(int32_t(1 + random() % 500));
            form_->SelectRows({row}, row);
            form_->CopySpeedClick();
            break;
        }
        const int after = song_->UndoStore.UndoList().Count();
        // No step at all is allowed, since a copy of a note or a key change does nothing.
        ASSERT_LE(after - before, 1) << "one step at most per command";
        steps += after - before;
    }
    // Makes sure that enough commands took effect for the way back to mean something.
    EXPECT_GT(steps, 30);
    for (int i = 0; i < steps; ++i)
        ApplyStoreStep(true);
    EXPECT_TRUE(SongTextOf(*song_) == saved) << tapetest::FirstDifference(SongTextOf(*song_), saved);
}

TEST_F(EventFormTest, AnEditElsewhereKeepsTheCurrentRowWithinTheList)
{
    const int last = int(form_->Rows().size()) - 1;
    form_->SelectRows({last}, last);
    // The last rows' events go in an edit the list did not make.
    TSongEdit edit(*song_, 13351);
    // The higher index goes first, so that taking out entry 1 does not shift entry 0.
    edit.Add(DoSysexEdit(*song_, 2, 1, *PartA(*song_).Sysex->Entry(1), &PartA(*song_), 1));
    edit.Add(DoSysexEdit(*song_, 2, 0, *PartA(*song_).Sysex->Entry(0), &PartA(*song_), 1));
    ASSERT_TRUE(edit.Commit());
    // The list held last + 1 rows and loses two, so last - 1 remain and the highest index is last
    // - 2. No SetSong is called: the commit alone has to bring the list up to date.
    EXPECT_EQ(int(form_->Rows().size()), last - 1);
    EXPECT_EQ(form_->CurrentRow(), last - 2) << "the remembered row was past the end: the last row";
}

// Paint regions a widget receives.
class TPaintRegions : public QObject {
public:
    explicit TPaintRegions(QWidget *widget) { widget->installEventFilter(this); }
    QRegion Painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false lets the event go on to the widget, so it still paints as usual.
        return false;
    }
};

TEST_F(EventFormTest, AnEditThatKeepsTheRowsDrawsOnlyTheRowsItChanged)
{
    // Finds a system exclusive row by its song tick; -1 when there is none.
    const auto sysexRow = [&](int32_t tick) {
        const auto &rows = form_->Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Sysex && rows[i].Tick == tick)
                return int(i);
        return -1;
    };
    const int changed = sysexRow(384 + 440);
    // The row above is selected below, so the changed row must not be the first.
    ASSERT_GE(changed, 2);
    QListView &list = *form_->ListBox();
    // A Qt item view paints its rows on the viewport, so the filter sits there and not on the
    // list.
    TPaintRegions paints(list.viewport());
    form_->show();
    form_->SelectRows({changed - 1}, changed - 1);
    list.scrollTo(list.model()->index(changed, 0));
    // Waits for the first drawing, so that it is not mistaken for the effect of the edit once the
    // region has been emptied.
    QTRY_VERIFY(!paints.Painted.isEmpty());
    const int top = form_->TopRow();
    // The changed row must be wholly in view; hidden, it would cause no painting to measure.
    ASSERT_TRUE(list.viewport()->rect().contains(list.visualRect(list.model()->index(changed, 0))));
    paints.Painted = {};
    const size_t count = form_->Rows().size();
    // The system exclusive message at 440 becomes one byte longer: the same rows, one shown otherwise.
    TSysexCounter &first = *PartA(*song_).Sysex->Entry(0);
    // The second message, one byte longer, is copied to the first one's tick. Replacing entry 0
    // with it keeps the number and order of the rows and alters one text.
    std::unique_ptr<TCounter> longer = PartA(*song_).Sysex->Entry(1)->CreateAt(first.Tick);
    TSongEdit edit(*song_, 13351);
    edit.Add(DoSysexEdit(*song_, 3, 0, dynamic_cast<TSysexCounter &>(*longer), &PartA(*song_), 1));
    ASSERT_TRUE(edit.Commit());
    QCoreApplication::processEvents();
    EXPECT_EQ(form_->Rows().size(), count);
    // However the list was updated, it must equal what a full build with the same filters gives.
    EXPECT_TRUE(form_->Rows() == BuildEventRows(*song_, form_->Filters()).Rows) << "the rows of a fresh build";
    EXPECT_EQ(form_->CurrentRow(), changed - 1);
    EXPECT_EQ(form_->SelectedRows(), std::vector<int>{changed - 1});
    EXPECT_EQ(form_->TopRow(), top);
    QTRY_VERIFY(!paints.Painted.isEmpty());
    // The bounding rectangle covers everything painted, so a single redrawn strip outside the row,
    // even that of the selected row above, makes this fail.
    EXPECT_TRUE(list.visualRect(list.model()->index(changed, 0)).contains(paints.Painted.boundingRect()))
        << "drawn again: only the changed row";
}
