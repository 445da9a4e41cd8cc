/*
 * Moves or copies the marked objects by dragging and records the result as one edit of the song.
 * Grab notes the starting tick, staff, key and height, DragTo refreshes the matching drop values,
 * and Drop applies the difference between the two sets to the marked objects, so they keep their
 * distances from each other. The focused object decides at Grab whether the drag is one of notes,
 * with a key travel, or of texts and symbols, with a possible height travel. A staff of -1 on
 * either side means there is no valid drag, and Drop then refuses.
 */
#include "scoreeditor/gestures/selectdraginput.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/scoresymbols.h"
#include "editing/songedit.h"
#include "editing/staffflags.h"
#include "editing/events/textoperations.h"
#include "editing/undocaptions.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/inputview.h"
#include "scoreeditor/scoreeditorbase.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/counters.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// Moves the items of a record into the step, in their order.
void TakeRecordItems(TUndoBasisObject &step, std::unique_ptr<TUndoBasisObject> record)
{
    // An edit that returns no record adds nothing to the step.
    if (!record)
        return;
    if (record->Kind != ukCompound) {
        step.Items.Add(std::move(record));
        return;
    }
    // Taking index 0 until the compound is empty keeps the order: a compound of A and B leaves A,
    // then B, directly in the step instead of a compound nested inside it. The emptied shell is
    // freed with the record.
    while (record->Items.Count() > 0)
        step.Items.Add(record->Items.Extract(0));
}

// Needs a focused object. Without one it returns false with the drag values reset and the work
// mode unchanged.
bool TSelectDragInput::Grab(int page, QPoint at)
{
    const TMarkedObjBase *focus = editor_.FSelection.Focus;
    Abandon();
    if (!focus)
        return false;
    page_ = page;
    notes_ = focus->Kind == mkNote;
    // The grabbed object's own staff: texts stand between staves.
    grabStaff_ = notes_ ? static_cast<const TMarkedNotenObj &>(*focus).Hit.EditorE
               : IsTextKind(focus->Kind) ? static_cast<const TMarkedStringObj &>(*focus).Hit.EditorE
                                         : static_cast<const TMarkedSymbolObj &>(*focus).Hit.EditorE;
    if (notes_) {
        // The grabbed note's own key and time, so that only the travel counts.
        const auto &note = static_cast<const TMarkedNotenObj &>(*focus);
        grabTick_ = note.SourceTick;
        grabKey_ = note.Key;
        int32_t tick = 0;
        int key = -1;
        // The start is read from the pointer in the same way DragTo reads the drop, so their
        // difference is pure travel. If the grab reads tick 576 and the drop 672, a note at 480
        // moves by 96 to 576. The note's own values remain only where the point gives no note.
        if (editor_.NoteAtStaffPoint(at.x(), at.y(), true, tick, key)) {
            grabTick_ = tick;
            grabKey_ = key;
        }
    } else {
        grabTick_ = editor_.TickAtHit(at.x());
        // A staff symbol's height is measured on its own staff where it was marked.
        if (focus->Kind == mkTrackSymbol) {
            const auto &symbol = static_cast<const TMarkedSymbolObj &>(*focus);
            // The mark's Spare, EditorA and EditorB stand here for the page, line and staff that
            // DragTo passes from the hit. If no height can be measured, heights_ stays false and
            // the drag has no vertical part.
            heights_ = editor_.StaffPointHeight(symbol.Spare, symbol.Hit.EditorA, symbol.Hit.EditorB, at.y(),
                                                grabHeight_);
        }
    }
    // Drop values start equal to the grab values, so a release without any drag has zero travel
    // and Drop changes nothing.
    dropTick_ = grabTick_;
    dropHeight_ = grabHeight_;
    dropKey_ = grabKey_;
    dropStaff_ = grabStaff_;
    // Ctrl switches between moving and copying only while this mode is set.
    editor_.FScreenWorkMode = swm_MoveMode;
    // The grabbed key does not sound again until the note leaves it.
    editor_.ResetAudition();
    editor_.FLastKey = grabKey_;
    return true;
}

// Returns the handle's number, or 0 when none is within reach. The index in mark counts only with
// a positive result, because the search also sets it for marks it tried in vain.
int TSelectDragInput::GrabHandle(int page, QPoint at, const std::vector<TMarkPlace> &marks, int32_t reach, int &mark)
{
    // A slur handle pulls its point; a frame handle drags the symbol's size.
    int handle = marks.size() == 1 && marks[0].Page == page ? editor_.SlurHandleAt(at.x(), at.y(), reach) : 0;
    mark = 0;
    // A slur handle, looked for only when a single mark lies on this page, wins over frame
    // handles. Otherwise the first mark in list order with a handle under the pointer is taken: if
    // the second of three has it, mark becomes 1.
    for (size_t m = 0; m < marks.size() && handle <= 0; ++m)
        if (marks[m].Page == page) {
            handle = TScoreEditorBase::MarkHandleAt(marks[m], at.x(), at.y(), reach);
            mark = int(m);
        }
    if (handle <= 0)
        return 0;
    editor_.FScreenWorkMode = swm_MoveMode;
    return handle;
}

