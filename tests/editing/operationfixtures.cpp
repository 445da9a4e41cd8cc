/*
 * Supplies a table of named edits for tests, together with the song content they work on.
 * PrepareSong fills a song with lines, marks, chords, texts, symbols, tempos, a key and a slur;
 * the cases later pick these up by bar or list position. A case is a lambda that takes its target
 * from the song it is handed, calls the operation under test and returns the undo record, often
 * wrapped by Into or Single. AllOperations joins the families in a fixed order. That order
 * matters, since some cases name values that an earlier case left behind.
 */
#include "operationfixtures.h"

#include "editharness.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/events/textoperations.h"
#include "editing/undorecords.h"
#include "layout/barranges.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

namespace opfixtures {

namespace {

int32_t Bar(TTapeSong &song, int32_t bar)   // the start of bar (from 1)
{
    return song.TaktArtList.BarToTick(bar);
}

// The result is dereferenced unchecked, so the song must already have its first score; PrepareSong
// sees to that with EnsureScoreData.
TScoreData &Score(TTapeSong &song)
{
    return *ArrangementScore(song, 0);
}

// Gives a negative index for a track that has no staff in the score, so test the result before
// using it to reach a staff.
int32_t StaffOf(TTapeSong &song, int32_t track)
{
    return Score(song).PrintTrackIndexOf(track);
}

// Picks the note that lies share eighths of the way through the list, so a case reaches different
// places in songs of any size. With 20 notes, share 3 gives 20 * 3 / 8 = index 7. The clamp
// matters from share 8 upwards. The list must hold at least one note, and the result is a
// reference into it, so the list has to outlive its use.
const TNoteMsg &Pick(const std::vector<std::unique_ptr<TNoteMsg>> &notes, size_t share)
{
    return *notes[std::min(notes.size() - 1, notes.size() * share / 8)];
}

std::unique_ptr<TStrCounter> Text(int32_t tick, const std::string &text, int32_t pos = 0, int32_t verse = 0)
{
    auto entry = TStrCounter::CreateText(tick, text, pos, 5, false);
    // The verse number travels in SuffixCode; the cases that work on a verse depend on it being
    // set here.
    entry->SuffixCode = verse;
    return entry;
}

std::unique_ptr<TMetaStrCounter> Meta(int32_t tick, uint8_t type, const std::string &text)
{
    // The length is that of the text alone, without a terminating zero byte.
    return std::make_unique<TMetaStrCounter>(tick, type, reinterpret_cast<const uint8_t *>(text.data()),
                                             int32_t(text.size()));
}

// Builds a complete four-byte message, from the opening 0xF0 to the closing 0xF7. The value sits
// between them as a data byte, so it must stay below 0x80; callers use it to tell one message from
// another.
std::unique_ptr<TSysexCounter> Sysex(int32_t tick, uint8_t value)
{
    const uint8_t bytes[] = {0xF0, 0x43, value, 0xF7};
    return std::make_unique<TSysexCounter>(tick, TSysexMsg::CreateFromBytes(bytes, 4));
}

// The first controller message of the part, with its tick.
const TMidiMsg *FirstCtrl(TPart &part, int32_t &tick, int skip = 0)
{
    // The list groups messages by tick, and skip counts down across the groups. With one message
    // at the first tick and three at the second, skip 2 lands on the second message of the second
    // tick.
    for (int i = 0; i < part.Ctrls->Count(); ++i)
        for (int j = 0; j < part.Ctrls->Counter(i)->Msgs.Count(); ++j)
            if (skip-- == 0) {
                tick = part.Ctrls->Counter(i)->Tick;
                return part.Ctrls->Counter(i)->Msgs.Msg(j);
            }
    // With too few messages the result is null and tick keeps the value the caller gave it.
    return nullptr;
}

// Looks at the song as it is now, so a track that an earlier edit gave a part is passed over. Both
// tests are needed: the track must count as unused and must hold no part.
int32_t FirstUnusedTrack(TTapeSong &song)
{
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t)
        if (song.Track(t)->IsUnused() && song.Track(t)->Parts->Count() == 0)
            return t;
    // With no free track the answer is 64, whatever that track holds.
    return 64;
}

using TRecord = std::unique_ptr<TUndoBasisObject>;

// For operations that add their records to a compound they are given. The compound exists before
// fill runs and comes back even when fill adds nothing, so the result is an empty record then, not
// null.
TRecord Into(const std::function<void(TUndoBasisObject &)> &fill, int32_t textId = 13310)
{
    auto compound = NewCompound(textId);
    fill(*compound);
    return compound;
}

// For operations that return one record of their own. A null item, from an operation that found
// nothing to do, is kept out of Items and leaves an empty compound.
TRecord Single(std::unique_ptr<TUndoBasisObject> item)
{
    auto compound = NewCompound(13310);
    if (item)
        compound->Items.Add(std::move(item));
    return compound;
}

// Copies one bar of the part's track into a clip: with StartTaktNr 1 that is from the start of bar
// 2 to the start of bar 3.
TPartClip ClipOf(TTapeSong &song, const TPartRef &p)
{
    TPartClip clip;
    TRangeCopyOptions options;
    song.CopyTrackRangeToPartClip(p.Track, Bar(song, p.Part->StartTaktNr + 1), Bar(song, p.Part->StartTaktNr + 2),
                                  options, clip);
    // A symbol and a whole note (on at tick 3, off at tick 50, so 47 long) are added by hand, so
    // the clip has something to paste even when the copied bar is empty.
    clip.Symbols->AddSymbol(10, 20, 0, 160, 0, 10, 0, 0, nullptr);
    clip.Notes->AddMsg(3, 0x90, 121, 70, 0, nullptr);
    clip.Notes->AddMsg(50, 0x80, 121, 0, 0, nullptr);
    return clip;
}

}   // namespace

