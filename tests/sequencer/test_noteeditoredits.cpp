// The note editor and the part view in the real tape view on the orchestral
// song, with keys passed as the main window passes them: the Delete key
// removes exactly the marked notes, hits or parts as one undo step whose
// undo gives the song back; notes drawn and dragged in the piano roll land
// on the grids as tables of saved ticks and lengths say; a part moved in the
// arrangement shows at once in the editor.
#include "gridfixture.h"
#include "seqfixture.h"
#include "tapefixture.h"

#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/settingsids.h"
#include "editing/songedit.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/grafikctrlform.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/notegridundo.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "sequencer/arrangement/trackroll.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/line/lineeditor.h"
#include "shell/song/tapescorepanel.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/instruments/instrdef.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

using namespace seqtest;
using namespace gridtest;

namespace {

// Passes key presses to the tape view as the main window does: at the focus
// widget, and again when a press no widget took reaches the window itself.
class TWindowKeys : public QObject {
public:
    TWindowKeys(QWidget &window, TTapeView &view) : window_(window), view_(view) { qApp->installEventFilter(this); }
    ~TWindowKeys() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() != QEvent::KeyPress || !widget || widget->window() != &window_)
            return false;
        if (widget != &window_ && widget != QApplication::focusWidget())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        view_.ForwardKeyDown(key->key(), key->modifiers());
        return false;
    }

private:
    QWidget &window_;
    TTapeView &view_;
};

// The orchestral song in the tape view of a window, its fullest part in the
// piano roll and the fullest part of another track in the drum grid.
class NoteEditorEditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>("/nonexistent/noteeditoredits.cfd", SettingsFileVersion);
        tapetest::UnregisterPanels();
        RegisterNoteEditorPanel();
        song_ = tapetest::OpenScore("concerto_for_orchestra_1.mid");
        ASSERT_TRUE(song_);
        // The fullest part, and the fullest part of another track played as a drum kit.
        std::vector<std::pair<int, std::pair<int, TPart *>>> parts;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
            TTrackHeader *track = song_->Track(t);
            for (int i = 0; track && !track->IsUnused() && i < track->Parts->Count(); ++i)
                if (TPart *p = track->Parts->Part(i); p->Notes && track->MidiChannel != 9)
                    parts.push_back({p->Notes->Count(), {t, p}});
        }
        std::sort(parts.begin(), parts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        ASSERT_GE(parts.size(), 2u);
        melodyTrack_ = parts[0].second.first;
        melody_ = parts[0].second.second;
        for (const auto &entry : parts)
            if (entry.second.first != melodyTrack_) {
                drumTrack_ = entry.second.first;
                drums_ = entry.second.second;
                break;
            }
        ASSERT_TRUE(drums_);
        song_->Track(drumTrack_)->InstrDef = TInstrDef::CreateDrums();
        song_->Track(drumTrack_)->TrackType = 1;
        song_->UndoStore.Clear();
        host_ = std::make_unique<tapetest::THostLog>(*song_);
        window_ = std::make_unique<THost>(false, QSize(1250, 900));
        SplitOpen(song_->ViewState) = false;
        EventListOpen(song_->ViewState) = false;
        view_ = std::make_unique<TTapeView>(window_.get(), *host_, *song_);
        view_->resize(1250, 900);
        view_->show();
        view_->RestoreViewState(song_.get());
        keys_ = std::make_unique<TWindowKeys>(*window_, *view_);
    }
    void TearDown() override
    {
        keys_.reset();
        view_.reset();
        window_.reset();
        tapetest::UnregisterPanels();
        SettingsFile = std::move(saved_);
    }

    // The part opened in the note editor as the arrangement opens it.
    TMultiGridForm &OpenInEditor(TPart *part, int track)
    {
        song_->SelectedParts.ClearItems();
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            for (int i = 0; song_->Track(t) && i < song_->Track(t)->Parts->Count(); ++i)
                song_->Track(t)->Parts->Part(i)->Selected = false;
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(track, part));
        part->Selected = true;
        // The part view shows the selection, as when a click makes it.
        view_->Arrangement().UpdatePartSelection();
        view_->OpenPartInEditor(track, part);
        auto *editor = dynamic_cast<TEditorForm *>(view_->LowerPanel()->Widget());
        EXPECT_TRUE(editor && editor->GridForm());
        EXPECT_EQ(editor->GridForm()->CurrentPart(), part);
        return *editor->GridForm();
    }
    // A point near the start of each of the first notes of the grid that
    // start in its window, at most count of them, apart enough to click alone.
    std::vector<QPoint> VisibleNotes(TFirstGridWindow &grid, size_t count)
    {
        std::vector<QPoint> points;
        const int64_t partStart = grid.PartStartTick();
        for (const TNoteSpan &s : grid.Spans().All()) {
            if (points.size() == count)
                break;   // the first count are all that is asked for
            const TRect r = grid.NoteRect(partStart + s.Start, partStart + s.End, s.Key);
            const QPoint p(r.Left + 2, (r.Top + r.Bottom) / 2);
            const bool apart = std::none_of(points.begin(), points.end(), [&](const QPoint &q) {
                return q.y() == p.y() && std::abs(q.x() - p.x()) < 12;
            });
            if (r.Left >= 0 && r.Top >= 0 && r.Left + 8 < grid.width() && r.Bottom <= grid.height() &&
                r.Right - r.Left >= 5 && apart && points.size() < count)
                points.push_back(p);
        }
        return points;
    }
    // Delete as the user presses it: to the widget with the focus.
    void PressDelete()
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(focus, &release);
    }
    int Steps() const { return song_->UndoStore.UndoList().Count(); }

    std::unique_ptr<TConfigFile> saved_;
    std::unique_ptr<TTapeSong> song_;
    TPart *melody_ = nullptr, *drums_ = nullptr;
    int melodyTrack_ = -1, drumTrack_ = -1;
    std::unique_ptr<tapetest::THostLog> host_;
    std::unique_ptr<THost> window_;
    std::unique_ptr<TTapeView> view_;
    std::unique_ptr<TWindowKeys> keys_;
};

