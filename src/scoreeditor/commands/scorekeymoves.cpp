// Moves of what is marked by the arrow keys, the accordion tools on marked
// notes and the grid steps of chord and karaoke texts.
#include "scoreeditor/commands/scorecommands.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "editing/scoresymbols.h"
#include "editing/events/textoperations.h"
#include "editing/undocaptions.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "engine/scorepages.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/harmonicalayout.h"
#include "scoreeditor/commands/commandsupport.h"
#include "scoreeditor/scoreeditorbase.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <algorithm>

namespace {

// Passed to the TSongEdit of each command here that moves notes, symbols or texts, so these share
// one step text. The karaoke branch of ChangeMarkedBellows passes ucChangeText instead, because it
// sets a flag and moves nothing.
constexpr int32_t MoveText = 13303;

// Reads from the settings file when one is loaded, else takes the integer from the setting's own
// entry, so the arrow keys have a step size in both cases.
int32_t KeyStepSetting(SettingId id)
{
    return SettingsFile ? GetIntegerSetting(*SettingsFile, id) : SettingOf(id, SettingType::Integer).integer;
}

// Only bit 0 counts and the other bits are ignored: 5 reads as held, 4 does not.
bool ShiftHeld(uint8_t shift)
{
    return (shift & 1) != 0;
}

// The note-on of a marked note in its part; null when it is gone.
const TMidiMsg *MarkedNoteOn(TScoreEditorBase &editor, const TMarkedNotenObj &item, const TPart *&part,
                             int32_t &tick)
{
    // part and tick are results as well: part is set even when no note is found, and tick is
    // relative to the part's start, not a song tick.
    part = CommandSong(editor) ? CommandSong(editor)->GetPart(item.Track(), item.PartIndex()) : nullptr;
    if (!part)
        return nullptr;
    // The layout item's source tick goes before the marked item's own tick when the mark has a
    // layout item.
    tick = (item.Hit.NoteItem ? item.Hit.NoteItem->SourceTick : item.Tick()) - part->PartStart;
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    // Any result other than 1 counts as not found, so callers need to test only for null.
    if (part->Notes->FindNoteStartingAt(tick, item.Key, on, off, onTick, offTick) != 1)
        return nullptr;
    return on;
}

TMarkedNotenObj *FirstMarkedNote(TScoreEditorBase &editor)
{
    // The first of ItemsOfFirstGroup(mkNote), found without listing the group.
    TMarkedList &marked = editor.Selection();
    // The first marked note decides the group. Its index also bounds the backward search below,
    // which needs no end test because this item itself passes it.
    int first = 0;
    while (first < marked.Count() && marked.Marked(first)->Kind != mkNote)
        ++first;
    if (first == marked.Count())
        return nullptr;
    const int32_t group = marked.Marked(first)->GroupKey;
    for (int i = marked.Count() - 1;; --i)
        if (marked.Marked(i)->Kind == mkNote && marked.Marked(i)->GroupKey == group)
            return static_cast<TMarkedNotenObj *>(marked.Marked(i));
}

void AuditionMarkedNote(TScoreEditorBase &editor, const TMarkedNotenObj &item, int32_t key)
{
    AuditionCommandKey(editor, item.Track(), key);
}

// The grid of text steps: the editor's grid, at most an eighth note.
int32_t TextStepGrid(TScoreEditorBase &editor, const TTickerResolution &ticks)
{
    // Without a grid the step is an eighth. With an eighth of 240 ticks, a grid of 480 gives 240
    // and a grid of 120 stays 120. The result is at least 1 because StepMarkedTexts divides by it.
    return std::max<int32_t>(1, editor.Grid() > 0 ? std::min<int32_t>(editor.Grid(), ticks.Eighth) : ticks.Eighth);
}

// The laid-out bar that shows the song tick: on the editor's pages, else in
// its score; null when none is laid out.
const TBarInfoObject *BarShowingTick(TScoreEditorBase &editor, int32_t tick)
{
    // Pages count from 1 but the lines of a page from 0. The first line that shows the tick wins,
    // and the score is asked only when no page line has it.
    if (const TScorePages *pages = editor.Pages())
        for (int p = 1; p <= pages->PageCount(); ++p)
            for (int l = 0; l < pages->LineCount(p); ++l) {
                TBarInfoObject *bar = nullptr;
                TPageLineTrackObject *staff = nullptr;
                pages->Line(p, l).FindBarAtTick(tick, bar, staff);
                if (bar)
                    return bar;
            }
    const TScoreData *score = CommandScore(editor);
    return score ? score->FindBarAtTick(tick) : nullptr;
}

// The spacing entry of the bar holding the song tick that lies next to it in
// the direction, closer than g; false when there is none.
bool SnapToBarSpacing(TScoreEditorBase &editor, int32_t tick, bool forward, int32_t g, int32_t &target)
{
    const TBarInfoObject *bar = BarShowingTick(editor, tick);
    if (!bar)
        return false;
    // Searching from one tick beyond the position leaves out an entry at the position itself,
    // which would give a move of zero.
    const TSpaceObject *entry = forward ? bar->Entries.FindAtOrAfter(tick + 1) : bar->Entries.FindAtOrBefore(tick - 1);
    // The distance must be below g: from tick 960 with g 240, an entry at 1100 is taken and one at
    // 1200 is not. On false, target keeps the caller's value, and StepMarkedTexts relies on that.
    if (!entry || std::abs(entry->Tick - tick) >= g)
        return false;
    target = entry->Tick;
    return true;
}

}  // namespace

