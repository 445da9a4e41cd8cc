// The controller lane: heights, values and scales per kind at the heights
// where the scale changes its class, strokes, erases, value and time drags
// through real pointer events as records with their limits, each one undo
// step, the tempo lane through the tape view's tempo list edit, and golden
// recordings of a lane of each kind.
#include "gridfixture.h"
#include "seqfixture.h"

#include "editing/noteappliers.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "foundation/colors.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "editing/tape/tapeedits.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/tempomap.h"
#include "support/drawncontrast.h"
#include "support/golden.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

using namespace seqtest;
using namespace gridtest;

namespace {

// The controller form and the global-controller form in one: every record
// of the lane applied as one undo step.
class TLaneOwner : public TKgOwner {
public:
    explicit TLaneOwner(TTapeSong &song) : TKgOwner(song) {}

    // The edit needs the notes before and after. The old ones are rebuilt from the lane's spans,
    // found by start tick and key, which works because a drawn velocity leaves both as they were.
    // The length is the span's end less its start.
    void ApplyDrawnVelocities(const TPointList &points, int32_t startTick, double tpp, double ppv, int key) override
    {
        TNoteList changed = DrawnVelocities({points, startTick, tpp, ppv}, *Lane->EditedPart(), Lane->Spans(), key);
        TNoteList old;
        for (const auto &note : changed) {
            const int found = Lane->Spans().NoteStartingAt(note->StartTick, note->Key);
            const TNoteSpan &s = Lane->Spans()[found];
            old.push_back(std::make_unique<TNoteMsg>(s.Key, s.Velocity, s.OffVelocity, s.Start, s.End - s.Start,
                                                     s.Flags, nullptr, -1));
        }
        Calls.push_back("Velocities " + std::to_string(changed.size()));
        Push(ReplacePartNotes(Song, Lane->TrackNr, *Lane->EditedPart(), changed, old));
    }
    void InsertDrawnChannelEvents(const TPointList &points, int32_t startTick, double tpp, double ppv,
                                  uint8_t status) override
    {
        // The first argument is the edit type passed on to EditPartCtrls: 1 for drawn events, 2
        // for an erased range, 3 for scaled marks and 4 for moved ones. Tempo uses the same four
        // numbers.
        Ctrls(1, DrawnChannelEvents({points, startTick, tpp, ppv}, *Lane->EditedPart(), status, 60, 4, 1));
    }
    void InsertDrawnControllers(const TPointList &points, int32_t startTick, double tpp, double ppv,
                                uint8_t controller, uint8_t kind) override
    {
        Ctrls(1, DrawnControllers({points, startTick, tpp, ppv}, *Lane->EditedPart(), controller, kind, 4, 1));
    }
    void EraseLaneRange(const TPointList &points, int32_t startTick, double tpp, uint8_t status,
                        uint8_t data1) override
    {
        // An erase has no vertical scale, so 1 fills that place. data1 names a controller and is
        // passed on for control changes (0xB0); other kinds get -1.
        Ctrls(2, ErasedLaneEvents({points, startTick, tpp, 1}, *Lane->EditedPart(), status,
                               status == 0xB0 ? data1 : -1));
    }
    void ApplyMarkScale(uint8_t) override
    {
        TNoteList newNotes, oldNotes;
        TCtrlList events;
        std::vector<TTempoItem> tempo;
        // One call fills the lists for whatever lane is shown. Notes in newNotes mean a velocity
        // drag, which replaces notes; otherwise the events are taken. Tempo is left aside here, as
        // it comes through ApplyTempoScale.
        Lane->BuildScaleRecords(newNotes, oldNotes, events, tempo);
        if (!newNotes.empty())
            Push(ReplacePartNotes(Song, Lane->TrackNr, *Lane->EditedPart(), newNotes, oldNotes));
        else
            Ctrls(3, std::move(events));
    }
    void ApplyMarkMove(uint8_t) override
    {
        TCtrlList events;
        std::vector<TTempoItem> tempo;
        Lane->BuildMoveRecords(events, tempo);
        Ctrls(4, std::move(events));
    }
    void InsertDrawnTempo(const TPointList &points, int32_t startTick, double tpp, double ppv) override
    {
        Tempo(1, DrawnTempo({points, startTick, tpp, ppv}));
    }
    void EraseTempoRange(const TPointList &points, int32_t startTick, double tpp) override
    {
        Tempo(2, ErasedTempoRange({points, startTick, tpp, 1}));
    }
    void ApplyTempoScale() override
    {
        TNoteList a, b;
        TCtrlList events;
        std::vector<TTempoItem> tempo;
        Lane->BuildScaleRecords(a, b, events, tempo);
        Tempo(3, std::move(tempo));
    }
    void ApplyTempoMove() override
    {
        TCtrlList events;
        std::vector<TTempoItem> tempo;
        Lane->BuildMoveRecords(events, tempo);
        Tempo(4, std::move(tempo));
    }

