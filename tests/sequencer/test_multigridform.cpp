// The note editor's grid form on the orchestral song opened through the
// import: tabs, top rows, key and drum view, scrolling and the wheel keeping
// every window in step, pointer edits recorded as one undo step each, and
// the whole form against golden recordings.
#include "gridfixture.h"
#include "seqfixture.h"
#include "tapefixture.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/panels/tabcontrol.h"
#include "document/song.h"
#include "editing/undoapply.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/keyroll.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/notegridundo.h"
#include "editing/tape/tapeundo.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlibfiles.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <string>

using namespace seqtest;
using namespace gridtest;

namespace {

// The tape view's share as the form needs it: each edit one step of the song's store.
class TMgfHost : public TNoteEditorHost {
public:
    explicit TMgfHost(TTapeSong &song) : Song(song), library_(CreateGMInstrLib("", "test.lbr")) {}
    const TInstrLib *Library() const override { return library_.get(); }
    void ReplacePartNotes(uint8_t, int track, const TPart &part, TNoteList newNotes, TNoteList oldNotes) override
    {
        Record(track, part, newNotes, oldNotes);
    }
    // An insert is a replacement of no notes by the list. Any other action is taken as a removal,
    // the list replaced by no notes.
    void DoPartNoteEdit(int action, uint8_t, int track, const TPart &part, TNoteList list) override
    {
        if (action == neInsert)
            Record(track, part, list, {});
        else
            Record(track, part, {}, list);
    }
    void SetCtrlStartBar(int32_t bar) override { LaneBar = bar; }
    void SetCtrlZoom(double zoom) override { LaneZoom = zoom; }
    void Activate() override { ++Activations; }
    // Takes back the newest step, or returns false when there is none. The store holds two kinds
    // of records, each with its own way of being applied. Steps is not lowered, so it keeps
    // counting the edits made.
    bool Undo()
    {
        TUndoBasisObject *record = Song.UndoStore.PopUndo();
        if (!record)
            return false;
        if (RunsTapeUndo(*record))
            ApplyTapeUndo(Song, *record, true);
        else
            ApplyUndoRecord(*record, Song, Song, true, {});
        return true;
    }

