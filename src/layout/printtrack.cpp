/*
 * Sets up how a single track is printed, answers which clef or mapped key applies to it, and works
 * over the list of tracks to stack them vertically and to shift, scale or collect their symbols.
 * The page offsets are the source of the line editor offsets, so SetLineEditorOffsets has to run
 * after them. Heights in LayoutTrackHeights come from ActiveOffsets, not from yFirst and its
 * siblings, so those five values must be filled beforehand. Key lookups go through NoteMap, which
 * may be null and then reports no mapping. Staff names are shortened separately, from the text
 * alone.
 */
#include "layout/printtrack.h"

#include "layout/layoutsettings.h"
#include "notation/harmonicalayout.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

bool StaffHasSecondStaff(uint8_t keyType)
{
    return keyType == 1 || keyType == 9 || keyType == 10 || keyType == 15;
}

bool StaffHasTablature(uint8_t keyType)
{
    return keyType == 9 || keyType == 10 || keyType == 11 || keyType == 15;
}

namespace {

// Clamped to the 32-bit range: a damaged or extreme scale must not overflow.
int32_t RoundScaled(int32_t value, double factor)
{
    const double scaled = std::nearbyint(value * factor);
    // The negated comparison is also true for NaN, so NaN becomes INT32_MIN instead of reaching
    // the cast.
    if (!(scaled > double(INT32_MIN)))
        return INT32_MIN;
    if (scaled > double(INT32_MAX))
        return INT32_MAX;
    return int32_t(scaled);
}

} // namespace

// A null source stands for the defaults of TPrintTrackSource. The five offsets are kept twice, in
// ActiveOffsets and in the page fields, and the name fills both titles.
TPrintTrackObject::TPrintTrackObject(const TPrintTrackSource *source, uint8_t staffType, int32_t y1, int32_t y2,
                                     int32_t y3, int32_t y4, int32_t y5)
{
    const TPrintTrackSource plain;
    const TPrintTrackSource &s = source ? *source : plain;
    TrackNr = s.TrackNr;
    Lyrics = s.LyricsOn;
    Chords = s.ChordsOn;
    GitCH = s.GitiChordsOn;
    TrackTitle = s.Name;
    ShortTitle = s.Name;
    TabArray = s.Tuning;
    TabIdx = s.TabIdx;
    Voices = s.Voices;
    Strophen = true;
    GlobSymb = true;
    Volten = true;
    KeyType = staffType;
    ActiveOffsets = {y1, y2, y3, y4, y5};
    yFirst = y1;
    yNext = y2;
    ySec = y3;
    yText = y4;
    yChord = y5;
    ReadDeltas(false);
    SetLineEditorOffsets();
    // With no library, or an empty one, a drum staff keeps a null NoteMap, MapTyp 0 and five
    // lines.
    if (staffType == 8 && NoteMapLibrary && NoteMapLibrary->Count() > 0) {
        NoteMap = NoteMapLibrary->GetMap(0)->CreateCopy();
        MapTyp = NoteMap->Kind;
        nMapLine = NoteMap->nLines;
    }
    const bool grand = staffType == 1;
    // Voices is reduced to 0 or 1, and type 1 gets 1 even if the source has 0. With all offsets at
    // 100, type 1 is 300 high; type 9 is 300 without voices and 200 with them. LayoutTrackHeights
    // replaces this height later.
    if (grand || Voices != 0) {
        TrackH = grand ? y1 + y2 + y3 : y1 + y2;
        Voices = 1;
    } else {
        TrackH = StaffHasSecondStaff(staffType) ? y1 + y2 + y3 : y1 + y2;
        Voices = 0;
    }
}

// Defined here because the header only forward-declares TNotenMap and THarmonicaLayout, and
// unique_ptr needs the complete types to delete them.
TPrintTrackObject::~TPrintTrackObject() = default;

