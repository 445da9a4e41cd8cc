// The event list's changes of one event, shared by the tool panel and the
// single-event dialog: a change where only values differ, a move where the
// position differs. Each is one edit of the song, its operations run on the
// edit's song, and none when nothing would change.
#include "sequencer/eventlist/eventform.h"

#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/notelistmsgs.h"
#include "editing/songedit.h"
#include "foundation/midibytes.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/notegridundo.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// The undo caption names what the event dialog changed or moved.
struct TEditTexts {
    // Ids of the two captions for one kind of event: Change where the tick stays, Move where it
    // differs. For notes a new key also counts as a move, see ApplyNoteEdit.
    int32_t Change, Move;
};
constexpr TEditTexts NoteTexts{13314, 17106}, ControllerTexts{13342, 13343}, ProgramTexts{17102, 17103},
    PitchBendTexts{17104, 17105}, PressureTexts{17107, 17108}, TempoTexts{13203, 13202}, ChordTexts{13222, 17109},
    LyricTexts{13225, 13226}, MetaTexts{13233, 17110}, SysexTexts{13352, 13353}, KeyTexts{13207, 13208};

// The texts of a channel message's kind by its status.
TEditTexts ChannelTexts(uint8_t status)
{
    // The low four bits hold the channel and are masked off, so 0x93 is looked up as 0x90 and gets
    // the note texts. Whatever has no case of its own, 0xB0 included, falls to the controller
    // texts.
    switch (status & 0xF0) {
    case 0x80:
    case 0x90: return NoteTexts;
    case 0xA0:
    case 0xD0: return PressureTexts;
    case 0xC0: return ProgramTexts;
    case 0xE0: return PitchBendTexts;
    default: return ControllerTexts;
    }
}

// Finds the entry by address, not by content, so two entries with equal bytes at one tick stay
// distinct. The pointer must come from this very list; a pointer from elsewhere gives -1.
int SysexIndexIn(const TSysexCounterColl &list, const TSysexCounter *entry)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Entry(i) == entry)
            return i;
    return -1;
}

// Position of the entry in the song's own meta list, compared by address like SysexIndexIn.
// DoMetaEdit is told the entry by this index; -1 means the row no longer points into the song and
// the edit must not be made.
int MetaIndexInSong(const TTapeSong &song, const TMetaStrCounter *entry)
{
    int i = 0;
    for (const TMetaStrCounter *m : song.MetaEvents) {
        if (m == entry)
            return i;
        ++i;
    }
    return -1;
}

// The part of the row, in the edit's song; null for the song's own events.
TPart *EditedRowPart(TSongEdit &edit, const TEditObj &row)
{
    // row.Part is only read here, to find its counterpart; changes must go to the part that
    // EditedPart returns, or they would bypass the edit.
    return row.Part ? &EditedPart(edit, row.Track, *row.Part) : nullptr;
}

// A request to delete or insert one message. The two 255 fill the places where a ckChanged request
// carries the old data bytes, which a deletion or insertion does not have. The tick counts from
// the part's start when the request is for a part.
TCtrlMsg CtrlRequest(uint8_t status, uint8_t data1, uint8_t data2, int32_t tick, uint8_t kind)
{
    return TCtrlMsg(status, data1, data2, 255, 255, tick, kind);
}

}  // namespace

// ---- Notes ------------------------------------------------------------------------------