    TTapeSong &Song;
    int Steps = 0;
    // The last bar and zoom the form passed on for the controller lane. No lane exists here, so
    // tests compare these with the grid to see that the lane would have followed.
    int32_t LaneBar = 0;
    double LaneZoom = 0;
    int Activations = 0;

private:
    void Record(int track, const TPart &part, const TNoteList &newNotes, const TNoteList &oldNotes)
    {
        // The leading :: is needed: without it the name would find this class's own
        // ReplacePartNotes. A null record means there is nothing to undo, so nothing is pushed or
        // counted and Steps equals the number of steps really stored.
        if (auto record = ::ReplacePartNotes(Song, track, part, newNotes, oldNotes)) {
            Song.UndoStore.Push(std::move(record));
            ++Steps;
        }
    }
    std::unique_ptr<TInstrLib> library_;
};

// Opens the score, picks a melodic and a drum part from it and builds the form on both. The
// members are declared in order of dependence: the window goes first on destruction and takes the
// form with it, then the host, then the song they refer to. form_ is therefore a plain pointer and
// must not be deleted here.
class MultiGridFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        song_ = tapetest::OpenScore("concerto_for_orchestra_1.mid");
        ASSERT_TRUE(song_);
        // Below zero, so that even a part without notes is taken when nothing fuller turns up.
        int most = -1;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
            TTrackHeader *track = song_->Track(t);
            if (!track || track->IsUnused())
                continue;
            for (int i = 0; i < track->Parts->Count(); ++i) {
                TPart *p = track->Parts->Part(i);
                const int count = p->Notes ? p->Notes->Count() : 0;
                // Channels count from 0, so 9 is the General MIDI percussion channel. The first
                // part there that has notes becomes the drum part. Elsewhere the part with the
                // most notes wins and a tie keeps the earlier one: of 120, 300 and 300 notes the
                // second is taken.
                if (track->MidiChannel == 9 && !drums_ && count > 0) {
                    drums_ = p;
                    drumTrack_ = t;
                } else if (track->MidiChannel != 9 && count > most) {
                    most = count;
                    violins_ = p;
                    violinTrack_ = t;
                }
            }
        }
        ASSERT_TRUE(violins_ && drums_);
        // The drum definition and track type are set by hand so that the form opens this track in
        // the drum view with a kit to list.
        song_->Track(drumTrack_)->InstrDef = TInstrDef::CreateDrums();
        song_->Track(drumTrack_)->TrackType = 1;
        song_->SelectedParts.ClearItems();
        // The form shows a tab for each selected part. Tests count on the violins being tab 1 and
        // the drums tab 2.
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(violinTrack_, violins_));
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(drumTrack_, drums_));
        // Undo in a test must reach only the edits made through the form.
        song_->UndoStore.Clear();
        host_ = std::make_unique<TMgfHost>(*song_);
        window_ = std::make_unique<THost>(false, QSize(1250, 760));
        form_ = new TMultiGridForm(window_.get(), *host_);
        form_->setGeometry(0, 0, 1250, 760);
        form_->show();
    }
    // Loads the part into the form at the part's start. The form wants ticks per pixel, so the
    // zoom is turned round: at 96 ticks a quarter, 24 pixels a quarter give 4 ticks per pixel.
    void Open(TPart *part, int track, double pixelsPerQuarter = 24)
    {
        double zoom = song_->ppQTickerRes / pixelsPerQuarter;
        form_->Load(song_.get(), track, part, zoom, part->PartStart, false);
    }
    int32_t Ppq() const { return song_->ppQTickerRes; }
    int HighestKey(TPart *part) { return form_->KeyGrid().SpansOf(*part).All().empty() ? -1 : MaxKey(part); }
    // The highest key among the part's notes, or -1 when it has none.
    int MaxKey(TPart *part)
    {
        int key = -1;
        for (const TNoteSpan &s : form_->KeyGrid().SpansOf(*part).All())
            key = std::max(key, int(s.Key));
        return key;
    }
    // What the form shows: each window's place and recording.
    std::string Recorded()
    {
        std::string text;
        TFirstWindow *windows[] = {&form_->Ruler(), &form_->KeyColumn(), &form_->VisibleGrid()};
        // Hidden windows are left out, so the text also tells which view is open: the key column
        // appears only in the key view, the drum items only in the drum view.
        for (TFirstWindow *w : windows)
            if (w->isVisible())
                text += "== " + w->objectName().toStdString() + " " + std::to_string(w->x()) + "," +
                        std::to_string(w->y()) + " " + std::to_string(w->width()) + "x" +
                        std::to_string(w->height()) + "\n" + KgRecorded(*w);
        if (form_->DrumList().isVisible())
            for (const std::string &item : form_->DrumList().Items())
                text += "drum " + item + "\n";
        for (const std::string &tab : form_->TrackControl().Tabs())
            text += "tab " + tab + "\n";
        return text;
    }

    std::unique_ptr<TTapeSong> song_;
    TPart *violins_ = nullptr, *drums_ = nullptr;
    int violinTrack_ = -1, drumTrack_ = -1;
    std::unique_ptr<TMgfHost> host_;
    std::unique_ptr<THost> window_;
    TMultiGridForm *form_ = nullptr;
};

