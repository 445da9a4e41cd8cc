/*
 * Works out what a staff shows at a given tick or bar: its clefs, octave lines, key, chord
 * spelling, voice lists and part name, and whether a line of bars is stretched to full width. The
 * free functions read one print track, falling back on its KeyType where no usable clef is found.
 * The setup's methods combine such a track with the song, score, key map and view settings, and
 * most accept that one of these is absent. The render context is the one thing kept between calls:
 * it is made on first request and supplies the layout and chord settings used here.
 */
#include "engine/scoresetup.h"

#include "document/song.h"
#include "layout/barspacing.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/chords.h"
#include "render/pitchsteps.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/maps/keysigmap.h"

#include <algorithm>

namespace {

constexpr uint8_t NotShown = 254;

// Staff types of one staff of five lines whose notes stand by a clef.
bool StaffTypeIsOneClef(uint8_t type)
{
    // Used two ways: to decide whether a staff is searched for clefs at all, and to reject found
    // values that are no single clef. Type 1, the grand staff, is left out because its two clefs
    // are looked up separately.
    switch (type) {
    case 0: case 2: case 3: case 4: case 5: case 6: case 7: case 13: case 14: return true;
    default: return false;
    }
}

}  // namespace

THeaderClefs HeaderClefsAt(const TPrintTrackObject &track, int32_t tick)
{
    THeaderClefs clefs;
    const uint8_t staffType = track.KeyType;
    int32_t clefTick = 0, changeTick = 0, unused = 0;
    bool onLower = false;
    // Two lookups from the same tick, each reporting its own position: clefTick for the clef,
    // changeTick for the staff type. Comparing them below lets the later one win.
    const uint8_t clef = track.ClefAtTick(false, staffType == 1, false, tick, staffType, clefTick, onLower);
    clefs.Type = track.ClefAtTick(false, false, true, tick, staffType, changeTick, onLower);
    if (clefs.Type == 1) {
        // Each half is searched on its own, with 0 as the fallback type for the upper and 2 for
        // the lower, since the grand type itself is no clef.
        clefs.Upper = track.ClefAtTick(false, false, false, tick, 0, unused, onLower);
        clefs.Lower = track.ClefAtTick(false, true, false, tick, 2, unused, onLower);
    } else if (clefTick > changeTick) {
        clefs.Type = clef;
    } else if (clefs.Type == staffType) {
        // A clef change at the line's first tick: the line starts with it.
        clefs.Type = StaffClefAt(track, tick);
    }
    return clefs;
}

uint8_t StaffClefAt(const TPrintTrackObject &track, int32_t tick)
{
    const uint8_t type = track.KeyType;
    if (!StaffTypeIsOneClef(type) || !track.TrackGraficList || track.TrackGraficList->Count() == 0)
        return type;
    int32_t clefTick = 0;
    bool onLower = false;
    const uint8_t clef = track.ClefAtTick(false, false, false, tick, type, clefTick, onLower);
    // A result that is no single clef is dropped, so a one-clef staff keeps a one-clef type.
    return StaffTypeIsOneClef(clef) ? clef : type;
}

TBarClefs StaffClefsIn(const TPrintTrackObject &track, int32_t from, int32_t to)
{
    TBarClefs clefs(StaffClefAt(track, from));
    const uint8_t type = track.KeyType;
    if (!StaffTypeIsOneClef(type) || !track.TrackGraficList)
        return clefs;
    const TGraficCollection &list = *track.TrackGraficList;
    // The symbols are sorted by tick: the first after from.
    int low = 0, high = list.Count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        // Entries at from itself are passed over, as the start clef is already looked up for that
        // tick. With ticks 0, 96, 96, 192 and from 96, low ends at 3.
        if (list.Entry(mid)->Tick <= from)
            low = mid + 1;
        else
            high = mid;
    }
    uint8_t current = clefs.Start;
    for (int i = low; i < list.Count() && list.Entry(i)->Tick < to; ++i) {
        const TGraficCharCounter &e = *list.Entry(i);
        if (e.Char < 157 || e.Char > 159 || e.Val2 != 0)
            continue;
        // Only the low byte holds the clef; a value that is no single clef means a return to the
        // staff's own type.
        const uint8_t data = uint8_t(e.Data & 0xFF);
        const uint8_t clef = StaffTypeIsOneClef(data) ? data : type;
        // Recorded changes must differ from the clef before them yet keep its pitch shift. A
        // skipped symbol leaves current alone, so every entry in Changes has the same shift as
        // Start.
        if (clef == current || StaffTypePitchShift(clef) != StaffTypePitchShift(current))
            continue;
        current = clef;
        clefs.Changes.emplace_back(e.Tick, clef);
    }
    return clefs;
}