bool TEventForm::ApplyNoteEdit(const TEditObj &row, int32_t newTick, int32_t length, int key, int velocity,
                               int release)
{
    // Refuses rows without a part or a message, and rows whose OffTick is negative, because the
    // length below is taken from OffTick.
    if (!song_ || !row.Part || !row.Msg || row.OffTick < 0 || styleMaker_)
        return false;
    const TPart &part = *row.Part;
    if (newTick == row.Tick && length == row.OffTick - row.Tick && key == row.Data1 && velocity == row.Data2 &&
        release == row.OffVelocity)
        return false;
    key = std::clamp(key, 0, 127);
    // The lower limit is 1 because a note-on with velocity 0 means note-off in MIDI.
    velocity = std::clamp(velocity, 1, 127);
    release = std::clamp(release, 0, 127);
    // From here on ticks count from the part's start. The end is computed before the start is
    // raised to 0, so a note pushed out over the left edge loses its front: start -100 with length
    // 240 becomes 0 to 140.
    int32_t start = newTick - part.PartStart;
    int32_t end = start + std::max(length, 1);
    start = std::max(start, 0);
    const int32_t partLength = part.PartEnd - part.PartStart;
    const int32_t q32 = std::max(TicksPerQuarter() / 32, 1);
    // A note running past the part's end is cut to a 128th of a whole note before it. With 480
    // ticks per quarter q32 is 15, so in a part of 1920 ticks start 1800 and length 240 end at
    // 1905. A start at 1905 or later gets end 0, which the next test refuses.
    if (end > partLength)
        end = start < partLength - q32 ? partLength - q32 : 0;
    if (end <= start)
        return false;
    // The deletion below names the part by its index. It is looked up in song_, where row.Part
    // points, and before the edit is opened, so a stale row is refused without touching anything.
    const int partIndex = PartIndexOf(*song_, row.Track, row.Part);
    if (partIndex < 0)
        return false;
    // What the note-on carries goes with the note; copied before the old note goes.
    TNoteMsg kept(uint8_t(key), uint8_t(velocity), uint8_t(release), start, end - start, row.Msg->Flags,
                  row.Msg->Attributes.get(), 0);
    // Start and key together identify a note, so only when both stay can the list edit change it
    // in place. The same start with key 60 turned into 62 goes the other way: delete, then insert.
    const bool sameStart = start == row.Tick - part.PartStart && key == row.Data1;
    TSongEdit edit(*song_, sameStart ? NoteTexts.Change : NoteTexts.Move);
    TPart &written = EditedPart(edit, row.Track, part);
    if (sameStart) {
        TNoteList changed;
        changed.push_back(std::make_unique<TNoteMsg>(kept.Key, kept.Velocity, kept.OffVelocity, start, end - start,
                                                     kept.Flags, kept.Attributes.get(), 0));
        edit.Add(DoNoteListEdit(edit.Song(), leChange, changed, &written, row.Track));
    } else {
        // The old note has to go before CollectNoteMerge looks at the part. Otherwise a note moved
        // by less than its length would meet its own old self as an overlapping note. This call
        // takes the song tick, unlike the list edits, which count from the part's start.
        edit.Add(DoDeleteNoteAt(edit.Song(), row.Track, row.Data1, row.Tick, partIndex));
        int32_t from = start, to = end;
        TNoteList overlapped, merged;
        written.Notes->CollectNoteMerge(from, to, kept.Key, kept.Velocity, kept.OffVelocity, overlapped, merged,
                                        kept.Attributes.get());
        if (merged.empty())
            return false;   // abandoned: the old note comes back
        // Where the new note touches existing ones, those in overlapped are exchanged for the
        // merged result; with nothing in the way the merged list is simply inserted.
        if (!overlapped.empty())
            edit.Add(::ReplacePartNotes(edit.Song(), row.Track, written, merged, overlapped));
        else
            edit.Add(DoNoteListEdit(edit.Song(), leInsert, merged, &written, row.Track));
    }
    return edit.Commit();
}

// Changes or moves one message that stands in the note list without a partner, or any row flagged
// FromNoteList. Such a message is not in Ctrls, so the DoCtrlEdit route of the other methods
// cannot serve it. Old tick and bytes tell ChangeNoteListMsg which message is meant, the new ones
// what it becomes.
bool TEventForm::ApplyLoneEdit(const TEditObj &row, int32_t newTick, uint8_t data1, uint8_t data2)
{
    if (!song_ || !row.Part || styleMaker_)
        return false;
    // The clamp comes first so that a tick outside the part which lands back on the old one gets
    // the Change caption.
    newTick = ClampTickToPart(newTick, *row.Part);
    const TEditTexts texts = ChannelTexts(row.Status);
    TSongEdit edit(*song_, newTick == row.Tick ? texts.Change : texts.Move);
    edit.Add(ChangeNoteListMsg(edit.Song(), row.Track, EditedPart(edit, row.Track, *row.Part), row.Tick - row.Part->PartStart, row.Status, row.Data1,
                               row.Data2, newTick - row.Part->PartStart, data1, data2));
    return edit.Commit();
}

// ---- Channel messages --------------------------------------------------------------------

bool TEventForm::ApplyCtrlChange(const TEditObj &row, uint8_t data1, uint8_t data2)
{
    if (!song_ || !row.Part || styleMaker_ || (data1 == row.Data1 && data2 == row.Data2))
        return false;
    // Messages kept in the note list are not found by DoCtrlEdit and take their own path.
    if (row.FromNoteList)
        return ApplyLoneEdit(row, row.Tick, data1, data2);
    const int32_t r = row.Tick - row.Part->PartStart;
    TSongEdit edit(*song_, ChannelTexts(row.Status).Change);
    // A ckChanged request holds the new bytes first and then the old ones, so the old event can be
    // told from others at the same tick.
    edit.Add(DoCtrlEdit(edit.Song(), EventListEditor, leChange,
                        {TCtrlMsg(row.Status, data1, data2, row.Data1, row.Data2, r, TCtrlMsg::ckChanged)}, true,
                        EditedRowPart(edit, row), row.Track, host_.Library()));
    return edit.Commit();
}