// The notes of a grid as text, the marked ones with a star.
std::string GridNotesText(TFirstGridWindow &grid)
{
    std::string text;
    for (const TNoteSpan &s : grid.Spans().All())
        text += std::to_string(s.Start) + ":" + std::to_string(s.Key) + (grid.IsMarked(s.Start, s.Key) ? "*" : "") +
                " ";
    return text;
}

}  // namespace

// ---- Delete ------------------------------------------------------------------------------

TEST_F(NoteEditorEditsTest, DeleteRemovesExactlyTheMarkedItemsAsOneStep)
{
    struct Case {
        const char *View;
        int Marked;   // notes, hits or parts marked by clicks (the later ones with Ctrl)
    };
    const Case cases[] = {{"piano roll", 1}, {"piano roll", 3}, {"drum grid", 1}, {"drum grid", 2},
                          {"part view", 1}, {"part view", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.View) + ", " + std::to_string(c.Marked) + " marked");
        const std::string view = c.View;
        song_->UndoStore.Clear();
        size_t itemsBefore = 0;
        std::function<size_t()> count;
        if (view == "part view") {
            TPartRoll &parts = *view_->Arrangement().PartView;
            std::vector<QPoint> points;
            for (int t = 1; t <= TTapeSong::TrackCount && points.size() < size_t(c.Marked); ++t)
                for (int i = 0; i < song_->Track(t)->Parts->Count() && points.size() < size_t(c.Marked); ++i) {
                    const TRect box = parts.PartBox(*song_->Track(t)->Parts->Part(i), t);
                    if (box.Left >= 0 && box.Top >= 0 && box.Left + 10 < parts.width() && box.Bottom < parts.height() &&
                        box.Right - box.Left > 10)
                        points.push_back({box.Left + 4, (box.Top + box.Bottom) / 2});
                }
            ASSERT_EQ(points.size(), size_t(c.Marked));
            count = [&] {
                size_t n = 0;
                for (int t = 1; t <= TTapeSong::TrackCount; ++t)
                    n += size_t(song_->Track(t)->Parts->Count());
                return n;
            };
            for (size_t i = 0; i < points.size(); ++i) {
                const Qt::KeyboardModifiers m = i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier;
                Press(parts, points[i], Qt::LeftButton, m);
                Release(parts, points[i], Qt::LeftButton, m);
            }
            itemsBefore = count();
        } else {
            TMultiGridForm &form = view == "piano roll" ? OpenInEditor(melody_, melodyTrack_)
                                                        : OpenInEditor(drums_, drumTrack_);
            TFirstGridWindow &grid = form.VisibleGrid();
            // Close enough to click single notes.
            if (view == "piano roll")
                grid.SetZoom(4.0);
            // The row of each key the grid shows.
            std::map<int, int32_t> rowOf;
            if (view == "drum grid") {
                for (int32_t row = 0; row < 128; ++row)
                    if (const int key = static_cast<TDrumGrid &>(grid).DrumKeyOfRow(row); key >= 0)
                        rowOf[key] = row;
            } else {
                for (int key = 0; key < 128; ++key)
                    rowOf[key] = 127 - key;
            }
            // A place where notes show close together: scrolled to each note in turn.
            std::vector<QPoint> points;
            const std::vector<TNoteSpan> &all = grid.Spans().All();
            for (size_t i = 0; i < all.size() && points.size() < size_t(c.Marked); ++i) {
                if (!rowOf.count(all[i].Key))
                    continue;
                int32_t bar = 0, barStart = 0;
                song_->TaktArtList.TickToBar(grid.PartStartTick() + all[i].Start, bar, barStart);
                form.ScrollToBar(bar - 1);
                form.ScrollToRow(std::max(0, rowOf[all[i].Key] - 1));
                points = VisibleNotes(grid, size_t(c.Marked));
            }
            ASSERT_EQ(points.size(), size_t(c.Marked));
            // A click marks a note; in the drum grid it deletes the hit, Ctrl marks it.
            grid.UnmarkAll(false);
            for (int i = 0; i < c.Marked; ++i) {
                const Qt::KeyboardModifiers m =
                    i == 0 && view == "piano roll" ? Qt::KeyboardModifiers() : Qt::ControlModifier;
                Press(grid, points[size_t(i)], Qt::LeftButton, m);
                Release(grid, points[size_t(i)], Qt::LeftButton, m);
            }
            ASSERT_EQ(grid.MarkedNotes().size(), size_t(c.Marked)) << GridNotesText(grid);
            count = [&grid] { return grid.Spans().All().size(); };
            itemsBefore = count();
        }
        const std::string before = tapetest::SongText(*song_);
        PressDelete();
        EXPECT_EQ(count(), itemsBefore - size_t(c.Marked));
        EXPECT_EQ(Steps(), 1);
        view_->UndoRedo(true);
        EXPECT_EQ(tapetest::FirstDifference(tapetest::SongText(*song_), before), "no difference");
        // The undo's change report shows the items again.
        EXPECT_EQ(count(), itemsBefore);
    }
}

