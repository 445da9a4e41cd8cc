// The event list's changes to the song: inserts through the single-event
// dialog, the copy of a row's event a tick distance later, and deletes.
// Each is one edit of the song, whose operations run on the edit's song;
// the list hears the change report, rebuilds, and then makes the row of the
// event current.
#include "sequencer/eventlist/eventform.h"

#include "controls/buttons/speedbttn.h"
#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/notelistmsgs.h"
#include "editing/songedit.h"
#include "foundation/midibytes.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/eventlist/eventtooldlg.h"
#include "sequencer/seqsettings.h"
#include "sequencer/notegridundo.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/maps/keysigmap.h"

#include <QCursor>
#include <QGuiApplication>
#include <QListView>
#include <QScreen>

#include <algorithm>

namespace {

// The multi-row delete opens its song edit with this id; CommitOperation uses the other one for
// the operations it runs singly.
constexpr int32_t MultiDeleteText = 13216;
constexpr int32_t DeleteNoteText = 13313;

// What a row names, copied before any delete runs, so that no row reads an
// event a delete before it freed.
struct TNotedRow {
    // Selects the branch of DeleteNoted, and with it which of the fields below are read. An
    // erChord row needs Text, an erKey row needs KeyBar and Key.
    uint8_t Kind = 0;
    // Counted from the start of the song, for part events too. DeleteNoted subtracts PartStart
    // where an operation wants the tick within the part.
    int32_t Tick = 0;
    int Track = -1;
    // An index rather than a pointer, because the delete runs on the edit's song and has to look
    // the part up there. It stays -1 for an event that belongs to no part.
    int PartIndex = -1;
    // The raw message bytes. A channel row without a part whose Status is 16 is a tempo change.
    uint8_t Status = 0, Data1 = 0, Data2 = 0;
    // Text, Sysex and Meta are owned copies and stay null when the row has no such object, so the
    // branch of the matching kind may dereference its own one.
    std::unique_ptr<TStrCounter> Text;
    std::unique_ptr<TSysexCounter> Sysex;
    std::unique_ptr<TMetaStrCounter> Meta;
    int32_t KeyBar = 0;
    uint8_t Key = 0;
    // Tells two channel messages with equal bytes apart by where they are stored: in the part's
    // note list or among its controllers. The two are deleted by different operations.
    bool FromNoteList = false;
};

// Takes everything DeleteNoted needs out of the row while the row's pointers still refer to living
// events. The result holds no pointer into the song, so it outlasts changes to it.
TNotedRow NoteRow(const TTapeSong &song, const TEditObj &row)
{
    TNotedRow noted;
    noted.Kind = row.Kind;
    noted.Tick = row.Tick;
    noted.Track = row.Track;
    // Resolved against the song the list shows, since row.Part points into that one. The same
    // index is later used with the edit's song.
    noted.PartIndex = row.Part ? PartIndexOf(song, row.Track, row.Part) : -1;
    noted.Status = row.Status;
    noted.Data1 = row.Data1;
    noted.Data2 = row.Data2;
    noted.FromNoteList = row.FromNoteList;
    if (row.Text)
        noted.Text = TStrCounter::CreateCopy(*row.Text);
    if (row.Sysex)
        noted.Sysex = TSysexCounter::CreateCopy(*row.Sysex);
    if (row.Meta)
        noted.Meta = TMetaStrCounter::CreateCopy(*row.Meta);
    // The key signature is flattened to its bar and key number; the tick comes from the row
    // itself, and DeleteNoted builds a new key object from the three.
    if (row.Key) {
        noted.KeyBar = row.Key->BarNr;
        noted.Key = row.Key->Tonart;
    }
    return noted;
}

// The row of a meta event like the entry at the tick; the first meta row
// there when none is like it.
int FindMetaRow(const std::vector<TEditObj> &rows, int32_t tick, const TMetaStrCounter &entry)
{
    const int first = FindRowFrom(rows, tick, 0, erMeta, 255);
    // Relies on the rows of one tick lying next to each other: the walk stops at the first row
    // with another tick.
    for (int i = first; i < int(rows.size()) && rows[size_t(i)].Tick == tick; ++i) {
        // Rows of other kinds may share the tick, so a row without meta data is passed over
        // instead of ending the search.
        const TMetaStrCounter *m = rows[size_t(i)].Meta;
        if (m && m->MetaType == entry.MetaType && TMetaStrCounter::SameData(*m, entry))
            return i;
    }
    return first;
}

// The part a row names, in the edit's song; null for the song's own events.
TPart *Edited(TSongEdit &edit, int track, const TPart *part)
{
    // EditedPart returns a reference and needs a part, so the null case is decided here before the
    // call.
    return part ? &EditedPart(edit, track, *part) : nullptr;
}

// Finds the entry by tick, type and data, because the caller holds a copy whose address matches
// nothing in the song. Of several identical entries the first is taken; -1 means that none
// matches.
int SongMetaIndex(const TTapeSong &song, const TMetaStrCounter &entry)
{
    int i = 0;
    for (const TMetaStrCounter *m : song.MetaEvents) {
        if (m->Tick == entry.Tick && m->MetaType == entry.MetaType && TMetaStrCounter::SameData(*m, entry))
            return i;
        ++i;
    }
    return -1;
}

// The record that deletes the noted row's event in the edit's song; null
// when it is gone or nothing deletes it.
std::unique_ptr<TUndoBasisObject> DeleteNoted(TSongEdit &edit, const TNotedRow &row)
{
    TTapeSong &song = edit.Song();
    // Looked up anew for each row, so that the pointer belongs to the edit's song and not to the
    // one the list was built from.
    TPart *part = row.PartIndex >= 0 ? song.GetPart(row.Track, row.PartIndex) : nullptr;
    switch (row.Kind) {
    case erNote:
        // A note is identified by its key (Data1) and its song tick. This operation takes the
        // part's index and the unshifted tick, unlike the controller and sysex deletes below.
        return part ? DoDeleteNoteAt(song, row.Track, row.Data1, row.Tick, row.PartIndex) : nullptr;
    case erChord: return DoChordEdit(song, leDelete, *row.Text, nullptr);
    case erLyric: return DoKaraokeEdit(song, leDelete, *row.Text, nullptr, nullptr);
    case erChannel:
        // Without a part, a tempo change can be deleted and other channel messages give null. The
        // tempo in force at the tick is read from the edit's song and passed along as the value.
        if (!part)
            return row.Status == 16 ? DoGlobalCtrlEdit(song, leDelete, row.Tick, song.TempoAt(row.Tick), 0, 0)
                                    : nullptr;
        // A channel message kept in the note list goes from there.
        if (row.FromNoteList)
            return DeleteNoteListMsg(song, row.Track, *part, row.Tick - part->PartStart, row.Status, row.Data1,
                                     row.Data2);
        // Part controllers are addressed by their bytes and a tick within the part: a row at 2400
        // in a part starting at 1920 is deleted at 480. The ckDeleted mark travels with the
        // message.
        return DoCtrlEdit(song, EventListEditor, leDelete,
                          {TCtrlMsg(row.Status, row.Data1, row.Data2, 255, 255, row.Tick - part->PartStart,
                                    TCtrlMsg::ckDeleted)},
                          false, part, row.Track);
    case erPartSysex:
        if (!part)
            return nullptr;
        {
            auto copy = TSysexCounter::CreateCopy(*row.Sysex);
            // The part's messages count from PartStart while the row counts from the song's start.
            // The shift is made on a second copy, which leaves the noted row as it was.
            copy->Tick = row.Tick - part->PartStart;
            return DoSysexEdit(song, leDelete, -1, *copy, part, row.Track);
        }
    // A song message keeps its tick as it is, since it has no part start to subtract. The null
    // part and track -1 mark it as the song's own.
    case erSongSysex: return DoSysexEdit(song, leDelete, -1, *row.Sysex, nullptr, -1);
    case erKey: {
        // Rebuilt from bar, tick and key number, as the noted row carries no key object.
        TTonartObj key(row.KeyBar, row.Tick, row.Key);
        return DoTonartEdit(song, leDelete, key, 0, 0, row.Key);
    }
    case erMeta:
        if (part) {
            auto copy = TMetaStrCounter::CreateCopy(*row.Meta);
            copy->Tick = row.Tick - part->PartStart;
            return DoPartMetaEdit(song, leDelete, *copy, nullptr, *part, row.Track);
        }
        // A meta event without a part is taken for the song's own only when it has no track
        // either. With a track but no part it falls through to null, and nothing is deleted.
        if (row.Track < 0) {
            // The index is searched at the moment of the delete. Within a multi-row delete,
            // entries removed earlier have shifted the later ones, so an index noted in advance
            // could name the wrong event.
            const int index = SongMetaIndex(song, *row.Meta);
            return index >= 0 ? DoMetaEdit(song, leDelete, *row.Meta, index, nullptr) : nullptr;
        }
        return nullptr;
    // A note-on or note-off without its partner sits in the note list, so it is removed by its
    // bytes and its tick within the part, like the channel messages kept there.
    case erLoneOn:
    case erLoneOff:
        return part ? DeleteNoteListMsg(song, row.Track, *part, row.Tick - part->PartStart, row.Status, row.Data1,
                                        row.Data2)
                    : nullptr;
    default:
        return nullptr;
    }
}

}  // namespace