// Compares the entry counts of the Notes lists; on a tie the earlier part in track order stays. A
// song without notes gives a null Part. The cases call this afresh because earlier edits can add
// notes or make parts, and the answer may change.
TPartRef BusiestPart(TTapeSong &song)
{
    TPartRef best;
    for (const auto &[track, index] : PartsWithNotes(song)) {
        TPart *part = song.GetPart(track, index);
        if (!best.Part || part->Notes->Count() > best.Part->Notes->Count())
            best = {track, index, part};
    }
    return best;
}

// Compares tracks, not parts: a second part on the same track does not count as another.
TPartRef OtherPartWithNotes(TTapeSong &song, const TPartRef &not_)
{
    for (const auto &[track, index] : PartsWithNotes(song))
        if (track != not_.Track)
            return {track, index, song.GetPart(track, index)};
    // With notes on one track alone the caller gets its own part back and works on that one.
    return not_;
}

// Gives the song the entries that the cases reach by index or bar. Run it before them, on a song
// with at least one joined note, because the first note is used unchecked. Chords, karaoke texts
// and controllers are added just where the song has none; the other entries are added in any case.
void PrepareSong(TTapeSong &song)
{
    const int32_t q = song.ppQTickerRes;
    // Has to come before GetScoreData, whose result is dereferenced at once.
    song.EnsureScoreData();
    TScoreData &score = *song.GetScoreData(0);
    score.ScrollX = 0;
    const TPrintTrackList &staves = *score.PrintSection->PrintTrackList;
    for (int line = score.LineList->Count(); line < 2; ++line) {
        auto info = std::make_unique<TLineInfoObject>();
        for (int s = 0; s < staves.Count(); ++s)
            info->Singles->Add(std::make_unique<TSingleLineInfoObject>(staves.Track(s)->TrackNr));
        score.LineList->Add(std::move(info));
    }
    // Bars 3 and 4 get the marks that the cases for shifting and resetting a break mark aim at.
    // Bar 5 gets none here, which leaves it for the case that makes one.
    score.GlobalGraficList->AddSymbol(Bar(song, 3), 10, 0, TGraficCharCounter::BarMarkChar, 0, 10, 30, 0, nullptr);
    score.GlobalGraficList->AddSymbol(Bar(song, 4), 10, 0, TGraficCharCounter::BarMarkChar, 0, 10, 20, 0, nullptr);
    score.GlobalGraficList->AddSymbol(0, 20, 0, 126, 96, 10, 0, 0, nullptr);
    song.UpdateTempo = true;
    // Odd bars get C and even bars G7, so entry 1, which the chord cases use, is the G7 at bar 2.
    if (song.ChordList.Count() == 0)
        for (int bar = 1; bar <= 6; ++bar)
            song.ChordList.AddInOrder(Text(Bar(song, bar), bar % 2 ? "C" : "G7", bar, 0));
    // Each text starts one quarter after its bar line. Four are needed because the case that
    // removes a karaoke range reads entry 3.
    if (song.KaraokeList.Count() == 0)
        for (int bar = 1; bar <= 4; ++bar)
            song.KaraokeList.AddInOrder(Text(Bar(song, bar) + q, "la", 0, 0));
    const TPartRef busy = BusiestPart(song);
    TPart &part = *busy.Part;
    // These ticks count from the part's start. The part's own lists take them unchanged, while the
    // staff's lists below need PartStart added: in a part starting at 1920, a note at 96 becomes
    // 2016.
    const auto notes = JoinedNotes(part);
    // Verses alternate between 1 and 2: syl0 and syl2 are verse 1, syl1 and syl3 verse 2. The
    // lyric cases read entries 0 to 2, and one case deletes verse 2 alone.
    for (size_t i = 0; i < 6 && i < notes.size(); ++i)
        part.Lyrics->AddInOrder(Text(notes[i]->StartTick, "syl" + std::to_string(i), 0, 1 + int32_t(i % 2)));
    // Two symbols, at the first note and at the middle one (index 4 of 9), since the cases mark
    // entries 0 and 1.
    part.Symbols->AddSymbol(notes.front()->StartTick, 23, 0, 150, 0, 10, 0, 0, nullptr);
    part.Symbols->AddSymbol(notes[notes.size() / 2]->StartTick, 10, 0, 151, 0, 10, 0, 0, nullptr);
    // The delete and change cases for meta events and system exclusive take an existing entry, so
    // the part and the song each get one of both kinds.
    part.Metas->AddInOrder(Meta(notes.front()->StartTick, 1, "part text"));
    part.Sysex->AddInOrder(Sysex(notes.front()->StartTick, 1));
    song.SysExColl.AddInOrder(Sysex(0, 2));
    song.MetaEvents.AddInOrder(Meta(Bar(song, 2), 6, "Marker"));
    const int staff = StaffOf(song, busy.Track);
    // A track without a staff has no print track to write to, so its staff symbol and free text
    // are left out.
    if (staff >= 0) {
        TPrintTrackObject &printTrack = *staves.Track(staff);
        printTrack.TrackGraficList->AddSymbol(part.PartStart + notes.front()->StartTick, 0, 0, 152, 0, 10, 0, 0,
                                              nullptr);
        printTrack.FreeTrackTextList->AddInOrder(Text(part.PartStart + notes.front()->StartTick, "free"));
    }
    // The key and tempo cases rely on these places: a key change at bar 3, tempo 90 at bar 2 and
    // tempo 110 at bar 4.
    song.TuneList.SetKeyAtBar(3, Bar(song, 3), 5);
    song.GlobalCtrlColl.AddTempo(Bar(song, 2), 90);
    song.GlobalCtrlColl.AddTempo(Bar(song, 4), 110);
    // A slur from the first note to the second of another key.
    for (size_t i = 1; i < notes.size(); ++i)
        if (notes[i]->Key != notes[0]->Key && notes[i]->StartTick > notes[0]->StartTick) {
            // The joined notes are objects of their own. The slur must sit on the note-on messages
            // in the part's list, so both are looked up there by tick and key.
            TMidiMsg *on = nullptr, *off = nullptr, *end = nullptr;
            int32_t onTick = 0, offTick = 0;
            part.Notes->FindNoteStartingAt(notes[0]->StartTick, notes[0]->Key, on, off, onTick, offTick);
            part.Notes->FindNoteStartingAt(notes[i]->StartTick, notes[i]->Key, end, off, onTick, offTick);
            const int32_t delta = notes[i]->StartTick - notes[0]->StartTick;
            // Each end of the slur names the other end's tick and key, with the same distance; the
            // flag tells the start from the end. For key 60 at 0 and key 62 at 96, the first gets
            // 96, 96, 62, true and the second 0, 96, 60, false. Change both together, or the ends
            // no longer match.
            on->EnsureAttributes().SetBow(0, notes[i]->StartTick, delta, notes[i]->Key, 1, true, 0);
            end->EnsureAttributes().SetBow(0, notes[0]->StartTick, delta, notes[0]->Key, 1, false, 0);
            // One slur is enough for the cases. A part whose notes all share one key or one start
            // tick gets none.
            break;
        }
    // The controller cases start from the part's first message, so a part without any gets channel
    // volume 100 at its start.
    if (part.Ctrls->Count() == 0)
        part.Ctrls->AddMsg(0, 0xB0, 7, 100, 0, nullptr);
}

