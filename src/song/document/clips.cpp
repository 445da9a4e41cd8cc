/*
 * Builds, empties and rescales the clip containers and reports what they hold. The constructor of
 * a part clip allocates all six collections, and TPart's copy and paste code dereferences them
 * without a null test. A song clip keeps one part clip per track and recreates them from
 * TrackCount when it is cleared. Clips start at the current TickerResolution.PPQ.
 */
#include "song/document/clips.h"

#include "foundation/tickresolution.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <algorithm>

// ---- TPartClip ----

TPartClip::TPartClip()
    : Notes(std::make_unique<TNoteCounterColl>()), Ctrls(std::make_unique<TCtrlCounterColl>()),
      Sysex(std::make_unique<TSysexCounterColl>()), Symbols(std::make_unique<TGraficCollection>()),
      Lyrics(std::make_unique<TStrCounterColl>()), Metas(std::make_unique<TMetaStrCounterColl>()),
      InstrDef(TInstrDef::CreatePiano()), ClipTicksPerQuarter(TickerResolution.PPQ)
{
}

// Empties the collections in place. SecondByte returns to 12 as well, while ClipTicksPerQuarter
// keeps its value.
void TPartClip::Clear()
{
    Notes->ClearItems();
    Ctrls->ClearItems();
    Sysex->ClearItems();
    Symbols->ClearItems();
    Lyrics->ClearItems();
    Metas->ClearItems();
    ClipLength = 0;
    TrackType = 0;
    SecondByte = 12;
    Condition = 1;
}

void TPartClip::Rescale(int32_t newTicksPerQuarter)
{
    if (ClipTicksPerQuarter <= 0)
        throw ERangeError(ErrorText(14212, "Clip ohne Auflösung", {}));
    // Going from 480 to 240 gives 0.5; without the cast the integer division would give 0 and put
    // every tick at 0.
    const double factor = double(newTicksPerQuarter) / ClipTicksPerQuarter;
    int lost = 0;
    Notes->ScaleTicks(lost, factor);
    Ctrls->ScaleTicksMerge(factor);
    Symbols->ScaleTicks(factor);
    Sysex->ScaleTicks(factor);
    Lyrics->ScaleTicks(factor);
    Metas->ScaleTicks(factor);
    ClipTicksPerQuarter = newTicksPerQuarter;
}

int TPartClip::ContentCount() const
{
    for (int count : {Notes->Count(), Ctrls->Count(), Symbols->Count(), Lyrics->Count(), Metas->Count()})
        if (count > 0)
            return count;
    return 0;
}

// ---- TTapeClip ----

TTapeClip::TTapeClip(int32_t trackCount) : TrackCount(trackCount), ClipTicksPerQuarter(TickerResolution.PPQ)
{
    AddPartClips();
}

void TTapeClip::AddPartClips()
{
    for (int i = 0; i < TrackCount; ++i)
        PartClips.Add(std::make_unique<TPartClip>());
}

void TTapeClip::Clear()
{
    // Must precede AddPartClips, which only appends: a clip for 4 tracks would otherwise hold 8.
    PartClips.ClearItems();
    AddPartClips();
    OtherList.ClearItems();
    TaktArtList.ClearItems();
    TempoMap.ClearItems();
    Symbols.ClearItems();
    KaraokeTexts.ClearItems();
    ChordTexts.ClearItems();
    Metas.ClearItems();
    Sysex.ClearItems();
    TuneList.ClearItems();
}

bool TTapeClip::HasContent() const
{
    if (UsedPartClipCount() > 0)
        return true;
    return TaktArtList.Count() > 0 || !TempoMap.Empty() || Symbols.Count() > 0 || !KaraokeTexts.Empty() ||
           !ChordTexts.Empty() || !Metas.Empty() || !Sysex.Empty() || TuneList.Count() > 0;
}

int TTapeClip::UsedPartClipCount() const
{
    int used = 0;
    for (int i = 0; i < PartClips.Count(); ++i)
        if (PartClip(i)->ContentCount() != 0 || PartClip(i)->Used)
            ++used;
    return used;
}

const TPartClip *TTapeClip::NextUsedPartClip(int &index) const
{
    // With Used set on 1 and 3, an index of 0 gives clip 1 and becomes 2, then gives clip 3 and
    // becomes 4, then null with index unchanged.
    for (int i = std::max(index, 0); i < PartClips.Count(); ++i)
        if (PartClip(i)->Used) {
            index = i + 1;
            return PartClip(i);
        }
    return nullptr;
}

int TTapeClip::VerseCount() const
{
    int verses = 0;
    // Takes the highest count, not the sum: parts with 2 and 3 verses plus karaoke texts make 4.
    for (int i = 0; i < PartClips.Count(); ++i)
        verses = std::max(verses, PartClip(i)->Lyrics->CountSuffixCodes());
    return verses + (KaraokeTexts.Empty() ? 0 : 1);
}

// ---- TInPartClip ----

TInPartClip::TInPartClip(const TTrackHeader &track, const TPart &part)
    : TrackName(track.TrackName), TrackType(track.TrackType), KeyTyp(track.KeyTyp), Condition(track.Condition),
      InstrDef(TInstrDef::CreateCopy(*track.InstrDef)), HdrVolume(track.HdrVolume), MidiChannel(track.MidiChannel),
      Part(TPart::CreateCopy(part)), ClipTicksPerQuarter(TickerResolution.PPQ)
{
    // Event ticks count from the part's start, so only the bounds move: 1920..3839 becomes
    // 0..1919.
    Part->PartEnd = AddTicks(part.PartEnd, -int64_t(part.PartStart));
    Part->PartStart = 0;
    Part->StartTaktNr = 0;
    Part->Selected = false;
}

// Defined here because unique_ptr needs the complete TPart, which the header only declares.
TInPartClip::~TInPartClip() = default;
