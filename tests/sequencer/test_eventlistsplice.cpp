// The event list on a real two-hand piano piece after a change of notes alone: the
// changed parts' note rows are built again and spliced in. After every edit,
// undo and redo the list shows exactly the rows a fresh build makes, and the
// marked row stays on its event.
#include "tapefixture.h"

#include "document/song.h"
#include "editing/songedit.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/notegridundo.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"

#include <QApplication>
#include <QListView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers as the sequencer's host and leaves every other hook of the base class as it is.
class TSpliceListHost : public TEventListHost {
public:
    bool IsSequencer() const override { return true; }
};

struct TListedPart {
    int Track = 0;
    TPart *Part = nullptr;
};

// The part with the most notes, and a part of another track.
std::vector<TListedPart> FullestParts(TTapeSong &song)
{
    // Tracks are numbered from 1. Parts without notes are left out, so both parts returned have
    // rows to build.
    std::vector<TListedPart> parts;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; song.Track(t) && i < song.Track(t)->Parts->Count(); ++i)
            if (TPart *part = song.Track(t)->Parts->Part(i); part->Notes && part->Notes->Count() > 0)
                parts.push_back({t, part});
    // The sort is stable, so parts with equal note counts stay in track order and the choice is
    // the same on every run.
    std::stable_sort(parts.begin(), parts.end(), [](const TListedPart &a, const TListedPart &b) {
        return a.Part->Notes->Count() > b.Part->Notes->Count();
    });
    // The search starts behind the front part and takes the fullest part whose track differs from
    // it. The song must have notes on two tracks.
    const auto other = std::find_if(parts.begin() + 1, parts.end(),
                                    [&](const TListedPart &p) { return p.Track != parts.front().Track; });
    return {parts.front(), *other};
}

// A selection is held twice, in the song's list and in each part's own flag. Both are cleared over
// all tracks before the given parts are set, so the two agree.
void Select(TTapeSong &song, const std::vector<TListedPart> &parts)
{
    song.SelectedParts.ClearItems();
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; song.Track(t) && i < song.Track(t)->Parts->Count(); ++i)
            song.Track(t)->Parts->Part(i)->Selected = false;
    for (const TListedPart &p : parts) {
        p.Part->Selected = true;
        song.SelectedParts.Add(std::make_unique<TSelListObject>(p.Track, p.Part));
    }
}

TNoteList PartNotes(const TPart &part)
{
    TNoteList notes;
    // Ticks count from the part's start: a part from 1920 to 3840 is asked for 0 to 1921.
    part.NotesInRange(0, part.PartEnd - part.PartStart + 1, notes);
    return notes;
}

std::unique_ptr<TNoteMsg> Copy(const TNoteMsg &note)
{
    return TNoteMsg::CreateCopy(note);
}

// A key the part never plays.
uint8_t UnusedKey(const TPart &part)
{
    const TNoteList notes = PartNotes(part);
    // Tries 108 down to 22 and returns 0 when all of them are played, which the test asserts
    // against.
    for (uint8_t key = 108; key > 21; --key)
        if (std::none_of(notes.begin(), notes.end(), [key](const auto &n) { return n->Key == key; }))
            return key;
    return 0;
}

}  // namespace

