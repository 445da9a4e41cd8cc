/*
 * ResolveMarks walks the list from its end and hands each item to Keep, which picks a lookup by
 * the item's kind. Notes, texts and symbols are searched by the tick and content the item
 * remembers, because pointers into the former layout may no longer hold. A lookup that succeeds
 * writes the new pointer into the item, and one that fails returns false, upon which the loop
 * deletes the item. One TResolve carries the song, score, canvas, zoom and line that the lookups
 * share.
 */
#include "editing/score/resolvemarks.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/pages.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

namespace resolvemarks {

// Filled by position in the braces of ResolveMarks, so the order of the fields matters. Line may
// be null, which sends note lookups to the whole score and leaves texts unmeasured.
struct TResolve {
    TTapeSong &Song;
    TWOX_Canvas &Canvas;
    TScoreData &Score;
    double Zoom;
    const TPageLineObject *Line;

    TPrintTrackObject *Staff(int32_t index) const
    {
        return Score.PrintSection && Score.PrintSection->PrintTrackList
                   ? Score.PrintSection->PrintTrackList->TrackAt(index)
                   : nullptr;
    }

    bool OnLine(int32_t songTick) const
    {
        // Both ends count, so a tick equal to EndTick is still on the line. Without a line no tick
        // is.
        return Line && songTick >= Line->StartTick && songTick <= Line->EndTick;
    }

    bool Note(TMarkedNotenObj &item) const
    {
        TPart *part = Song.GetPart(item.Track(), item.PartIndex());
        if (!part)
            return false;
        TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        // The part's notes count from the part start: SourceTick 2400 in a part starting at 1920
        // is searched at 480. A result other than 1 gives the note up.
        if (part->Notes->FindNoteStartingAt(item.SourceTick - part->PartStart, item.Key, on, off, onTick, offTick) != 1 ||
            !on)
            return false;
        TNoteItem *found = Line ? [&] {
            TPrintTrackObject *printTrack = nullptr;
            return Line->FindNote(item.Track(), -1, *on, item.Tick(), item.SourceTick, printTrack);
        }()
                                : Score.FindNoteItem(item.Track(), -1, *on, item.Tick(), item.SourceTick);
        if (!found)
            return false;
        // The item is rewritten only after both lookups succeeded. Ties and links found earlier
        // may belong to the former layout, so they are emptied and not rebuilt here.
        item.Hit.NoteItem = found;
        item.Hit.TieItems.clear();
        item.LinkedNotes.clear();
        // A note from 480 to 720 gets 240, one without a note-off gets 0.
        item.Length = off ? offTick - onTick : 0;
        item.Event = nullptr;
        found->Selected = 1;
        return true;
    }

    // The list a text item's entry lives in, and the tick its list counts from.
    TStrCounterColl *TextList(const TMarkedStringObj &item, int32_t &origin) const
    {
        origin = 0;
        switch (item.Kind) {
        case mkChordText:
            return &Song.ChordList;
        case mkKaraoke:
            return &Song.KaraokeList;
        case mkLyric:
            if (TPart *part = Song.GetPart(item.Hit.Track, item.Hit.PartIndex)) {
                origin = part->PartStart;
                return part->Lyrics.get();
            }
            return nullptr;
        default:
            if (TPrintTrackObject *staff = Staff(item.Hit.Track))
                return staff->FreeTrackTextList.get();
            return nullptr;
        }
    }

    bool Text(TMarkedStringObj &item) const
    {
        int32_t origin = 0;
        TStrCounterColl *texts = TextList(item, origin);
        if (!texts)
            return false;
        const TStrCounter *found = nullptr;
        int index = 0;
        const int result = item.Kind == mkLyric
                               ? texts->FindEntryWithCode(item.EntryTick, item.EntryText, item.EntryXDelta,
                                                          item.EntrySuffix, found, index)
                               : texts->FindEntry(item.EntryTick, item.EntryText, item.EntryXDelta, found, index);
        // The search was not given EntryPos, so the position is compared here before the entry is
        // accepted.
        if (result != 1 || !found || found->Pos != item.EntryPos)
            return false;
        item.Hit.Element = texts->Entry(index);
        // Lyric ticks count from their part: entry 480 in a part at 1920 is tested as 2400. The
        // other lists have origin 0.
        if (OnLine(origin + item.EntryTick))
            item.CalcFrame(Canvas, true, Zoom);
        else
            item.State = 0;
        return true;
    }

    TGraficCollection *SymbolList(const TMarkedSymbolObj &item) const
    {
        switch (item.Kind) {
        case mkPartSymbol:
            if (TPart *part = Song.GetPart(item.Hit.Track, item.Hit.PartIndex))
                return part->Symbols.get();
            return nullptr;
        case mkTrackSymbol:
            if (TPrintTrackObject *staff = Staff(item.Hit.Track))
                return staff->TrackGraficList.get();
            return nullptr;
        default:
            return Score.GlobalGraficList.get();
        }
    }

    bool Symbol(TMarkedSymbolObj &item) const
    {
        TGraficCollection *symbols = SymbolList(item);
        int index = -1;
        // Tick, character and height together identify the symbol. A negative result or an index
        // left below 0 refuses it.
        if (!symbols || symbols->FindSymbolAt(item.SymbolTick, std::string(1, char(item.SymbolChar)), item.SymbolYPos,
                                              index) < 0 || index < 0)
            return false;
        TGraficCharCounter *symbol = symbols->Entry(index);
        item.Hit.Element = symbol;
        symbol->EditFlag = 1;
        if (item.Kind != mkScoreSymbol)
            item.CalcFrame(Zoom);
        return true;
    }

    bool Keep(TMarkedObjBase &item) const
    {
        switch (item.Kind) {
        case mkFreeObject:
            return Score.PageList && Score.PageList->OwnsFreeDrawing(static_cast<TMarkedFreeGlobalObj &>(item).Object);
        case mkNote:
            return Note(static_cast<TMarkedNotenObj &>(item));
        default:
            // The kind alone decides the static_cast, so an item's Kind must agree with its class.
            if (IsTextKind(item.Kind))
                return Text(static_cast<TMarkedStringObj &>(item));
            if (IsSymbolKind(item.Kind))
                return Symbol(static_cast<TMarkedSymbolObj &>(item));
            return false;   // MIDI event marks
        }
    }
};

}   // namespace resolvemarks

void ResolveMarks(TTapeSong &song, TWOX_Canvas &canvas, TScoreData &score, double zoom, const TPageLineObject *line,
                  TMarkedList &list)
{
    const resolvemarks::TResolve resolve{song, canvas, score, zoom, line};
    // Running backwards keeps the indexes of the items still to be visited unchanged when one is
    // deleted.
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (resolve.Keep(*list.Marked(i)))
            continue;
        // The focus is released before the deletion, as it would otherwise point at a removed
        // item.
        if (list.Focus == list.Marked(i))
            list.Focus = nullptr;
        list.DeleteItem(i);   // dropped without clearing flags: the objects may be gone
    }
}
