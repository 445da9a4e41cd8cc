// The line editor and its staff column on real songs opened through the MIDI
// import: the line scrolled bar by bar and following the play position, the
// zoom steps and the stored zoom, the ruler marks, the pointer by QTest, note
// input undone byte for byte, the column's boundary drags and clicks, and the
// song's saved forms untouched by everything the view does.
#include "editorfixture.h"
#include "mousefixture.h"

#include "desktoppalettes.h"

#include "document/files/songfile.h"
#include "document/arrangement.h"
#include "document/markedlist.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "engine/scoreline.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/line/staffcolumn.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/midimsg.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/maps/timesigmap.h"
#include "support/facingink.h"
#include "support/golden.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <climits>
#include <functional>

#include "song/instrtestutil.h"   // after the song headers: Qt's "slots" macro
#include "support/recordingplayer.h"

namespace {

using editortest::TRecordingHost;

// The editor's host with the library entered notes sound through.
class TSoundingHost : public TRecordingHost {
public:
    using TRecordingHost::TRecordingHost;
    const TInstrLib *AuditionLibrary() const override { return Library; }
    const TInstrLib *Library = nullptr;
};

class TLineHost : public TLineEditorHost {
public:
    void PositionChanged(int32_t tick) override { Calls.push_back("position " + std::to_string(tick)); }
    void PositionToSequencer(int32_t tick) override { Calls.push_back("sequencer " + std::to_string(tick)); }
    void StaffSelected(int32_t track, int index) override
    {
        Calls.push_back("staff " + std::to_string(track) + " " + std::to_string(index));
    }
    void ShowEditorPopup(QPoint) override { Calls.push_back("editor-popup"); }
    void ShowBarPopup(QPoint) override { Calls.push_back("bar-popup"); }
    std::string Last() const { return Calls.empty() ? std::string() : Calls.back(); }
    std::vector<std::string> Calls;
};

// A settings store of the test's own, put back at the end.
struct TOwnSettings {
    TOwnSettings() : saved(std::move(SettingsFile))
    {
        SettingsFile = std::make_unique<TConfigFile>("/nonexistent/lineeditor.cfd", SettingsFileVersion);
    }
    ~TOwnSettings() { SettingsFile = std::move(saved); }
    std::unique_ptr<TConfigFile> saved;
};

// A shown window with a line editor and its staff column under the ruler.
struct TLineWindow {
    static constexpr int ColumnWidth = 40;
    TLineWindow(TTapeSong *song, int arrangement, QSize size = QSize(900, 400), bool dark = false)
        : Host(song), Song(song)
    {
        editortest::UseMusicFonts();
        Window.setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        Window.resize(size);
        Column = new TScoreTrackRoll(&Window);
        Column->setGeometry(0, TLineEditor::RulerHeight, ColumnWidth, size.height() - TLineEditor::RulerHeight);
        Editor = new TLineEditor(&Window, Host, &Line);
        Editor->setGeometry(ColumnWidth, 0, size.width() - ColumnWidth, size.height());
        Column->OnSpacing = [this](std::unique_ptr<TUndoBasisObject> record) { TSongEdit(*Song, std::move(record)).Commit(); };
        Column->OnRelayout = [this] { Relayout(); };
        Window.show();
        Editor->SetSong(song, arrangement, 0);
        Column->SetLine(song, &Editor->Rows(), arrangement, 0);
    }
    void Relayout()
    {
        Editor->RefreshLine();
        Column->SetLine(Editor->LineSong(), &Editor->Rows(), Editor->UseWorkingScore() ? -1 : Editor->CurrentArrangement(),
                        Editor->FirstStaff());
    }
    TSoundingHost Host;
    TLineHost Line;
    TTapeSong *Song;
    QWidget Window;
    TScoreTrackRoll *Column;
    TLineEditor *Editor;
};

// Pointer events with the buttons held, as a drag sends them.
void LineMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
    QCoreApplication::sendEvent(w, &event);
}

void DragColumn(TScoreTrackRoll *column, int32_t y, int32_t travel)
{
    LineMouse(column, QEvent::MouseButtonPress, QPoint(10, y), Qt::LeftButton);
    LineMouse(column, QEvent::MouseMove, QPoint(10, y + travel / 2), Qt::LeftButton);
    LineMouse(column, QEvent::MouseMove, QPoint(10, y + travel), Qt::LeftButton);
    EXPECT_EQ(column->DragLineY(), y + travel);
    LineMouse(column, QEvent::MouseButtonRelease, QPoint(10, y + travel), Qt::NoButton);
}

// The bytes a binary save of the song writes, made in memory.
std::string SongBinary(TTapeSong &song)
{
    TMemoryStream bytes;
    ValueWriter writer(bytes, TFileFormat::Of(4));
    TFileHeader(SongFileKind, 4).WriteTo(writer);
    WriteBinary(song, writer);
    writer.Flush();
    return std::string(bytes.Bytes().begin(), bytes.Bytes().end());
}

// The song saved to a binary file, and the file's bytes.
std::string SavedSongBinary(TTapeSong &song)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("line.tsb").toStdString();
    SaveSongBinary(path, song);
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

// The song as the score view opens it: its default arrangement built.
std::unique_ptr<TTapeSong> ScoreSong(const std::string &name)
{
    auto song = editortest::ImportSong(name);
    song->EnsureScoreData();
    song->UndoStore.Clear();
    return song;
}

// Whether the part holds a note of the key (any key: -1) at the song tick with the length.
bool HasNote(const TPart &part, int32_t tick, int key, int32_t length)
{
    std::vector<std::unique_ptr<TNoteMsg>> notes;
    part.NotesInRange(tick - part.PartStart, part.PartEnd - part.PartStart + 1, notes);
    for (const auto &note : notes)
        if (note->StartTick == tick - part.PartStart && note->Length == length && (key < 0 || note->Key == key))
            return true;
    return false;
}

// The line's view point of a tick on a staff's middle line.
QPoint PointOf(TLineEditor &e, int staff, int32_t tick, int32_t belowTopLine = 20)
{
    const TLineStaffRow &row = e.Rows()[size_t(staff)];
    const int32_t x = 1 + int32_t(e.Line()->TickToX(tick) * e.Zoom());
    return QPoint(x, e.RowTopPixels(staff) + int32_t((row.First + belowTopLine) * e.Zoom()));
}


// The centres of what the line paints of the kind on the staff row, left to right (view pixels).
std::vector<QPoint> InkOnRow(TLineEditor &e, uint8_t kind, int staff)
{
    TRecording_Canvas recording;
    e.PaintView(recording, 1);
    std::vector<QPoint> points;
    for (const TRecordedOperation &op : recording.Operations()) {
        if (op.Item.Kind != kind || !op.Item.Object || op.Item.Staff != staff || op.Box.Top < TLineEditor::RulerHeight ||
            op.Box.Right - op.Box.Left < 3)
            continue;
        const QPoint centre((op.Box.Left + op.Box.Right) / 2, (op.Box.Top + op.Box.Bottom) / 2);
        if (e.ObjectAt(centre) && e.ObjectAt(centre)->Object == op.Item.Object &&
            std::none_of(points.begin(), points.end(), [&](QPoint p) { return p == centre; }))
            points.push_back(centre);
    }
    std::sort(points.begin(), points.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    return points;
}

// A point of bar space above the staff at the tick: nothing painted there.
QPoint SpaceAbove(TLineEditor &e, int staff, int32_t tick)
{
    for (int32_t dy : {-25, -15, -35, -45, -55})
        if (const QPoint p = PointOf(e, staff, tick, dy) + QPoint(4, 0); e.ItemsAt(p).empty() && e.LocateAt(p))
            return p;
    return {-1, -1};
}

void LineDrag(TLineEditor &e, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mousePress(&e, Qt::LeftButton, modifiers, from);
    for (int k = 1; k <= 4; ++k) {
        const QPoint at = from + (to - from) * k / 4;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), e.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(&e, &move);
    }
    QTest::mouseRelease(&e, Qt::LeftButton, modifiers, to);
}

bool NothingRecorded(TTapeSong &song, const std::string &saved)
{
    return editortest::SongText(song) == saved && song.UndoStore.UndoList().Count() == 0;
}
}  // namespace

