// The beat pass of a bar: where notes start and end against the bar's beats
// and note groups decides which groups and beats are written as triplets and
// which beats carry a figure. The note builder snaps and splits by the marks.
#include "engine/scorebase.h"

#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t Only(uint32_t bit) { return bit; }

bool Has(uint32_t word, uint32_t bit) { return (word & bit) != 0; }

} // namespace

void TBeatMarks::Reset()
{
    Beats.fill(bmUntouched);
    Groups.fill(bmUntouched);
    Bar = bmUntouched;
}

bool IsCompoundMeter(int32_t numerator)
{
    switch (numerator) {
    case 3: case 5: case 6: case 7: case 9: case 12:
        return true;
    default:
        return false;
    }
}

TBeatAnalysis::TBeatAnalysis(TBeatMarks &marks, const TBarInfoObject &bar, uint16_t timeSignature, bool swing,
                             bool drumStaff)
    : marks_(marks), bar_(bar), numerator_(timeSignature & 0xFF), denominator_(timeSignature >> 8), swing_(swing),
      drum_(drumStaff), q_(std::max<int32_t>(1, TickerResolution.PPQ))
{
}

namespace {

// The last entry of the table with a length, among the first count.
int32_t LastEntry(const std::array<int32_t, 12> &table, int32_t count)
{
    int32_t last = 0;
    for (int32_t i = 0; i < count; ++i)
        if (table[size_t(i)] > 0)
            last = i;
    return last;
}

} // namespace

int32_t TBeatAnalysis::BeatIndex(int32_t position) const
{
    // A position at or past the last beat stays in it, never past the marks.
    return std::clamp<int32_t>(bar_.BeatIndexAt(position), 0, LastEntry(bar_.BeatTable, 12));
}

int32_t TBeatAnalysis::GroupIndex(int32_t position) const
{
    return std::clamp<int32_t>(bar_.GroupIndexAt(position), 0, LastEntry(bar_.GroupTable, 5));
}

int32_t TBeatAnalysis::GroupStart(int32_t g) const { return bar_.GroupOffset(g); }

int32_t TBeatAnalysis::GroupLength(int32_t g) const { return bar_.GroupTable[size_t(std::clamp(g, 0, 11))]; }

int32_t TBeatAnalysis::BeatStart(int32_t b) const { return bar_.BeatOffset(b); }

bool TBeatAnalysis::OnGrid(int64_t position, int64_t num, int64_t den) const
{
    // Less than a tick from a whole multiple of q x num / den: exact where q
    // divides, and triplets of a resolution not divisible by 3 still count.
    const int64_t unit = int64_t(q_) * num;
    const int64_t rest = ((position * den) % unit + unit) % unit;
    return rest < den || unit - rest < den;
}

double TBeatAnalysis::QuarterTripletFraction(int32_t position) const
{
    const int64_t whole = 2 * int64_t(q_);
    const int64_t rest = ((int64_t(position) + TScoreBase::ScaledTicks(6)) * 3 % whole + whole) % whole;
    return double(rest) / double(whole);
}

void TBeatAnalysis::MarkBeatRange(uint32_t first, uint32_t other)
{
    const int32_t from = BeatIndex(GroupStart(g_));
    for (int32_t b = from; b <= b_; ++b)
        marks_.Beats[size_t(b)] = b == from ? first : other;
}

void TBeatAnalysis::ClearBeatMark()
{
    uint32_t &beat = marks_.Beats[size_t(b_)];
    beat &= ~bmUntouched;
    if (beat == 0)
        beat = bmUntouched;
}

void TBeatAnalysis::MarkGroupsBefore(int32_t g, bool halfTripletsAsQuarter)
{
    for (int32_t i = 0; i < g && i < 5; ++i) {
        uint32_t &group = marks_.Groups[size_t(i)];
        if (halfTripletsAsQuarter)
            group = Has(group, bmHalfTripletGroup) ? Only(bmQuarterTriplets) : Only(bmFigure);
        else
            group = Only(bmQuarterTriplets);
    }
}