// Runs one operation as one edit. The operation receives the open edit and must work on its song
// and parts; it returns the undo record, or null when there is nothing to do. The result tells
// whether a change was committed.
bool TEventForm::CommitOperation(const std::function<std::unique_ptr<TUndoBasisObject>(TSongEdit &)> &operation)
{
    if (!song_)
        return false;
    TSongEdit edit(*song_, DeleteNoteText);
    std::unique_ptr<TUndoBasisObject> record = operation(edit);
    // A null record leaves without Commit, so the operation's refusal adds no undo step.
    if (!record)
        return false;
    if (record->Kind != ukCompound)
        // A single item (a note's delete) undoes as an item of a step.
        edit.Add(std::move(record));
    else
        edit.Adopt(std::move(record));
    return edit.Commit();
}

// ---- Deleting -------------------------------------------------------------------------

void TEventForm::DeleteRow(const TEditObj &row)
{
    // In the style maker the changes go to the host and not through CommitOperation. Notes and
    // part controllers are handed over; rows of other kinds, and messages kept in the note list,
    // are left alone.
    if (styleMaker_ && row.Part) {
        // The style maker edits its working song itself.
        const int32_t tick = row.Tick - row.Part->PartStart;
        if (row.Kind == erNote) {
            TNoteList notes;
            // The length is off minus on: 2640 less 2400 gives 240. A note without an end has a
            // negative OffTick, and half a quarter stands in for its length.
            const int32_t length = row.OffTick >= 0 ? row.OffTick - row.Tick : TicksPerQuarter() / 2;
            notes.push_back(std::make_unique<TNoteMsg>(row.Data1, row.Data2, row.OffVelocity, tick, length,
                                                       row.Msg->Flags, row.Msg->Attributes.get(), 0));
            // The first argument tells the host what to do: 2 here for a delete, 1 where the
            // insert methods below call it.
            host_.StyleNoteEdit(2, row.Track, *row.Part, std::move(notes));
        } else if (row.Kind == erChannel && !row.FromNoteList)
            host_.StyleCtrlEdit(2, row.Track, *row.Part,
                                {TCtrlMsg(row.Status, row.Data1, row.Data2, 255, 255, tick, TCtrlMsg::ckDeleted)});
        return;
    }
    // A song event has no part for the host to edit, so in the style maker it stays.
    if (styleMaker_)
        return;
    // Noted before the edit opens, because DeleteNoted has to find the event by its values in the
    // edit's song. The lambda may hold it by reference, as CommitOperation calls it before
    // returning.
    const TNotedRow noted = NoteRow(*song_, row);
    CommitOperation([&](TSongEdit &edit) { return DeleteNoted(edit, noted); });
}