TEST(LineEditor, LeavesTheSavedSongAlone)
{
    TOwnSettings settings;
    // The fonts are there before the first layout, as in the program: the
    // page layout measures glyph outlines, and a face asked for before it is
    // registered would be measured in a stand-in face.
    editortest::UseMusicFonts();
    for (const char *name : {"bach_846.mid", "concerto_for_orchestra_1.mid"}) {
        auto song = ScoreSong(name);
        // The page editor's pages of the first arrangement, its saved forms
        // written twice more, and three arrangements: of the short song (the
        // orchestral song takes long to lay out whole and to write).
        const bool pages = std::string(name) == "bach_846.mid";
        // Three arrangements, the later ones shorter copies of the first.
        for (int i = 1; pages && i <= 2; ++i) {
            auto score = TScoreData::CreateCopy(*song->GetScoreData(0));
            score->FieldList->SetSingleRange(i, 4);
            song->ArrangeList.Add(std::make_unique<TRegisterObject>("Part " + std::to_string(i), std::move(score), rkScore));
        }
        const std::string text = editortest::SongText(*song), binary = SongBinary(*song);
        const auto pageSummary = [&] {
            if (!pages)
                return std::string();
            TRecordingHost host(song.get());
            editortest::TEditorWindow window(host);
            window.Editor().SetSong(song.get(), 0);
            window.Editor().LayOutAll();
            return window.Editor().Pages()->Summary();
        };
        const std::string summary = pageSummary();
        {
            TLineWindow w(song.get(), pages ? 1 : 0);
            TLineEditor &e = *w.Editor;
            ASSERT_TRUE(e.Active()) << name;
            e.SetFirstBar(2);
            e.ZoomIn();
            e.ZoomOut();
            e.resize(e.width() - 150, e.height());
            e.SetPlayPosition(song->TaktArtList.BarToTick(3) + 7, true);
            e.SetSong(song.get(), -1, 0);
            EXPECT_TRUE(e.UseWorkingScore());
            e.SetFirstBar(5);
            // Saved while the view is open.
            if (pages)
                EXPECT_EQ(SavedSongBinary(*song), binary) << name;
            e.SetSong(song.get(), pages ? 2 : 0, 0);
            e.SetFirstBar(1);
            // A number past the list shows arrangement 0 and names it.
            e.SetSong(song.get(), 7, 0);
            EXPECT_EQ(e.CurrentArrangement(), 0);
            EXPECT_FALSE(e.UseWorkingScore());
            e.ReleaseLineData();
        }
        EXPECT_EQ(editortest::SongText(*song), text) << name;
        EXPECT_EQ(SongBinary(*song), binary) << name;
        EXPECT_EQ(pageSummary(), summary) << name;
    }
}

TEST(LineEditor, ScrollsBarByBarAndFollowsThePlayPosition)
{
    TOwnSettings settings;
    auto song = ScoreSong("concerto_for_orchestra_1.mid");
    TLineWindow w(song.get(), 0);
    TLineEditor &e = *w.Editor;
    ASSERT_TRUE(e.Active());
    EXPECT_GT(e.StaffCount(), 10);
    TTaktArtListe &map = song->TaktArtList;
    for (int32_t bar = 0; bar < 6; ++bar) {
        e.SetFirstBar(bar);
        EXPECT_EQ(e.FirstBar(), bar + 1);
        EXPECT_EQ(e.LineStartTick(), map.BarToTick(bar + 1));
        EXPECT_GT(e.EndBar(), e.FirstBar() + 1);
        EXPECT_EQ(e.LineEndTick(), map.BarToTick(e.EndBar()) - 1);
    }
    const int32_t quarter = song->ppQTickerRes;
    struct TCase {
        const char *What;
        int32_t FirstBar;    // the line's first bar before (from 1)
        int Where;           // 0 inside early, 1 in the last quarter, 2 before the line, 3 after it
        bool Follow;
    };
    const TCase cases[] = {
        {"inside", 5, 0, true},         {"last quarter, following", 5, 1, true},
        {"last quarter, not following", 5, 1, false}, {"before the line", 8, 2, false},
        {"after the line", 5, 3, false}, {"after the line, following", 5, 3, true},
    };
    for (const TCase &c : cases) {
        e.SetFirstBar(c.FirstBar - 1);
        const int32_t end = e.LineEndTick();
        const int32_t tick = c.Where == 0   ? e.LineStartTick() + quarter / 2
                             : c.Where == 1 ? end - quarter / 2
                             : c.Where == 2 ? map.BarToTick(3) + quarter
                                            : end + 3 * 4 * quarter;
        e.SetPlayPosition(tick, c.Follow);
        const int32_t holding = map.BarAtTick(tick);
        const int32_t expected = c.Where == 0 || (c.Where == 1 && !c.Follow) ? c.FirstBar
                                 : c.Where == 3                              ? holding - 1
                                                                             : holding;
        EXPECT_EQ(e.FirstBar(), expected) << c.What;
        // The cursor stands on the tick's place in the line.
        ASSERT_GE(e.PlayCursorX(), 0) << c.What;
        EXPECT_EQ(e.PlayCursorX(), 1 + int32_t(e.Line()->TickToX(tick) * e.Zoom())) << c.What;
    }
}

TEST(LineEditor, ZoomStepsAndTheStoredZoom)
{
    auto song = ScoreSong("bach_846.mid");
    struct TCase {
        const char *Stored;   // nullptr: none
        int Index;            // shown
        int AfterIn, AfterOut;
        const char *StoredAfterIn;   // what the store holds after ZoomIn
    };
    const TCase cases[] = {
        {nullptr, 1, 2, 1, "2"}, {"3", 3, 4, 3, "4"}, {"9", 6, 6, 5, "9"}, {"-1", 0, 1, 0, "1"}, {"6", 6, 6, 5, "6"},
    };
    for (const TCase &c : cases) {
        TOwnSettings settings;
        if (c.Stored)
            SettingsFile->SetInteger(TLineEditor::ZoomSetting, std::stoi(c.Stored));
        TLineWindow w(song.get(), 0);
        TLineEditor &e = *w.Editor;
        EXPECT_EQ(e.ZoomIndex(), c.Index) << c.Stored;
        EXPECT_EQ(w.Column->ZoomIndex(), c.Index) << c.Stored;
        EXPECT_DOUBLE_EQ(e.Zoom(), TLineEditor::ZoomTable[size_t(c.Index)]);
        const int64_t filled = e.LinesFilled();
        e.ZoomIn();
        EXPECT_EQ(e.ZoomIndex(), c.AfterIn);
        // A step at the end changes nothing: no layout, no write.
        EXPECT_EQ(e.LinesFilled() > filled, c.AfterIn != c.Index);
        EXPECT_EQ(std::to_string(SettingsFile->GetInteger(TLineEditor::ZoomSetting, 1)), c.StoredAfterIn);
        e.ZoomOut();
        EXPECT_EQ(e.ZoomIndex(), c.AfterOut);
    }
    // The lowest index does not go lower.
    TOwnSettings settings;
    SettingsFile->SetInteger(TLineEditor::ZoomSetting, 0);
    TLineWindow w(song.get(), 0);
    w.Editor->ZoomOut();
    w.Column->ZoomOut();
    EXPECT_EQ(w.Editor->ZoomIndex(), 0);
    EXPECT_EQ(w.Column->ZoomIndex(), 0);
}

TEST(LineEditor, WheelFlags)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    struct TCase {
        int Flags, Delta;
        int Staff, Bar, Zoom;   // after, from staff 2, bar 4, zoom 1
    };
    const TCase cases[] = {
        {0, -120, 1, 4, 1}, {0, 120, 3, 4, 1}, {1, 120, 2, 5, 1}, {1, -120, 2, 3, 1},
        {4, 120, 2, 4, 2},  {4, -120, 2, 4, 0}, {8, 120, 2, 4, 1}, {5, 120, 2, 5, 1},
    };
    TLineWindow w(song.get(), 0);
    TLineEditor &e = *w.Editor;
    for (const TCase &c : cases) {
        e.SetFirstStaff(2);
        e.SetFirstBar(3);
        while (e.ZoomIndex() > 1)
            e.ZoomOut();
        while (e.ZoomIndex() < 1)
            e.ZoomIn();
        e.MouseWheel(c.Flags, c.Delta);
        EXPECT_EQ(e.FirstStaff(), c.Staff) << c.Flags << " " << c.Delta;
        EXPECT_EQ(e.FirstBar(), c.Bar) << c.Flags << " " << c.Delta;
        EXPECT_EQ(e.ZoomIndex(), c.Zoom) << c.Flags << " " << c.Delta;
    }
    // Through Qt's wheel: the notches of a wheel, a touchpad's small deltas summed.
    e.SetFirstStaff(2);
    QWheelEvent notch(QPointF(100, 100), e.mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&e, &notch);
    EXPECT_EQ(e.FirstStaff(), 3);
    for (int i = 0; i < 3; ++i) {
        QWheelEvent small(QPointF(100, 100), e.mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 40), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&e, &small);
    }
    EXPECT_EQ(e.FirstStaff(), 4);
}

