// The key a staff is spelt in counts the notes of the tracks that play its
// line, also where those are not printed: a change to such a track moves the
// key of a score laid out again as that of a score laid out anew, with the
// changed parts named or not.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "document/song.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace partnerkeys {

std::string SpeltOnFirstPage(TScorePages &pages)
{
    static const char *const Letters[] = {"C", "D", "E", "F", "G", "A", "B"};
    static const char *const Signs[] = {"", "#", "b", ""};
    std::string spelt;
    for (int l = 0; l < pages.LineCount(1); ++l)
        for (const auto &bar : pages.Line(1, l).Staff(0)->BarNotes(1))
            for (int i = 0; bar && i < bar->Count(); ++i) {
                const TNoteItem &item = *bar->NoteItem(i);
                if (item.HasFlag(nfHidden) || item.Key == 0)
                    continue;
                const int sign = item.Accidental == 0 ? 0 : (item.Accidental - 1) % 3 + 1;
                spelt += std::string(spelt.empty() ? "" : " ") + Letters[item.Step % 7] + Signs[sign];
            }
    return spelt;
}

// The line of track 2 (ten notes in four bars) doubled an octave lower with
// an eighth of its own after each of its notes: the doubling plays the line,
// and its own notes weigh in the key.
std::string Doubling(const char *own)
{
    const char *const line[] = {"C4", "D4", "E4", "A#3", "C4", "D4", "E4", "A#3"};
    std::string notes;
    for (const char *note : line)
        notes += std::string(note) + " e, " + own + " e, ";
    for (const char *note : {"C4", "E4"}) {
        notes += std::string(note) + " e";
        for (int i = 0; i < 7; ++i)
            notes += std::string(", ") + own + " e";
        notes += ", ";
    }
    notes.resize(notes.size() - 2);
    return notes;
}

// The doubling's own notes (off the line's onsets) a semitone lower.
void LowerOwnNotes(TTapeSong &song, int32_t track)
{
    TPart &part = *song.Track(track)->Parts->Part(0);
    const TPart &line = *song.Track(2)->Parts->Part(0);
    for (int c = 0; c < part.Notes->Count(); ++c) {
        TMidiCounter &counter = *part.Notes->Counter(c);
        const int at = line.Notes->LowerBound(part.PartStart + counter.Tick - line.PartStart);
        if (at < line.Notes->Count() && line.Notes->Counter(at)->Tick == part.PartStart + counter.Tick - line.PartStart)
            continue;
        for (int m = 0; m < counter.Msgs.Count(); ++m)
            --counter.Msgs.Msg(m)->Data1;
    }
}

TEST(PartnerKeys, UnprintedPartnersChangedMoveTheKeyAsALayoutAnewDoes)
{
    // Track 2's tune on the page; tracks 3 to 5 double it and are not printed.
    const std::string song = "time 4/4\ntrack 2: C5 q, D5 q, E5 q, A#4 q, C5 q, D5 q, E5 q, A#4 q, C5 w, E5 w\n"
                             "track 3: " + Doubling("F#3") + "\ntrack 4: " + Doubling("F#3") +
                             "\ntrack 5: " + Doubling("F#3") + "\n";
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "not named");
        TSongFixture fixture = BuildSongFixture(song, 96);
        TTapeSong &tape = *fixture.Song;
        for (int32_t t : {3, 4, 5})
            tape.Track(t)->ShowInMainScore = false;
        tape.EnsureScoreData();
        TScoreData &score = *tape.GetScoreData(0);
        TFixedMetricsRecording measure;
        TScorePages pages(tape, score, 96, measure, nullptr, TScorePages::TFill::FirstPageFirst);
        pages.LayOutMore(1000);
        const std::string before = SpeltOnFirstPage(pages);
        ASSERT_EQ(before, "C D E A# C D E A# C E");
        for (int32_t t : {3, 4, 5})
            LowerOwnNotes(tape, t);
        if (named)
            pages.SetChangedParts({{3, 0, 1, 4}, {4, 0, 1, 4}, {5, 0, 1, 4}});
        pages.Relayout(1, 4);
        TScorePages fresh(tape, score, 96, measure);
        EXPECT_NE(SpeltOnFirstPage(fresh), before);
        EXPECT_EQ(SpeltOnFirstPage(pages), SpeltOnFirstPage(fresh));
        EXPECT_EQ(pages.Summary(), fresh.Summary());
    }
}

}  // namespace partnerkeys