void TEventForm::DelEventBtnClick()
{
    WOXFarbverlaufClick();
    if (!song_ || rows_.empty())
        return;
    const std::vector<int> selected = SelectedRows();
    // No selected row takes this way as well as several; BuildMultiUndoObject then finds nothing
    // noted and leaves.
    if (selected.size() != 1) {
        BuildMultiUndoObject();
        return;
    }
    // The current row wins over the selected one; the selection is used when no row is current.
    const int index = CurrentRow() >= 0 ? CurrentRow() : selected.front();
    // A copy of the row, because the delete rebuilds rows_ and a reference into it would dangle.
    const TEditObj row = rows_[size_t(index)];
    DeleteRow(row);
    // Checked again, since the delete may have emptied the list.
    if (!rows_.empty()) {
        // The row that moved up into the gap becomes current. After deleting index 9 of ten rows,
        // nine are left and the minimum of 9 and 8 picks the new last one.
        MakeCurrent(std::min(index, int(rows_.size()) - 1));
        list_->setFocus();
    }
}

// Deletes the selected rows as a single undo step, in two passes: first everything is noted, then
// each event is deleted in one shared edit. It does nothing in the style maker, outside the
// sequencer or during playback.
void TEventForm::BuildMultiUndoObject()
{
    if (!song_ || styleMaker_ || !host_.IsSequencer() || host_.IsPlaying())
        return;
    // This pass must finish before the first delete, as the rows point at events of the song.
    std::vector<TNotedRow> noted;
    for (int index : SelectedRows())
        noted.push_back(NoteRow(*song_, rows_[size_t(index)]));
    if (noted.empty())
        return;
    TSongEdit edit(*song_, MultiDeleteText);
    // The deletes run one after another on the same edit, so a later one searches the song as the
    // earlier ones left it.
    for (const TNotedRow &row : noted)
        edit.Add(DeleteNoted(edit, row));
    // Cleared ahead of the commit: the list is rebuilt by it, and the old row indexes would then
    // stand for other events.
    ClearRowSelection();
    edit.Commit();
}

// ---- Copying ----------------------------------------------------------------------------