// ---- Drawing and dragging on the grids ----------------------------------------------------

namespace {

// The piano roll of the fullest part at 16 ticks a pixel from bar 11
// (tick 14400 at 480 per quarter, 3/4), key 30 in its sixth row; no note
// of keys 26 to 34 near, so drawn and moved notes meet none.
class PianoRollGridTest : public NoteEditorEditsTest {
protected:
    void SetUp() override
    {
        NoteEditorEditsTest::SetUp();
        ASSERT_EQ(song_->ppQTickerRes, 480);
        form_ = &OpenInEditor(melody_, melodyTrack_);
        grid_ = &form_->VisibleGrid();
        grid_->SetZoom(16.0);
        form_->ScrollToBar(10);
        form_->ScrollToRow(127 - Key - 5);
        ASSERT_EQ(grid_->StartTick, 14400);
        for (const TNoteSpan &s : grid_->Spans().All())
            ASSERT_FALSE(s.Key >= Key - 4 && s.Key <= Key + 4 && s.End > 12000 && s.Start < 24000);
        song_->UndoStore.Clear();
    }
    // The grid buttons clicked: 1 off, 2 quarter, 3 eighth, 4 eighth
    // triplet, 5 sixteenth, 6 sixteenth triplet, 7 thirty-second, 8 its triplet.
    void SetGrids(int start, int end)
    {
        for (auto [buttons, index] : {std::pair{&form_->QuantiseAnfangBttn, start}, {&form_->QuantiseLengthBttn, end}}) {
            QWidget &button = *(*buttons)[size_t(index - 1)];
            const QPoint centre(button.width() / 2, button.height() / 2);
            Press(button, centre);
            Release(button, centre);
        }
        ASSERT_EQ(form_->QuantiseStart(), start);
        ASSERT_EQ(form_->QuantiseEnd(), end);
    }
    int Y(int key) const { return (127 - key - grid_->TopRow) * grid_->RowHeight + grid_->RowHeight / 2; }
    void Drag(QPoint from, QPoint to)
    {
        Press(*grid_, from);
        Move(*grid_, to);
        Release(*grid_, to);
    }
    // The notes of keys near the key as "start+length:key", as the part holds them.
    std::string Placed() const
    {
        std::string text;
        for (const TNoteSpan &s : grid_->Spans().All())
            if (s.Key >= Key - 4 && s.Key <= Key + 4 && s.End > 12000 && s.Start < 24000)
                text += (text.empty() ? "" : " ") + std::to_string(s.Start) + "+" + std::to_string(s.End - s.Start) +
                        ":" + std::to_string(s.Key);
        return text;
    }