int32_t OctaveLineShiftAt(const TPrintTrackObject &track, int32_t tick)
{
    const uint8_t type = track.KeyType;
    if (type == 8 || type == 11 || type == 12 || !track.TrackGraficList)
        return 0;
    int32_t steps = 0;
    bool onLower = false;
    track.ClefAtTick(true, false, false, tick, type, steps, onLower);
    // Only the sign of steps counts: the result is one octave down, one up, or none, in semitones.
    return steps < 0 ? -12 : steps > 0 ? 12 : 0;
}

bool OctaveLineWithin(const TPrintTrackObject &track, int32_t from, int32_t to)
{
    if (!track.TrackGraficList)
        return false;
    const TGraficCollection &list = *track.TrackGraficList;
    // Scans from the first symbol, not from the range start, because a long line may begin well
    // before it and still reach in. Both ends are inclusive: tick 100 with length 50 counts for
    // from 150. The sum is 64-bit so that it cannot overflow.
    for (int i = 0; i < list.Count() && list.Entry(i)->Tick <= to; ++i) {
        const TGraficCharCounter &e = *list.Entry(i);
        if ((e.Char == 186 || e.Char == 187) && int64_t(e.Tick) + e.LengthT >= from)
            return true;
    }
    return false;
}

const TRenderContext &TScoreSetup::RenderContext() const
{
    if (Context)
        return *Context;
    // Without a song, or with a resolution that is not positive, 96 ticks per quarter are assumed.
    const int32_t q = Song && Song->ppQTickerRes > 0 ? Song->ppQTickerRes : 96;
    // A changed resolution replaces the kept context, so callers should ask again rather than hold
    // the reference across such a change.
    if (!madeContext_ || madeContext_->Ticks().PPQ != q)
        madeContext_ = Song ? MakeRenderContext(*Song, nullptr) : std::make_shared<TRenderContext>(q);
    return *madeContext_;
}

int32_t TScoreSetup::ScaledTicks(int32_t ticksAt96) const
{
    const int64_t q = std::max<int64_t>(1, Ticks().PPQ);
    // Adding 48 rounds to the nearest tick: 6 at a PPQ of 120 gives 768 / 96 = 8. The result is at
    // least 1, even for zero or negative input.
    return int32_t(std::max<int64_t>(1, (int64_t(ticksAt96) * q + 48) / 96));
}

std::unique_ptr<TBarInfoColl> TScoreSetup::NewBarInfos() const
{
    return std::make_unique<TBarInfoColl>(SpacingMode == 1, RenderContext().Layout);
}

TPrintTrackObject *TScoreSetup::PrintTrackOf(int staff) const
{
    if (!Score || !Score->PrintSection || !Score->PrintSection->PrintTrackList)
        return nullptr;
    return Score->PrintSection->PrintTrackList->TrackAt(staff);
}

uint8_t TScoreSetup::StaffKeyAtBar(const TPrintTrackObject &track, int32_t songBar) const
{
    return StaffKey(track, SongKeyAtBar(songBar));
}

uint8_t TScoreSetup::SongKeyAtBar(int32_t songBar) const
{
    return Keys ? Keys->KeyAtBar(songBar) : DefaultKey;
}

uint8_t TScoreSetup::StaffKey(const TPrintTrackObject &track, uint8_t songKey) const
{
    // Octave shifts leave the key as it is.
    return TransposeKey(songKey, ((track.Transpose % 12) + 12) % 12, track.Enharm);
}

bool TScoreSetup::ChordSharpsAt(const TPrintTrackObject &track, int32_t songBar) const
{
    // Without a key map sharps are chosen, whatever DefaultKey says.
    return !Keys || KeyUsesSharps(StaffKeyAtBar(track, songBar));
}

