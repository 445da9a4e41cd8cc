// The commands on marked notes and texts: attribute codes, the other staff
// of a grand staff, chord and karaoke text attributes, slurs and ties and
// the slur shape codes, and what the commands share.
#include "scoreeditor/commands/scorecommands.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "editing/scorelayoutoperations.h"
#include "editing/staffflags.h"
#include "editing/undoapply.h"
#include "editing/undocaptions.h"
#include "editing/undorecords.h"
#include "layout/barranges.h"
#include "layout/noteitem.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/commandsupport.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorbase.h"
#include "scoreeditor/scoreeditorhost.h"
#include "scoreeditor/line/lineeditor.h"
#include "sequencer/notegridundo.h"
#include "song/document/undostore.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t NoteChangeText = 13310, SlurRemoveText = 13302;
constexpr int SlurCaption = 12150, SlurPartsMessage = 12210, SlurFewMessage = 12209, SlurNothingMessage = 12211;

// The pointers are borrowed: they hold only while the list keeps its notes.
std::vector<TNoteMsg *> CommandNotePointers(const TNoteList &notes)
{
    std::vector<TNoteMsg *> out;
    for (const auto &n : notes)
        out.push_back(n.get());
    return out;
}

// Copies of marked notes in position order, a note marked twice once.
TNoteList InPositionOrder(TNoteList notes)
{
    // Stable, so the notes of a chord keep the order they were copied in. The slur commands take
    // the front and back of this list as the two ends.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto &a, const auto &b) { return a->StartTick < b->StartTick; });
    // A note marked twice (two tied pieces) counts once.
    notes.erase(std::unique(notes.begin(), notes.end(),
                            [](const auto &a, const auto &b) {
                                return a->StartTick == b->StartTick && a->Key == b->Key;
                            }),
                notes.end());
    return notes;
}

// The marked notes of the part as copies in position order; empty when
// the part is gone.
TNoteList MarkedCopiesInOrder(TScoreEditorBase &editor, int32_t track, int32_t partIndex, const TPart *&part)
{
    // The part is handed back through the reference even when the returned list is empty, and is
    // null when the song or the part is missing.
    part = CommandSong(editor) ? CommandSong(editor)->GetPart(track, partIndex) : nullptr;
    if (!part)
        return {};
    return InPositionOrder(editor.Selection().CopyMarkedNotes(track, partIndex, *part));
}

TAttributeList &NoteAttributes(TNoteMsg &note)
{
    // Created on first use, since a note without attributes has a null list.
    if (!note.Attributes)
        note.Attributes = std::make_unique<TAttributeList>();
    return *note.Attributes;
}

// The lines of attributes in their text form, written over lines.
void AttributeLines(const TAttributeList *attributes, std::vector<std::string> &lines)
{
    lines.clear();
    if (attributes)
        attributes->WriteText(lines, "", "<", ">");
}

// Whether the text form of attributes changed: told from their fields where
// they tell it, else from the lines.
bool AttributeTextChanged(const TAttributeList *before, const TAttributeList *after,
                          std::vector<std::string> &beforeLines, std::vector<std::string> &afterLines)
{
    // The text is written out only when the fields can't decide. The caller passes the two line
    // buffers so that they can be reused from note to note.
    switch (TAttributeList::CompareText(before, after)) {
    case TTextVerdict::Same: return false;
    case TTextVerdict::Differ: return true;
    case TTextVerdict::Unknown: break;
    }
    AttributeLines(before, beforeLines);
    AttributeLines(after, afterLines);
    return beforeLines != afterLines;
}

bool OnlyTwoLyricsMarked(TScoreEditorBase &editor)
{
    // True for exactly two marked items, both lyrics. Attribute code 5 and slur style 0 do nothing
    // in that case.
    const TMarkedList &marked = editor.Selection();
    return marked.Count() == 2 && marked.CommonKind() == mkLyric;
}

// The part's note of the key starting at the part-relative tick, as a copy.
std::unique_ptr<TNoteMsg> PartNoteCopy(const TPart &part, int32_t tick, int key)
{
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    // The key is checked before the lookup, as a bow may name one outside 0..127. Only a lookup
    // result of exactly 1 is accepted. A note without its end gets length 0, and the copy keeps
    // flags and attributes, so it can be changed and written back.
    if (key < 0 || key > 127 || part.Notes->FindNoteStartingAt(tick, key, on, off, onTick, offTick) != 1 || !on)
        return nullptr;
    return std::make_unique<TNoteMsg>(uint8_t(key), on->Data2, off ? off->Data2 : 0, tick, off ? offTick - onTick : 0,
                                      on->Flags, on->Attributes.get(), 0);
}