// ---- Notes ----

int32_t AccordionKeyStep(TScoreEditorBase &editor, const TMarkedNotenObj &item, int32_t steps)
{
    // The staff stored with the mark is used only while it still shows the note's track; otherwise
    // the track's staff is looked up afresh.
    const TPrintTrackObject *staff = CommandStaff(editor, item.Hit.EditorE);
    if (!staff || staff->TrackNr != item.Track())
        staff = CommandStaff(editor, CommandStaffOfTrack(editor, item.Track()));
    if (!staff || staff->KeyType != 12 || !staff->HarmonicaLayout)
        return steps;
    const TPart *part = nullptr;
    int32_t tick = 0;
    const TMidiMsg *on = MarkedNoteOn(editor, item, part, tick);
    if (!on)
        return steps;
    const int32_t p = editor.CurrentArrangement();
    // The row stays 0 when the note has no attribute for the current arrangement.
    int row = 0;
    if (on->Attributes)
        if (const TNotenAttribut *a = on->Attributes->GetNotenAttribut(p))
            row = a->Tab;
    int pitch = on->Data1;
    bool push = on->GetChgPress(p);   // set: push
    // ShiftButton changes pitch, push and row in place, but only the pitch is used here. If steps
    // of 1 takes key 60 to 64, the result is 4; the new bellows direction and row are dropped.
    staff->HarmonicaLayout->ShiftButton(steps, pitch, push, row);
    return pitch - on->Data1;
}

void MoveMarkedNotes(TScoreEditorBase &editor, bool copy, int32_t tickDelta, int32_t keyDelta)
{
    const TTapeSong *song = CommandSong(editor);
    TMarkedNotenObj *first = FirstMarkedNote(editor);
    if (!song || !CommandScore(editor) || !first)
        return;
    // The accordion step is worked out here only for the key that sounds. The edit below gets the
    // plain keyDelta together with tmButtons. A purely horizontal move skips the lookup and sounds
    // the note's present key.
    const int32_t key = first->Key + (keyDelta == 0 ? 0 : AccordionKeyStep(editor, *first, keyDelta));
    AuditionMarkedNote(editor, *first, key);
    TSongEdit edit(*CommandSong(editor), MoveText);
    auto *record = &edit.Record();
    DoMoveMarkedNotes(edit.Song(), *record, editor.CurrentArrangement(), *EditedScore(edit, editor), !copy,
                      editor.Selection(), tickDelta, keyDelta, 0, 0, tmButtons);
    edit.Commit();
}

void ChangeMarkedBellows(TScoreEditorBase &editor, int32_t value, int mode)
{
    const TTapeSong *song = CommandSong(editor);
    TMarkedList &marked = editor.Selection();
    if (!song || !CommandScore(editor) || !marked.HasItems())
        return;
    // The karaoke case comes first and returns, so mode has no effect on texts: value 1 sets the
    // flag and any other value clears it.
    if (marked.CommonKind() == mkKaraoke) {
        TSongEdit edit(*song, ucChangeText);
        edit.AddAlways(DoKaraokeFlagEdit(edit.Song(), marked, value == 1 ? kfSet : kfClear));
        edit.Commit();
        return;
    }
    TMarkedNotenObj *first = FirstMarkedNote(editor);
    if (!first)
        return;
    TSongEdit edit(*CommandSong(editor), MoveText);
    auto *record = &edit.Record();
    // The value travels in the key delta argument, and mode tells the edit how to read it. The
    // tick delta is 0, so the notes keep their time.
    DoMoveMarkedNotes(edit.Song(), *record, editor.CurrentArrangement(), *EditedScore(edit, editor), true, marked, 0,
                      value, 0, 0, mode);
    // The marked items followed their notes: the first one sounds where it went.
    if (record->Items.Count() > 0)
        AuditionMarkedNote(editor, *first, first->Key);
    edit.Commit();
}