// ActiveOffsets, TrackTop, NewInDialog and the contents of the symbol and text lists are left as
// they are, so the readers call this on a newly made object.
void TPrintTrackObject::Reset()
{
    TrackNr = 1;
    SecTrackNr = 0;
    KeyType = 0;
    Voices = 0;
    SplitKey = 54;
    Transpose = 0;
    Lyrics = Chords = Strophen = GlobSymb = FromMeta = Volten = GitCH = false;
    AllArr = true;
    ShowNoteSymb = 0;
    FromLast = ToNext = false;
    TrackTitle.clear();
    TabArray = DefaultTabArray;
    TabIdx = -1;
    AbsTrans = 0;
    ShortTitle.clear();
    LegacyMapId = 0;
    nMapLine = 5;
    WithHarmFont = NoSign = false;
    MapTyp = 0;
    NoteMap.reset();
    HarmonicaLayout.reset();
    Brindo = SmallNote = SingleNote = RFromLast = RToNext = Enharm = false;
    yFirst = 90;
    yNext = 140;
    ySec = 145;
    yText = 132;
    yChord = 79;
    SetLineEditorOffsets();
    TrackH = 230;
    ShowTrack = true;
    ReadDeltas(false);
}

void TPrintTrackObject::SetLineEditorOffsets()
{
    // The default 90 becomes 126 and 140 becomes 196; 145 * 1.1 is 159.5, which rounds to the even
    // 160.
    LEyFirst = RoundScaled(yFirst, 1.4);
    LEyNext = RoundScaled(yNext, 1.4);
    LEySec = RoundScaled(ySec, 1.1);
    LEyText = yText;
    LeyChord = yChord;
}

// Accordion bar lines bring fixed distances, other staves take theirs from the layout settings.
// The readers call this once the accordion layout is known.
void TPrintTrackObject::ReadDeltas(bool accordionBarLines)
{
    if (accordionBarLines) {
        yDruckBDelta = 50;
        HarmChordBassDelta = 70;
    } else {
        yDruckBDelta = LayoutInteger(sidAccordionPushBarDelta);
        HarmChordBassDelta = LayoutInteger(sidAccordionChordBassDelta);
    }
}

// The last matching clef up to tick wins. With withShift, shiftOrTick returns -7, 7 or 0; without
// it, the tick of the clef found. If there is no clef, the default is returned, but a shift
// already found stays in shiftOrTick.
uint8_t TPrintTrackObject::ClefAtTick(bool withShift, bool lowerStaff, bool exactOnly, int32_t tick,
                                      uint8_t defaultClef, int32_t &shiftOrTick, bool &onLowerStaff) const
{
    shiftOrTick = 0;
    onLowerStaff = false;
    const TGraficCharCounter *found = nullptr;
    const TGraficCollection &list = *TrackGraficList;
    for (int i = 0; i < list.Count(); ++i) {
        const TGraficCharCounter *e = list.Entry(i);
        // Stopping here relies on the list being sorted by Tick.
        if (e->Tick > tick)
            break;
        // Exact mode accepts only symbol 159 at this very tick, on either staff, and never sets a
        // shift.
        if (exactOnly) {
            if (e->Tick == tick && e->Char == 159)
                found = e;
            continue;
        }
        if (e->Char >= 157 && e->Char <= 159) {
            if ((e->Val2 == 1 && lowerStaff) || (e->Val2 == 0 && !lowerStaff))
                found = e;
        } else if (withShift && (e->Char == 186 || e->Char == 187)) {
            // The end counts as covered: a symbol at tick 100 with length 50 still applies at 150.
            // The sum is 64-bit so that a long symbol cannot overflow.
            if (int64_t(e->Tick) + e->LengthT >= tick)
                shiftOrTick = e->Char == 186 ? -7 : 7;
        }
    }
    if (!found)
        return defaultClef;
    if (!withShift)
        shiftOrTick = found->Tick;
    onLowerStaff = found->Val2 == 1;
    return uint8_t(found->Data & 0xFF);
}

uint8_t TPrintTrackObject::MapNotationKey(int32_t midiKey) const
{
    return NoteMap ? NoteMap->NotationKeyOf(midiKey) : TNotenMap::Unmapped;
}

uint8_t TPrintTrackObject::MapKeyFlag(int32_t midiKey) const
{
    return NoteMap ? NoteMap->KeyFlagOf(midiKey) : 0;
}

