// The file patterns behind lost and invented notes, each a small fixture
// under data/ with the listing an independent decoder gives of it
// (FILE.notes, written by tools/smflist.py from the bytes alone); the round
// trips MIDI - song - text - song and song - MIDI - song on those fixtures
// and on the real files of the score tests; and the writer's cases that
// leave an event out, each written file read back by our reader and listed
// by the independent decoder.
//
// SONAVIA_UPDATE_GOLDEN=1 writes the fixture files (and the files the
// writer cases give); then run
//     python3 tests/midifiles/tools/smflist.py --write tests/midifiles/data/pattern-*.mid
//         tests/midifiles/data/written-*.mid
// to list them again.
#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/midifiles/smfreader.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "foundation/filetypes.h"
#include "midifiles/smfbuilder.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

namespace smfpatterns {

std::string DataPath(const std::string &name) { return std::string(SONAVIA_TEST_DATA) + "/" + name; }

Bytes FileBytes(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

void WriteFileBytes(const std::string &path, const Bytes &bytes)
{
    QSaveFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    ASSERT_TRUE(file.commit());
}

// Under SONAVIA_UPDATE_GOLDEN the file is written; otherwise it must hold
// the bytes (its listing was made from them).
void ExpectFixtureFile(const std::string &name, const Bytes &bytes)
{
    if (UpdatingGoldenFiles()) {
        WriteFileBytes(DataPath(name), bytes);
        return;
    }
    EXPECT_EQ(FileBytes(DataPath(name)), bytes) << name << ": SONAVIA_UPDATE_GOLDEN=1 writes it again, then list it";
}

// ---- The listing and the song's notes ----

struct Note {
    int group;   // format 1: the song track of the chunk's channel (TrackOfChannel); otherwise the channel (1-16)
    int key;
    int32_t start, end;   // end -1: still sounding at the end
    int velocity, offVelocity;
    auto Tie() const { return std::tie(group, start, key, end, velocity, offVelocity); }
    bool operator==(const Note &o) const { return Tie() == o.Tie(); }
    bool operator<(const Note &o) const { return Tie() < o.Tie(); }
};

struct Meta {
    int32_t tick;
    int type;
    std::string hex;
    bool operator==(const Meta &o) const { return std::tie(tick, type, hex) == std::tie(o.tick, o.type, o.hex); }
};

struct Listing {
    int format = 0;
    std::vector<Note> notes;
    std::vector<Meta> metas;
};

std::string Hex(const std::vector<uint8_t> &data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out.empty() ? "-" : out;
}

// Format 1: each chunk takes the next song track (from track 2 on), and each
// further channel of a chunk a track of its own after it, in the order the
// channels' first notes come. The group (chunk x 16 + channel - 1) becomes
// that track less one, as SongNotes groups a format 1 song.
void TrackOfChannel(std::vector<Note> &notes)
{
    std::map<int, std::vector<std::pair<int32_t, int>>> channelsOfChunk;   // (first start, group)
    for (const Note &n : notes) {
        auto &channels = channelsOfChunk[n.group / 16];
        auto it = std::find_if(channels.begin(), channels.end(), [&](const auto &c) { return c.second == n.group; });
        if (it == channels.end())
            channels.emplace_back(n.start, n.group);
        else
            it->first = std::min(it->first, n.start);
    }
    std::map<int, int> trackOf;
    int extra = 0;
    for (auto &[chunk, channels] : channelsOfChunk) {
        std::stable_sort(channels.begin(), channels.end());
        for (size_t i = 0; i < channels.size(); ++i)
            trackOf[channels[i].second] = chunk + 1 + extra + int(i);
        extra += int(channels.size()) - 1;
    }
    for (Note &n : notes)
        n.group = trackOf[n.group] - 1;
}

// FILE.notes as tools/smflist.py writes it.
Listing ReadListing(const std::string &path)
{
    Listing listing;
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path << " is missing: list the fixture with tools/smflist.py";
    std::istringstream in(file.readAll().toStdString());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "#") {
            std::string word;
            words >> word >> listing.format;
        } else if (kind == "note") {
            Note n{};
            int track = 0, channel = 0;
            std::string end, off;
            words >> track >> channel >> n.key >> n.start >> end >> n.velocity >> off;
            n.group = listing.format == 1 ? track * 16 + channel - 1 : channel;
            n.end = end == "open" ? -1 : std::stoi(end);
            n.offVelocity = off == "-" ? 0 : std::stoi(off);
            listing.notes.push_back(n);
        } else if (kind == "meta") {
            Meta m{};
            int track = 0;
            std::string type;
            words >> track >> m.tick >> type >> m.hex;
            m.type = std::stoi(type, nullptr, 16);
            listing.metas.push_back(m);
        }
    }
    if (listing.format == 1)
        TrackOfChannel(listing.notes);
    return listing;
}