    // Not owned. The fixture sets it after creating the lane, and it has to be set before the
    // first gesture, since the methods above read the part and the spans through it.
    TCtrlRoll *Lane = nullptr;
    // Written by Ctrls and Tempo, which clear it first. Velocity edits leave it alone, so after
    // one it still shows the controller or tempo edit before.
    std::vector<std::string> Records;   // the last records, as text

private:
    // Takes over the record. A null one means that the edit changed nothing: nothing is stored and
    // Steps stays, which is how the tests tell an idle gesture. The lane is told in both cases so
    // that it reads the part again.
    void Push(std::unique_ptr<TUndoBasisObject> record)
    {
        if (record) {
            Song.UndoStore.Push(std::move(record));
            ++Steps;
        }
        if (Lane)
            Lane->NotesChanged();
    }
    // Writes each event as "kind:tick:status,data1,data2" before the edit is made. "1:60:176,7,65"
    // is kind 1 at tick 60, status 0xB0, controller 7, value 65.
    void Ctrls(int type, TCtrlList events)
    {
        Records.clear();
        for (const auto &e : events)
            Records.push_back(std::to_string(e->Kind) + ":" + std::to_string(e->Tick) + ":" +
                              std::to_string(e->Status) + "," + std::to_string(e->Data1) + "," +
                              std::to_string(e->Data2));
        Push(EditPartCtrls(Song, Lane->TrackNr, *Lane->EditedPart(), type, events));
    }
    // The records the tape view's tempo list edit makes of the items.
    void Tempo(int mode, std::vector<TTempoItem> items)
    {
        // The text is "tick>target tick=tempo", so "0>0=30" is a tempo of 30 that stays at tick 0.
        Records.clear();
        for (const TTempoItem &item : items)
            Records.push_back(std::to_string(item.Tick) + ">" + std::to_string(item.TargetTick) + "=" +
                              std::to_string(item.Value));
        Push(TempoListEdit(Song, mode, items));
    }
};

class CtrlRollTest : public ::testing::Test {
protected:
    // Builds everything anew and may be called several times in one test. The lane goes before its
    // parent host_, and both go before the owner and the song they work on.
    void Make(int32_t h = 200)
    {
        lane_.reset();
        host_.reset();
        owner_.reset();
        song_ = PlainSong(96, MakeFieldStyle(4, 4));
        TTrackHeader &track = *song_->Track(1);
        track.Setup("Strings", 2, 0, 0, 100, 0, nullptr, true);
        int index = -1;
        // Four bars of 4/4 at 96 ticks a quarter: the part runs from 0 to 1535. The limits in the
        // drag tests come from this end.
        part_ = track.CreatePart("A", 0, BarTick(*song_, 5) - 1, 2, 4, 0, index);
        for (int32_t t : {0, 96, 192, 288})
            InsertNoteRecord(*song_, *part_, TNoteMsg(60, uint8_t(40 + t / 8), 0, t, 48, 0, nullptr, -1));
        for (auto [t, v] : std::vector<std::pair<int32_t, uint8_t>>{{0, 20}, {96, 100}, {300, 64}})
            InsertCtrlRecord(*song_, *part_, TCtrlMsg(0xB0, 7, v, 7, v, t, TCtrlMsg::ckInserted), 7);
        // Data bytes 0 and 96 make 96 * 128 = 12288, which is 4096 above the bend's centre of
        // 8192.
        InsertCtrlRecord(*song_, *part_, TCtrlMsg(0xE0, 0, 96, 0, 96, 48, TCtrlMsg::ckInserted), -1);
        song_->GlobalCtrlColl.AddTempo(0, 120);
        song_->GlobalCtrlColl.AddTempo(384, 90);
        // The events above are setup; without this they could be undone along with a test's own
        // steps.
        song_->UndoStore.Clear();
        owner_ = std::make_unique<TLaneOwner>(*song_);
        host_ = std::make_unique<THost>(false, QSize(520, h));
        lane_ = std::make_unique<TCtrlRoll>(host_.get());
        lane_->setGeometry(0, 0, 520, h);
        lane_->SetOwner(owner_.get());
        owner_->Lane = lane_.get();
        // 3.0 is the ticks per pixel with the lane starting at tick 0, so column 20 is tick 60.
        // The pixel positions in the tests rest on this.
        lane_->SetPart(song_.get(), 1, part_, 3.0, 0, 0);
        lane_->show();
        lane_->UpdateLineLevels();
    }
    // Presses at the first point, moves through the others and releases at the last. points must
    // not be empty, and a single point is a click without a move.
    void Stroke(std::vector<QPoint> points, Qt::KeyboardModifiers m = {})
    {
        Press(*lane_, points.front(), Qt::LeftButton, m);
        for (size_t i = 1; i < points.size(); ++i)
            Move(*lane_, points[i], Qt::LeftButton, m);
        Release(*lane_, points.back(), Qt::LeftButton, m);
    }
    // Lists the part's events as "tick:value". Status is compared without its channel, so pass
    // 0xB0 or 0xE0. A control change gives its second data byte, others the 14-bit value: bytes 0
    // and 96 give 12288. A negative controller takes all of them.
    std::string Events(uint8_t status, int controller = -1)
    {
        std::string text;
        for (const TMidiCounter *counter : *part_->Ctrls)
            for (int j = 0; j < counter->Msgs.Count(); ++j) {
                const TMidiMsg *m = counter->Msgs.Msg(j);
                if ((m->Status & 0xF0) == status && (controller < 0 || m->Data1 == controller))
                    text += (text.empty() ? "" : " ") + std::to_string(counter->Tick) + ":" +
                            std::to_string(status == 0xB0 ? m->Data2 : m->Data1 + m->Data2 * 128);
            }
        return text;
    }

