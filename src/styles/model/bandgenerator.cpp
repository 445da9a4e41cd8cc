/*
 * Turns a song's band bars and a style into finished tracks without changing the song.
 * GenerateBandResult builds a TBandWalk on emptied copies of the accompaniment tracks; Walk steps
 * through the band bars, opening and closing parts and recording which band bar sounds at which
 * song bar; Generate fills the parts, and Finish moves everything into the result. The order is
 * fixed, since Generate needs the chords and structure from Walk, and Finish empties the walk.
 * TrackPartsFingerprint and PlanBandTracks work separately, telling generated tracks from a user's
 * own.
 */
#include "styles/model/bandgenerator.h"

#include "document/song.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"
#include "styles/model/ownstyle.h"

#include <algorithm>

namespace {

// Passed to CloseSectionParts to leave the kind that AddSectionParts gave the part.
constexpr uint8_t KeepKind = 0;

// A track of a style instrument as the generation leaves it.
struct TAccompTrack {
    int TrackNr = 0;
    int Instrument = 0;
    bool GetsParts = false;   // active and not hidden
    std::unique_ptr<TTrackHeader> Header;
};

// A section of the first pass: where it starts, its bars, its letter.
struct TPassSection {
    int32_t Start = 0;
    int32_t Bars = 0;
    char Letter = 'A';
};

// The al coda mark, kept to cut the last pass. Section counts from 1, with 0 for the intro; Bars
// is the length of that section up to and including the marked bar; StructureEnd is the song
// position just behind it. While InRepeat is set both lengths still grow, because the cut belongs
// in the second round of the repeat.
struct TAlCoda {
    bool Seen = false;
    bool InRepeat = false;
    int32_t Section = 0;
    int32_t Bars = 0;
    int32_t StructureEnd = 0;
};

// A copy of the track as the song saves it, without its parts.
std::unique_ptr<TTrackHeader> EmptiedTrackCopy(const TTrackHeader &track)
{
    std::unique_ptr<TTrackHeader> copy = TTrackHeader::CreateCopy(track);
    copy->ShowInMainScore = track.ShowInMainScore;
    copy->CtrlStates = track.CtrlStates;
    copy->Selected = track.Selected;
    copy->CurVolume = track.CurVolume;
    copy->Parts->ClearItems();
    return copy;
}

bool InstrumentFound(const TInstrLib &library, const TInstrDef &def)
{
    TInstrument *instrument = nullptr;
    return library.FindInstrument(def, &instrument) < irNoDevice;
}

} // namespace

// Works on a copy, so the wanted definition stays as it is. The wanted device is tried first, then
// the same instrument on the current output device, and at last a fixed piano or drum set name,
// which is returned without another lookup. Without a library the copy comes back unchanged.
std::unique_ptr<TInstrDef> AccompanimentInstrument(const TInstrDef &wanted, bool drums, const TInstrLib *library)
{
    auto def = TInstrDef::CreateCopy(wanted);
    if (!library || InstrumentFound(*library, *def))
        return def;
    if (const TOutDevice *device = library->CurrentOutDevice()) {
        def->DeviceName = device->DevName;
        if (InstrumentFound(*library, *def))
            return def;
    }
    if (drums) {
        def->FamilyName = "GM Drumset";
        def->InstrName = "Side Stick";
    } else {
        def->FamilyName = "Piano";
        def->InstrName = "acoustic Grand Piano";
    }
    return def;
}

std::unique_ptr<TInstrDef> DrumSetInstrument(const TInstrLib *library)
{
    return AccompanimentInstrument(TInstrDef(CurrentOutDeviceName, "GM Drumset", "Side Stick"), true, library);
}