    static constexpr int Key = 30;
    TMultiGridForm *form_ = nullptr;
    TFirstGridWindow *grid_ = nullptr;
};

}  // namespace

// Starts to the nearest line of the note-start grid, counted from the bar;
// ends to the note-end grid less a sixty-fourth (30 ticks); an end grid that
// is off keeps the drawn length, and with both off the note lies as drawn.
TEST_F(PianoRollGridTest, DrawnNotesSnapToTheGrids)
{
    struct Case {
        int Start, End;   // grid buttons
        int FromX, ToX;
        const char *Placed;
    };
    const Case cases[] = {
        {1, 1, 61, 101, "15376+640:30"},  {1, 1, 70, 130, "15520+960:30"},
        {5, 5, 61, 101, "15360+570:30"},  {5, 5, 70, 130, "15480+930:30"},
        {3, 1, 61, 101, "15360+640:30"},  {3, 1, 70, 130, "15600+960:30"},
        {6, 6, 61, 101, "15360+610:30"},  {6, 6, 70, 130, "15520+930:30"},
        {2, 3, 61, 101, "15360+690:30"},  {2, 3, 70, 130, "15360+1170:30"},
        {7, 7, 61, 101, "15360+630:30"},  {7, 7, 70, 130, "15540+930:30"},
        // A drawn note shorter than the end grid is one grid long.
        {5, 5, 61, 64, "15360+90:30"},
    };
    // Every case undoes to the same song.
    const std::string before = tapetest::SongText(*song_);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.Start) + "/" + std::to_string(c.End) + " from " + std::to_string(c.FromX));
        SetGrids(c.Start, c.End);
        Drag({c.FromX, Y(Key)}, {c.ToX, Y(Key)});
        EXPECT_EQ(Placed(), c.Placed);
        EXPECT_EQ(Steps(), 1);
        view_->UndoRedo(true);
        EXPECT_EQ(tapetest::FirstDifference(tapetest::SongText(*song_), before), "no difference");
        grid_->NotesChanged();
        song_->UndoStore.Clear();
    }
}

// A note drawn from 15360 to 15600 on key 30, unmarked, then dragged from
// its inside: the drag marks it and moves it in one gesture. A drag that is
// mostly vertical keeps the time (and the length); other drags snap the
// moved note to the grids as drawn notes do.
TEST_F(PianoRollGridTest, AnUnmarkedNoteDraggedIsMarkedAndMovedKeepingItsTimeOnVerticalDrags)
{
    struct Case {
        const char *Name;
        int Start, End;   // grid buttons
        int Dx, Dy;       // pixels; a row is 8
        const char *Placed;
    };
    const Case cases[] = {
        {"a row down with a pixel of wobble", 5, 5, 1, 8, "15360+240:29"},
        {"a row up with three pixels of wobble, no grid", 1, 1, -3, -8, "15360+240:31"},
        {"two rows down with four pixels of wobble", 3, 3, 4, 17, "15360+240:28"},
        {"ten pixels right on sixteenths", 5, 5, 10, 0, "15480+210:30"},
        {"ten pixels right without grid", 1, 1, 10, 0, "15520+240:30"},
        {"five pixels right on eighths stays", 3, 1, 5, 0, "15360+240:30"},
        {"twelve pixels right on eighths", 3, 1, 12, 0, "15600+240:30"},
        {"five pixels sideways, past the dead zone, and a row down", 5, 1, 5, 8, "15480+240:29"},
        {"twenty pixels right and a row down", 5, 1, 20, 8, "15720+240:29"},
    };
    // Every case starts from the same drawn note and undoes to it.
    std::string before;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        SetGrids(1, 1);
        Drag({60, Y(Key)}, {75, Y(Key)});
        ASSERT_EQ(Placed(), "15360+240:30");
        grid_->UnmarkAll(false);
        SetGrids(c.Start, c.End);
        if (before.empty())
            before = tapetest::SongText(*song_);
        const QPoint from(64, Y(Key)), to = from + QPoint(c.Dx, c.Dy);
        const std::string placed = c.Placed;
        Press(*grid_, from);
        Move(*grid_, to);
        // The ghost shows where the note lands.
        ASSERT_TRUE(grid_->HasOverlay(TOverlayKind::DragFeedback));
        for (const TOverlayItem &item : grid_->Overlay())
            if (item.Kind == TOverlayKind::DragFeedback)
                EXPECT_EQ(item.Rects.front().Left, grid_->ColumnOf(std::stoi(placed)));
        Release(*grid_, to);
        EXPECT_EQ(Placed(), c.Placed);
        // The moved note is the one marked.
        EXPECT_EQ(KgMarks(*grid_), placed.substr(0, placed.find('+')) + placed.substr(placed.find(':')));
        EXPECT_EQ(Steps(), 2);
        view_->UndoRedo(true);
        EXPECT_EQ(tapetest::FirstDifference(tapetest::SongText(*song_), before), "no difference");
        view_->UndoRedo(true);   // the drawn note
        grid_->NotesChanged();
        song_->UndoStore.Clear();
    }
}

