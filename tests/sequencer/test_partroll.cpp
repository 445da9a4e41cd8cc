// The part view and the track column of the arrangement: what they draw
// (parts plain, transparent, selected and narrow; rows in every state),
// their gestures through real pointer events with the feedback checked
// mid-drag, and what each gesture asks of its host.
#include "seqfixture.h"
#include "tapefixture.h"

#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "foundation/tickresolution.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "sequencer/arrangement/arrangementhost.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/seqpalettes.h"
#include "sequencer/arrangement/trackroll.h"
#include "song/events/counters.h"
#include "song/partkinds.h"
#include "support/drawncontrast.h"
#include "support/golden.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace seqtest;

namespace {

// Stands in for the arrangement's host: each logged request becomes one line of text, so a test
// can compare what a gesture asked for and in what order. It edits no parts and moves no tracks,
// so a song looks the same after a drag as before it. The exceptions are scrolling and the volume,
// which are carried out because later steps of the same gesture depend on them.
class TArrangementLog : public TArrangementHost {
public:
    std::vector<std::string> Calls;
    TTrackRoll *Column = nullptr;
    TPartRoll *Parts = nullptr;
    TTapeSong *Song = nullptr;
    // In ticks. A test that uses the paste tool sets it before the gesture, for instance to 4 * 96
    // for four quarter notes.
    int32_t ClipLength = -1;

    void Log(std::string s) { Calls.push_back(std::move(s)); }
    // The flag prints as 1 or 0, and a missing part as "-", so a null part is allowed here.
    void PartSelectionChanged(bool has, bool, const TPart *part) override
    {
        Log("Selection " + std::to_string(has) + " " + (part ? part->PartName : std::string("-")));
    }
    void ActivatePanel() override {}
    // Passes the request on to the part view, so StartTick really changes. The test of drags
    // outside the view relies on this when it checks that the press point has moved along with the
    // picture.
    void ScrollToBar(int32_t bar) override
    {
        Log("ScrollToBar " + std::to_string(bar));
        if (Parts)
            Parts->SetStartBar(bar);
    }
    void SetTopTrack(int32_t row) override
    {
        Log("TopTrack " + std::to_string(row));
        if (Column)
            Column->SetTopRow(row);
    }
    void OpenPartInEditor(int track, const TPart *part) override
    {
        Log("Open " + std::to_string(track) + " " + part->PartName);
    }
    void ShowPartPalette(QPoint) override { Log("PartPalette"); }
    void ClickAt(int32_t bar, int track) override
    {
        Log("ClickAt " + std::to_string(bar) + " " + std::to_string(track));
    }
    // The track distance is written before the bar distance: "Move 3 2" means three tracks down
    // and two bars to the right.
    void MoveSelectedParts(int dt, int32_t db, bool copy) override
    {
        Log(std::string(copy ? "Copy " : "Move ") + std::to_string(dt) + " " + std::to_string(db));
    }
    void NewPartInTrack(int track, int32_t from, int32_t last, int32_t bar, int32_t bars) override
    {
        Log("NewPart " + std::to_string(track) + " " + std::to_string(from) + " " + std::to_string(last) + " " +
            std::to_string(bar) + " " + std::to_string(bars));
    }
    void ResizeSelectedParts(int32_t db) override { Log("Resize " + std::to_string(db)); }
    void DeleteSelectedParts() override { Log("DeleteParts"); }
    void PasteClipAt(int32_t bar, int track) override
    {
        Log("Paste " + std::to_string(bar) + " " + std::to_string(track));
    }
    int32_t ClipPartLength() const override { return ClipLength; }
    void MoveTrack(int s, int t, bool copy) override
    {
        Log(std::string(copy ? "CopyTrack " : "MoveTrack ") + std::to_string(s) + " " + std::to_string(t));
    }
    void EditTrackProperties(int track, bool fresh) override
    {
        Log("Properties " + std::to_string(track) + (fresh ? " new" : ""));
    }
    // As the sequencer form's edit does, the track takes the fader's value.
    void TrackVolumeSet(int track, uint8_t volume, uint8_t atPress) override
    {
        // The volume test reads this value back after the release, and the next press starts from
        // it. Song must be set before any volume gesture, as it is not checked for null.
        Song->Track(track)->CurVolume = volume;
        Log("Volume " + std::to_string(track) + " from " + std::to_string(atPress));
    }
    void TrackCommand(uint8_t command, int track) override
    {
        Log("Command " + std::to_string(command) + " " + std::to_string(track));
    }
    void ChooseChannel(int track, QPoint) override { Log("Channel " + std::to_string(track)); }
    void ShowTrackPalette(QPoint, int track) override { Log("TrackPalette " + std::to_string(track)); }
    void UpdateTrackPalette() override {}
    void TrackSelected(int, bool, bool) override {}
    void ThruFollows(int track) override { Log("Thru " + std::to_string(track)); }
};

// A track with its parts; each part gets notes, a volume curve, a program
// change and a system exclusive mark.
void AddTrack(TTapeSong &song, int nr, const std::string &name, uint8_t type, uint8_t channel,
              std::vector<std::pair<int32_t, int32_t>> bars)
{
    TTrackHeader &track = *song.Track(nr);
    track.Setup(name, type, channel, 0, 100, 0, nullptr, false);
    track.CurVolume = 100;
    // A step of 0x10 for each track number gives the tracks different colours, so a recording
    // shows which track a box belongs to; track 2 gets 0x40A100.
    track.FamilyColorNr = 0x40A0E0 + nr * 0x10;
    const int32_t q = song.ppQTickerRes;
    int n = 0;
    for (auto [first, count] : bars) {
        const int32_t start = BarTick(song, first);
        // The end is the last tick inside the part, one before the next bar starts, so a part that
        // follows directly does not overlap it.
        const int32_t end = BarTick(song, first + count) - 1;
        int index = 0;
        // Parts are numbered from 1 in their names, "Piano 1" and "Piano 2", and the tests compare
        // those names. The start bar is passed counted from 0, hence first - 1.
        TPart *part = track.CreatePart(name + " " + std::to_string(++n), start, end, 2, count, first - 1, index);
        std::vector<TTimedMsg> notes;
        // One note for each quarter that fits completely before end. Since end is a tick short of
        // the bar line, the last quarter stays empty: with q = 96 and a part of 384 ticks, notes
        // start at 0, 96 and 192, but 288 + 96 exceeds 383. The pitches run in steps of 5 and wrap
        // within 48 to 83.
        for (int32_t t = 0, k = 0; t + q <= end - start; t += q, ++k) {
            notes.push_back({t, 0x90, uint8_t(48 + (k * 5) % 36), 90, 0});
            // The note ends after three quarters of its beat, at 72 of 96 ticks, which is before
            // the next note starts. That keeps the list in rising tick order, as
            // AddMsgsInTickOrder is given it.
            notes.push_back({t + q * 3 / 4, 0x80, uint8_t(48 + (k * 5) % 36), 0, 0});
        }
        part->Notes->AddMsgsInTickOrder(notes);
        std::vector<TTimedMsg> ctrls = {{0, 0xC0, 5, 0, 0}, {2 * q, 0xB0, 7, 60, 0}, {5 * q, 0xB0, 7, 120, 0}};
        part->Ctrls->AddMsgsInTickOrder(ctrls);
        const uint8_t bytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
        part->Sysex->Add(std::make_unique<TSysexCounter>(q, TSysexMsg::CreateFromBytes(bytes, 6)));
    }
}

// The tests count on this layout: Piano 1 in bars 1-2, Piano 2 in 4-6, Drums 1 in 1-4, the long
// name in bar 2 and bar 6, Strings 1 in 3-7. Tracks 5 and 6 are not set up here, and track 5
// serves the tests as empty space. Changing a bar here also changes the golden files and many
// expected values.
std::unique_ptr<TTapeSong> ArrangementSong()
{
    auto song = MarkSong(96);
    AddTrack(*song, 2, "Piano", 0, 0, {{1, 2}, {4, 3}});
    AddTrack(*song, 3, "Drums", 1, 9, {{1, 4}});
    AddTrack(*song, 4, "A rather long name", 0, 3, {{2, 1}, {6, 1}});
    AddTrack(*song, 7, "Strings", 4, 5, {{3, 5}});
    return song;
}

// Paints the window into a canvas that writes down the drawing calls as text, which can then be
// compared with a golden file without depending on rendered pixels.
std::string Recorded(TFirstWindow &window)
{
    TRecording_Canvas canvas;
    window.PaintAll(canvas);
    return canvas.Text();
}

// The image is sized in device pixels and carries the ratio, so the window still paints in its own
// coordinates: the 252 x 190 column at ratio 2 gives a 504 x 380 image. EndPaint comes before the
// return so that painting on the image is finished when the caller reads it.
QImage Painted(TFirstWindow &window, double ratio)
{
    QImage image(QSize(window.width(), window.height()) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    TBitmap_Canvas canvas(&image);
    window.PaintAll(canvas);
    canvas.EndPaint();
    return image;
}

// Sets up the track column and the part view side by side on one host widget, both showing the
// same song and reporting to the same log. Gestures on either view therefore land in one ordered
// list of calls.
class PartRollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        song_ = ArrangementSong();
        host_ = std::make_unique<THost>(false, QSize(900, 400));
        Make(*host_);
    }
    // The tick resolution is global state, so each test leaves it at 96 for the next one.
    void TearDown() override { TickerResolution.SetPPQ(96); }