// No note-on of the key starts in the part-relative ticks [from, to).
bool TieGapFree(const TPart &part, int key, int32_t from, int32_t to)
{
    const TMidiCounterColl &notes = *part.Notes;
    for (int i = 0; i < notes.Count(); ++i) {
        const TMidiCounter &c = *notes.Counter(i);
        // The end is exclusive, so the later note of the pair, which starts at that tick, doesn't
        // block its own tie.
        if (c.Tick < from || c.Tick >= to)
            continue;
        // A note-on with velocity 0 is a note end in MIDI, so it doesn't count as a start.
        for (int j = 0; j < c.Msgs.Count(); ++j)
            if (c.Msgs.Msg(j)->EffectiveStatus() == 0x90 && c.Msgs.Msg(j)->Data1 == key && c.Msgs.Msg(j)->Data2 > 0)
                return false;
    }
    return true;
}

// The later note of a tie pair: of q's key, starting at or after q's end,
// less than a quarter after it, with a free gap; -1 when none.
int TiePartner(const TNoteList &notes, size_t q, const TPart &part, int32_t quarter)
{
    const TNoteMsg &a = *notes[q];
    const int32_t end = a.StartTick + a.Length;
    for (size_t r = q + 1; r < notes.size(); ++r) {
        const TNoteMsg &b = *notes[r];
        // Other keys are passed over, and so are notes of the same key that start before this one
        // ends.
        if (b.Key != a.Key || b.StartTick < end)
            continue;
        // The first candidate decides, as the list is in start order and later ones lie no closer.
        // With a quarter of 480 and a note ending at 960, a partner may start at 960..1439; 1440
        // is too late.
        if (b.StartTick < end + quarter && TieGapFree(part, a.Key, end, b.StartTick))
            return int(r);
        return -1;
    }
    return -1;
}

bool HasTieGaps(const TNoteList &notes, const TPart &part, int32_t quarter)
{
    // One pair is enough: SlurMarkedNotes then ties the marked notes of that track instead of
    // slurring them.
    for (size_t q = 0; q < notes.size(); ++q)
        if (TiePartner(notes, q, part, quarter) >= 0)
            return true;
    return false;
}

// Every chain of tie pairs becomes one note from its first start to its
// last end; one undo step.
bool TieMarkedNotes(TScoreEditorBase &editor, int32_t track, const TPart &part, const TNoteList &notes)
{
    const TTapeSong &song = *CommandSong(editor);
    const int32_t quarter = song.ppQTickerRes;
    std::vector<bool> used(notes.size(), false);
    TNoteList merged, old;
    for (size_t q = 0; q < notes.size(); ++q) {
        // A note already taken into an earlier chain must not start one of its own.
        if (used[q])
            continue;
        size_t last = q;
        // Follows the chain from partner to partner, so three pieces in a row end up as one note.
        // Every piece after the first is put on the list of notes to replace.
        for (int r = TiePartner(notes, q, part, quarter); r >= 0; r = TiePartner(notes, size_t(r), part, quarter)) {
            if (used[size_t(r)])
                break;
            used[size_t(r)] = true;
            old.push_back(TNoteMsg::CreateCopy(*notes[size_t(r)]));
            last = size_t(r);
        }
        // A note without a partner is neither replaced nor changed.
        if (last == q)
            continue;
        used[q] = true;
        // The first piece is replaced too, and the merged note is a copy of it, so the velocity
        // and attributes of the chain's start survive.
        old.push_back(TNoteMsg::CreateCopy(*notes[q]));
        auto note = TNoteMsg::CreateCopy(*notes[q]);
        // Measured from the first start to the last end, so small gaps are swallowed: pieces at 0
        // and 500, each 480 long, give a length of 980.
        note->Length = notes[last]->StartTick + notes[last]->Length - notes[q]->StartTick;
        merged.push_back(std::move(note));
    }
    if (merged.empty())
        return false;
    TSongEdit edit(song, NoteChangeText);
    auto step = ReplacePartNotes(edit.Song(), track, EditedPart(edit, track, part), merged, old);
    if (!step)
        return false;
    edit.AddAlways(std::move(step));
    return edit.Commit();
}