// ---- Symbols and texts ----

void MoveMarkedSymbols(TScoreEditorBase &editor, bool snap, int32_t step, int32_t dy, int32_t dx)
{
    const TTapeSong *song = CommandSong(editor);
    TMarkedList &marked = editor.Selection();
    if (!song || !CommandScore(editor))
        return;
    const int32_t p = editor.CurrentArrangement();
    TSongEdit edit(*CommandSong(editor), MoveText);
    auto *record = &edit.Record();
    // The kinds are tested one after another, not as alternatives, so a mixed selection moves as a
    // whole and all its changes share one record and one undo step.
    if (marked.ContainsKind(mkPartSymbol))
        DoMoveMarkedSymbols(*record, edit.Song(), *EditedScore(edit, editor), false, dy, false, dx, snap, marked);
    if (marked.ContainsKind(mkTrackSymbol)) {
        // This goes into the record ahead of the symbol move, and only a vertical move needs it.
        if (dy != 0)
            editor.KeepShownOctaveHeights(*record, edit.Song());
        MoveMarkedStaffSymbols(*record, edit.Song(), p, step, dy, dx, false, snap, marked);
    }
    if (marked.ContainsKind(mkTrackText) || marked.ContainsKind(mkMacroText))
        MoveMarkedStaffTexts(*record, edit.Song(), p, step, dy, dx, false, snap, marked);
    if (marked.ContainsKind(mkLyric) && dx != 0) {
        // A single lyric lands on the bar's spacing when that lies closer than the grid.
        const auto lyrics = marked.ItemsOfFirstGroup(mkLyric);
        // Several lyrics all move by the plain dx and so keep their distances; only a single one
        // may get its own delta.
        int32_t lyricDx = dx, target = 0;
        if (lyrics.size() == 1) {
            const auto &lyric = *static_cast<TMarkedStringObj *>(lyrics.front());
            const TPart *part = song->GetPart(lyric.Hit.Track, lyric.Hit.PartIndex);
            // The entry's tick is relative to its part, while the bar spacing is compared in song
            // ticks, so the part's start is added.
            const int32_t tick = part ? part->PartStart + lyric.EntryTick : lyric.Hit.Tick;
            if (SnapToBarSpacing(editor, tick, dx > 0, TextStepGrid(editor, TTickerResolution(song->ppQTickerRes)),
                                 target))
                lyricDx = target - tick;
        }
        DoMoveMarkedTexts(*record, edit.Song(), EditedScore(edit, editor), lyricDx, marked);
    }
    edit.Commit();
}

void StepMarkedTexts(TScoreEditorBase &editor, bool forward, uint8_t kind)
{
    const TTapeSong *song = CommandSong(editor);
    if (!song || (kind != mkChordText && kind != mkKaraoke))
        return;
    const int32_t g = TextStepGrid(editor, TTickerResolution(song->ppQTickerRes));
    TSongEdit edit(*CommandSong(editor), MoveText);
    auto *record = &edit.Record();
    // Each text is stepped from its own tick, so distances may shrink: with a grid of 240, texts
    // at 500 and 600 both aim for 720.
    const auto items = editor.Selection().ItemsOfFirstGroup(kind);
    for (TMarkedObjBase *item : items) {
        TStrCounter *entry = static_cast<TMarkedStringObj *>(item)->Entry();
        if (!entry)
            continue;
        const int32_t tick = entry->Tick;
        const int32_t base = tick / g * g;
        // With g 240, a text at 500 has base 480 and goes forward to 720 or back to 480. A text
        // already on the line at 480 goes back to 240, as staying on base would not move it.
        int32_t target = forward ? (tick >= base ? base + g : base) : (base >= tick ? base - g : base);
        // A single karaoke text lands on the bar's spacing when that lies closer.
        if (kind == mkKaraoke && items.size() == 1)
            SnapToBarSpacing(editor, tick, forward, g, target);
        // A step back from tick 0 is clamped to 0, equals the old tick and is skipped, so it adds
        // nothing to the record.
        target = std::max<int32_t>(0, target);
        if (target == tick)
            continue;
        // The entry itself stays untouched: the edit gets it together with a changed copy, which
        // this loop owns and frees after the call.
        auto moved = TStrCounter::CreateCopy(*entry);
        moved->Tick = target;
        auto step = kind == mkChordText ? DoChordEdit(edit.Song(), leMove, *entry, moved.get())
                                        : DoKaraokeEdit(edit.Song(), leMove, *entry, nullptr, moved.get());
        if (step)
            record->Items.Add(std::move(step));
    }
    edit.Commit();
}

