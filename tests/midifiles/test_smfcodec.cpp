// What a MIDI file holds through import, the song and export: the
// characters of its texts, its tempi to the microsecond and the channel of
// every note; each shown as a table, first import against the import of the
// file the song exports.
#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/midifiles/smfreader.h"
#include "document/midifiles/smftext.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "midifiles/smfbuilder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace smfcodec {

Bytes B(std::string_view bytes) { return Bytes(bytes.begin(), bytes.end()); }

std::string Hex(std::string_view bytes)
{
    std::string out;
    char two[4];
    for (const char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", uint8_t(c));
        out += two;
    }
    return out;
}

struct Imported {
    std::unique_ptr<TTapeSong> song = std::make_unique<TTapeSong>("codec.mid");
    TSmfReadResult result;
    explicit Imported(const Bytes &bytes)
    {
        TSmfImport import(*song, {}, nullptr);
        result = import.ImportMemory(bytes);
        EXPECT_TRUE(result.Ok());
    }
    bool Has(TSmfIssue issue) const
    {
        return std::any_of(result.Messages.begin(), result.Messages.end(),
                           [&](const TSmfMessage &m) { return m.Issue == issue; });
    }
    std::string Messages() const
    {
        std::string all;
        for (const TSmfMessage &m : result.Messages)
            all += m.Text + "\n";
        return all;
    }
};

// The meta events of one chunk of a file: "type text" per event.
std::vector<std::pair<uint8_t, std::string>> ChunkMetas(const Bytes &file, int chunk)
{
    std::vector<std::pair<uint8_t, std::string>> metas;
    size_t at = 14;
    for (int i = 0; i < chunk; ++i)
        at += 8 + ReadBE32(file.data() + at + 4);
    const size_t end = at + 8 + ReadBE32(file.data() + at + 4);
    TSmfByteReader in(std::span<const uint8_t>(file.data() + at + 8, end - at - 8));
    uint8_t running = 0;
    while (!in.AtEnd()) {
        uint32_t value = 0;
        bool complete = false;
        in.ReadVarLen(value, complete);
        uint8_t b = 0;
        in.ReadByte(b);
        if (b == 0xFF) {
            uint8_t type = 0;
            in.ReadByte(type);
            in.ReadVarLen(value, complete);
            metas.emplace_back(type, std::string(reinterpret_cast<const char *>(in.Here()), value));
            in.Skip(value);
        } else if (b == 0xF0 || b == 0xF7) {
            in.ReadVarLen(value, complete);
            in.Skip(value);
        } else {
            if (b & 0x80)
                running = b;
            const int data = (running & 0xE0) == 0xC0 ? 1 : 2;
            in.Skip(uint64_t((b & 0x80) ? data : data - 1));
        }
    }
    return metas;
}

std::string MetaText(const TMetaStrCounter &m) { return std::string(m.Data.begin(), m.Data.end()); }

// ---- Texts ----

struct TextCase {
    const char *kind;
    std::string file;     // the bytes of the name in the file
    std::string song;     // what the song holds, in the code page
    std::u16string shown; // what a window shows
    std::string saved;    // the bytes the export writes
};

