// The score view's editors in the program's window sound the notes entered
// with the mouse through the session's instrument library: a note-on of the
// key at velocity 110 on the track's device, its note-off 150 ms later by
// the engine, the key a semitone up at a release of Shift; the entered note
// is one undo step.
#include "memoryportfixture.h"

#include "document/song.h"
#include "editing/undoapply.h"
#include "layout/barspacing.h"
#include "engine/scoreline.h"
#include "layout/pagelines.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/memoryport.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiengine.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/document/undostore.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>

namespace {

class ScoreAudition : public MemoryPortShellTest {
protected:
    TScoreEditorForm &ShowScore(const std::string &file)
    {
        const TOpenResult opening = session_->OpenFile(MakeSongFile(file, "audition.tsn"));
        song_ = opening.Song;
        EXPECT_TRUE(song_) << opening.Error;
        song_->ViewState.ViewKind = 3;
        window_->resize(1400, 900);
        window_->show();
        window_->ShowSong(*song_);
        QCoreApplication::processEvents();
        TSongForm &form = *qobject_cast<TSongForm *>(window_->SongWindow());
        return *ScoreFormOf(form.View())->EditorForm();
    }
    // The note messages of the memory port: (status, key, velocity) and time.
    std::vector<TMidiLogEntry> NoteMessages()
    {
        clock_.Advance(std::chrono::milliseconds(0));
        std::vector<TMidiLogEntry> notes;
        for (const TMidiLogEntry &entry : MidiEngine()->MemoryPort()->Entries())
            if (entry.Bytes.size() == 3 && (entry.Bytes[0] & 0xE0) == 0x80)
                notes.push_back(entry);
        return notes;
    }
    TTapeSong *song_ = nullptr;
};

// A point on the first staff of the page editor's first line, in the view.
QPoint PageStaffPoint(TScoreEditor &e, int steps)
{
    e.SetZoom(0.5);
    e.LayOutThroughPage(1);
    const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
    const TPageLineObject &line = e.Pages()->Line(1, 0);
    const TBarInfoObject &bar = *line.Bars->Bar(1);
    const TPageLineTrackObject &staff = *line.Staff(0);
    const double ns = e.Pages()->NoteSize();
    const double left = bar.X + bar.Lead + bar.LeadExtra;
    const QPoint at(int(box.Left + (left + 0.5 * (bar.X + bar.TotalWidth - left)) * ns),
                    int(box.Top + (staff.yOffset + staff.yFirst + 10 * steps) * ns));
    e.SetScrollX(e.Strip().StripLeft(0) + int(at.x() * e.Zoom()));
    e.SetScrollY(4 + int(at.y() * e.Zoom()));
    return e.ViewPointOf(1, at.x(), at.y());
}

QPoint LineStaffPoint(TLineEditor &e, int steps)
{
    e.SetFirstBar(1);
    EXPECT_FALSE(e.Rows().empty());
    if (e.Rows().empty())
        return {};
    const TLineStaffRow &row = e.Rows()[0];
    const int32_t x = 1 + int32_t(e.Line()->TickToX(e.Song()->TaktArtList.BarToTick(2) + 480) * e.Zoom());
    return QPoint(x, e.RowTopPixels(0) + int32_t((row.First + 10 * steps) * e.Zoom()));
}

}  // namespace

TEST_F(ScoreAudition, EnteredNotesSoundInBothEditors)
{
    StartOnClock();
    TScoreEditorForm &form = ShowScore("bach_846.mid");
    for (const int mode : {4, 6}) {
        SCOPED_TRACE(mode);
        form.SwitchEditorFromPalette(mode);
        QCoreApplication::processEvents();
        TScoreEditorBase &e = *form.ActiveEditor();
        e.SelectTool(8, false);
        const QPoint at = mode == 4 ? PageStaffPoint(*form.PageEditor(), 3) : LineStaffPoint(*form.LineEditor(), 3);
        MidiEngine()->MemoryPort()->Clear();
        const int steps = song_->UndoStore.UndoList().Count();
        QTest::mousePress(&e, Qt::LeftButton, {}, at);
        std::vector<TMidiLogEntry> notes = NoteMessages();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].Bytes[0] & 0xF0, 0x90);
        EXPECT_EQ(notes[0].Bytes[2], 110);
        const uint8_t key = notes[0].Bytes[1];
        clock_.Advance(std::chrono::milliseconds(149));
        EXPECT_EQ(NoteMessages().size(), 1u);
        clock_.Advance(std::chrono::milliseconds(2));
        notes = NoteMessages();
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[1].Bytes[1], key);
        EXPECT_TRUE((notes[1].Bytes[0] & 0xF0) == 0x80 || notes[1].Bytes[2] == 0);
        // Shift released while the button is held: a semitone up, sounding.
        QTest::keyPress(&e, Qt::Key_Shift);
        QTest::keyRelease(&e, Qt::Key_Shift);
        notes = NoteMessages();
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_EQ(notes[2].Bytes[0] & 0xF0, 0x90);
        EXPECT_EQ(notes[2].Bytes[1], key + 1);
        EXPECT_EQ(notes[2].Bytes[2], 110);
        QTest::mouseRelease(&e, Qt::LeftButton, {}, at);
        EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps + 1);
        clock_.Advance(std::chrono::milliseconds(200));   // its note-off too
    }
}