bool TEventForm::ApplyCtrlMove(const TEditObj &row, int32_t newTick)
{
    if (!song_ || !row.Part || styleMaker_)
        return false;
    newTick = ClampTickToPart(newTick, *row.Part);
    // Compared after the clamp: dragging the last possible event further right ends on its old
    // tick and makes no edit.
    if (newTick == row.Tick)
        return false;
    if (row.FromNoteList)
        return ApplyLoneEdit(row, newTick, row.Data1, row.Data2);
    const int32_t from = row.Tick - row.Part->PartStart;
    const int32_t to = newTick - row.Part->PartStart;
    TSongEdit edit(*song_, ChannelTexts(row.Status).Move);
    // A move is a deletion at the old tick and an insertion at the new one, handed over in a
    // single call so that both belong to one undo step. The bytes are the same in both; changing
    // them needs ApplyCtrlChange or one of the specialised methods.
    edit.Add(DoCtrlEdit(edit.Song(), EventListEditor, leMove,
                        {CtrlRequest(row.Status, row.Data1, row.Data2, from, TCtrlMsg::ckDeleted),
                         CtrlRequest(row.Status, row.Data1, row.Data2, to, TCtrlMsg::ckInserted)},
                        true, EditedRowPart(edit, row), row.Track, host_.Library()));
    return edit.Commit();
}

// Takes the bend as a signed value around the centre and splits it into the two data bytes. With
// an unchanged tick it hands over to ApplyCtrlChange, which also drops an edit without effect;
// otherwise tick and value change together in one edit.
bool TEventForm::ApplyPitchBendEdit(const TEditObj &row, int32_t newTick, int32_t value)
{
    if (!row.Part)
        return false;
    newTick = ClampTickToPart(newTick, *row.Part);
    value = std::clamp(value, -8192, 8191);
    // The offset turns -8192..8191 into 0..16383, which fits two 7-bit bytes. Centre 0 becomes
    // 8192, that is low 0 and high 64. The low byte is the first data byte of the message.
    const uint8_t low = LowSeven(value + 8192);
    const uint8_t high = HighSeven(value + 8192);
    if (newTick == row.Tick)
        return ApplyCtrlChange(row, low, high);
    if (row.FromNoteList)
        return ApplyLoneEdit(row, newTick, low, high);
    if (!song_ || styleMaker_)
        return false;
    const int32_t from = row.Tick - row.Part->PartStart;
    const int32_t to = newTick - row.Part->PartStart;
    TSongEdit edit(*song_, PitchBendTexts.Move);
    edit.Add(DoCtrlEdit(edit.Song(), EventListEditor, leMove,
                        {CtrlRequest(row.Status, row.Data1, row.Data2, from, TCtrlMsg::ckDeleted),
                         CtrlRequest(row.Status, low, high, to, TCtrlMsg::ckInserted)},
                        true, EditedRowPart(edit, row), row.Track, host_.Library()));
    return edit.Commit();
}

// Looks up the bank selects that belong to the program change of this row. True means a program
// change stands exactly at the row's tick; msb and lsb may still be null then. On false both are
// null and the ticks must not be used.
bool TEventForm::FindBankSelects(const TEditObj &row, const TMidiMsg *&msb, int32_t &msbTick, const TMidiMsg *&lsb,
                                 int32_t &lsbTick) const
{
    msb = lsb = nullptr;
    msbTick = lsbTick = -1;
    if (!row.Part || row.FromNoteList)
        return false;
    const int32_t r = row.Tick - row.Part->PartStart;
    const TMidiMsg *program = nullptr;
    int32_t programTick = -1;
    row.Part->Ctrls->FindProgramAt(r, program, programTick, msb, msbTick, lsb, lsbTick);
    // The search may answer with a program change at another tick. Its bank selects belong to that
    // event, so they are dropped rather than credited to this row.
    if (!program || programTick != r) {
        msb = lsb = nullptr;
        return false;
    }
    return true;
}

// Changes the value of one existing bank select of the row's program change, leaving the program
// change itself alone. A missing bank select is not created here; that is left to
// ApplyProgramChangeEdit.
bool TEventForm::ApplyBankValue(const TEditObj &row, bool msbWanted, uint8_t value)
{
    const TMidiMsg *msb = nullptr, *lsb = nullptr;
    int32_t msbTick = -1, lsbTick = -1;
    if (!song_ || styleMaker_ || !FindBankSelects(row, msb, msbTick, lsb, lsbTick))
        return false;
    const TMidiMsg *bank = msbWanted ? msb : lsb;
    const int32_t tick = msbWanted ? msbTick : lsbTick;
    if (!bank || bank->Data2 == value)
        return false;
    TSongEdit edit(*song_, ControllerTexts.Change);
    // The request uses the bank select's own tick, which may lie before the row's.
    edit.Add(DoCtrlEdit(edit.Song(), EventListEditor, leChange,
                        {TCtrlMsg(bank->Status, bank->Data1, value, bank->Data1, bank->Data2, tick,
                                  TCtrlMsg::ckChanged)},
                        true, EditedRowPart(edit, row), row.Track, host_.Library()));
    return edit.Commit();
}