std::string TScoreSetup::TransposedChordText(const std::string &text, const TAttributeList *attributes,
                                             int32_t semitones, bool fontCoding, bool sharpFlag, bool showH) const
{
    std::string root = ChordTextNamePart(text);
    TChordSymbolRec chord;
    if (!ParseChordSymbol(chord, root, showH))
        return text;
    // The step row: semitones in 0..11, one more above 6 (rows 0..12).
    int32_t step = ((semitones % 12) + 12) % 12;
    // Row 7 is never produced: -5 semitones become 7 and then row 8, while 6 stays 6 and 11
    // becomes 12.
    if (step > 6)
        ++step;
    // The key is taken at bar 0, not at the chord's own bar.
    const uint8_t key = Keys ? Keys->KeyAtBar(0) : DefaultKey;
    const TChordAttribut *attribute = attributes ? attributes->GetChord(ArrangementNr) : nullptr;
    const bool alternative = attribute && attribute->Enharm == 1;
    // An Enharm of 1 on the chord flips the caller's choice between sharps and flats for this
    // chord alone.
    TransposeChord(chord, root, 0, step, showH, alternative ? !sharpFlag : sharpFlag, key, 0, alternative);
    FormatChordSymbol(chord, root, fontCoding, RenderContext().Settings.ChordForms);
    return root;
}

std::vector<TVoiceList> TScoreSetup::VoiceListsOf(const TPrintTrackObject &track) const
{
    std::vector<TVoiceList> lists;
    VoiceListsOf(track, lists);
    return lists;
}

void TScoreSetup::VoiceListsOf(const TPrintTrackObject &track, std::vector<TVoiceList> &lists) const
{
    const bool grand = track.KeyType == 1;
    const bool loose = !grand;
    // The caller's vector is emptied first, so it can be reused from staff to staff.
    lists.clear();
    if (!track.Voices) {
        lists.push_back({1, 9, loose});
        if (grand)
            lists.push_back({5, 4, false});
        return;
    }
    // With separate voices the lists run in voice order, numbered from 1: four for a plain staff,
    // eight for a grand one, whose second half starts at 5 just as in the case without voices.
    for (int v = 0; v < 4; ++v)
        lists.push_back({1 + v, v, loose});
    if (grand)
        for (int v = 4; v < 8; ++v)
            lists.push_back({1 + v, v, false});
}

bool TScoreSetup::DrumNoteMapped(const TPrintTrackObject &track, uint8_t key) const
{
    // Only type 8 staves with a note map can hide a key; on others each key counts as mapped.
    if (track.KeyType != 8 || !track.NoteMap)
        return true;
    return track.MapNotationKey(key) != NotShown;
}

std::string TScoreSetup::PartNameAt(const TPrintTrackObject &track, const TBarInfoObject &bar) const
{
    const TTrackHeader *header = Song ? Song->Track(track.TrackNr) : nullptr;
    const TPart *part = header ? header->PartAtBar(bar.BarNumber) : nullptr;
    if (!part)
        return ViewMode == vmBandSheet ? "Part" : std::string();
    // Named where the part starts: its first bar counts from 0, bars from 1.
    return part->StartTaktNr + 1 == bar.BarNumber ? part->PartName : std::string();
}

const TStrCounterColl *TScoreSetup::BellowsTexts(const TPrintTrackObject &track) const
{
    // The staff's bellows list is the karaoke line it shows: its button texts.
    return track.Lyrics && KaraokeTexts && KaraokeTexts->Count() > 0 ? KaraokeTexts : nullptr;
}

bool TScoreSetup::LineIsStretched(bool reachesLastBar, int32_t barCount, int32_t naturalEnd) const
{
    if (ViewMode == vmStrip || ViewMode == vmLineEditor)
        return false;
    // The remaining rules concern only the line that reaches the last bar; earlier lines are
    // filled out regardless of their content.
    if (!reachesLastBar)
        return true;
    if (ViewMode == vmBandSheet)
        return barCount >= 4;
    // The last line is stretched only if Schlussl is set and its natural width fills at least two
    // thirds of the line: with a LineWidth of 900, from 600 on. Multiplying in 64 bits avoids both
    // fractions and overflow.
    return Score && Score->PrintSection && Score->PrintSection->Schlussl &&
           3 * int64_t(naturalEnd) >= 2 * int64_t(LineWidth);
}