namespace {

// The instrument the track takes: the style's reference, moved to the
// current output device or to a piano (drum set) when the library lacks it.
std::unique_ptr<TInstrDef> TrackInstrument(const TStyleInstr &instrument, const TInstrLib *library)
{
    const std::unique_ptr<TInstrDef> piano = TInstrDef::CreatePiano();
    return AccompanimentInstrument(instrument.Instrument ? *instrument.Instrument : *piano,
                                   instrument.GeneratorType == 1, library);
}

uint8_t KeyTypeOf(uint8_t generatorType)
{
    switch (generatorType) {
    case 1: return DrumKeyType;
    case 2: return 2;
    case 4: return 1;
    default: return 0;
    }
}

// Ends in one of three states. A hidden track keeps its settings but loses its parts; a track of
// an inactive instrument also has its condition and type reset; an active one is set up from the
// style and alone has GetsParts set. The index must lie below AccompanimentTrackCount.
TAccompTrack PrepareAccompanimentTrack(const TTapeSong &song, const TStyleObject &style, int index,
                                       const TInstrLib *library)
{
    TAccompTrack track;
    track.TrackNr = FirstAccompanimentTrack + index;
    track.Instrument = index;
    track.Header = EmptiedTrackCopy(*song.Track(track.TrackNr));
    TTrackHeader &header = *track.Header;
    if (header.Condition & NTC_Hide)
        return track;
    header.Condition = NTC_None;
    header.TrackType = 0;
    const TStyleInstr &instrument = *style.Instruments[size_t(index)];
    if (!instrument.Active)
        return track;
    const std::unique_ptr<TInstrDef> def = TrackInstrument(instrument, library);
    header.Setup(instrument.Name, instrument.GeneratorType == 1 ? DrumTrackType : 2, instrument.Channel, 0,
                 instrument.Volume, header.SetupByte, def.get(), true);
    header.KeyTyp = KeyTypeOf(instrument.GeneratorType);
    track.GetsParts = true;
    return track;
}

// Where the song ends when the band bars after the last chord hold nothing
// but the end mark (a sheet longer than its chords, as one made for a song
// of more bars): the last chord's bar, which then takes the end mark; -1
// where the marks are read as they stand.
int ChordsEndBar(const TBandSong &band)
{
    int last = -1;
    for (int i = 0; i < band.BarCount(); ++i)
        for (const TChordData &slot : band.Bar(i)->Chords)
            if (!slot.ChordText.empty())
                last = i;
    if (last < 0)
        return -1;
    // Bars 0 to 7 with chords, 8 to 10 blank and an end mark on 11 give 7. Any other mark on the
    // way means that the blank bars belong to the form, so nothing is shortened.
    for (int i = last + 1; i < band.BarCount(); ++i) {
        const TBandBar &bar = *band.Bar(i);
        if (bar.StartMarks != 0 || (bar.EndMarks & ~TBandBar::bmFine) != 0)
            return -1;
        if (bar.EndMarks & TBandBar::bmFine)
            return last;
    }
    return -1;
}

class TBandWalk {
public:
    TBandWalk(const TTapeSong &song, const TStyleObject &style, uint8_t mode, const TInstrLib *library)
        : song_(song), style_(style), mode_(mode)
    {
        const int count = AccompanimentTrackCount(style);
        for (int i = 0; i < count; ++i)
            tracks_.push_back(PrepareAccompanimentTrack(song, style, i, library));
        if (song.BandSong) {
            for (int i = 0; i < song.BandSong->BarCount(); ++i) {
                state_.SectionNumbers.push_back(song.BandSong->Bar(i)->Reserved);
                state_.StartMarks.push_back(song.BandSong->Bar(i)->StartMarks);
            }
            chordsEnd_ = ChordsEndBar(*song.BandSong);
            const uint16_t first = song.TaktArtList.Count() > 0 ? song.TaktArtList.Field(0)->FieldStyle() : 0;
            state_.BandMeter = first == MakeFieldStyle(3, 4)   ? 1
                               : first == MakeFieldStyle(4, 4) ? 0
                                                               : song.BandSong->Meter;
        }
        state_.BeatStyle = style.BeatStyle;
    }

    int Walk();
    void Generate(TGenRandom &random);
    // The tracks and chords into the result, which holds the band state already.
    TBandResult Finish();

private:
    // Positions count song bars from 0, while BarToTick counts them from 1.
    int32_t Tick(int32_t position) const { return song_.TaktArtList.BarToTick(position + 1); }
    int BarMarks(int j, uint8_t &start, uint8_t &end) const;
    int StepBar(int j);
    void AddSectionParts(int32_t position, const std::string &name, uint8_t kind);
    void CloseSectionParts(int32_t bars, uint8_t kind);
    void AddPassParts(int32_t shift, const char *suffix, size_t count, uint8_t lastKind, uint8_t otherKind,
                      bool cutAlCoda);
    void AddRepeatPassParts();
    void AddLastPassParts(uint8_t kind);
    void AddStructure(int32_t position, int32_t bandBar);
    void CopyBandBarChords(int32_t tick, int32_t bandBar);
    void CopyStructure(int32_t from, int32_t to, int32_t target);
    void FinishStructure();