// Call it for each pointer move; Drop uses the values of the last call. A drag cannot leave the
// page it was grabbed on.
bool TSelectDragInput::DragTo(int page, QPoint at, bool shift)
{
    // Cleared first, so that each early return leaves the drag without a target and a release
    // there moves nothing.
    dropStaff_ = -1;
    if (page != page_ || !view_.LocateInputAt(page, at))
        return false;
    const TScoreHit &hit = editor_.FHit;
    dropStaff_ = hit.PrintTrack;
    if (!notes_) {
        dropTick_ = editor_.TickAtHit(at.x());
        // Where the staff gives no height, the grab height stands in and the vertical travel
        // becomes 0.
        if (heights_ && !editor_.StaffPointHeight(hit.Page, hit.Line, hit.Staff, at.y(), dropHeight_))
            dropHeight_ = grabHeight_;
        return true;
    }
    int32_t tick = 0;
    int key = -1;
    if (!editor_.NoteAtStaffPoint(at.x(), at.y(), !shift, tick, key)) {
        // The staff was already set from the hit above, so it has to be cleared again when the
        // point gives no note.
        dropStaff_ = -1;
        return false;
    }
    dropTick_ = tick;
    dropKey_ = key;
    // The note sounds at each new key it is dragged to.
    editor_.AuditionKey(hit.Track, key);
    return true;
}

// Resets only the drag's own values; the selection and the editor's work mode are left to the
// caller.
void TSelectDragInput::Abandon()
{
    page_ = 0;
    notes_ = copy_ = heights_ = false;
    grabTick_ = dropTick_ = 0;
    grabHeight_ = dropHeight_ = 0;
    grabKey_ = dropKey_ = grabStaff_ = dropStaff_ = -1;
}