void TBeatAnalysis::NoteOn(int32_t d, int32_t counterTick, int32_t nextOn)
{
    b_ = BeatIndex(d);
    g_ = GroupIndex(d);
    uint32_t &beat = marks_.Beats[size_t(b_)];
    uint32_t &group = marks_.Groups[size_t(g_)];
    const bool compound = IsCompoundMeter(numerator_);
    const int32_t halfTriplet = 4 * q_ / 3;

    // Half-note triplets over the bar.
    if (OnGrid(d, 4, 3) && !compound && denominator_ != 8 && !Has(marks_.Bar, bmFigure) && d != bar_.Length) {
        if (d == GroupStart(g_))
            return;
        if (marks_.Bar == bmUntouched && g_ > 0) {
            marks_.Bar = bmFigure;
            group = bmQuarterTriplets;
        } else {
            marks_.Bar = bmHalfTripletGroup;
            group = bmHalfTripletGroup;
        }
        return;
    }

    if (OnGrid(d, 2, 3) && GroupLength(g_) == 2 * q_ && !compound && !Has(group, bmFigure)) {
        // Quarter-note triplets in a half-note group.
        if (Has(marks_.Bar, bmHalfTripletGroup)) {
            marks_.Bar = bmFigure;
            for (int32_t i = 0; i <= g_; ++i)
                marks_.Groups[size_t(i)] = bmQuarterTriplets;
        }
        if (d != GroupStart(g_)) {
            group = bmQuarterTriplets;
            const bool secondTriplet = (d - GroupStart(g_) + 1) * 3 / (2 * q_) == 1;
            if (swing_ && secondTriplet && (nextOn == NoNext || nextOn - d >= halfTriplet)) {
                beat = bmEighthFigure;
                group = bmFigure;
            }
        }
    } else if (OnGrid(d, 1, 3) && !Has(beat, bmDottedFigure) &&
               (denominator_ == 4 || denominator_ == 2 || (denominator_ == 8 && numerator_ == 4)) &&
               !Has(beat, bmSixteenthTriplets)) {
        // Eighth-note triplets in a beat.
        if (d == BeatStart(b_)) {
            if (Has(group, bmQuarterTriplets)) {
                if (swing_)
                    MarkBeatRange(bmEighthFigure, bmEighthFigure);
                else
                    MarkBeatRange(bmEighthTriplets, bmEighthTriplets);
            }
            marks_.Groups[size_t(g_)] = bmFigure;
        } else if (Has(marks_.Bar, bmHalfTripletGroup)) {
            MarkGroupsBefore(g_, false);
            marks_.Groups[size_t(g_)] = bmFigure;
            marks_.Beats[size_t(b_)] = bmEighthTriplets;
        } else {
            if (Has(group, bmQuarterTriplets)) {
                if (swing_) {
                    MarkBeatRange(bmEighthFigure, bmEighthFigure);
                    marks_.Beats[size_t(b_)] = bmEighthTriplets;
                } else {
                    MarkBeatRange(bmEighthTriplets, bmEighthTriplets);
                }
            } else {
                const int32_t inBeat = d - BeatStart(b_);
                uint32_t &current = marks_.Beats[size_t(b_)];
                if (swing_ && current == bmOpenFigure)
                    current = bmUntouched;
                else if (swing_ && current != bmEighthTriplets && inBeat * 3 >= 2 * q_ && OnGrid(inBeat, 1, 3))
                    current = bmEighthFigure;
                else
                    current = bmEighthTriplets;
            }
            marks_.Groups[size_t(g_)] = bmFigure;
        }
    } else {
        SixteenthMarks(d, counterTick);
    }
    marks_.Bar = bmFigure;
    ClearBeatMark();
}