// The notes of the song, each note-on with the next note-off of its key in
// list order, at song ticks; grouped as the listing groups them.
std::vector<Note> SongNotes(const TTapeSong &song, int format)
{
    std::vector<Note> notes;
    for (int t = 2; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        for (int p = 0; p < track.Parts->Count(); ++p) {
            const TPart &part = *track.Parts->Part(p);
            std::array<int, 128> open;
            open.fill(-1);
            for (const TMidiCounter *c : *part.Notes)
                for (int j = 0; j < c->Msgs.Count(); ++j) {
                    const TMidiMsg &m = *c->Msgs.Msg(j);
                    const int32_t tick = c->Tick + part.PartStart;
                    if (m.EffectiveStatus() == 0x90) {
                        open[m.Data1] = int(notes.size());
                        notes.push_back({format == 1 ? t - 1 : track.MidiChannel + 1, m.Data1, tick, -1, m.Data2, 0});
                    } else if (open[m.Data1] >= 0) {
                        notes[size_t(open[m.Data1])].end = tick;
                        notes[size_t(open[m.Data1])].offVelocity = m.Data2;
                        open[m.Data1] = -1;
                    }
                }
        }
    }
    std::stable_sort(notes.begin(), notes.end());
    return notes;
}

// The listing's notes as the song holds them (the import's rules for what
// the song cannot hold): per group and key, a note struck again while it
// sounds ends at the new note-on (with off velocity 0), two note-ons at one
// tick make one note to the later end, and a note ending where it begins
// lasts one tick.
std::vector<Note> AsTheSongHoldsThem(std::vector<Note> notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) {
        return std::tie(a.group, a.key, a.start) < std::tie(b.group, b.key, b.start);
    });
    std::vector<Note> held;
    for (const Note &n : notes) {
        Note *last = held.empty() || held.back().group != n.group || held.back().key != n.key ? nullptr : &held.back();
        if (last && last->start == n.start) {
            if (last->end >= 0 && (n.end < 0 || n.end > last->end)) {
                last->end = n.end;
                last->offVelocity = n.offVelocity;
            }
            continue;
        }
        if (last && (last->end < 0 || last->end > n.start)) {
            last->end = n.start;
            last->offVelocity = 0;
        }
        held.push_back(n);
    }
    for (Note &n : held)
        if (n.end == n.start)
            ++n.end;
    std::stable_sort(held.begin(), held.end());
    return held;
}

std::string Text(const std::vector<Note> &notes)
{
    std::string out;
    for (const Note &n : notes)
        out += std::to_string(n.group) + " key " + std::to_string(n.key) + " " + std::to_string(n.start) + "-" +
               (n.end < 0 ? std::string("open") : std::to_string(n.end)) + " v" + std::to_string(n.velocity) + "/" +
               std::to_string(n.offVelocity) + "\n";
    return out;
}

// The meta events the song keeps as entries (texts, names, markers, cues,
// sequencer-specific data), in the order of the song's list.
std::vector<Meta> SongMetas(const TTapeSong &song)
{
    std::vector<Meta> metas;
    for (const TMetaStrCounter *m : song.MetaEvents)
        metas.push_back({m->Tick, m->MetaType, Hex(m->Data)});
    return metas;
}