void TEventForm::CopySpeedClick()
{
    WOXFarbverlaufClick();
    const int current = CurrentRow();
    // Copying needs a current row and is not offered in the style maker.
    if (!song_ || current < 0 || styleMaker_)
        return;
    const TEditObj row = rows_[size_t(current)];
    // The increment comes from the popup of CopyIncBttnClick. A row at 1920 with an increment of
    // 480 is copied to 2400, which then becomes current, so that repeated clicks lay a chain of
    // copies.
    const int32_t t = row.Tick + copyIncrement_;
    // Notes, sysex, key signatures and unpaired note messages have no branch here, and a click on
    // them changes nothing.
    switch (row.Kind) {
    case erChord:
    case erLyric: {
        auto copy = TStrCounter::CreateCopy(*row.Text);
        copy->Tick = t;
        CommitOperation([&](TSongEdit &edit) {
            return row.Kind == erChord ? DoChordEdit(edit.Song(), leInsert, *copy, nullptr)
                                       : DoKaraokeEdit(edit.Song(), leInsert, *copy, nullptr, nullptr);
        });
        MakeCurrent(FindRowFrom(rows_, t, 0, row.Kind, 255));
        break;
    }
    case erChannel:
        if (row.IsTempo()) {
            // The tempo of a tempo row is held in its message's flags, and is passed on as the
            // value to insert.
            CommitOperation(
                [&](TSongEdit &edit) { return DoGlobalCtrlEdit(edit.Song(), leInsert, t, row.Msg->GetFlags(), 0, 0); });
            MakeCurrent(FindRowFrom(rows_, t, 0, erChannel, 16));
        } else if (row.Part && !row.FromNoteList && t < row.Part->PartEnd) {
            // Reached when the copy still lies inside the part: PartEnd itself is outside, so a
            // copy landing exactly on it is dropped. The new message gets its tick relative to the
            // part's start.
            CommitOperation([&](TSongEdit &edit) {
                return DoCtrlEdit(edit.Song(), EventListEditor, leInsert,
                                  {TCtrlMsg(row.Status, row.Data1, row.Data2, 255, 255, t - row.Part->PartStart,
                                            TCtrlMsg::ckInserted)},
                                  false, Edited(edit, row.Track, row.Part), row.Track, host_.Library());
            });
            MakeCurrent(FindRowFrom(rows_, t, 0, erChannel, StatusOf(row.Status)));
        }
        break;
    case erMeta: {
        auto copy = TMetaStrCounter::CreateCopy(*row.Meta);
        if (row.Part) {
            // Within a part, meta types 3 and 4 can be copied, and then only to a tick before its
            // end. The return also leaves the current row where it is.
            if ((row.Meta->MetaType != 3 && row.Meta->MetaType != 4) || t >= row.Part->PartEnd)
                return;
            copy->Tick = t - row.Part->PartStart;
            CommitOperation([&](TSongEdit &edit) {
                return DoPartMetaEdit(edit.Song(), leInsert, *copy, nullptr, EditedPart(edit, row.Track, *row.Part),
                                      row.Track);
            });
        } else {
            // The song's own meta events keep song ticks, so nothing is subtracted here.
            copy->Tick = t;
            CommitOperation([&](TSongEdit &edit) { return DoMetaEdit(edit.Song(), leInsert, *copy, -1, nullptr); });
        }
        MakeCurrent(FindRowFrom(rows_, t, 0, erMeta, 255));
        break;
    }
    default:
        break;
    }
}

// ---- Inserting ----------------------------------------------------------------------------

const TPart *TEventForm::SingleSelectedPart(int &track) const
{
    // Set before the first exit, so that a caller getting null also gets -1 for the track.
    track = -1;
    if (!song_)
        return nullptr;
    const TPart *last = nullptr;
    // The count settles that there is exactly one selected part; the loop below then has to find
    // its track, which the count does not give.
    if (song_->CountSelectedParts(last) != 1)
        return nullptr;
    // The one selected part of a used track.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader *header = song_->Track(t);
        // Empty track slots and unused tracks are skipped. If the selected part lies on such a
        // track, the search ends with null and the inserts that need a part do nothing.
        if (!header || header->IsUnused())
            continue;
        const TPartList &parts = *header->Parts;
        for (int i = 0; i < parts.Count(); ++i)
            if (parts.Part(i)->Selected) {
                track = t;
                return parts.Part(i);
            }
    }
    return nullptr;
}

// Proposes where a new event goes, in this order: the tick of the current row, the start of the
// one selected part, the play position. The result may lie outside the selected part, so part
// inserts run it through ClampTickToPart.
int32_t TEventForm::DefaultInsertTick()
{
    const int current = CurrentRow();
    if (current >= 0 && current < int(rows_.size()))
        return rows_[size_t(current)].Tick;
    int track = 0;
    if (const TPart *part = SingleSelectedPart(track))
        return part->PartStart;
    return host_.PlayPosition();
}

// Brings a tick into the part, whose end is exclusive. At 480 ticks a quarter, a part from 0 to
// 1920 turns tick 1920 into 1905, a 32nd of a quarter before the end. In a part shorter than that
// the result is PartStart.
int32_t TEventForm::ClampTickToPart(int32_t tick, const TPart &part) const
{
    if (tick < part.PartStart)
        return part.PartStart;
    if (tick >= part.PartEnd)
        return std::max(part.PartStart, part.PartEnd - TicksPerQuarter() / 32);
    return tick;
}

// The upper limit for events that belong to no part. Bars are counted as four quarters whatever
// their time signature: 100 bars at 480 ticks give 192000. The product is formed in 64 bits and
// capped at LastSongTick before it is narrowed.
int32_t TEventForm::SongUpperLimit() const
{
    return int32_t(std::min<int64_t>(int64_t(TicksPerQuarter()) * 4 * song_->MinBarCount, LastSongTick));
}