// The tick is a song tick, so callers add PartStart to the note's own tick. No Element is set:
// track, part index, tick and key are what identify the note, unlike the marks made through
// EntryHit.
void MarkNote(TMarkedList &list, int32_t track, int32_t partIndex, int32_t songTick, uint8_t key)
{
    TScoreHitRec hit;
    hit.PositionKey = songTick;
    hit.Tick = songTick;
    hit.Key = key;
    hit.Track = track;
    hit.PartIndex = partIndex;
    list.InsertMarked(std::make_unique<TMarkedNotenObj>(hit));
}

namespace {

// Uses the entry's tick just as its list stores it, which for a part's list counts from the part's
// start. Element keeps the address of the entry, so the entry must stay alive for as long as the
// mark is used.
TScoreHitRec EntryHit(TCounter &entry, int32_t track, int32_t partIndex)
{
    TScoreHitRec hit;
    hit.PositionKey = entry.Tick;
    hit.Tick = entry.Tick;
    hit.Element = &entry;
    hit.Owner = track;
    hit.Track = track;
    hit.PartIndex = partIndex;
    return hit;
}

}   // namespace

void MarkLyric(TMarkedList &list, TCounter &entry, int32_t track, int32_t partIndex)
{
    list.InsertMarked(std::make_unique<TMarkedStringObj>(mkLyric, EntryHit(entry, track, partIndex)));
}

// Karaoke texts lie in a list of the song, not of a part, hence track 0 and part index -1.
void MarkKaraoke(TMarkedList &list, TCounter &entry)
{
    list.InsertMarked(std::make_unique<TMarkedStringObj>(mkKaraoke, EntryHit(entry, 0, -1)));
}

void MarkPartSymbol(TMarkedList &list, TCounter &symbol, int32_t track, int32_t partIndex)
{
    list.InsertMarked(std::make_unique<TMarkedSymbolObj>(mkPartSymbol, EntryHit(symbol, track, partIndex)));
}