// Returns the result of the commit, or false when there is nothing to do. The two ticks span the
// old and new places of what was moved or copied. If nothing was touched they remain INT32_MAX and
// INT32_MIN, so test that first is not above last before using them.
bool TSelectDragInput::Drop(int32_t &firstTick, int32_t &lastTick)
{
    const TTapeSong *song = editor_.Song();
    const TScoreData *score = editor_.Score();
    TMarkedList &FSelection = editor_.FSelection;
    const bool copy = copy_;
    firstTick = INT32_MAX;
    lastTick = INT32_MIN;
    if (!song || !score || dropStaff_ < 0 || grabStaff_ < 0 || FSelection.Count() == 0)
        return false;
    const int arrangement = editor_.EditArrangement();
    const int32_t dt = dropTick_ - grabTick_;
    // Staff travel is counted in places of the print track list: from staff 1 to staff 3 is a step
    // of 2, applied to each object from its own staff.
    const int32_t staffStep = dropStaff_ - grabStaff_;
    const TPrintTrackList &staves = *score->PrintSection->PrintTrackList;
    TSongEdit edit(*song, copy ? ucEditScore : ucEditMarkedItems);
    TUndoBasisObject *step = &edit.Record();
    // Widens the range to take in both ticks. An object going from 480 to 576 and another from 960
    // to 1056 give 480 to 1056. Both must be song ticks, so ticks relative to a part get the
    // part's start added first.
    const auto touched = [&](int32_t a, int32_t b) {
        firstTick = std::min({firstTick, a, b});
        lastTick = std::max({lastTick, a, b});
    };
    if (notes_) {
        const int keyStep = dropKey_ - grabKey_;
        if (dt == 0 && keyStep == 0 && staffStep == 0)
            return false;
        for (int i = 0; i < FSelection.Count(); ++i)
            if (FSelection.Marked(i)->Kind == mkNote) {
                const auto &note = static_cast<const TMarkedNotenObj &>(*FSelection.Marked(i));
                touched(note.SourceTick, note.SourceTick + dt);
            }
        // The marked notes go through one call with a common tick, key and staff travel, unlike
        // the other kinds, which are edited one by one below.
        DoMoveMarkedNotes(edit.Song(), *step, arrangement, *editor_.EditedScore(edit), !copy, FSelection, dt, keyStep,
                          staffStep, 0, tmKeys);
    } else {
        // A staff symbol follows the pointer up or down from half a staff
        // step on; a smaller travel keeps its height.
        int32_t dy = heights_ ? int32_t(std::lround(dropHeight_ - grabHeight_)) : 0;
        // The test follows the rounding: a travel of 4.4 becomes 4 and is dropped, while 4.6
        // becomes 5 and counts.
        if (std::abs(dy) < 5)
            dy = 0;
        if (dt == 0 && staffStep == 0 && dy == 0)
            return false;
        // Copies are made before anything is deleted: the items point into the lists.
        for (int i = 0; i < FSelection.Count(); ++i) {
            TMarkedObjBase &item = *FSelection.Marked(i);
            if (item.Kind == mkChordText || item.Kind == mkKaraoke) {
                auto &text = static_cast<TMarkedStringObj &>(item);
                auto *entry = static_cast<TStrCounter *>(text.Hit.Element);
                // Chord and karaoke texts follow only the time travel, so a drag straight to
                // another staff leaves them alone. One that would land before tick 0 also stays.
                if (!entry || dt == 0 || int64_t(entry->Tick) + dt < 0)
                    continue;
                auto moved = TStrCounter::CreateCopy(*entry);
                moved->Tick = entry->Tick + dt;
                touched(entry->Tick, moved->Tick);
                const bool chord = item.Kind == mkChordText;
                // A copy passes the new entry alone as type 1. A move passes the old entry
                // together with its replacement as type 4, so one call does what the other kinds
                // do with a deletion and an insertion.
                const int type = copy ? 1 : 4;
                const TStrCounter &first = copy ? *moved : *entry;
                TakeRecordItems(*step, chord ? DoChordEdit(edit.Song(), type, first, copy ? nullptr : moved.get())
                                           : DoKaraokeEdit(edit.Song(), type, first, nullptr,
                                                           copy ? nullptr : moved.get()));
            } else if (item.Kind == mkLyric) {
                auto &text = static_cast<TMarkedStringObj &>(item);
                auto *entry = static_cast<TStrCounter *>(text.Hit.Element);
                const TPart *from = song->GetPart(text.Hit.Track, text.Hit.PartIndex);
                const int staff = score->PrintTrackIndexOf(text.Hit.Track) + staffStep;
                if (!entry || !from || staff < 0 || staff >= staves.Count())
                    continue;
                const int32_t track = staves.Track(staff)->TrackNr;
                // Lyric ticks count from the start of their part, so the target is worked out in
                // song ticks. With a part at 1920, an entry at 96 and a travel of 384, the lyric
                // lands at 2400.
                const int64_t songTick = int64_t(from->PartStart) + entry->Tick + dt;
                const TPart *to = nullptr;
                int index = -1;
                // A lyric whose new place lies in no part stays where it is.
                if (songTick < 0 || !song->Track(track) || !song->Track(track)->PartAtTick(int32_t(songTick), to, index))
                    continue;
                auto moved = TStrCounter::CreateCopy(*entry);
                // Converted back to the part that receives it: song tick 2400 in a part starting
                // at 2304 is stored as 96.
                moved->Tick = int32_t(songTick - to->PartStart);
                touched(from->PartStart + entry->Tick, int32_t(songTick));
                if (!copy)
                    TakeRecordItems(*step, DoPartTextEdit(edit.Song(), leDelete, text.Hit.Track, nullptr, *entry,
                                                          text.Hit.PartIndex));
                // The insertion takes the target's track and part index, while the deletion above
                // takes those of the source; they differ when the lyric changes staff or part.
                TakeRecordItems(*step, DoPartTextEdit(edit.Song(), leInsert, track, nullptr, *moved, index));
                // The staff the lyric went to shows its verses.
                editor_.AddStaffFlags(edit, staff, [](TStaffFlags &f) { f.Strophen = true; });
            } else if (item.Kind == mkTrackText || item.Kind == mkMacroText) {
                auto &text = static_cast<TMarkedStringObj &>(item);
                auto *entry = static_cast<TStrCounter *>(text.Hit.Element);
                // These texts belong to a staff and not to a part, so their ticks need no
                // conversion. A text pushed past the first or last staff stays put while the rest
                // of the selection still moves.
                const int staff = text.Hit.EditorE + staffStep;
                if (!entry || staff < 0 || staff >= staves.Count() || int64_t(entry->Tick) + dt < 0)
                    continue;
                auto moved = TStrCounter::CreateCopy(*entry);
                moved->Tick = entry->Tick + dt;
                touched(entry->Tick, moved->Tick);
                if (!copy)
                    TakeRecordItems(*step, DoFreeTrackText(edit.Song(), eaDeleteText, arrangement, *entry,
                                                           text.Hit.EditorE));
                TakeRecordItems(*step, DoFreeTrackText(edit.Song(), eaInsertText, arrangement, *moved, staff));
            } else if (IsSymbolKind(item.Kind)) {
                auto &marked = static_cast<TMarkedSymbolObj &>(item);
                auto *symbol = static_cast<TGraficCharCounter *>(marked.Hit.Element);
                if (!symbol)
                    continue;
                auto moved = TGraficCharCounter::CreateCopy(*symbol);
                if (item.Kind == mkScoreSymbol) {
                    // A score symbol belongs to no staff; only a change of time moves it.
                    if (dt == 0 || int64_t(symbol->Tick) + dt < 0)
                        continue;
                    moved->Tick = symbol->Tick + dt;
                    touched(symbol->Tick, moved->Tick);
                    if (!copy)
                        TakeRecordItems(*step, DoSymbolEventEdit(edit.Song(), eaDeleteSymbol, arrangement, nullptr,
                                                                 *symbol));
                    TakeRecordItems(*step, DoSymbolEventEdit(edit.Song(), eaInsertSymbol, arrangement, nullptr,
                                                             *moved));
                    // Endings show on the staff they are dropped on.
                    if (symbol->Char >= 132 && symbol->Char <= 136)
                        editor_.AddStaffFlags(edit, dropStaff_, [](TStaffFlags &f) { f.Volten = true; });
                } else if (item.Kind == mkTrackSymbol) {
                    const int staff = marked.Hit.EditorE + staffStep;
                    if (staff < 0 || staff >= staves.Count() || int64_t(symbol->Tick) + dt < 0)
                        continue;
                    moved->Tick = symbol->Tick + dt;
                    touched(symbol->Tick, moved->Tick);
                    // Up or down from the height it shows: an octave line
                    // from the layout's place, which becomes the user's.
                    const uint8_t c = symbol->Char;
                    // Chars 110 to 115, 155 and 157 to 159 keep their stored height whatever the
                    // vertical travel.
                    if (dy != 0 && !(c >= 110 && c <= 115) && c != 155 && !(c >= 157 && c <= 159)) {
                        // Counted from the height on screen and not from the stored yPos: shown at
                        // 30 with a travel of 12, the symbol is stored at 42. The sum is made in
                        // 64 bits and then limited to what yPos can hold.
                        const int64_t shown = editor_.ShownSymbolHeight(*symbol, marked.Spare, marked.Hit.EditorA,
                                                                        marked.Hit.EditorB);
                        moved->yPos = int32_t(std::clamp<int64_t>(shown + dy, INT32_MIN, INT32_MAX));
                        if (symbol->IsOctaveLine() && !symbol->HeightIsUsers())
                            moved->Data = TGraficCharCounter::UsersHeightData;
                    }
                    if (!copy)
                        TakeRecordItems(*step, DoStaffSymbolEdit(edit.Song(), eaDeleteSymbol, arrangement, *symbol,
                                                                 marked.Hit.EditorE));
                    TakeRecordItems(*step, DoStaffSymbolEdit(edit.Song(), eaInsertSymbol, arrangement, *moved, staff));
                } else {
                    // The remaining symbol kinds lie in a part, so they are handled like lyrics:
                    // the time goes through song ticks, and a staff travel takes them to the track
                    // of the new staff. With no part at the target they stay.
                    const TPart *from = song->GetPart(marked.Hit.Track, marked.Hit.PartIndex);
                    const int staff = score->PrintTrackIndexOf(marked.Hit.Track) + staffStep;
                    if (!from || staff < 0 || staff >= staves.Count())
                        continue;
                    const int32_t track = staves.Track(staff)->TrackNr;
                    const int64_t songTick = int64_t(from->PartStart) + symbol->Tick + dt;
                    const TPart *to = nullptr;
                    int index = -1;
                    if (songTick < 0 || !song->Track(track) ||
                        !song->Track(track)->PartAtTick(int32_t(songTick), to, index))
                        continue;
                    moved->Tick = int32_t(songTick - to->PartStart);
                    touched(from->PartStart + symbol->Tick, int32_t(songTick));
                    if (!copy)
                        TakeRecordItems(*step, DoPartSymbolEdit(edit.Song(), eaDeleteSymbol, arrangement, *symbol,
                                                                marked.Hit.PartIndex, marked.Hit.Track));
                    // Here index is the part found at the target tick, and moved already counts
                    // from that part's start.
                    TakeRecordItems(*step, DoPartSymbolEdit(edit.Song(), eaInsertSymbol, arrangement, *moved, index,
                                                            track));
                }
            }
        }
    }
    // The marks hold pointers to list entries that this edit may have deleted, so they are dropped
    // before the commit. The caller has to mark anew if something should stay selected.
    editor_.ForgetMarkedObjects();
    return edit.Commit();
}

