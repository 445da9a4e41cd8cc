#pragma once
// Accompaniment fixtures: an own style of five instruments with patterns
// of every section, bar rule and chord rhythm (saved with the style file
// writer and read back), band songs made with the band edits, and a dump of
// what a generation leaves in a song. Pattern velocities name the pattern:
// drums 40 + 20 x section + detail, harmony the section code + 60 (and the
// rhythm class in the controller value), so a dump shows every choice.
#include "document/song.h"
#include "editing/bandbars.h"
#include "song/document/banddata.h"
#include "song/document/part.h"
#include "song/partkinds.h"
#include "song/events/textcolls.h"
#include "styles/model/bandgenerator.h"
#include "styles/model/stylefiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bandfixture {

inline const TChordRhythmTexts Rhythms = {"whole-", "half-", "beat-", "on-", "held-"};

// Generator flag bits of pattern notes.
inline constexpr uint16_t ChordNote = 1u << 10;
inline constexpr uint16_t NextChord = 1u << 11;
inline constexpr uint16_t KeepKey = 1u << 13;

struct PatternNote {
    int32_t Tick = 0;
    uint8_t Key = 60;
    int32_t Length = 48;
    uint16_t Flags = 0;
    uint8_t Velocity = 100;
};

inline TPattern &AddPattern(TStyleInstr &instrument, uint8_t section, uint8_t detail, uint8_t priority,
                            const std::vector<PatternNote> &notes)
{
    auto pattern = std::make_unique<TPattern>(instrument.GeneratorType == 1 ? 1 : 2, section, detail, 0, priority,
                                              Rhythms);
    for (const PatternNote &note : notes) {
        pattern->Notes.AddMsg(note.Tick, 0x90, note.Key, note.Velocity, note.Flags, nullptr);
        pattern->Notes.AddMsg(note.Tick + note.Length, 0x80, note.Key, 0, 0, nullptr);
    }
    instrument.Patterns.push_back(std::move(pattern));
    return *instrument.Patterns.back();
}

// Beats a chord rhythm class covers in 4/4.
inline int32_t RhythmBeats(int rhythm)
{
    return rhythm % 3 == 0 ? 4 : rhythm % 3 == 1 ? 2 : 1;
}

// The fixture style in memory: drums, bass, piano (split voice), a
// single-note and a second chord instrument, all active.
inline std::unique_ptr<TStyleObject> FixtureStyleInMemory(uint8_t timeCode = 4)
{
    auto style = std::make_unique<TStyleObject>("Fixture", timeCode, uint8_t(1), Rhythms);
    TStyleInstr &drums = *style->Instruments[0];
    drums.Patterns.clear();
    for (uint8_t section = 0; section <= 2; ++section)
        for (uint8_t detail : {0, 1, 2, 3, 4, 6, 7, 10, 11}) {
            const uint8_t velocity = uint8_t(40 + 20 * section + detail);
            AddPattern(drums, section, detail, 10,
                       {{0, 36, 24, 0, velocity}, {96, 42, 24, 0, velocity}, {192, 38, 24, 0, velocity},
                        {288, 42, 24, 0, velocity}})
                .Controllers.AddMsg(0, 0xB0, 10, 64, 0, nullptr);
        }
    style->Instruments[3]->GeneratorType = 3;
    for (size_t i = 1; i < 5; ++i) {
        TStyleInstr &instrument = *style->Instruments[i];
        instrument.Active = true;
        instrument.Patterns.clear();
        for (uint8_t section = 0; section < 50; ++section) {
            if (section % 20 > 9)
                continue;
            for (uint8_t rhythm = 0; rhythm < 6; ++rhythm) {
                // A one-bar pattern: the rhythm's chord length repeated through the bar.
                const int32_t length = RhythmBeats(rhythm) * 96;
                const uint8_t velocity = uint8_t(60 + section);
                std::vector<PatternNote> notes;
                for (int32_t at = 0; at < 384; at += length) {
                    if (instrument.GeneratorType == 2) {
                        notes.push_back({at, 36, length / 2 - 6, 0, velocity});
                        notes.push_back({at + length / 2, 43, length / 2 - 6, 0, velocity});
                    } else if (instrument.GeneratorType == 3) {
                        notes.push_back({at, 64, length / 2 - 12, 0, velocity});
                        notes.push_back({at + length / 2, 67, 24, KeepKey, velocity});
                    } else {
                        notes.push_back({at, 60, length - 12, ChordNote, velocity});
                    }
                }
                AddPattern(instrument, section, rhythm, 10, notes)
                    .Controllers.AddMsg(0, 0xB0, 11, uint8_t(100 + rhythm), 0, nullptr);
            }
        }
    }
    return style;
}