    // Builds both views on the given widget and can be called again for another look. Views made
    // earlier must be gone before their parent widget is destroyed. The song and its selection
    // flags are kept, so they carry over to the new views.
    void Make(QWidget &host)
    {
        column_ = std::make_unique<TTrackRoll>(&host, 19);
        // 190 pixels are exactly ten rows of 19. The column ends at 252 and the part view starts
        // at 260; the sheet in the picture test repeats these positions.
        column_->setGeometry(0, 0, 252, 190);
        parts_ = std::make_unique<TPartRoll>(&host, 19, 96.0 / 16, false);
        parts_->setGeometry(260, 0, 600, 190);
        // The log gets its pointers before the views are connected to it, so a request made while
        // the song is being set already finds them.
        log_.Column = column_.get();
        log_.Parts = parts_.get();
        log_.Song = song_.get();
        column_->SetHost(&log_);
        parts_->SetHost(&log_);
        parts_->SetTrackColumn(column_.get());
        column_->SetSong(song_.get());
        parts_->SetSong(song_.get());
        column_->show();
        parts_->show();
    }
    TPart *Part(int track, int index) { return song_->Track(track)->Parts->Part(index); }
    // The point in the part view at a bar's start plus pixels, on a track's row.
    QPoint At(int32_t bar, int track, int32_t dx = 4) const
    {
        // The pixel of the bar start is truncated before dx is added. With TopRow 1, track 2 gives
        // y = 19 + 9 = 28, near the middle of its row. The result follows the current scroll
        // position and zoom, so work out a point after changing those, not before.
        const int32_t x = int32_t((BarTick(*song_, bar) - parts_->StartTick) / parts_->TicksPerPixel) + dx;
        return {x, (track - parts_->TopRow) * 19 + 9};
    }
    // Finds the first overlay item of a kind, or null when there is none. The pointer refers to an
    // element of the overlay list, so read it before the next event changes the feedback.
    const TOverlayItem *Item(TFirstWindow &w, TOverlayKind kind) const
    {
        for (const TOverlayItem &item : w.Overlay())
            if (item.Kind == kind)
                return &item;
        return nullptr;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // views go before the log they report to, the widget that holds them and the song they show.
    std::unique_ptr<TTapeSong> song_;
    std::unique_ptr<THost> host_;
    TArrangementLog log_;
    std::unique_ptr<TTrackRoll> column_;
    std::unique_ptr<TPartRoll> parts_;
};

}  // namespace