// ---- The editor follows the arrangement ---------------------------------------------------

namespace {

// A click on the first note the grid shows once scrolled to it.
void ClickFirstNote(TMultiGridForm &form, TTapeSong &song,
                    const std::function<std::vector<QPoint>(TFirstGridWindow &)> &visible)
{
    TFirstGridWindow &grid = form.VisibleGrid();
    grid.UnmarkAll(false);
    int32_t tried = -1;   // a bar scrolled to that showed no note shows none again
    for (const TNoteSpan &s : grid.Spans().All()) {
        int32_t bar = 0, barStart = 0;
        song.TaktArtList.TickToBar(grid.PartStartTick() + s.Start, bar, barStart);
        if (bar == tried)
            continue;
        tried = bar;
        form.ScrollToBar(bar - 1);
        if (const std::vector<QPoint> points = visible(grid); !points.empty()) {
            // In the drum grid a plain click deletes a hit; Ctrl marks it.
            const Qt::KeyboardModifiers m = dynamic_cast<TDrumGrid *>(&grid) ? Qt::ControlModifier : Qt::NoModifier;
            Press(grid, points.front(), Qt::LeftButton, m);
            Release(grid, points.front(), Qt::LeftButton, m);
            return;
        }
    }
}

// The centres of the note heads a staff of the line shows, left to right.
std::vector<QPoint> LineNoteHeads(TLineEditor &line, int staff)
{
    TRecording_Canvas recording;
    line.PaintView(recording, 1);
    std::vector<QPoint> points;
    for (const TRecordedOperation &op : recording.Operations()) {
        if (op.Item.Kind != pkNote || !op.Item.Object || op.Item.Staff != staff ||
            op.Box.Top < TLineEditor::RulerHeight || op.Box.Right - op.Box.Left < 3)
            continue;
        const QPoint centre((op.Box.Left + op.Box.Right) / 2, (op.Box.Top + op.Box.Bottom) / 2);
        if (line.ObjectAt(centre) && line.ObjectAt(centre)->Object == op.Item.Object)
            points.push_back(centre);
    }
    std::sort(points.begin(), points.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    return points;
}

}  // namespace

TEST_F(NoteEditorEditsTest, AnEditInOneViewShowsInTheOthersAfterCommitUndoAndRedo)
{
    // Each case: the views opened, the edit one of them makes, and the other
    // view whose picture must follow the change reports of the edit, its
    // undo and its redo.
    struct Case {
        const char *Name;
        std::function<void()> Open;
        std::function<void()> Edit;
        // What the other view shows: its recorded picture.
        std::function<std::string()> Other;
    };
    const auto visible = [this](TFirstGridWindow &grid) { return VisibleNotes(grid, 1); };
    // What a window paints afresh, and what it shows from its kept picture.
    const auto seen = [](TFirstWindow &w) {
        // The contents, not where the focus mark happens to be.
        const bool focused = w.hasFocus();
        if (focused)
            w.clearFocus();
        const QImage image = Grab(w, 1.0);
        if (focused)
            w.setFocus();
        return KgRecorded(w) + std::string(reinterpret_cast<const char *>(image.constBits()), size_t(image.sizeInBytes()));
    };
    const auto partView = [this, seen] { return seen(*view_->Arrangement().PartView); };
    // The score panel's line editor (a child of the panel's holder).
    const auto lineEditor = [this]() -> TLineEditor * {
        for (QObject *child : view_->LowerPanel()->Widget()->children())
            if (auto *line = dynamic_cast<TLineEditor *>(child))
                return line;
        return nullptr;
    };
    const auto scoreLine = [lineEditor] {
        TLineEditor *line = lineEditor();
        const QImage image = line ? Grab(*line, 1.0) : QImage();
        return std::string(reinterpret_cast<const char *>(image.constBits()), size_t(image.sizeInBytes()));
    };
    // The score panel below, its line at the melody part's first bar.
    const auto openScore = [this] {
        RegisterTapeScorePanel();
        view_->Arrangement().SetTopTrack(melodyTrack_ - 1);
        view_->ShowSplitView(skScore);
        ASSERT_TRUE(view_->LowerPanel() && view_->LowerPanel()->Number() == tpScore);
        view_->ShowBarInScore(song_->TaktArtList.BarAtTick(melody_->PartStart) - 1);
    };
    // The grid the note editor shows (the piano roll or the drum grid).
    const auto editorGrid = [this]() -> TFirstGridWindow & {
        return static_cast<TEditorForm *>(view_->LowerPanel()->Widget())->GridForm()->VisibleGrid();
    };
    const auto openAt = [this, visible](TPart *part, int track) {
        view_->Arrangement().SetTopTrack(track - 1);
        TMultiGridForm &form = OpenInEditor(part, track);
        ClickFirstNote(form, *song_, visible);
        ASSERT_EQ(form.VisibleGrid().MarkedNotes().size(), 1u);
    };
    // The melody part in the part view; selecting it selects its track,
    // which the record track follows, so it is clicked before the edit.
    const auto partAt = [this] {
        const TRect box = view_->Arrangement().PartView->PartBox(*melody_, melodyTrack_);
        return QPoint(std::max(0, box.Left) + 4, (box.Top + box.Bottom) / 2);
    };
    const auto movePart = [this, partAt] {
        TPartRoll &parts = *view_->Arrangement().PartView;
        const int bar = song_->TaktArtList.BarToTick(2) - song_->TaktArtList.BarToTick(1);
        const QPoint at = partAt(), to = at + QPoint(int(std::lround(2 * bar / parts.TicksPerPixel)), 0);
        Press(parts, at);
        Move(parts, to);
        Release(parts, to);
    };
    // A track with parts whose row is followed by an unused one: its name
    // is dragged there in the track column, with both rows in view.
    const auto lastUsedTrack = [this] {
        for (int t = TTapeSong::TrackCount - 1; t >= 1; --t)
            if (song_->Track(t)->Parts->Count() > 0 && song_->Track(t + 1)->IsUnused() &&
                song_->Track(t + 1)->Parts->Count() == 0)
                return t;
        return -1;
    };
    const auto showLastUsedTrack = [this, lastUsedTrack] {
        ASSERT_GT(lastUsedTrack(), 1);
        view_->Arrangement().SetTopTrack(lastUsedTrack() - 1);
    };
    const auto moveTrackDown = [this, lastUsedTrack] {
        TTrackRoll &column = *view_->Arrangement().TrackColumn;
        const int track = lastUsedTrack();
        const auto rowAt = [&column](int t) { return (t - column.TopRow) * column.RowHeight + column.RowHeight / 2; };
        ASSERT_GE(rowAt(track), 0);
        ASSERT_LT(rowAt(track + 1), column.height());
        // Six pixels make the press a drag; the moves after it carry the track.
        Press(column, {40, rowAt(track)});
        Move(column, {40, rowAt(track) + 6});
        Move(column, {40, rowAt(track + 1)});
        Move(column, {40, rowAt(track + 1) + 1});
        Release(column, {40, rowAt(track + 1) + 1});
        ASSERT_TRUE(song_->Track(track)->IsUnused());
    };
    // The melody's first note head in the score panel's line, its staff on top.
    QPoint scoreNote;
    const auto showScoreNote = [this, lineEditor, &scoreNote] {
        TLineEditor *line = lineEditor();
        ASSERT_NE(line, nullptr);
        const std::vector<TLineStaffRow> &rows = line->Rows();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [this](const TLineStaffRow &r) { return r.Track == melodyTrack_; });
        ASSERT_NE(row, rows.end());
        const int staff = int(row - rows.begin());
        line->SetFirstStaff(staff);
        line->SetWorkMode(swm_SelectMode);
        QCoreApplication::processEvents();
        const std::vector<QPoint> heads = LineNoteHeads(*line, staff);
        ASSERT_FALSE(heads.empty());
        scoreNote = heads.front();
        // Marked by a click: a press on it then drags it.
        Press(*line, scoreNote);
        Release(*line, scoreNote);
        ASSERT_EQ(line->Selection().Count(), 1);
    };
    const Case cases[] = {
        {"a note deleted in the piano roll, in the part view", [&] { openAt(melody_, melodyTrack_); },
         [&] { PressDelete(); }, partView},
        {"the hits deleted in the drum grid, in the part view",
         [&] {
             openAt(drums_, drumTrack_);
             editorGrid().MarkAllNotes();
         },
         [&] { PressDelete(); }, partView},
        {"controller 7 drawn in the controller lane, in the part view",
         [&] {
             view_->Arrangement().SetTopTrack(melodyTrack_ - 1);
             OpenInEditor(melody_, melodyTrack_);
             auto &editor = *static_cast<TEditorForm *>(view_->LowerPanel()->Widget());
             editor.OpenCtrlForm();
             ASSERT_NE(editor.CtrlForm(), nullptr);
             SetSeqIntSetting(sidCtrlNumber, 7);
             editor.CtrlForm()->CtrlBttnClick();
         },
         [&] {
             TCtrlRoll &lane = static_cast<TEditorForm *>(view_->LowerPanel()->Widget())->CtrlForm()->Lane();
             const int y = lane.height() / 4;
             Press(lane, {20, y});
             for (int x = 40; x <= 200; x += 20)
                 Move(lane, {x, y + x / 10});
             Release(lane, {200, y + 20});
         },
         partView},
        {"a part moved in the part view, in the piano roll",
         [&] {
             view_->Arrangement().SetTopTrack(melodyTrack_ - 1);
             OpenInEditor(melody_, melodyTrack_);
             Press(*view_->Arrangement().PartView, partAt());
             Release(*view_->Arrangement().PartView, partAt());
         },
         movePart, [&] { return seen(editorGrid()); }},
        {"a part moved in the part view, in the score panel",
         [&] {
             openScore();
             Press(*view_->Arrangement().PartView, partAt());
             Release(*view_->Arrangement().PartView, partAt());
         },
         movePart, scoreLine},
        {"a track moved in the track column, in the part view", showLastUsedTrack, moveTrackDown, partView},
        {"a note dragged an octave up in the score panel, in the part view",
         [&] {
             openScore();
             showScoreNote();
         },
         [&] {
             TLineEditor &line = *lineEditor();
             // Seven steps up: the part view draws six neighbouring keys on one height.
             const QPoint to = scoreNote - QPoint(0, int(std::lround(70 * line.Zoom())));
             Press(line, scoreNote);
             for (int k = 1; k <= 3; ++k)
                 Move(line, scoreNote + (to - scoreNote) * k / 3);
             Release(line, to);
         },
         partView},
    };
    // What the user sees: the views after the event loop has delivered the
    // moves, resizes and paints a command left pending.
    const auto settled = [](const Case &c) {
        QCoreApplication::processEvents();
        return c.Other();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Open();
        song_->UndoStore.Clear();
        const std::string songBefore = tapetest::SongText(*song_);
        const std::string before = settled(c);
        c.Edit();
        ASSERT_EQ(Steps(), 1);
        const std::string songAfter = tapetest::SongText(*song_);
        ASSERT_NE(tapetest::FirstDifference(songAfter, songBefore), "no difference");
        const std::string after = settled(c);
        EXPECT_TRUE(after != before) << "the other view did not follow the edit";
        view_->UndoRedo(true);
        ASSERT_EQ(tapetest::FirstDifference(tapetest::SongText(*song_), songBefore), "no difference");
        EXPECT_TRUE(settled(c) == before) << "the other view did not follow the undo";
        view_->UndoRedo(false);
        ASSERT_EQ(tapetest::FirstDifference(tapetest::SongText(*song_), songAfter), "no difference");
        EXPECT_TRUE(settled(c) == after) << "the other view did not follow the redo";
        view_->UndoRedo(true);
    }
}