// Places the dialog, runs it modally and returns true when it was accepted. The callers read the
// dialog's values only after that.
bool TEventForm::RunDialog(TEventDlg &dialog)
{
    // Beside the list's palette, left of it (right of it where the screen
    // has no room there) and never over it; without one left of the list at
    // the cursor's height; kept on the screen.
    const QPoint cursor = QCursor::pos();
    QPoint at(mapToGlobal(QPoint(0, 0)).x() - dialog.width(), cursor.y() - 40);
    // The dialog's frame is not known before it shows: a gap leaves room for it.
    constexpr int FrameRoom = 10;
    const TEventToolDlg *palette = TEventToolDlg::Open;
    // The palette is shared between the lists, so it counts here when it is shown and belongs to
    // this list.
    const bool beside = palette && palette->Owner == this && palette->isVisible();
    if (beside)
        at = QPoint(palette->frameGeometry().left() - dialog.width() - FrameRoom, palette->y());
    // Where no screen is found at that point, the computed place is used unclamped.
    if (QScreen *screen = QGuiApplication::screenAt(beside ? palette->frameGeometry().center() : cursor)) {
        const QRect area = screen->availableGeometry();
        if (beside && at.x() < area.left())
            at.setX(palette->frameGeometry().right() + 1 + FrameRoom);
        // The inner maximum keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow. With a screen from 0 to 799 and a dialog 900 wide the bound
        // would be -101; it becomes 0, and the dialog starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - dialog.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - dialog.height())));
    }
    dialog.move(at);
    // Set for the duration of exec and cleared right after it, because the dialog is a local
    // object of the calling method and is gone soon afterwards.
    OpenDialog = &dialog;
    const int result = dialog.exec();
    OpenDialog = nullptr;
    return result == QDialog::Accepted;
}

// Inserts a note into the one selected part. The values from the dialog are fitted to the part,
// then merged with the notes already there, and the result is written as a plain insert or as a
// replacement of old notes.
void TEventForm::InsNotenEventBtnClick()
{
    WOXFarbverlaufClick();
    int track = 0;
    const TPart *part = SingleSelectedPart(track);
    if (!part)
        return;
    TEventDlg dialog(this);
    const int32_t eighth = TicksPerQuarter() / 2;
    dialog.SetupNote(song_->TaktArtList, part->PartStart, part->PartEnd, ClampTickToPart(DefaultInsertTick(), *part),
                     eighth, 50, 100, 0);
    if (!RunDialog(dialog))
        return;
    int32_t tick = 0, length = 0, key = 0, velocity = 0, release = 0;
    dialog.GetNoteValues(tick, length, key, velocity, release);
    // At least a 32nd of a quarter, ending one tick before the part's end at the latest.
    const int32_t partLength = part->PartEnd - part->PartStart;
    length = std::clamp(length, std::max(TicksPerQuarter() / 32, 1), std::max(partLength - 1, 1));
    int32_t r = tick - part->PartStart;
    // A note that would reach the end is moved back, not shortened: at 1800 with length 240 in a
    // part from 0 to 1920 it starts at 1679 and ends at 1919. The sum is 64-bit so that a large
    // tick cannot overflow it.
    if (int64_t(tick) + length >= part->PartEnd)
        r = std::max(part->PartEnd - length - 1 - part->PartStart, 0);
    // The merge gets its own pair of bounds; r stays as the place where the note was asked for and
    // is used to find its row at the end.
    int32_t from = r;
    int32_t to = r + length;
    TNoteList oldNotes, merged;
    // Fills two lists: the existing notes that the new one affects, and the notes that are to
    // stand afterwards. Without any of the second kind there is nothing to insert.
    part->Notes->CollectNoteMerge(from, to, uint8_t(key), uint8_t(velocity), uint8_t(release), oldNotes, merged,
                                  nullptr);
    if (merged.empty())
        return;
    if (styleMaker_) {
        host_.StyleNoteEdit(1, track, *part, std::move(merged));
        return;
    }
    // With old notes to give up, they and the merged ones are exchanged in one operation;
    // otherwise the merged notes are simply inserted. Both write to the edit's version of the
    // part.
    CommitOperation([&](TSongEdit &edit) {
        TPart &written = EditedPart(edit, track, *part);
        return !oldNotes.empty() ? ::ReplacePartNotes(edit.Song(), track, written, merged, oldNotes)
                                 : DoNoteListEdit(edit.Song(), leInsert, merged, &written, track);
    });
    MakeCurrent(FindRowFrom(rows_, part->PartStart + r, 0, erNote, 255));
}

// The shared last step of the controller, program change, pitch bend and pressure inserts. Ticks
// in events count from the part's start. In the style maker they reach the host when styleRoute is
// set and are dropped otherwise.
void TEventForm::InsertPartCtrls(int track, const TPart &part, std::vector<TCtrlMsg> events, bool styleRoute)
{
    if (styleMaker_) {
        if (styleRoute)
            host_.StyleCtrlEdit(1, track, part, std::move(events));
        return;
    }
    CommitOperation([&](TSongEdit &edit) {
        return DoCtrlEdit(edit.Song(), EventListEditor, leInsert, events, false, &EditedPart(edit, track, part), track,
                          host_.Library());
    });
}