namespace {

// ---- Notes ----

std::vector<TOperationCase> NoteCases()
{
    std::vector<TOperationCase> cases;
    // The number after the song picks the kind of edit: 1 inserts, 2 deletes, 3 changes. Other
    // families use the same numbers, with 4 for a move.
    cases.push_back({"note list insert", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        const auto notes = JoinedNotes(*p.Part);
        TNoteList list;
        list.push_back(std::make_unique<TNoteMsg>(100, 90, 10, notes.front()->StartTick + 7, 50, 0, nullptr, 0));
        list.push_back(TNoteMsg::CreateCopy(Pick(notes, 4)));   // on a note of its key: left out
        list.push_back(std::make_unique<TNoteMsg>(101, 64, 0, Pick(notes, 6).StartTick, 30, 0, nullptr, 0));
        return DoNoteListEdit(song, 1, list, p.Part, p.Track);
    }});
    cases.push_back({"note list delete", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        const int32_t chord = FirstChordTick(*p.Part);
        TNoteList list;
        // The first note always goes in, because the list is still empty then, and every note of
        // the chord follows. With notes at 0 and 96 and a chord at 192, the note at 0 and the
        // chord's notes are deleted together.
        for (auto &note : JoinedNotes(*p.Part))
            if (note->StartTick == chord || list.empty())
                list.push_back(std::move(note));
        return DoNoteListEdit(song, 2, list, p.Part, p.Track);
    }});
    cases.push_back({"note list delete of a slurred note", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        TNoteList list;
        // Takes just the first note that has attributes, which the slur from PrepareSong provides;
        // without one the list stays empty.
        for (auto &note : JoinedNotes(*p.Part))
            if (note->Attributes && list.empty())
                list.push_back(std::move(note));
        return DoNoteListEdit(song, 2, list, p.Part, p.Track);
    }, true});
    cases.push_back({"note list change", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        const auto notes = JoinedNotes(*p.Part);
        TNoteList list;
        // Of 16 notes these are indexes 2, 6 and 14. In a very short part shares can meet: two
        // notes give 0, 0 and 1. Key and start tick stay as they were, so the changed note can
        // still be matched to the old one.
        for (size_t share : {1u, 3u, 7u}) {
            const TNoteMsg &old = Pick(notes, share);
            list.push_back(std::make_unique<TNoteMsg>(old.Key, 127, 33, old.StartTick, old.Length + 13, 4, nullptr, 0));
        }
        return DoNoteListEdit(song, 3, list, p.Part, p.Track);
    }});
    cases.push_back({"delete note at the tick after its start", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        const auto notes = JoinedNotes(*p.Part);
        const TNoteMsg &note = Pick(notes, 5);
        // The tick is a song tick inside the note, one past its start, so a lookup by exact start
        // tick would miss it.
        return Single(DoDeleteNoteAt(song, p.Track, note.Key, p.Part->PartStart + note.StartTick + 1, p.Index));
    }});
    cases.push_back({"delete notes in range", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        // The joined notes are a temporary that lives until the end of this statement. The tick is
        // copied out here; keeping the reference from Pick would leave it dangling.
        const int32_t from = p.Part->PartStart + Pick(JoinedNotes(*p.Part), 2).StartTick;
        return Single(DeleteNotesInRange(song, p.Track, *p.Part, song.ppQTickerRes * 4, from));
    }});
    cases.push_back({"split notes at", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        // The longest note leaves the most room for a split inside it. The pointer refers into the
        // notes list below, which must live until the split is done.
        const TNoteMsg *longest = nullptr;
        const auto notes = JoinedNotes(*p.Part);
        for (const auto &note : notes)
            if (!longest || note->Length > longest->Length)
                longest = note.get();
        return Into([&](TUndoBasisObject &c) {
            // The split tick counts from the part's start, without PartStart: a note at 192 with
            // length 90 is cut at 237.
            SplitNotesAt(c, song, p.Track, longest->StartTick + longest->Length / 2, *p.Part);
        });
    }});
    cases.push_back({"paste notes", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        const TPartClip clip = ClipOf(song, p);
        return Into([&](TUndoBasisObject &c) {
            // Pastes 11 ticks into the bar that follows the copied one, so the notes do not fall
            // on the bar line.
            PasteNotesToPart(c, song, p.Track, Bar(song, p.Part->StartTaktNr + 2) + 11, clip, *p.Part);
        });
    }});
    cases.push_back({"remove note bows", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        for (const auto &note : JoinedNotes(*p.Part))
            if (note->Attributes)
                return Into([&](TUndoBasisObject &c) {
                    RemoveNoteBows(c, song, 0, note->Key, note->StartTick, p.Index, p.Track);
                });
        // Without a slurred note the case still returns a record, an empty one.
        return NewCompound(13310);
    }, true});
    cases.push_back({"move marked chord in time and pitch", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        const int32_t chord = FirstChordTick(*p.Part);
        TMarkedList marked;
        for (const auto &note : JoinedNotes(*p.Part))
            if (note->StartTick == chord)
                MarkNote(marked, p.Track, p.Index, p.Part->PartStart + chord, note->Key);
        return Into([&](TUndoBasisObject &c) {
            // The flag before the marked list is true for a move and false for a copy. Here the
            // whole chord goes one quarter later and 2 up; the next case copies one note without a
            // shift in time or pitch.
            DoMoveMarkedNotes(song, c, 0, Score(song), true, marked, song.ppQTickerRes, 2, 0, 0, 0);
        });
    }});
    cases.push_back({"copy marked note to the staff below", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        const auto notes = JoinedNotes(*p.Part);
        const TNoteMsg &note = Pick(notes, 3);
        TMarkedList marked;
        MarkNote(marked, p.Track, p.Index, p.Part->PartStart + note.StartTick, note.Key);
        return Into([&](TUndoBasisObject &c) {
            DoMoveMarkedNotes(song, c, 0, Score(song), false, marked, 0, 0, 1, 0, 0);
        });
    }, true});
    cases.push_back({"assign voice below split", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        return Into([&](TUndoBasisObject &c) { AssignVoiceBelowSplit(song, c, p.Track, 0, 60); });
    }, true});
    return cases;
}

// ---- Controllers, system exclusive and meta events ----