    const TTapeSong &song_;
    const TStyleObject &style_;
    uint8_t mode_;
    std::vector<TAccompTrack> tracks_;
    TStrCounterColl chords_;
    TBandResult state_;

    // p_ is the song position of the band bar being read, counted from 0. It runs ahead of the
    // band bar index once a repeat doubles bars or the coda is moved behind the added passes. k_
    // is the number the next section start will get.
    int32_t p_ = 0;
    int32_t k_ = 1;
    int32_t sectionStart_ = 0;
    bool intro_ = false;
    bool inRepeat_ = false;
    bool firstEndingSeen_ = false;
    bool codaSeen_ = false;
    bool endReached_ = false;
    int32_t repeatBeginIndex_ = 0;
    int32_t repeatBeginPos_ = 0;
    int32_t firstEndingIndex_ = -1;
    int32_t firstSectionPos_ = 0;
    int32_t firstPassEndPos_ = 0;
    int32_t secondPassEndPos_ = 0;
    // Set together with firstPassEndPos_ to the same value; FinishStructure takes it as the end of
    // an uncut pass.
    int32_t lastPassEndPos_ = 0;
    int32_t lastEndPos_ = 0;
    TAlCoda alCoda_;
    std::vector<TPassSection> sections_;
    bool sectionOpen_ = false;   // the open parts are a first-pass section
    int chordsEnd_ = -1;         // the band bar that ends the song in place of the end mark
};

// Opens a part on every track that takes parts, with no length yet; CloseSectionParts supplies it
// when the next section, the coda or the end is reached.
void TBandWalk::AddSectionParts(int32_t position, const std::string &name, uint8_t kind)
{
    for (TAccompTrack &track : tracks_) {
        if (!track.GetsParts)
            continue;
        auto part = std::make_unique<TPart>(name, Tick(position), 0, NormalPart, style_.BeatStyle, 0, position);
        part->GridByte = kind;
        track.Header->Parts->Add(std::move(part));
    }
    lastEndPos_ = position;
}

void TBandWalk::CloseSectionParts(int32_t bars, uint8_t kind)
{
    // A section that ends where it starts leaves no part.
    for (TAccompTrack &track : tracks_) {
        TPartList &parts = *track.Header->Parts;
        if (!track.GetsParts || parts.Count() == 0)
            continue;
        // The open part is the last in the list, which is why a section must be closed before
        // further passes are added behind it.
        TPart &part = *parts.Part(parts.Count() - 1);
        if (bars <= 0) {
            parts.DeleteItem(parts.Count() - 1);
            continue;
        }
        part.TaktNum = bars;
        part.PartEnd = Tick(part.StartTaktNr + bars) - 1;
        if (kind != KeepKind)
            part.GridByte = kind;
    }
    // Intro and coda never enter sections_, so closing them must not touch its last entry.
    if (sectionOpen_) {
        if (bars <= 0)
            sections_.pop_back();
        else
            sections_.back().Bars = bars;
        sectionOpen_ = false;
    }
    lastEndPos_ = sectionStart_ + std::max(0, bars);
}

// Lays out the closed first-pass sections again, all moved by the same number of bars. With A on
// positions 4 to 7 and B on 8 to 11, a shift of 8 puts them on 12 to 15 and 16 to 19. With
// cutAlCoda the last one shrinks to the bars up to the al coda mark.
void TBandWalk::AddPassParts(int32_t shift, const char *suffix, size_t count, uint8_t lastKind, uint8_t otherKind,
                             bool cutAlCoda)
{
    for (size_t s = 0; s < count; ++s) {
        const TPassSection &section = sections_[s];
        int32_t bars = section.Bars;
        if (cutAlCoda && s + 1 == count)
            bars = std::min(bars, alCoda_.Bars);
        if (bars <= 0)
            continue;
        const int32_t start = section.Start + shift;
        const uint8_t kind = s + 1 == count ? lastKind : otherKind;
        for (TAccompTrack &track : tracks_) {
            if (!track.GetsParts)
                continue;
            auto part = std::make_unique<TPart>(std::string(1, section.Letter) + suffix, Tick(start),
                                                Tick(start + bars) - 1, NormalPart, style_.BeatStyle, bars, start);
            part->GridByte = kind;
            track.Header->Parts->Add(std::move(part));
        }
        // Outside the track loop, so the position moves on even when no track takes parts.
        lastEndPos_ = start + bars;
    }
}

void TBandWalk::AddRepeatPassParts()
{
    AddPassParts(firstPassEndPos_ - firstSectionPos_, " Repeat", sections_.size(), skRepeatPass, skRepeatPass, false);
}

void TBandWalk::AddLastPassParts(uint8_t kind)
{
    // The last pass stops in the section with the al coda mark. Section counts from 1, so 2 keeps
    // the first two sections and cuts the second.
    size_t count = sections_.size();
    const bool cut = alCoda_.Seen && alCoda_.Section >= 1 && size_t(alCoda_.Section) <= sections_.size();
    if (cut)
        count = size_t(alCoda_.Section);
    // An ending belongs to the last part alone; the sections before it take the matching pass
    // kind.
    uint8_t last = kind;
    uint8_t others = kind;
    if (kind == skEndingFirst) {
        last = skEndingFirst;
        others = skFirstPass;
    } else if (kind == skEndingRepeat) {
        last = skEndingFirst;
        others = skRepeatPass;
    }
    AddPassParts(secondPassEndPos_ - firstSectionPos_, " Last", count, last, others, cut);
}

void TBandWalk::CopyBandBarChords(int32_t tick, int32_t bandBar)
{
    const TBandBar *bar = song_.BandSong ? song_.BandSong->BarByNumber(bandBar) : nullptr;
    if (!bar)
        return;
    // Only the beats the song's bar holds: a fourth chord never lands in the next bar.
    int32_t barNr = 0;
    int32_t barStart = 0;
    song_.TaktArtList.TickToBar(tick, barNr, barStart);
    // A 3/4 song bar with 96 ticks to the quarter is 288 ticks long and takes three chord slots.
    // The clamp also lets a bar shorter than a quarter take its first chord.
    const int32_t quarter = song_.ppQTickerRes;
    const int32_t length = song_.TaktArtList.BarToTick(barNr + 1) - song_.TaktArtList.BarToTick(barNr);
    const int32_t slotCount = std::clamp(quarter > 0 ? length / quarter : 4, 1, 4);
    for (int32_t s = 0; s < slotCount; ++s)
        if (!bar->Chords[size_t(s)].ChordText.empty())
            chords_.AddText(tick + s * quarter, 0, bar->Chords[size_t(s)].ChordText, false);
}

void TBandWalk::AddStructure(int32_t position, int32_t bandBar)
{
    const int32_t tick = Tick(position);
    state_.Structure.AddItem(tick, bandBar);
    CopyBandBarChords(tick, bandBar);
}

// Song positions serve as structure indexes here. This holds because Walk adds the items in rising
// order, one for each position from 0 to the end of the first pass. The target is a tick. The
// source items are saved first, since CopyItems works on the same list; when it fails, no chords
// are copied either.
void TBandWalk::CopyStructure(int32_t from, int32_t to, int32_t target)
{
    const int32_t origin = from >= 0 && from < state_.Structure.Count() ? state_.Structure.Item(from).Tick : 0;
    std::vector<TBandStructItem> copied;
    for (int32_t i = from; i < to && i < state_.Structure.Count(); ++i)
        copied.push_back(state_.Structure.Item(i));
    if (!state_.Structure.CopyItems(from, to, target))
        return;
    for (const TBandStructItem &item : copied)
        CopyBandBarChords(item.Tick - origin + target, item.BandBarNr);
}

// Gives the added passes their structure and chords, matching the parts from AddPassParts. In
// bandABA, sections on positions 4 to 11 are copied to 12 as a whole and to 20 only as far as the
// al coda mark.
void TBandWalk::FinishStructure()
{
    const int32_t passEnd = alCoda_.Seen ? alCoda_.StructureEnd : lastPassEndPos_;
    if (mode_ == bandAB) {
        CopyStructure(firstSectionPos_, passEnd, Tick(firstPassEndPos_));
    } else if (mode_ == bandABA) {
        CopyStructure(firstSectionPos_, lastPassEndPos_, Tick(firstPassEndPos_));
        CopyStructure(firstSectionPos_, passEnd, Tick(secondPassEndPos_));
    }
}

// Reads one band bar; a nonzero return is a fault and stops Walk. The order of the marks matters:
// a section start closes the part before it at p_, a repeat end moves p_ into the second round,
// and the al coda and end marks then measure up to p_ + 1. Only after that does p_ pass the bar,
// and the structure items are placed by counting back from it.
int TBandWalk::StepBar(int j)
{
    const TBandBar &bar = *song_.BandSong->Bar(j);
    uint8_t &marks = state_.StartMarks[size_t(j)];
    const uint8_t endMarks = j == chordsEnd_ ? uint8_t(bar.EndMarks | TBandBar::bmFine) : bar.EndMarks;
    bool repeatClosed = false;
    if (j == 0) {
        k_ = 1;
        if (marks & TBandBar::bmIntro) {
            state_.SectionNumbers[0] = 0;
            AddSectionParts(0, "Intro", skIntro);
            intro_ = true;
        } else {
            // Without an intro the first bar starts section A, marked or not. The mark is set in
            // the result's copy, so the song keeps its own.
            marks |= TBandBar::bmPartStart;
        }
    }
    if (marks & TBandBar::bmPartStart) {
        if (inRepeat_)
            return bfSectionInRepeat;
        if (k_ > 9)
            return bfTooManySections;
        if (codaSeen_)
            return bfSectionAfterCoda;
        state_.SectionNumbers[size_t(j)] = uint8_t(k_);
        if (k_ == 1) {
            firstSectionPos_ = p_;
            if (intro_)
                CloseSectionParts(p_ - sectionStart_, skIntro);
        } else {
            CloseSectionParts(p_ - sectionStart_, KeepKind);
        }
        const char letter = char(64 + k_);
        const bool repeatOnly = mode_ == bandB;
        AddSectionParts(p_, std::string(1, letter) + (repeatOnly ? " Repeat" : " First"),
                        repeatOnly ? skRepeatPass : skFirstPass);
        sections_.push_back({p_, 0, letter});
        sectionOpen_ = true;
        ++k_;
        sectionStart_ = p_;
    }
    if (marks & TBandBar::bmCoda) {
        if (codaSeen_)
            return bfSecondCoda;
        if (intro_ && k_ <= 1)
            return bfCodaBeforeSection;
        if (inRepeat_)
            return bfSectionInRepeat;
        // The passes are laid out before the coda, because its place depends on their length. With
        // sections on positions 4 to 11, bandABA puts the repeat pass on 12 to 19 and the last
        // pass on 20 to 27. If an al coda mark cuts the last pass to 6 bars, the coda starts at
        // 26.
        codaSeen_ = true;
        firstPassEndPos_ = p_;
        secondPassEndPos_ = mode_ == bandABA ? p_ + (p_ - firstSectionPos_) : p_;
        // Closing comes first: it stores the last section's Bars, and AddPassParts skips sections
        // that have none.
        CloseSectionParts(p_ - sectionStart_, KeepKind);
        lastPassEndPos_ = p_;
        if (mode_ == bandAB) {
            AddLastPassParts(skRepeatPass);
        } else if (mode_ == bandABA) {
            AddRepeatPassParts();
            AddLastPassParts(skFirstPass);
        }
        if (mode_ == bandAB || mode_ == bandABA)
            p_ = std::max(p_, lastEndPos_);
        sectionStart_ = p_;
        AddSectionParts(p_, "Coda", skEndingFirst);
    }
    if (marks & TBandBar::bmRepeatBegin) {
        if (inRepeat_)
            return bfNestedRepeat;
        inRepeat_ = true;
        firstEndingSeen_ = false;
        firstEndingIndex_ = -1;
        repeatBeginIndex_ = j;
        repeatBeginPos_ = p_;
    }
    if (marks & TBandBar::bmFirstEnding) {
        if (endMarks & TBandBar::bmFine)
            return bfEndingWithEnd;
        if (firstEndingSeen_)
            return bfSecondFirstEnding;
        if (!inRepeat_)
            return bfRepeatMismatch;
        firstEndingSeen_ = true;
        firstEndingIndex_ = j;
    }
    if (endMarks & TBandBar::bmRepeatEnd) {
        if (!inRepeat_)
            return bfRepeatMismatch;
        inRepeat_ = false;
        if (firstEndingIndex_ < 0)
            firstEndingIndex_ = j;
        repeatClosed = true;
        // Without a first ending the closing bar sounds twice as well. This step covers one
        // sounding and the common step further down the other, so p_ + 1 is now the end of the
        // second round.
        if (!firstEndingSeen_)
            ++p_;
        if ((endMarks & TBandBar::bmFine) && firstEndingSeen_)
            return bfEndingWithEnd;
        // An al coda mark inside a repeat takes effect in the second round. For a section that
        // opens with a repeat of two bars and has the mark on the first, Bars grows from 1 to 2 in
        // that bar and to 3 here: both bars once, then the marked bar again.
        if (alCoda_.Seen && alCoda_.InRepeat && alCoda_.Section == k_ - 1) {
            ++alCoda_.Bars;
            ++alCoda_.StructureEnd;
            alCoda_.InRepeat = false;
        }
    }
    if (endMarks & TBandBar::bmAlCoda) {
        if (alCoda_.Seen)
            return codaSeen_ ? bfAlCodaAfterCoda : bfSecondAlCoda;
        if (inRepeat_ && firstEndingSeen_)
            return bfAlCodaAfterEnding;
        alCoda_.Seen = true;
        alCoda_.InRepeat = inRepeat_;
        alCoda_.StructureEnd = p_ + 1;
        alCoda_.Section = k_ - 1;
        alCoda_.Bars = p_ + 1 - sectionStart_;
    }
    if (endMarks & TBandBar::bmFine) {
        if (inRepeat_)
            return bfEndInRepeat;
        if (k_ <= 1)
            return bfEndBeforeSection;
        if (!codaSeen_) {
            firstPassEndPos_ = p_ + 1;
            secondPassEndPos_ = mode_ == bandAB ? firstPassEndPos_ : firstPassEndPos_ + (firstPassEndPos_ - firstSectionPos_);
            const int32_t bars = p_ + 1 - sectionStart_;
            switch (mode_) {
            case bandA: CloseSectionParts(bars, skEndingFirst); break;
            case bandB: CloseSectionParts(bars, skEndingRepeat); break;
            case bandAB:
                CloseSectionParts(bars, KeepKind);
                AddLastPassParts(skEndingRepeat);
                break;
            default:
                CloseSectionParts(bars, KeepKind);
                AddRepeatPassParts();
                AddLastPassParts(skEndingFirst);
                break;
            }
            lastPassEndPos_ = p_ + 1;
        } else {
            const bool first = mode_ == bandA || mode_ == bandABA;
            CloseSectionParts(p_ + 1 - sectionStart_, first ? skEndingFirst : skEndingRepeat);
        }
        endReached_ = true;
    }
    // Bars of a repeat before its first ending sound twice.
    if (inRepeat_) {
        p_ += firstEndingSeen_ ? 1 : 2;
        if (alCoda_.Seen && alCoda_.InRepeat && alCoda_.Section == k_ - 1) {
            ++alCoda_.Bars;
            ++alCoda_.StructureEnd;
        }
    } else {
        ++p_;
    }
    const int32_t bandBar = j + 1;
    // The second round is written when the repeat closes, so positions come in rising order. Take
    // bars 1 to 4 repeated from position 0 with the first ending on bar 3: at bar 4, p_ is 6 and c
    // is 2, so bar 4 goes to position 3 and bars 1 and 2 sound again on 4 and 5.
    if (repeatClosed && firstEndingSeen_) {
        const int32_t c = firstEndingIndex_ - repeatBeginIndex_;
        AddStructure(p_ - c - 1, bandBar);
        for (int32_t x = 0; x < c; ++x)
            AddStructure(p_ - c + x, repeatBeginIndex_ + 1 + x);
    } else if (repeatClosed) {
        const int32_t r = j - repeatBeginIndex_;
        AddStructure(repeatBeginPos_ + (p_ - repeatBeginPos_) / 2 - 1, bandBar);
        for (int32_t x = 0; x <= r; ++x)
            AddStructure(p_ - r - 1 + x, repeatBeginIndex_ + 1 + x);
    } else if (inRepeat_ && firstEndingSeen_) {
        AddStructure(p_ - (firstEndingIndex_ - repeatBeginIndex_) - 1, bandBar);
    } else if (inRepeat_) {
        // p_ counts both rounds, so half the distance gives the place in the first one: the third
        // bar of a repeat begun at 4 has p_ at 10 and goes to 6.
        AddStructure(repeatBeginPos_ + (p_ - repeatBeginPos_) / 2 - 1, bandBar);
    } else {
        AddStructure(p_ - 1, bandBar);
    }
    // Runs once the end bar itself is in the structure, so the copied passes can include it.
    if (endReached_)
        FinishStructure();
    return bfNone;
}

// Stops at the first end mark or fault. A song without a band song has no bars to read and yields
// bfNoEnd.
int TBandWalk::Walk()
{
    const int bars = song_.BandSong ? song_.BandSong->BarCount() : 0;
    for (int j = 0; j < bars && !endReached_; ++j)
        if (const int fault = StepBar(j))
            return fault;
    if (alCoda_.Seen && !codaSeen_)
        return bfAlCodaWithoutCoda;
    if (!endReached_)
        return bfNoEnd;
    // The loop covers the repeat pass: with that pass on positions 12 to 19 it ends one tick
    // before position 20. The other modes store -1 as the start.
    if (mode_ == bandABA) {
        state_.LoopStart = Tick(firstPassEndPos_);
        state_.LoopEnd = Tick(secondPassEndPos_) - 1;
    } else {
        state_.LoopStart = -1;
        state_.LoopEnd = 0;
    }
    state_.LoopCount = 0;
    return bfNone;
}

void TBandWalk::Generate(TGenRandom &random)
{
    TGenSource source{song_.TaktArtList, chords_, state_.Structure, song_.BandSong.get(), song_.ppQTickerRes, random};
    for (TAccompTrack &track : tracks_) {
        TPartList &parts = *track.Header->Parts;
        if (!track.GetsParts || parts.Count() == 0)
            continue;
        const TStyleInstr &instrument = *style_.Instruments[size_t(track.Instrument)];
        TGenInfo info = CreateGenInfo(instrument);
        for (int i = 0; i < parts.Count(); ++i) {
            TPart &part = *parts.Part(i);
            const int kind = GeneratorKindOf(part.GridByte);
            const int32_t from = part.StartTaktNr;
            const int32_t to = part.StartTaktNr + part.TaktNum;
            if (instrument.GeneratorType == 1)
                GenerateDrumPart(source, style_, part, from, to, true, track.Instrument, kind);
            else
                GenerateHarmonyPart(source, style_, part, info, from, to, track.Instrument, kind);
        }
    }
}

// Leaves the walk emptied: state, track headers and chords move to the result, so nothing may use
// the walk afterwards. Taking index 0 each time keeps the chords in order.
TBandResult TBandWalk::Finish()
{
    TBandResult result = std::move(state_);
    for (TAccompTrack &track : tracks_)
        result.Tracks.push_back({track.TrackNr, std::move(track.Header)});
    while (chords_.Count() > 0)
        result.Chords.push_back(chords_.Extract(0));
    return result;
}

} // namespace