void TEventForm::CtrlSpeedClick()
{
    WOXFarbverlaufClick();
    int track = 0;
    const TPart *part = SingleSelectedPart(track);
    if (!part)
        return;
    TEventDlg dialog(this);
    dialog.SetupController(song_->TaktArtList, part->PartStart, part->PartEnd,
                           ClampTickToPart(DefaultInsertTick(), *part), song_, track, false, -1, 0);
    if (!RunDialog(dialog))
        return;
    // The second controller is optional: -1 stands for none, and the check for zero or more below
    // decides whether it is added.
    int32_t tick = 0, number = 0, value = 0, second = -1, secondValue = 0;
    dialog.GetController(tick, number, value, second, secondValue);
    // Rejected before the narrowing to a byte, which would turn a number such as 128 or -1 into
    // some other byte value.
    if (number < 0 || number > 127)
        return;
    const int32_t r = tick - part->PartStart;
    std::vector<TCtrlMsg> events{TCtrlMsg(0xB0, uint8_t(number), uint8_t(value), 255, 255, r, TCtrlMsg::ckInserted)};
    // Both controllers share the tick, and the second one follows the first in the list.
    if (second >= 0)
        events.emplace_back(0xB0, uint8_t(second), uint8_t(secondValue), 255, 255, r, TCtrlMsg::ckInserted);
    InsertPartCtrls(track, *part, std::move(events), true);
    MakeCurrent(FindRowFrom(rows_, tick, 0, erChannel, 0xB0));
}

void TEventForm::PrgChgSpeedClick()
{
    WOXFarbverlaufClick();
    int track = 0;
    const TPart *part = SingleSelectedPart(track);
    if (!part)
        return;
    const TTrackHeader *header = song_->Track(track);
    TEventDlg dialog(this);
    // The dialog gets the track's device name, or an empty one when the track has no instrument
    // assigned.
    dialog.SetupProgramChange(song_->TaktArtList, part->PartStart, part->PartEnd,
                              ClampTickToPart(DefaultInsertTick(), *part), song_, track,
                              header && header->InstrDef ? header->InstrDef->DeviceName : std::string(), 0, nullptr,
                              nullptr);
    if (!RunDialog(dialog))
        return;
    int32_t tick = 0, program = 0, bank = 0;
    uint8_t mode = 0;
    dialog.GetProgramChange(tick, program, bank, mode);
    const int32_t r = tick - part->PartStart;
    // Bank selects first, so that they are sent before the program change
    // even where they share its tick.
    std::vector<TCtrlMsg> events;
    // Bank 0 sends no bank select at all. Otherwise the high part goes 4 ticks ahead, and in mode
    // 3 the low part 2 ticks ahead. Near the part's start they are held at 0: with r = 3 they land
    // on 0 and 1.
    if (bank != 0) {
        events.emplace_back(0xB0, 0, HighSeven(bank), 255, 255, std::max(r - 4, 0), TCtrlMsg::ckInserted);
        if (mode == 3)
            events.emplace_back(0xB0, 32, LowSeven(bank), 255, 255, std::max(r - 2, 0), TCtrlMsg::ckInserted);
    }
    events.emplace_back(0xC0, uint8_t(program), 0, 255, 255, r, TCtrlMsg::ckInserted);
    // The false keeps program changes from the host's style route, so in the style maker this
    // insert has no effect.
    InsertPartCtrls(track, *part, std::move(events), false);
    MakeCurrent(FindRowFrom(rows_, tick, 0, erChannel, 0xC0));
}

void TEventForm::PitchBendSpeedClck()
{
    WOXFarbverlaufClick();
    int track = 0;
    const TPart *part = SingleSelectedPart(track);
    if (!part)
        return;
    TEventDlg dialog(this);
    dialog.SetupPitchBend(song_->TaktArtList, part->PartStart, part->PartEnd,
                          ClampTickToPart(DefaultInsertTick(), *part), 0);
    if (!RunDialog(dialog))
        return;
    int32_t tick = 0, value = 0;
    dialog.GetPitchBend(tick, value);
    // The dialog's value is centred on 0 and the message's on 8192, so 0 becomes the bytes 0 and
    // 64. Since 8192 is a multiple of 128, adding it leaves the low seven bits unchanged, and only
    // the high part needs the offset.
    InsertPartCtrls(track, *part,
                    {TCtrlMsg(0xE0, LowSeven(value), HighSeven(value + 8192), 255, 255, tick - part->PartStart,
                              TCtrlMsg::ckInserted)},
                    true);
    MakeCurrent(FindRowFrom(rows_, tick, 0, erChannel, 0xE0));
}

