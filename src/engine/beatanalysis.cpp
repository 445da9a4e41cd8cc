// The beat pass of a bar: where notes start and end against the bar's beats
// and note groups decides which groups and beats are written as triplets and
// which beats carry a figure. The note builder snaps and splits by the marks.
#include "engine/barbuilder.h"

#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <cmath>

namespace {

// True as soon as one bit of the mask is set, so a combined mask such as bmUntouched |
// bmFigureOpen asks for either.
bool Has(uint32_t word, uint32_t bit) { return (word & bit) != 0; }

} // namespace

// Goes by the numerator alone, so 3/4 counts as well as 6/8. Code that needs an eighth-based beat
// must test the denominator too, as SixteenthMarks does.
bool IsCompoundMeter(int32_t numerator)
{
    switch (numerator) {
    case 3: case 5: case 6: case 7: case 9: case 12:
        return true;
    default:
        return false;
    }
}

// The time signature holds the numerator in its low byte and the denominator in its high byte:
// 0x0806 gives 6 and 8. q_ is kept at 1 or more because positions are divided by it.
TBeatAnalysis::TBeatAnalysis(const TNoteValues &values, TBarStructObject &marks, const TBarInfoObject &bar,
                             uint16_t timeSignature, bool swing, bool drumStaff)
    : values_(values), marks_(marks), bar_(bar), numerator_(timeSignature & 0xFF), denominator_(timeSignature >> 8),
      swing_(swing), drum_(drumStaff), q_(std::max<int32_t>(1, values.Ticks.PPQ))
{
}