std::vector<Meta> KeptMetas(const std::vector<Meta> &metas)
{
    std::vector<Meta> kept;
    for (const Meta &m : metas)
        if (m.type == 0x02 || m.type == 0x03 || m.type == 0x04 || m.type == 0x06 || m.type == 0x07)
            kept.push_back(m);
    return kept;
}

std::unique_ptr<TTapeSong> ReadSong(const Bytes &bytes, TSmfReadResult *result = nullptr)
{
    auto song = std::make_unique<TTapeSong>("pattern.mid");
    TSmfReader reader(*song, {});
    const TSmfReadResult r = reader.ReadMemory(bytes);
    EXPECT_TRUE(r.Ok());
    if (result)
        *result = r;
    return song;
}

// ---- The patterns ----

struct Pattern {
    std::string name;
    Bytes bytes;
    TSmfIssue issue;   // a message the reading gives; NotFound: no message
};

TrackBuilder &Scale(TrackBuilder &t, uint8_t status = 0x90)
{
    for (uint8_t key : {60, 62, 64, 65, 67, 69, 71, 72})
        t.Ev(0, {status, key, 90}).Ev(48, {status, key, 0});
    return t;
}

Bytes Format0(TrackBuilder t) { return SmfBuilder().Header(0, 1, 96).Track(t.End(96)).bytes; }

std::vector<Pattern> Patterns()
{
    std::vector<Pattern> p;
    {   // Three Cs, each ended at the next one's start, by note-offs and by velocity 0.
        TrackBuilder t;
        t.Ev(0, {0x90, 60, 90}).Ev(96, {0x80, 60, 64}).Ev(0, {0x90, 60, 91}).Ev(96, {0x80, 60, 64})
            .Ev(0, {0x90, 60, 92}).Ev(96, {0x80, 60, 64})
            .Ev(0, {0x90, 64, 80}).Ev(96, {64, 0}).Ev(0, {64, 81}).Ev(96, {64, 0});
        p.push_back({"pattern-restruck-same-tick.mid", Format0(t), TSmfIssue::NotFound});
    }
    {
        TrackBuilder t;
        t.Ev(0, {0x90, 60, 90}).Ev(95, {0x80, 60, 0}).Ev(1, {0x90, 60, 91}).Ev(95, {0x80, 60, 0})
            .Ev(1, {0x90, 60, 92}).Ev(96, {0x80, 60, 0});
        p.push_back({"pattern-restruck-one-tick-apart.mid", Format0(t), TSmfIssue::NotFound});
    }
    {   // A note-off before its note-on at one tick: a stray one at the start,
        // then the next note's note-on before the last note's note-off.
        TrackBuilder t;
        t.Ev(0, {0x80, 60, 0}).Ev(0, {0x90, 60, 90}).Ev(96, {0x90, 60, 91}).Ev(0, {0x80, 60, 0})
            .Ev(96, {0x80, 60, 0});
        p.push_back({"pattern-noteoff-before-noteon.mid", Format0(t), TSmfIssue::NotesAdjusted});
    }
    {   // One key struck again while it sounds, and twice at one tick.
        TrackBuilder t;
        t.Ev(0, {0x90, 60, 90}).Ev(48, {0x90, 60, 91}).Ev(48, {0x80, 60, 0}).Ev(48, {0x80, 60, 1})
            .Ev(0, {0x90, 62, 92}).Ev(0, {0x90, 62, 93}).Ev(48, {0x80, 62, 0}).Ev(48, {0x80, 62, 2});
        p.push_back({"pattern-overlap-one-channel.mid", Format0(t), TSmfIssue::NotesAdjusted});
    }
    {   // The same key on two channels: one track per channel, in format 1
        // too, where the chunk's second channel gets a track of its own.
        TrackBuilder t;
        t.Ev(0, {0x90, 60, 90}).Ev(48, {0x91, 60, 91}).Ev(48, {0x80, 60, 0}).Ev(48, {0x81, 60, 1});
        p.push_back({"pattern-overlap-two-channels.mid", Format0(t), TSmfIssue::NotFound});
        p.push_back({"pattern-overlap-two-channels-format1.mid", SmfBuilder().Header(1, 1, 96).Track(t).bytes,
                     TSmfIssue::ChannelsSplit});
    }
    {   // Bytes that cannot start an event before, inside and after a scale.
        const auto illegal = [](TrackBuilder &t) {
            t.Ev(0, {0xF1, 0x12}).Ev(0, {0xF2, 0x01, 0x02}).Ev(0, {0xF3, 0x05}).Ev(0, {0xF4}).Ev(0, {0xF5});
        };
        TrackBuilder start, middle, end;
        illegal(start);
        Scale(start);
        Scale(middle);
        middle.data.resize(middle.data.size() / 2);
        illegal(middle);
        TrackBuilder rest;
        Scale(rest);
        middle.Raw(Bytes(rest.data.begin() + long(rest.data.size() / 2), rest.data.end()));
        Scale(end);
        illegal(end);
        p.push_back({"pattern-illegal-bytes-start.mid", Format0(start), TSmfIssue::IllegalByte});
        p.push_back({"pattern-illegal-bytes-middle.mid", Format0(middle), TSmfIssue::IllegalByte});
        p.push_back({"pattern-illegal-bytes-end.mid", Format0(end), TSmfIssue::IllegalByte});
    }
    {   // Running status goes on after a meta event and, as players read it,
        // after a system exclusive message.
        TrackBuilder meta, sysex;
        meta.Ev(0, {0x90, 60, 90}).Text(48, 0x06, "Verse").Ev(0, {62, 91}).Text(48, 0x01, "x").Ev(0, {60, 0})
            .Ev(48, {62, 0});
        sysex.Ev(0, {0x90, 60, 90}).Sysex(48, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).Ev(0, {62, 91}).Ev(0, {0x90, 64, 92})
            .Ev(48, {60, 0}).Ev(0, {64, 0}).Ev(0, {62, 0});
        p.push_back({"pattern-running-status-after-meta.mid", Format0(meta), TSmfIssue::NotFound});
        p.push_back({"pattern-running-status-after-sysex.mid", Format0(sysex), TSmfIssue::RunningStatusAfterSysex});
    }
    return p;
}

