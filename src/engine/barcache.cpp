#include "engine/barcache.h"

#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "song/document/part.h"

#include <algorithm>

int TBarCache::AddLine(TPageLineObject &line)
{
    const int lineIndex = int(lines_.size());
    auto &staves = lines_.emplace_back();
    for (int m = 0; m < line.StaffCount(); ++m) {
        const TPrintTrackObject *track = line.Staff(m)->PrintTrack;
        if (!track)
            continue;
        const auto same =
            std::find_if(staves.begin(), staves.end(), [&](const auto &entry) { return entry.first == track; });
        if (same != staves.end())
            same->second = -1;
        else
            staves.emplace_back(track, m);
    }
    return lineIndex;
}

void TBarCache::Add(TPageLineObject &line, TBarBuilder::TLineRecord &record, TPageLineObject *hidden,
                    TBarBuilder::TLineRecord *hiddenRecord)
{
    const int lineIndex = AddLine(line);
    const int hiddenIndex = hidden && hiddenRecord ? AddLine(*hidden) : -1;
    // The first build lends only the bars its line holds first.
    const auto add = [&](TPageLineObject &from, TBarBuilder::TLineRecord &fromRecord, int index, size_t which) {
        for (int i = 0; from.Bars && i < from.Bars->Count(); ++i) {
            const int32_t scoreBar = from.Bars->Bar(i)->Ordinal;
            if (scoreBar < 1)
                continue;
            if (bars_.size() <= size_t(scoreBar))
                bars_.resize(size_t(scoreBar) + 1);
            TSource &source = bars_[size_t(scoreBar)][which];
            if (!source.Line && (which == 0 || bars_[size_t(scoreBar)][0].LineIndex == lineIndex))
                source = {&from, &fromRecord, i, index};
        }
    };
    add(line, record, lineIndex, 0);
    if (hiddenIndex >= 0)
        add(*hidden, *hiddenRecord, hiddenIndex, 1);
}

const TBarCache::TSource *TBarCache::Find(int32_t scoreBar, const TPrintTrackObject *track, int &staff) const
{
    staff = -1;
    if (scoreBar < 1 || size_t(scoreBar) >= bars_.size())
        return nullptr;
    for (const TSource &source : bars_[size_t(scoreBar)])
        if (source.Line && (staff = StaffOf(source.LineIndex, track)) >= 0)
            return &source;
    staff = -1;
    return nullptr;
}

bool TBarCache::Covers(const TPageLineObject &line) const
{
    for (int i = 0; line.Bars && i < line.Bars->Count(); ++i) {
        const int32_t scoreBar = line.Bars->Bar(i)->Ordinal;
        if (scoreBar >= 1 && (size_t(scoreBar) >= bars_.size() || !bars_[size_t(scoreBar)][0].Line))
            return false;
    }
    return true;
}

int TBarCache::StaffOf(int lineIndex, const TPrintTrackObject *track) const
{
    if (lineIndex < 0 || size_t(lineIndex) >= lines_.size())
        return -1;
    for (const auto &[shown, position] : lines_[size_t(lineIndex)])
        if (shown == track)
            return position;
    return -1;
}

void TBarBuilder::TakeStaffBarsFromCache(TBarCache *cache, const std::vector<TPartChange> *changes)
{
    cache_ = cache && !cache->Empty() ? cache : nullptr;
    cacheChanges_ = cache_ ? changes : nullptr;
    cacheTaken_.clear();
}

namespace {

// The notes a carry brings into the song bar of the part: known when it
// comes from the song bar before in the same part, else looked up.
bool CarryKnown(const TCarriedVoice &carry, int32_t songBar, const TPart *part)
{
    return carry.AfterSongBar == songBar - 1 && carry.Part == part;
}

}  // namespace