TEST(LineEditor, RulerMarks)
{
    TOwnSettings settings;
    struct TCase {
        const char *What;
        int Numerator, Denominator;
        int32_t Grid;   // in quarters x 96 / 96: ticks at 480
        std::vector<int32_t> Lengths;   // the first bar's marks
    };
    const std::vector<int32_t> sixteenths = {12, 6, 6, 6, 12, 6, 6, 6, 12, 6, 6, 6, 12, 6, 6, 6};
    const TCase cases[] = {
        {"6/8 eighths", 6, 8, 240, {12, 6, 6, 12, 6, 6}},
        {"4/4 sixteenths", 4, 4, 120, sixteenths},
        {"4/4 quarters", 4, 4, 480, {12, 12, 12, 12}},
        {"4/4 eighths", 4, 4, 240, {12, 6, 12, 6, 12, 6, 12, 6}},
    };
    for (const TCase &c : cases) {
        auto song = ScoreSong("bach_846.mid");
        song->TaktArtList.ResetFrom(0, c.Numerator, c.Denominator);
        TLineWindow w(song.get(), 0);
        TLineEditor &e = *w.Editor;
        e.SetSnapTicks(c.Grid);
        const auto marks = e.RulerMarks();
        ASSERT_GE(marks.size(), c.Lengths.size()) << c.What;
        for (size_t i = 0; i < c.Lengths.size(); ++i)
            EXPECT_EQ(marks[i].Length, c.Lengths[i]) << c.What << " mark " << i;
        // Marks go left to right.
        for (size_t i = 1; i < marks.size(); ++i)
            EXPECT_GT(marks[i].X, marks[i - 1].X) << c.What;
    }
    // A bar that only continues a bar-repeat sign gets no marks.
    auto song = ScoreSong("bach_846.mid");
    TLineWindow plain(song.get(), 0);
    plain.Editor->SetSnapTicks(480);
    const size_t all = plain.Editor->RulerMarks().size();
    song->GetScoreData(0)->GlobalGraficList->AddSymbol(song->TaktArtList.BarToTick(2), 60, 43, 111, 0, 10, 0, 0,
                                                       nullptr);
    plain.Editor->RefreshLine();
    (void)all;
    const TScoreLine &line = *plain.Editor->Line();
    ASSERT_GT(line.BarCount(), 2);
    ASSERT_EQ(line.Bar(1)->BarNumber, 2);
    const int32_t from = 1 + int32_t(line.Bar(1)->X * plain.Editor->Zoom());
    const int32_t to = 1 + int32_t((line.Bar(2)->X) * plain.Editor->Zoom());
    for (const auto &mark : plain.Editor->RulerMarks())
        EXPECT_FALSE(mark.X >= from && mark.X < to) << mark.X;
    // A width of 100 pixels or less: no bars, no marks.
    plain.Editor->resize(100, 300);
    EXPECT_EQ(plain.Editor->Line()->BarCount(), 0);
    EXPECT_TRUE(plain.Editor->RulerMarks().empty());
    plain.Editor->resize(101, 300);
    EXPECT_GT(plain.Editor->Line()->BarCount(), 0);
}

TEST(LineEditor, ThePointer)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    TLineWindow w(song.get(), 0, QSize(900, 900));
    TLineEditor &e = *w.Editor;
    TLineHost &host = w.Line;
    e.SetSnapTicks(480);
    e.SetFirstBar(1);
    const int32_t bar2 = song->TaktArtList.BarToTick(2);
    const QPoint onBeat2 = PointOf(e, 0, bar2 + 480);
    // A click at y = 20 is a ruler click: the position at the beat.
    QTest::mouseClick(&e, Qt::LeftButton, {}, QPoint(onBeat2.x() + 2, 20));
    EXPECT_EQ(host.Last(), "position " + std::to_string(bar2 + 480));
    // A move at y = 20 is not in the ruler; at 19 it is.
    QTest::mouseMove(&e, QPoint(onBeat2.x(), 20));
    EXPECT_EQ(e.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(&e, QPoint(onBeat2.x() + 3, 19));
    EXPECT_EQ(e.cursor().shape(), Qt::CrossCursor);
    // The hover mark at the grid position under the pointer.
    EXPECT_EQ(e.HoverX(), onBeat2.x());
    EXPECT_NE(e.OverlayState().find("hover-mark x " + std::to_string(onBeat2.x())), std::string::npos);
    // Below the staves: the position moves all the same.
    const TLineStaffRow &last = e.Rows().back();
    const int32_t below = e.RowTopPixels(e.StaffCount() - 1) + int32_t((last.First + last.Next + last.Second) * e.Zoom()) + 10;
    ASSERT_LT(below, e.height());
    QTest::mouseClick(&e, Qt::LeftButton, {}, QPoint(onBeat2.x() + 2, below));
    EXPECT_EQ(host.Last(), "position " + std::to_string(bar2 + 480));
    // Past the line's last bar: the end of the last bar.
    QTest::mouseClick(&e, Qt::LeftButton, {}, QPoint(e.width() - 2, below));
    EXPECT_EQ(host.Last(), "position " + std::to_string(e.LineEndTick()));
    // A select click on bar space above a staff selects it and moves the position to the beat.
    QPoint space(-1, -1);
    for (int32_t dy : {-25, -15, -35, -45, -55})
        if (space.x() < 0 && e.ItemsAt(PointOf(e, 1, bar2 + 480, dy) + QPoint(4, 0)).empty())
            space = PointOf(e, 1, bar2 + 480, dy) + QPoint(4, 0);
    ASSERT_GE(space.x(), 0);
    host.Calls.clear();
    QTest::mouseClick(&e, Qt::LeftButton, {}, space);
    ASSERT_EQ(host.Calls.size(), 2u);
    EXPECT_EQ(host.Calls[0], "staff " + std::to_string(e.Rows()[1].Track) + " 1");
    EXPECT_EQ(host.Calls[1], "position " + std::to_string(bar2 + 480));
    EXPECT_EQ(e.CurrentStaffIndex(), 1);
    EXPECT_FALSE(e.HoldTimerRunning());
    EXPECT_NE(e.OverlayState().find("bar-cursor"), std::string::npos);
    // A press on a note starts the press-and-hold timer and leaves the position.
    TRecording_Canvas recording;
    e.PaintView(recording, 1);
    QPoint note(-1, -1);
    for (const TRecordedOperation &op : recording.Operations())
        if (op.Item.Kind == pkNote && op.Box.Right - op.Box.Left > 2 && op.Box.Top > 30 && note.x() < 0)
            note = QPoint((op.Box.Left + op.Box.Right) / 2, (op.Box.Top + op.Box.Bottom) / 2);
    ASSERT_GE(note.x(), 0);
    host.Calls.clear();
    QTest::mousePress(&e, Qt::LeftButton, {}, note);
    EXPECT_TRUE(e.HoldTimerRunning());
    EXPECT_EQ(host.Calls.size(), 1u);
    QTest::mouseRelease(&e, Qt::LeftButton, {}, note);
    EXPECT_FALSE(e.HoldTimerRunning());
    // The right button: the editor's menu in the ruler, the bar menu on a staff.
    QTest::mouseClick(&e, Qt::RightButton, {}, QPoint(200, 10));
    EXPECT_EQ(host.Last(), "editor-popup");
    QTest::mouseClick(&e, Qt::RightButton, {}, PointOf(e, 0, bar2));
    EXPECT_EQ(host.Last(), "bar-popup");
    // With the working score the ruler moves the sequencer, and there is no bar menu.
    e.SetSong(song.get(), -1, 0);
    e.SetSnapTicks(480);
    host.Calls.clear();
    QTest::mouseClick(&e, Qt::RightButton, {}, PointOf(e, 0, bar2));
    EXPECT_TRUE(host.Calls.empty());
    QTest::mouseClick(&e, Qt::LeftButton, {}, QPoint(PointOf(e, 0, bar2).x() + 2, 5));
    EXPECT_EQ(host.Last(), "sequencer " + std::to_string(bar2));
}

TEST(LineEditor, CtrlAMarksEveryNoteOfTheLineOnceAndChangesNothing)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    TLineWindow w(song.get(), 0, QSize(900, 600));
    TLineEditor &e = *w.Editor;
    const std::string saved = editortest::SongText(*song);
    // The notes the line draws, each once however many pieces it has.
    TRecording_Canvas recording;
    e.PaintView(recording, 1);
    std::set<const void *> drawn;
    for (const TRecordedOperation &op : recording.Operations())
        if (op.Item.Kind == pkNote && op.Item.Object)
            drawn.insert(static_cast<const TNoteItem *>(op.Item.Object)->Source);
    ASSERT_FALSE(drawn.empty());
    QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
    std::set<const void *> marked;
    for (int i = 0; i < e.Selection().Count(); ++i) {
        const TMarkedObjBase &m = *e.Selection().Marked(i);
        ASSERT_EQ(m.Kind, mkNote);
        EXPECT_TRUE(marked.insert(static_cast<const TMarkedNotenObj &>(m).Hit.NoteItem->Source).second);
    }
    EXPECT_EQ(marked, drawn);
    EXPECT_EQ(e.Marks().size(), marked.size());
    EXPECT_EQ(editortest::SongText(*song), saved);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
}