bool Has(const TSmfReadResult &result, TSmfIssue issue)
{
    return std::any_of(result.Messages.begin(), result.Messages.end(),
                       [&](const TSmfMessage &m) { return m.Issue == issue; });
}

TEST(SmfPatterns, EachPatternImportsTheNotesTheIndependentListingGives)
{
    for (const Pattern &p : Patterns()) {
        SCOPED_TRACE(p.name);
        ExpectFixtureFile(p.name, p.bytes);
        const Listing listing = ReadListing(DataPath(p.name + ".notes"));
        TSmfReadResult result;
        const auto song = ReadSong(p.bytes, &result);
        EXPECT_EQ(Text(SongNotes(*song, listing.format)), Text(AsTheSongHoldsThem(listing.notes)));
        EXPECT_EQ(SongMetas(*song), KeptMetas(listing.metas));
        std::string messages;
        for (const TSmfMessage &m : result.Messages)
            messages += m.Text + "\n";
        if (p.issue == TSmfIssue::NotFound)
            EXPECT_TRUE(result.Messages.empty()) << messages;
        else
            EXPECT_TRUE(Has(result, p.issue)) << messages;
    }
}

// ---- Round trips ----

std::vector<std::string> SongText(TTapeSong &song)
{
    std::vector<std::string> lines;
    WriteText(song, lines);
    return lines;
}

struct RoundTripFile {
    std::string name;
    Bytes bytes;
};