// The old partner of a bow the note starts (start) or ends, found in the
// part; null when there is none.
std::unique_ptr<TNoteMsg> BowPartner(const TPart &part, const TNoteMsg &note, int32_t arrangement, bool start)
{
    const TBogenAttribut *bow = note.FindBowAttr(arrangement, start);
    if (!bow)
        return nullptr;
    // Both ends store the same positive distance, so the direction decides the sign: with a delta
    // of 960, a bow starting at 480 ends at 1440, and the note at 1440 finds its start at 480.
    // EndRelKey holds the key of the other end.
    const int32_t tick = start ? note.StartTick + bow->TickDelta : note.StartTick - bow->TickDelta;
    return PartNoteCopy(part, tick, bow->EndRelKey);
}

bool SameNote(const TNoteMsg &a, const TNoteMsg &b)
{
    // Start and key identify a note here, because the copies compared are separate objects.
    return a.StartTick == b.StartTick && a.Key == b.Key;
}

void SlurNotes(TScoreEditorBase &editor, int32_t track, int32_t partIndex, const TPart &part, int style,
               TNoteList &notes)
{
    if (notes.size() < 2)
        return;
    const int32_t p = editor.CurrentArrangement();
    TNoteMsg &first = *notes.front();
    TNoteMsg &last = *notes.back();
    // The notes are in start order, so equal first and last starts mean that all of them sound
    // together.
    if (first.StartTick == last.StartTick) {
        // A chord alone has no slur.
        editor.Host().ShowMessage(SlurCaption, SlurFewMessage);
        return;
    }
    TNoteList changes;
    // A bow the notes had before loses its other end too.
    for (const bool start : {true, false}) {
        TNoteMsg &note = start ? first : last;
        TNoteMsg &other = start ? last : first;
        // The old bow must be read before SetBow below writes the new one, since it is the only
        // way to the former partner. If that partner is the other end of the new slur, it is left
        // out: its bow end is rewritten anyway.
        if (auto partner = BowPartner(part, note, p, start); partner && !SameNote(*partner, other)) {
            partner->RemoveBowAttr(p, !start);
            changes.push_back(std::move(partner));
        }
    }
    const int32_t delta = last.StartTick - first.StartTick;
    // Each end gets the shared distance and the key of the other: notes at 0 with key 60 and at
    // 960 with key 67 store 960 and 67 in the first, 960 and 60 in the last. BowPartner depends on
    // this pairing.
    NoteAttributes(first).SetBow(p, -1, delta, last.Key, 0, true, uint8_t(style));
    NoteAttributes(last).SetBow(p, -1, delta, first.Key, 0, false, uint8_t(style));
    changes.push_back(TNoteMsg::CreateCopy(first));
    changes.push_back(TNoteMsg::CreateCopy(last));
    // Former partners and new ends go into one edit, so a single undo restores the old bows as
    // well.
    TSongEdit edit(*CommandSong(editor), NoteChangeText);
    DoChangeNotes(edit.Record(), changes, edit.Song(), EditedPart(edit, track, part), partIndex, track);
    edit.Commit();
}

}  // namespace

// ---- Shared ----

const TTapeSong *CommandSong(TScoreEditorBase &editor)
{
    // The editor's own song comes first; the line editor's song is the fallback, and only while
    // that editor is active.
    if (editor.Song())
        return editor.Song();
    const auto *line = dynamic_cast<const TLineEditor *>(&editor);
    return line && line->Active() ? line->LineSong() : nullptr;
}

const TScoreData *CommandScore(TScoreEditorBase &editor)
{
    if (editor.Score())
        return editor.Score();
    const auto *line = dynamic_cast<const TLineEditor *>(&editor);
    const TTapeSong *song = CommandSong(editor);
    // Index -1 asks for the working score in place of a numbered arrangement.
    return line && song ? ArrangementScore(*song, line->UseWorkingScore() ? -1 : line->CurrentArrangement()) : nullptr;
}