std::vector<TOperationCase> EventCases()
{
    std::vector<TOperationCase> cases;
    cases.push_back({"controller insert from the event list", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        // The two 255s stand where a change carries the old data bytes. MIDI data bytes end at
        // 127, so 255 cannot be taken for a real old value.
        return DoCtrlEdit(song, EventListEditor, 1, {TCtrlMsg(0xB0, 10, 33, 255, 255, 17, TCtrlMsg::ckInserted)}, true,
                          p.Part, p.Track);
    }});
    cases.push_back({"controller delete", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        int32_t tick = 0;
        const TMidiMsg *msg = FirstCtrl(*p.Part, tick);
        return DoCtrlEdit(song, EventListEditor, 2,
                          {TCtrlMsg(msg->Status, msg->Data1, msg->Data2, 255, 255, tick, TCtrlMsg::ckDeleted)}, true,
                          p.Part, p.Track);
    }});
    cases.push_back({"controller change", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        int32_t tick = 0;
        const TMidiMsg *msg = FirstCtrl(*p.Part, tick);
        // Flipping the lowest bit always gives a different value and never leaves the MIDI range:
        // 100 becomes 101, 127 becomes 126. The old bytes go along after the new ones.
        return DoCtrlEdit(song, EventListEditor, 3,
                          {TCtrlMsg(msg->Status, msg->Data1, uint8_t(msg->Data2 ^ 1), msg->Data1, msg->Data2, tick,
                                    TCtrlMsg::ckChanged)},
                          true, p.Part, p.Track);
    }});
    cases.push_back({"controller move", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        int32_t tick = 0;
        const TMidiMsg *msg = FirstCtrl(*p.Part, tick);
        // A move is a pair of events in this order: the message deleted at its old tick, then the
        // same message inserted 7 ticks later.
        const TCtrlMsg from(msg->Status, msg->Data1, msg->Data2, 255, 255, tick, TCtrlMsg::ckDeleted);
        const TCtrlMsg to(msg->Status, msg->Data1, msg->Data2, 255, 255, tick + 7, TCtrlMsg::ckInserted);
        return DoCtrlEdit(song, EventListEditor, 4, {from, to}, true, p.Part, p.Track);
    }});
    cases.push_back({"controller roll insert over a range", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        std::vector<TCtrlMsg> events;
        // The values rise with the tick: 60 at 0, 66 at 48 and 72 at 96.
        for (int32_t t : {0, 48, 96})
            events.emplace_back(0xB0, 7, uint8_t(60 + t / 8), 255, 255, t, TCtrlMsg::ckInserted);
        return DoCtrlEdit(song, ControllerRollEditor, 1, events, true, p.Part, p.Track);
    }});
    cases.push_back({"controller roll delete over a range", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        std::vector<TCtrlMsg> events;
        for (int32_t t : {0, 48, 96})
            events.emplace_back(0xB0, 7, 0, 255, 255, t, TCtrlMsg::ckDeleted);
        return DoCtrlEdit(song, ControllerRollEditor, 2, events, true, p.Part, p.Track);
    }});
    cases.push_back({"set controller value", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        int32_t tick = 0;
        const TMidiMsg *msg = FirstCtrl(*p.Part, tick);
        if (!msg)   // a part made by earlier edits may hold none
            return TRecord();
        return Into([&](TUndoBasisObject &c) {
            // Flips another bit than the change case does, so 100 becomes 102; the new value is
            // passed before the old one.
            DoSetCtrlValue(c, song, p.Track, uint8_t(msg->Data2 ^ 2), msg->Data2, msg->Data1, msg->Status, tick, p.Index,
                           *p.Part);
        });
    }});
    cases.push_back({"delete controllers in range", [](TTapeSong &song) {
        // Works on another track where there is one, so the busiest part keeps the controllers
        // that other cases look for.
        const TPartRef p = OtherPartWithNotes(song, BusiestPart(song));
        return Single(DeleteCtrlsInRange(song, p.Track, *p.Part, song.ppQTickerRes * 8, p.Part->PartStart));
    }, true});
    cases.push_back({"paste controllers", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        TPartClip clip;
        clip.Ctrls->AddMsg(0, 0xB0, 11, 90, 0, nullptr);
        // A pitch bend at its centre (64 * 128 + 0 = 8192), so the clip holds more than one kind
        // of message.
        clip.Ctrls->AddMsg(5, 0xE0, 0, 64, 0, nullptr);
        return Into([&](TUndoBasisObject &c) { PasteCtrlsToPart(c, song, p.Track, p.Part->PartStart + 3, clip, *p.Part); });
    }});
    for (const bool songList : {false, true}) {
        const std::string where = songList ? " of the song" : " of a part";
        // The lambda runs long after the loop has ended, so it captures type and songList by
        // value; references would dangle.
        for (int type = 1; type <= 4; ++type)
            cases.push_back({"system exclusive type " + std::to_string(type) + where, [=](TTapeSong &song) {
                const TPartRef p = BusiestPart(song);
                // A null part directs the edit to the song's own list.
                TPart *part = songList ? nullptr : p.Part;
                const TSysexCounterColl &list = songList ? song.SysExColl : *p.Part->Sysex;
                if (type == 2)
                    return DoSysexEdit(song, 2, 0, *list.Entry(0), part, p.Track);
                // A change keeps the old entry's tick, while an insert or a move goes to tick 31.
                // The value byte is 11, 13 or 14 by type, so the message differs from the prepared
                // ones.
                const auto fresh = Sysex(type == 3 ? list.Entry(0)->Tick : 31, uint8_t(10 + type));
                return DoSysexEdit(song, type, 0, *fresh, part, p.Track);
            }});
    }
    cases.push_back({"delete system exclusive in range", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        return Single(DeleteSysexInRange(song, p.Track, *p.Part, song.ppQTickerRes * 16, p.Part->PartStart));
    }, true});
    cases.push_back({"paste system exclusive", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        TPartClip clip;
        clip.Sysex->AddInOrder(Sysex(4, 77));
        return Into([&](TUndoBasisObject &c) { PasteSysexToPart(c, song, p.Track, p.Part->PartStart, clip, *p.Part); });
    }});
    for (int type = 1; type <= 4; ++type)
        cases.push_back({"part meta event type " + std::to_string(type), [=](TTapeSong &song) {
            const TPartRef p = BusiestPart(song);
            if (p.Part->Metas->Count() == 0)   // a part made by earlier edits may hold none
                return TRecord();
            const TMetaStrCounter &old = *p.Part->Metas->Entry(0);
            const auto fresh = Meta(type == 3 ? old.Tick : old.Tick + 5, 6, "new " + std::to_string(type));
            // An insert passes the new event as the main argument and no second one. The other
            // types pass the existing event first and the new one after it.
            if (type == 1)
                return DoPartMetaEdit(song, 1, *fresh, nullptr, *p.Part, p.Track);
            return DoPartMetaEdit(song, type, old, fresh.get(), *p.Part, p.Track);
        }});
    return cases;
}

// ---- Texts and symbols ----