TEST(EventListSplice, RowsAfterEveryEditUndoAndRedoAreTheRowsOfAFreshBuild)
{
    auto song = tapetest::OpenScore("bach_846.mid");
    ASSERT_TRUE(song);
    const std::vector<TListedPart> parts = FullestParts(*song);
    ASSERT_EQ(parts.size(), 2u);
    tapetest::THostLog undo(*song);
    TSpliceListHost host;
    QWidget window;
    window.resize(300, 600);
    auto *form = new TEventForm(&window, host);
    form->setGeometry(0, 0, 283, 600);
    window.show();
    const int track = parts[0].Track;
    TPart &part = *parts[0].Part;
    const uint8_t unused = UnusedKey(part);
    ASSERT_GT(unused, 0);

    // Each edit of the fullest part's notes, as the note editor makes it.
    using TEdit = std::function<std::unique_ptr<TUndoBasisObject>()>;
    // Reads the part anew at each call and hands out a copy, so changing it leaves the part's own
    // note alone. An index past the end takes the last note: 300 in a part of 200 notes gives note
    // 199.
    const auto nth = [&](size_t index) { return Copy(*PartNotes(part)[std::min(index, PartNotes(part).size() - 1)]); };
    // The unused key keeps the new note from sharing a key with a note already there, wherever it
    // is placed.
    const auto inserted = [&](int32_t tick) {
        auto note = nth(0);
        note->Key = unused;
        note->StartTick = tick;
        note->Length = 30;
        return note;
    };
    // The edits are functions because each must copy the notes as they stand when it runs.
    // ReplacePartNotes takes the notes to add first, then those to remove.
    const struct {
        const char *Name;
        TEdit Edit;
    } edits[] = {
        {"a velocity", [&] {
             TNoteList notes;
             notes.push_back(nth(40));
             // Picks 41 if the velocity is already 40, so the edit is a real change for any note.
             notes.front()->Velocity = notes.front()->Velocity == 40 ? 41 : 40;
             return ChangePartNotes(*song, track, part, notes);
         }},
        {"a note inserted", [&] {
             TNoteList notes;
             notes.push_back(inserted(nth(60)->StartTick + 5));
             return ReplacePartNotes(*song, track, part, notes, {});
         }},
        {"a note deleted", [&] {
             TNoteList old;
             old.push_back(nth(80));
             return ReplacePartNotes(*song, track, part, {}, old);
         }},
        {"a note moved later", [&] {
             TNoteList old, notes;
             old.push_back(nth(100));
             notes.push_back(nth(100));
             // One tick past the start of note 300, so the row has to leave its place and come in
             // again further down.
             notes.front()->StartTick = nth(300)->StartTick + 1;
             return ReplacePartNotes(*song, track, part, notes, old);
         }},
        {"a note before the part's first", [&] {
             TNoteList notes;
             notes.push_back(inserted(0));
             return ReplacePartNotes(*song, track, part, notes, {});
         }},
        {"a note after the part's last", [&] {
             TNoteList notes;
             // With a length of 30 the note ends 10 ticks before the part does: in a part of 1920
             // ticks it runs from 1880 to 1910.
             notes.push_back(inserted(part.PartEnd - part.PartStart - 40));
             return ReplacePartNotes(*song, track, part, notes, {});
         }},
        {"every note deleted", [&] { return ReplacePartNotes(*song, track, part, {}, PartNotes(part)); }},
    };
    // In the last selection the edited part is not listed, so its edits must leave the rows as
    // they are.
    const struct {
        const char *Name;
        std::vector<TListedPart> Listed;
    } selections[] = {
        {"the part alone", {parts[0]}},
        {"two parts", {parts[0], parts[1]}},
        {"another part", {parts[1]}},
    };
    for (const auto &selection : selections) {
        Select(*song, selection.Listed);
        form->SetSong(song.get());
        for (const auto &e : edits) {
            SCOPED_TRACE(std::string(selection.Name) + ": " + e.Name);
            // A function, since the expected rows must be built from the song's state at each
            // comparison and with the list's current filters.
            const auto fresh = [&] { return BuildEventRows(*song, form->Filters()).Rows; };
            // The mark on a row of the other part after the edited notes, or
            // on the row three quarters down the list.
            int marked = int(form->Rows().size()) * 3 / 4;
            // Runs only when two parts are listed. With 400 rows it searches from row 300 down,
            // and row 300 stays marked if no row of the other part follows.
            for (int r = marked; selection.Listed.size() > 1 && r < int(form->Rows().size()); ++r)
                if (form->Rows()[size_t(r)].Part == parts[1].Part) {
                    marked = r;
                    break;
                }
            form->SelectRows({marked}, marked);
            // Kept as a copy, because the edit can shift the event to another index and the rows
            // themselves are replaced.
            const TEditObj markedRow = form->Rows()[size_t(marked)];
            const auto markKept = [&] {
                const int current = form->CurrentRow();
                ASSERT_GE(current, 0);
                EXPECT_TRUE(form->Rows()[size_t(current)].SameEvent(markedRow));
                EXPECT_EQ(form->SelectedRows(), std::vector<int>{current});
            };
            ASSERT_TRUE(TSongEdit(*song, e.Edit()).Commit());
            // Lets work posted by the edit run before the rows are compared.
            QApplication::processEvents();
            EXPECT_TRUE(form->Rows() == fresh()) << "after the edit";
            EXPECT_EQ(form->ListBox()->model()->rowCount(), int(form->Rows().size()));
            // A row of the edited part may be the very note that is changed or deleted, so the
            // mark is checked only on other rows.
            if (markedRow.Part != &part)
                markKept();
            undo.UndoRedo(true);
            EXPECT_TRUE(form->Rows() == fresh()) << "after undo";
            if (markedRow.Part != &part)
                markKept();
            undo.UndoRedo(false);
            EXPECT_TRUE(form->Rows() == fresh()) << "after redo";
            // Takes the edit back once more so the next one starts from the original notes.
            // Clearing the store then makes that edit the only step to undo.
            undo.UndoRedo(true);
            song->UndoStore.Clear();
        }
    }
    // The list goes while the song and the host it was given still exist.
    delete form;
}