TEST(SmfText, ATableOfEncodingsIsReadShownAndSavedAsTheFileMeantIt)
{
    const std::vector<TextCase> cases = {
        {"ASCII", "Piano", "Piano", u"Piano", "Piano"},
        {"UTF-8", "Klavier f\xC3\xBCr Anf\xC3\xA4nger", "Klavier f\xFCr Anf\xE4nger", u"Klavier für Anfänger",
         "Klavier f\xFCr Anf\xE4nger"},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" "Caf\xC3\xA9", "Caf\xE9", u"Café", "Caf\xE9"},
        {"UTF-8 of Windows-1252 signs", "\xE2\x80\x9CSolo\xE2\x80\x9D \xE2\x82\xAC", "\x93Solo\x94 \x80",
         u"“Solo” €", "\x93Solo\x94 \x80"},
        {"Latin-1", "Caf\xE9 cr\xE8me", "Caf\xE9 cr\xE8me", u"Café crème", "Caf\xE9 cr\xE8me"},
        {"Windows-1252", "\x93Solo\x94", "\x93Solo\x94", u"“Solo”", "\x93Solo\x94"},
        {"trailing NULs", std::string("Bass\0\0", 6), "Bass", u"Bass", "Bass"},
        {"UTF-8 and a trailing NUL", std::string("Fl\xC3\xB6te\0", 7), "Fl\xF6te", u"Flöte", "Fl\xF6te"},
        // Characters the code page lacks are kept; the text goes out in UTF-8.
        {"UTF-8 flat sign", "B\xE2\x99\xAD Clarinet", "B\x1A\xE2\x99\xAD Clarinet", u"B♭ Clarinet",
         "B\xE2\x99\xAD Clarinet"},
        {"UTF-8 letter outside the code page", "\xC5\x90sz", "\x1A\xC5\x90sz", u"Ősz", "\xC5\x90sz"},
        {"UTF-8 Chinese", "\xE6\x97\xA5\xE6\x9C\xAC", "\x1A\xE6\x97\xA5\x1A\xE6\x9C\xAC", u"日本",
         "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"UTF-8 beside a code-page letter", "Pie\xC5\x9B\xC5\x84 \xC3\xBC", "Pie\x1A\xC5\x9B\x1A\xC5\x84 \xFC",
         u"Pieśń ü", "Pie\xC5\x9B\xC5\x84 \xC3\xBC"},
        {"UTF-8 decomposed accent", "Cafe\xCC\x81", "Caf\xE9", u"Café", "Caf\xE9"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.kind);
        TrackBuilder conductor, track;
        conductor.Tempo(0, 500000).End();
        track.Text(0, 0x03, c.file).Ev(0, {0x90, 60, 90}).Ev(96, {0x80, 60, 0}).End();
        const Imported first(SmfBuilder().Header(1, 2, 96).Track(conductor).Track(track).bytes);
        const std::string &name = first.song->Track(3)->TrackName;
        EXPECT_EQ(Hex(name), Hex(c.song));
        EXPECT_EQ(ToQString(name), QString::fromStdU16String(c.shown));

        const Bytes written = TSaveSMFObject(*first.song).BuildFile(1, false);
        const auto metas = ChunkMetas(written, 1);
        const auto it = std::find_if(metas.begin(), metas.end(), [](const auto &m) { return m.first == 0x03; });
        ASSERT_NE(it, metas.end());
        EXPECT_EQ(Hex(it->second), Hex(c.saved));
        const Imported again(written);
        EXPECT_EQ(Hex(again.song->Track(3)->TrackName), Hex(name));
    }
}

// The characters whose text is taken without normalising are those Qt's
// normalisation leaves alone, alone and after a letter, and none of them
// combines with the character before it; a combining character, one that
// decomposes (U+2329) and one that can join the one before it (the kana
// voicing mark) still go through the normalisation.
TEST(SmfText, TextLeftUnnormalisedIsInNormalFormC)
{
    const auto utf8 = [](char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); };
    const auto nfc = [](const std::string &text) {
        return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
    };
    const std::pair<char32_t, char32_t> ranges[] = {{0x80, 0x2FF},     {0x400, 0x482},   {0x48A, 0x4FF},
                                                    {0x2002, 0x206F}, {0x20A0, 0x20CF}, {0x2500, 0x27FF},
                                                    {0x4E00, 0x9FFF}};
    for (const auto &[from, to] : ranges)
        for (char32_t c = from; c <= to; ++c) {
            const std::string text = "e" + utf8(c) + "a";
            ASSERT_EQ(nfc(text), text) << std::hex << uint32_t(c);
            ASSERT_EQ(QChar::combiningClass(c), 0) << std::hex << uint32_t(c);
            ASSERT_EQ(MidiTextToCodePage(reinterpret_cast<const uint8_t *>(text.data()), text.size()).Text,
                      Utf8ToCodePage(text))
                << std::hex << uint32_t(c);
        }
    for (const char32_t c : {char32_t(0x301), char32_t(0x2329), char32_t(0x3099)}) {
        const std::string text = "\xE3\x81\x8B" + utf8(c);
        EXPECT_EQ(MidiTextToCodePage(reinterpret_cast<const uint8_t *>(text.data()), text.size()).Text,
                  Utf8ToCodePage(nfc(text)))
            << std::hex << uint32_t(c);
    }
}