TEST(LineEditor, NotesByMouseAreUndoneByteForByte)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    TLineWindow w(song.get(), 0, QSize(900, 600));
    TLineEditor &e = *w.Editor;
    const std::string saved = editortest::SongText(*song);
    e.SelectTool(8, false);
    e.SetFirstBar(2);
    const int32_t tick = song->TaktArtList.BarToTick(3) + 480;
    // High above the notes of the prelude.
    const QPoint at = PointOf(e, 0, tick, -40) + QPoint(3, 0);
    ASSERT_TRUE(e.LocateAt(at));
    const int key = e.KeyAtY(at.y());
    EXPECT_GT(key, 80);
    // The press previews the note and jumps the pointer sideways onto it
    // (Shift held: on the grid, not snapped to the prelude's notes a tick later).
    QTest::mousePress(&e, Qt::LeftButton, Qt::ShiftModifier, at);
    EXPECT_EQ(e.PointerJumpX(), e.mapToGlobal(QPoint(at.x() - 3, at.y())).x());
    EXPECT_NE(e.OverlayState().find("insert-preview"), std::string::npos);
    QTest::mouseRelease(&e, Qt::LeftButton, Qt::ShiftModifier, at);
    ASSERT_EQ(w.Host.Pushed, 1);
    // The note at its tick, a whole quarter, as the page editor enters it.
    TTrackHeader &track = *song->Track(e.Rows()[0].Track);
    TPart *part = nullptr;
    ASSERT_TRUE(track.Parts->FindPartAtTick(tick, part));
    EXPECT_TRUE(HasNote(*part, tick, key, 480));
    const std::string edited = editortest::SongText(*song);
    TUndoBasisObject &step = *song->UndoStore.PopUndo();
    ApplyUndoRecord(step, *song, *song, true, {});
    EXPECT_EQ(editortest::SongText(*song), saved);
    ApplyUndoRecord(step, *song, *song, false, {});
    EXPECT_EQ(editortest::SongText(*song), edited);
    ApplyUndoRecord(step, *song, *song, true, {});
    // A sixty-fourth keeps its whole value too.
    e.RefreshLine();
    ASSERT_TRUE(e.LocateAt(at));
    ASSERT_TRUE(e.InsertNote(e.Hit(), tick + 60, 70, 30));
    part = nullptr;
    ASSERT_TRUE(track.Parts->FindPartAtTick(tick, part));
    EXPECT_TRUE(HasNote(*part, tick + 60, 70, 30));
}

TEST(LineEditor, ACommittedChangeOfNotesFillsTheLineOnceAsATakenCopyWould)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    TLineWindow w(song.get(), 0, QSize(900, 600));
    TLineEditor &e = *w.Editor;
    e.SetFirstBar(2);
    const QImage before = e.Grab(1);
    // A note high above the prelude's in the first staff's track, inserted as one step.
    const int trackNr = e.Rows()[0].Track;
    const int32_t tick = song->TaktArtList.BarToTick(3) + 480;
    TPart *part = nullptr;
    ASSERT_TRUE(song->Track(trackNr)->Parts->FindPartAtTick(tick, part));
    TNoteList notes;
    notes.push_back(std::make_unique<TNoteMsg>(uint8_t(96), uint8_t(80), uint8_t(0), tick - part->PartStart, 240,
                                               uint16_t(0), nullptr, -1));
    const int64_t filled = e.LinesFilled();
    {
        TSongEdit edit(*song, DoNoteListEdit(*song, 1, notes, part, trackNr));
        ASSERT_GT(edit.Record().Items.Count(), 0);
        edit.Commit();
    }
    EXPECT_EQ(e.LinesFilled(), filled + 1);
    const QImage heard = e.Grab(1);
    EXPECT_NE(heard, before);
    e.RefreshLine();
    EXPECT_EQ(heard, e.Grab(1));
}

TEST(StaffColumn, BoundaryDragsAreUndoSteps)
{
    TOwnSettings settings;
    SettingsFile->SetInteger(TLineEditor::ZoomSetting, 5);   // zoom 1.0: a pixel is a unit
    auto song = ScoreSong("bach_846.mid");
    TPrintTrackObject &first = *song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0);
    first.LEyNext = 250;
    first.LEyFirst = 150;
    first.LeyChord = 60;
    first.LEyText = 100;
    const std::string saved = editortest::SongText(*song);
    struct TCase {
        int Boundary;
        int32_t Drag;     // pixels
        bool EditMode;
        int32_t TPrintTrackObject::*Field;
        int32_t Expected;
    };
    const TCase cases[] = {
        {2, -200, false, &TPrintTrackObject::LEyNext, 80},   {2, 40, false, &TPrintTrackObject::LEyNext, 290},
        {0, 30, false, &TPrintTrackObject::LEyFirst, 180},   {0, -100, false, &TPrintTrackObject::LEyFirst, 65},
        {3, 20, true, &TPrintTrackObject::LeyChord, 40},     {3, -80, true, &TPrintTrackObject::LeyChord, 140},
        {3, 100, true, &TPrintTrackObject::LeyChord, 0},
        {4, -60, true, &TPrintTrackObject::LEyText, 80},     {4, 300, true, &TPrintTrackObject::LEyText, 245},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Boundary) + " " + std::to_string(c.Drag));
        TLineWindow w(song.get(), 0, QSize(900, 700));
        w.Column->SetEditMode(c.EditMode);
        const int32_t y = w.Column->BoundaryY(0, c.Boundary);
        ASSERT_GE(y, 0) << c.Boundary;
        int staff = -1, boundary = -1;
        ASSERT_TRUE(w.Column->BoundaryAt(y, staff, boundary));
        EXPECT_EQ(boundary, c.Boundary);
        DragColumn(w.Column, y, c.Drag);
        EXPECT_EQ(w.Column->DragLineY(), -1);
        ASSERT_EQ(w.Host.Pushed, 1) << c.Boundary << " " << c.Drag;
        EXPECT_EQ(first.*c.Field, c.Expected) << c.Boundary << " " << c.Drag;
        // The line laid out again with the new spacing.
        const TLineStaffRow &row = w.Editor->Rows()[0];
        const int32_t shown = c.Boundary == 2 ? row.Next : c.Boundary == 0 ? row.First : c.Boundary == 3 ? row.Chord : row.Text;
        EXPECT_EQ(shown, c.Expected);
        TUndoBasisObject &step = *song->UndoStore.PopUndo();
        ApplyUndoRecord(step, *song, *song, true, {});
        EXPECT_EQ(editortest::SongText(*song), saved);
        song->UndoStore.Clear();
    }
    // Undo and redo after the line view was closed and opened again.
    TUndoBasisObject *kept = nullptr;
    {
        TLineWindow w(song.get(), 0, QSize(900, 700));
        const int32_t y = w.Column->BoundaryY(0, 2);
        DragColumn(w.Column, y, 50);
        ASSERT_EQ(w.Host.Pushed, 1);
        kept = song->UndoStore.PopUndo();
    }
    const std::string edited = editortest::SongText(*song);
    ASSERT_TRUE(kept);
    TLineWindow again(song.get(), 0, QSize(900, 700));
    EXPECT_EQ(again.Editor->Rows()[0].Next, 300);
    ApplyUndoRecord(*kept, *song, *song, true, {});
    again.Relayout();
    EXPECT_EQ(again.Editor->Rows()[0].Next, 250);
    EXPECT_EQ(editortest::SongText(*song), saved);
    ApplyUndoRecord(*kept, *song, *song, false, {});
    again.Relayout();
    EXPECT_EQ(again.Editor->Rows()[0].Next, 300);
    EXPECT_EQ(editortest::SongText(*song), edited);
}

TEST(StaffColumn, ClicksSelectAndSolo)
{
    TOwnSettings settings;
    auto song = ScoreSong("concerto_for_orchestra_1.mid");
    TLineWindow w(song.get(), 0, QSize(900, 700));
    TScoreTrackRoll &column = *w.Column;
    std::vector<std::string> selected;
    column.OnSelect = [&](int32_t track, int32_t index) {
        selected.push_back(std::to_string(track) + " " + std::to_string(index));
    };
    const TLineStaffRow &second = w.Editor->Rows()[1];
    const int32_t above = column.RowTop(1) + 5;
    const int32_t onStaff = column.BoundaryY(1, 0) + 10;
    QTest::mouseClick(&column, Qt::LeftButton, {}, QPoint(10, above));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], std::to_string(second.Track) + " 1");
    EXPECT_EQ(column.SelectedStaffIndex(), 1);
    EXPECT_EQ(column.StaffIndexOfTrack(second.Track), 1);
    // A staff box toggles solo; the selection stays.
    QTest::mouseClick(&column, Qt::LeftButton, {}, QPoint(10, onStaff));
    EXPECT_EQ(song->SoloTrackNr, second.Track);
    EXPECT_EQ(column.SelectedStaffIndex(), 1);
    QTest::mouseClick(&column, Qt::LeftButton, {}, QPoint(10, onStaff));
    EXPECT_NE(song->SoloTrackNr, second.Track);
    EXPECT_EQ(selected.size(), 1u);
    // A song without arrangements shows the plain column, unless the working score is shown.
    TTapeSong empty("empty");
    column.SetLine(&empty, &w.Editor->Rows(), 0, 0);
    EXPECT_FALSE(column.Shown());
    column.SetLine(&empty, &w.Editor->Rows(), -1, 0);
    EXPECT_TRUE(column.Shown());
}