bool TBarBuilder::TakeCachedStaffBar(TStaffBar &work, TPageLineTrackObject &staff, int m, int barIndex)
{
    // The score's last bar may be shortened by the first staff built.
    if (!work.Staff || work.Deferred || (setup_.Schluss && work.Bar->Ordinal == setup_.ScoreBarCount))
        return false;
    int from = -1;
    const TBarCache::TSource *source = cache_->Find(work.Bar->Ordinal, staff.PrintTrack, from);
    if (!source || !source->Line->Bars || source->Index >= source->Line->Bars->Count())
        return false;
    const int j = source->Index;
    if (cacheChanges_ && j == 0)
        return false;
    if (from < 0 || size_t(from) >= source->Record->Staves.size())
        return false;
    auto &recordedBars = source->Record->Staves[size_t(from)];
    if (recordedBars.size() <= size_t(j) || !recordedBars[size_t(j)].Takeable)
        return false;
    TRecordedBar &recorded = recordedBars[size_t(j)];
    if (recorded.Pattern || recorded.Part != work.Part || recorded.CarriedCount != work.Lists.size())
        return false;
    if (cacheChanges_ && ChangeReaches(work.Part, work.Bar->BarNumber, *source->Record, recorded, *cacheChanges_))
        return false;
    // The bar after it cleared a tie mark in it.
    if (size_t(j) + 1 < recordedBars.size() && recordedBars[size_t(j) + 1].Recorded &&
        recordedBars[size_t(j) + 1].ClearedBefore)
        return false;
    const TBarInfoObject &before = *source->Line->Bars->Bar(j);
    if (before.BarNumber != work.Bar->BarNumber || before.StartTick != work.Bar->StartTick ||
        before.Signature != work.Signature)
        return false;
    // A pattern symbol of the bar before on the line makes it a pattern here.
    uint8_t pattern = 0;
    if (FindPatternSymbol(*staff.PrintTrack, *work.Bar, barIndex, pattern))
        return false;
    if (cacheTaken_.size() <= size_t(m))
        cacheTaken_.resize(size_t(m) + 1);
    const TCacheTaken &previous = cacheTaken_[size_t(m)];
    const bool afterItsBar =
        barIndex > 0 && j > 0 && previous.Line == source->Line && previous.From == j - 1 && previous.Index == barIndex - 1;
    // The lists whose carry into the bar is known now (bit k: list k).
    uint64_t knownNow = 0, knownEmptyNow = 0;
    if (!afterItsBar) {
        // Built from the same carries: where notes are carried in, the bar
        // reads the bar before on its line, or their ties at a line's start.
        // A list into which no note sounds, then and now, enters alike
        // whether its carry was known or looked up.
        if (work.Lists.size() > 64)
            return false;
        const int32_t songBar = work.Bar->BarNumber;
        const TCarriedVoice none;
        int soundingAtStart = -1;   // whether a note of the part sounds at the bar line; -1 not looked up
        const auto nothingSounds = [&] {
            if (soundingAtStart < 0) {
                std::vector<TCarriedVoice::TNote> &sounding = soundingScratch_;
                sounding.clear();
                if (work.Part && work.Part->Notes)
                    NotesSoundingAt(*work.Part->Notes, work.Bar->StartTick - work.Part->PartStart, sounding);
                soundingAtStart = sounding.empty() ? 0 : 1;
            }
            return soundingAtStart == 0;
        };
        bool nothingCarried = true;
        for (size_t k = 0; k < work.Lists.size(); ++k) {
            const TCarriedVoice &now = *work.Carries[k];
            const TCarriedVoice *then = &none;
            if (j > 0) {
                const TRecordedBar &last = recordedBars[size_t(j) - 1];
                if (!last.Takeable || last.CarriedCount != work.Lists.size())
                    return false;
                then = &source->Record->CarriedOf(last)[k];
            } else if (const auto it = source->Record->Carried.find({from, work.Lists[k].List});
                       it != source->Record->Carried.end()) {
                then = &it->second;
            }
            const bool known = CarryKnown(now, songBar, work.Part);
            const bool knownThen = CarryKnown(*then, songBar, work.Part);
            if (known)
                knownNow |= uint64_t(1) << k;
            if (known && now.Notes.empty())
                knownEmptyNow |= uint64_t(1) << k;
            if ((known ? now.Notes.empty() : nothingSounds()) && (knownThen ? then->Notes.empty() : nothingSounds()))
                continue;
            if (known != knownThen)
                return false;
            if (known && (now.Notes != then->Notes || (!now.Notes.empty() && now.TiedOut != then->TiedOut)))
                return false;
            nothingCarried = false;
        }
        if (!nothingCarried && (barIndex != 0 || j != 0))
            return false;
    }
    if (!MoveRecordedBar(work, *source->Line->Staff(from), j, staff, barIndex, *source->Record, recorded))
        return false;
    if (!afterItsBar) {
        // Entered as this build enters it: whether each list's ties out are
        // known follows how its carry came in.
        bool enteredEmpty = true, enteredUnknown = true;
        for (size_t k = 0; k < work.Lists.size(); ++k) {
            const bool known = (knownNow >> k) & 1;
            TCarriedVoice &carry = *work.Carries[k];
            carry.TiedOutKnown = known;
            enteredEmpty = enteredEmpty && ((knownEmptyNow >> k) & 1);
            enteredUnknown = enteredUnknown && !known;
        }
        work.EnteredEmpty = enteredEmpty;
        work.EnteredUnknown = enteredUnknown;
    }
    cacheTaken_[size_t(m)] = {source->Line, j, barIndex};
    ++takenOver_;
    return true;
}
