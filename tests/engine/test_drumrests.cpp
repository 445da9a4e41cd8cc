// On a drum staff the hands' voice and the feet's voice each fill their
// bars with their own rests, each rest on its voice's side of the middle
// line: none is shared in the middle where both rest together.
#include "songfixture.h"

#include "engine/linedrawing.h"
#include "engine/scorepages.h"

#include "document/song.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "support/fixedmetrics.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>

// Lays out one-bar drum grooves at two resolutions, paints them and compares the drawing with the
// bar notes it came from. A walk over the notes of voices 1 and 2 records each item's voice and
// length, and a walk over the drawn rests looks that voice up to judge the rest's offset. The
// drawn rests are then counted against the rests in the bar notes, and each voice's lengths are
// added up to a whole bar.
TEST(DrumRests, EachVoiceFillsItsBarWithRestsOnItsSide)
{
    QTemporaryDir folder;
    LoadMidiMapIni(folder.filePath(MidiMapFileName).toStdString(), NoteMapLibrary);
    const struct {
        const char *Name;
        const char *Groove;
    } cases[] = {
        {"both voices rest on beat 3", "k42/k36 q, k42 q, r q, k42/k36 q"},
        {"both rest on beat 3, the hands in eighths", "k42/k36 e, k42 e, r q, k38 q, k36 q"},
        {"a swing ride over the pedal", "k51/k36 q, k51/k44 q3, k51 e3, k51/k36 q, k51/k44 q3, k51 e3"},
        {"the feet resting a half", "k42/k36 q, k42/k36 q, k42 q, k42 q"},
    };
    for (int32_t ppq : {96, 480}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Name);
            TSongFixture fixture =
                BuildSongFixture(std::string("time 4/4\ntrack 10 drum: ") + c.Groove + "\n", ppq);
            fixture.Song->EnsureScoreData();
            TScoreData *score = fixture.Song->GetScoreData(0);
            ASSERT_TRUE(score);
            TFixedMetricsRecording measure, canvas;
            TScorePages pages(*fixture.Song, *score, 96, measure);
            // Painting has to come before the lookup of the line's state, because the checks below
            // read the drawing kept in that state, not the operations on the canvas.
            pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
            const TPageLineObject &line = pages.Line(1, 0);
            const TLineState *state = FindLineState(line);
            ASSERT_TRUE(state && state->HasDrawing);
            const TLineDrawing &drawing = state->Drawing;
            // What each voice draws in the bar, by tick (a chord once), and
            // the voice of each item.
            std::map<int, std::map<int32_t, int32_t>> covered;
            std::map<const TNoteItem *, int> voiceOf;
            const TPageLineTrackObject &staff = *line.Staff(0);
            for (int voice = 1; voice <= 2; ++voice)
                for (const auto &bar : staff.BarNotes(voice))
                    for (int i = 0; bar && i < bar->Count(); ++i)
                        if (const TNoteItem &item = *bar->NoteItem(i); !item.HasFlag(nfNoHitTest) && item.Key != 0) {
                            // Notes of a chord share a tick, so the longest stands for them all.
                            // EndTick is the last tick inside an item: a quarter from tick 0 at 96
                            // ends at 95 and counts 95 + 1 - 0 = 96.
                            int32_t &length = covered[voice][item.Tick];
                            length = std::max(length, item.EndTick + 1 - item.Tick);
                            voiceOf[&item] = voice;
                        }
            int rests = 0;
            for (const TNoteDrawing &d : drawing.Drawings)
                if (const auto *rest = std::get_if<TRestDrawing>(&d)) {
                    ++rests;
                    // The item's address is the key, so the drawing must point at the same items
                    // that the walk above recorded.
                    const int voice = voiceOf[rest->Drawn.Item];
                    if (voice == 1)
                        EXPECT_LT(rest->Offset, 0) << "an upper rest at " << rest->Drawn.Item->Tick;
                    else
                        EXPECT_GT(rest->Offset, 0) << "a lower rest at " << rest->Drawn.Item->Tick;
                }
            // Every rest of the two voices is drawn.
            int items = 0;
            // Here a rest is an item with nfHidden set and nfNoHitTest clear; a bar slot may be
            // null and then adds nothing.
            for (int voice = 1; voice <= 2; ++voice)
                for (const auto &bar : staff.BarNotes(voice))
                    for (int i = 0; bar && i < bar->Count(); ++i)
                        items += bar->NoteItem(i)->HasFlag(nfHidden) && !bar->NoteItem(i)->HasFlag(nfNoHitTest);
            EXPECT_EQ(rests, items);
            // Notes and rests fill the bar in each voice.
            for (int voice = 1; voice <= 2; ++voice) {
                int32_t total = 0;
                for (const auto &[tick, length] : covered[voice])
                    total += length;
                // That is 384 ticks at 96 and 1920 at 480. In the swing groove a q3 and an e3 make
                // one quarter, 64 + 32 ticks at 96.
                EXPECT_EQ(total, 4 * ppq) << "voice " << voice;
            }
        }
    }
    // The library outlives this test, so it is emptied for tests that run later in the same
    // process.
    NoteMapLibrary.reset();
}