    std::unique_ptr<TTapeSong> song_;
    TPart *part_ = nullptr;
    std::unique_ptr<TLaneOwner> owner_;
    std::unique_ptr<THost> host_;
    std::unique_ptr<TCtrlRoll> lane_;
};

TEST(CtrlLaneGeometry, HeightsValuesAndScalesPerKind)
{
    struct Case {
        TLaneKind Lane;
        int Kind;
        int32_t Value;
        // Pixels from the reference line to the value, negative below it. Velocity 64 at height
        // 200 is 64 * 185 / 127 = 93.2, so 93; at 201 it is 64 * 186 / 127 = 93.7, so 94. Tempo
        // 120 is half of 240: 92.5 of 185 pixels comes out as 92.
        int32_t Heights[4];   // at 200, 201, 391, 392
    };
    const Case cases[] = {
        {TLaneKind::Velocity, 1, 127, {185, 186, 376, 377}},
        {TLaneKind::Velocity, 1, 64, {93, 94, 189, 190}},
        {TLaneKind::ChannelPressure, 1, 1, {1, 1, 3, 3}},
        {TLaneKind::PitchBend, 6, 8191, {94, 95, 190, 190}},
        {TLaneKind::PitchBend, 6, -8192, {-95, -95, -190, -191}},
        {TLaneKind::Controller, 5, 127, {94, 95, 189, 189}},
        {TLaneKind::Controller, 5, 0, {-96, -96, -192, -193}},
        {TLaneKind::Controller, 9, 48, {95, 96, 190, 191}},
        {TLaneKind::Controller, 10, 24, {185, 186, 376, 377}},
        {TLaneKind::Tempo, 11, 240, {185, 186, 376, 377}},
        {TLaneKind::Tempo, 11, 120, {92, 93, 188, 188}},
    };
    // With 10 pixels taken off, these leave 190, 191, 381 and 382: the last small height, the
    // first and last medium ones and the first large one. That is why the two middle line counts
    // below are equal in each row.
    const int32_t heights[] = {200, 201, 391, 392};
    for (const Case &c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(LaneValueHeight(c.Lane, c.Kind, heights[i], c.Value), c.Heights[i])
                << int(c.Lane) << " kind " << c.Kind << " value " << c.Value << " at " << heights[i];
    // The scale's lines: small below 191 usable pixels, medium below 382, large.
    struct Scale {
        int Kind;
        int Lines[4];
    };
    const Scale scales[] = {{1, {4, 7, 7, 13}}, {11, {4, 7, 7, 13}}, {6, {5, 7, 7, 13}}, {9, {5, 7, 7, 11}},
                            {4, {3, 3, 3, 3}},  {3, {0, 0, 0, 0}}};
    for (const Scale &s : scales)
        for (int i = 0; i < 4; ++i) {
            // Recorded as text, the scale's lines can be counted by their LineTo entries. Kind 3
            // draws none.
            TRecording_Canvas canvas;
            DrawValueScale(canvas, s.Kind, heights[i], 0, 40, false, 0);
            const std::string text = canvas.Text();
            int lines = 0;
            for (size_t at = text.find("LineTo"); at != std::string::npos; at = text.find("LineTo", at + 1))
                ++lines;
            EXPECT_EQ(lines, s.Lines[i]) << "kind " << s.Kind << " at " << heights[i];
        }
    // The reference line and the limits.
    EXPECT_EQ(LaneRefLine(1, 200), 195);
    EXPECT_EQ(LaneRefLine(6, 201), 100);
    EXPECT_EQ(LaneTopLimit(5), 5);
    EXPECT_EQ(LaneTopLimit(11), 10);
}

TEST_F(CtrlRollTest, ControllerStrokesAreRecordsWithinThePart)
{
    Make();
    lane_->SetLane(TLaneKind::Controller, 7, -1, 1);
    // The song's bytes before any stroke, compared again once the strokes are undone.
    const std::string before = KgBytes(*song_);
    // Only vertically within one column: nothing.
    Stroke({{100, 100}, {100, 60}});
    EXPECT_EQ(owner_->Steps, 0);
    // Left to right and right to left give the same records.
    Stroke({{20, 100}, {30, 100}});
    const std::vector<std::string> forwards = owner_->Records;
    // Undoes the first stroke, so that the second one meets the same song and its records can be
    // compared.
    owner_->Step(true);
    Stroke({{30, 100}, {20, 100}});
    EXPECT_EQ(owner_->Records, forwards);
    ASSERT_FALSE(forwards.empty());
    // The tick is the stroke's left column, 20 * 3 = 60. The ten columns at one height make a
    // single record, as the value does not change along them.
    EXPECT_EQ(forwards, std::vector<std::string>{"1:60:176,7,65"});   // 95 pixels of 185 / 127: 65
    owner_->Step(true);
    EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
    // Beyond the part's end: drawn at its end column; above the top limit: the top value.
    Press(*lane_, {500, 0});
    Move(*lane_, {515, 0});
    ASSERT_FALSE(lane_->Points.empty());
    // Column 515 would be tick 1545, past the part's end at 1535, so the last point is held at the
    // end's column.
    EXPECT_EQ(lane_->Points.back().Column, lane_->ColumnOf(part_->PartEnd));
    EXPECT_TRUE(lane_->HasOverlay(TOverlayKind::DragFeedback));
    Release(*lane_, {515, 0});
    // Column 500 is tick 1500. Row 0 is above the limit, so the value is held at 127.
    EXPECT_EQ(owner_->Records, std::vector<std::string>{"1:1500:176,7,127"});
    EXPECT_FALSE(lane_->HasOverlay(TOverlayKind::DragFeedback));
}

TEST_F(CtrlRollTest, SignedControllerStrokesStayDataBytes)
{
    Make();
    lane_->SetLane(TLaneKind::Controller, 10, -1, 6);
    Stroke({{10, 195}, {20, 195}});   // far below the centre line
    // The text after the last comma is the second data byte. A signed lane counts down from its
    // centre, but the stored value must still end at 0, not below.
    for (const std::string &r : owner_->Records)
        EXPECT_EQ(r.substr(r.rfind(',') + 1), "0") << r;
    Stroke({{10, 5}, {20, 5}});
    for (const std::string &r : owner_->Records)
        EXPECT_EQ(r.substr(r.rfind(',') + 1), "127") << r;
}

TEST_F(CtrlRollTest, ErasesDeleteTheRangeButNotVelocities)
{
    Make();
    const std::string notes = KgNotes(*lane_);
    lane_->SetEraseMode();
    // Make leaves the lane on velocities, so this stroke runs in erase mode over notes. They can't
    // be erased here, and no undo step may come of it.
    Stroke({{10, 100}, {200, 100}});
    EXPECT_EQ(owner_->Steps, 0);   // the velocity lane erases nothing
    EXPECT_EQ(KgNotes(*lane_), notes);
    lane_->SetLane(TLaneKind::Controller, 7, -1, 1);
    Stroke({{20, 100}, {60, 100}});   // ticks 60..180: the event at 96
    // The events at 0 and 300 lie outside ticks 60 to 180 and stay.
    EXPECT_EQ(Events(0xB0, 7), "0:20 300:64");
    EXPECT_EQ(owner_->Steps, 1);
    // The next press erases again; after the draw tool it draws.
    EXPECT_TRUE(lane_->Erasing());
    lane_->SetDrawMode();
    EXPECT_FALSE(lane_->Erasing());
}

TEST_F(CtrlRollTest, ValueDragsScaleTheMarksWithinTheirLimits)
{
    Make();
    // Velocities: rubber band over the notes at 96 and 192, their value handle dragged to the top.
    Stroke({{30, 150}, {70, 150}}, Qt::ShiftModifier);
    // The band covers columns 30 to 70, ticks 90 to 210, which leaves out the notes at 0 and 288.
    EXPECT_EQ(KgMarks(*lane_), "96:60 192:60");
    const int32_t h = lane_->height();
    // Column 33 is tick 99, just inside the note at 96. Its velocity 52 stands 52 * 185 / 127 = 76
    // pixels above the line, and the press must hit that height to take hold of the value.
    const int32_t x = 33, y = lane_->RefLine - LaneValueHeight(TLaneKind::Velocity, 1, h, 52);
    Press(*lane_, {x, y});
    EXPECT_EQ(lane_->DragMode, dmHover16);
    // Row 12 is 195 - 12 = 183 pixels up, and 183 * 127 / 185 gives 126.
    Move(*lane_, {x, 12});
    EXPECT_TRUE(lane_->HasOverlay(TOverlayKind::DragFeedback));
    Release(*lane_, {x, 12});
    std::string velocities;
    for (const TNoteSpan &s : lane_->Spans().All())
        velocities += std::to_string(s.Velocity) + " ";
    // The second mark is scaled by the same factor: 64 * 126 / 52 is about 155, held at 127. The
    // unmarked 40 and 76 stay.
    EXPECT_EQ(velocities, "40 126 127 76 ");   // 52 to 126 at the top: 64 scaled alike, limited
    EXPECT_EQ(owner_->Steps, 1);
    // Pitch bend never beyond +8191.
    lane_->SetLane(TLaneKind::PitchBend, -1, -1, 6);
    lane_->MarkRange(0, 1000);
    const int32_t bx = lane_->ColumnOf(49);
    // The lane counts a bend from its centre, so the stored 12288 is at 4096, the height at which
    // to press.
    const int32_t by = lane_->RefLine - LaneValueHeight(TLaneKind::PitchBend, 6, h, 96 * 128 - 8192);
    Press(*lane_, {bx, by});
    Move(*lane_, {bx, -300});
    Release(*lane_, {bx, -300});
    // Stored as 14 bits: 8191 + 8192 = 16383, both data bytes at 127.
    EXPECT_EQ(Events(0xE0), "48:16383");
}

TEST_F(CtrlRollTest, TimeDragsStopAtTheStartAndBeforeTheEnd)
{
    Make();
    lane_->SetLane(TLaneKind::Controller, 7, -1, 1);
    lane_->MarkRange(90, 400);   // the events at 96 and 300
    const int32_t h = lane_->height();
    (void)h;
    const int32_t x = lane_->ColumnOf(97);
    Press(*lane_, {x, lane_->RefLine});
    // A press on the reference line takes the marks for a drag in time; a press at the value's
    // height gave dmHover16 in the value drag test.
    EXPECT_EQ(lane_->DragMode, dmHover17);
    // 200 columns to the left would be 600 ticks, but the first mark has only 96 to go. Both marks
    // move by that much, so their distance of 204 ticks is kept.
    Move(*lane_, {x - 200, lane_->RefLine});
    Release(*lane_, {x - 200, lane_->RefLine});
    // The 100 stops at 0 and replaces the 20 standing there: one volume a tick.
    EXPECT_EQ(Events(0xB0, 7), "0:100 204:64");
    // To the right: the last mark stops 5 ticks before the part's end.
    const int32_t x2 = lane_->ColumnOf(205);
    Press(*lane_, {x2, lane_->RefLine});
    Move(*lane_, {x2 + 600, lane_->RefLine});
    Release(*lane_, {x2 + 600, lane_->RefLine});
    // The marks are still set from the first drag. The last one may go to 1535 - 5 = 1530, which
    // is 1326 ticks on from 204, and the first moves by the same amount from 0.
    EXPECT_EQ(Events(0xB0, 7), "1326:100 1530:64");
}

TEST_F(CtrlRollTest, TheTempoLaneGoesThroughTheTempoListEdit)
{
    Make();
    // Tempo belongs to the song and not to a track, so the lane is set up with track -1 and no
    // part.
    lane_->SetPart(song_.get(), -1, nullptr, 3.0, 0, 0);
    lane_->SetTempoLane();
    const std::string before = KgBytes(*song_);
    // A stroke from left of the window near the baseline: tick 0 or later, at least 30.
    Stroke({{-20, 194}, {10, 194}, {40, 100}});
    ASSERT_FALSE(owner_->Records.empty());
    // Column -20 would be tick -60 and is raised to 0. Row 194 is one pixel above the line, a
    // tempo of about 1, and is raised to 30.
    EXPECT_EQ(owner_->Records.front(), "0>0=30");
    for (const std::string &r : owner_->Records) {
        const int tempo = std::stoi(r.substr(r.find('=') + 1));
        EXPECT_GE(tempo, 30);
        EXPECT_LE(tempo, 240);
    }
    // The stroke makes records of several tempos, yet they go into the song as one step.
    EXPECT_EQ(owner_->Steps, 1);
    owner_->Step(true);
    EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
    // A value drag of the tempo at 384 to the top: 240 at most.
    lane_->MarkRange(380, 390);
    const int32_t x = lane_->ColumnOf(384);
    const int32_t y = lane_->RefLine - LaneValueHeight(TLaneKind::Tempo, 11, lane_->height(), 90);
    Press(*lane_, {x, y});
    Move(*lane_, {x, -400});
    Release(*lane_, {x, -400});
    EXPECT_EQ(song_->GlobalCtrlColl.TempoAt(384), 240);
    owner_->Step(true);
    EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
}

TEST_F(CtrlRollTest, ALaneOfEachKindWithItsScale)
{
    struct Case {
        const char *Name;
        TLaneKind Lane;
        int Controller, Kind;
    };
    const Case cases[] = {
        {"velocity", TLaneKind::Velocity, 0, 1},
        {"pitchbend", TLaneKind::PitchBend, 0, 6},
        {"controller", TLaneKind::Controller, 7, 1},
        {"pan", TLaneKind::Controller, 10, 5},
        {"tempo", TLaneKind::Tempo, 0, 11},
    };
    for (const Case &c : cases) {
        // Each kind starts from a fresh song and lane, so that no marks or settings of the case
        // before get into its recording.
        Make(120);
        if (c.Lane == TLaneKind::Tempo) {
            lane_->SetPart(song_.get(), -1, nullptr, 3.0, 0, 0);
            lane_->SetTempoLane();
        } else {
            lane_->SetLane(c.Lane, c.Controller, -1, c.Kind);
        }
        // Sets marks before the recording, so that the golden text covers marked events as well as
        // plain ones.
        lane_->MarkRange(90, 200);
        // A local child of host_. It goes out of scope at the end of the round, before the next
        // Make deletes host_; a parent deleted first would try to delete it too.
        TCtrlMetric metric(host_.get());
        metric.setGeometry(0, 0, 40, 120);
        metric.SetRangeKind(c.Kind);
        TRecording_Canvas scale;
        metric.PaintScale(scale);
        // Lane and scale share one golden file per kind, so a change in either shows up there.
        EXPECT_TRUE(MatchesGoldenText(KgRecorded(*lane_) + "--- scale\n" + scale.Text(),
                                      SONAVIA_TEST_DATA "/lane_" + std::string(c.Name) + ".txt"));
        // The pictures are for looking at and are not compared. They are written at single and
        // double pixel density.
        if (WritingPictures())
            for (double ratio : {1.0, 2.0}) {
                // 560 is the scale's 40 pixels and the lane's 520 side by side.
                QImage image(QSize(560, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                {
                    // The block ends this canvas before a QPainter opens the same image below; Qt
                    // allows one active painter on an image at a time.
                    TBitmap_Canvas canvas(&image);
                    metric.PaintScale(canvas);
                    canvas.EndPaint();
                }
                QImage laneImage(QSize(520, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
                laneImage.setDevicePixelRatio(ratio);
                TBitmap_Canvas canvas(&laneImage);
                lane_->PaintAll(canvas);
                canvas.EndPaint();
                QPainter painter(&image);
                painter.drawImage(QPoint(40, 0), laneImage);
                painter.end();
                WritePicture(image, "lane_" + std::string(c.Name) + "_" + std::to_string(int(ratio)) + ".png");
            }
    }
}

}  // namespace

namespace {

TEST_F(CtrlRollTest, MarkingARangeTwiceMarksEachEventOnce)
{
    Make();
    lane_->SetLane(TLaneKind::Controller, 7, -1, 1);
    lane_->MarkRange(0, 400);
    lane_->MarkRange(50, 350);
    // The second range lies within the first and meets the events at 96 and 300 again. Three
    // marks, not five, show that they were not added twice, neither in the lane nor in the song's
    // list.
    EXPECT_EQ(lane_->LaneMarks().size(), 3u);
    EXPECT_EQ(song_->MarkedList.Count(), 3);
    // A note-on of velocity 0 is a note-off: no velocity mark.
    lane_->SetLane(TLaneKind::Velocity, 0, -1, 1);
    InsertCtrlRecord(*song_, *part_, TCtrlMsg(0xB0, 7, 1, 7, 1, 500, TCtrlMsg::ckInserted), 7);
    part_->Notes->AddMsg(600, 0x90, 61, 0, 0, nullptr);
    // The part was changed directly and not through the owner, so the lane has to be told before
    // it marks.
    lane_->NotesChanged();
    lane_->MarkRange(0, 1000);
    // Neither the controller event at 500 nor the silent note-on at 600 is in the list.
    EXPECT_EQ(KgMarks(*lane_), "0:60 96:60 192:60 288:60");
}

TEST_F(CtrlRollTest, RandomLaneGesturesAreEachOneUndoStep)
{
    for (unsigned seed : {21u, 22u}) {
        SCOPED_TRACE(seed);
        // Fixed seeds let a failure be run again; SCOPED_TRACE names the seed in its message.
        std::mt19937 random(seed);
        Make();
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        // Holds the song before the first gesture and after each counted step, so that undo and
        // redo can be compared state by state at the end.
        std::vector<std::string> states{KgBytes(*song_)};
        for (int step = 0; step < 30; ++step) {
            const int before = owner_->Steps;
            switch (pick(0, 2)) {
            case 0: lane_->SetLane(TLaneKind::Controller, 7, -1, pick(0, 1) ? 1 : 5); break;
            case 1: lane_->SetLane(TLaneKind::Velocity, 0, -1, 1); break;
            default: lane_->SetLane(TLaneKind::PitchBend, 0, -1, 6); break;
            }
            // The ranges reach past the lane's 520 by 200 pixels on all sides, so strokes also
            // begin and end outside it.
            const int x1 = pick(-10, 530), x2 = pick(-10, 530), y = pick(-20, 220);
            switch (pick(0, 3)) {
            case 0:
                lane_->SetDrawMode();
                Stroke({{x1, y}, {(x1 + x2) / 2, pick(0, 200)}, {x2, y}});
                break;
            case 1:
                lane_->SetEraseMode();
                Stroke({{x1, y}, {x2, y}});
                // Erase mode would stay on, and a mark drag in a later round would erase instead.
                lane_->SetDrawMode();
                break;
            default: {
                lane_->MarkRange(0, 2000);
                const std::vector<TCtrlRoll::TLaneMark> marks = lane_->LaneMarks();
                // Leaves the inner switch only; the checks after it still run for this round.
                if (marks.empty())
                    break;
                const TCtrlRoll::TLaneMark &m = marks[size_t(pick(0, int(marks.size()) - 1))];
                // One tick past the mark's start, so that the press falls just inside it.
                const int32_t x = lane_->ColumnOf(int64_t(m.Tick) + 1);
                // Velocities are dragged by value alone. In the other lanes half of the drags
                // start on the reference line and move the marks in time.
                const bool value = pick(0, 1) == 0 || lane_->Lane() == TLaneKind::Velocity;
                const int32_t hy = value ? lane_->RefLine - LaneValueHeight(lane_->Lane(), lane_->RangeKind,
                                                                             lane_->height(), m.Value)
                                         : lane_->RefLine;
                Press(*lane_, {x, hy});
                Move(*lane_, {x + pick(-80, 80), hy + pick(-100, 100)});
                // Picks a new point, so the release usually lies elsewhere than the last move.
                Release(*lane_, {x + pick(-80, 80), hy + pick(-100, 100)});
                break;
            }
            }
            // A gesture may come to nothing, so no step is fine as well; two would break the match
            // between steps and states.
            ASSERT_LE(owner_->Steps - before, 1) << "step " << step;
            if (owner_->Steps > before)
                states.push_back(KgBytes(*song_));
            // Stored events stay data bytes and inside the part.
            for (const TMidiCounter *counter : *part_->Ctrls) {
                ASSERT_GE(counter->Tick, 0);
                // Ticks in Ctrls count from the part's start, so the limit is the part's length
                // and not its end tick.
                ASSERT_LE(counter->Tick, part_->PartEnd - part_->PartStart);
            }
        }
        // Goes through the whole undo history and back and expects the saved states on the way.
        EXPECT_TRUE(KgUndoRedoAll(*owner_, states));
    }
}

}  // namespace

// The scale beside the lane writes its labels in the desktop's face, as
// large as the desktop's size while the widest label fits its width, in the
// palette's text colour: readable light and dark, measured from the pixels.
TEST(CtrlScale, LabelsTakeTheDesktopFontFitTheScaleAndReadInBothPalettes)
{
    struct Case {
        int Kind, Points;
        bool Shrinks;   // the widest label does not fit at the desktop's size
    };
    // The scale is 38 pixels wide. At 14 points the labels of kind 1 still fit, while those of
    // kind 2 are too wide and must be drawn smaller.
    const Case cases[] = {{1, 8, false}, {1, 14, false}, {6, 8, false}, {2, 14, true}};
    for (bool dark : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.Kind) + " at " + std::to_string(c.Points) + (dark ? " dark" : " light"));
            THost host(dark, QSize(200, 200));
            TCtrlMetric metric(&host);
            metric.setFont(QFont(QStringLiteral("Liberation Sans"), c.Points));
            metric.setGeometry(0, 0, 38, 160);
            metric.SetRangeKind(c.Kind);
            // Painted twice: the recording gives each label's font and box, the picture gives the
            // pixels inside that box.
            TRecording_Canvas recorded;
            metric.PaintScale(recorded);
            QImage drawn(metric.size(), QImage::Format_RGB32);
            {
                TBitmap_Canvas canvas(&drawn);
                metric.PaintScale(canvas);
                canvas.EndPaint();
            }
            // The empty background in the palette's window colour. The contrast is measured as the
            // difference between the drawn picture and this one.
            QImage ground(metric.size(), QImage::Format_RGB32);
            ground.fill(ColorFromWin(ControlColors(&metric).Window));
            const int desktopPixels = ControlFont(metric.font()).pixelSize();
            int labels = 0;
            for (const TRecordedOperation &op : recorded.Operations()) {
                // rfind from position 0 matches only at the start of the line, so this skips
                // whatever is not a text output.
                if (op.Line.rfind("TextOut", 0) != 0)
                    continue;
                ++labels;
                SCOPED_TRACE(op.Line);
                EXPECT_NE(op.Line.find("font=\"Liberation Sans\""), std::string::npos);
                // The desktop's pixel size must be missing from the line exactly when the case
                // shrinks; a label that fits may not be made smaller either.
                EXPECT_EQ(op.Line.find("," + std::to_string(desktopPixels) + "px,") == std::string::npos, c.Shrinks);
                EXPECT_GE(op.Box.Left, 0);
                EXPECT_LE(op.Box.Right, metric.width());
                // Left of the scale's lines only the label inks.
                const QRect box(op.Box.Left, op.Box.Top, std::min(op.Box.Right, 20) - op.Box.Left,
                                op.Box.Bottom - op.Box.Top);
                EXPECT_GE(drawncontrast::Measure(drawn, ground, box).Ratio, MinimumTextContrast);
            }
            // Without labels the loop would check nothing and pass.
            EXPECT_GT(labels, 2);
        }
}