void TBeatAnalysis::SixteenthMarks(int32_t d, int32_t counterTick)
{
    uint32_t &beat = marks_.Beats[size_t(b_)];
    const bool dottedBeat = denominator_ == 8 && IsCompoundMeter(numerator_);
    const int32_t p = d % (dottedBeat ? q_ + q_ / 2 : q_);
    // p over a sixteenth triplet, halves to even.
    const int32_t j = int32_t(std::nearbyint(double(p) * 6.0 / q_));

    if (OnGrid(counterTick, 1, 6)) {
        if (j == 1 || j == 2) {
            if (!(Has(beat, bmUntouched) && j == 2)) {
                if (Has(beat, bmUntouched | bmEighthTriplets | bmOpenFigure) && !Has(beat, bmPlainSixteenths))
                    beat = 1u << 3;
                beat |= bmSixteenthTriplets;
            }
        } else {
            if (Has(beat, bmEighthTriplets) && (j == 3 || j == 6))
                beat = bmSixteenthTriplets | (j == 3 ? 1u << 3 : 1u << 5);
            if (j == 4 || j == 5) {
                if (!Has(beat, 1u << 4)) {
                    if (Has(beat, bmUntouched) && j == 5) {
                        beat = bmDottedFigure;
                    } else {
                        beat &= ~bmUntouched;
                        if (Has(beat, bmEighthTriplets)) {
                            beat &= ~bmEighthTriplets;
                            beat |= bmSixteenthTriplets | 1u << 3;
                        }
                        if (!Has(beat, 1u << 7))
                            beat |= bmSixteenthTriplets | 1u << 4;
                    }
                }
            } else if (j == 7 || j == 8) {
                if (!((Has(beat, bmUntouched) && j == 8) || Has(beat, 1u << 5))) {
                    beat &= ~bmUntouched;
                    if (!Has(beat, 1u << 8))
                        beat |= bmSixteenthTriplets | 1u << 5;
                }
            } else if (Has(beat, bmUntouched | bmOpenFigure) && OnGrid(d, 1, 2)) {
                beat = bmEighthFigure;
            }
        }
        marks_.Groups[size_t(g_)] = bmFigure;
        return;
    }

    // Off the sixteenth-triplet grid: plain sixteenths or finer.
    if (Has(marks_.Bar, bmHalfTripletGroup)) {
        MarkGroupsBefore(g_, false);
        marks_.Groups[size_t(g_)] = bmFigure;
        MarkBeatRange(bmUntouched, bmDottedFigure);
        return;
    }
    if (Has(marks_.Groups[size_t(g_)], bmQuarterTriplets))
        MarkBeatRange(bmEighthTriplets, bmEighthTriplets);
    uint32_t &current = marks_.Beats[size_t(b_)];
    if (!Has(current, bmSixteenthTriplets))
        current &= ~bmEighthTriplets;
    current |= bmDottedFigure;
    if (j <= 3)
        current = (current & ~(1u << 3)) | 1u << 6;
    else if (j <= 6)
        current = (current & ~(1u << 4)) | 1u << 7;
    else if (j <= 9)
        current = (current & ~(1u << 5)) | 1u << 8;
    current &= ~bmOpenFigure;
    marks_.Groups[size_t(g_)] = bmFigure;
}

void TBeatAnalysis::NoteOff(int32_t w, bool onFound, int32_t start, int32_t length, int32_t nextOn)
{
    const int32_t eighth = q_ / 2;
    if (w > 0 && w % eighth == 0)
        --w;
    b_ = BeatIndex(w);
    g_ = GroupIndex(w);
    const int32_t quarterTriplet = 2 * q_ / 3;
    uint32_t &group = marks_.Groups[size_t(g_)];

    if (Has(marks_.Bar, bmHalfTripletGroup) && onFound && (drum_ ? 4 * q_ / 3 : length) < q_) {
        const double f = QuarterTripletFraction(w);
        const auto toQuarter = [](uint32_t g) { return Has(g, bmHalfTripletGroup) ? bmQuarterTriplets : bmFigure; };
        if (f >= 0.7 || f == 0) {
            for (int32_t i = 0; i <= g_; ++i)
                marks_.Groups[size_t(i)] = toQuarter(marks_.Groups[size_t(i)]);
        } else {
            for (int32_t i = 0; i < g_; ++i)
                marks_.Groups[size_t(i)] = toQuarter(marks_.Groups[size_t(i)]);
            group = bmFigure;
            MarkBeatRange(bmUntouched, bmEighthTriplets);
        }
        marks_.Bar = bmFigure;
    } else if (Has(group, bmQuarterTriplets)) {
        double f = -1;
        const int32_t inHalf = onFound ? ((start % (2 * q_)) + 2 * q_) % (2 * q_) : -1;
        // The second quarter triplet of its half note, within a tick of the exact place.
        const bool secondTriplet = onFound && std::abs(3 * int64_t(inHalf) - 2 * int64_t(q_)) < 3;
        const int32_t noteLength = drum_ ? quarterTriplet : length;
        if (secondTriplet) {
            f = QuarterTripletFraction(w);
            if (nextOn != NoNext) {
                const int64_t gap3 = 3 * (int64_t(nextOn) - start);
                if (std::abs(gap3 - 2 * int64_t(q_)) < 3)
                    f = 0;
                else if (gap3 < 2 * int64_t(q_))
                    f = 99;
            } else if (swing_ && QuarterTripletFraction(w) > 0.7) {
                marks_.Beats[size_t(b_)] = bmEighthFigure;
                group = bmFigure;
            }
        } else if (b_ > 0 && marks_.Beats[size_t(b_ - 1)] == bmUntouched && group == bmQuarterTriplets &&
                   3 * int64_t(noteLength) <= q_) {
            MarkBeatRange(bmUntouched, bmEighthTriplets);
            group = bmFigure;
            f = 0;
        }
        if (f == 99) {
            if (swing_)
                marks_.Beats[size_t(b_)] = bmEighthFigure;
            else
                MarkBeatRange(bmEighthTriplets, bmUntouched);
            marks_.Groups[size_t(g_)] = bmFigure;
        } else if (swing_ && f > 0.2 && f < 0.7) {
            marks_.Beats[size_t(b_)] = bmEighthFigure;
            marks_.Groups[size_t(g_)] = bmFigure;
        }
    } else if (onFound && Has(group, bmUntouched) && start > BeatStart(b_)) {
        const double f = QuarterTripletFraction(w);
        if (f < 0.7 && f != 0) {
            group = bmFigure;
            marks_.Bar = bmFigure;
        }
    }
    ClearBeatMark();
}