// Changes or moves a program change together with its bank selects in one edit. A negative bank
// keeps the stored one; otherwise bank is a 14-bit number, high seven bits for controller 0 and
// low seven for controller 32. mode matters only for adding a missing controller 32, which needs
// the value 3.
bool TEventForm::ApplyProgramChangeEdit(const TEditObj &row, int32_t newTick, int program, int32_t bank,
                                        uint8_t mode)
{
    if (!song_ || !row.Part || styleMaker_)
        return false;
    // A program change in the note list has no bank selects to look up, since FindBankSelects
    // refuses such rows; bank and mode are ignored here.
    if (row.FromNoteList)
        return ApplyLoneEdit(row, newTick, uint8_t(program), row.Data2);
    const TPart &part = *row.Part;
    newTick = ClampTickToPart(newTick, part);
    const int32_t oldR = row.Tick - part.PartStart;
    const int32_t r = newTick - part.PartStart;
    const TMidiMsg *msb = nullptr, *lsb = nullptr;
    int32_t msbTick = -1, lsbTick = -1;
    FindBankSelects(row, msb, msbTick, lsb, lsbTick);
    // The bank the events give unless a new one was chosen.
    const bool keepBank = bank < 0;
    // Bank 129 gives h 1 and g 1. When the bank is kept, h and g repeat the stored values, so
    // neither changed flag below can come out true.
    const uint8_t h = keepBank ? (msb ? msb->Data2 : 0) : HighSeven(bank);
    const uint8_t g = keepBank ? (lsb ? lsb->Data2 : 0) : LowSeven(bank);
    // A missing bank select is added only for a bank other than 0.
    const bool msbChanged = msb ? msb->Data2 != h : (!keepBank && (h != 0 || g != 0));
    const bool lsbChanged = lsb ? lsb->Data2 != g : (!keepBank && mode == 3 && (h != 0 || g != 0));
    if (r == oldR && program == row.Data1 && !msbChanged && !lsbChanged)
        return false;
    std::vector<TCtrlMsg> requests;
    const uint8_t ctrl = 0xB0;
    // At an unchanged tick each event is changed where it stands, and only those that differ get a
    // request. The test above guarantees at least one.
    if (r == oldR) {
        if (program != row.Data1)
            requests.emplace_back(row.Status, uint8_t(program), 0, row.Data1, row.Data2, r, TCtrlMsg::ckChanged);
        if (msb && msbChanged)
            requests.emplace_back(msb->Status, msb->Data1, h, msb->Data1, msb->Data2, msbTick, TCtrlMsg::ckChanged);
        else if (!msb && msbChanged)
            requests.push_back(CtrlRequest(ctrl, 0, h, r > 3 ? r - 4 : r, TCtrlMsg::ckInserted));
        if (lsb && lsbChanged)
            requests.emplace_back(lsb->Status, lsb->Data1, g, lsb->Data1, lsb->Data2, lsbTick, TCtrlMsg::ckChanged);
        else if (!lsb && lsbChanged)
            requests.push_back(CtrlRequest(ctrl, 32, g, r > 1 ? r - 2 : r, TCtrlMsg::ckInserted));
        TSongEdit edit(*song_, ProgramTexts.Change);
        edit.Add(DoCtrlEdit(edit.Song(), EventListEditor, leChange, requests, true, &EditedPart(edit, row.Track, part), row.Track,
                        host_.Library()));
        return edit.Commit();
    }
    // A move takes the bank selects along at their distance before it, not
    // below the part's start; new ones stand where an insert puts them.
    requests.push_back(CtrlRequest(row.Status, row.Data1, row.Data2, oldR, TCtrlMsg::ckDeleted));
    if (msb)
        requests.push_back(CtrlRequest(msb->Status, msb->Data1, msb->Data2, msbTick, TCtrlMsg::ckDeleted));
    if (lsb)
        requests.push_back(CtrlRequest(lsb->Status, lsb->Data1, lsb->Data2, lsbTick, TCtrlMsg::ckDeleted));
    if (msb)
        requests.push_back(CtrlRequest(msb->Status, msb->Data1, h, std::max(r - (oldR - msbTick), 0), TCtrlMsg::ckInserted));
    else if (msbChanged)
        requests.push_back(CtrlRequest(ctrl, 0, h, r > 3 ? r - 4 : r, TCtrlMsg::ckInserted));
    if (lsb)
        requests.push_back(CtrlRequest(lsb->Status, lsb->Data1, g, std::max(r - (oldR - lsbTick), 0), TCtrlMsg::ckInserted));
    else if (lsbChanged)
        requests.push_back(CtrlRequest(ctrl, 32, g, r > 1 ? r - 2 : r, TCtrlMsg::ckInserted));
    requests.push_back(CtrlRequest(row.Status, uint8_t(program), row.Data2, r, TCtrlMsg::ckInserted));
    TSongEdit edit(*song_, ProgramTexts.Move);
    edit.Add(DoCtrlEdit(edit.Song(), EventListEditor, leMove, requests, true, &EditedPart(edit, row.Track, part), row.Track,
                        host_.Library()));
    return edit.Commit();
}

