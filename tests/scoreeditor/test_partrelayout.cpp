// A command on marked notes tells the relayout which parts it changed in
// which bars: the pages laid out after it equal those laid out without, and
// those of the changed song opened anew. A second command, on the notes of
// some staves of the lines the first laid out again, takes the other staves'
// bars over from those lines and gives the same pages.
#include "editorfixture.h"
#include "test_scorecommandsfixture.h"

#include "document/markedlist.h"
#include "layout/barranges.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/commands/scorecommands.h"
#include "support/pagespictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using editortest::TRecordingHost;

struct TDrawnNote {
    int32_t Track = 0, Tick = 0, Staff = 0;
    int Key = 0;
};

// The notes page 1 drew, each once, in drawing order.
std::vector<TDrawnNote> NotesOnFirstPage(TScoreEditor &e)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi, rkBoxes);
    e.Pages()->PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    std::vector<TDrawnNote> notes;
    std::set<std::tuple<int32_t, int32_t, int>> seen;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Item.Kind != pkNote || !op.Item.Object)
            continue;
        const auto &item = *static_cast<const TNoteItem *>(op.Item.Object);
        const TScoreEditorBase::TBarPlace place = e.PlaceOfScoreBar(op.Item.Bar);
        if (place.Page != 1)
            continue;
        const TPageLineObject &line = e.Pages()->Line(place.Page, place.Line);
        if (op.Item.Staff < 0 || op.Item.Staff >= line.StaffCount() || !line.Staff(op.Item.Staff)->PrintTrack)
            continue;
        const int32_t track = line.Staff(op.Item.Staff)->PrintTrack->TrackNr;
        if (seen.insert({track, item.SourceTick, item.Key}).second)
            notes.push_back({track, item.SourceTick, op.Item.Staff, item.Key});
    }
    return notes;
}

// The notes alone at their tick on their track: a semitone either way is free.
std::vector<TDrawnNote> SingleNotes(const std::vector<TDrawnNote> &notes)
{
    std::map<std::pair<int32_t, int32_t>, int> atTick;
    for (const TDrawnNote &n : notes)
        ++atTick[{n.Track, n.Tick}];
    std::vector<TDrawnNote> single;
    for (const TDrawnNote &n : notes)
        if (atTick[{n.Track, n.Tick}] == 1)
            single.push_back(n);
    return single;
}

// The first notes of the first track with three single notes.
std::vector<TDrawnNote> ThreeOfOneTrack(const std::vector<TDrawnNote> &single)
{
    std::map<int32_t, std::vector<TDrawnNote>> byTrack;
    for (const TDrawnNote &n : single)
        if (auto &of = byTrack[n.Track]; of.size() < 3) {
            of.push_back(n);
            if (of.size() == 3)
                return of;
        }
    return {};
}

void Mark(TScoreEditor &e, const std::vector<TDrawnNote> &notes)
{
    e.UnmarkAll(false);
    for (const TDrawnNote &n : notes) {
        TScoreHitRec hit;
        hit.Track = n.Track;
        hit.Tick = hit.PositionKey = n.Tick;
        hit.Key = uint8_t(n.Key);
        hit.EditorE = n.Staff;
        auto item = std::make_unique<TMarkedNotenObj>(hit);
        item->Key = hit.Key;
        item->SourceTick = n.Tick;
        e.Selection().InsertMarked(std::move(item));
    }
    e.ShowMarkedNotes();
}

std::string WholePages(TScoreEditor &e)
{
    e.LayOutAll();
    return PagesPictures(*e.Pages());
}

// An editor that lays the changed bars out again without being told which
// parts changed where.
class TUntoldEditor : public TScoreEditor {
public:
    using TScoreEditor::TScoreEditor;
    bool RebuildPartBars(int32_t firstBar, int32_t lastBar, std::vector<TScorePages::TChangedPart>) override
    {
        return RebuildBarRange(firstBar, lastBar);
    }
};