// The fixture style saved with the style file writer and read back (once
// per time code; each call gives a copy).
inline std::unique_ptr<TStyleObject> FixtureStyle(uint8_t timeCode = 4)
{
    static std::map<uint8_t, std::unique_ptr<TStyleObject>> read;
    std::unique_ptr<TStyleObject> &style = read[timeCode];
    if (!style) {
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString() + "/fixture.sty";
        auto written = FixtureStyleInMemory(timeCode);
        SaveStyleFile(path, *written);
        EXPECT_TRUE(LoadStyleFile(path, style, Rhythms));
    }
    return TStyleObject::CreateCopy(*style);
}

// One band bar: marks by letter (I intro, S section start, [ repeat begin,
// 1 first ending, C coda; ] repeat end, A al coda, F end) and four chords.
struct BandBarSpec {
    std::string Marks;
    std::array<std::string, 4> Chords{};
};

// A band song of the bars, made with the band edits; the first bar's
// section start is taken off when its marks hold neither I nor S (as a
// band-song file may leave it).
inline void MakeBandSong(TTapeSong &song, const std::vector<BandBarSpec> &bars, uint8_t meter = 0)
{
    song.BandSong = std::make_unique<TBandSong>(meter);
    const int32_t surplus = song.BandSong->BarCount() - int32_t(bars.size());
    if (surplus > 0)
        DoBandBarsInsertDelete(song, 2, int32_t(bars.size()) + 1, surplus);
    else if (surplus < 0)
        DoBandBarsInsertDelete(song, 1, song.BandSong->BarCount() + 1, -surplus);
    for (size_t i = 0; i < bars.size(); ++i) {
        const int32_t index = int32_t(i);
        for (char mark : bars[i].Marks) {
            switch (mark) {
            case 'I': DoBandBarFlag(song, 1, index, 0); break;
            case '[': DoBandBarFlag(song, 1, index, 1); break;
            case 'S': DoBandBarFlag(song, 1, index, 2); break;
            case '1': DoBandBarFlag(song, 1, index, 3); break;
            case 'C': DoBandBarFlag(song, 1, index, 4); break;
            case 'F': DoBandBarFlag2(song, 1, index, 0); break;
            case ']': DoBandBarFlag2(song, 1, index, 1); break;
            case 'A': DoBandBarFlag2(song, 1, index, 2); break;
            default: ADD_FAILURE() << "unknown band mark " << mark;
            }
        }
        for (int32_t slot = 0; slot < 4; ++slot)
            if (!bars[i].Chords[size_t(slot)].empty())
                DoBandChordEdit(song, index, slot + 1, bars[i].Chords[size_t(slot)], TChordData::DefaultFlags);
    }
    if (!bars.empty() && bars[0].Marks.find_first_of("IS") == std::string::npos)
        song.BandSong->Bar(0)->StartMarks &= uint8_t(~(TBandBar::bmIntro | TBandBar::bmPartStart));
}

// What a generation leaves: the record track and the accompaniment tracks of
// the instruments with their parts and events, the chord list, the band
// structure, the section numbers and marks of the band bars, the loop range
// and the beat style.
inline std::string GenerationDump(const TTapeSong &song, int instruments)
{
    std::string dump;
    auto line = [&dump](const std::string &text) { dump += text + "\n"; };
    for (int t = 1; t < FirstAccompanimentTrack + instruments; ++t) {
        const TTrackHeader &track = *song.Track(t);
        line("track " + std::to_string(t) + " '" + track.TrackName + "' type " + std::to_string(track.TrackType) +
             " keytype " + std::to_string(track.KeyTyp) + " condition " + std::to_string(track.Condition) +
             " channel " + std::to_string(track.MidiChannel));
        for (int p = 0; p < track.Parts->Count(); ++p) {
            const TPart &part = *track.Parts->Part(p);
            line("  part '" + part.PartName + "' " + std::to_string(part.PartStart) + ".." +
                 std::to_string(part.PartEnd) + " bars " + std::to_string(part.StartTaktNr) + "+" +
                 std::to_string(part.TaktNum) + " kind " + std::to_string(part.GridByte));
            for (const TMidiCounter *counter : *part.Notes) {
                std::string events = "    " + std::to_string(counter->Tick);
                for (int m = 0; m < counter->Msgs.Count(); ++m) {
                    const TMidiMsg &msg = *counter->Msgs.Msg(m);
                    events += msg.EffectiveStatus() == 0x90 ? " +" : " -";
                    events += std::to_string(msg.Data1);
                    if (msg.EffectiveStatus() == 0x90)
                        events += "/" + std::to_string(msg.Data2);
                }
                line(events);
            }
            for (const TMidiCounter *counter : *part.Ctrls) {
                std::string events = "    ctrl " + std::to_string(counter->Tick);
                for (int m = 0; m < counter->Msgs.Count(); ++m)
                    events += " " + std::to_string(counter->Msgs.Msg(m)->Data1) + "=" +
                              std::to_string(counter->Msgs.Msg(m)->Data2);
                line(events);
            }
        }
    }
    std::string chords = "chords";
    for (const TStrCounter *entry : song.ChordList)
        chords += " " + std::to_string(entry->Tick) + ":" + entry->Text;
    line(chords);
    std::string structure = "structure";
    for (int i = 0; i < song.BandStruct.Count(); ++i)
        structure += " " + std::to_string(song.BandStruct.Item(i).Tick) + ":" +
                     std::to_string(song.BandStruct.Item(i).BandBarNr);
    line(structure);
    if (song.BandSong) {
        std::string sections = "band bars";
        for (int i = 0; i < song.BandSong->BarCount(); ++i)
            sections += " " + std::to_string(song.BandSong->Bar(i)->Reserved) + "/" +
                        std::to_string(song.BandSong->Bar(i)->StartMarks);
        line(sections);
    }
    line("loop " + std::to_string(song.PlayBlock.LoopStart) + ".." + std::to_string(song.PlayBlock.LoopEnd) +
         " count " + std::to_string(song.PlayBlock.LoopCount) + " beat style " + std::to_string(song.BeatStyle));
    return dump;
}