TEST(StaffColumn, RowsMeetTheStavesAtEveryZoom)
{
    TOwnSettings settings;
    SettingsFile->SetInteger(TLineEditor::ZoomSetting, 0);
    auto song = ScoreSong("concerto_for_orchestra_1.mid");
    TLineWindow w(song.get(), 0, QSize(900, 700));
    for (int index = 0; index <= TLineEditor::HighestZoomIndex; ++index) {
        for (int first : {0, 3}) {
            w.Editor->SetFirstStaff(first);
            w.Column->SetLine(song.get(), &w.Editor->Rows(), 0, first);
            for (int s = first; s < w.Editor->StaffCount() && w.Editor->RowTopPixels(s) < 700; ++s) {
                const int32_t editor = w.Editor->RowTopPixels(s) + w.Editor->y();
                const int32_t column = w.Column->RowTop(s) + w.Column->y();
                EXPECT_LE(std::abs(editor - column), 1) << "zoom " << index << " staff " << s;
            }
        }
        w.Editor->ZoomIn();
        w.Column->ZoomIn();
    }
}

TEST(LineEditor, Pictures)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    for (bool dark : {false, true}) {
        TLineWindow w(song.get(), 0, QSize(700, 360), dark);
        TLineEditor &e = *w.Editor;
        e.SetSnapTicks(240);
        e.SetFirstBar(1);
        e.SetMarginMode(smm_GlobalMargin, true);
        e.SetPlayPosition(song->TaktArtList.BarToTick(2) + 480, false);
        QTest::mouseMove(&e, QPoint(PointOf(e, 0, song->TaktArtList.BarToTick(3)).x() + 2, 10));
        w.Column->SetCurrentTrack(e.Rows()[0].Track, 0);
        if (!dark) {
            TRecording_Canvas recording;
            e.PaintView(recording, 1);
            EXPECT_TRUE(MatchesGoldenText(e.OverlayState() + recording.Text(), SONAVIA_TEST_DATA "/lineeditor.txt"));
            TRecording_Canvas column;
            w.Column->PaintAll(column);
            EXPECT_TRUE(MatchesGoldenText(column.Text(), SONAVIA_TEST_DATA "/staffcolumn.txt"));
        }
        if (!editortest::WritingPictures())
            continue;
        for (double ratio : {1.0, 2.0}) {
            const std::string suffix = std::string(dark ? "_dark" : "_light") + (ratio > 1 ? "_2x" : "_1x");
            editortest::WritePicture(e.Grab(ratio), "lineeditor" + suffix);
            editortest::WritePicture(w.Window.grab().toImage(), "lineview" + suffix);
        }
    }
}

// Selection in the line: a click marks, Ctrl toggles, a click on bar space
// selects the bar and Shift extends it, a plain click inside keeps it, a
// rubber band marks what it encloses and one over nothing changes nothing.
TEST(LineEditorMouse, SelectionByClickCtrlShiftAndBand)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    TLineWindow w(song.get(), 0, QSize(1100, 600));
    TLineEditor &e = *w.Editor;
    e.SetWorkMode(swm_SelectMode);
    e.SetFirstBar(1);
    const std::vector<QPoint> notes = InkOnRow(e, pkNote, 0);
    ASSERT_GE(notes.size(), 5u);
    const int32_t bar2 = song->TaktArtList.BarToTick(2), bar3 = song->TaktArtList.BarToTick(3);
    const QPoint space2 = SpaceAbove(e, 0, bar2 + 480), space4 = SpaceAbove(e, 0, song->TaktArtList.BarToTick(4) + 480),
                 space3 = SpaceAbove(e, 0, bar3 + 480);
    ASSERT_GE(space2.x(), 0);
    ASSERT_GE(space4.x(), 0);
    ASSERT_GE(space3.x(), 0);
    const QPoint below(notes[1].x(), e.height() - 5);
    struct TStep {
        const char *Name;
        QPoint From, To;   // To == From: a click
        Qt::KeyboardModifiers Modifiers;
        int Marked;        // marked objects after it
        int Bars;          // selected bars after it
    };
    const TStep steps[] = {
        {"click on a note", notes[0], notes[0], {}, 1, 0},
        {"Ctrl adds a note", notes[2], notes[2], Qt::ControlModifier, 2, 0},
        {"Ctrl takes the first out", notes[0], notes[0], Qt::ControlModifier, 1, 0},
        {"bar space selects the bar", space2, space2, {}, 0, 1},
        {"Shift extends over bars", space4, space4, Qt::ShiftModifier, 0, 3},
        {"a click inside keeps the range", space3, space3, {}, 0, 3},
        {"a band around two note heads", notes[3] - QPoint(8, 30), notes[4] + QPoint(8, 30), {}, 2, 0},
        {"a band over nothing", below, below + QPoint(40, -3), {}, 2, 0},
        {"a band touching a head's upper left only", notes[0] - QPoint(8, 30), notes[0] - QPoint(1, 1), {}, 1, 0},
    };
    for (const TStep &step : steps) {
        if (step.From == step.To)
            QTest::mouseClick(&e, Qt::LeftButton, step.Modifiers, step.From);
        else
            LineDrag(e, step.From, step.To, step.Modifiers);
        EXPECT_EQ(e.Selection().Count(), step.Marked) << step.Name << "\n" << e.OverlayState();
        EXPECT_EQ(int(e.Marks().size()), step.Marked) << step.Name;
        EXPECT_EQ(e.BarSelection().BarCount(), step.Bars) << step.Name;
        EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode) << step.Name;
        EXPECT_EQ(e.EditLayer(), 0) << step.Name;
    }
    EXPECT_NE(e.OverlayState().find("mark "), std::string::npos);
    // The marked notes are what the bands touched, and nothing entered the song.
    EXPECT_EQ(w.Host.Pushed, 0);
}

// Drags of marked notes in the line: one undo step undone byte for byte; a
// travel under the threshold, Escape or focus loss mid-drag records nothing.
TEST(LineEditorMouse, DragsAreOneStepAndAbandonedDragsNothing)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    TLineWindow w(song.get(), 0, QSize(1100, 600));
    TLineEditor &e = *w.Editor;
    e.SetWorkMode(swm_SelectMode);
    e.SetFirstBar(1);
    const std::string saved = editortest::SongText(*song);
    const int up = int(std::lround(30 * e.Zoom()));   // three steps
    struct TDrag {
        const char *Name;
        int Travel;   // pixels up
        int Abandon;  // 0 none, 1 Escape, 2 focus loss
        bool Records;
    };
    const TDrag drags[] = {{"under the threshold", 6, 0, false}, {"Escape", up, 1, false},
                           {"focus lost", up, 2, false}, {"a third up", up, 0, true}};
    for (const TDrag &drag : drags) {
        const std::vector<QPoint> notes = InkOnRow(e, pkNote, 0);
        ASSERT_FALSE(notes.empty());
        const QPoint note = notes[1];
        QTest::mouseClick(&e, Qt::LeftButton, {}, note);
        ASSERT_EQ(e.Selection().Count(), 1) << drag.Name;
        const QPoint to = note - QPoint(0, drag.Travel);
        const int64_t filled = e.LinesFilled();
        QTest::mousePress(&e, Qt::LeftButton, {}, note);
        for (int k = 1; k <= 3; ++k)
            LineMouse(&e, QEvent::MouseMove, note + (to - note) * k / 3, Qt::LeftButton);
        if (drag.Abandon == 1) {
            QTest::keyClick(&e, Qt::Key_Escape);
        } else if (drag.Abandon == 2) {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(&e, &out);
        }
        if (drag.Abandon)
            EXPECT_EQ(e.OverlayState().find("ghost"), std::string::npos) << drag.Name;
        QTest::mouseRelease(&e, Qt::LeftButton, {}, to);
        // The change report alone lays the line out again, once.
        EXPECT_EQ(e.LinesFilled(), filled + (drag.Records ? 1 : 0)) << drag.Name;
        if (drag.Records)
            EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, drag.Name));
        else
            EXPECT_TRUE(NothingRecorded(*song, saved)) << drag.Name;
        EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode) << drag.Name;
    }
}