// The orchestral song's first bars open at the first page in an editor.
struct TOpenSong {
    std::unique_ptr<TTapeSong> Song = editortest::ScoredSong("concerto_for_orchestra_1.mid");
    TRecordingHost Host{Song.get()};
    std::unique_ptr<TScoreEditor> Editor;
    explicit TOpenSong(bool told)
        : Editor(told ? std::make_unique<TScoreEditor>(nullptr, Host) : std::make_unique<TUntoldEditor>(nullptr, Host))
    {
        Song->GetScoreData(0)->FieldList->SetSingleRange(0, 8);
        Editor->resize(700, 500);
        Editor->SetSong(Song.get(), 0);
        Editor->SetZoom(0.2);
        Editor->ScrollToPage(0, true);
        (void)Editor->Grab(1);
    }
};

TEST(PartRelayout, CommandsOnMarkedNotesLayOutAsWithoutTheChangedParts)
{
    editortest::UseMusicFonts();
    struct TCase {
        const char *Name;
        bool OneTrack;   // three notes of one track, else the page's single notes
        std::function<void(TScoreEditor &)> Command;
    };
    const std::vector<TCase> cases = {
        {"note heads", false, [](TScoreEditor &e) { ApplyNoteAttribute(e, 2, 2); }},
        {"a semitone up", false, [](TScoreEditor &e) { MoveMarkedVertical(e, 1, 0); }},
        {"a semitone down", false, [](TScoreEditor &e) { MoveMarkedVertical(e, -1, 0); }},
        {"a slur", true, [](TScoreEditor &e) { SlurMarkedNotes(e, 0); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenSong told(true), untold(false);
        const std::vector<TDrawnNote> single = SingleNotes(NotesOnFirstPage(*told.Editor));
        const std::vector<TDrawnNote> marked = c.OneTrack ? ThreeOfOneTrack(single) : single;
        std::set<int32_t> tracks;
        for (const TDrawnNote &n : marked)
            tracks.insert(n.Track);
        ASSERT_GE(marked.size(), 3u);
        ASSERT_TRUE(c.OneTrack || tracks.size() >= 4u);
        std::map<TOpenSong *, int64_t> takenBySecond;
        for (TOpenSong *open : {&told, &untold}) {
            Mark(*open->Editor, marked);
            c.Command(*open->Editor);
            ASSERT_EQ(open->Host.Pushed, 1);
            EXPECT_GT(open->Editor->Pages()->LinesRefilled(), 0);
            open->Editor->UnmarkAll(false);
            // The single notes of two staves a semitone up.
            std::vector<TDrawnNote> some;
            std::vector<int32_t> someTracks;
            for (const TDrawnNote &n : SingleNotes(NotesOnFirstPage(*open->Editor))) {
                if (someTracks.size() < 2 && std::find(someTracks.begin(), someTracks.end(), n.Track) == someTracks.end())
                    someTracks.push_back(n.Track);
                if (std::find(someTracks.begin(), someTracks.end(), n.Track) != someTracks.end())
                    some.push_back(n);
            }
            const int64_t taken = open->Editor->Pages()->StaffBarsTakenOver();
            Mark(*open->Editor, some);
            MoveMarkedVertical(*open->Editor, 1, 0);
            ASSERT_EQ(open->Host.Pushed, 2);
            takenBySecond[open] = open->Editor->Pages()->StaffBarsTakenOver() - taken;
            open->Editor->UnmarkAll(false);
        }
        EXPECT_GT(takenBySecond[&told], takenBySecond[&untold]);
        EXPECT_EQ(editortest::SongText(*told.Song), editortest::SongText(*untold.Song));
        const std::string toldPages = WholePages(*told.Editor);
        EXPECT_EQ(cmdtest::FirstDifference(toldPages, WholePages(*untold.Editor)), "");
        // Both equal the pages of the changed song opened anew.
        TRecordingHost freshHost{told.Song.get()};
        TScoreEditor fresh(nullptr, freshHost);
        fresh.resize(700, 500);
        fresh.SetSong(told.Song.get(), 0);
        fresh.SetZoom(0.2);
        EXPECT_EQ(cmdtest::FirstDifference(toldPages, WholePages(fresh)), "");
    }
}

}  // namespace