std::vector<TOperationCase> TextCases()
{
    std::vector<TOperationCase> cases;
    for (int type = 1; type <= 3; ++type)
        cases.push_back({"lyric type " + std::to_string(type), [=](TTapeSong &song) {
            const TPartRef p = BusiestPart(song);
            const TStrCounter &old = *p.Part->Lyrics->Entry(0);
            const auto fresh = Text(old.Tick, "neu" + std::to_string(type), 3, 1);
            // The last text argument is the one to insert for type 1 and the existing one
            // otherwise; a replacement is passed for type 3 alone.
            return Single(DoPartTextEdit(song, type, p.Track, type == 3 ? fresh.get() : nullptr,
                                         type == 1 ? *fresh : old, p.Index));
        }});
    cases.push_back({"lyric replaced", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        const TStrCounter &old = *p.Part->Lyrics->Entry(1);
        return DoReplacePartText(song, p.Track, p.Index, *Text(old.Tick + 1, "other", 0, 2), old);
    }});
    cases.push_back({"marked lyrics moved", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        TMarkedList marked;
        // The marks point at live entries of the lyrics list, so nothing may change that list
        // between marking and moving.
        MarkLyric(marked, *p.Part->Lyrics->Entry(0), p.Track, p.Index);
        MarkLyric(marked, *p.Part->Lyrics->Entry(2), p.Track, p.Index);
        return Into([&](TUndoBasisObject &c) {
            DoMoveMarkedTexts(c, song, &Score(song), song.ppQTickerRes, marked);
        });
    }});
    cases.push_back({"karaoke flag", [](TTapeSong &song) {
        TMarkedList marked;
        MarkKaraoke(marked, *song.KaraokeList.Entry(0));
        MarkKaraoke(marked, *song.KaraokeList.Entry(1));
        // Asks for the opposite of the first text's flag, so at least that text changes whatever
        // the file brought along.
        return DoKaraokeFlagEdit(song, marked, song.KaraokeList.Entry(0)->PressChg ? 0 : 1);
    }});
    cases.push_back({"marked symbols moved", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        TMarkedList marked;
        MarkPartSymbol(marked, *p.Part->Symbols->Entry(0), p.Track, p.Index);
        return Into([&](TUndoBasisObject &c) {
            DoMoveMarkedSymbols(c, song, Score(song), false, 4, false, song.ppQTickerRes, true, marked);
        });
    }});
    cases.push_back({"marked symbols copied", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        TMarkedList marked;
        // Entry 1 exists because PrepareSong adds two symbols.
        MarkPartSymbol(marked, *p.Part->Symbols->Entry(1), p.Track, p.Index);
        return Into([&](TUndoBasisObject &c) {
            DoMoveMarkedSymbols(c, song, Score(song), true, 10, false, 0, false, marked);
        });
    }});
    cases.push_back({"texts of a verse deleted in range", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        return Single(DeleteTextsInRange(song, p.Track, *p.Part, 2, song.ppQTickerRes * 64, p.Part->PartStart));
    }, true});
    cases.push_back({"symbols deleted in range", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        return Into([&](TUndoBasisObject &c) {
            DeleteSymbolsInRange(c, song, p.Track, song.ppQTickerRes * 64, p.Part->PartStart, *p.Part);
        });
    }, true});
    cases.push_back({"karaoke texts pasted", [](TTapeSong &song) {
        TTapeClip clip(64);
        clip.KaraokeTexts.AddInOrder(Text(0, "hey@\x02"));
        clip.KaraokeTexts.AddInOrder(Text(30, "ho"));
        return Into([&](TUndoBasisObject &c) { PasteKaraokeTexts(c, song, Bar(song, 2) + 5, clip); });
    }});
    cases.push_back({"texts pasted as a verse", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        TStrCounterColl texts;
        // The texts carry verse 4 and verse 0, so the paste meets two different verse numbers in
        // one list.
        texts.AddInOrder(Text(0, "one", 0, 4));
        texts.AddInOrder(Text(40, "two"));
        return Into([&](TUndoBasisObject &c) {
            PasteTextsToPart(c, song, p.Track, -1, p.Part->PartStart + 2, texts, *p.Part);
        });
    }});
    cases.push_back({"clip texts and lyrics pasted", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        TPartClip clip;
        clip.Lyrics->AddInOrder(Text(0, "cl", 0, 3));
        // Both pastes write into one compound, so a single undo step covers them.
        return Into([&](TUndoBasisObject &c) {
            PasteClipTextsToPart(c, song, p.Track, 2, p.Part->PartStart + 1, clip, *p.Part);
            PasteLyricsToPart(c, song, p.Track, p.Part->PartStart + 9, clip, *p.Part);
        });
    }});
    cases.push_back({"symbols pasted", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        const TPartClip clip = ClipOf(song, p);
        return Into([&](TUndoBasisObject &c) {
            PasteSymbolsToPart(c, song, p.Track, p.Part->PartStart + 4, clip, *p.Part);
        });
    }});
    return cases;
}

// ---- The global track ----