TEST(SmfText, ASongTextThatWouldReadAsUtf8IsSavedAsUtf8)
{
    // "Ã©" in the code page is the UTF-8 of "é": written as it stands it
    // would come back as "é".
    for (const std::string &text : {std::string("\xC3\xA9"), std::string("x \xC3\xA9 \xE2\x82\xAC")}) {
        SCOPED_TRACE(Hex(text));
        TTapeSong song("s.sng");
        TTrackHeader &track = *song.Track(2);
        track.Setup(text, 2, 0, 0, 100, 0, nullptr, true);
        int index = -1;
        TPart &part = *track.CreatePart("Part", 0, 383, 2, 0, 0, index);
        part.Notes->AddMsg(0, 0x90, 60, 90, 0, nullptr);
        part.Notes->AddMsg(96, 0x80, 60, 0, 0, nullptr);
        const Bytes written = TSaveSMFObject(song).BuildFile(1, false);
        EXPECT_EQ(Hex(ChunkMetas(written, 1).front().second), Hex(CodePageToUtf8(text)));
        const Imported back(written);
        EXPECT_EQ(Hex(back.song->Track(3)->TrackName), Hex(text));   // track 2 holds the conductor
    }
}

TEST(SmfText, EveryKindOfTextIsDecodedAlike)
{
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e", held = "Gr\xFC\xDF" "e";
    TrackBuilder conductor, track;
    conductor.Text(0, 0x02, utf8).Text(0, 0x06, utf8).Text(0, 0x07, utf8).Text(0, 0x01, utf8)
        .Text(48, 0x05, utf8 + std::string(1, '\0')).End();   // apart from the text event, which it would double
    track.Text(0, 0x03, utf8).Text(0, 0x04, utf8).Ev(0, {0x90, 60, 90}).Ev(96, {0x80, 60, 0}).End();
    const Imported r(SmfBuilder().Header(1, 2, 96).Track(conductor).Track(track).bytes);
    const TTapeSong &song = *r.song;
    EXPECT_EQ(song.Track(3)->TrackName, held);
    ASSERT_EQ(song.KaraokeList.Count(), 1);
    EXPECT_EQ(song.KaraokeList.Entry(0)->Text, held);
    ASSERT_EQ(song.ChordList.Count(), 1);
    EXPECT_EQ(song.ChordList.Entry(0)->Text, held);
    ASSERT_EQ(song.MetaEvents.Count(), 3);   // copyright, marker, cue point
    for (const TMetaStrCounter *m : song.MetaEvents)
        EXPECT_EQ(MetaText(*m), held) << int(m->MetaType);
    const TMetaStrCounterColl &partMetas = *song.Track(3)->Parts->Part(0)->Metas;
    ASSERT_EQ(partMetas.Count(), 1);   // the instrument name; the track name is the track's
    EXPECT_EQ(partMetas.Entry(0)->MetaType, 0x04);
    EXPECT_EQ(MetaText(*partMetas.Entry(0)), held);
}

// ---- Round trips ----