// The parts of a track as "name bars kind" entries.
inline std::vector<std::string> PartLayout(const TTapeSong &song, int track)
{
    std::vector<std::string> layout;
    const TTrackHeader &header = *song.Track(track);
    for (int p = 0; p < header.Parts->Count(); ++p) {
        const TPart &part = *header.Parts->Part(p);
        layout.push_back(part.PartName + " " + std::to_string(part.StartTaktNr) + "+" +
                         std::to_string(part.TaktNum) + " " + std::to_string(part.GridByte));
    }
    return layout;
}

// One part of a song generated alone: the song gives the time map, the
// chord list, band structure and band song are set up by the case.
class PartRun {
public:
    explicit PartRun(int32_t ppq = 96, int numerator = 4)
    {
        int lost = 0;
        if (ppq != 96)
            song.ChangeResolution(ppq, lost);
        if (numerator != 4)
            song.TaktArtList.ResetFrom(0, numerator, 4);
    }
    TPart &NewPart(int32_t firstBar, int32_t bars, uint8_t kind)
    {
        const int32_t start = song.TaktArtList.BarToTick(firstBar + 1);
        part = std::make_unique<TPart>("p", start, song.TaktArtList.BarToTick(firstBar + bars + 1) - 1, NormalPart, 1,
                                       bars, firstBar);
        part->GridByte = kind;
        return *part;
    }
    void Drums(const TStyleObject &style, int instrument = 0)
    {
        TGenSource source{song.TaktArtList, chords, structure, band.get(), song.ppQTickerRes, random};
        GenerateDrumPart(source, style, *part, part->StartTaktNr, part->StartTaktNr + part->TaktNum, true, instrument,
                         GeneratorKindOf(part->GridByte));
    }
    void Harmony(const TStyleObject &style, int instrument)
    {
        TGenSource source{song.TaktArtList, chords, structure, band.get(), song.ppQTickerRes, random};
        TGenInfo info = CreateGenInfo(*style.Instruments[size_t(instrument)]);
        GenerateHarmonyPart(source, style, *part, info, part->StartTaktNr, part->StartTaktNr + part->TaktNum,
                            instrument, GeneratorKindOf(part->GridByte));
    }
    // "tick key/velocity" of every note-on, with the note's length.
    std::vector<std::string> Notes() const
    {
        std::vector<std::string> notes;
        for (const TMidiCounter *counter : *part->Notes)
            for (int i = 0; i < counter->Msgs.Count(); ++i) {
                const TMidiMsg &msg = *counter->Msgs.Msg(i);
                if (msg.EffectiveStatus() != 0x90)
                    continue;
                const TMidiMsg *off = nullptr;
                int32_t offTick = 0;
                part->Notes->FindNextMsg(0x80, msg.Data1, counter->Tick + 1, off, offTick);
                notes.push_back(std::to_string(counter->Tick) + " " + std::to_string(msg.Data1) + "/" +
                                std::to_string(msg.Data2) + " len " + std::to_string(offTick - counter->Tick));
            }
        return notes;
    }
    // The velocities of the note-ons at each tick, in tick order.
    std::vector<int> Velocities() const
    {
        std::vector<int> velocities;
        for (const TMidiCounter *counter : *part->Notes)
            for (int i = 0; i < counter->Msgs.Count(); ++i)
                if (counter->Msgs.Msg(i)->EffectiveStatus() == 0x90) {
                    velocities.push_back(counter->Msgs.Msg(i)->Data2);
                    break;
                }
        return velocities;
    }

    TTapeSong song{"part"};
    TStrCounterColl chords;
    TBandStructCollection structure;
    std::unique_ptr<TBandSong> band;
    TGenRandom random{5};
    std::unique_ptr<TPart> part;
};

} // namespace bandfixture