// In the light and the dark desktop palette, one golden recording each.
TEST_F(PartRollTest, DrawsPartsPlainTransparentSelectedAndNarrow)
{
    // The flags are set directly rather than by clicks, so the drawing test does not depend on the
    // selection gestures.
    Part(2, 1)->Selected = true;
    Part(7, 0)->Selected = true;
    for (bool dark : {false, true}) {
        if (dark) {
            // The views go first, because replacing the host widget would otherwise delete its
            // child widgets while these pointers still own them.
            parts_.reset();
            column_.reset();
            host_ = std::make_unique<THost>(true, QSize(900, 400));
            Make(*host_);
        }
        std::string all;
        for (bool transparent : {false, true}) {
            // At 6 ticks a pixel a quarter note is 16 pixels wide; at 32 it is only 3, which gives
            // the narrow boxes. The order of these two loops is the order of the sections in the
            // golden file.
            for (double tpp : {96.0 / 16, 96.0 / 3}) {
                parts_->SetTransparent(transparent);
                parts_->SetZoom(tpp);
                // Half a quarter note into bar 2, so the position line does not coincide with a
                // bar line.
                parts_->SetPlayPosition(BarTick(*song_, 2) + 48);
                all += std::string("# ") + (transparent ? "transparent" : "plain") + " at " +
                       std::to_string(int(tpp)) + " ticks a pixel\n" + Recorded(*parts_);
            }
        }
        EXPECT_TRUE(MatchesGoldenText(all, std::string(SONAVIA_TEST_DATA) + (dark ? "/partview_dark.txt"
                                                                                   : "/partview.txt")));
    }
}

// Every part's name, plain and transparent, selected or not, light and dark,
// measured from the drawn pixels against the same picture without names.
TEST_F(PartRollTest, PartNamesReadOnTheirBoxes)
{
    using namespace drawncontrast;
    std::string table = TableHead;
    Part(2, 1)->Selected = true;
    Part(7, 0)->Selected = true;
    for (bool dark : {false, true}) {
        parts_.reset();
        column_.reset();
        host_ = std::make_unique<THost>(dark, QSize(900, 400));
        Make(*host_);
        for (bool transparent : {false, true}) {
            parts_->SetTransparent(transparent);
            parts_->SetZoom(96.0 / 16);
            // Two pictures are taken that differ only in the names. Comparing them separates the
            // pixels of the lettering from the box, notes and curves underneath.
            const QImage named = Painted(*parts_, 1);
            std::vector<std::pair<TPart *, std::string>> names;
            for (int track : {2, 3, 4, 7})
                for (int i = 0; i < song_->Track(track)->Parts->Count(); ++i) {
                    TPart *part = Part(track, i);
                    names.emplace_back(part, part->PartName);
                    // The name is kept in the list before it is cleared, and must be put back
                    // before the measuring loop, which uses it for the table rows. Without that
                    // the next pass would also have no names to draw.
                    part->PartName.clear();
                }
            const QImage nameless = Painted(*parts_, 1);
            for (auto &[part, name] : names)
                part->PartName = name;
            for (int track : {2, 3, 4, 7})
                for (int i = 0; i < song_->Track(track)->Parts->Count(); ++i) {
                    const TPart &part = *Part(track, i);
                    const TRect box = parts_->PartBox(part, track);
                    // Right and Bottom are taken as lying just outside the box, so the plain
                    // differences are the width and height that QRect expects.
                    const TInkOnGround m =
                        Measure(named, nameless, QRect(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top));
                    if (m.Ratio == 0)   // out of view
                        continue;
                    const std::string item = part.PartName + (part.Selected ? ", selected" : "") +
                                             (transparent ? ", transparent" : ", plain");
                    table += Row("part view", item, dark ? "dark" : "light", m);
                    // An expectation, not an assertion: one poor name is reported and the
                    // remaining rows still reach the table for the golden comparison.
                    EXPECT_GE(m.Ratio, MinimumTextContrast) << item << (dark ? " dark" : " light");
                }
        }
    }
    EXPECT_TRUE(MatchesGoldenText(table, SONAVIA_TEST_DATA "/partview_contrast.txt"));
}

TEST_F(PartRollTest, DrawsTrackRowsInEveryState)
{
    // Each state goes on a different track so that one recording shows them together: track 3
    // hidden, track 4 hidden by solo and boosted, track 7 the solo track. Activity is also set on
    // the hidden track 3.
    song_->Track(3)->Condition |= NTC_Hide;
    song_->Track(4)->Condition |= NTC_SoloHide | NTC_BoostTrack;
    song_->SoloTrackNr = 7;
    song_->Track(5)->Selected = true;   // unused and selected
    column_->SelectTrack(2);
    column_->SetActivity(2, 127);
    column_->SetActivity(3, 60);
    column_->SetActivity(7, 90);
    EXPECT_TRUE(MatchesGoldenText(Recorded(*column_), SONAVIA_TEST_DATA "/trackcolumn.txt"));
}

