// Marks after a command on the marked notes of a page: the notes stay marked
// where the command left them, each with the mark that marking it alone on
// the page gives.
#include "editorfixture.h"

#include "document/markedlist.h"
#include "layout/noteitem.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/commands/scorecommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace {

using editortest::TEditorWindow;
using editortest::TRecordingHost;

// Runs a command on a page's marked notes and checks which notes stay marked and which rectangles
// mark them. The notes come from a recording of the painted page, are thinned to those with a tick
// of their own, and go into the editor's selection. After the command the selection is read back
// as keys of track, tick and key number, and the marks as sorted page areas. Keys are plain
// values, so a note can be looked up again after an edit or in a second editor.
struct TNoteKey {
    int32_t Track = 0, Tick = 0;
    int Key = 0;
    bool operator<(const TNoteKey &o) const { return std::tie(Track, Tick, Key) < std::tie(o.Track, o.Tick, o.Key); }
    bool operator==(const TNoteKey &) const = default;
};

// Every note the page drew, each once, by the track of its staff.
std::vector<TNoteKey> NotesDrawnOn(TScoreEditor &e, int page)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi, rkBoxes);
    e.Pages()->PaintPages(page, page, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    std::vector<TNoteKey> notes;
    std::set<TNoteKey> seen;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Item.Kind != pkNote || !op.Item.Object)
            continue;
        const auto &item = *static_cast<const TNoteItem *>(op.Item.Object);
        const TScoreEditorBase::TBarPlace place = e.PlaceOfScoreBar(op.Item.Bar);
        if (place.Page != page)
            continue;
        const TPageLineObject &line = e.Pages()->Line(place.Page, place.Line);
        // The range test has to come before Staff() is indexed, and a staff without a PrintTrack
        // has no track number to build a key from.
        if (op.Item.Staff < 0 || op.Item.Staff >= line.StaffCount() || !line.Staff(op.Item.Staff)->PrintTrack)
            continue;
        const TNoteKey key{line.Staff(op.Item.Staff)->PrintTrack->TrackNr, item.SourceTick, item.Key};
        // The set only filters repeats; the vector keeps the order in which the page drew the
        // notes.
        if (seen.insert(key).second)
            notes.push_back(key);
    }
    return notes;
}

// Replaces the selection. The notes go straight into the marked list, so ShowMarkedNotes runs once
// at the end, when the list is complete.
void Mark(TScoreEditor &e, const std::vector<TNoteKey> &notes)
{
    e.UnmarkAll(false);
    for (const TNoteKey &n : notes) {
        TScoreHitRec hit;
        hit.Track = n.Track;
        hit.Tick = hit.PositionKey = n.Tick;
        hit.Key = uint8_t(n.Key);
        auto item = std::make_unique<TMarkedNotenObj>(hit);
        item->Key = hit.Key;
        item->SourceTick = n.Tick;
        e.Selection().InsertMarked(std::move(item));
    }
    e.ShowMarkedNotes();
}

// Keys come in the order of the marked list, so callers sort them or search them. The kind is
// tested before the cast because the list can hold other objects.
std::vector<TNoteKey> MarkedKeys(TScoreEditor &e)
{
    std::vector<TNoteKey> keys;
    const TMarkedList &marked = e.Selection();
    for (int i = 0; i < marked.Count(); ++i)
        if (marked.Marked(i)->Kind == mkNote) {
            const auto &note = static_cast<const TMarkedNotenObj &>(*marked.Marked(i));
            keys.push_back({note.Track(), note.SourceTick, note.Key});
        }
    return keys;
}

// The notes alone at their tick on their track: a semitone either way is free.
std::vector<TNoteKey> SingleNotes(const std::vector<TNoteKey> &notes)
{
    // Counts first, then filters: keys 60 and 64 both at tick 480 of one track give a count of 2
    // and both drop out. Only equal start ticks count, so a longer note begun earlier excludes
    // nothing.
    std::map<std::pair<int32_t, int32_t>, int> atTick;
    for (const TNoteKey &n : notes)
        ++atTick[{n.Track, n.Tick}];
    std::vector<TNoteKey> single;
    for (const TNoteKey &n : notes)
        if (atTick[{n.Track, n.Tick}] == 1)
            single.push_back(n);
    return single;
}

using TAreaList = std::vector<std::pair<int, QRect>>;

TAreaList AreasOf(const TScoreEditor &e)
{
    TAreaList areas;
    for (const TScoreEditor::TMarkShown &m : e.Marks())
        areas.emplace_back(m.Page, m.Area);
    // QRect has no ordering of its own, and a fixed order lets two lists compare equal however
    // their marks were added.
    std::sort(areas.begin(), areas.end(), [](const auto &a, const auto &b) {
        return std::make_tuple(a.first, a.second.top(), a.second.left(), a.second.bottom(), a.second.right()) <
               std::make_tuple(b.first, b.second.top(), b.second.left(), b.second.bottom(), b.second.right());
    });
    return areas;
}