// ---- The song's lists --------------------------------------------------------------------

bool TEventForm::ApplyTempoEdit(const TEditObj &row, int32_t newTick, int32_t tempo)
{
    if (!song_ || styleMaker_ || !row.Msg)
        return false;
    // A tempo row keeps its tempo in the message's flags, not in the data bytes.
    const int32_t old = row.Msg->GetFlags();
    if (newTick == row.Tick && tempo == old)
        return false;
    // The entry is taken out and put in with its new values: a change of
    // the entry whatever the song's tempo-update switch says.
    TSongEdit edit(*song_, newTick == row.Tick ? TempoTexts.Change : TempoTexts.Move);
    edit.Add(DoGlobalCtrlEdit(edit.Song(), leMove, row.Tick, old, newTick, tempo));
    return edit.Commit();
}

bool TEventForm::ApplyTextEdit(const TEditObj &row, int32_t newTick, const std::string &text)
{
    if (!song_ || styleMaker_ || !row.Text)
        return false;
    if (newTick == row.Tick && text == row.Text->Text)
        return false;
    // The entry keeps what the score gave it (offset, attributes); only tick and text change.
    auto changed = TStrCounter::CreateCopy(*row.Text);
    changed->Tick = newTick;
    changed->Text = text;
    // Type 3 is a change in place, type 4 a move; the meta and sysex edits use the same two
    // numbers.
    const int type = newTick == row.Tick ? 3 : 4;
    const TEditTexts texts = row.Kind == erChord ? ChordTexts : LyricTexts;
    TSongEdit edit(*song_, type == 3 ? texts.Change : texts.Move);
    edit.Add(row.Kind == erChord ? DoChordEdit(edit.Song(), type, *row.Text, changed.get())
                                 : DoKaraokeEdit(edit.Song(), type, *row.Text, nullptr, changed.get()));
    return edit.Commit();
}

bool TEventForm::ApplyMetaEdit(const TEditObj &row, int32_t newTick, const TMetaStrCounter &entry)
{
    if (!song_ || styleMaker_ || !row.Meta)
        return false;
    // Type and data are compared separately, so changing nothing but the meta type still counts as
    // a change.
    const TMetaStrCounter &old = *row.Meta;
    if (newTick == row.Tick && entry.MetaType == old.MetaType && TMetaStrCounter::SameData(entry, old))
        return false;
    auto changed = TMetaStrCounter::CreateCopy(entry);
    const int type = newTick == row.Tick ? 3 : 4;
    TSongEdit edit(*song_, type == 3 ? MetaTexts.Change : MetaTexts.Move);
    if (row.Part) {
        newTick = ClampTickToPart(newTick, *row.Part);
        // Rows carry song ticks while entries of a part count from its start. Both old and new
        // entry are converted, so callers must pass newTick as a song tick in either case.
        auto oldCopy = TMetaStrCounter::CreateCopy(old);
        oldCopy->Tick = row.Tick - row.Part->PartStart;
        changed->Tick = newTick - row.Part->PartStart;
        edit.Add(DoPartMetaEdit(edit.Song(), type, *oldCopy, changed.get(), EditedPart(edit, row.Track, *row.Part),
                                row.Track));
    } else {
        // The index comes from song_, since row.Meta points there. On a failed lookup the method
        // leaves before anything has been added or committed.
        const int index = MetaIndexInSong(*song_, row.Meta);
        if (index < 0)
            return false;
        changed->Tick = newTick;
        edit.Add(DoMetaEdit(edit.Song(), type, old, index, changed.get()));
    }
    return edit.Commit();
}