TEST(MultiGridFormRules, TabLabelsAreShortenedToEightCharacters)
{
    struct Case {
        int Track;
        const char *Name, *Label;
    };
    // A label of more than eight characters, number and slash included, keeps its first seven,
    // then its last one and a dot. "12/Melodie" becomes "12/Melo" + "e" + ".", while "10/Drums"
    // has exactly eight and stays whole.
    const Case cases[] = {{12, "Melodie", "12/Meloe."}, {3, "Bass", "3/Bass"},     {1, "Strings", "1/Strins."},
                          {1, "Strings1", "1/Strin1."}, {64, "", "64/"},          {10, "Drums", "10/Drums"},
                          {2, "Violin I", "2/VioliI."}};
    for (const Case &c : cases)
        EXPECT_EQ(TMultiGridForm::TabLabel(c.Track, c.Name), c.Label) << c.Name;
}

TEST_F(MultiGridFormTest, TopRowsOfTheKeyViewAndTheirMemory)
{
    // The highest note 4 rows below the top; a part without notes shows row 76; a stored row stays.
    int index = -1;
    int emptyTrack = song_->NextUnusedTrack(1);
    ASSERT_GT(emptyTrack, 0);
    TTrackHeader &track = *song_->Track(emptyTrack);
    track.Setup("Empty", 2, 0, 0, 100, 0, nullptr, true);
    TPart *empty = track.CreatePart("E", 0, song_->TaktArtList.BarToTick(3) - 1, 2, 4, 0, index);
    song_->SelectedParts.Add(std::make_unique<TSelListObject>(emptyTrack, empty));
    struct Case {
        TPart *Part;
        int Track;
        int32_t Stored, Top;
    };
    const int highest = MaxKey(violins_);
    // Row 0 is key 127, so a highest key of 96 gives 127 - 96 - 4 = 27, and one of 125 is held at
    // 0. A stored -1 means that no row is remembered yet, and loading works one out.
    const Case cases[] = {{violins_, violinTrack_, -1, std::max(0, 127 - highest - 4)},
                          {empty, emptyTrack, -1, 76},
                          {violins_, violinTrack_, 30, 30}};
    form_->resize(1250, 300);   // 32 rows: row 76 within the range
    for (const Case &c : cases) {
        // Has to be set before Open, which reads it. The first and last case share a track, so
        // this also wipes what the first one left there.
        song_->Track(c.Track)->GridScrollPos = c.Stored;
        Open(c.Part, c.Track);
        EXPECT_TRUE(form_->KeyView());
        // The row stored; the row shown within the scroll range.
        EXPECT_EQ(song_->Track(c.Track)->GridScrollPos, c.Top) << c.Track;
        // Only the display is limited by the scroll range. The track keeps the full row, as
        // checked above, so a small window does not spoil the remembered place.
        const int32_t shown = std::min(c.Top, form_->VertScrollbar().Max());
        EXPECT_EQ(form_->KeyGrid().TopRow, shown) << c.Track;
        EXPECT_EQ(form_->KeyColumn().TopRow, shown);
        EXPECT_EQ(form_->VertScrollbar().Position(), shown);
    }
    // The two parts selected in SetUp and the empty one added here.
    EXPECT_EQ(form_->TrackControl().TabCount(), 3);
}