namespace {

// The last entry of the table with a length, among the first count.
int32_t LastEntry(const std::array<int32_t, 12> &table, int32_t count)
{
    // Empty entries are stepped over rather than taken as the end: lengths 2, 0, 2 give index 2. A
    // table without any length gives 0, which keeps the callers' clamp ranges valid.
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

// How far the position is through its quarter triplet, from 0 up to but not including 1, with each
// triplet taken to begin slightly early. Tripling the position and taking the remainder of a half
// note avoids rounding 2q/3. At 96 per quarter the lead is 6, so 58 gives 64 * 3 % 192 = 0, while
// 64 gives 18 / 192, about 0.09.
double TBeatAnalysis::QuarterTripletFraction(int32_t position) const
{
    const int64_t whole = 2 * int64_t(q_);
    // The lead: 6 ticks at 96 per quarter, scaled to the resolution.
    const int64_t lead = std::max<int64_t>(1, (6 * int64_t(q_) + 48) / 96);
    // The second remainder lifts a negative position into the range.
    const int64_t rest = ((int64_t(position) + lead) * 3 % whole + whole) % whole;
    return double(rest) / double(whole);
}

// Covers the current group's first beat up to the current beat, so b_ and g_ must be set
// beforehand. Whole words are replaced, and bits gathered earlier in those beats are lost.
void TBeatAnalysis::MarkBeatRange(uint32_t first, uint32_t other)
{
    const int32_t from = BeatIndex(GroupStart(g_));
    for (int32_t b = from; b <= b_; ++b)
        marks_.Beats[size_t(b)] = b == from ? first : other;
}

// Keeps a beat's word from being zero: bmUntouched goes once another bit is present and comes back
// when nothing else is left.
void TBeatAnalysis::ClearBeatMark()
{
    uint32_t &beat = marks_.Beats[size_t(b_)];
    beat &= ~bmUntouched;
    if (beat == 0)
        beat = bmUntouched;
}

void TBeatAnalysis::MarkGroupsBefore(int32_t g)
{
    for (int32_t i = 0; i < g && i < 5; ++i)
        marks_.Groups[size_t(i)] = gmQuarterTriplets;
}

// Takes the snapped position d in the bar and the unsnapped tick in the part. The grids are tried
// from coarse to fine, and a later onset may rewrite what earlier ones marked, so onsets must come
// in time order. Once BarWord is bwTripletFigure, the half-triplet branch stays closed for the
// bar.
void TBeatAnalysis::NoteOn(int32_t d, int32_t counterTick, int32_t nextOn)
{
    b_ = BeatIndex(d);
    g_ = GroupIndex(d);
    uint32_t &beat = marks_.Beats[size_t(b_)];
    uint32_t &group = marks_.Groups[size_t(g_)];
    const bool compound = IsCompoundMeter(numerator_);
    const int32_t halfTriplet = 4 * q_ / 3;

    // Half-note triplets over the bar.
    if (values_.OnHalfTripletGrid(d) && !compound && denominator_ != 8 && !Has(marks_.BarWord, bwTripletFigure) &&
        d != bar_.Length) {
        // An onset at the group start fits every grid and decides nothing. Returning here leaves
        // BarWord open, so a later onset can still choose half triplets.
        if (d == GroupStart(g_))
            return;
        // At 96 per quarter with groups of 192, an onset at 128 lies in group 0 and marks half
        // triplets. If the first evidence is 256, it lies 64 into group 1 and is taken as a
        // quarter triplet there.
        if (marks_.BarWord == bmUntouched && g_ > 0) {
            marks_.BarWord = bwTripletFigure;
            group = gmQuarterTriplets;
        } else {
            marks_.BarWord = bwHalfTriplets;
            group = gmHalfTripletBar;
        }
        return;
    }

    if (values_.OnQuarterTripletGrid(d) && GroupLength(g_) == 2 * q_ && !compound && !Has(group, gmFigureRecorded)) {
        // Quarter-note triplets in a half-note group.
        if (Has(marks_.BarWord, bwHalfTriplets)) {
            // An onset on the finer grid rules out half triplets. After one at 128, an onset at
            // 192 turns both groups into quarter triplets, which still hold the first note since
            // 128 = 2 * 64.
            marks_.BarWord = bwTripletFigure;
            for (int32_t i = 0; i <= g_; ++i)
                marks_.Groups[size_t(i)] = gmQuarterTriplets;
        }
        if (d != GroupStart(g_)) {
            group = gmQuarterTriplets;
            // The added tick makes up for a truncated position: at 100 per quarter the second
            // triplet is at 66, and 66 * 3 / 200 would give 0, but 67 * 3 / 200 gives 1.
            const bool secondTriplet = (d - GroupStart(g_) + 1) * 3 / (2 * q_) == 1;
            // With swing, a note at 64 of 96 with no onset before 192 is the late eighth of a
            // swung pair, not part of a quarter triplet.
            if (swing_ && secondTriplet && (nextOn == NoNext || nextOn - d >= halfTriplet)) {
                beat = bmJoinable;
                group = gmFigureRecorded;
            }
        }
    } else if (values_.OnEighthTripletGrid(d) && !Has(beat, bmDottedFigure) &&
               (denominator_ == 4 || denominator_ == 2 || (denominator_ == 8 && numerator_ == 4)) &&
               !Has(beat, bmSixteenthTriplets)) {
        // Eighth-note triplets in a beat.
        if (d == BeatStart(b_)) {
            // An onset on the beat does not fit quarter triplets. After 64, one at 96 makes the
            // group's beats eighth triplets, where 64 is the third note of the first beat.
            if (Has(group, gmQuarterTriplets)) {
                if (swing_)
                    MarkBeatRange(bmJoinable, bmJoinable);
                else
                    MarkBeatRange(bmEighthTriplets, bmEighthTriplets);
            }
            marks_.Groups[size_t(g_)] = gmFigureRecorded;
        } else if (Has(marks_.BarWord, bwHalfTriplets)) {
            MarkGroupsBefore(g_);
            marks_.Groups[size_t(g_)] = gmFigureRecorded;
            marks_.Beats[size_t(b_)] = bmEighthTriplets;
        } else {
            if (Has(group, gmQuarterTriplets)) {
                if (swing_) {
                    MarkBeatRange(bmJoinable, bmJoinable);
                    marks_.Beats[size_t(b_)] = bmEighthTriplets;
                } else {
                    MarkBeatRange(bmEighthTriplets, bmEighthTriplets);
                }
            } else {
                // With swing, an onset in the last third of the beat makes it joinable, unless an
                // earlier one already marked eighth triplets. At 96 per quarter, 64 alone gives
                // bmJoinable, but 32 followed by 64 stays bmEighthTriplets.
                const int32_t inBeat = d - BeatStart(b_);
                uint32_t &current = marks_.Beats[size_t(b_)];
                if (swing_ && current == bmFigureOpen)
                    current = bmUntouched;
                else if (swing_ && current != bmEighthTriplets && inBeat * 3 >= 2 * q_ && values_.OnEighthTripletGrid(inBeat))
                    current = bmJoinable;
                else
                    current = bmEighthTriplets;
            }
            marks_.Groups[size_t(g_)] = gmFigureRecorded;
        }
    } else {
        SixteenthMarks(d, counterTick);
    }
    // Set only after the branches, because they and SixteenthMarks still have to see
    // bwHalfTriplets.
    marks_.BarWord = bwTripletFigure;
    ClearBeatMark();
}

// Works per eighth of the beat, counting in sixteenth triplets. At 96 per quarter one is 16 ticks,
// so 24 gives 1.5 and j = 2, and 72 gives 4.5 and j = 4. j reaches 6 in a quarter beat and 9 in a
// dotted one, whose third eighth has bits of its own.
void TBeatAnalysis::SixteenthMarks(int32_t d, int32_t counterTick)
{
    uint32_t &beat = marks_.Beats[size_t(b_)];
    const bool dottedBeat = denominator_ == 8 && IsCompoundMeter(numerator_);
    const int32_t p = d % (dottedBeat ? q_ + q_ / 2 : q_);
    // p over a sixteenth triplet, halves to even.
    const int32_t j = int32_t(std::nearbyint(double(p) * 6.0 / q_));

    if (values_.OnSixteenthTripletGrid(counterTick)) {
        if (j == 1 || j == 2) {
            // j = 2 is also the second eighth triplet, so on an untouched beat it is no evidence
            // of sixteenth triplets.
            if (!(Has(beat, bmUntouched) && j == 2)) {
                if (Has(beat, bmUntouched | bmEighthTriplets | bmFigureOpen) && !Has(beat, bmSixteenthAtEighth1))
                    beat = bmTripletsAtEighth1;
                beat |= bmSixteenthTriplets;
            }
        } else {
            // The middle of the beat or its third eighth cannot be written in eighth triplets, so
            // the beat changes to sixteenth triplets.
            if (Has(beat, bmEighthTriplets) && (j == 3 || j == 6))
                beat = bmSixteenthTriplets | (j == 3 ? bmTripletsAtEighth1 : bmTripletsAtEighth3);
            if (j == 4 || j == 5) {
                if (!Has(beat, bmTripletsAtEighth2)) {
                    if (Has(beat, bmUntouched) && j == 5) {
                        beat = bmDottedFigure;
                    } else {
                        beat &= ~bmUntouched;
                        // The eighth triplets noted so far move to sixteenth triplets, which need
                        // the first eighth marked as well as the second.
                        if (Has(beat, bmEighthTriplets)) {
                            beat &= ~bmEighthTriplets;
                            beat |= bmSixteenthTriplets | bmTripletsAtEighth1;
                        }
                        if (!Has(beat, bmSixteenthAtEighth2))
                            beat |= bmSixteenthTriplets | bmTripletsAtEighth2;
                    }
                }
            } else if (j == 7 || j == 8) {
                if (!((Has(beat, bmUntouched) && j == 8) || Has(beat, bmTripletsAtEighth3))) {
                    beat &= ~bmUntouched;
                    if (!Has(beat, bmSixteenthAtEighth3))
                        beat |= bmSixteenthTriplets | bmTripletsAtEighth3;
                }
            } else if (Has(beat, bmUntouched | bmFigureOpen) && values_.RoundToGrid(d, 1, 2) == d) {
                beat = bmJoinable;
            }
        }
        marks_.Groups[size_t(g_)] = gmFigureRecorded;
        return;
    }

    // Off the sixteenth-triplet grid: plain sixteenths or finer.
    if (Has(marks_.BarWord, bwHalfTriplets)) {
        MarkGroupsBefore(g_);
        marks_.Groups[size_t(g_)] = gmFigureRecorded;
        MarkBeatRange(bmUntouched, bmDottedFigure);
        return;
    }
    // The order matters: all beats up to this one first become eighth triplets, then the current
    // beat alone loses that bit below. The earlier beats keep theirs.
    if (Has(marks_.Groups[size_t(g_)], gmQuarterTriplets))
        MarkBeatRange(bmEighthTriplets, bmEighthTriplets);
    uint32_t &current = marks_.Beats[size_t(b_)];
    if (!Has(current, bmSixteenthTriplets))
        current &= ~bmEighthTriplets;
    current |= bmDottedFigure;
    // A plain sixteenth clears the triplet bit of its own eighth only, so one beat can hold plain
    // and triplet eighths side by side.
    if (j <= 3)
        current = (current & ~(bmTripletsAtEighth1)) | bmSixteenthAtEighth1;
    else if (j <= 6)
        current = (current & ~(bmTripletsAtEighth2)) | bmSixteenthAtEighth2;
    else if (j <= 9)
        current = (current & ~(bmTripletsAtEighth3)) | bmSixteenthAtEighth3;
    current &= ~bmFigureOpen;
    marks_.Groups[size_t(g_)] = gmFigureRecorded;
}

// Uses the end of a note to correct marks made by NoteOn. start and length count only when onFound
// is true; start may be negative for a note begun in an earlier bar.
void TBeatAnalysis::NoteOff(int32_t w, bool onFound, int32_t start, int32_t length, int32_t nextOn)
{
    const int32_t eighth = q_ / 2;
    // An end on an eighth line belongs to the beat it closes: at 96 per quarter, 96 becomes 95 and
    // stays in beat 0.
    if (w > 0 && w % eighth == 0)
        --w;
    b_ = BeatIndex(w);
    g_ = GroupIndex(w);
    const int32_t quarterTriplet = 2 * q_ / 3;
    uint32_t &group = marks_.Groups[size_t(g_)];

    // On a drum staff the length is replaced by a half triplet, which is not below a quarter, so
    // this branch is not taken there.
    if (Has(marks_.BarWord, bwHalfTriplets) && onFound && (drum_ ? 4 * q_ / 3 : length) < q_) {
        const double f = QuarterTripletFraction(w);
        const auto toQuarter = [](uint32_t g) {
            return Has(g, gmHalfTripletBar) ? gmQuarterTriplets : gmFigureRecorded;
        };
        // An end late in a quarter triplet lowers the half triplets to quarter triplets: an end at
        // 48 becomes 47 and gives 159 / 192, about 0.83. An end at 32 gives about 0.59, and the
        // current group leaves the quarter triplets too.
        if (f >= 0.7 || f == 0) {
            for (int32_t i = 0; i <= g_; ++i)
                marks_.Groups[size_t(i)] = toQuarter(marks_.Groups[size_t(i)]);
        } else {
            for (int32_t i = 0; i < g_; ++i)
                marks_.Groups[size_t(i)] = toQuarter(marks_.Groups[size_t(i)]);
            group = gmFigureRecorded;
            MarkBeatRange(bmUntouched, bmEighthTriplets);
        }
        marks_.BarWord = bwTripletFigure;
    } else if (Has(group, gmQuarterTriplets)) {
        double f = -1;
        const int32_t inHalf = onFound ? ((start % (2 * q_)) + 2 * q_) % (2 * q_) : -1;
        // The second quarter triplet of its half note, within a tick of the exact place.
        const bool secondTriplet = onFound && std::abs(3 * int64_t(inHalf) - 2 * int64_t(q_)) < 3;
        const int32_t noteLength = drum_ ? quarterTriplet : length;
        if (secondTriplet) {
            f = QuarterTripletFraction(w);
            if (nextOn != NoNext) {
                // A next onset one quarter triplet after the start confirms the marks (64 to 128
                // gives 192 - 192 = 0). A nearer one, such as 96, sets 99, which drops the quarter
                // triplets below.
                const int64_t gap3 = 3 * (int64_t(nextOn) - start);
                if (std::abs(gap3 - 2 * int64_t(q_)) < 3)
                    f = 0;
                else if (gap3 < 2 * int64_t(q_))
                    f = 99;
            } else if (swing_ && QuarterTripletFraction(w) > 0.7) {
                marks_.Beats[size_t(b_)] = bmJoinable;
                group = gmFigureRecorded;
            }
        } else if (b_ > 0 && marks_.Beats[size_t(b_ - 1)] == bmUntouched && group == gmQuarterTriplets &&
                   3 * int64_t(noteLength) <= q_) {
            MarkBeatRange(bmUntouched, bmEighthTriplets);
            group = gmFigureRecorded;
            f = 0;
        }
        if (f == 99) {
            if (swing_)
                marks_.Beats[size_t(b_)] = bmJoinable;
            else
                MarkBeatRange(bmEighthTriplets, bmUntouched);
            marks_.Groups[size_t(g_)] = gmFigureRecorded;
        } else if (swing_ && f > 0.2 && f < 0.7) {
            marks_.Beats[size_t(b_)] = bmJoinable;
            marks_.Groups[size_t(g_)] = gmFigureRecorded;
        }
    } else if (onFound && Has(group, bmUntouched) && start > BeatStart(b_)) {
        // Nothing has marked the group yet, but this end does not suit quarter triplets. Recording
        // a figure keeps later onsets from choosing them.
        const double f = QuarterTripletFraction(w);
        if (f < 0.7 && f != 0) {
            group = gmFigureRecorded;
            marks_.BarWord = bwTripletFigure;
        }
    }
    ClearBeatMark();
}

// Called once after the last event, since it rewrites whole beat words.
void TBeatAnalysis::FinishBar()
{
    const int32_t last = LastEntry(bar_.BeatTable, 12);
    if (IsCompoundMeter(numerator_) && Has(marks_.Groups[0], gmQuarterTriplets)) {
        marks_.Groups.fill(gmFigureRecorded);
        for (int32_t b = 0; b <= last; ++b)
            marks_.Beats[size_t(b)] = bmEighthTriplets;
    }
    // Comes second so that beats set to eighth triplets just above are converted too when the
    // denominator is 8.
    if (denominator_ == 8)
        for (int32_t b = 0; b <= last; ++b)
            if (Has(marks_.Beats[size_t(b)], bmEighthTriplets))
                marks_.Beats[size_t(b)] = bmDottedFigure;
}

namespace {

// The last message of the key before the tick of counter i, any status (the
// part's FindPrevMsg from the tick before), walked back from the counter;
// its counter in index.
const TMidiMsg *MessageOfKeyBefore(const TMidiCounterColl &notes, int i, uint8_t key, int &index)
{
    // Steps back over counters sharing the tick, so a message at the same moment is not taken as
    // an earlier one.
    const int32_t tick = notes.Counter(i)->Tick;
    while (i > 0 && notes.Counter(i - 1)->Tick >= tick)
        --i;
    for (int b = i - 1; b >= 0; --b) {
        const TMidiCounter &counter = *notes.Counter(b);
        for (int m = 0; m < counter.Msgs.Count(); ++m)
            if (counter.Msgs.Msg(m)->Data1 == key) {
                // index is written only on a match. The caller has to check the status, as the
                // match need not be a note-on.
                index = b;
                return counter.Msgs.Msg(m);
            }
    }
    return nullptr;
}

// The first note-on after the tick of counter i (the part's FindNextMsg from
// the tick after), walked on from the counter, plus offset; NoNext without one.
int32_t NextNoteOnAfter(const TMidiCounterColl &notes, int i, int32_t offset)
{
    const int32_t tick = notes.Counter(i)->Tick;
    int32_t next = TBeatAnalysis::NoNext;
    notes.WalkForward(i + 1, notes.Count(), [&](int, const TMidiCounter &counter) {
        // Counters at the same tick are passed over, so the other notes of a chord are not the
        // next onset.
        if (counter.Tick <= tick)
            return true;
        for (int m = 0; m < counter.Msgs.Count(); ++m)
            if (counter.Msgs.Msg(m)->EffectiveStatus() == 0x90) {
                next = counter.Tick + offset;
                return false;
            }
        return true;
    });
    return next;
}

}  // namespace

// Feeds the bar's note events to the analysis in counter order, which its marks depend on, then
// finishes the bar. Without notes it returns early and the marks stay as they were.
void RunBeatPass(TBeatAnalysis &analysis, const TBeatPassInput &input)
{
    if (!input.Notes)
        return;
    const TMidiCounterColl &notes = *input.Notes;
    const TNoteValues &values = analysis.Values();
    const int32_t q = std::max<int32_t>(1, values.Ticks.PPQ);
    const int32_t sixteenth = std::max<int32_t>(1, q / 4);
    const int32_t length = input.BarEnd - input.BarStart;
    // Part ticks count from the part's start; this turns them into positions from the bar's start.
    const auto position = [&](int32_t partTick) { return partTick + input.PartStart - input.BarStart; };

    // The next note-on after counter i, found by walking on from it (the
    // note-ons of a chord ask once).
    int askedFor = -1;
    int32_t answer = TBeatAnalysis::NoNext;
    const auto nextOnAfterCounter = [&](int i) {
        if (askedFor == i)
            return answer;
        askedFor = i;
        return answer = NextNoteOnAfter(notes, i, input.PartStart - input.BarStart);
    };

    for (int i = notes.LowerBound(input.BarStart - input.PartStart); i < notes.Count(); ++i) {
        const TMidiCounter &counter = *notes.Counter(i);
        const int32_t at = position(counter.Tick);
        if (at >= length)
            break;
        // Off the triplet grid, the position goes to the nearest plain sixteenth: at 96 per
        // quarter, 20 becomes 24. In a bar of 384, 380 becomes 384 and is skipped.
        int32_t d = at;
        if (!values.OnSixteenthTripletGrid(d))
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
                analysis.NoteOn(d, counter.Tick, nextOnAfterCounter(i));
            } else if (status == 0x80) {
                int onIndex = -1;
                const TMidiMsg *on = MessageOfKeyBefore(notes, i, msg.Data1, onIndex);
                const bool found = on && on->EffectiveStatus() == 0x90;
                const int32_t onTick = on ? notes.Counter(onIndex)->Tick : 0;
                // A note-off is accepted or refused by its note-on when there is one, so both ends
                // of a note get the same answer.
                if (input.Accept && !input.Accept(found ? *on : msg))
                    continue;
                // The length comes from the unsnapped ticks, while the end is passed snapped.
                analysis.NoteOff(d, found, found ? position(onTick) : 0, found ? counter.Tick - onTick : 0,
                                 found ? NextNoteOnAfter(notes, onIndex, input.PartStart - input.BarStart)
                                       : TBeatAnalysis::NoNext);
            }
        }
    }
    analysis.FinishBar();
}