// Double clicks: one marked text opens the in-place edit (Enter writes one
// step), two marked texts nothing, marked notes or bars flip between staff
// bars and system bars.
TEST(LineEditorMouse, DoubleClicksEditTextsAndFlipBars)
{
    TOwnSettings settings;
    auto song = ScoreSong("popsong.kar");
    TLineWindow w(song.get(), 0, QSize(1100, 600));
    TLineEditor &e = *w.Editor;
    const int32_t q = song->ppQTickerRes;
    e.SetFirstBar(1);
    // Two chords placed by the text tool, each one step.
    e.SetTextTool(8, 0);
    for (int32_t beat : {0, 2}) {
        const std::string before = editortest::SongText(*song);
        song->UndoStore.Clear();
        e.SetLyricsText(beat == 0 ? "Am7" : "G", 0);
        QTest::mouseClick(&e, Qt::LeftButton, {}, PointOf(e, 0, song->TaktArtList.BarToTick(2) + beat * q, 20) + QPoint(2, 0));
        EXPECT_TRUE(mousetest::OneStepUndone(*song, before, "chord placed"));
    }
    ASSERT_EQ(song->ChordList.Count(), 2);
    EXPECT_EQ(song->ChordList.Entry(0)->Tick, song->TaktArtList.BarToTick(2));
    e.SetWorkMode(swm_SelectMode);
    const std::vector<QPoint> chords = InkOnRow(e, pkChordSymbol, 0);
    ASSERT_EQ(chords.size(), 2u);
    // Two marked: nothing opens.
    QTest::mouseClick(&e, Qt::LeftButton, {}, chords[0]);
    QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, chords[1]);
    ASSERT_EQ(e.Selection().Count(), 2);
    QTest::mouseDClick(&e, Qt::LeftButton, {}, chords[1]);
    EXPECT_FALSE(e.InplaceEditVisible());
    // One marked: edited in place, Enter writes one step.
    std::string saved = editortest::SongText(*song);
    song->UndoStore.Clear();
    QTest::mouseClick(&e, Qt::LeftButton, {}, chords[1]);
    QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, chords[1]);
    QTest::mouseClick(&e, Qt::LeftButton, {}, chords[0]);
    ASSERT_EQ(e.Selection().Count(), 1);
    QTest::mouseDClick(&e, Qt::LeftButton, {}, chords[0]);
    ASSERT_TRUE(e.InplaceEditVisible());
    EXPECT_EQ(e.InplaceEdit()->text().toStdString(), "Am7");
    e.InplaceEdit()->setText("Dm");
    QTest::keyClick(e.InplaceEdit(), Qt::Key_Return);
    EXPECT_FALSE(e.InplaceEditVisible());
    EXPECT_EQ(song->ChordList.Entry(0)->GetText(), "Dm");
    EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, "chord edited in place"));
    // A marked note: the double click gives the staff's bar; on bar space
    // it flips between system bars and staff bars.
    const std::vector<QPoint> notes = InkOnRow(e, pkNote, 0);
    ASSERT_FALSE(notes.empty());
    const QPoint space = SpaceAbove(e, 0, song->TaktArtList.BarToTick(3) + q);
    ASSERT_GE(space.x(), 0);
    QTest::mouseClick(&e, Qt::LeftButton, {}, notes[0]);
    ASSERT_EQ(e.Selection().Count(), 1);
    const std::pair<QPoint, bool> flips[] = {{notes[0], false}, {space, true}, {space, false}, {space, true}};
    for (const auto &[at, system] : flips) {
        QTest::mouseDClick(&e, Qt::LeftButton, {}, at);
        EXPECT_EQ(e.Selection().Count(), 0);
        EXPECT_EQ(e.ScreenSubSelectMode(), system ? ssm_SystemBars : ssm_Bars);
        EXPECT_EQ(e.BarSelection().StaffBars, !system);
        EXPECT_EQ(e.BarSelection().BarCount(), 1);
    }
}

// Notes, symbols and deletions by mouse at 480 per quarter: each one step,
// undone byte for byte; a symbol released off the staves is discarded.
TEST(LineEditorMouse, NotesSymbolsAndDeletions)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    ASSERT_EQ(song->ppQTickerRes, 480);
    TLineWindow w(song.get(), 0, QSize(1100, 600));
    TLineEditor &e = *w.Editor;
    e.SetFirstBar(1);
    const int32_t bar3 = song->TaktArtList.BarToTick(3);
    TTrackHeader &track = *song->Track(e.Rows()[0].Track);
    struct TNote {
        int Tool;
        int32_t Offset;    // from bar 3
        int32_t Sounding;  // the note's length
    };
    // A quarter and a thirty-second, each its whole value, as the page
    // editor enters them.
    const TNote entries[] = {{8, 480, 480}, {15, 960 + 240, 60}};
    for (const TNote &entry : entries) {
        const std::string saved = editortest::SongText(*song);
        song->UndoStore.Clear();
        e.SelectTool(entry.Tool, false);
        const QPoint at = PointOf(e, 0, bar3 + entry.Offset, -40) + QPoint(2, 0);
        ASSERT_TRUE(e.LocateAt(at));
        const int key = e.KeyAtY(at.y());
        QTest::mouseClick(&e, Qt::LeftButton, Qt::ShiftModifier, at);
        TPart *part = nullptr;
        ASSERT_TRUE(track.Parts->FindPartAtTick(bar3, part));
        EXPECT_TRUE(HasNote(*part, bar3 + entry.Offset, key, entry.Sounding)) << entry.Tool;
        // The note entered is marked alone.
        ASSERT_EQ(e.Selection().Count(), 1);
        ASSERT_EQ(e.Selection().Marked(0)->Kind, mkNote);
        const auto &entered = static_cast<const TMarkedNotenObj &>(*e.Selection().Marked(0));
        EXPECT_EQ(entered.Key, key);
        EXPECT_EQ(entered.SourceTick, bar3 + entry.Offset);
        EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, "note " + std::to_string(entry.Tool)));
    }
    // A dynamic on the staff is one step; one released in the ruler goes.
    e.SetDynamicTool(1);
    std::string saved = editortest::SongText(*song);
    song->UndoStore.Clear();
    const QPoint on = PointOf(e, 0, bar3 + 480, 60);
    QTest::mousePress(&e, Qt::LeftButton, {}, on);
    LineMouse(&e, QEvent::MouseMove, QPoint(on.x(), 5), Qt::LeftButton);
    QTest::mouseRelease(&e, Qt::LeftButton, {}, QPoint(on.x(), 5));
    EXPECT_TRUE(NothingRecorded(*song, saved));
    QTest::mouseClick(&e, Qt::LeftButton, {}, on);
    EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, "dynamic placed"));
    // Two marked notes deleted as one step.
    saved = editortest::SongText(*song);
    song->UndoStore.Clear();
    e.SetWorkMode(swm_SelectMode);
    const std::vector<QPoint> notes = InkOnRow(e, pkNote, 0);
    ASSERT_GE(notes.size(), 3u);
    QTest::mouseClick(&e, Qt::LeftButton, {}, notes[1]);
    QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, notes[2]);
    ASSERT_EQ(e.Selection().Count(), 2);
    const TMarkedNotenObj *lastMarked = e.Selection().LastMarkedNote();
    ASSERT_NE(lastMarked, nullptr);
    const int32_t lastTick = lastMarked->SourceTick;
    e.DeleteSelection();
    // The track's next note from the last marked one on is marked.
    int32_t next = INT32_MAX;
    for (int p = 0; p < track.Parts->Count(); ++p) {
        const TPart &part = *track.Parts->Part(p);
        for (int c = 0; c < part.Notes->Count(); ++c)
            for (int m = 0; m < part.Notes->Counter(c)->Msgs.Count(); ++m)
                if (const TMidiMsg &msg = *part.Notes->Counter(c)->Msgs.Msg(m);
                    msg.EffectiveStatus() == 0x90 && msg.Data2 > 0 && part.PartStart + part.Notes->Counter(c)->Tick >= lastTick - 1)
                    next = std::min(next, part.PartStart + part.Notes->Counter(c)->Tick);
    }
    ASSERT_EQ(e.Selection().Count(), 1);
    EXPECT_EQ(static_cast<const TMarkedNotenObj &>(*e.Selection().Marked(0)).SourceTick, next);
    EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, "notes deleted"));
}