TEST_F(MultiGridFormTest, ThePercussionOpensInTheDrumView)
{
    Open(drums_, drumTrack_);
    EXPECT_FALSE(form_->KeyView());
    EXPECT_TRUE(form_->DrumGrid().isVisible());
    EXPECT_TRUE(form_->DrumList().isVisible());
    EXPECT_FALSE(form_->KeyGrid().isVisible());
    EXPECT_FALSE(form_->KeyColumn().isVisible());
    EXPECT_EQ(form_->TrackControl().ActivTab(), 2);
    const TInstrFamily *kit = form_->DrumGrid().NoteFamily;
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(form_->DrumList().count(), kit->Count());
    EXPECT_EQ(form_->HighestRow(), kit->Count() - 1);
    // The stored key reopens at its row (clamped to the maximum), not at the top.
    int lowest = 128;
    for (const TNoteSpan &s : form_->DrumGrid().Spans().All())
        lowest = std::min(lowest, int(s.Key));
    // In the drum view the track remembers a key, not a row as in the key view. The kit turns it
    // into a row when the part is opened.
    EXPECT_EQ(song_->Track(drumTrack_)->GridScrollPos, lowest);
    const int32_t row = std::min(kit->FindByKey(uint8_t(lowest)), form_->VertScrollbar().Max());
    EXPECT_EQ(form_->DrumGrid().TopRow, row);
    form_->resize(1250, 200);   // fewer rows than the kit
    const int lastKey = form_->DrumGrid().DrumKeyOfRow(kit->Count() - 1);
    // The kit's last row cannot be at the top of a window that shows several rows, so opening
    // there must stop at the scrollbar's maximum.
    song_->Track(drumTrack_)->GridScrollPos = lastKey;
    Open(drums_, drumTrack_);
    EXPECT_EQ(form_->DrumGrid().TopRow, form_->VertScrollbar().Max());
    EXPECT_GT(form_->DrumGrid().TopRow, 0);
    // A window taller than the kit: no negative maximum, top row 0.
    form_->resize(1250, 2000);
    EXPECT_EQ(form_->VertScrollbar().Max(), 0);
    EXPECT_EQ(form_->DrumGrid().TopRow, 0);
    // A click on a tab switches to the key view of its part.
    form_->resize(1250, 760);
    form_->TrackControl().SetActivTab(1);
    // Setting the tab and raising the signal by hand stand in for the mouse click.
    emit form_->TrackControl().OnTabChanged();
    EXPECT_TRUE(form_->KeyView());
    EXPECT_EQ(form_->CurrentPart(), violins_);
}

