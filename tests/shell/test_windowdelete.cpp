// One press of Delete in the piano roll of the real main window removes the
// marked notes and nothing else, as one undo step that Ctrl+Z takes back byte
// for byte: the window passes a key on once, where it starts.
#include "shellfixture.h"

#include "document/song.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/noteeditor/notegrid.h"
#include "sequencer/noteeditor/notespans.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <QCoreApplication>
#include <QTest>

#include <string>
#include <vector>

class WindowDelete : public ShellTest {};

TEST_F(WindowDelete, OneDeleteInThePianoRollRemovesExactlyTheMarkedNotesAsOneStep)
{
    for (const size_t marked : {size_t(1), size_t(3)}) {
        SCOPED_TRACE(std::to_string(marked) + " marked");
        Start(false);
        window_ = std::make_unique<TVanto>(*session_);
        const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "delete.tsn"));
        TTapeSong *song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->ViewState.ViewKind = 2;
        window_->resize(1400, 900);
        window_->show();
        window_->ShowSong(*song);
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        auto *form = qobject_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
        auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
        ASSERT_NE(tape, nullptr);

        // The first part with enough notes, opened in the note editor.
        int track = -1;
        TPart *part = nullptr;
        for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
            for (int i = 0; song->Track(t) && i < song->Track(t)->Parts->Count() && !part; ++i)
                if (song->Track(t)->Parts->Part(i)->Notes->Count() > 10) {
                    track = t;
                    part = song->Track(t)->Parts->Part(i);
                }
        ASSERT_NE(part, nullptr);
        // Selected as a click in the part view selects it, then opened as a double click opens it.
        song->SelectedParts.ClearItems();
        song->SelectedParts.Add(std::make_unique<TSelListObject>(track, part));
        part->Selected = true;
        tape->OpenPartInEditor(track, part);
        QCoreApplication::processEvents();
        ASSERT_NE(tape->LowerPanel(), nullptr);
        auto *editor = dynamic_cast<TEditorForm *>(tape->LowerPanel()->Widget());
        ASSERT_TRUE(editor && editor->GridForm());
        TFirstGridWindow &grid = editor->GridForm()->VisibleGrid();

        // Every other note of the first ones marked, so that the notes after them are not.
        const std::vector<TNoteSpan> notes = grid.Spans().All();
        ASSERT_GT(notes.size(), 2 * marked);
        grid.UnmarkAll(false);
        for (size_t i = 0; i < marked; ++i) {
            const TNoteSpan &s = notes[2 * i];
            ASSERT_TRUE(grid.MarkNote(s.Start, s.End, s.Key, s.Velocity));
        }
        const std::string before = SongState(*song);
        const int steps = song->UndoStore.UndoList().Count();
        grid.setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), &grid);

        QTest::keyClick(&grid, Qt::Key_Delete);
        EXPECT_EQ(grid.Spans().All().size(), notes.size() - marked);
        EXPECT_EQ(song->UndoStore.UndoList().Count(), steps + 1);
        for (size_t i = 0; i < marked; ++i)
            EXPECT_EQ(grid.Spans().All()[i], notes[2 * i + 1]) << "the unmarked notes stay";

        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(SongState(*song) == before) << "undo gives the song back byte for byte";
        End();
    }
}