// Areas are compared as plain rectangles, so both editors must take this same path to the same
// zoom and page.
void OpenAtFirstPage(TScoreEditor &e, TTapeSong &song)
{
    e.SetSong(&song, 0);
    e.SetZoom(0.2);
    e.ScrollToPage(0, true);
    (void)e.Grab(1);
}

// The page's single notes marked in an editor open at its first page.
struct TMarkedPage {
    // Members are built in this order and destroyed in reverse: the host needs the song, the
    // window the host, and the reference the window.
    std::unique_ptr<TTapeSong> Song = editortest::ImportSong("chamber_septet.mid");
    TRecordingHost Host{Song.get()};
    TEditorWindow Window{Host, false, QSize(700, 500)};
    TScoreEditor &Editor = Window.Editor();
    std::vector<TNoteKey> Notes;
    TMarkedPage()
    {
        OpenAtFirstPage(Editor, *Song);
        Notes = SingleNotes(NotesDrawnOn(Editor, 1));
        Mark(Editor, Notes);
    }
};

TEST(CommandMarks, NotesMovedBySemitonesStayMarkedWhereTheyWent)
{
    editortest::UseMusicFonts();
    for (const int step : {1, -1}) {
        SCOPED_TRACE(step);
        // A new page for each step, so the move down starts from the unedited song.
        TMarkedPage page;
        ASSERT_GT(page.Notes.size(), 20u);
        ASSERT_EQ(page.Editor.Marks().size(), page.Notes.size());
        MoveMarkedVertical(page.Editor, step, 0);
        // A semitone another note takes keeps the note where it was.
        const std::vector<TNoteKey> kept = MarkedKeys(page.Editor);
        EXPECT_EQ(kept.size(), page.Notes.size());
        size_t moved = 0;
        for (const TNoteKey &k : kept) {
            // Takes the step back to find the origin: with step 1, a kept 61 looks for 60.
            const bool went = std::find(page.Notes.begin(), page.Notes.end(), TNoteKey{k.Track, k.Tick, k.Key - step}) !=
                              page.Notes.end();
            const bool stayed = std::find(page.Notes.begin(), page.Notes.end(), k) != page.Notes.end();
            EXPECT_TRUE(went || stayed) << k.Track << " " << k.Tick << " " << k.Key;
            moved += went ? 1 : 0;
        }
        // Without this a command that moved nothing would pass, since every note would count as
        // stayed. With 21 notes, 21 / 2 is 10, so at least 11 must move.
        EXPECT_GT(moved, page.Notes.size() / 2);
    }
}

TEST(CommandMarks, ChangedNotesKeepTheMarksEachNoteAloneGets)
{
    editortest::UseMusicFonts();
    TMarkedPage page;
    TScoreEditor &e = page.Editor;
    ASSERT_GT(page.Notes.size(), 20u);
    ApplyNoteAttribute(e, 2, 2);
    std::vector<TNoteKey> kept = MarkedKeys(e), notes = page.Notes;
    // Vector equality depends on order, so both sides are sorted first.
    std::sort(kept.begin(), kept.end());
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(kept, notes);
    const TAreaList afterCommand = AreasOf(e);
    EXPECT_EQ(afterCommand.size(), notes.size());

    // The same notes marked one by one where the page drew them, in this
    // editor and in one opened on the edited song.
    e.UnmarkAll(false);
    e.ShowMarkedNotes();
    // Marks left over here would mix with those added below and spoil the comparison.
    ASSERT_TRUE(e.Marks().empty());
    TRecordingHost freshHost(page.Song.get());
    // The same window size as in TMarkedPage, so that the areas are comparable.
    TEditorWindow freshWindow(freshHost, false, QSize(700, 500));
    TScoreEditor &fresh = freshWindow.Editor();
    OpenAtFirstPage(fresh, *page.Song);
    for (const TNoteKey &n : notes) {
        EXPECT_TRUE(e.MarkNoteAt(n.Track, n.Tick, n.Key)) << n.Track << " " << n.Tick << " " << n.Key;
        EXPECT_TRUE(fresh.MarkNoteAt(n.Track, n.Tick, n.Key)) << n.Track << " " << n.Tick << " " << n.Key;
    }
    // Compares whole lists, so each MarkNoteAt call must add to the earlier marks and not replace
    // them.
    EXPECT_EQ(afterCommand, AreasOf(e));
    EXPECT_EQ(afterCommand, AreasOf(fresh));
}

}  // namespace