TEST_F(NoteEditorEditsTest, TheVelocityLaneShowsANoteInsertedAsItPaintsAfresh)
{
    view_->Arrangement().SetTopTrack(melodyTrack_ - 1);
    TMultiGridForm &form = OpenInEditor(melody_, melodyTrack_);
    auto &editor = *static_cast<TEditorForm *>(view_->LowerPanel()->Widget());
    editor.OpenCtrlForm();
    ASSERT_NE(editor.CtrlForm(), nullptr);
    TCtrlRoll &lane = editor.CtrlForm()->Lane();
    ASSERT_EQ(lane.Lane(), TLaneKind::Velocity);
    TNoteList notes;
    form.GetPartNotes(notes);
    ASSERT_FALSE(notes.empty());
    // As loud as can be, on the first note's tick and a key the part never plays.
    TNoteList inserted;
    inserted.push_back(TNoteMsg::CreateCopy(*notes.front()));
    inserted.front()->Velocity = 127;
    for (uint8_t key = 108; key > 21 && inserted.front()->Key == notes.front()->Key; --key)
        if (std::none_of(notes.begin(), notes.end(), [key](const auto &n) { return n->Key == key; }))
            inserted.front()->Key = key;
    ASSERT_NE(inserted.front()->Key, notes.front()->Key);
    QCoreApplication::processEvents();
    const QImage before = Grab(lane, 1.0);
    TSongEdit(*song_, ReplacePartNotes(*song_, melodyTrack_, *melody_, inserted, {})).Commit();
    QCoreApplication::processEvents();
    const QImage shown = Grab(lane, 1.0);
    EXPECT_FALSE(shown == before) << "the lane did not follow the edit";
    lane.NotesChanged();
    EXPECT_TRUE(Grab(lane, 1.0) == shown);
}