int32_t StyleBarSixteenths(uint8_t timeCode)
{
    uint8_t numerator = 4;
    uint8_t denominator = 4;
    StyleTimeSignature(timeCode, numerator, denominator);
    return denominator > 0 ? 16 * numerator / denominator : 16;
}

TBandResult::TBandResult() = default;
TBandResult::TBandResult(TBandResult &&) noexcept = default;
TBandResult &TBandResult::operator=(TBandResult &&) noexcept = default;
TBandResult::~TBandResult() = default;

TBandResult GenerateBandResult(const TTapeSong &song, const TStyleObject &style, uint8_t mode, TGenRandom &random,
                               const TInstrLib *library, const std::vector<int> &emptyTracks)
{
    TBandResult result;
    if (style.TimeCode < 2 || style.TimeCode > 4) {
        result.Fault = bfStyleTimeCode;
        return result;
    }
    TBandWalk walk(song, style, mode, library);
    result.Fault = walk.Walk();
    if (result.Fault != bfNone)
        return result;
    walk.Generate(random);
    result = walk.Finish();
    const int last = FirstAccompanimentTrack + AccompanimentTrackCount(style);
    // Tracks in the accompaniment range are in the result already, so only numbers behind it are
    // accepted, and each gets a new track header.
    for (int track : emptyTracks)
        if (track >= last && track <= TTapeSong::TrackCount)
            result.Tracks.push_back({track, std::make_unique<TTrackHeader>(uint8_t(track))});
    return result;
}