std::vector<RoundTripFile> RoundTripFiles()
{
    std::vector<RoundTripFile> files;
    for (const Pattern &p : Patterns())
        files.push_back({p.name, p.bytes});
    const std::string scores = std::string(SONAVIA_TEST_DATA) + "/../../scores/data/";
    for (const char *name : {"bach_846.mid", "chamber_septet.mid", "clair_de_lune.mid", "concerto_for_orchestra_1.mid",
                             "popsong.kar"})
        files.push_back({name, FileBytes(scores + name)});
    return files;
}

std::unique_ptr<TTapeSong> Import(const RoundTripFile &file)
{
    auto song = std::make_unique<TTapeSong>(file.name);
    TSmfImportOptions options;
    options.Read.KaraokeFile = FileTypeOfName(file.name) == ftKaraoke;
    TSmfImport import(*song, options, nullptr);
    EXPECT_TRUE(import.ImportMemory(file.bytes).Ok());
    return song;
}

TEST(SmfRoundTrips, MidiToSongToTextToSongGivesTheSameText)
{
    for (const RoundTripFile &file : RoundTripFiles()) {
        SCOPED_TRACE(file.name);
        ASSERT_FALSE(file.bytes.empty());
        const auto song = Import(file);
        const std::vector<std::string> first = SongText(*song);
        TTapeSong again(file.name);
        ReadSongTextLines(again, first, file.name);
        const std::vector<std::string> second = SongText(again);
        if (first.size() != second.size()) {
            std::string a, b;
            for (auto &l : first) a += l + "\n";
            for (auto &l : second) b += l + "\n";
            ASSERT_EQ(a, b);
        }
        for (size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(first[i], second[i]) << "line " << i + 1;
    }
}

// Per exported track (in order): channel and notes (key, tick, length,
// velocity); the maps and the meta entries of the song.
std::string NotesByTrack(const TTapeSong &song)
{
    std::string out;
    const std::vector<Note> all = SongNotes(song, 1);
    for (int t = 2; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        if (track.Condition != 0 || track.Parts->Count() == 0)
            continue;
        out += "track channel " + std::to_string(track.MidiChannel) + "\n";
        for (const Note &n : all)
            if (n.group == t - 1)
                out += " key " + std::to_string(n.key) + " at " + std::to_string(n.start) + " length " +
                       std::to_string(n.end - n.start) + " velocity " + std::to_string(n.velocity) + "\n";
    }
    return out;
}

// A song without a tempo at its start plays at its own tempo; a MIDI file
// states it.
std::string Maps(TTapeSong &song)
{
    const std::string dump = DumpSong(song);
    std::string out;
    if (song.GlobalCtrlColl.Empty() || song.GlobalCtrlColl.First()->Tick != 0)
        out += "tempo at the start " + std::to_string(TGlobalCtrlColl::TempoToMicros(song.TempoAt(0))) + " us\n";
    else
        out += "tempo at the start " + std::to_string(song.GlobalCtrlColl.EntryMicros(0)) + " us\n";
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("ppq") || line.starts_with("time") ||
            line.starts_with("keys") || line.starts_with("lyric"))
            out += line + "\n";
    return out;
}

// The tempo entries after the start, in microseconds per quarter.
std::string TempoChanges(const TTapeSong &song)
{
    std::string out;
    for (const TMidiCounter *c : song.GlobalCtrlColl)
        if (c->Tick > 0)
            out += std::to_string(c->Tick) + "=" + std::to_string(song.GlobalCtrlColl.EntryMicros(c->Tick)) + " ";
    return out;
}