// Every note of the song: channel, key, start-end (song ticks), velocity.
std::string NotesTable(const TTapeSong &song)
{
    std::vector<std::string> rows;
    for (int t = 2; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        for (int p = 0; p < track.Parts->Count(); ++p) {
            const TPart &part = *track.Parts->Part(p);
            std::array<std::pair<int32_t, int>, 128> open;   // start, velocity
            open.fill({-1, 0});
            for (const TMidiCounter *c : *part.Notes)
                for (int j = 0; j < c->Msgs.Count(); ++j) {
                    const TMidiMsg &m = *c->Msgs.Msg(j);
                    const int32_t tick = c->Tick + part.PartStart;
                    auto &[start, velocity] = open[m.Data1 & 0x7F];
                    if (m.EffectiveStatus() == 0x90) {
                        start = tick;
                        velocity = m.Data2;
                    } else if (start >= 0) {
                        rows.push_back("ch" + std::to_string(track.MidiChannel + 1) + " key " + std::to_string(m.Data1) +
                                       " " + std::to_string(start) + "-" + std::to_string(tick) + "/v" +
                                       std::to_string(velocity));
                        start = -1;
                    }
                }
        }
    }
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string &row : rows)
        out += row + "\n";
    return out;
}

std::string TempoTable(const TTapeSong &song)
{
    std::string out;
    for (const TMidiCounter *c : song.GlobalCtrlColl)
        if (const uint32_t micros = song.GlobalCtrlColl.EntryMicros(c->Tick))
            out += std::to_string(c->Tick) + " " + std::to_string(micros) + " us\n";
    return out;
}

// Every text of the song with where it is held, code-page bytes shown as UTF-8.
std::string TextTable(const TTapeSong &song)
{
    std::string out;
    for (int t = 2; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        if (track.Parts->Count() == 0)
            continue;
        out += "track ch" + std::to_string(track.MidiChannel + 1) + " \"" + CodePageToUtf8(track.TrackName) + "\"\n";
        for (const TMetaStrCounter *m : *track.Parts->Part(0)->Metas)
            out += " meta " + std::to_string(m->MetaType) + " \"" + CodePageToUtf8(MetaText(*m)) + "\"\n";
    }
    for (const TStrCounter *e : song.KaraokeList)
        out += "lyric " + std::to_string(e->Tick) + " \"" + CodePageToUtf8(e->Text) + "\"\n";
    for (const TStrCounter *e : song.ChordList)
        out += "text " + std::to_string(e->Tick) + " \"" + CodePageToUtf8(e->Text) + "\"\n";
    for (const TMetaStrCounter *m : song.MetaEvents)
        out += "song meta " + std::to_string(m->MetaType) + " \"" + CodePageToUtf8(MetaText(*m)) + "\"\n";
    return out;
}

// A karaoke song in format 1: exact tempi, a chunk playing on three
// channels, UTF-8 and Latin-1 names, karaoke information texts and lyrics.
Bytes RoundTripFile()
{
    TrackBuilder conductor, clarinets, bass;
    conductor.Text(0, 0x03, "Sonate f\xC3\xBCr Bl\xC3\xA4ser").Tempo(0, 512820).Meta(0, 0x58, {3, 2, 24, 8})
        .Text(0, 0x01, "@KMIDI KARAOKE FILE").Text(0, 0x01, "@TSonate").Text(0, 0x05, "Hel").Tempo(288, 461538)
        .Text(96, 0x05, "lo").Tempo(290, 1000001).Text(0, 0x06, "Coda \xE2\x99\xAF").End();
    clarinets.Text(0, 0x03, "B\xE2\x99\xAD Clarinets").Text(0, 0x04, "Clarinet in B\xE2\x99\xAD")
        .Ev(0, {0xC1, 71}).Ev(0, {0x90, 60, 90}).Ev(48, {0x91, 64, 91}).Ev(48, {0x80, 60, 0})
        .Ev(0, {0x99, 42, 100}).Ev(48, {0x81, 64, 0}).Ev(0, {0x89, 42, 0}).Ev(96, {0x90, 62, 92})
        .Ev(96, {0x80, 62, 0}).End();
    bass.Text(0, 0x03, std::string("Ba\xDF\0", 4)).Ev(0, {0x92, 36, 80}).Ev(384, {0x82, 36, 0}).End();
    return SmfBuilder().Header(1, 3, 96).Track(conductor).Track(clarinets).Track(bass).bytes;
}