int AccompanimentTrackCount(const TStyleObject &style)
{
    return std::min<int>(int(style.Instruments.size()), TTapeSong::TrackCount - FirstAccompanimentTrack + 1);
}

namespace {

// FNV-1a over the values, in order.
class TFingerprint {
public:
    void Add(int64_t value)
    {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= uint64_t(value >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3ull;
        }
    }
    void Add(const std::string &text)
    {
        // The length goes in first, so that "ab" followed by "c" differs from "a" followed by
        // "bc".
        Add(int64_t(text.size()));
        for (unsigned char c : text) {
            hash_ ^= c;
            hash_ *= 0x100000001B3ull;
        }
    }
    template <class Coll> void AddMessages(const Coll &list)
    {
        Add(list.Count());
        for (const TMidiCounter *counter : list) {
            Add(counter->Tick);
            for (int m = 0; m < counter->Msgs.Count(); ++m) {
                const TMidiMsg &msg = *counter->Msgs.Msg(m);
                Add(int64_t(msg.Status) << 32 | int64_t(msg.Data1) << 24 | int64_t(msg.Data2) << 16 | msg.GetFlags());
            }
        }
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Parts alone do not count: a track whose parts are all empty holds no events.
bool HoldsEvents(const TTrackHeader &track)
{
    for (int p = 0; p < track.Parts->Count(); ++p) {
        const TPart &part = *track.Parts->Part(p);
        if (part.Notes->Count() > 0 || part.Ctrls->Count() > 0 || (part.Lyrics && part.Lyrics->Count() > 0) ||
            (part.Metas && part.Metas->Count() > 0) || (part.Sysex && part.Sysex->Count() > 0) ||
            (part.Symbols && part.Symbols->Count() > 0))
            return true;
    }
    return false;
}

} // namespace

// Track settings such as volume or instrument stay out, so changing them keeps a generated track
// recognisable, while a changed note or an added lyric gives another value. A track without parts
// yields 0.
uint64_t TrackPartsFingerprint(const TTrackHeader &track)
{
    if (track.Parts->Count() == 0)
        return 0;
    TFingerprint print;
    for (int p = 0; p < track.Parts->Count(); ++p) {
        const TPart &part = *track.Parts->Part(p);
        print.Add(part.PartName);
        print.Add(part.PartStart);
        print.Add(part.PartEnd);
        print.Add(part.StartTaktNr);
        print.Add(part.TaktNum);
        print.AddMessages(*part.Notes);
        print.AddMessages(*part.Ctrls);
        // What a generation never writes.
        print.Add(part.Lyrics ? part.Lyrics->Count() : 0);
        print.Add(part.Metas ? part.Metas->Count() : 0);
        print.Add(part.Sysex ? part.Sysex->Count() : 0);
        print.Add(part.Symbols ? part.Symbols->Count() : 0);
    }
    return print.Value();
}

// Only reads and reports. A generated track that was edited no longer matches its fingerprint and,
// if it still holds events, is listed as the user's.
TBandTrackPlan PlanBandTracks(const TTapeSong &song, const TStyleObject &style, const std::set<uint64_t> &generated)
{
    TBandTrackPlan plan;
    const auto byGeneration = [&](const TTrackHeader &track) {
        return generated.count(TrackPartsFingerprint(track)) > 0;
    };
    const int count = AccompanimentTrackCount(style);
    for (int i = 0; i < count; ++i) {
        const int nr = FirstAccompanimentTrack + i;
        const TTrackHeader &track = *song.Track(nr);
        if (byGeneration(track))
            plan.OverOwnTracks = true;
        else if (HoldsEvents(track))
            plan.UserTracks.push_back(nr);
        const TStyleInstr &instrument = *style.Instruments[size_t(i)];
        // A hidden track gets no parts from PrepareAccompanimentTrack, so an active instrument
        // that falls on one would stay silent. It is listed with its index and track number,
        // unless the track already bears its name.
        if ((track.Condition & NTC_Hide) && instrument.Active && track.TrackName != instrument.Name)
            plan.HiddenInstruments.emplace_back(i, nr);
    }
    // Covers generated tracks behind the range of this style, as remain when an earlier style had
    // more instruments. The test for parts keeps out empty tracks, whose fingerprint is 0.
    for (int nr = FirstAccompanimentTrack + count; nr <= TTapeSong::TrackCount; ++nr)
        if (const TTrackHeader &track = *song.Track(nr); track.Parts->Count() > 0 && byGeneration(track))
            plan.StaleTracks.push_back(nr);
    return plan;
}