// A note held in the insert mode: each release of Shift raises it, of Ctrl
// lowers it a semitone; Escape or a loss of focus before the release enters
// nothing.
TEST(LineEditorMouse, AHeldNoteIsRepitchedOrAbandoned)
{
    // The prelude's line from bar 1, entering quarters.
    struct TPreludeLine {
        TOwnSettings Settings;
        std::unique_ptr<TTapeSong> Song = ScoreSong("bach_846.mid");
        TLineWindow Window{Song.get(), 0, QSize(1100, 600)};
    } prelude;
    TTapeSong *song = prelude.Song.get();
    TLineEditor &e = *prelude.Window.Editor;
    e.SetFirstBar(1);
    e.SelectTool(8, false);
    const int32_t tick = song->TaktArtList.BarToTick(3) + 480;
    TTrackHeader &track = *song->Track(e.Rows()[0].Track);
    const QPoint at = PointOf(e, 0, tick, -40) + QPoint(2, 0);
    ASSERT_TRUE(e.LocateAt(at));
    const int key = e.KeyAtY(at.y());
    struct TCase {
        const char *Name;
        Qt::Key Released;   // Qt::Key_unknown: none
        int Abandon;        // 0 none, 1 Escape, 2 focus loss
        int Semitones;
    };
    const TCase cases[] = {{"Shift released", Qt::Key_Shift, 0, 1},
                           {"Ctrl released", Qt::Key_Control, 0, -1},
                           {"Escape", Qt::Key_unknown, 1, 0},
                           {"focus lost", Qt::Key_unknown, 2, 0}};
    for (const TCase &c : cases) {
        const std::string saved = editortest::SongText(*song);
        song->UndoStore.Clear();
        QTest::mousePress(&e, Qt::LeftButton, Qt::ShiftModifier, at);
        ASSERT_TRUE(e.GestureActive()) << c.Name;
        if (c.Released != Qt::Key_unknown) {
            QTest::keyPress(&e, c.Released);
            QTest::keyRelease(&e, c.Released);
        }
        if (c.Abandon == 1) {
            QTest::keyClick(&e, Qt::Key_Escape);
        } else if (c.Abandon == 2) {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(&e, &out);
        }
        QTest::mouseRelease(&e, Qt::LeftButton, Qt::ShiftModifier, at);
        if (c.Abandon) {
            EXPECT_FALSE(e.GestureActive()) << c.Name;
            EXPECT_TRUE(NothingRecorded(*song, saved)) << c.Name;
            continue;
        }
        TPart *part = nullptr;
        ASSERT_TRUE(track.Parts->FindPartAtTick(tick, part));
        EXPECT_TRUE(HasNote(*part, tick, key + c.Semitones, 480)) << c.Name;
        EXPECT_FALSE(HasNote(*part, tick, key, 480)) << c.Name;
        EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, c.Name));
    }
}

// The staff flags a gesture switches on go into its own undo step: undone,
// the song's bytes are as saved, flags included.
TEST(LineEditorMouse, StaffFlagsInTheGesturesStep)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    TPrintTrackObject &staff = *song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0);
    TLineWindow w(song.get(), 0, QSize(1100, 600));
    TLineEditor &e = *w.Editor;
    const int32_t bar3 = song->TaktArtList.BarToTick(3);
    struct TCase {
        const char *Name;
        std::function<void()> Tool;
        std::function<bool()> Shown;
        int32_t Offset;   // from bar 3
    };
    const TCase cases[] = {
        {"chord", [&] { e.SetTextTool(8, 0); e.SetLyricsText("C7", 0); },
         [&] { return staff.Chords && staff.yChord == 35; }, 0},
        {"karaoke text, sign hidden", [&] { e.SetTextTool(1, 1); e.SetLyricsText("la", 0); },
         [&] { return staff.Lyrics && staff.NoSign; }, 480},
        {"lyric", [&] { e.SetTextTool(2, 0); e.SetLyricsText("la", 0); }, [&] { return staff.Strophen; }, 960},
        {"note of voice 1", [&] { e.SelectTool(8, false); e.SetVoiceTool(2); }, [&] { return staff.Voices == 1; }, 1440},
    };
    for (const TCase &c : cases) {
        staff.Chords = staff.Lyrics = staff.NoSign = staff.Strophen = false;
        staff.Voices = 0;
        staff.yChord = 79;
        e.RefreshLine();
        e.SetFirstBar(1);
        const std::string saved = editortest::SongText(*song);
        song->UndoStore.Clear();
        c.Tool();
        QTest::mouseClick(&e, Qt::LeftButton, Qt::ShiftModifier, PointOf(e, 0, bar3 + c.Offset, -40) + QPoint(2, 0));
        EXPECT_TRUE(c.Shown()) << c.Name;
        EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, c.Name));
        ApplyUndoRecord(*song->UndoStore.PopUndo(), *song, *song, true, {});
        EXPECT_FALSE(c.Shown()) << c.Name;
    }
}

// The tool filling bar repeats: from the last bar-repeat sign before the
// click up to the clicked bar, one step; in the sign's own bar nothing.
TEST(LineEditorMouse, FillRepeatBars)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    TLineWindow w(song.get(), 0, QSize(1100, 600));
    TLineEditor &e = *w.Editor;
    e.SetFirstBar(1);
    const TGraficCollection &symbols = *song->GetScoreData(0)->GlobalGraficList;
    const auto repeats = [&] {
        std::vector<int32_t> bars;
        for (int i = 0; i < symbols.Count(); ++i)
            if (symbols.Entry(i)->Char == 110 || symbols.Entry(i)->Char == 111)
                bars.push_back(song->TaktArtList.BarAtTick(symbols.Entry(i)->Tick));
        return bars;
    };
    e.SetArrangeSymbolTool(10);   // the one-bar repeat sign
    QTest::mouseClick(&e, Qt::LeftButton, {}, PointOf(e, 0, song->TaktArtList.BarToTick(2) + 240, 20));
    ASSERT_EQ(repeats(), std::vector<int32_t>({2}));
    e.SetArrangeSymbolTool(12);   // the filling tool
    struct TFill {
        int32_t Bar;
        std::vector<int32_t> Repeats;
    };
    const TFill fills[] = {{2, {2}}, {4, {2, 3, 4}}};
    for (const TFill &fill : fills) {
        const std::string saved = editortest::SongText(*song);
        song->UndoStore.Clear();
        QTest::mouseClick(&e, Qt::LeftButton, {}, PointOf(e, 0, song->TaktArtList.BarToTick(fill.Bar) + 960, 20));
        EXPECT_EQ(repeats(), fill.Repeats) << fill.Bar;
        if (fill.Repeats.size() > 1)
            EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, "repeats filled"));
        else
            EXPECT_TRUE(NothingRecorded(*song, saved));
    }
}

// Entered and dragged notes sound on the track's device: each key once, at
// velocity 110, a note the engine ends after 150 ms.
TEST(LineEditorMouse, EnteredNotesSound)
{
    TOwnSettings settings;
    InstrStateGuard instrState;
    TRecordingPlayer player;
    auto library = CreateGMInstrLib("", "test.lbr");
    library->CurrentOutDevice()->DevPort = 5;
    auto song = ScoreSong("bach_846.mid");
    TLineWindow w(song.get(), 0, QSize(1100, 600));
    w.Host.Library = library.get();
    TLineEditor &e = *w.Editor;
    e.SetFirstBar(1);
    e.SelectTool(8, false);
    const QPoint at = PointOf(e, 0, song->TaktArtList.BarToTick(3) + 480, -40) + QPoint(2, 0);
    ASSERT_TRUE(e.LocateAt(at));
    const int key = e.KeyAtY(at.y()), higher = e.KeyAtY(at.y() - int(20 * e.Zoom()));
    ASSERT_GT(higher, key);
    QTest::mousePress(&e, Qt::LeftButton, Qt::ShiftModifier, at);
    LineMouse(&e, QEvent::MouseMove, at - QPoint(0, int(20 * e.Zoom())), Qt::LeftButton);
    const auto notes = player.Notes();
    ASSERT_EQ(notes.size(), 2u);
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].Key, i == 0 ? key : higher);
        EXPECT_EQ(notes[i].Velocity, 110);
        EXPECT_EQ(notes[i].DurationMs, 150);
        EXPECT_EQ(notes[i].Port, 5);
    }
    QTest::mouseRelease(&e, Qt::LeftButton, Qt::ShiftModifier, at - QPoint(0, int(20 * e.Zoom())));
    EXPECT_EQ(w.Host.Pushed, 1);
}

// A frame handle of a marked staff symbol drags its size: one step, undone
// byte for byte; a travel under the threshold changes nothing.
TEST(LineEditorMouse, FrameHandlesResizeASymbol)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    TLineWindow w(song.get(), 0, QSize(1100, 600));
    TLineEditor &e = *w.Editor;
    e.SetFirstBar(1);
    e.SetLineSymbolTool(5);   // glyph 155, a line of a length
    QTest::mouseClick(&e, Qt::LeftButton, {}, PointOf(e, 0, song->TaktArtList.BarToTick(2) + 480, -30));
    const TGraficCollection &list = *song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0)->TrackGraficList;
    const auto line = [&]() -> const TGraficCharCounter * {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Entry(i)->Char == 155)
                return list.Entry(i);
        return nullptr;
    };
    ASSERT_NE(line(), nullptr);
    // Given a length of a quarter, so that it shows.
    const_cast<TGraficCharCounter *>(line())->LengthT = 480;
    e.RefreshLine();
    const int32_t length = line()->LengthT;
    e.SetWorkMode(swm_SelectMode);
    const std::vector<QPoint> symbols = InkOnRow(e, pkSymbol, 0);
    ASSERT_FALSE(symbols.empty());
    QTest::mouseClick(&e, Qt::LeftButton, {}, symbols[0]);
    ASSERT_EQ(e.Marks().size(), 1u);
    const QRect area = e.Marks()[0].Area;
    // The right middle handle, just outside the mark.
    const QPoint handle(area.right() + 3, area.top() + area.height() / 2);
    struct TResize {
        int Travel;
        bool Records;
    };
    for (const TResize &resize : {TResize{10, false}, TResize{40, true}}) {
        const std::string saved = editortest::SongText(*song);
        song->UndoStore.Clear();
        if (e.Marks().empty())
            QTest::mouseClick(&e, Qt::LeftButton, {}, symbols[0]);
        LineDrag(e, handle, handle + QPoint(resize.Travel, 0));
        if (!resize.Records) {
            EXPECT_TRUE(NothingRecorded(*song, saved));
            continue;
        }
        ASSERT_NE(line(), nullptr);
        EXPECT_EQ(line()->LengthT, length + int32_t(std::nearbyint(resize.Travel / e.Zoom())));
        EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, "resized"));
    }
}