uint8_t TPrintTrackObject::MapMidiKey(int32_t notationKey) const
{
    // The range is checked before the cast, since 256 would otherwise wrap to key 0.
    if (!NoteMap || notationKey < 0 || notationKey > 255)
        return TNotenMap::Unmapped;
    return NoteMap->MidiKeyOf(uint8_t(notationKey));
}

// Goes by the name of the map, not by the Brindo field, which is what HasBrindoTrack reads.
bool TPrintTrackObject::IsBrindoTrack() const
{
    return MapTyp != 0 && NoteMap && NoteMap->MapName.find("Brindo") != std::string::npos;
}

void TPrintTrackObject::SetLegacyNoteMap(const std::array<uint8_t, 256> &table, int32_t nLines, bool noSign)
{
    NoteMap = TNotenMap::CreateFromKeyTable(table, nLines, noSign);
    MapTyp = NoteMap->Kind;
}

// ---- TPrintTrackList ----

std::unique_ptr<TPrintTrackList> TPrintTrackList::CreateCopy(const TPrintTrackList &source)
{
    // Each track is copied by its own CreateCopy, which zeroes the height and top, so the new list
    // needs LayoutTrackHeights before it is drawn.
    auto copy = std::make_unique<TPrintTrackList>();
    for (int i = 0; i < source.Count(); ++i)
        copy->Add(TPrintTrackObject::CreateCopy(*source.Track(i)));
    return copy;
}

TPrintTrackObject *TPrintTrackList::TrackAt(int index) const
{
    return index >= 0 && index < Count() ? Track(index) : nullptr;
}

// Searches by song track number, not by position; if a number occurs twice, the first entry is
// returned.
TPrintTrackObject *TPrintTrackList::FindTrack(int32_t trackNr) const
{
    for (int i = 0; i < Count(); ++i)
        if (Track(i)->TrackNr == trackNr)
            return Track(i);
    return nullptr;
}

bool PrintTrackListHasTrack(const TPrintTrackList &list, int32_t trackNr)
{
    return list.HasTrack(trackNr);
}

bool TPrintTrackList::HasNoteStaff() const
{
    for (int i = 0; i < Count(); ++i) {
        const uint8_t k = Track(i)->KeyType;
        if (k != 8 && k != 11 && k != 12)
            return true;
    }
    return false;
}

bool TPrintTrackList::HasNonAccordionStaff() const
{
    for (int i = 0; i < Count(); ++i)
        if (Track(i)->KeyType != 12)
            return true;
    return false;
}

bool TPrintTrackList::HasBrindoTrack() const
{
    for (int i = 0; i < Count(); ++i)
        if (Track(i)->Brindo)
            return true;
    return false;
}

void TPrintTrackList::ShiftSymbols(int32_t tick, int32_t delta)
{
    if (delta == 0)
        return;
    for (int i = 0; i < Count(); ++i) {
        TPrintTrackObject &t = *Track(i);
        // The lists take a positive amount and have separate calls for each direction: -480
        // becomes a removal of 480 ticks.
        if (delta > 0) {
            t.TrackGraficList->ShiftFrom(tick, delta);
            t.FreeTrackTextList->InsertTime(tick, delta);
        } else {
            t.TrackGraficList->ShiftBackAfter(tick, -delta);
            t.FreeTrackTextList->DeleteTime(tick, -delta);
        }
    }
}

void TPrintTrackList::ScaleTicks(double factor)
{
    for (int i = 0; i < Count(); ++i) {
        Track(i)->TrackGraficList->ScaleTicks(factor);
        Track(i)->FreeTrackTextList->ScaleTicks(factor);
    }
}

// Stacks the tracks downwards from startY. Type 1 with offsets 90, 140 and 145 at 100 is 375 high,
// so the next track starts at 475. A hidden track gets that top too, but height 0, and takes up no
// room.
void TPrintTrackList::LayoutTrackHeights(int32_t startY)
{
    int64_t y = startY;
    for (int i = 0; i < Count(); ++i) {
        TPrintTrackObject &t = *Track(i);
        t.TrackTop = int32_t(y);
        int64_t h = 0;
        if (t.ShowTrack) {
            const TTrackOffsets &o = t.ActiveOffsets;
            h = int64_t(o[0]) + o[1];
            if (StaffHasSecondStaff(t.KeyType))
                h += o[2];
        }
        t.TrackH = int32_t(h);
        y += h;
    }
}