// Moves a sysex entry, replaces its bytes, or both. A null message means the bytes stay. The entry
// belongs to the part's list if the row has a part, otherwise to the song's.
bool TEventForm::ApplySysexMove(const TEditObj &row, int32_t newTick, const TSysexMsg *message)
{
    if (!song_ || styleMaker_ || !row.Sysex || !row.Sysex->Msg)
        return false;
    const TSysexCounterColl &list = row.Part ? *row.Part->Sysex : song_->SysExColl;
    const int index = SysexIndexIn(list, row.Sysex);
    if (index < 0)
        return false;
    if (row.Part)
        newTick = ClampTickToPart(newTick, *row.Part);
    const bool sameData = !message || TSysexMsg::SameBytes(*message, *row.Sysex->Msg);
    if (newTick == row.Tick && sameData)
        return false;
    // The copy brings along whatever else the entry holds; only message and tick are overwritten.
    // The operation finds the old entry by index and takes this one as its replacement.
    auto entry = TSysexCounter::CreateCopy(*row.Sysex);
    if (message)
        entry->Msg = TSysexMsg::CreateCopy(*message);
    entry->Tick = row.Part ? newTick - row.Part->PartStart : newTick;
    const int type = newTick == row.Tick ? 3 : 4;
    TSongEdit edit(*song_, type == 3 ? SysexTexts.Change : SysexTexts.Move);
    edit.Add(DoSysexEdit(edit.Song(), type, index, *entry, EditedRowPart(edit, row),
                         row.Part ? row.Track : -1));
    return edit.Commit();
}

bool TEventForm::ApplyKeyEdit(const TEditObj &row, int32_t newTick, uint8_t key)
{
    if (!song_ || styleMaker_ || !row.Key)
        return false;
    const TTaktArtListe &map = song_->TaktArtList;
    int32_t bar = 0, snapped = newTick;
    // A key signature can stand only where the time signature map allows it, so the wanted tick is
    // snapped first. One that snaps back to the row's tick is not a move, and only the key is
    // compared.
    map.SnapTick(newTick, false, bar, snapped);
    // The entry counts bars as the key list does; the distance to the map's count carries over.
    const int32_t barOffset = row.Key->BarNr - map.BarAtTick(row.Tick);
    // An entry with BarNr 5 at a tick the map counts as bar 4 has offset 1; moved to map bar 9 it
    // gets 10. The lower limit follows a negative offset: with -1 the smallest bar is 0, otherwise
    // 1.
    const int32_t newBar = std::max(map.BarAtTick(snapped) + barOffset, 1 + std::min(barOffset, 0));
    const TTonartObj entry(row.Key->BarNr, row.Key->Tick, row.Key->Tonart);
    if (snapped != row.Tick) {
        TSongEdit edit(*song_, KeyTexts.Move);
        edit.Add(DoTonartEdit(edit.Song(), leMove, entry, newBar, snapped, key));
        return edit.Commit();
    }
    if (key == row.Key->Tonart)
        return false;
    TSongEdit edit(*song_, KeyTexts.Change);
    edit.Add(DoChangeTonartAtBar(edit.Song(), row.Key->BarNr, row.Key->Tick, key));
    return edit.Commit();
}

// ---- The single-event dialog --------------------------------------------------------------

bool TEventForm::RunEditDialog(TEventDlg &dialog)
{
    // The right edge at the list's left edge: above the cursor from a button,
    // 40 pixels up from a double click; kept on the screen.
    const QPoint cursor = QCursor::pos();
    const int offset = dialogFromButton_ ? dialog.height() : 40;
    QPoint at(mapToGlobal(QPoint(0, 0)).x() - dialog.width(), cursor.y() - offset);
    if (QScreen *screen = QGuiApplication::screenAt(cursor)) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow. A dialog wider or higher than the screen is thus pinned to the left or
        // top edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - dialog.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - dialog.height())));
    }
    dialog.move(at);
    // Set only while exec runs its own event loop, so that other code can reach the open dialog.
    // It must be cleared right after, as the dialog lives on the caller's stack.
    OpenDialog = &dialog;
    const int result = dialog.exec();
    OpenDialog = nullptr;
    return result == QDialog::Accepted;
}