TEST(SmfRoundTrip, ImportExportImportKeepsNotesWithTheirChannelsTempiAndTexts)
{
    const Imported first(RoundTripFile());
    EXPECT_TRUE(first.Has(TSmfIssue::ChannelsSplit)) << first.Messages();
    // What the file holds.
    EXPECT_EQ(NotesTable(*first.song), "ch1 key 60 0-96/v90\n"
                                       "ch1 key 62 240-336/v92\n"
                                       "ch10 key 42 96-144/v100\n"
                                       "ch2 key 64 48-144/v91\n"
                                       "ch3 key 36 0-384/v80\n");
    EXPECT_EQ(TempoTable(*first.song), "0 512820 us\n288 461538 us\n674 1000001 us\n");
    // The chunk's first channel of notes keeps the chunk's track; each
    // further channel of notes takes the next, named as the chunk.
    EXPECT_EQ(TextTable(*first.song), "track ch1 \"B\xE2\x99\xAD Clarinets\"\n"
                                      " meta 4 \"Clarinet in B\xE2\x99\xAD\"\n"
                                      "track ch2 \"B\xE2\x99\xAD Clarinets\"\n"
                                      "track ch10 \"B\xE2\x99\xAD Clarinets\"\n"
                                      "track ch3 \"Baß\"\n"
                                      "lyric 0 \"Hel\"\n"
                                      "lyric 384 \"lo\"\n"
                                      "song meta 3 \"Sonate für Bläser\"\n"
                                      "song meta 1 \"@KMIDI KARAOKE FILE\"\n"
                                      "song meta 1 \"@TSonate\"\n"
                                      "song meta 6 \"Coda \xE2\x99\xAF\"\n");

    for (const int format : {1, 0}) {
        SCOPED_TRACE("format " + std::to_string(format));
        TSaveSMFObject writer(*first.song);
        writer.Options.KaraokeLineBreaks = false;
        const Bytes written = writer.BuildFile(format, false);
        const Imported again(written);
        EXPECT_FALSE(again.Has(TSmfIssue::ChannelsSplit));
        EXPECT_EQ(NotesTable(*again.song), NotesTable(*first.song));
        EXPECT_EQ(TempoTable(*again.song), TempoTable(*first.song));
        if (format == 0)
            continue;   // one chunk: the names of the tracks are the song's texts there
        EXPECT_EQ(TextTable(*again.song), TextTable(*first.song));
        // The conductor holds the song's own texts: no name of a track, the
        // karaoke information texts whole.
        std::vector<std::string> conductorTexts;
        for (const auto &[type, text] : ChunkMetas(written, 0))
            if (type >= 1 && type <= 7)
                conductorTexts.push_back(std::to_string(type) + " " + text);
        std::sort(conductorTexts.begin(), conductorTexts.end());
        EXPECT_EQ(conductorTexts, (std::vector<std::string>{"1 @KMIDI KARAOKE FILE", "1 @TSonate", "3 Sonate f\xFCr Bl\xE4ser",
                                                            "5 Hel", "5 lo", "6 Coda \xE2\x99\xAF"}));
    }
}