TEST_F(PartRollTest, PicturesToLookAt)
{
    if (!WritingPictures())
        GTEST_SKIP() << "SONAVIA_PNG_DIR names no folder for the pictures";
    for (bool dark : {false, true}) {
        for (double ratio : {1.0, 2.0}) {
            // This widget lives for one pass of the loop only, so the views placed on it must be
            // reset before the pass ends.
            THost host(dark, QSize(900, 400));
            log_.Calls.clear();
            Make(host);
            song_->Track(3)->Condition |= NTC_Hide;
            song_->Track(4)->Condition |= NTC_SoloHide | NTC_BoostTrack;
            song_->SoloTrackNr = 7;
            column_->SelectTrack(2);
            column_->SetActivity(2, 127);
            column_->SetActivity(7, 90);
            Part(2, 1)->Selected = true;
            for (bool transparent : {false, true}) {
                parts_->SetTransparent(transparent);
                // Transparent parts are shown at 6 ticks a pixel, plain ones at 19.2, so the two
                // sheets also differ in zoom.
                parts_->SetZoom(96.0 / (transparent ? 16 : 5));
                parts_->SetPlayPosition(BarTick(*song_, 2) + 48);
                const QImage left = Painted(*column_, ratio);
                const QImage right = Painted(*parts_, ratio);
                // The part view ends at 260 + 600 = 860. The sheet's fill colour stays visible in
                // the 8 pixels between the views and the 10 at the right edge.
                QImage sheet(QSize(870, 190) * ratio, QImage::Format_ARGB32_Premultiplied);
                sheet.fill(dark ? Qt::black : Qt::white);
                for (int y = 0; y < left.height(); ++y) {
                    std::memcpy(sheet.scanLine(y), left.constScanLine(y), size_t(left.bytesPerLine()));
                    // Both formats use 4 bytes a pixel, so the part view starts at byte 1040 of a
                    // row at ratio 1 and at 2080 at ratio 2. The column takes 252 * 4 = 1008 bytes
                    // at ratio 1 and cannot run into it.
                    std::memcpy(sheet.scanLine(y) + size_t(260 * ratio * 4), right.constScanLine(y),
                                size_t(right.bytesPerLine()));
                }
                WritePicture(sheet, std::string("arrangement_") + (transparent ? "transparent" : "plain") +
                                        (dark ? "_dark" : "_light") + (ratio > 1 ? "_x2" : "_x1"));
            }
            parts_.reset();
            column_.reset();
        }
    }
}

TEST_F(PartRollTest, HitTestsStayWithinTracksOneTo64)
{
    int track = 0;
    int32_t tick = 0;
    parts_->HitTest(10, -100, track, tick);
    EXPECT_EQ(track, 1);
    // With row 60 on top, y = 189 lies in the tenth row, which would be track 69; the result has
    // to stop at 64. The column is checked in the same way below.
    parts_->SetTopRow(60);
    parts_->HitTest(10, 189, track, tick);
    EXPECT_EQ(track, 64);
    EXPECT_EQ(column_->TrackAtY(-5), 1);
    column_->SetTopRow(60);
    EXPECT_EQ(column_->TrackAtY(189), 64);
}

