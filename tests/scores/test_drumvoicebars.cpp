// A drum staff's two voices each add up to their bar, notes and rests, in
// every bar: a swing groove played in (the ride's long-short eighths over
// the hi-hat foot, the kick and the snare with gaps, a bar whose ride stops
// before the last beat, hits of odd lengths and a little early or late)
// and the public files' drum parts.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "midifiles/smfbuilder.h"
#include "notation/midimapini.h"
#include "support/fixedmetrics.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct TGrooveHit {
    uint32_t Tick, Length;
    uint8_t Key;
};

Bytes GrooveFile(const std::vector<TGrooveHit> &hits, uint16_t ppq)
{
    TrackBuilder conductor, drums;
    conductor.Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    drums.Text(0, 0x03, "Drums");
    std::vector<std::tuple<uint32_t, int, uint8_t>> events;   // tick, 1 for a note-on, key
    for (const TGrooveHit &h : hits) {
        events.emplace_back(h.Tick, 1, h.Key);
        events.emplace_back(h.Tick + h.Length, 0, h.Key);
    }
    std::sort(events.begin(), events.end());
    uint32_t at = 0;
    for (const auto &[tick, on, key] : events) {
        drums.Ev(tick - at, {uint8_t(on ? 0x99 : 0x89), key, uint8_t(on ? 90 : 0)});
        at = tick;
    }
    drums.End();
    return SmfBuilder().Header(1, 2, ppq).Track(conductor).Track(drums).bytes;
}

// Eight bars of a swing groove: ride (51) in long-short pairs, or on every
// beat with the skip note before 2 and 4, hi-hat foot (44) on 2 and 4, kick
// (36) and snare (38) now and then; every third bar the ride stops before
// beat 4. Onsets off by up to jitter ticks, lengths by up to three times it.
std::vector<TGrooveHit> SwingGroove(uint32_t q, int pattern, int jitter, uint32_t seed)
{
    std::vector<TGrooveHit> hits;
    auto random = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return range ? int((seed >> 16) % uint32_t(2 * range + 1)) - range : 0;
    };
    auto at = [&](uint32_t t) { return uint32_t(std::max(0, int(t) + random(jitter))); };
    auto lasting = [&](uint32_t l) { return uint32_t(std::max(1, int(l) + random(3 * jitter))); };
    const uint32_t late = q * 2 / 3;
    for (uint32_t bar = 0; bar < 8; ++bar) {
        const uint32_t S = bar * 4 * q;
        for (uint32_t beat = 0; beat < 4; ++beat) {
            if (bar % 3 == 1 && beat == 3)
                break;
            if (pattern == 0 || beat % 2 == 1 || pattern == 2)
                hits.push_back({at(S + beat * q), lasting(q * 2 / 5), 51});
            if (pattern == 0 || (pattern == 1 && beat % 2 == 1) || (pattern == 3 && beat != 2))
                hits.push_back({at(S + beat * q + late), lasting(q / 7), 51});
            if (pattern >= 2 && beat % 2 == 0)
                hits.push_back({at(S + beat * q), lasting(q / 3), 51});
        }
        hits.push_back({at(S + q), lasting(q / 3), 44});
        hits.push_back({at(S + 3 * q), lasting(q / 3), 44});
        hits.push_back({at(S), lasting(q / 2), 36});
        if (bar % 2)
            hits.push_back({at(S + 2 * q + late), lasting(q / 5), 36});
        if (bar % 4 >= 2)
            hits.push_back({at(S + q + late), lasting(q / 6), 38});
        if (bar % 4 == 3)
            hits.push_back({at(S + 3 * q + late), lasting(q / 4), 38});
    }
    return hits;
}