TEST_F(MultiGridFormTest, TheWheelMovesEveryWindowInOneStep)
{
    Open(violins_, violinTrack_);
    TFirstGridWindow &grid = form_->VisibleGrid();
    // Wheel events go to the form, so both places are in its coordinates. The loop below subtracts
    // grid.x() again before asking the grid for a tick.
    const QPoint overGrid = grid.mapTo(form_, QPoint(grid.width() / 2, grid.height() / 2));
    const QPoint overKeys = form_->KeyColumn().mapTo(form_, QPoint(40, 100));
    struct Case {
        QPoint At;
        Qt::KeyboardModifiers Mods;
        int Angle;
        int Zoom;             // steps of the zoom ladder, finer for more; 0: unchanged
        int32_t Bars, Rows, RowHeight;   // Bars of a zoom: whatever keeps the bar under the pointer
    };
    // A zoom off the ladder: a notch in takes the next finer step of it.
    const double start = grid.TicksPerPixel;
    Wheel(*form_, overGrid, 120, Qt::ControlModifier);
    EXPECT_LT(grid.TicksPerPixel, start);
    // Higher rungs are finer. The cases go one rung up and then two down, ending one below the
    // start, so a start at 2 or more keeps them clear of the ladder's end.
    ASSERT_GE(ZoomRung(grid.TicksPerPixel, Ppq()), 2) << "on the ladder";
    // Room to scroll back: a zoom keeps the bar under the pointer by scrolling.
    form_->HorzScrollbar().SetPosition(std::min(4, form_->HorzScrollbar().Max()));
    // An angle of 120 is one notch: three rows, one bar with Shift, or one zoom step with Ctrl.
    // Over the keys, Ctrl changes the row height by one instead. The cases run in order on the
    // same form, so each starts where the last one ended.
    const Case cases[] = {
        {overGrid, Qt::NoModifier, -120, 0, 0, 3, 0},
        {overGrid, Qt::NoModifier, 240, 0, 0, -6, 0},
        {overGrid, Qt::ShiftModifier, -120, 0, 1, 0, 0},
        {overGrid, Qt::ShiftModifier, 120, 0, -1, 0, 0},
        {overGrid, Qt::ControlModifier, 120, 1, 0, 0, 0},
        {overGrid, Qt::ControlModifier, -240, -2, 0, 0, 0},
        {overKeys, Qt::ControlModifier, 120, 0, 0, 0, 1},
        {overKeys, Qt::ControlModifier, -120, 0, 0, 0, -1},
        // Small deltas add up to one notch.
        {overGrid, Qt::NoModifier, -15, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Everything is read before the wheel turns, as the checks compare differences, not
        // absolute places.
        const double zoom = grid.TicksPerPixel;
        const int32_t bar = form_->HorzScrollbar().Position(), row = form_->VertScrollbar().Position();
        const int32_t height = form_->KeyColumn().RowHeight;
        int32_t barAtPointer = 0, barStart = 0;
        song_->TaktArtList.TickToBar(grid.XToTick(c.At.x() - grid.x()), barAtPointer, barStart);
        Wheel(*form_, c.At, c.Angle, c.Mods);
        if (c.Zoom == 0)
            EXPECT_DOUBLE_EQ(grid.TicksPerPixel, zoom) << c.Angle << " " << int(c.Mods);
        else
            EXPECT_EQ(ZoomRung(grid.TicksPerPixel, Ppq()), ZoomRung(zoom, Ppq()) + c.Zoom) << c.Angle;
        // A zoom may scroll sideways to hold its place, so the bar shift is asked only of the
        // other cases. Rows and row height are checked for all of them.
        if (c.Zoom == 0)
            EXPECT_EQ(form_->HorzScrollbar().Position() - bar, c.Bars) << c.Angle << " " << int(c.Mods);
        EXPECT_EQ(form_->VertScrollbar().Position() - row, c.Rows) << c.Angle;
        EXPECT_EQ(form_->KeyColumn().RowHeight - height, c.RowHeight);
        // Grid, ruler, keyboard column and lane stay in step.
        EXPECT_EQ(form_->Ruler().StartBar, grid.StartBar);
        EXPECT_EQ(host_->LaneBar, grid.StartBar);
        EXPECT_EQ(form_->KeyColumn().TopRow, grid.TopRow);
        EXPECT_EQ(form_->KeyColumn().RowHeight, grid.RowHeight);
        EXPECT_DOUBLE_EQ(form_->Ruler().TicksPerPixel, grid.TicksPerPixel);
        if (c.Zoom != 0) {
            int32_t after = 0;
            song_->TaktArtList.TickToBar(grid.XToTick(c.At.x() - grid.x()), after, barStart);
            EXPECT_EQ(after, barAtPointer) << "the bar under the pointer moved";
        }
    }
    // Far more notches than the ladder has steps, to run into its ends: 200 pixels a quarter at
    // the finest and 5 at the coarsest. At 96 ticks a quarter that is 0.48 and 19.2 ticks per
    // pixel.
    for (int i = 0; i < 400; ++i)
        Wheel(*form_, overGrid, 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(grid.TicksPerPixel, Ppq() / 200.0);
    for (int i = 0; i < 400; ++i)
        Wheel(*form_, overGrid, -120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(grid.TicksPerPixel, Ppq() / 5.0);
    EXPECT_DOUBLE_EQ(host_->LaneZoom, Ppq() / 5.0);
}

TEST_F(MultiGridFormTest, FollowingPlayStopsOnAScrollUntilTheCursorShows)
{
    Open(violins_, violinTrack_);
    ASSERT_TRUE(form_->FollowPlay());
    // Twenty bars on, the part's start is out of view. The scroll itself switches following off,
    // and a play position out of view must then leave the window where the user put it.
    form_->HorzScrollbar().SetPosition(form_->HorzScrollbar().Position() + 20);
    EXPECT_FALSE(form_->FollowPlay());
    const int32_t start = form_->VisibleGrid().StartBar;
    form_->SetPlayPosition(violins_->PartStart, true);
    EXPECT_EQ(form_->VisibleGrid().StartBar, start);
    // Ten ticks after the left edge is inside the view, which switches following on again.
    const int32_t inView = form_->VisibleGrid().StartTick + 10;
    form_->SetPlayPosition(inView, true);
    EXPECT_TRUE(form_->FollowPlay());
}

TEST_F(MultiGridFormTest, ANoteDraggedInTheGridIsOneUndoStep)
{
    // At 200 pixels a quarter even short notes are wide enough to be grabbed.
    Open(violins_, violinTrack_, 200);
    TKeyGrid &grid = form_->KeyGrid();
    const std::string before = KgBytes(*song_);
    int32_t bar = 0, barStart = 0;
    // Spans count their ticks from the start of the part, so PartStart is added wherever a song
    // position is needed.
    song_->TaktArtList.TickToBar(violins_->PartStart + grid.Spans()[0].Start, bar, barStart);
    // ScrollToBar counts bars from 0, TickToBar and StartBar from 1: bar 11 is reached with
    // ScrollToBar(10).
    form_->ScrollToBar(bar - 1);
    EXPECT_EQ(form_->Ruler().StartBar, bar);
    // The first visible note, held and moved two rows down.
    const TNoteSpan *note = nullptr;
    for (const TNoteSpan &s : grid.Spans().All()) {
        const TRect r = grid.NoteRect(violins_->PartStart + s.Start, violins_->PartStart + s.End, s.Key);
        // The note must lie wholly inside the window and be at least 10 pixels wide. The 20 pixels
        // kept free at the bottom leave room for the drag downwards.
        if (r.Right - r.Left >= 10 && r.Top >= 0 && r.Bottom < grid.height() - 20 && r.Left >= 0 && r.Right < grid.width()) {
            note = &s;
            break;
        }
    }
    ASSERT_NE(note, nullptr);
    // Taken before the press, because note points into the grid's own list, which the edit may
    // rebuild. It is not used after this.
    const TRect r = grid.NoteRect(violins_->PartStart + note->Start, violins_->PartStart + note->End, note->Key);
    // Slightly left of the middle but still on the note: with the least width of 10 the point is 3
    // pixels from the left edge.
    const QPoint from((r.Left + r.Right) / 2 - 2, (r.Top + r.Bottom) / 2);
    const QPoint to(from.x(), from.y() + 2 * grid.RowHeight);
    Press(grid, from);
    // The hold timer is fired by hand between press and move, so the drag starts without waiting
    // for real time to pass.
    grid.TimerTick(HoldTimerId);
    Move(grid, to);
    Release(grid, to);
    EXPECT_EQ(host_->Steps, 1);
    EXPECT_NE(KgBytes(*song_), before);
    EXPECT_TRUE(KgApart(grid));
    // Steps was 1, so a single undo has to bring back every byte of the song.
    ASSERT_TRUE(host_->Undo());
    EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
}

TEST_F(MultiGridFormTest, TheWholeFormInKeyAndDrumView)
{
    Open(violins_, violinTrack_);
    EXPECT_TRUE(MatchesGoldenText(Recorded(), SONAVIA_TEST_DATA "/multigridform_keys.txt"));
    if (WritingPictures())
        for (double ratio : {1.0, 2.0})
            WritePicture(Grab(*form_, ratio), "multigridform_keys_" + std::to_string(int(ratio)) + ".png");
    // The same form is loaded again, so the drum recording also shows that nothing of the key view
    // stays visible after the change.
    Open(drums_, drumTrack_);
    EXPECT_TRUE(MatchesGoldenText(Recorded(), SONAVIA_TEST_DATA "/multigridform_drums.txt"));
    if (WritingPictures())
        for (double ratio : {1.0, 2.0})
            WritePicture(Grab(*form_, ratio), "multigridform_drums_" + std::to_string(int(ratio)) + ".png");
}

}  // namespace