// Serves channel pressure (0xD0) and key pressure (0xA0), which differ in the status byte alone.
// The status also tells the dialog which of the two it is editing and is used to find the new row.
void TEventForm::InsertPressure(uint8_t status)
{
    WOXFarbverlaufClick();
    int track = 0;
    const TPart *part = SingleSelectedPart(track);
    if (!part)
        return;
    TEventDlg dialog(this);
    dialog.SetupPressure(song_->TaktArtList, part->PartStart, part->PartEnd,
                         ClampTickToPart(DefaultInsertTick(), *part), status, 0, 0);
    if (!RunDialog(dialog))
        return;
    int32_t tick = 0, first = 0, second = 0;
    dialog.GetPressure(tick, first, second);
    InsertPartCtrls(track, *part,
                    {TCtrlMsg(status, uint8_t(first), uint8_t(second), 255, 255, tick - part->PartStart,
                              TCtrlMsg::ckInserted)},
                    false);
    MakeCurrent(FindRowFrom(rows_, tick, 0, erChannel, status));
}

void TEventForm::ChannelPressSpeedClick()
{
    InsertPressure(0xD0);
}

void TEventForm::KeyPressSpeedClick()
{
    InsertPressure(0xA0);
}

void TEventForm::SysexSpeedClick()
{
    WOXFarbverlaufClick();
    if (!song_)
        return;
    int track = 0;
    const TPart *part = SingleSelectedPart(track);
    TEventDlg dialog(this);
    // A sysex message may go into a part or into the song, so a missing part is no reason to stop;
    // it merely switches the limits to those of the song.
    if (part)
        dialog.SetupSysex(song_->TaktArtList, part->PartStart, part->PartEnd, song_, track,
                          ClampTickToPart(DefaultInsertTick(), *part), nullptr);
    else
        dialog.SetupSysex(song_->TaktArtList, 0, SongUpperLimit(), song_, -1, DefaultInsertTick(), nullptr);
    // In the style maker the dialog can be opened, but what was entered is not applied.
    if (!RunDialog(dialog) || styleMaker_)
        return;
    std::unique_ptr<TSysexCounter> entry = dialog.GetSysex();
    if (!entry)
        return;
    // Remembered as a song tick before the entry is shifted into the part, because the rows are
    // searched by song tick.
    const int32_t tick = entry->Tick;
    if (part)
        entry->Tick -= part->PartStart;
    CommitOperation([&](TSongEdit &edit) {
        return DoSysexEdit(edit.Song(), leInsert, -1, *entry, Edited(edit, track, part), part ? track : -1);
    });
    MakeCurrent(FindRowFrom(rows_, tick, 0, part ? erPartSysex : erSongSysex, 255));
}

// Chords and lyrics belong to the song and not to a part, so the position may be anywhere up to
// SongUpperLimit and no part has to be selected.
void TEventForm::InsertText(bool chord)
{
    WOXFarbverlaufClick();
    if (!song_)
        return;
    const int32_t proposed = DefaultInsertTick();
    TEventDlg dialog(this);
    if (chord)
        dialog.SetupChord(song_->TaktArtList, 0, SongUpperLimit(), proposed, "");
    else
        dialog.SetupLyric(song_->TaktArtList, 0, SongUpperLimit(), proposed, "");
    if (!RunDialog(dialog) || styleMaker_)
        return;
    int32_t tick = 0;
    std::string text;
    if (chord)
        dialog.GetChord(tick, text);
    else
        dialog.GetText(tick, text);
    auto entry = TStrCounter::CreateText(tick, text, 0, 0, false);
    CommitOperation([&](TSongEdit &edit) {
        return chord ? DoChordEdit(edit.Song(), leInsert, *entry, nullptr)
                     : DoKaraokeEdit(edit.Song(), leInsert, *entry, nullptr, nullptr);
    });
    MakeCurrent(FindRowFrom(rows_, tick, 0, chord ? erChord : erLyric, 255));
}

void TEventForm::LyricsSpeedClick()
{
    InsertText(false);
}

void TEventForm::ChordsSpeedClick()
{
    InsertText(true);
}

void TEventForm::MetaSpeedClick()
{
    WOXFarbverlaufClick();
    if (!song_)
        return;
    TMetaStrCounter proposed(DefaultInsertTick());
    proposed.MetaType = 2;
    TEventDlg dialog(this);
    dialog.SetupMetaEvent(song_->TaktArtList, 0, SongUpperLimit(), song_, proposed);
    if (!RunDialog(dialog) || styleMaker_)
        return;
    std::unique_ptr<TMetaStrCounter> entry = dialog.GetMetaEvent();
    if (!entry)
        return;
    // A type of 0 from the dialog means that it names none, and the entry keeps the type it came
    // with.
    if (dialog.GetMetaType() != 0)
        entry->MetaType = dialog.GetMetaType();
    const int32_t tick = entry->Tick;
    // Types 3 and 4 are stored in a part and the rest in the song. The type is known only after
    // the dialog, which is why a missing part is reported this late.
    if (entry->MetaType == 3 || entry->MetaType == 4) {
        int track = 0;
        const TPart *part = SingleSelectedPart(track);
        if (!part) {
            ShowMessageBoxById(this, 12150, 12260, 0);
            return;
        }
        // The dialog ran with the song's limits, so the tick may lie outside the part. The clamped
        // tick is used for storing and for finding the row.
        const int32_t at = ClampTickToPart(tick, *part);
        entry->Tick = at - part->PartStart;
        CommitOperation([&](TSongEdit &edit) {
            return DoPartMetaEdit(edit.Song(), leInsert, *entry, nullptr, EditedPart(edit, track, *part), track);
        });
        MakeCurrent(FindMetaRow(rows_, at, *entry));
        return;
    }
    // The index is -1 since the entry is new and has no place in the song's list yet.
    CommitOperation([&](TSongEdit &edit) { return DoMetaEdit(edit.Song(), leInsert, *entry, -1, nullptr); });
    MakeCurrent(FindMetaRow(rows_, tick, *entry));
}