TEST_F(PartRollTest, ClicksSelectParts)
{
    struct TCase {
        const char *Name;
        Qt::KeyboardModifiers Modifiers;
        int Track;
        int32_t Bar;
        std::vector<bool> Selected;   // Piano 1, Piano 2, Drums 1
    };
    // Piano 1 is selected before each click.
    const TCase cases[] = {
        {"plain click on another part", {}, 2, 5, {false, true, false}},
        {"Ctrl adds", Qt::ControlModifier, 3, 2, {true, false, true}},
        {"Ctrl removes", Qt::ControlModifier, 2, 1, {false, false, false}},
        {"empty space clears", {}, 5, 2, {false, false, false}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Puts back the same starting selection for each case, so the cases do not depend on one
        // another or on their order.
        parts_->DeselectAllParts(true);
        Part(2, 0)->Selected = true;
        Press(*parts_, At(c.Bar, c.Track), Qt::LeftButton, c.Modifiers);
        Release(*parts_, At(c.Bar, c.Track), Qt::LeftButton, c.Modifiers);
        EXPECT_EQ(std::vector<bool>({Part(2, 0)->Selected, Part(2, 1)->Selected, Part(3, 0)->Selected}),
                  c.Selected);
    }
}

TEST_F(PartRollTest, DoubleClicksOpenAPartAndNothingOnEmptySpace)
{
    DoubleClick(*parts_, At(4, 2));
    Release(*parts_, At(4, 2));
    DoubleClick(*parts_, At(9, 5));
    Release(*parts_, At(9, 5));
    std::vector<std::string> opened;
    // The gestures log other requests too, such as selection changes. A search limited to position
    // 0 tests for a prefix and picks out the calls that matter here.
    for (const std::string &c : log_.Calls)
        if (c.rfind("Open", 0) == 0)
            opened.push_back(c);
    EXPECT_EQ(opened, std::vector<std::string>({"Open 2 Piano 2"}));
    // Opening the part also selected its track, and the second double click, on empty track 5,
    // left that selection alone.
    EXPECT_TRUE(song_->Track(2)->Selected);
}

TEST_F(PartRollTest, RectangleSelectsPartsWhollyBetweenBarStarts)
{
    // The press has to fall on empty space: with Shift held on a part it would begin a copy
    // instead, as the move test shows. The band is drawn upwards from track 5 to track 2, so it
    // also covers a drag whose end lies above its start.
    Press(*parts_, At(1, 5, 2), Qt::LeftButton, Qt::ShiftModifier);
    Move(*parts_, At(4, 2, 2), Qt::LeftButton, Qt::ShiftModifier);
    const TOverlayItem *band = Item(*parts_, TOverlayKind::RubberBand);
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->Frame);
    Release(*parts_, At(4, 2, 2), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(Item(*parts_, TOverlayKind::RubberBand));
    // Piano 1 (bars 1-2), Drums 1 (1-4 ends at bar 5) and the bar-2 part of track 4.
    EXPECT_EQ(std::vector<bool>({Part(2, 0)->Selected, Part(2, 1)->Selected, Part(3, 0)->Selected,
                                 Part(4, 0)->Selected}),
              std::vector<bool>({true, false, false, true}));
}

TEST_F(PartRollTest, MoveAndCopyDragsShowOutlinesAndReportDeltas)
{
    // A click first, so that Piano 1 is the selected part when the drags begin.
    Press(*parts_, At(1, 2));
    Release(*parts_, At(1, 2));
    // Move two bars right and three tracks down.
    Press(*parts_, At(1, 2, 20));
    Move(*parts_, At(2, 3, 20));
    Move(*parts_, At(3, 5, 20));
    const TOverlayItem *outline = Item(*parts_, TOverlayKind::Outline);
    ASSERT_NE(outline, nullptr);
    ASSERT_FALSE(outline->Rects.empty());
    EXPECT_EQ(outline->Rects[0].Top, (5 - 1) * 19);
    // The part was gripped 20 pixels from its start and the pointer is 20 pixels into bar 3, so
    // the outline begins exactly at bar 3.
    EXPECT_EQ(outline->Rects[0].Left, At(3, 5, 0).x());
    Release(*parts_, At(3, 5, 20));
    EXPECT_FALSE(Item(*parts_, TOverlayKind::Outline));
    // Ctrl pressed mid-drag copies.
    Press(*parts_, At(1, 2, 20));
    Move(*parts_, At(2, 2, 20));
    Move(*parts_, At(2, 2, 25), Qt::LeftButton, Qt::ControlModifier);
    Release(*parts_, At(2, 2, 25), Qt::LeftButton, Qt::ControlModifier);
    // Shift at the press copies; holding still 300 ms starts the drag.
    Press(*parts_, At(1, 2, 20), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(parts_->DragMode, dmCopyPress);
    // The timer's handler is called directly, so the test needs no real waiting.
    parts_->TimerTick(HoldTimerId);
    EXPECT_EQ(parts_->DragMode, dmCopyDrag);
    EXPECT_TRUE(Item(*parts_, TOverlayKind::Outline));
    // Released where it was pressed and without Shift, this still reports "Copy 0 0": the choice
    // made at the press holds, and a copy over no distance is passed to the host all the same.
    Release(*parts_, At(1, 2, 20));
    std::vector<std::string> edits;
    for (const std::string &c : log_.Calls)
        if (c.rfind("Move", 0) == 0 || c.rfind("Copy", 0) == 0)
            edits.push_back(c);
    EXPECT_EQ(edits, std::vector<std::string>({"Move 3 2", "Copy 0 1", "Copy 0 0"}));
}

TEST_F(PartRollTest, NewPartBandSnapsToBeatsAndNeedsALaterBar)
{
    // One pixel, or 6 ticks, past the bar start. The reported start is nevertheless the exact tick
    // of bar 9, which shows the snapping.
    const QPoint from = At(9, 5, 1);
    Press(*parts_, from);
    Move(*parts_, from + QPoint(30, 0));
    ASSERT_TRUE(Item(*parts_, TOverlayKind::DragFeedback));
    Release(*parts_, from + QPoint(30, 0));   // the same bar: nothing
    Press(*parts_, from);
    Move(*parts_, At(11, 5, 1));
    Release(*parts_, At(11, 5, 1));
    std::vector<std::string> made;
    for (const std::string &c : log_.Calls)
        if (c.rfind("NewPart", 0) == 0)
            made.push_back(c);
    // The range runs from the start of bar 9 to the last tick before bar 11. The bar number is
    // reported counted from 0, so bar 9 appears as 8, followed by a length of 2 bars.
    EXPECT_EQ(made, std::vector<std::string>({"NewPart 5 " + std::to_string(BarTick(*song_, 9)) + " " +
                                             std::to_string(BarTick(*song_, 11) - 1) + " 8 2"}));
    // A still press becomes the band after 100 ms; released in place it is still a click.
    Press(*parts_, from);
    parts_->TimerTick(HoldTimerId);
    EXPECT_EQ(parts_->DragMode, dmPressDrag);
    Release(*parts_, from);
    EXPECT_EQ(log_.Calls.back(), "ClickAt 8 5");
}

TEST_F(PartRollTest, LengthDragFromTheHandle)
{
    Press(*parts_, At(1, 2));
    Release(*parts_, At(1, 2));
    // Piano 1 ends where bar 3 begins, so three pixels to the left of that is inside its right
    // end. The click above has selected the part before the handle is gripped.
    const QPoint handle = At(3, 2, -3);
    Press(*parts_, handle);
    EXPECT_EQ(parts_->DragMode, dmLengthDrag);
    Move(*parts_, At(4, 2, -3));
    const TOverlayItem *feedback = Item(*parts_, TOverlayKind::DragFeedback);
    ASSERT_NE(feedback, nullptr);
    // The right edge moves by as many pixels as the pointer has travelled from the press, and is
    // not snapped to the bar line during the drag.
    EXPECT_EQ(feedback->Rects[0].Right, At(4, 2, -3).x() - handle.x() + parts_->PartBox(*Part(2, 0), 2).Right - 1);
    Release(*parts_, At(4, 2, -3));
    EXPECT_EQ(log_.Calls.back(), "Resize 1");
}

TEST_F(PartRollTest, PasteToolPastesOnceWhereReleased)
{
    log_.ClipLength = 4 * 96;
    parts_->SetDragMode(dmLineTrack);
    // Choosing the tool shows nothing yet; the marker appears once the pointer moves over the
    // view, here with no button held.
    EXPECT_FALSE(Item(*parts_, TOverlayKind::Marker));
    Move(*parts_, At(6, 5), Qt::NoButton);
    const TOverlayItem *marker = Item(*parts_, TOverlayKind::Marker);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->Painted);
    EXPECT_EQ(marker->Colour, TPartRoll::PasteMarkerColour);
    Press(*parts_, At(6, 5));
    Release(*parts_, At(6, 5));
    // The release ends the tool, so another click would not paste again. The paste reports its bar
    // counted from 1, unlike ClickAt, which counts from 0.
    EXPECT_EQ(parts_->DragMode, dmRest);
    EXPECT_FALSE(Item(*parts_, TOverlayKind::Marker));
    EXPECT_NE(std::find(log_.Calls.begin(), log_.Calls.end(), "Paste 6 5"), log_.Calls.end());
}

TEST_F(PartRollTest, SelectingATrackArmsIt)
{
    // Track 5 unused: the thru goes silent; a used track fills the record track.
    Press(*column_, {40, 4 * 19 + 5});
    Release(*column_, {40, 4 * 19 + 5});
    EXPECT_EQ(log_.Calls.back(), "Thru -1");
    EXPECT_TRUE(song_->Track(5)->Selected);
    Press(*column_, {40, 3 * 19 + 5});
    Release(*column_, {40, 3 * 19 + 5});
    EXPECT_FALSE(song_->Track(5)->Selected);
    EXPECT_TRUE(song_->Track(4)->Selected);
    // Track 1 has taken over the MIDI channel of the selected track 4, which ArrangementSong gave
    // channel 3.
    EXPECT_EQ(song_->Track(1)->TrackName, "RECORD");
    EXPECT_EQ(song_->Track(1)->MidiChannel, 3);
    EXPECT_EQ(column_->SelectedTrack(), 4);
    // Tracks 63 and 64 are never selected.
    column_->SetTopRow(60);
    // With row 60 on top, rows 3 and 4 of the view are tracks 63 and 64.
    for (int row : {3, 4}) {
        Press(*column_, {40, row * 19 + 5});
        Release(*column_, {40, row * 19 + 5});
    }
    EXPECT_FALSE(song_->Track(63)->Selected);
    EXPECT_FALSE(song_->Track(64)->Selected);
}

TEST_F(PartRollTest, ColumnButtonsSendTrackCommands)
{
    song_->Track(4)->Condition |= NTC_SoloHide;
    song_->SoloTrackNr = 2;
    struct TCase {
        int32_t X;
        int Track;
        std::string Call;
    };
    // The same x can ask for different commands depending on the state set above: at 215 the solo
    // track 2 sends 5 and track 3 sends 4; at 230 track 4, hidden by solo, sends 3 and track 3
    // sends 2. The log does not carry out commands, so these states hold for the whole table.
    const TCase cases[] = {
        {10, 2, "Command 0 2"},    {215, 2, "Command 5 2"}, {215, 3, "Command 4 3"},
        {230, 4, "Command 3 4"},   {230, 3, "Command 2 3"}, {245, 3, "Command 6 3"},
        {90, 3, "Channel 3"},      {110, 3, "Command 9 3"},
    };
    for (const TCase &c : cases) {
        log_.Calls.clear();
        const QPoint p(c.X, (c.Track - 1) * 19 + 8);
        Move(*column_, p, Qt::NoButton);
        Press(*column_, p);
        Release(*column_, p);
        EXPECT_NE(std::find(log_.Calls.begin(), log_.Calls.end(), c.Call), log_.Calls.end()) << c.Call;
    }
}

TEST_F(PartRollTest, VolumeStripStepsSlidesAndRecordsThePressValue)
{
    TTrackHeader &track = *song_->Track(2);
    // A click at x 191 sets truncate(13 x 127 / 26).
    Press(*column_, {191, 19 + 8});
    // Read before the release, so it shows that the value already changes at the press. 13 x 127 /
    // 26 is 63.5, which is cut to 63.
    EXPECT_EQ(column_->CurVolumeOf(2), 63);
    Release(*column_, {191, 19 + 8});
    EXPECT_NE(std::find(log_.Calls.begin(), log_.Calls.end(), "Volume 2 from 100"), log_.Calls.end());
    // Holding the step part: once at the press, then every timer tick.
    track.CurVolume = 50;
    Press(*column_, {160, 19 + 8});
    EXPECT_EQ(column_->CurVolumeOf(2), 49);
    // The first repeat comes after 180 ms and later ones every 100 ms. The press and the two ticks
    // take the value from 50 through 49 and 48 to 47.
    EXPECT_EQ(column_->HoldTimer().interval(), 180);
    column_->TimerTick(HoldTimerId);
    EXPECT_EQ(column_->HoldTimer().interval(), 100);
    column_->TimerTick(HoldTimerId);
    EXPECT_EQ(column_->CurVolumeOf(2), 47);
    Release(*column_, {160, 19 + 8});
    // Counted from the end because the release logs one more call after the volume. The reported
    // value is the 50 from the press, not one of the steps in between.
    EXPECT_EQ(log_.Calls[log_.Calls.size() - 2], "Volume 2 from 50");
    // The right button raises.
    Press(*column_, {160, 19 + 8}, Qt::RightButton);
    Release(*column_, {160, 19 + 8}, Qt::RightButton);
    // One up from the 47 that the log stored in the track at the previous release.
    EXPECT_EQ(track.CurVolume, 48);
}

TEST_F(PartRollTest, TrackNameDragsMoveOrCopyTracks)
{
    for (bool ctrl : {false, true}) {
        log_.Calls.clear();
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::KeyboardModifiers();
        Press(*column_, {40, 19 + 8});
        Move(*column_, {40, 19 + 14});   // 6 pixels: a drag
        Move(*column_, {40, 19 * 8 + 8});
        // Ctrl arrives only with this last move, so the choice between moving and copying can
        // still change while the drag is under way.
        Move(*column_, {40, 19 * 8 + 9}, Qt::LeftButton, mods);
        const TOverlayItem *outline = nullptr;
        for (const TOverlayItem &item : column_->Overlay())
            if (item.Kind == TOverlayKind::Outline)
                outline = &item;
        ASSERT_NE(outline, nullptr);
        // The outline covers the name area of the target row, x 22 to 174. Rows count from 0 here,
        // so row 8 is track 9.
        EXPECT_EQ(outline->Rects[0], TRect({22, 19 * 8, 174, 19 * 9}));
        Release(*column_, {40, 19 * 8 + 9}, Qt::LeftButton, mods);
        EXPECT_EQ(log_.Calls.back(), ctrl ? "CopyTrack 2 9" : "MoveTrack 2 9");
    }
}

TEST_F(PartRollTest, DoubleClickOpensTrackProperties)
{
    DoubleClick(*column_, {40, 5 * 19 + 8});
    Release(*column_, {40, 5 * 19 + 8});
    // Track 6 is unused, so the host is told to treat its properties as new; track 2 below is in
    // use and is not.
    EXPECT_EQ(log_.Calls.back(), "Properties 6 new");
    DoubleClick(*column_, {40, 19 + 8});
    Release(*column_, {40, 19 + 8});
    EXPECT_EQ(log_.Calls.back(), "Properties 2");
}

TEST(SeqPaletteTest, LayoutAndLook)
{
    for (bool dark : {false, true}) {
        THost host(dark, QSize(400, 400));
        TSeqTrackToolDlg tracks(&host);
        TSeqPartToolDlg parts(&host);
        // Brings both palettes into a fixed state, so the " disabled" marks in the recording do
        // not vary.
        tracks.EnableTrackButtons(false, 4, false);
        parts.UpdatePartPalette(0, nullptr, true);
        std::string all;
        for (TToolFormBaseDlg *palette : std::initializer_list<TToolFormBaseDlg *>{&tracks, &parts}) {
            TRecording_Canvas canvas;
            palette->Paint(canvas);
            all += "# " + palette->Caption() + " " + std::to_string(palette->width()) + " x " +
                   std::to_string(palette->height()) + "\n" + canvas.Text();
            for (QWidget *child : palette->findChildren<QWidget *>()) {
                // The search also goes into nested widgets; those without an object name are left
                // out of the listing.
                if (child->objectName().isEmpty())
                    continue;
                const QRect r = child->geometry();
                all += child->objectName().toStdString() + " " + std::to_string(r.x()) + "," + std::to_string(r.y()) +
                       " " + std::to_string(r.width()) + "x" + std::to_string(r.height()) +
                       (child->isEnabled() ? "" : " disabled") + "\n";
            }
            if (WritingPictures()) {
                palette->show();
                for (double ratio : {1.0, 2.0}) {
                    QImage image(palette->size() * ratio, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    // A new QImage has undefined contents, so it is cleared before the palette is
                    // rendered into it.
                    image.fill(Qt::transparent);
                    palette->render(&image);
                    WritePicture(image, "palette_" + palette->Caption() + (dark ? "_dark" : "_light") +
                                            (ratio > 1 ? "_x2" : "_x1"));
                }
            }
        }
        // Just the light look is compared with the golden file; the dark pass serves the pictures.
        if (!dark)
            EXPECT_TRUE(MatchesGoldenText(all, SONAVIA_TEST_DATA "/seqpalettes.txt"));
    }
}

TEST(SeqPaletteTest, EveryButtonReportsItsNumber)
{
    THost host;
    TSeqTrackToolDlg tracks(&host);
    TSeqPartToolDlg parts(&host);
    std::vector<int> reported;
    for (TToolFormBaseDlg *palette : std::initializer_list<TToolFormBaseDlg *>{&tracks, &parts})
        QObject::connect(palette, &TToolFormBaseDlg::OnBttnMessage,
                         [&reported](QObject *, int tool, int button) { reported.push_back(tool * 100 + button); });
    for (int b = 1; b <= 7; ++b) {
        // A disabled button would ignore the click, so each one is enabled first.
        tracks.Button(b)->setEnabled(true);
        QTest::mouseClick(tracks.Button(b), Qt::LeftButton);
    }
    parts.UpdatePartPalette(1, nullptr, true);
    for (int b : {1, 3, 4, 5, 6, 7, 8, 9, 10})
        QTest::mouseClick(parts.Button(b), Qt::LeftButton);
    // Splitting voices, the generator and the harmoniser stay disabled: unreported.
    QTest::mouseClick(parts.TransparentBttn, Qt::LeftButton);
    parts.PTool_NameEdit->setEnabled(true);
    parts.Button(11)->setEnabled(true);
    QTest::mouseClick(parts.Button(11), Qt::LeftButton);
    QTest::keyClicks(parts.PTool_NameEdit, "x");
    // 1 to 7 come from the track palette. The part palette adds 1, 3, 7, 8, 9 and 10, with 4, 5
    // and 6 missing because they are disabled, then 2 from the transparent button, 11 from its
    // button and 12 from the typed letter. The tool number is 0 for both palettes, or the values
    // would be 100 or more.
    EXPECT_EQ(reported, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 1, 3, 7, 8, 9, 10, 2, 11, 12}));
}