// Opens the dialog page for the current row's kind, reads back the values on acceptance and passes
// them to the matching Apply method. Each of those makes its own edit and reports whether
// something changed, which decides at the end between marking the event again and just refreshing
// the panel.
void TEventForm::EditEventBtnClick()
{
    WOXFarbverlaufClick();
    const int current = CurrentRow();
    if (!song_ || current < 0 || current >= int(rows_.size())) {
        // dialogFromButton_ goes back to true on both ways out. A caller that wants the placement
        // for a double click has to clear it before each call.
        dialogFromButton_ = true;
        return;
    }
    // A copy, because the old values are still read after the edits and Reselect, when rows_ may
    // have been filled anew.
    const TEditObj row = rows_[size_t(current)];
    TEventDlg dialog(this);
    const TTaktArtListe &map = song_->TaktArtList;
    // The range offered for the tick: the part's span for events in a part, otherwise from 0 to
    // the song's upper limit.
    const int32_t low = row.Part ? row.Part->PartStart : 0;
    const int32_t high = row.Part ? row.Part->PartEnd : SongUpperLimit();
    uint8_t kind = row.Kind;
    uint8_t status = 255;
    bool applied = false;
    int32_t tick = row.Tick;
    int noteKey = -1;   // a changed note's key: the mark finds it among the notes of its tick
    switch (row.Kind) {
    case erNote:
        if (!row.Part || row.OffTick < 0)
            break;
        dialog.SetupNote(map, low, high, row.Tick, row.OffTick - row.Tick, row.Data1, row.Data2, row.OffVelocity);
        if (RunEditDialog(dialog)) {
            int32_t length = 0, key = 0, velocity = 0, release = 0;
            dialog.GetNoteValues(tick, length, key, velocity, release);
            applied = ApplyNoteEdit(row, tick, length, key, velocity, release);
            noteKey = key;
        }
        break;
    case erLoneOn:
    case erLoneOff:
        // The note page with key and velocity; the message moves or changes alone.
        dialog.SetupNote(map, low, high, row.Tick, TicksPerQuarter() / 2, row.Data1, row.Data2, 0);
        if (RunEditDialog(dialog)) {
            int32_t length = 0, key = 0, velocity = 0, release = 0;
            dialog.GetNoteValues(tick, length, key, velocity, release);
            applied = ApplyLoneEdit(row, tick, uint8_t(std::clamp(key, 0, 127)),
                                    uint8_t(std::clamp(velocity, row.Kind == erLoneOff ? 0 : 1, 127)));
        }
        break;
    case erChord:
    case erLyric:
        if (!row.Text)
            break;
        if (row.Kind == erChord)
            dialog.SetupChord(map, 0, SongUpperLimit(), row.Tick, row.Text->Text);
        else
            dialog.SetupLyric(map, 0, SongUpperLimit(), row.Tick, row.Text->Text);
        if (RunEditDialog(dialog)) {
            std::string text;
            row.Kind == erChord ? dialog.GetChord(tick, text) : dialog.GetText(tick, text);
            applied = ApplyTextEdit(row, tick, text);
        }
        break;
    case erChannel:
        // Tempo rows are of kind erChannel too, so they are told apart first. The number 16 stands
        // in for their status and is what Reselect gets at the end.
        status = row.IsTempo() ? uint8_t(16) : StatusOf(row.Status);
        if (row.IsTempo()) {
            // The 120 only fills the page when the row has no message; ApplyTempoEdit refuses such
            // a row.
            dialog.SetupTempo(map, 0, SongUpperLimit(), row.Tick, row.Msg ? row.Msg->GetFlags() : 120);
            if (RunEditDialog(dialog)) {
                int32_t tempo = 0;
                dialog.GetTempo(tick, tempo);
                applied = ApplyTempoEdit(row, tick, tempo);
            }
        } else if (status == 0xA0 || status == 0xD0) {
            dialog.SetupPressure(map, low, high, row.Tick, status, row.Data1, row.Data2);
            if (RunEditDialog(dialog)) {
                int32_t first = 0, second = 0;
                dialog.GetPressure(tick, first, second);
                const uint8_t d1 = uint8_t(std::clamp(first, 0, 127));
                // Channel pressure (0xD0) has a single data byte, so its second byte stays as
                // stored; only key pressure (0xA0) takes the second value.
                const uint8_t d2 = status == 0xA0 ? uint8_t(std::clamp(second, 0, 127)) : row.Data2;
                if (tick != row.Tick) {
                    applied = ApplyCtrlMove(row, tick);
                    if (applied && (d1 != row.Data1 || d2 != row.Data2)) {
                        // ApplyCtrlMove keeps the bytes, so new values need a second edit, and
                        // with it a second undo step. The moved event is looked up by its new tick
                        // and old bytes, because the copied row still holds the old tick. Without
                        // a current row after that, the move stands alone.
                        Reselect(tick, erChannel, status, row.Data1, row.Data2);
                        if (CurrentRow() >= 0)
                            ApplyCtrlChange(rows_[size_t(CurrentRow())], d1, d2);
                    }
                } else {
                    applied = ApplyCtrlChange(row, d1, d2);
                }
            }
        } else if (status == 0xB0) {
            dialog.SetupController(map, low, high, row.Tick, song_, row.Track, true, row.Data1, row.Data2);
            dialog.AdjustControllerScrollers();
            if (RunEditDialog(dialog)) {
                int32_t number = 0, value = 0, second = -1, secondValue = 0;
                dialog.GetController(tick, number, value, second, secondValue);
                // Only tick and value are taken from the page; the controller number stays
                // row.Data1. Move and value change are again two edits, as for pressure.
                const uint8_t v = uint8_t(std::clamp(value, 0, 127));
                if (tick != row.Tick) {
                    applied = ApplyCtrlMove(row, tick);
                    if (applied && v != row.Data2) {
                        Reselect(tick, erChannel, 0xB0, row.Data1, row.Data2);
                        if (CurrentRow() >= 0)
                            ApplyCtrlChange(rows_[size_t(CurrentRow())], row.Data1, v);
                    }
                } else {
                    applied = ApplyCtrlChange(row, row.Data1, v);
                }
            }
        } else if (status == 0xC0) {
            const TMidiMsg *msb = nullptr, *lsb = nullptr;
            int32_t msbTick = -1, lsbTick = -1;
            FindBankSelects(row, msb, msbTick, lsb, lsbTick);
            const TTrackHeader *header = song_->Track(row.Track);
            dialog.SetupProgramChange(map, low, high, row.Tick, song_, row.Track,
                                      header && header->InstrDef ? header->InstrDef->DeviceName : std::string(),
                                      row.Data1, msb, lsb);
            // What the dialog proposes comes from the device's table; unless
            // the user picks an instrument, program and bank selects stay as stored.
            const int32_t proposedProgram = dialog.Program;
            const int32_t proposedBank = dialog.Bank;
            if (RunEditDialog(dialog)) {
                int32_t program = 0, bank = 0;
                uint8_t mode = 0;
                dialog.GetProgramChange(tick, program, bank, mode);
                if (program == proposedProgram && bank == proposedBank) {
                    program = row.Data1;
                    // The -1 tells ApplyProgramChangeEdit to keep the stored bank. Without this
                    // step, merely moving the event would also write the proposed program and
                    // bank.
                    bank = -1;
                }
                applied = ApplyProgramChangeEdit(row, tick, std::clamp(program, 0, 127), bank, mode);
            }
        } else if (status == 0xE0) {
            // The reverse of the split in ApplyPitchBendEdit: Data2 is the high byte, so 64 and 0
            // give 8192 and show as 0.
            dialog.SetupPitchBend(map, low, high, row.Tick, Combine14(row.Data2, row.Data1) - 8192);
            if (RunEditDialog(dialog)) {
                int32_t value = 0;
                dialog.GetPitchBend(tick, value);
                applied = ApplyPitchBendEdit(row, tick, value);
            }
        }
        break;
    case erPartSysex:
    case erSongSysex:
        if (!row.Sysex)
            break;
        dialog.SetupSysex(map, low, row.Part ? high : SongUpperLimit(), song_, row.Part ? row.Track : -1, row.Tick,
                          row.Sysex->Msg.get());
        if (RunEditDialog(dialog)) {
            std::unique_ptr<TSysexCounter> entry = dialog.GetSysex();
            // An accepted dialog may still deliver no entry; then nothing is applied.
            if (entry) {
                tick = entry->Tick;
                applied = ApplySysexMove(row, tick, entry->Msg.get());
            }
        }
        break;
    case erKey:
        if (!row.Key)
            break;
        dialog.SetupKeySignature(map, 0, SongUpperLimit(), row.Tick, row.Key->Tonart);
        if (RunEditDialog(dialog)) {
            const uint8_t key = dialog.GetKeySignature();
            tick = dialog.GetEventTick();
            applied = ApplyKeyEdit(row, tick, key);
        }
        break;
    case erMeta:
        if (!row.Meta)
            break;
        {
            // The dialog counts an entry of a part from the part's start.
            auto shown = TMetaStrCounter::CreateCopy(*row.Meta);
            shown->Tick = row.Tick - low;
            dialog.SetupMetaEvent(map, low, SongUpperLimit(), song_, *shown);
            dialog.SelectMetaType(*shown);
            if (RunEditDialog(dialog)) {
                std::unique_ptr<TMetaStrCounter> entry = dialog.GetMetaEvent();
                if (entry) {
                    // Type 0 means the page names no type of its own, and the entry keeps the one
                    // it came with.
                    if (dialog.GetMetaType() != 0)
                        entry->MetaType = dialog.GetMetaType();
                    tick = entry->Tick;
                    applied = ApplyMetaEdit(row, tick, *entry);
                }
            }
        }
        break;
    default:
        break;
    }
    dialogFromButton_ = true;
    // A note is searched by its new key, controllers and lone messages by their first data byte.
    // For the other kinds that byte may have been changed by the edit or does not exist, so -1 is
    // passed and tick, kind, status and track have to do.
    if (applied)
        Reselect(tick, kind, status,
                 kind == erNote ? noteKey : status == 0xB0 || kind == erLoneOn || kind == erLoneOff ? row.Data1 : -1, -1,
                 row.Track);
    else
        SetupPanel();
}