void TEventForm::TempoSpeedClick()
{
    WOXFarbverlaufClick();
    if (!song_)
        return;
    TEventDlg dialog(this);
    // Proposes the play position, not the tick of the current row as the other inserts do.
    dialog.SetupTempo(song_->TaktArtList, 0, SongUpperLimit(), host_.PlayPosition(), 120);
    if (!RunDialog(dialog) || styleMaker_)
        return;
    int32_t tick = 0, tempo = 0;
    dialog.GetTempo(tick, tempo);
    CommitOperation([&](TSongEdit &edit) { return DoGlobalCtrlEdit(edit.Song(), leInsert, tick, tempo, 0, 0); });
    MakeCurrent(FindRowFrom(rows_, tick, 0, erChannel, 16));
}

// ---- The palette and the increment popup ---------------------------------------------------

void TEventForm::InsertEventSpeedClick()
{
    // One palette exists for all event lists, held in Open. It is created on first use, handed
    // over when another list asks for it, and otherwise only placed and shown again.
    TEventToolDlg *palette = TEventToolDlg::Open;
    if (!palette) {
        palette = new TEventToolDlg(this);
        TEventToolDlg::Open = palette;
        palette->TranslateCaptions();
    } else if (palette->Owner != this) {
        // One palette: it goes to the list that opened it last.
        disconnect(palette, nullptr, static_cast<TEventForm *>(palette->Owner), nullptr);
        // Giving a widget a new parent resets its window flags unless they are passed along;
        // without them the palette would become a child inside the list. The change also hides it,
        // and the show further down brings it back.
        const Qt::WindowFlags flags = palette->windowFlags();
        palette->setParent(this, flags);
    }
    // True for a new palette and for one taken over. When this list already owns it the
    // connections exist, and connecting again would run each button's action twice.
    if (palette->Owner != this) {
        palette->Owner = this;
        connect(palette, &TToolFormBaseDlg::OnBttnMessage, this,
                [this](QObject *, int, int code) { ToolPaletteButton(code); });
        connect(palette, &TToolFormBaseDlg::OnCloseToolDlg, this, [palette] {
            // The close box frees the palette it closes.
            palette->hide();
            // Freed later and not at once, because the palette is still sending the signal that
            // led here.
            palette->deleteLater();
            // Open is cleared when it still names this palette, so that the next click creates a
            // new one.
            if (TEventToolDlg::Open == palette)
                TEventToolDlg::Open = nullptr;
        });
    }
    QPoint at(mapToGlobal(QPoint(0, 0)).x() - 120, insertSpeed_->mapToGlobal(QPoint(0, 0)).y() - 250);
    if (QScreen *screen = QGuiApplication::screenAt(mapToGlobal(QPoint(0, 0)))) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - palette->width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - palette->height())));
    }
    palette->move(at);
    palette->show();
    UpdateCountAndButtons();
}

// Maps the palette's button codes to the insert methods; an unknown code does nothing.
void TEventForm::ToolPaletteButton(int code)
{
    switch (code) {
    case 1: InsNotenEventBtnClick(); break;
    case 2: CtrlSpeedClick(); break;
    case 3: PrgChgSpeedClick(); break;
    case 4: PitchBendSpeedClck(); break;
    case 5: ChannelPressSpeedClick(); break;
    case 6: KeyPressSpeedClick(); break;
    case 7: SysexSpeedClick(); break;
    case 8: LyricsSpeedClick(); break;
    case 9: ChordsSpeedClick(); break;
    case 10: MetaSpeedClick(); break;
    case 11: TempoSpeedClick(); break;
    default: break;
    }
}

void TEventForm::CopyIncBttnClick()
{
    TCopyInc popup(this, TicksPerQuarter());
    popup.SetValue(copyIncrement_);
    const QPoint at = mapToGlobal(QPoint(toolPanel_->x() + copyIncBttn_->x(), height() - popup.height()));
    popup.move(at);
    // As with OpenDialog, the pointer is valid while the popup runs and no longer.
    OpenCopyInc = &popup;
    const int result = popup.exec();
    OpenCopyInc = nullptr;
    if (result != QDialog::Accepted)
        return;
    // Taken over only when the popup was accepted, then stored in the settings as well, so that
    // CopySpeedClick and the saved value agree.
    copyIncrement_ = popup.GetValue();
    SetSeqIntSetting(sidEventCopyIncrement, copyIncrement_);
}