TEST_F(PartRollTest, DragsOutsideScrollByBars)
{
    parts_->SetStartBar(3);
    Press(*parts_, At(3, 2, 2));
    Release(*parts_, At(3, 2, 2));
    struct TCase {
        int32_t StartBar;
        QPoint Outside;
        int32_t Scrolled;   // the bar the host is asked for; 0 none
    };
    // A tick outside the view scrolls by two bars but not below bar 1: from 3 to 5 or 1, and from
    // 2 to 1. At bar 1 there is nothing left to ask for, and leaving through the bottom edge does
    // not scroll by bars.
    const TCase cases[] = {
        {3, {700, 20}, 5}, {3, {-5, 20}, 1}, {2, {-5, 20}, 1}, {1, {-5, 20}, 0}, {3, {100, 400}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.StartBar);
        parts_->SetStartBar(c.StartBar);
        log_.Calls.clear();
        Press(*parts_, At(c.StartBar, 4, 2), Qt::LeftButton, Qt::ShiftModifier);
        // Both values are taken before the scroll so that the shift can be worked out afterwards:
        // if StartTick grows by 768 at 6 ticks a pixel, the press point must move 128 pixels to
        // the left.
        const int32_t down = parts_->DownPoint.X;
        const int32_t startTick = parts_->StartTick;
        Move(*parts_, c.Outside, Qt::LeftButton, Qt::ShiftModifier);
        parts_->TimerTick(DragScrollTimerId);
        std::vector<std::string> scrolls;
        for (const std::string &call : log_.Calls)
            if (call.rfind("ScrollToBar", 0) == 0)
                scrolls.push_back(call);
        if (c.Scrolled == 0) {
            EXPECT_TRUE(scrolls.empty());
        } else {
            EXPECT_EQ(scrolls, std::vector<std::string>({"ScrollToBar " + std::to_string(c.Scrolled)}));
            // The press point keeps its tick.
            EXPECT_EQ(parts_->DownPoint.X, down - int32_t((parts_->StartTick - startTick) / parts_->TicksPerPixel));
        }
        Release(*parts_, c.Outside, Qt::LeftButton, Qt::ShiftModifier);
    }
}

