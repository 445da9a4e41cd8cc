// The note editor on real songs opened through the File menu and shown from
// the tape view's part view by keys: the drum grid shows a row for every key
// the part plays, kit or not, and edits there.
#include "sequencer/arrangement/partroll.h"
#include "shellfixture.h"
#include "modaldriver.h"
#include "savegrabs.h"
#include "desktoppalettes.h"

#include "controls/buttons/speedbttn.h"
#include "controls/lists/scrolllistbox.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/notespans.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/undostore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWheelEvent>

#include <set>

namespace {

void PutVariableLength(std::string &out, uint32_t value)
{
    std::string bytes(1, char(value & 0x7F));
    while (value >>= 7)
        bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
    out += bytes;
}

// A rock groove on the drum channel at 96 ticks a quarter, 16 bars of 4/4:
// the bass drum (36) on every beat, the snare (38) on two and four, and two
// keys below the kit's first entry: 22 on every eighth and 26 on each bar's
// last eighth (144 hits).
std::string GrooveBelowTheKit()
{
    struct THit {
        uint32_t Tick;
        uint8_t Key;
    };
    std::vector<THit> hits;
    for (uint32_t bar = 0; bar < 16; ++bar)
        for (uint32_t eighth = 0; eighth < 8; ++eighth) {
            const uint32_t tick = bar * 384 + eighth * 48;
            if (eighth % 2 == 0)
                hits.push_back({tick, 36});
            if (eighth == 2 || eighth == 6)
                hits.push_back({tick, 38});
            hits.push_back({tick, 22});
            if (eighth == 7)
                hits.push_back({tick, 26});
        }
    std::string track = {'\x00', '\xFF', '\x58', '\x04', 4, 2, 24, 8};
    uint32_t at = 0;
    for (size_t i = 0; i < hits.size();) {
        const uint32_t tick = hits[i].Tick;
        size_t end = i;
        for (; end < hits.size() && hits[end].Tick == tick; ++end) {
            PutVariableLength(track, tick - at);
            at = tick;
            track += {'\x99', char(hits[end].Key), '\x64'};
        }
        for (size_t k = i; k < end; ++k) {
            PutVariableLength(track, tick + 24 - at);
            at = tick + 24;
            track += {'\x89', char(hits[k].Key), '\x00'};
        }
        i = end;
    }
    track += {'\x00', '\xFF', '\x2F', '\x00'};
    std::string file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    for (const int shift : {24, 16, 8, 0})
        file += char((track.size() >> shift) & 0xFF);
    return file + track;
}

} // namespace

class NoteEditorViews : public ShellTest {
protected:
    // The MIDI file (its bytes) opened through the File menu's dialogs, its
    // first part in the note editor.
    void OpenInNoteEditor(const char *file, const std::string &bytes = {})
    {
        Start();
        window_->setWindowState(Qt::WindowNoState);
        window_->resize(1200, 900);
        window_->show();
        QTRY_VERIFY(window_->Ready());
        QApplication::setActiveWindow(window_.get());
        QDir().mkpath(Home("Music"));
        const std::string midi = FromQString(Home("Music/")) + file;
        if (bytes.empty()) {
            QFile::copy(ToQString(ScoresData(file)), ToQString(midi));
        } else {
            QFile out(ToQString(midi));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes.data(), qint64(bytes.size()));
        }
        {
            TModalDriver driver({ChooseFile(midi), ImportMidi()});
            window_->Action("LadenMenu")->trigger();
            ASSERT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
        }
        if (!Tape())
            QTest::mouseClick(window_->Button("ShowTapeBttn"), Qt::LeftButton);
        ASSERT_NE(Tape(), nullptr);
        QWidget *parts = Tape()->Arrangement().PartView;
        parts->setFocus();
        QTest::keyClick(parts, Qt::Key_Right);
        QTest::keyClick(parts, Qt::Key_Return);
        ASSERT_NE(Tape()->LowerPanel(), nullptr);
        ASSERT_EQ(Tape()->LowerPanel()->Number(), tpNoteEditor);
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TTapeView *Tape() { return dynamic_cast<TTapeView *>(Form().View()->Widget()); }
    TMultiGridForm &Editor() { return *static_cast<TEditorForm *>(Tape()->LowerPanel()->Widget())->GridForm(); }
};