TEST(SmfRoundTrip, ChannelsWithoutNotesOrWithoutATrackLeftPlayOnTheChunksChannelAndSaySo)
{
    // A controller of another channel, and the stray note-off some files
    // carry, make no track.
    TrackBuilder conductor, strings;
    conductor.Tempo(0, 500000).End();
    strings.Ev(0, {0xB3, 7, 90}).Ev(0, {0x92, 60, 90}).Ev(96, {0x82, 60, 0}).Ev(0, {0x83, 62, 0}).End();
    const Imported one(SmfBuilder().Header(1, 2, 96).Track(conductor).Track(strings).bytes);
    EXPECT_FALSE(one.Has(TSmfIssue::ChannelsSplit)) << one.Messages();
    EXPECT_TRUE(one.Has(TSmfIssue::ChannelsJoined)) << one.Messages();
    EXPECT_EQ(one.song->Track(3)->MidiChannel, 2);
    EXPECT_TRUE(one.song->Track(4)->Parts->Count() == 0);

    // A second channel of notes takes no track that a later chunk needs:
    // the first chunk of 45 plays on its first channel, every chunk keeps a
    // track of its own.
    SmfBuilder file;
    file.Header(1, 45, 96);
    for (int chunk = 1; chunk <= 45; ++chunk) {
        TrackBuilder t;
        t.Ev(0, {0x90, 60, 90}).Ev(96, {0x80, 60, 0});
        if (chunk == 1)
            t.Ev(0, {0x91, 62, 90}).Ev(96, {0x81, 62, 0});
        file.Track(t.End());
    }
    const Imported full(file.bytes);
    EXPECT_TRUE(full.Has(TSmfIssue::ChannelsJoined)) << full.Messages();
    EXPECT_FALSE(full.Has(TSmfIssue::TooManyTracks)) << full.Messages();
    EXPECT_NE(NotesTable(*full.song).find("ch1 key 62 96-192/v90"), std::string::npos);
    for (int t = TSmfReader::FirstTrack; t <= TSmfReader::LastTrack; ++t)
        EXPECT_EQ(full.song->Track(t)->Parts->Count(), 1) << t;
}

// ---- Tempi in the song ----

TEST(SmfTempo, ExactTempiSurviveBothSongFormsAndAnEditDropsThem)
{
    const Imported r(RoundTripFile());
    TTapeSong &song = *r.song;
    const std::string table = TempoTable(song);

    std::vector<std::string> lines;
    WriteText(song, lines);
    TTapeSong fromText("t.sng");
    ReadSongTextLines(fromText, lines, "t.sng");
    EXPECT_EQ(TempoTable(fromText), table);

    QTemporaryDir dir;
    const std::string path = dir.filePath("b.tsn").toStdString();
    SaveSongBinary(path, song);
    std::unique_ptr<TTapeSong> fromBinary;
    ASSERT_TRUE(OpenSongFile(path, fromBinary, false));
    EXPECT_EQ(TempoTable(*fromBinary), table);
    EXPECT_EQ(fromBinary->GlobalCtrlColl.TempoAt(300), 130);   // whole beats for everything else

    // An entry set to another tempo plays its whole tempo; one set to its
    // own tempo keeps its exact value, and so do an entry set back and an
    // entry deleted and added again with its tempo and the exact value its
    // deletion handed back, as undoing does.
    TGlobalCtrlColl &map = song.GlobalCtrlColl;
    map.SetTempoAt(0, 117);
    map.SetTempoAt(300, 121);
    const uint32_t exact = map.DeleteTempoAt(674);
    EXPECT_EQ(TempoTable(song), "0 512820 us\n288 495868 us\n");
    EXPECT_EQ(map.Count(), 2);   // nothing of the deleted entry stays in the song
    map.SetTempoAt(300, 130);
    map.AddTempo(674, 60, exact);
    EXPECT_EQ(TempoTable(song), table);
    map.AddTempo(674, 61);   // an entry there keeps its tempo
    map.AddTempo(674, 61, map.DeleteTempoAt(674));
    EXPECT_EQ(TempoTable(song), "0 512820 us\n288 461538 us\n674 983607 us\n");
    map.AddTempo(674, 60, map.DeleteTempoAt(674));   // its exact value counts again with its tempo
    EXPECT_EQ(TempoTable(song), table);
}