TEST_F(NoteEditorEditsTest, EscapeDuringANoteDragInThePianoRollAbandonsIt)
{
    TMultiGridForm &form = OpenInEditor(melody_, melodyTrack_);
    const auto visible = [this](TFirstGridWindow &grid) { return VisibleNotes(grid, 1); };
    ClickFirstNote(form, *song_, visible);
    TFirstGridWindow &grid = form.VisibleGrid();
    const std::vector<QPoint> points = visible(grid);
    ASSERT_FALSE(points.empty());
    song_->UndoStore.Clear();
    const std::string before = tapetest::SongText(*song_);
    const QPoint from = points.front(), to = from + QPoint(40, 16);
    grid.setFocus();
    Press(grid, from);
    Move(grid, to);
    ASSERT_TRUE(grid.HasOverlay(TOverlayKind::DragFeedback));
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_FALSE(grid.HasOverlay(TOverlayKind::DragFeedback));
    Release(grid, to);
    EXPECT_EQ(tapetest::FirstDifference(tapetest::SongText(*song_), before), "no difference");
    EXPECT_EQ(Steps(), 0);
}


TEST_F(NoteEditorEditsTest, APartMovedInThePartViewShowsAtOnceInTheEditor)
{
    TFirstGridWindow &grid = OpenInEditor(melody_, melodyTrack_).VisibleGrid();
    TPartRoll &parts = *view_->Arrangement().PartView;
    view_->Arrangement().SetTopTrack(melodyTrack_ - 1);
    const int32_t start = melody_->PartStart;
    const TRect box = parts.PartBox(*melody_, melodyTrack_);
    const QPoint at(std::max(0, box.Left) + 4, (box.Top + box.Bottom) / 2);
    const int bar = song_->TaktArtList.BarToTick(2) - song_->TaktArtList.BarToTick(1);
    Press(parts, at);
    Release(parts, at);
    const QPoint to = at + QPoint(int(std::lround(2 * bar / parts.TicksPerPixel)), 0);
    Press(parts, at);
    Move(parts, to);
    Release(parts, to);
    ASSERT_GT(melody_->PartStart, start);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(grid.PartStartTick(), melody_->PartStart);
    // What the editor shows is what it paints afresh.
    const QImage shown = Grab(grid, 1.0);
    grid.NotesChanged();
    EXPECT_TRUE(Grab(grid, 1.0) == shown);
}