TEST(SmfRoundTrips, SongToMidiToSongKeepsEveryNoteAndMetaEvent)
{
    for (const RoundTripFile &file : RoundTripFiles()) {
        SCOPED_TRACE(file.name);
        const auto song = Import(file);
        TSaveSMFObject writer(*song);
        writer.Options.KaraokeLineBreaks = false;
        const Bytes written = writer.BuildFile(1, false);
        const auto back = ReadSong(written);
        EXPECT_EQ(NotesByTrack(*back), NotesByTrack(*song));
        EXPECT_EQ(Maps(*back), Maps(*song));
        EXPECT_EQ(TempoChanges(*back), TempoChanges(*song));
        // Every meta entry comes back in its order; the file adds the names
        // of the tracks at their chunks' starts.
        const std::vector<Meta> expected = SongMetas(*song);
        size_t matched = 0;
        for (const Meta &m : SongMetas(*back)) {
            if (matched < expected.size() && m == expected[matched]) {
                ++matched;
                continue;
            }
            bool trackName = false;
            for (int t = 2; t <= TTapeSong::TrackCount && !trackName; ++t) {
                const std::string &name = song->Track(t)->TrackName;
                trackName = m.type == 0x03 && m.tick == 0 && m.hex == Hex(std::vector<uint8_t>(name.begin(), name.end()));
            }
            EXPECT_TRUE(trackName) << "a meta entry the song did not hold: type " << m.type << " at " << m.tick;
        }
        EXPECT_EQ(matched, expected.size());
    }
}

// ---- What the writer leaves out ----

struct SkipCase {
    std::string name;
    std::function<void(TTapeSong &)> setUp;
    int chordMode;
};

std::vector<SkipCase> SkipCases()
{
    return {
        {"dot-text", [](TTapeSong &song) { song.ChordList.AddText(96, 0, ".left out", false); }, 0},
        {"chord-mode-1-text", [](TTapeSong &song) { song.ChordList.AddText(96, 0, ".", false); }, 1},
        {"tempo-below-1",
         [](TTapeSong &song) { song.GlobalCtrlColl.AddMsg(96, TGlobalCtrlColl::TempoStatus, 0, 0, 0, nullptr); }, 0},
    };
}

// Two tracks of notes around the event left out at tick 96.
std::unique_ptr<TTapeSong> SkipSong(const SkipCase &c)
{
    auto song = std::make_unique<TTapeSong>("skip.mid");
    song->GlobalCtrlColl.AddTempo(0, 120);
    for (int t : {2, 3}) {
        TTrackHeader &track = *song->Track(t);
        track.Setup("", 2, uint8_t(t - 2), 0, 100, 0, nullptr, true);
        track.SendProgram = false;
        track.SendVolume = false;
        int index = -1;
        TPart &part = *track.CreatePart("Part", 0, 767, 2, 2, 0, index);
        for (int32_t tick : {0, 96, 192, 288}) {
            const uint8_t key = uint8_t(60 + 12 * (t - 2) + tick / 48);
            part.Notes->AddMsg(tick, 0x90, key, uint8_t(80 + tick / 96), 0, nullptr);
            part.Notes->AddMsg(tick + 90, 0x80, key, 0, 0, nullptr);
        }
    }
    c.setUp(*song);
    return song;
}

TEST(SmfWriterSkips, AnEventLeftOutLeavesNoDeltaTimeAndItsTimeGoesToTheNextEvent)
{
    for (const SkipCase &c : SkipCases())
        for (int format : {0, 1}) {
            const std::string name = "written-" + c.name + "-format" + std::to_string(format) + ".mid";
            SCOPED_TRACE(name);
            const auto song = SkipSong(c);
            TSaveSMFObject writer(*song);
            writer.Options.WriteTrackName = false;
            writer.Options.ChordMode = c.chordMode;
            const Bytes bytes = writer.BuildFile(format, false);
            ExpectFixtureFile(name, bytes);
            const Listing listing = ReadListing(DataPath(name + ".notes"));
            TSmfReadResult result;
            const auto back = ReadSong(bytes, &result);
            EXPECT_TRUE(result.Messages.empty());
            EXPECT_EQ(Text(SongNotes(*back, format)), Text(AsTheSongHoldsThem(listing.notes)));
            EXPECT_EQ(Text(SongNotes(*back, 0)), Text(SongNotes(*song, 0)));   // by channel
        }
}

}   // namespace smfpatterns