void TBeatAnalysis::FinishBar()
{
    const int32_t last = LastEntry(bar_.BeatTable, 12);
    if (IsCompoundMeter(numerator_) && Has(marks_.Groups[0], bmQuarterTriplets)) {
        marks_.Groups.fill(bmFigure);
        for (int32_t b = 0; b <= last; ++b)
            marks_.Beats[size_t(b)] = bmEighthTriplets;
    }
    if (denominator_ == 8)
        for (int32_t b = 0; b <= last; ++b)
            if (Has(marks_.Beats[size_t(b)], bmEighthTriplets))
                marks_.Beats[size_t(b)] = bmDottedFigure;
}

void RunBeatPass(TBeatAnalysis &analysis, const TBeatPassInput &input)
{
    if (!input.Notes)
        return;
    const TMidiCounterColl &notes = *input.Notes;
    const int32_t q = std::max<int32_t>(1, TickerResolution.PPQ);
    const int32_t sixteenth = std::max<int32_t>(1, q / 4);
    const int32_t length = input.BarEnd - input.BarStart;
    const auto position = [&](int32_t partTick) { return partTick + input.PartStart - input.BarStart; };
    const auto nextOnAfter = [&](int32_t partTick) {
        const TMidiMsg *msg = nullptr;
        int32_t tick = 0;
        return notes.FindNextMsg(0x90, -1, partTick + 1, msg, tick) == 1 ? position(tick) : TBeatAnalysis::NoNext;
    };

    for (int i = 0; i < notes.Count(); ++i) {
        const TMidiCounter &counter = *notes.Counter(i);
        const int32_t at = position(counter.Tick);
        if (at < 0)
            continue;
        if (at >= length)
            break;
        int32_t d = at;
        if (!analysis.OnSixteenthTripletGrid(d))
            d = int32_t(std::nearbyint(double(d) / sixteenth)) * sixteenth;
        // A position snapped to the bar end belongs to no beat of this bar.
        if (d >= length)
            continue;
        for (int m = 0; m < counter.Msgs.Count(); ++m) {
            const TMidiMsg &msg = *counter.Msgs.Msg(m);
            const uint8_t status = msg.EffectiveStatus();
            if (status == 0x90) {
                if (input.Accept && !input.Accept(msg))
                    continue;
                analysis.NoteOn(d, counter.Tick, nextOnAfter(counter.Tick));
            } else if (status == 0x80) {
                const TMidiMsg *on = nullptr;
                int32_t onTick = 0;
                const bool found = notes.FindPrevMsg(0, msg.Data1, counter.Tick - 1, on, onTick) == 1 &&
                                   on->EffectiveStatus() == 0x90;
                if (input.Accept && !input.Accept(found ? *on : msg))
                    continue;
                analysis.NoteOff(d, found, found ? position(onTick) : 0, found ? counter.Tick - onTick : 0,
                                 found ? nextOnAfter(onTick) : TBeatAnalysis::NoNext);
            }
        }
    }
    analysis.FinishBar();
}