TEST_F(PartRollTest, SeededGestureSequencesLeaveNoFeedbackBehind)
{
    log_.ClipLength = 2 * 96 * 4;
    for (unsigned seed : {1u, 7u, 45u}) {
        SCOPED_TRACE(seed);
        // Fixed seeds with a plain remainder, rather than a library distribution whose results may
        // differ between platforms, so that a failing sequence can be run again.
        std::mt19937 random(seed);
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        const Qt::KeyboardModifiers modifiers[] = {{}, Qt::ControlModifier, Qt::ShiftModifier};
        for (int step = 0; step < 120; ++step) {
            TFirstWindow &window = pick(3) == 0 ? static_cast<TFirstWindow &>(*column_) : *parts_;
            // Points reach up to 30 pixels beyond the sides and 20 beyond the top and bottom, so
            // that drags also leave the view and scrolling comes into play.
            const QPoint p(pick(window.width() + 60) - 30, pick(window.height() + 40) - 20);
            const Qt::KeyboardModifiers mods = modifiers[pick(3)];
            const Qt::MouseButton button = pick(5) == 0 ? Qt::RightButton : Qt::LeftButton;
            if (pick(12) == 0 && &window == parts_.get())
                parts_->SetDragMode(dmLineTrack);
            if (pick(6) == 0)
                DoubleClick(window, p, button, mods);
            else
                Press(window, p, button, mods);
            for (int moves = pick(4); moves > 0; --moves) {
                Move(window, QPoint(pick(window.width() + 60) - 30, pick(window.height() + 40) - 20), button, mods);
                // Either timer may fire in the middle of a gesture, whether or not the gesture
                // would have started it.
                if (pick(3) == 0)
                    window.TimerTick(pick(2) == 0 ? HoldTimerId : DragScrollTimerId);
            }
            Release(window, QPoint(pick(window.width()), pick(window.height())), button, mods);
            // Both windows are checked after each release, not just the one that was used, since a
            // gesture in one may affect the other.
            for (TFirstWindow *w : {static_cast<TFirstWindow *>(parts_.get()), static_cast<TFirstWindow *>(column_.get())}) {
                EXPECT_EQ(w->DragMode, dmRest);
                for (TOverlayKind kind : {TOverlayKind::Outline, TOverlayKind::DragFeedback, TOverlayKind::RubberBand,
                                          TOverlayKind::Marker})
                    EXPECT_FALSE(Item(*w, kind)) << int(kind);
            }
            if (parts_->CurrentPart) {
                // A current part that is remembered must still belong to its remembered track;
                // otherwise the pointer would be stale.
                EXPECT_TRUE(song_->PartInTrack(parts_->CurrentTrack, parts_->CurrentPart));
            }
            EXPECT_FALSE(song_->Track(63)->Selected || song_->Track(64)->Selected);
        }
    }
}