void TPrintTrackList::MoveGlobalSymbols(TGraficCollection &arrangementSymbols)
{
    if (Count() == 0)
        return;
    auto isGlobal = [](const TGraficCharCounter &e) { return e.Char == 110 || e.Char == 111 || e.Char == 240; };
    TGraficCollection &first = *Track(0)->TrackGraficList;
    // Runs backwards so that deleting an entry does not move those still to be visited.
    for (int i = first.Count() - 1; i >= 0; --i) {
        const TGraficCharCounter &e = *first.Entry(i);
        if (!isGlobal(e))
            continue;
        // Must precede DeleteItem, because e refers to the entry being removed.
        arrangementSymbols.AddSymbol(e.Tick, e.yPos, e.Data, e.Char, e.LengthT, e.Width, e.xDelta, e.Val2,
                                     e.Attributes.get());
        first.DeleteItem(i);
    }
    // On the other tracks these symbols are dropped without being moved; only those of the first
    // track survive.
    for (int t = 1; t < Count(); ++t) {
        TGraficCollection &list = *Track(t)->TrackGraficList;
        for (int i = list.Count() - 1; i >= 0; --i)
            if (isGlobal(*list.Entry(i)))
                list.DeleteItem(i);
    }
}

std::string AbbreviatedStaffName(std::string_view name)
{
    struct TShort {
        std::string_view Word, Short;
    };
    // The keys are lower case because the lookup uses a lower-cased copy of the word.
    static constexpr TShort Shorts[] = {
        {"piccolo", "Picc."}, {"flute", "Fl."}, {"oboe", "Ob."}, {"english", "E."}, {"clarinet", "Cl."},
        {"bassoon", "Bsn."}, {"contrabassoon", "Cbsn."}, {"horn", "Hn."}, {"trumpet", "Tpt."},
        {"trombone", "Tbn."}, {"tuba", "Tba."}, {"timpani", "Timp."}, {"cymbal", "Cym."}, {"cymbals", "Cym."},
        {"percussion", "Perc."}, {"harp", "Hp."}, {"violin", "Vln."}, {"viola", "Vla."}, {"violoncello", "Vc."},
        {"cello", "Vc."}, {"contrabass", "Cb."}, {"double", "D."}, {"bass", "B."}, {"piano", "Pno."},
        {"organ", "Org."}, {"guitar", "Gtr."}, {"drums", "Dr."}, {"saxophone", "Sax."}, {"soprano", "S."},
        {"alto", "A."}, {"tenor", "T."}, {"baritone", "Bar."}, {"voice", "V."}, {"melody", "Mel."},
        {"right", "r.h."}, {"left", "l.h."},
    };
    // Words part at spaces, no-break spaces included.
    std::string spaced(name);
    // A no-break space is two bytes in UTF-8, and both are replaced by one plain space.
    for (size_t nbsp = spaced.find("\xC2\xA0"); nbsp != std::string::npos; nbsp = spaced.find("\xC2\xA0"))
        spaced.replace(nbsp, 2, " ");
    const std::string_view text = spaced;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        // For the last word find returns npos, which min turns into the end of the text.
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        // Skipping empty words collapses runs of spaces and drops those at either end.
        if (word.empty())
            continue;
        std::string lower(word);
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::string shortWord(word);
        bool known = false;
        for (const TShort &s : Shorts)
            if (lower == s.Word) {
                shortWord = s.Short;
                known = true;
            }
        // Words with digits or punctuation stay whole. So do those with non-ASCII characters in
        // the C locale, where a cut after three bytes could split a character.
        const bool letters = std::all_of(word.begin(), word.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        if (!known && letters && word.size() > 4)
            shortWord = std::string(word.substr(0, 3)) + ".";
        out += (out.empty() ? "" : " ") + shortWord;
    }
    return out;
}