// A rock groove plays 144 hits on keys 22 and 26, which the kit lacks: their
// rows come first, named as the drum map names the keys, each hit on its
// row; a click on one of them deletes it as one undo step.
TEST_F(NoteEditorViews, TheDrumGridShowsARowForEveryKeyThePartPlays)
{
    OpenInNoteEditor("groove.mid", GrooveBelowTheKit());
    TMultiGridForm &editor = Editor();
    TDrumGrid &grid = editor.DrumGrid();
    ASSERT_TRUE(grid.isVisible());
    ASSERT_NE(grid.Part, nullptr);
    std::set<int> played;
    int outsideKit = 0;
    for (const TNoteSpan &hit : grid.SpansOf(*grid.Part).All()) {
        played.insert(hit.Key);
        outsideKit += hit.Key < 35;
    }
    ASSERT_EQ(outsideKit, 144);
    for (const int key : played)
        EXPECT_GE(grid.DrumRowOfKey(key), 0) << "key " << key << " has a row";
    // Below the kit's first entry, in key order, at the top of the list.
    ASSERT_GE(editor.DrumList().count(), 2);
    EXPECT_EQ(grid.DrumKeyOfRow(0), 22);
    EXPECT_EQ(grid.DrumKeyOfRow(1), 26);
    EXPECT_EQ(FromQString(editor.DrumList().item(0)->text()), "22;Key 22");
    EXPECT_EQ(FromQString(editor.DrumList().item(1)->text()), "26;Key 26");
    EXPECT_EQ(editor.DrumList().count(), int(grid.Rows().size()));
    // To look at: SONAVIA_SAVE_GRABS=folder writes the note editor, light and dark.
    if (SavingGrabs()) {
        const QPalette saved = QApplication::palette();
        for (const auto &[name, palette] : {std::pair{"light", LightDesktopPalette()}, {"dark", DarkDesktopPalette()}}) {
            QApplication::setPalette(palette);
            QCoreApplication::processEvents();
            SaveGrabs(editor, QStringLiteral("drumgrid_rows_%1").arg(name));
        }
        QApplication::setPalette(saved);
    }

    // The first hit of key 22, clicked where it shows: it goes, as one step.
    const TNoteSpans &spans = grid.SpansOf(*grid.Part);
    const TNoteSpan first = spans[spans.NotesOfKey(22)[0]];
    const int32_t row = grid.DrumRowOfKey(22) - grid.TopRow;
    ASSERT_GE(row, 0) << "the row is in view";
    const QPoint at(grid.ColumnOf(grid.Part->PartStart + first.Start) + 2, row * grid.RowHeight + grid.RowHeight / 2);
    TTapeSong &song = *session_->OwnSong(Form().Song());
    const int steps = song.UndoStore.UndoList().Count();
    QTest::mouseClick(&grid, Qt::LeftButton, {}, at);
    EXPECT_EQ(song.UndoStore.UndoList().Count(), steps + 1);
    int left = 0;
    for (const TNoteSpan &hit : grid.SpansOf(*grid.Part).All())
        left += hit.Key < 35;
    EXPECT_EQ(left, 143);
}

// Ctrl and the wheel over the piano roll: each notch moves the visible span
// one step of a fixed ladder, in and out the same steps, up to the limits.
TEST_F(NoteEditorViews, EachCtrlWheelNotchZoomsThePianoRollOneStepOfALadder)
{
    OpenInNoteEditor("the_entertainer.mid");
    TMultiGridForm &editor = Editor();
    TFirstGridWindow &grid = editor.VisibleGrid();
    ASSERT_EQ(&grid, static_cast<TFirstGridWindow *>(&editor.KeyGrid()));
    const int32_t bar = 2 * Form().Song().ppQTickerRes;   // 2/4
    // The bars the grid shows.
    const auto span = [&] { return grid.width() * grid.TicksPerPixel / bar; };
    const auto notch = [&](int direction) {
        const QPoint at = grid.rect().center();
        QWheelEvent wheel(QPointF(at), QPointF(grid.mapToGlobal(at)), QPoint(), QPoint(0, 120 * direction),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&grid, &wheel);
    };
    std::vector<double> spans{span()};
    for (int i = 0; i < 20; ++i) {
        notch(-1);   // down: out
        spans.push_back(span());
    }
    for (int i = 0; i < 40; ++i) {
        notch(1);   // up: in
        spans.push_back(span());
    }
    for (size_t i = 1; i < spans.size(); ++i) {
        const double ratio = spans[i] / spans[i - 1];
        const bool out = i <= 20;
        SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(spans[i - 1]) + " -> " + std::to_string(spans[i]) +
                     " bars");
        if (ratio == 1.0)
            continue;   // at a limit
        // The first notch goes from the zoom shown to the ladder's next step.
        if (i == 1)
            EXPECT_TRUE(ratio > 1 && ratio < 1.6);
        else
            EXPECT_TRUE(out ? ratio > 1.2 && ratio < 1.6 : ratio < 1 / 1.2 && ratio > 1 / 1.6);
    }
    // The limits are reached and kept; the steps between them are the same both ways.
    EXPECT_EQ(spans[20], spans[19]);
    EXPECT_EQ(spans[60], spans[59]);
    std::vector<double> outward(spans.begin() + 1, spans.begin() + 21), inward;
    for (size_t i = 20; i < spans.size(); ++i)
        if (inward.empty() || spans[i] != inward.back())
            inward.push_back(spans[i]);
    std::sort(outward.begin(), outward.end());
    outward.erase(std::unique(outward.begin(), outward.end()), outward.end());
    for (const double s : outward)
        EXPECT_TRUE(std::find(inward.begin(), inward.end(), s) != inward.end()) << s << " bars on the way back";
}