std::vector<TOperationCase> GlobalCases()
{
    // The tempo cases build on each other: bar 2 starts at 90, is given 81, is changed from 81 to
    // 140, and is then moved from 140 at bar 2 to 95 at bar 5. Each names the old value it
    // expects, so reordering or dropping one leaves the next with a value that is not there.
    std::vector<TOperationCase> cases;
    cases.push_back({"tempo inserted", [](TTapeSong &song) {
        return DoGlobalCtrlEdit(song, 1, Bar(song, 3) + 1, 77, 0, 0);
    }});
    cases.push_back({"tempo inserted on an entry", [](TTapeSong &song) {
        return DoGlobalCtrlEdit(song, 1, Bar(song, 2), 81, 0, 0);
    }});
    cases.push_back({"tempo deleted", [](TTapeSong &song) {
        return DoGlobalCtrlEdit(song, 2, Bar(song, 4), 110, 0, 0);
    }});
    cases.push_back({"tempo changed", [](TTapeSong &song) {
        return DoGlobalCtrlEdit(song, 3, Bar(song, 2), 81, Bar(song, 2), 140);
    }});
    cases.push_back({"tempo moved", [](TTapeSong &song) {
        return DoGlobalCtrlEdit(song, 4, Bar(song, 2), 140, Bar(song, 5), 95);
    }});
    cases.push_back({"tempo at a tick", [](TTapeSong &song) { return DoChangeTempoAt(song, 5, 133); }});
    // Bar 3 already has the key change from PrepareSong, so this insert meets an occupied place;
    // the next one goes to bar 5.
    cases.push_back({"key inserted on a change", [](TTapeSong &song) {
        return DoTonartEdit(song, 1, TTonartObj(3, Bar(song, 3), 7), 0, 0, 0);
    }});
    cases.push_back({"key inserted", [](TTapeSong &song) {
        return DoTonartEdit(song, 1, TTonartObj(5, Bar(song, 5), 2), 0, 0, 0);
    }});
    cases.push_back({"key moved", [](TTapeSong &song) {
        // Names the key that the previous case put at bar 5 and takes it to bar 6 with a new
        // value.
        return DoTonartEdit(song, 4, TTonartObj(5, Bar(song, 5), 2), 6, Bar(song, 6), 11);
    }});
    cases.push_back({"key at a bar", [](TTapeSong &song) {
        return DoChangeTonartAtBar(song, 3, Bar(song, 3), 1);
    }});
    cases.push_back({"key deleted", [](TTapeSong &song) {
        return DoTonartEdit(song, 2, *song.TuneList.Entry(1), 0, 0, 0);
    }});
    cases.push_back({"initial key", [](TTapeSong &song) { return DoChangeTonart(song, 0, -1, 12); }});
    for (int type = 1; type <= 4; ++type)
        cases.push_back({"chord type " + std::to_string(type), [=](TTapeSong &song) {
            const TStrCounter &chord = *song.ChordList.Entry(1);
            auto other = TStrCounter::CreateCopy(chord);
            other->Text = "Fmaj" + std::to_string(type);
            other->Pos = 9;
            // A move alone gets a new tick. Type 1 therefore inserts a chord at a tick that
            // already holds one.
            other->Tick += type == 4 ? 7 : 0;
            if (type == 1)
                return DoChordEdit(song, 1, *other, nullptr);
            return DoChordEdit(song, type, chord, other.get());
        }});
    for (int type = 1; type <= 4; ++type)
        cases.push_back({"karaoke type " + std::to_string(type), [=](TTapeSong &song) {
            const TStrCounter &text = *song.KaraokeList.Entry(2);
            auto other = TStrCounter::CreateCopy(text);
            other->Text = "word" + std::to_string(type);
            other->PressChg = !text.PressChg;
            other->Tick += type == 4 ? 11 : 0;
            if (type == 1) {
                const auto second = Text(text.Tick + 3, "more");
                // This insert takes two texts, 3 ticks apart. The list holds plain pointers, so
                // both texts must live until the call returns.
                const std::vector<const TStrCounter *> list{other.get(), second.get()};
                return DoKaraokeEdit(song, 1, *other, &list, nullptr);
            }
            return DoKaraokeEdit(song, type, text, nullptr, other.get());
        }});
    cases.push_back({"new chord item", [](TTapeSong &song) {
        return Single(NewChordUndo(song, *Text(Bar(song, 2) + 3, "Dm")));
    }});
    cases.push_back({"chord list replaced", [](TTapeSong &song) {
        std::vector<std::unique_ptr<TStrCounter>> chords;
        chords.push_back(Text(0, "E"));
        chords.push_back(Text(Bar(song, 2), "A"));
        return DoReplaceChordList(song, std::move(chords));
    }});
    for (int type = 1; type <= 4; ++type)
        cases.push_back({"song meta event type " + std::to_string(type), [=](TTapeSong &song) {
            // Takes the last entry, which exists because PrepareSong adds a marker. An earlier
            // insert may have become the last one by then.
            const TMetaStrCounter &old = *song.MetaEvents.Entry(song.MetaEvents.Count() - 1);
            const auto fresh = Meta(type == 3 ? old.Tick : old.Tick + 5, 1, "meta " + std::to_string(type));
            if (type == 1)
                return DoMetaEdit(song, 1, *fresh, -1, nullptr);
            return DoMetaEdit(song, type, old, -1, fresh.get());
        }});
    cases.push_back({"song transposed with chords", [](TTapeSong &song) { return DoTransposeSong(song, 5, true); }});
    cases.push_back({"song transposed down", [](TTapeSong &song) { return DoTransposeSong(song, -1, false); }});
    cases.push_back({"master volume offset", [](TTapeSong &song) {
        return Into([&](TUndoBasisObject &c) { DoSetMasterDelta(song, c, -12, nullptr); }, 13277);
    }});
    cases.push_back({"alla breve", [](TTapeSong &song) {
        return Into([&](TUndoBasisObject &c) { DoSetAllaBreve(song, c, 0, true, 2); });
    }});
    cases.push_back({"bar grouping", [](TTapeSong &song) {
        return Into([&](TUndoBasisObject &c) { DoSetBarGrouping(song, c, 3, 1); });
    }});
    // Placed after the other tempo cases, since they need the tempos that this one takes out.
    cases.push_back({"tempo range removed", [](TTapeSong &song) {
        return Single(RemoveGlobalCtrlRange(song, Bar(song, 1), Bar(song, 8)));
    }});
    cases.push_back({"karaoke range removed", [](TTapeSong &song) {
        // One tick past the fourth text, so that text lies inside the range even if the end tick
        // does not count. The list must still hold four texts here.
        return Single(RemoveKaraokeRange(song, 0, song.KaraokeList.Entry(3)->Tick + 1));
    }});
    return cases;
}

// ---- A score's layout and parts ----

