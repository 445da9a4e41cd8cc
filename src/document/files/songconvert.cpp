// Conversions of songs whose score data predates the current layout: repeat
// and tempo symbols become texts of the print tracks, and the voices of
// two-staff tracks move up to the numbers the score uses now.
#include "document/files/songfile.h"
#include "layout/scoredata.h"

#include "document/song.h"
#include "layout/printsection.h"
#include "song/events/inlinecodes.h"

#include <string_view>

namespace {

struct TRepeatText {
    uint8_t Code;
    // The wording that replaces the symbol, handed to BuildFontCode together with FontIndex.
    const char *Text;
    int FontIndex;
    // True for codes that become text only when they stand in a part; the same code among a print
    // track's own symbols stays a symbol.
    bool PartOnly;
};

constexpr TRepeatText RepeatTexts[] = {
    {'f', "D.C. al Fine", 2, false}, {'g', "D.S. al Fine", 2, false}, {'h', "D.C. al Coda", 2, false},
    {'i', "D.S. al Coda", 2, false}, {'j', "al Coda", 2, false},      {'k', "Fine", 2, false},
    {'=', "tr.", 0, true},           {'?', "rit.", 0, true},          {'@', "rall.", 0, true},
    {'A', "acc.", 0, true},          {'B', "a tempo", 0, true},       {'G', "Solo", 0, true},
};

// Null means the symbol has no text form here and the caller keeps it as a graphic. For example
// '=' gives "tr." for a part symbol but null for a print track's own, while 'f' gives "D.C. al
// Fine" for both.
const TRepeatText *RepeatTextOf(uint8_t code, bool partSymbol)
{
    for (const TRepeatText &entry : RepeatTexts)
        if (entry.Code == code && (partSymbol || !entry.PartOnly))
            return &entry;
    return nullptr;
}

// The tick is passed separately because a part symbol's own tick is relative to its part; only the
// vertical position and horizontal shift are taken from the symbol.
void AddRepeatText(TStrCounterColl &texts, const TRepeatText &entry, int32_t tick, const TGraficCharCounter &symbol)
{
    const std::string text =
        BuildFontCode(entry.Text, entry.FontIndex, false, true, false, false, 6, "Times New Roman");
    texts.AddInOrder(TStrCounter::CreateText(tick, text, symbol.GetYPos(), symbol.GetXDelta(), false));
}

// Calls visit with the arrangement's index and each print track of its score. Entries that are not
// scores, or lack a score, print section or track list, are passed over, so visitors need no such
// checks.
template <class F> void ForEachScorePrintTrack(TTapeSong &song, F &&visit)
{
    for (int i = 0; i < song.ArrangeList.Count(); ++i) {
        TRegisterObject *entry = song.ArrangeList.Entry(i);
        if (entry->RegTyp != rkScore || !entry->Score || !entry->Score->PrintSection ||
            !entry->Score->PrintSection->PrintTrackList)
            continue;
        TPrintTrackList &list = *entry->Score->PrintSection->PrintTrackList;
        for (int k = 0; k < list.Count(); ++k)
            visit(i, *list.Track(k));
    }
}

void ConvertOwnSymbols(TPrintTrackObject &printTrack)
{
    TGraficCollection &symbols = *printTrack.TrackGraficList;
    // Runs backwards so that deleting an entry does not shift those still to be looked at.
    for (int i = symbols.Count() - 1; i >= 0; --i) {
        const TGraficCharCounter &symbol = *symbols.Entry(i);
        if (const TRepeatText *entry = RepeatTextOf(symbol.Char, false)) {
            // The text is made before the deletion, since symbol refers to the entry about to go.
            AddRepeatText(*printTrack.FreeTrackTextList, *entry, symbol.Tick, symbol);
            symbols.DeleteItem(i);
        }
    }
}

// Brings a part's symbols and old texts into one print track. The part is left as it is, because
// other scores may print the same track and need the same symbols.
void TakePartSymbols(TPrintTrackObject &printTrack, const TPart &part)
{
    for (int i = 0; i < part.Symbols->Count(); ++i) {
        const TGraficCharCounter &symbol = *part.Symbols->Entry(i);
        // Part ticks become song ticks: a symbol at 96 in a part starting at 384 lands at 480.
        const int32_t songTick = part.PartStart + symbol.Tick;
        if (const TRepeatText *entry = RepeatTextOf(symbol.Char, true)) {
            AddRepeatText(*printTrack.FreeTrackTextList, *entry, songTick, symbol);
        } else {
            auto copy = TGraficCharCounter::CreateCopy(symbol);
            copy->Tick = songTick;
            printTrack.TrackGraficList->InsertCopy(*copy);
        }
    }
    // A part may have no list of old texts at all, unlike its symbol list, which is used
    // unchecked.
    if (!part.OldTexts)
        return;
    for (int i = 0; i < part.OldTexts->Count(); ++i) {
        auto copy = TStrCounter::CreateCopy(*part.OldTexts->Entry(i));
        copy->Tick = part.PartStart + copy->Tick;
        printTrack.FreeTrackTextList->AddInOrder(std::move(copy));
    }
}

} // namespace

// Works in two passes: every score's print tracks collect what they need, then the parts are
// emptied. A second run adds nothing, as the parts hold no more symbols and the print tracks' own
// convertible ones are already texts.
void ConvertOldRepeatSymbols(TTapeSong &song)
{
    ForEachScorePrintTrack(song, [&](int, TPrintTrackObject &printTrack) {
        ConvertOwnSymbols(printTrack);
        const TTrackHeader *track = song.Track(printTrack.TrackNr);
        if (!track)
            return;
        for (int i = 0; i < track->Parts->Count(); ++i)
            TakePartSymbols(printTrack, *track->Parts->Part(i));
    });
    // Must wait until all scores are visited; clearing earlier would leave later arrangements that
    // print the same track without its symbols.
    for (auto &track : song.Tracks)
        for (int i = 0; i < track->Parts->Count(); ++i) {
            const TPart &part = *track->Parts->Part(i);
            part.Symbols->ClearItems();
            if (part.OldTexts)
                part.OldTexts->ClearItems();
        }
}

// Must run only once per song: nothing marks a voice as moved, so a second run would raise it by 3
// again.
void ConvertOldVoices(TTapeSong &song)
{
    ForEachScorePrintTrack(song, [&](int arrangement, TPrintTrackObject &printTrack) {
        // Only print tracks of this key type are converted; the others keep their voice numbers.
        if (printTrack.KeyType != 1)
            return;
        printTrack.Voices = 1;
        const TTrackHeader *track = song.Track(printTrack.TrackNr);
        if (!track)
            return;
        for (int i = 0; i < track->Parts->Count(); ++i) {
            TNoteCounterColl &notes = *track->Parts->Part(i)->Notes;
            for (int c = 0; c < notes.Count(); ++c) {
                TMidiList &msgs = notes.Counter(c)->Msgs;
                for (int m = 0; m < msgs.Count(); ++m) {
                    TMidiMsg &msg = *msgs.Msg(m);
                    // The mask drops the channel, so note-on messages of any channel count (0x93
                    // becomes 0x90) and all other messages are skipped.
                    if ((msg.Status & 0xF0) != 0x90)
                        continue;
                    // Voices are read and written under the arrangement's index, which is why the
                    // visitor receives it.
                    const int32_t voice = msg.GetVoice(arrangement);
                    // 0 is left alone; other numbers move up by 3, so voice 1 becomes 4 and 2
                    // becomes 5.
                    if (voice != 0)
                        msg.SetVoice(arrangement, voice + 3, true);
                }
            }
        }
    });
}