TPrintTrackObject *CommandStaff(TScoreEditorBase &editor, int32_t index)
{
    const TScoreData *score = CommandScore(editor);
    // An index past the end gives null rather than failing; CommandStaffOfTrack relies on that to
    // end its loop.
    if (!score || !score->PrintSection || !score->PrintSection->PrintTrackList || index < 0 ||
        index >= score->PrintSection->PrintTrackList->Count())
        return nullptr;
    return score->PrintSection->PrintTrackList->Track(index);
}

int32_t CommandStaffOfTrack(TScoreEditorBase &editor, int32_t track)
{
    for (int32_t i = 0; TPrintTrackObject *staff = CommandStaff(editor, i); ++i)
        if (staff->TrackNr == track)
            return i;
    return -1;
}

TScoreData *EditedScore(TSongEdit &edit, TScoreEditorBase &editor)
{
    const TScoreData *score = CommandScore(editor);
    // The score is matched by address, from -1 over all arrangements, so the result is the very
    // object the editor reads and never a score with merely equal content.
    for (int32_t i = -1; score && i < edit.Song().ArrangeList.Count(); ++i)
        if (TScoreData *written = ArrangementScore(edit.Song(), i); written == score)
            return written;
    // The line editor lays out a copy of its own.
    const auto *line = dynamic_cast<const TLineEditor *>(&editor);
    return line && score && line->OwnScore() == score ? line->OwnScore() : nullptr;
}

void AuditionCommandKey(TScoreEditorBase &editor, int32_t track, int32_t key)
{
    // Each command is a gesture of its own: the same key sounds again.
    editor.ResetAudition();
    // Key 0 is raised to 1 and anything above 127 lowered to 127.
    editor.AuditionKey(track, std::clamp(key, 1, 127));
}

// ---- Queries ----

bool HasMarkedKind(TScoreEditorBase &editor, uint8_t kind)
{
    return editor.Selection().HasItems() && editor.Selection().ContainsKind(kind);
}

int MarkedNoteVoice(TScoreEditorBase &editor)
{
    const TMarkedList &marked = editor.Selection();
    // Only the first marked note is asked. No marked note, a missing part and a note no longer
    // found all give 0, the same as voice 0.
    for (int i = 0; i < marked.Count(); ++i)
        if (marked.Marked(i)->Kind == mkNote) {
            const auto &item = static_cast<const TMarkedNotenObj &>(*marked.Marked(i));
            const TPart *part =
                CommandSong(editor) ? CommandSong(editor)->GetPart(item.Track(), item.PartIndex()) : nullptr;
            if (!part)
                return 0;
            // The tick of the drawn note is preferred; a mark without one, as for a note that
            // isn't laid out, falls back to its own tick. The part's start is taken off because
            // PartNoteCopy works with part-relative ticks.
            const int32_t tick = (item.Hit.NoteItem ? item.Hit.NoteItem->SourceTick : item.Tick()) - part->PartStart;
            auto note = PartNoteCopy(*part, tick, item.Key);
            return note ? note->GetVoice(editor.CurrentArrangement()) : 0;
        }
    return 0;
}

// ---- Attributes ----