std::vector<TOperationCase> ScoreCases()
{
    std::vector<TOperationCase> cases;
    // Each code sets a different value, from 18 for code 1 to 42 for code 25, so a value written
    // to the wrong margin shows up.
    for (uint8_t code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21, 22, 23, 24, 25})
        cases.push_back({"margin code " + std::to_string(code), [=](TTapeSong &song) {
            return DoChangeScoreMargin(song, code, 0, 17 + code, 0);
        }});
    cases.push_back({"next distance below the text distance", [](TTapeSong &song) {
        return DoChangeScoreMargin(song, 11, 0, 5, 0);
    }});
    for (uint8_t code : {9, 10, 11, 12, 13, 14, 16})
        cases.push_back({"line layout code " + std::to_string(code), [=](TTapeSong &song) {
            // The last argument is the line, counted from 0: the second of the two lines
            // PrepareSong makes sure of. Code 16 is shifted the other way.
            return DoShiftLineLayout(song, code, 0, code == 16 ? -7 : 7, 0, 1);
        }});
    cases.push_back({"line infos made for a line's indent", [](TTapeSong &song) {
        // Two lines past the stored ones, the second one's staff hidden.
        const TScoreData &score = *ArrangementScore(song, 0);
        std::vector<std::unique_ptr<TLineInfoObject>> infos;
        for (bool visible : {true, false}) {
            auto info = std::make_unique<TLineInfoObject>();
            auto single = std::make_unique<TSingleLineInfoObject>(1);
            single->Visible = visible;
            info->Singles->Add(std::move(single));
            infos.push_back(std::move(info));
        }
        // Read before the new infos are added: with 2 stored lines the new ones are 2 and 3, and
        // this is 3. Read afterwards, the count would point past the list.
        const int32_t line = score.LineList->Count() + 1;
        auto added = DoAddLineInfos(song, 0, std::move(infos));
        auto record = DoShiftLineLayout(song, 14, 0, 9, 0, line);
        // The line infos were made before the shift, so their record goes in front and the items
        // stand in the order the steps were done.
        record->Items.Insert(0, std::move(added));
        return record;
    }});
    cases.push_back({"break mark made", [](TTapeSong &song) {
        return DoShiftLineLayout(song, 15, 0, 12, Bar(song, 5), 0);
    }});
    cases.push_back({"break mark shifted", [](TTapeSong &song) {
        return DoShiftLineLayout(song, 17, 0, -4, Bar(song, 3), 0);
    }});
    cases.push_back({"break mark reset", [](TTapeSong &song) {
        // The amount 0 makes this a reset of the mark at bar 4; the same code with 12 makes a new
        // mark at bar 5 above.
        return DoShiftLineLayout(song, 15, 0, 0, Bar(song, 4), 0);
    }});
    for (uint8_t code : {18, 19, 20})
        cases.push_back({"line bar count code " + std::to_string(code), [=](TTapeSong &song) {
            return DoChangeLineBarCount(song, code, 0, 3, 0);
        }});
    cases.push_back({"bars hidden and shown", [](TTapeSong &song) {
        std::unique_ptr<TUndoBasisObject> record;
        // Both calls get the same record, which starts out null. Hiding 2 to 5 and then showing 3
        // leaves 2, 4 and 5 hidden.
        DoShowHideBars(song, record, 0, false, 2, 5);
        DoShowHideBars(song, record, 0, true, 3, 3);
        return record;
    }});
    cases.push_back({"print section state", [](TTapeSong &song) {
        return Single(DoSetPrintSectionState(song, 1, 0, 0, "", 2, 0));
    }});
    cases.push_back({"part made on an unused track", [](TTapeSong &song) {
        return Into([&](TUndoBasisObject &c) {
            // The part covers bars 2 and 3; its end is the last tick before bar 4.
            DoNewPart(c, song, Bar(song, 2), "Fresh", 2, 1, FirstUnusedTrack(song), Bar(song, 4) - 1);
        });
    }});
    cases.push_back({"part ensured at a bar", [](TTapeSong &song) {
        std::unique_ptr<TUndoBasisObject> record;
        const TPartRef p = BusiestPart(song);
        DoEnsurePartAtBar(record, song, FirstUnusedTrack(song), 9, 2, 4);
        // Aims past the end of the busiest part, so that part does not cover the bar: with
        // StartTaktNr 1 and 8 bars the arguments are 12 and 10.
        DoEnsurePartAtBar(record, song, p.Track, p.Part->StartTaktNr + p.Part->TaktNum + 3, 0,
                          p.Part->StartTaktNr + p.Part->TaktNum + 1);
        return record;
    }, true});
    cases.push_back({"part lengthened and shortened", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        return Into([&](TUndoBasisObject &c) {
            // Two bars more and then one bar less in one record, so undo has to take back both
            // steps and not just the last.
            DoMovePart(c, song, p.Track, 2, *p.Part);
            DoMovePart(c, song, p.Track, -1, *p.Part);
        });
    }});
    cases.push_back({"part lengthened by its caller to a tick", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        return Into([&](TUndoBasisObject &c) {
            // Must come before the two assignments: it records the part's bars as they are, and
            // undo needs the old ones.
            RecordPartBarsBefore(c, p.Track, *p.Part);
            p.Part->TaktNum += 2;
            // Worked out from the new TaktNum, so that has to be raised first. The 7 ticks less
            // make the part end inside its last bar.
            p.Part->PartEnd = PartEndOfBars(song, *p.Part) - 7;
        });
    }});
    cases.push_back({"part split and joined again", [](TTapeSong &song) {
        const TPartRef p = BusiestPart(song);
        // Kept because the part is looked up again by its start tick after the split; the join
        // does not rely on the pointer from before.
        const int32_t start = p.Part->PartStart;
        const int32_t tick = Bar(song, p.Part->StartTaktNr + 2);
        return Into([&](TUndoBasisObject &c) {
            if (DoSplitPartAt(c, song, p.Track, *p.Part, tick, "New"))
                DoJoinWithNextPart(c, song, p.Track, *PartStartingAt(song, p.Track, start));
        });
    }});
    return cases;
}

}   // namespace

// The order of the families, and of the cases in each, is the order in which a sequence runs them,
// with later cases seeing what earlier ones did to the song. Add a new case where the entries it
// needs still exist and where it does not remove what a later one reads.
std::vector<TOperationCase> AllOperations()
{
    std::vector<TOperationCase> all;
    for (auto family : {NoteCases, EventCases, TextCases, GlobalCases, ScoreCases})
        for (auto &one : family())
            all.push_back(std::move(one));
    return all;
}

}   // namespace opfixtures