TEST(SmfTempo, ASongWithWholeTempiReadsAndExportsAsBefore)
{
    // A song text of an earlier version: tempo entries of status 16 only.
    TTapeSong song("old.sng");
    song.GlobalCtrlColl.AddTempo(0, 117);
    song.GlobalCtrlColl.AddTempo(96, 60);
    std::vector<std::string> lines;
    WriteText(song, lines);
    TTapeSong old("old.sng");
    ReadSongTextLines(old, lines, "old.sng");
    EXPECT_EQ(TempoTable(old), "0 512821 us\n96 1000000 us\n");
    const Bytes written = TSaveSMFObject(old).BuildFile(0, false);
    std::vector<std::string> tempi;
    for (const auto &[type, data] : ChunkMetas(written, 0))
        if (type == 0x51)
            tempi.push_back(Hex(data));
    EXPECT_EQ(tempi, (std::vector<std::string>{"07D335", "0F4240"}));
}

TEST(SmfTempo, TheLastTempoAtOneTickIsTheOneThatSounds)
{
    TrackBuilder t;
    t.Tempo(0, 500000).Tempo(0, 600001).Ev(0, {0x90, 60, 90}).Ev(96, {0x80, 60, 0}).End();
    const Imported r(SmfBuilder().Header(0, 1, 96).Track(t).bytes);
    EXPECT_EQ(TempoTable(*r.song), "0 600001 us\n");
    EXPECT_EQ(r.song->GlobalCtrlColl.TempoAt(0), 100);
}

}   // namespace smfcodec

// ---- Public files ----

namespace smfcodec {

// The microseconds of every tempo event of the file, each value once.
std::vector<uint32_t> FileTempi(const Bytes &file)
{
    std::vector<uint32_t> tempi;
    const int chunks = int(ReadBE16(file.data() + 10));
    for (int c = 0; c < chunks; ++c)
        for (const auto &[type, data] : ChunkMetas(file, c))
            if (type == 0x51 && data.size() == 3)
                tempi.push_back(uint32_t(uint8_t(data[0])) << 16 | uint32_t(uint8_t(data[1])) << 8 | uint8_t(data[2]));
    std::sort(tempi.begin(), tempi.end());
    tempi.erase(std::unique(tempi.begin(), tempi.end()), tempi.end());
    return tempi;
}

std::vector<uint32_t> SongTempi(const TTapeSong &song)
{
    std::vector<uint32_t> tempi;
    for (const TMidiCounter *c : song.GlobalCtrlColl)
        if (const uint32_t micros = song.GlobalCtrlColl.EntryMicros(c->Tick))
            tempi.push_back(micros);
    std::sort(tempi.begin(), tempi.end());
    tempi.erase(std::unique(tempi.begin(), tempi.end()), tempi.end());
    return tempi;
}

TEST(SmfRoundTrip, PublicFilesKeepTheirNotesChannelsTempiAndTextsThroughTheSongAndBack)
{
    // Real files (tests/scores/data/SOURCES.md names their sources and licences).
    for (const char *name : {"bach_846.mid", "clair_de_lune.mid", "concerto_for_orchestra_1.mid", "chamber_septet.mid",
                             "popsong.kar"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(SONAVIA_SCORES_DATA) + "/" + name, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(file.size(), 14u);
        const Imported first(file);
        EXPECT_EQ(SongTempi(*first.song), FileTempi(file)) << "every tempo at its microseconds";

        // Through the song's text form, as a save and an open take it.
        std::vector<std::string> lines;
        WriteText(*first.song, lines);
        TTapeSong song("public.tsn");
        ReadSongTextLines(song, lines, "public.tsn");

        TSaveSMFObject writer(song);
        writer.Options.KaraokeLineBreaks = false;
        const Imported again(writer.BuildFile(1, false));
        EXPECT_EQ(NotesTable(*again.song), NotesTable(*first.song));
        EXPECT_EQ(TempoTable(*again.song), TempoTable(*first.song));
        EXPECT_EQ(TextTable(*again.song), TextTable(*first.song));
    }
}

}   // namespace smfcodec