void ApplyNoteAttribute(TScoreEditorBase &editor, int code, int32_t value)
{
    const TTapeSong *song = CommandSong(editor);
    if (!song || (code == 5 && OnlyTwoLyricsMarked(editor)))
        return;
    const int32_t p = editor.CurrentArrangement();
    TMarkedList &marked = editor.Selection();
    std::set<int32_t> staves;
    // Only code 0 with a value above 0 gathers staves. The set holds each staff once, however many
    // of its notes are marked.
    if (code == 0 && value > 0)
        for (int i = 0; i < marked.Count(); ++i)
            if (marked.Marked(i)->Kind == mkNote)
                staves.insert(static_cast<TMarkedNotenObj *>(marked.Marked(i))->Hit.EditorE);
    TSongEdit edit(*CommandSong(editor), NoteChangeText);
    auto *record = &edit.Record();
    for (const TMarkedList::TPartNotes &group : marked.MarkedNotesByPart()) {
        const int32_t track = group.Track, index = group.PartIndex;
        const TPart *part = song->GetPart(track, index);
        if (!part)
            continue;
        TNoteList notes = InPositionOrder(TMarkedList::CopyNotes(group.Items, *part));
        if (notes.empty())
            continue;
        // ApplyAttributToMsgList changes the copies in place, so their attributes are saved first
        // for the comparison. A note without attributes keeps a null entry, which the comparison
        // accepts.
        std::vector<std::unique_ptr<TAttributeList>> before(notes.size());
        for (size_t i = 0; i < notes.size(); ++i)
            if (notes[i]->Attributes)
                before[i] = TAttributeList::CreateCopy(*notes[i]->Attributes);
        ApplyAttributToMsgList(code, CommandNotePointers(notes), p, value);
        // Only what changed is recorded: a code that changes nothing makes no step.
        TNoteList changed;
        std::vector<std::string> beforeLines, afterLines;
        // Changed notes are moved out, which leaves null entries in the list, so it must not be
        // used after this loop.
        for (size_t i = 0; i < notes.size(); ++i)
            if (AttributeTextChanged(before[i].get(), notes[i]->Attributes.get(), beforeLines, afterLines))
                changed.push_back(std::move(notes[i]));
        if (!changed.empty())
            DoChangeNotes(*record, std::move(changed), edit.Song(), EditedPart(edit, track, *part), index, track);
    }
    // Voices above 0 need the staff's voices on: switched in the same step.
    bool switched = false;
    // Without a recorded note change no staff is touched, so a command with no effect doesn't
    // switch voices on by itself.
    if (record->Items.Count() > 0)
        for (const int32_t staff : staves)
            if (const TPrintTrackObject *s = CommandStaff(editor, staff); s && !s->Voices) {
                TStaffFlags flags = StaffFlagsOf(*s);
                flags.Voices = 1;
                if (auto on = DoSetStaffFlags(edit.Song(), p, staff, flags)) {
                    record->Items.Add(std::move(on));
                    switched = true;
                }
            }
    (void)switched;   // the staves' voices lay the whole score out again from the report
    edit.Commit();
}

void MoveNotesToOtherStaff(TScoreEditorBase &editor)
{
    const TTapeSong *song = CommandSong(editor);
    if (!song)
        return;
    TMarkedList &marked = editor.Selection();
    int32_t track = -1;
    // The first marked note on a staff with KeyType 1 picks the track. The marked notes of that
    // track are then all moved, part by part, while marks on other tracks stay as they are.
    for (int i = 0; i < marked.Count() && track < 0; ++i)
        if (marked.Marked(i)->Kind == mkNote) {
            auto &item = static_cast<TMarkedNotenObj &>(*marked.Marked(i));
            if (const TPrintTrackObject *staff = CommandStaff(editor, item.Hit.EditorE); staff && staff->KeyType == 1)
                track = item.Track();
        }
    if (track < 0)
        return;
    TSongEdit edit(*CommandSong(editor), NoteChangeText);
    auto *record = &edit.Record();
    // The search starts at -1 and goes on from the part found last until it returns a negative
    // index. All parts share one edit and so one undo step.
    for (int32_t index = marked.NextMarkedPart(track, -1); index >= 0; index = marked.NextMarkedPart(track, index)) {
        const TPart *part = nullptr;
        TNoteList notes = MarkedCopiesInOrder(editor, track, index, part);
        if (notes.empty())
            continue;
        ApplyAttributToMsgList(17, CommandNotePointers(notes), editor.CurrentArrangement(), 0);
        DoChangeNotes(*record, notes, edit.Song(), EditedPart(edit, track, *part), index, track);
    }
    edit.Commit();
}

namespace {

// The song's entry a marked text copy came from: same tick and text (and
// position for karaoke); null when it is gone.
const TStrCounter *SongTextEntry(const TStrCounterColl &list, const TStrCounter &copy, bool withPos)
{
    // The first entry that matches is taken, so of several equal entries it is the earliest in the
    // list.
    for (int i = 0; i < list.Count(); ++i) {
        const TStrCounter *entry = list.Entry(i);
        if (entry->Tick == copy.Tick && entry->GetText() == copy.GetText() && (!withPos || entry->Pos == copy.Pos))
            return entry;
    }
    return nullptr;
}

void ApplyTextAttribute(TScoreEditorBase &editor, bool karaoke, int code, int32_t dx, int32_t dy)
{
    const TTapeSong *song = CommandSong(editor);
    // Codes other than 3 and 21 leave before an edit is opened.
    if (!song || (code != 3 && code != 21))
        return;
    auto copies = editor.Selection().CopyMarkedTexts(karaoke);
    TSongEdit edit(*CommandSong(editor), karaoke ? ucChangeText : ucChangeChord);
    auto *record = &edit.Record();
    TTapeSong &written = edit.Song();
    TStrCounterColl &list = karaoke ? written.KaraokeList : written.ChordList;
    for (auto &copy : copies) {
        // Looked up in the edit's own list for each text, so steps already made in this loop are
        // taken into account. A text that is gone is skipped and the others still change.
        const TStrCounter *entry = SongTextEntry(list, *copy, karaoke);
        if (!entry)
            continue;
        auto changed = TStrCounter::CreateCopy(*copy);
        TStrCounter *one = changed.get();
        // Applied to one text at a time, since every text needs its own step from old entry to
        // changed copy. The steps are collected and committed together.
        ApplyAttributToStrList(code, std::span<TStrCounter *const>(&one, 1), editor.CurrentArrangement(), dx, dy);
        auto step = karaoke ? DoKaraokeEdit(written, leChange, *entry, nullptr, changed.get())
                            : DoChordEdit(written, leChange, *entry, changed.get());
        if (step)
            record->Items.Add(std::move(step));
    }
    edit.Commit();
}

}  // namespace