// ---- The arrow keys ----

void MoveMarkedVertical(TScoreEditorBase &editor, int direction, uint8_t shift)
{
    TMarkedList &marked = editor.Selection();
    if (!marked.HasItems() || direction == 0)
        return;
    const bool withShift = ShiftHeld(shift);
    const int32_t sign = direction > 0 ? -1 : 1;   // Up moves towards the page top
    // The first kind that matches takes the key and the rest of a mixed selection stays put, with
    // notes going first. Notes take direction as it is, since Up raises the pitch, while drawn
    // items take sign, since y grows downwards.
    if (marked.ContainsKind(mkNote)) {
        MoveMarkedNotes(editor, false, 0, direction > 0 ? 1 : -1);
    } else if (marked.ContainsKind(mkPartSymbol) || marked.ContainsKind(mkTrackSymbol) ||
               marked.ContainsKind(mkTrackText) || marked.ContainsKind(mkMacroText)) {
        // The setting gives only the size and sign the direction: a step of 4 on Up gives a dy of
        // -4.
        const int32_t step = KeyStepSetting(withShift ? sidSymbolShiftStep : sidSymbolStep);
        MoveMarkedSymbols(editor, withShift, step, sign * step, 0);
    } else if (marked.ContainsKind(mkFreeObject)) {
        const int32_t step = KeyStepSetting(withShift ? sidFreeObjectShiftStep : sidFreeObjectStep);
        // Vertical free-object moves have a step of their own with and without Shift; the
        // horizontal command uses the Shift step for both.
        editor.EditMarkedFreeObjects(false, withShift, marked.FirstItemGroup(), 0, sign * step);
    } else if (marked.ContainsKind(mkChordText) && withShift) {
        ApplyChordAttribute(editor, 21, 0, sign * KeyStepSetting(sidSymbolShiftStep));
    }
}

void MoveMarkedHorizontal(TScoreEditorBase &editor, int direction, uint8_t shift)
{
    TMarkedList &marked = editor.Selection();
    const TTapeSong *song = CommandSong(editor);
    if (!song || !marked.HasItems() || direction == 0)
        return;
    const bool withShift = ShiftHeld(shift);
    const int32_t sign = direction > 0 ? 1 : -1;
    if (marked.ContainsKind(mkNote)) {
        // A note moves by half the editor's note length: 480 gives 240 ticks. The division drops
        // the remainder.
        MoveMarkedNotes(editor, false, sign * (editor.NoteLength() / 2), 0);
    } else if (marked.ContainsKind(mkPartSymbol) || marked.ContainsKind(mkTrackSymbol) ||
               marked.ContainsKind(mkLyric) || marked.ContainsKind(mkTrackText) ||
               marked.ContainsKind(mkMacroText)) {
        // Shift changes the step only when staff symbols, staff texts or macro texts are marked.
        // Part symbols and lyrics alone move by a sixteenth either way.
        const bool staffItems =
            marked.ContainsKind(mkTrackSymbol) || marked.ContainsKind(mkTrackText) || marked.ContainsKind(mkMacroText);
        const int32_t step = staffItems && withShift ? KeyStepSetting(sidSymbolShiftStep)
                                                      : TTickerResolution(song->ppQTickerRes).Sixteenth;
        MoveMarkedSymbols(editor, true, step, 0, sign * step);
    } else if (marked.ContainsKind(mkFreeObject)) {
        editor.EditMarkedFreeObjects(false, true, marked.FirstItemGroup(), sign * KeyStepSetting(sidFreeObjectShiftStep),
                                     0);
    } else if (marked.ContainsKind(mkChordText)) {
        // With Shift a chord text gets a drawing offset and keeps its tick; without it, the text
        // moves to another tick. The karaoke branch follows the same rule.
        if (withShift)
            ApplyChordAttribute(editor, 21, sign * KeyStepSetting(sidSymbolShiftStep), 0);
        else
            StepMarkedTexts(editor, sign > 0, mkChordText);
    } else if (marked.ContainsKind(mkKaraoke)) {
        if (withShift)
            ApplyKaraokeAttribute(editor, 21, sign * KeyStepSetting(sidSymbolShiftStep), 0);
        else
            StepMarkedTexts(editor, sign > 0, mkKaraoke);
    }
}