// Checks that each voice of every drum staff on the pages covers each bar
// of its line exactly, notes and rests (a chord counted once); the bars
// checked.
int ExpectDrumVoicesFillTheirBars(TScorePages &pages, const std::string &name)
{
    int checked = 0;
    for (int p = 1; p <= pages.PageCount(); ++p)
        for (int l = 0; l < pages.LineCount(p); ++l) {
            const TPageLineObject &line = pages.Line(p, l);
            for (int s = 0; s < line.StaffCount(); ++s) {
                const TPageLineTrackObject &staff = *line.Staff(s);
                if (!staff.PrintTrack || staff.PrintTrack->KeyType != 8)
                    continue;
                for (int voice = 1; voice <= 2; ++voice) {
                    const auto &bars = staff.BarNotes(voice);
                    for (size_t b = 0; b < bars.size() && int(b) < line.Bars->Count(); ++b) {
                        if (!bars[b])
                            continue;
                        ++checked;
                        std::map<int32_t, int32_t> covered;
                        std::string items;
                        for (int i = 0; i < bars[b]->Count(); ++i) {
                            const TNoteItem &item = *bars[b]->NoteItem(i);
                            items += " " + std::to_string(item.Key) + "@" + std::to_string(item.Tick) + "-" +
                                     std::to_string(item.EndTick);
                            if (item.HasFlag(nfNoHitTest) || item.Key == 0)
                                continue;
                            int32_t &length = covered[item.Tick];
                            length = std::max(length, item.EndTick + 1 - item.Tick);
                        }
                        int32_t total = 0, end = line.Bars->Bar(int(b))->StartTick;
                        for (const auto &[tick, length] : covered) {
                            EXPECT_EQ(tick, end) << "a gap or an overlap";
                            end = tick + length;
                            total += length;
                        }
                        EXPECT_EQ(total, line.Bars->Bar(int(b))->Length)
                            << name << " page " << p << " voice " << voice << " bar "
                            << line.Bars->Bar(int(b))->Ordinal << ":" << items;
                    }
                }
            }
        }
    return checked;
}

class DrumVoiceBars : public ::testing::Test {
protected:
    // Drum staves take their map from the program's note-map library.
    void SetUp() override { LoadMidiMapIni(folder_.filePath(MidiMapFileName).toStdString(), NoteMapLibrary); }
    void TearDown() override { NoteMapLibrary.reset(); }
    QTemporaryDir folder_;
};

}  // namespace

TEST_F(DrumVoiceBars, EachVoiceAddsUpToItsBarInAPlayedSwingGroove)
{
    for (uint16_t q : {96, 120, 480})
        for (int pattern = 0; pattern < 4; ++pattern)
            for (int jitter : {0, 3, 7}) {
                SCOPED_TRACE(std::to_string(q) + " pattern " + std::to_string(pattern) + " jitter " +
                             std::to_string(jitter));
                TTapeSong song("swing.mid");
                TSmfImportOptions options;
                TSmfImport reader(song, options, nullptr);
                ASSERT_TRUE(
                    reader.ImportMemory(GrooveFile(SwingGroove(q, pattern, jitter * q / 96, 7919u * q + pattern), q))
                        .Ok());
                song.EnsureScoreData();
                TScoreData *score = song.GetScoreData(0);
                ASSERT_TRUE(score);
                TFixedMetricsRecording measure;
                TScorePages pages(song, *score, 96, measure);
                EXPECT_GE(ExpectDrumVoicesFillTheirBars(pages, "swing"), 16);
            }
}

TEST_F(DrumVoiceBars, EachVoiceAddsUpToItsBarInThePublicFiles)
{
    for (const char *name : {"drum_groove.mid", "big_band.mid", "jazz_combo.mid", "popsong.kar"}) {
        const std::string path = std::string(SONAVIA_TEST_DATA) + "/" + name;
        TTapeSong song(path);
        TSmfImportOptions options;
        options.Read.KaraokeFile = path.ends_with(".kar");
        TSmfImport reader(song, options, nullptr);
        ASSERT_TRUE(reader.ImportFile(path).Ok()) << name;
        song.EnsureScoreData();
        TScoreData *score = song.GetScoreData(0);
        ASSERT_TRUE(score);
        TFixedMetricsRecording measure;
        TScorePages pages(song, *score, 96, measure);
        EXPECT_GE(ExpectDrumVoicesFillTheirBars(pages, name), 16) << name;
    }
}