void ApplyChordAttribute(TScoreEditorBase &editor, int code, int32_t dx, int32_t dy)
{
    ApplyTextAttribute(editor, false, code, dx, dy);
}

void ApplyKaraokeAttribute(TScoreEditorBase &editor, int code, int32_t dx, int32_t dy)
{
    ApplyTextAttribute(editor, true, code, dx, dy);
}

// ---- Slurs and ties ----

void SlurMarkedNotes(TScoreEditorBase &editor, int style)
{
    const TTapeSong *song = CommandSong(editor);
    if (!song || (style == 0 && OnlyTwoLyricsMarked(editor)))
        return;
    TMarkedList &marked = editor.Selection();
    std::vector<int32_t> tracks;
    for (int32_t track = marked.NextMarkedTrack(-1); track >= 0; track = marked.NextMarkedTrack(track))
        tracks.push_back(track);
    // Each track's parts and notes are taken before any track changes.
    struct TWork {
        int32_t Track, Index;
        const TPart *Part;
        TNoteList Notes;
    };
    std::vector<TWork> work;
    for (const int32_t track : tracks) {
        // A slur can't span parts. Only this track is skipped, with a message; the other tracks go
        // on.
        if (marked.CountMarkedParts(track) > 1) {
            editor.Host().ShowMessage(SlurCaption, SlurPartsMessage);
            continue;
        }
        const int32_t index = marked.NextMarkedPart(track, -1);
        const TPart *part = nullptr;
        TNoteList notes = MarkedCopiesInOrder(editor, track, index, part);
        // A missing part ends up here as well, because its list of notes is empty.
        if (notes.size() < 2) {
            editor.Host().ShowMessage(SlurCaption, SlurFewMessage);
            continue;
        }
        work.push_back({track, index, part, std::move(notes)});
    }
    for (TWork &w : work) {
        // A single tie pair turns the whole track's command into a tie: two touching notes of one
        // key among other marked notes are merged and no slur is drawn. Each track makes its own
        // edit, so undo works track by track.
        if (HasTieGaps(w.Notes, *w.Part, song->ppQTickerRes))
            TieMarkedNotes(editor, w.Track, *w.Part, w.Notes);
        else
            SlurNotes(editor, w.Track, w.Index, *w.Part, style, w.Notes);
    }
}