// What the marks, a drag's ghosts and the rubber band look like over the
// line, light and dark: the overlay items as a golden, the view as pictures.
TEST(LineEditorMouse, MarksGhostsAndBandPictures)
{
    TOwnSettings settings;
    auto song = ScoreSong("bach_846.mid");
    for (bool dark : {false, true}) {
        TLineWindow w(song.get(), 0, QSize(700, 360), dark);
        TLineEditor &e = *w.Editor;
        e.SetFirstBar(1);
        e.SetWorkMode(swm_SelectMode);
        const std::vector<QPoint> notes = InkOnRow(e, pkNote, 0);
        ASSERT_GE(notes.size(), 5u);
        QTest::mouseClick(&e, Qt::LeftButton, {}, notes[1]);
        QTest::mouseClick(&e, Qt::LeftButton, Qt::ControlModifier, notes[4]);
        // Grabbed and held a third higher: the ghosts follow the pointer.
        QTest::mousePress(&e, Qt::LeftButton, {}, notes[1]);
        for (int k = 1; k <= 3; ++k)
            LineMouse(&e, QEvent::MouseMove, notes[1] - QPoint(0, int(10 * k * e.Zoom())), Qt::LeftButton);
        std::string state = e.OverlayState();
        const auto write = [&](const std::string &name) {
            if (!editortest::WritingPictures())
                return;
            for (double ratio : {1.0, 2.0})
                editortest::WritePicture(e.Grab(ratio), name + (dark ? "_dark" : "_light") + (ratio > 1 ? "_2x" : "_1x"));
        };
        write("linemarks");
        QTest::keyClick(&e, Qt::Key_Escape);
        QTest::mouseRelease(&e, Qt::LeftButton, {}, notes[1]);
        // A rubber band being drawn.
        const QPoint from = notes[2] + QPoint(0, 40);
        QTest::mousePress(&e, Qt::LeftButton, {}, from);
        LineMouse(&e, QEvent::MouseMove, from + QPoint(30, -60), Qt::LeftButton);
        LineMouse(&e, QEvent::MouseMove, from + QPoint(60, -80), Qt::LeftButton);
        state += e.OverlayState();
        write("lineband");
        QTest::mouseRelease(&e, Qt::LeftButton, {}, from + QPoint(60, -80));
        if (!dark)
            EXPECT_TRUE(MatchesGoldenText(state, SONAVIA_TEST_DATA "/linemarks.txt"));
    }
}

// A dense piano line (a late-Romantic texture, the left hand's chords and
// rests rising under the right hand's beams): where the staves' ink would
// come within a staff space, the staves move apart in the line editor as on
// pages, at every zoom, and the first staff's space above grows until its
// ink stands a staff space under the ruler; a distance dragged in the staff
// column stands as dragged, and the song's stored distances never change.
TEST(LineEditor, StavesMoveApartForTheirInkUnlessTheirDistanceWasDragged)
{
    TOwnSettings settings;
    const struct {
        const char *Name;
        int Zoom;          // the zoom index
        int32_t FirstBar;  // counted from 0
        int32_t Dragged;   // the upper staff's height dragged to (0 none)
        bool Grows;
        int32_t DraggedAbove = 0;   // the first staff's space above dragged to (0 none)
    } cases[] = {
        {"bars 62-64 at 0.7", 4, 61, 0, true},
        {"bars 62-71 at 0.3", 1, 61, 0, true},
        {"bar 64 at 1.4", 6, 63, 0, true},
        {"bars 1-3, nothing near", 4, 0, 0, false},
        {"bars 62-64 dragged apart", 4, 61, 240, false},
        {"bars 62-64 dragged close", 4, 61, 170, false},
        {"bars 62-64, the space above dragged", 4, 61, 0, true, 90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SettingsFile->SetInteger(TLineEditor::ZoomSetting, c.Zoom);
        auto song = ScoreSong("clair_de_lune.mid");
        TPrintTrackList &tracks = *song->GetScoreData(0)->PrintSection->PrintTrackList;
        ASSERT_GE(tracks.Count(), 2);
        if (c.Dragged > 0 || c.DraggedAbove > 0) {
            // The upper staff's lower boundary or its space above dragged in the column.
            TLineWindow drag(song.get(), 0, QSize(1400, 700));
            const TLineStaffRow row = drag.Editor->Rows()[0];
            const bool above = c.DraggedAbove > 0;
            DragColumn(drag.Column, drag.Column->BoundaryY(0, above ? 0 : 2),
                       int32_t(std::lround(((above ? c.DraggedAbove - row.First : c.Dragged - row.Next)) *
                                           drag.Editor->Zoom())));
            ASSERT_EQ(above ? tracks.Track(0)->LEyFirst : tracks.Track(0)->LEyNext, above ? c.DraggedAbove : c.Dragged);
        }
        const std::string saved = editortest::SongText(*song);
        const int32_t taken = tracks.Track(0)->LEyNext + tracks.Track(1)->LEyFirst;
        TLineWindow w(song.get(), 0, QSize(1400, 700));
        w.Editor->SetFirstBar(c.FirstBar);
        const std::vector<TLineStaffRow> &rows = w.Editor->Rows();
        ASSERT_GE(rows.size(), 2u);
        // From the upper staff's top line to the lower one's.
        const int32_t distance = rows[1].Position + rows[1].First - rows[0].Position - rows[0].First;
        if (c.Grows)
            EXPECT_GT(distance, taken);
        else
            EXPECT_EQ(distance, taken);
        if (c.Dragged > 0)
            EXPECT_EQ(rows[0].Next, c.Dragged);
        if (c.DraggedAbove > 0)
            EXPECT_EQ(rows[0].First, c.DraggedAbove);
        // The column's boxes meet the moved staves.
        w.Column->SetLine(song.get(), &rows, 0, 0);
        EXPECT_LE(std::abs(w.Editor->RowTopPixels(1) + w.Editor->y() - w.Column->RowTop(1) - w.Column->y()), 1);
        TRecording_Canvas recording(96, rkBoxes);
        w.Editor->PaintView(recording, 1);
        const int32_t space = int32_t(TPageLineObject::InkGap * w.Editor->Zoom()) - 1;
        if (c.Dragged == 0) {
            const TFacingInk facing =
                FacingInk(StaffInk(recording.Operations(), 0, 0), StaffInk(recording.Operations(), 1, 0));
            // A staff space apart, give or take a pixel of rounding.
            EXPECT_GE(facing.Gap, space) << FacingInkText(facing);
        }
        if (c.DraggedAbove == 0) {
            int32_t highest = INT32_MAX;
            for (const TRecordedOperation &op : StaffInk(recording.Operations(), 0, 0))
                highest = std::min(highest, op.Box.Top);
            EXPECT_GE(highest, TLineEditor::RulerHeight + space);
        }
        EXPECT_EQ(editortest::SongText(*song), saved);
    }
}

TEST(LineEditor, StavesApartPictures)
{
    TOwnSettings settings;
    SettingsFile->SetInteger(TLineEditor::ZoomSetting, 4);
    auto song = ScoreSong("clair_de_lune.mid");
    for (bool dark : {false, true}) {
        TLineWindow w(song.get(), 0, QSize(1400, 520), dark);
        w.Editor->SetFirstBar(61);
        w.Column->SetLine(song.get(), &w.Editor->Rows(), 0, 0);
        if (!dark) {
            TRecording_Canvas recording;
            w.Editor->PaintView(recording, 1);
            EXPECT_TRUE(MatchesGoldenText(recording.Text(), SONAVIA_TEST_DATA "/lineeditor_inkapart.txt"));
        }
        for (double ratio : {1.0, 2.0}) {
            const std::string suffix = std::string(dark ? "_dark" : "_light") + (ratio > 1 ? "_2x" : "_1x");
            editortest::WritePicture(w.Editor->Grab(ratio), "lineeditor_inkapart" + suffix);
            if (ratio == 1.0)
                editortest::WritePicture(w.Window.grab().toImage(), "lineview_inkapart" + suffix);
        }
    }
}