void EditSlurOfMarkedNote(TScoreEditorBase &editor, int code)
{
    const TTapeSong *song = CommandSong(editor);
    if (!song)
        return;
    const int32_t p = editor.CurrentArrangement();
    TMarkedList &marked = editor.Selection();
    struct TWork {
        int32_t Track, Index;
        const TPart *Part;
        std::unique_ptr<TNoteMsg> Note;
    };
    std::vector<TWork> work;
    for (int32_t track = marked.NextMarkedTrack(-1); track >= 0; track = marked.NextMarkedTrack(track)) {
        // Marks in several parts of a track are skipped without a message of their own; the
        // closing one appears only if no other track was changed.
        if (marked.CountMarkedParts(track) != 1)
            continue;
        const int32_t index = marked.NextMarkedPart(track, -1);
        const TPart *part = nullptr;
        TNoteList notes = MarkedCopiesInOrder(editor, track, index, part);
        // Only the earliest marked note of the track is used; the other end of its slur is found
        // through the bow.
        if (!notes.empty())
            work.push_back({track, index, part, std::move(notes.front())});
    }
    bool nothing = true;
    for (TWork &w : work) {
        TNoteMsg &n = *w.Note;
        // A note that both ends one slur and starts another is treated as the start of the second.
        const bool starts = n.FindBowAttr(p, true) != nullptr;
        TNoteList list;
        // Code 13 on a note that starts no bow toggles mark 1 on that note alone, without looking
        // for a slur ending there.
        if (code == 13 && !starts) {
            NoteAttributes(n).ToggleMark(p, 1);
            list.push_back(std::move(w.Note));
        } else {
            std::unique_ptr<TNoteMsg> start, end;
            // Whichever end is marked, the other is fetched from the part, so start and end are
            // the same for the code below. The marked note fills one of the two, so at least one
            // is set.
            if (starts) {
                end = BowPartner(*w.Part, n, p, true);
                start = std::move(w.Note);
            } else {
                start = BowPartner(*w.Part, n, p, false);
                end = std::move(w.Note);
            }
            // The shape marks are kept on the starting note, so it must really hold the bow's
            // start; a partner that merely has the right tick and key is not enough.
            const bool both = start && end && start->FindBowAttr(p, true);
            if (code == 12) {
                // The marked note loses its own bow end even when its partner is gone.
                if (start)
                    start->RemoveBowAttr(p, true);
                if (end)
                    end->RemoveBowAttr(p, false);
            } else if ((code == 11 || code == 13) && both) {
                // Only the start is altered: code 11 toggles mark 2 and code 13 mark 3.
                NoteAttributes(*start).ToggleMark(p, code == 11 ? 2 : 3);
            } else {
                // Leaves the flag for the closing message untouched, so a command that fits no
                // marked note is reported.
                continue;
            }
            if (start)
                list.push_back(std::move(start));
            if (end)
                list.push_back(std::move(end));
        }
        TSongEdit edit(*song, code == 12 ? SlurRemoveText : NoteChangeText);
        DoChangeNotes(edit.Record(), list, edit.Song(), EditedPart(edit, w.Track, *w.Part), w.Index, w.Track);
        // Removing counts as done even when the commit reports no change, so code 12 gives no
        // message once a marked note was found.
        if (edit.Commit() || code == 12)
            nothing = false;
    }
    if (nothing)
        editor.Host().ShowMessage(SlurCaption, SlurNothingMessage);
}

bool MarkNoteNear(TScoreEditorBase &editor, int32_t tick, int32_t track, int32_t lineIndex)
{
    (void)lineIndex;
    int32_t noteTick = 0;
    int key = -1;
    if (!editor.NoteNear(track, tick, noteTick, key))
        return false;
    // A note that is drawn is marked through the editor itself; the mark built by hand below is
    // only for the rest.
    if (editor.MarkNoteAt(track, noteTick, key))
        return true;
    // Not drawn where the editor shows now (off the line, or not laid out
    // yet): marked by its place in the song, drawn marked once laid out.
    const TTrackHeader &header = *CommandSong(editor)->Track(track);
    int partIndex = 0;
    // The last part starting at or before the note wins: with starts 0, 1920 and 3840 a note at
    // 2000 gives part 1. Part 0 is the fallback when none fits.
    for (int p = 1; p < header.Parts->Count(); ++p)
        if (header.Parts->Part(p)->PartStart <= noteTick)
            partIndex = p;
    TScoreHitRec hit;
    hit.Track = track;
    hit.PartIndex = partIndex;
    hit.Tick = hit.PositionKey = noteTick;
    hit.Key = uint8_t(key);
    // The first staff showing the track, or -1 when the arrangement doesn't show it; CommandStaff
    // answers null for -1, so the commands still cope with such a mark.
    hit.EditorE = CommandStaffOfTrack(editor, track);
    auto item = std::make_unique<TMarkedNotenObj>(hit);
    // Key and source tick are set on the item as well as in the hit, because commands such as
    // CopyMarkedNotes find the note through them.
    item->Key = uint8_t(key);
    item->SourceTick = noteTick;
    editor.Selection().InsertMarked(std::move(item));
    if (auto *page = dynamic_cast<TScoreEditor *>(&editor))
        page->ShowMarkedNotes();
    return true;
}
